// The one engine that plays game records again, for every user of records:
// the replay program, the score server's record check, the tests, and the
// viewers. A replay is a game world of its own fed from a record: the tick
// counts, keys and mouse states the real game read, frame by frame. It
// steps (any number of frames, drawn or not), says where it is, copies its
// world and goes back to a copy, and seeks to any frame through copies kept
// every few seconds of play. Replays share nothing: any number run at once,
// on one thread or on many (one replay is used by one thread at a time).
//
// A record names the version of the game's rules it was played under; a
// build plays only records of its own rules (GameRulesVersion) and says so
// plainly for others, rather than calling them altered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/WorldIo.h"
#include "record/GameRecord.h"

class TGame;

namespace replay {

// clang-format off
enum class TReplayStatus {
    Ok,          // played to the end of the record, and the game ended there
                 // (while running: every frame so far fitted the record)
    BadRecord,   // the bytes are not a readable record (see TReplayResult::Read)
    OtherRules,  // a record of another version of the game's rules
    Diverged,    // the game read other things than the record holds, or ended
                 // before it: a record altered, or of a faulty build
    Unfinished,  // the record stops while the game is still running
};
// clang-format on
const char* ReplayStatusText(TReplayStatus status);

// Why a record cannot be opened.
struct TOpenError {
    TReplayStatus Status = TReplayStatus::Ok; // Ok, BadRecord or OtherRules
    record::TReadStatus Read = record::TReadStatus::Ok;
    uint32_t RecordRules = 0; // OtherRules: the record's rules and this build's
    uint32_t BuildRules = 0;
    std::string Text; // for people: "made by rules 1, this build plays rules 2"
};

// How a whole replay came out (PlayRecord, and TReplay::Result at the end).
struct TReplayResult {
    TReplayStatus Status = TReplayStatus::BadRecord;
    record::TReadStatus Read = record::TReadStatus::Ok;
    record::TGameEnd End;     // as the game played again ended
    record::TGameEnd Claimed; // as the record says the real game ended
    uint32_t Frames = 0;      // frames played
    uint32_t DivergedAt = 0;  // the frame where the record stopped fitting
    uint32_t RecordRules = 0; // the rules the record was made by
    std::string Text;         // the status for people (with the rules for OtherRules)
    // Fingerprints of the game as played again, the same for every record of
    // one game however its bytes are written: everything the game read
    // (clock reads counted from the first, mouse reads, and the keys, seed
    // and phase where they changed), frame by frame; and its first
    // OpeningMoments scoring moments (frame and score), 0 when it has fewer,
    // which a record cut short or altered after its opening keeps.
    uint64_t Reads = 0;
    uint64_t Opening = 0;
};

constexpr int OpeningMoments = 8;

// Where a replay stands.
struct TWhere {
    uint32_t Frame = 0;        // frames played: 0 before the game's creation, 1 after it
    uint32_t Milliseconds = 0; // the game's clock since its creation
    int32_t Score = 0;
    uint8_t Stage = 0;
    uint8_t SubStage = 0;
    int16_t Lives = 0;
    uint8_t Phase = 0;  // PhaseSettle, PhaseStageTitle, PhasePlay, PhaseGameOver (game/Game.h)
    bool Ended = false; // the game is over (its game-over display has run out)
    bool AtEnd = false; // every frame of the record is played, or it stopped fitting
};

// Where and with what frames are drawn: the caller's surface (800 x 600),
// the caller's sheets (shared, only read) and text renderer. A replay that is
// not given one draws nothing and plays many times faster.
struct TDrawTarget {
    TSurface* Surface = nullptr;
    TSheetSet Sheets;
    ITextRenderer* Text = nullptr;
};

class TReplay;

// A copy of a replay's world and its place in the record: Restore goes back
// to it. Copies are values; one may be restored into the replay it came from
// any number of times.
class TReplayCopy {
public:
    TReplayCopy();
    ~TReplayCopy();
    TReplayCopy(const TReplayCopy&);
    TReplayCopy& operator=(const TReplayCopy&);
    TReplayCopy(TReplayCopy&&) noexcept;
    TReplayCopy& operator=(TReplayCopy&&) noexcept;
    uint32_t Frame() const; // where the copy was taken
    bool Empty() const;

private:
    friend class TReplay;
    struct TState;
    std::unique_ptr<TState> State;
};

class TReplay {
public:
    // Opens a record; null with `error` filled when it cannot be played here.
    static std::unique_ptr<TReplay> Open(const uint8_t* data, size_t size, TOpenError* error = nullptr);
    static std::unique_ptr<TReplay> Open(record::TGameRecord record, TOpenError* error = nullptr);
    ~TReplay();
    TReplay(const TReplay&) = delete;
    TReplay& operator=(const TReplay&) = delete;

    const record::TGameRecord& Record() const;
    // Frames in the record (the creation included), and the game's clock at
    // its last frame since its creation.
    uint32_t FrameCount() const;
    uint32_t LengthMilliseconds() const;

    // Plays up to n more frames, drawn on `draw` when given (else nothing is
    // drawn). Stops at the record's end, and at the frame where the game
    // stops fitting the record. Returns the frames played.
    uint32_t Run(uint32_t n, const TDrawTarget* draw = nullptr);
    // Plays to the end of the record, drawing nothing.
    void RunToEnd();
    TWhere Where() const;
    // Ok while every frame so far fitted; at the end, how the replay ended.
    TReplayStatus Status() const;
    TReplayResult Result() const;

    // Sounds, music and the pointer go to `output` (none, the default:
    // nowhere). A viewer that runs one frame per 1000/64 ms hears the game.
    void SetOutput(IWorldOutput* output);

    // A copy of the world where it stands, and the way back to it.
    TReplayCopy Save() const;
    void Restore(const TReplayCopy& copy);
    // Goes to `frame` (Where().Frame == frame afterwards, or the record's end
    // when it is beyond), forwards or backwards, drawing nothing. From the
    // first seek on, the replay keeps a copy every KeyframeInterval frames as
    // it passes them, and seeks from the nearest copy at or before the frame;
    // Index() makes them all at once (a two-hour record: about 1800 copies,
    // the whole game played once). A replay that never seeks keeps none.
    void Seek(uint32_t frame);
    void Index();
    static constexpr uint32_t KeyframeInterval = 256; // 4 s of play

    // The world as it stands (read only; null before frame 0 is played).
    const TGame* Game() const;

private:
    struct TImpl;
    explicit TReplay(std::unique_ptr<TImpl> impl);
    std::unique_ptr<TImpl> Impl;
};

// Plays a whole record on the calling thread, drawing nothing.
TReplayResult PlayRecord(const record::TGameRecord& record);
TReplayResult PlayRecord(const uint8_t* data, size_t size);

// "made by rules 1, this build plays rules 2"
std::string OtherRulesText(uint32_t recordRules, uint32_t buildRules);

} // namespace replay
