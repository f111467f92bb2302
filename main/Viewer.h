// Watching a recorded game: the last game, one of the ten best, or any record
// file. The record is played again by the replay engine, frame by frame as
// the game itself ran (one frame of the game per frame of the program at 1x),
// and drawn exactly as it was played; the viewer's overlay (help line,
// controls, timeline) is drawn over that picture only while it shows, and
// never over the heads-up display.
//
// Time on the timeline is the record's frames at 64 a second (the game's own
// frame rate): 10 s back or forward are 640 frames, whatever pauses the
// player made while playing.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/DDraw.h"

namespace replay {
class TReplay;
}

// The speeds, in quarters of the game's speed: 1/4x, 1/2x, 1x, 2x, 4x, 8x, 16x.
constexpr uint32_t ViewerSpeeds[] = {1, 2, 4, 8, 16, 32, 64};
constexpr int ViewerNormalSpeed = 2;
constexpr uint32_t ViewerFramesPerSecond = 64;
constexpr uint32_t ViewerSkipFrames = 10 * ViewerFramesPerSecond;
// How long the overlay stays after the last key, click or pointer move.
constexpr uint32_t ViewerOverlayMilliseconds = 4000;

// What the timeline marks: a stage reached, a ship lost.
struct TViewerMark {
    uint32_t Frame;
    bool LifeLost; // false: a new stage begins
};

// The places of the overlay's pieces on the 800 x 600 frame: all of them lie
// in the band left of the HUD's right panel and below its play area.
struct TViewerLayout {
    static constexpr int32_t Left = 24, Right = 636;  // the band's sides
    static constexpr int32_t Top = 500, Bottom = 590; // the band's top and bottom
    static constexpr int32_t BarLeft = 24, BarRight = 636;
    static constexpr int32_t BarTop = 566, BarBottom = 578;
    static constexpr int32_t ButtonTop = 536, ButtonBottom = 556;
    static constexpr int32_t HelpY = 504;
};

// The overlay's buttons, left to right (the mouse's way to every control).
enum class TViewerButton : uint8_t {
    Start,
    Back10,
    PauseResume,
    Step,
    Forward10,
    Slower,
    Faster,
    Leave,
    None
};

class TViewer {
public:
    TViewer();
    ~TViewer();
    TViewer(const TViewer&) = delete;
    TViewer& operator=(const TViewer&) = delete;

    // Opens a record (its bytes) and shows its first frame; false with a
    // message for people when it cannot be watched (the viewer stays closed).
    bool Open(const std::vector<uint8_t>& bytes, std::string& error);
    bool IsOpen() const { return Replay != nullptr; }
    void Close();

    // One frame of the program at `now` (ms): plays the frames the speed
    // gives since the last one (none while paused) and draws the last.
    void Advance();
    // The picture: the game's frame, then the overlay while it shows.
    void Draw(TSurface* target, uint32_t now);

    void TogglePause();
    void Step(); // one frame forward (pauses first)
    void Faster();
    void Slower();
    void Skip(int32_t frames); // back (negative) or forward, within the record
    void ToStart();
    void SeekTo(uint32_t frame);
    // The frame the timeline shows at x (clamped to the bar).
    uint32_t FrameAtBar(int32_t x) const;
    TViewerButton ButtonAt(int32_t x, int32_t y) const;
    bool OnBar(int32_t x, int32_t y) const;
    void Press(TViewerButton button);

    // The overlay shows from `now` for a few seconds more.
    void ShowOverlay(uint32_t now)
    {
        OverlayUntil = now + ViewerOverlayMilliseconds;
        OverlayArmed = true;
    }
    bool OverlayShown(uint32_t now) const;

    bool Paused() const { return IsPaused; }
    int Speed() const { return SpeedIndex; }
    // The record's frame whose picture is shown (1 = the first frame of play).
    uint32_t Shown() const { return ShownFrame; }
    uint32_t LastFrame() const { return Last; }
    const std::vector<TViewerMark>& Marks() const { return MarkList; }
    const TSurface& Picture() const { return *Frame; }

private:
    void ShowFrame(uint32_t frame);

    std::unique_ptr<replay::TReplay> Replay;
    std::unique_ptr<TSurface> Frame;
    std::unique_ptr<TSurface> Band; // the overlay's band, drawn apart
    std::vector<TViewerMark> MarkList;
    uint32_t ShownFrame = 0;
    uint32_t Last = 0;
    bool IsPaused = false;
    int SpeedIndex = ViewerNormalSpeed;
    uint32_t Quarters = 0; // quarter frames owed at the current speed
    uint32_t OverlayUntil = 0;
    bool OverlayArmed = false;
};

// The shell's one viewer, and how it is reached and left.
extern TViewer Viewer;
// Opens the viewer on a record file (the state to go back to on Esc), or
// shows why it cannot be watched; false in that case, with the message.
bool WatchRecordFile(const std::string& path, int32_t returnState, std::string& error);
// Leaves the viewer for the state it was opened from.
void LeaveViewer();
// The message screen of a record that could not be watched.
const std::string& ViewerMessage();
int32_t ViewerReturnState();
// Where a viewer opened from the command line goes back to: the program ends.
constexpr int32_t ViewerLeavesProgram = -1;

// The shell's side (Watching.cpp): one frame of the viewer's state, its keys
// (the pad's presses come as keys), clicks and pointer moves.
void DrawWatching(TSurface* target);
void WatchingKeyDown(uint16_t key);
void WatchingMouseDown(int32_t x, int32_t y);
void WatchingMouseMove(int32_t x, int32_t y);

// The high-score screen's ways to watch: a row (0..9) or the last game.
void WatchHiScore(int place);
void WatchLastGame();
// The row under a point of the high-score screen, or -1.
int HiScoreRowAt(int32_t x, int32_t y);
// The row the keys and the pad have chosen on the high-score screen (-1:
// none yet; HiScoreCount: the last game).
extern int WatchCursor;
// The pieces the high-score screen adds for watching: which rows have a
// record, the chosen row, and how to watch.
void DrawWatchHints(TSurface* target);

// The picture of a frame of play or of the viewer, written out when a test
// asks for that frame (ZEPHYRION_FRAME_DUMP, ZEPHYRION_FRAME_DUMP_AT).
void DumpFrame(const TSurface& picture, const char* kind, uint32_t frame);
