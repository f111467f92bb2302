/*
 * Plays a recorded game again on this thread, with no player, timing, screen or sound, and checks
 * that the game reads exactly what the record holds. The record's clock and mouse events feed
 * TFeed, and TFeedClock and TFeedMouse pass them to the game world as its platform devices. The
 * keyboard, display and sound are replaced by devices that do nothing. TSavedWorld keeps the
 * program's globals while ReplayRecord empties them, and it puts them back when the replay
 * returns. Frame by frame, ReplayRecord applies the shell's key, seed and phase events, runs the
 * game, and hashes every read and scoring moment into the result.
 */
#include "record/Replay.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "game/Game.h"
#include "game/StateHash.h"
#include "graphics/AssetPack.h"
#include "graphics/Frame.h"
#include "platform/InputState.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "services/Options.h"

namespace record {

namespace {

// The reads of the game world, answered from the record with the same
// defaults the recorder assumed.
struct TFeed {
    // Pointers into record.Events, one list per kind and in record order. They stay valid for the
    // whole ReplayRecord call because the record is only read.
    std::vector<const TEvent*> Clock, Mouse;
    size_t NextClock = 0, NextMouse = 0;
    uint32_t Frame = 0;
    TClockExpectation ClockSeen;
    uint32_t MouseReads = 0;
    TMouseBytes MouseNow{};
    // Hashes every read in order: tag 1 for a clock read, 2 for a mouse read, 3 for a shell change
    // (added by ReplayRecord), and -(frame+1) before each frame, so frame 0 adds -1 and never
    // equals a tag.
    THasher Reads;
    bool ClockRead = false;
    uint32_t FirstClock = 0;

    uint32_t ReadClock()
    {
        // The record keeps a clock read only where it differs from ClockSeen's expectation. So the
        // event is used only when it belongs to this frame and to this read's index within the
        // frame; any other read gets the expected value.
        uint32_t value = ClockSeen.Expected();
        if (NextClock < Clock.size() && Clock[NextClock]->Frame == Frame &&
            Clock[NextClock]->Index == ClockSeen.ReadsThisFrame())
            value = Clock[NextClock++]->Value;
        ClockSeen.Read(value);
        if (!ClockRead) {
            ClockRead = true;
            FirstClock = value;
        }
        Reads.Add(1);
        // Counted from the first read, so two records of one game that start at different tick
        // counts hash the same. For example, a first read of 5000 and a later read of 5016 add 0
        // and 16.
        Reads.Add(static_cast<uint32_t>(value - FirstClock));
        return value;
    }
    void ReadMouse(uint8_t* out, uint32_t size)
    {
        // The record keeps only the reads where the mouse state changed. Otherwise MouseNow
        // carries over from the last change, across frames too.
        if (NextMouse < Mouse.size() && Mouse[NextMouse]->Frame == Frame && Mouse[NextMouse]->Index == MouseReads)
            MouseNow = Mouse[NextMouse++]->Mouse;
        ++MouseReads;
        // At most MouseBytes are copied; the caller's buffer beyond them is left as it was.
        const size_t n = std::min<size_t>(size, MouseBytes);
        std::memcpy(out, MouseNow.data(), n);
        Reads.Add(2);
        for (size_t i = 0; i < n; ++i)
            Reads.Add(MouseNow[i]);
    }
    void BeginFrame(uint32_t frame)
    {
        Frame = frame;
        ClockSeen.BeginFrame();
        MouseReads = 0;
    }
    // False when the frame left reads of the record unread.
    bool EndFrame()
    {
        ClockSeen.EndFrame();
        // An event of this frame still waiting means the game read fewer times than the recorder
        // saw. Extra reads never fail here; they just get the defaults.
        const bool clockDone = NextClock >= Clock.size() || Clock[NextClock]->Frame > Frame;
        const bool mouseDone = NextMouse >= Mouse.size() || Mouse[NextMouse]->Frame > Frame;
        return clockDone && mouseDone;
    }
};

class TFeedClock : public IClock {
public:
    explicit TFeedClock(TFeed& feed) : Feed(feed) {}
    uint32_t GetTickCount() override { return Feed.ReadClock(); }
    // Returns at once, so a replay never waits for real time.
    void Sleep(uint32_t) override {}

private:
    TFeed& Feed;
};

class TFeedMouse : public IMouseDevice {
public:
    explicit TFeedMouse(TFeed& feed) : Feed(feed) {}
    HRESULT Acquire() override { return DD_OK; }
    HRESULT Unacquire() override { return DD_OK; }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (data)
            Feed.ReadMouse(static_cast<uint8_t*>(data), size);
        return DD_OK;
    }

private:
    TFeed& Feed;
};

// Leaves the caller's buffer untouched; the frame loop writes the record's keys into KeyboardState
// instead.
class TNoKeyboard : public IKeyboardDevice {
public:
    HRESULT Acquire() override { return DD_OK; }
    HRESULT Unacquire() override { return DD_OK; }
    HRESULT GetDeviceState(uint32_t, void*) override { return DD_OK; }
};

// The game hides and places the cursor; nobody sees it here.
class TNoDisplay : public IDisplay {
public:
    void SetMode(bool) override {}
    void Present(const TSurface&, const TRect&) override {}
    void GetDesktopSize(int32_t& w, int32_t& h) override
    {
        // A fixed answer, so anything the game derives from the desktop size is the same on every
        // machine.
        w = 800;
        h = 600;
    }
    void GetWindowPos(int32_t& l, int32_t& t) override { l = t = 0; }
    void MoveWindow(int32_t, int32_t) override {}
    void ShowCursor(bool) override {}
    void SetCursorPos(int32_t, int32_t) override {}
    void Minimize() override {}
    void Show() override {}
    void SetTitle(const std::string&) override {}
    void RequestQuit() override {}
    void ShowError(const std::string&, const std::string&) override {}
};

// Everything of the running program the game world touches, put aside for
// the replay and given back after it.
struct TSavedWorld {
    // Copies each global the replay overwrites, including whole arrays for the keyboard, mouse and
    // sheet tables.
    TSavedWorld()
        : Platform_(Platform), MouseMode_(MouseMode),
          RandSeed_(RandSeed), BackBuffer_(BackBuffer), SnapshotSurface_(SnapshotSurface), Options_(GameOptions)
    {
        std::memcpy(Keyboard_, KeyboardState, sizeof Keyboard_);
        std::memcpy(Mouse_, MouseState, sizeof Mouse_);
        std::copy(std::begin(GameSheets), std::end(GameSheets), Game_);
        std::copy(std::begin(MenuSheets), std::end(MenuSheets), Menu_);
        std::copy(std::begin(FlippedShotSheets), std::end(FlippedShotSheets), Flipped_);
    }
    // Runs as ReplayRecord returns, on every path out, after the game has been destroyed.
    ~TSavedWorld()
    {
        Platform = Platform_;
        MouseMode = MouseMode_;
        RandSeed = RandSeed_;
        BackBuffer = BackBuffer_;
        SnapshotSurface = SnapshotSurface_;
        GameOptions = Options_;
        std::memcpy(KeyboardState, Keyboard_, sizeof Keyboard_);
        std::memcpy(MouseState, Mouse_, sizeof Mouse_);
        std::copy(std::begin(Game_), std::end(Game_), GameSheets);
        std::copy(std::begin(Menu_), std::end(Menu_), MenuSheets);
        std::copy(std::begin(Flipped_), std::end(Flipped_), FlippedShotSheets);
    }
    TPlatform Platform_;
    int32_t MouseMode_;
    uint32_t RandSeed_;
    TSurface* BackBuffer_;
    TSurface* SnapshotSurface_;
    TOptions Options_;
    uint8_t Keyboard_[sizeof KeyboardState];
    uint8_t Mouse_[sizeof MouseState];
    TSurface* Game_[std::size(GameSheets)];
    TSurface* Menu_[std::size(MenuSheets)];
    TSurface* Flipped_[std::size(FlippedShotSheets)];
};

TGameEnd EndOf(const TGame& game) { return {game.Score, game.Stage, GameStateHash(game)}; }

} // namespace

const char* ReplayStatusText(TReplayStatus status)
{
    switch (status) {
    case TReplayStatus::Ok: return "ok";
    case TReplayStatus::BadRecord: return "bad record";
    case TReplayStatus::Diverged: return "record does not fit the game";
    case TReplayStatus::Unfinished: return "record ends before the game";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

TReplayResult ReplayRecord(const TGameRecord& record)
{
    TReplayResult result;
    result.Claimed = record.End;
    TFeed feed;
    // Key, seed and phase events are kept in record.Events and applied by the frame loop; any
    // other kind is never read here.
    for (const TEvent& e : record.Events) {
        if (e.Kind == TEventKind::Clock)
            feed.Clock.push_back(&e);
        else if (e.Kind == TEventKind::Mouse)
            feed.Mouse.push_back(&e);
    }

    TSavedWorld saved;
    TFeedClock clock(feed);
    TFeedMouse mouse(feed);
    TNoKeyboard keyboard;
    TNoDisplay display;
    // A cleared platform holding only the feed devices, no sound or music, and no surfaces or
    // sheets, so the game draws nothing.
    Platform = TPlatform{};
    Platform.Clock = &clock;
    Platform.Mouse = &mouse;
    Platform.Keyboard = &keyboard;
    Platform.Display = &display;
    MouseMode = 0;
    RandSeed = 0;
    BackBuffer = SnapshotSurface = nullptr;
    GameOptions.SoundOn = false;
    GameOptions.MusicOn = false;
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(MouseState, 0, sizeof MouseState);
    std::fill(std::begin(GameSheets), std::end(GameSheets), nullptr);
    std::fill(std::begin(MenuSheets), std::end(MenuSheets), nullptr);
    std::fill(std::begin(FlippedShotSheets), std::end(FlippedShotSheets), nullptr);

    std::unique_ptr<TGame> game;
    size_t next = 0;
    result.Status = TReplayStatus::Ok;
    THasher opening;
    int moments = 0;
    // Starts at 0, so a game whose score is 0 at creation records no moment for it.
    int32_t lastScore = 0;
    // What the shell set, when it changed something.
    auto changed = [&](uint32_t frame, TEventKind kind, uint32_t index, uint32_t value) {
        feed.Reads.Add(3);
        feed.Reads.Add(frame);
        feed.Reads.Add(static_cast<int64_t>(kind));
        feed.Reads.Add(index);
        feed.Reads.Add(value);
    };
    for (uint32_t frame = 0; frame < record.Frames; ++frame) {
        // Everything hashed during the frame follows this marker, so the same reads in another
        // frame give another hash.
        feed.Reads.Add(-static_cast<int64_t>(frame) - 1);
        // What the shell set before the frame.
        for (; next < record.Events.size() && record.Events[next].Frame == frame; ++next) {
            // Events are used while their frame is this one, so the loop relies on the record
            // listing them by frame. A key index is cut to its low byte, and a change is hashed
            // only when the value really differs.
            const TEvent& e = record.Events[next];
            switch (e.Kind) {
            case TEventKind::Key:
                if (KeyboardState[e.Index & 0xFF] != static_cast<uint8_t>(e.Value))
                    changed(frame, e.Kind, e.Index & 0xFF, static_cast<uint8_t>(e.Value));
                KeyboardState[e.Index & 0xFF] = static_cast<uint8_t>(e.Value);
                break;
            case TEventKind::Seed:
                if (RandSeed != e.Value)
                    changed(frame, e.Kind, 0, e.Value);
                RandSeed = e.Value;
                break;
            case TEventKind::Phase:
                // A phase event before the game exists (frame 0) has nothing to set and is
                // skipped.
                if (game) {
                    if (game->Phase != static_cast<uint8_t>(e.Value))
                        changed(frame, e.Kind, 0, static_cast<uint8_t>(e.Value));
                    game->Phase = static_cast<uint8_t>(e.Value);
                }
                break;
            default: break;
            }
        }
        // The game finished while the record still has frames left, so the record does not fit it.
        if (game && game->Exit != TGameExit::None) {
            // The game ended before the record did.
            result.Status = TReplayStatus::Diverged;
            result.DivergedAt = frame;
            break;
        }
        feed.BeginFrame(frame);
        // Frame 0 is the game's creation, as the recorder counts it; each later frame is one
        // UpdateAndDraw with no target.
        if (frame == 0) {
            game = std::make_unique<TGame>();
        } else {
            game->UpdateAndDraw(nullptr);
        }
        result.Frames = frame + 1;
        // Each change of score is hashed as a moment (frame, score) until OpeningMoments is
        // reached. The final H | 1 is never 0, so 0 still means fewer moments. For example, scores
        // 0, 0, 100 in frames 0 to 2 give the moment (2, 100).
        if (game->Score != lastScore && moments < OpeningMoments) {
            lastScore = game->Score;
            opening.Add(frame);
            opening.Add(lastScore);
            if (++moments == OpeningMoments)
                result.Opening = opening.H | 1;
        }
        // The replay stops at the first frame that does not fit. Frames already counts that frame.
        if (!feed.EndFrame()) {
            result.Status = TReplayStatus::Diverged;
            result.DivergedAt = frame;
            break;
        }
    }
    result.Reads = feed.Reads.H;
    if (game) {
        result.End = EndOf(*game);
        // Every frame fitted, but the game never set an exit.
        if (result.Status == TReplayStatus::Ok && game->Exit == TGameExit::None)
            result.Status = TReplayStatus::Unfinished;
    } else {
        // A record with no frames never creates a game.
        result.Status = TReplayStatus::BadRecord;
        result.Read = TReadStatus::Malformed;
    }
    // Destroys the game while the feed devices and emptied globals it may still touch are in
    // place.
    game.reset();
    return result;
}

// A record that cannot be decoded is never played; its read status is passed on.
TReplayResult ReplayBytes(const uint8_t* data, size_t size)
{
    TGameRecord record;
    const TReadStatus read = DecodeRecord(data, size, record);
    if (read != TReadStatus::Ok) {
        TReplayResult result;
        result.Status = TReplayStatus::BadRecord;
        result.Read = read;
        return result;
    }
    return ReplayRecord(record);
}

} // namespace record
