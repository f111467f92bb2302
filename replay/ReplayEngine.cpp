/*
 * Plays a record again one frame at a time as a seekable replay object, with no process-wide
 * globals. Each TReplay owns its record and its own place (a world, the keys, mouse bytes and seed
 * the shell set, and a TFeed answering clock and mouse reads), and the world reaches these through
 * TWorldIo. Open checks that the record decodes and was made under this build's rules. Run and
 * Step then advance the place, and Where, Status and Result report on it. Save and Restore copy
 * whole places, world included, into TReplayCopy, and Seek plays on from the nearest keyframe that
 * Step kept.
 */
#include "replay/ReplayEngine.h"

#include <algorithm>
#include <cstring>

#include "game/Game.h"
#include "game/Rules.h"
#include "game/StateHash.h"

namespace replay {

namespace {

using record::TEvent;
using record::TEventKind;

// The reads of the game world, answered from the record with the same
// defaults the recorder assumed.
struct TFeed {
    // Positions in Events rather than pointers. The replay's own Clock, Mouse and Events pointers
    // are set again by PointFeedAtRecord after each reset or restore.
    const std::vector<uint32_t>* Clock = nullptr; // indexes into the record's events
    const std::vector<uint32_t>* Mouse = nullptr;
    const std::vector<TEvent>* Events = nullptr;
    size_t NextClock = 0, NextMouse = 0;
    uint32_t Frame = 0;
    record::TClockExpectation ClockSeen;
    uint32_t MouseReads = 0;
    record::TMouseBytes MouseNow{};
    bool Started = false;
    // The first and the latest clock value read, for Where's elapsed time.
    uint32_t FirstTick = 0, LastTick = 0;
    THasher Reads; // everything the game read, and the shell's changes (TReplayResult::Reads)

    const TEvent& ClockAt(size_t i) const { return (*Events)[(*Clock)[i]]; }
    const TEvent& MouseAt(size_t i) const { return (*Events)[(*Mouse)[i]]; }

    // Answers as the record's replay does: the expected value unless the next clock event is for
    // this frame and this read's index.
    uint32_t ReadClock()
    {
        uint32_t value = ClockSeen.Expected();
        if (NextClock < Clock->size() && ClockAt(NextClock).Frame == Frame &&
            ClockAt(NextClock).Index == ClockSeen.ReadsThisFrame())
            value = ClockAt(NextClock++).Value;
        ClockSeen.Read(value);
        if (!Started) {
            Started = true;
            FirstTick = value;
        }
        LastTick = value;
        Reads.Add(1);
        Reads.Add(static_cast<uint32_t>(value - FirstTick));
        return value;
    }
    void ReadMouse(uint8_t* out, uint32_t size)
    {
        if (NextMouse < Mouse->size() && MouseAt(NextMouse).Frame == Frame && MouseAt(NextMouse).Index == MouseReads)
            MouseNow = MouseAt(NextMouse++).Mouse;
        ++MouseReads;
        const size_t n = std::min<size_t>(size, record::MouseBytes);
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
        const bool clockDone = NextClock >= Clock->size() || ClockAt(NextClock).Frame > Frame;
        const bool mouseDone = NextMouse >= Mouse->size() || MouseAt(NextMouse).Frame > Frame;
        return clockDone && mouseDone;
    }
};

class TFeedClock : public IClock {
public:
    explicit TFeedClock(TFeed& feed) : Feed(feed) {}
    uint32_t GetTickCount() override { return Feed.ReadClock(); }
    // Returns at once, so the replay runs as fast as it is stepped.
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

} // namespace

const char* ReplayStatusText(TReplayStatus status)
{
    switch (status) {
    case TReplayStatus::Ok: return "ok";
    case TReplayStatus::BadRecord: return "bad record";
    case TReplayStatus::OtherRules: return "record of other rules";
    case TReplayStatus::Diverged: return "record does not fit the game";
    case TReplayStatus::Unfinished: return "record ends before the game";
    }
    // Reached only for a value outside the enumerators.
    return "unknown";
}

std::string OtherRulesText(uint32_t recordRules, uint32_t buildRules)
{
    // For example, rules 3 against 4 gives "made by rules 3, this build plays rules 4".
    return "made by rules " + std::to_string(recordRules) + ", this build plays rules " + std::to_string(buildRules);
}

// Where a replay stands: its world, the record's reads it has answered, and
// what the shell had set before the next frame.
struct TPlace {
    // Owned by this place; it is null before frame 0 has been played.
    std::unique_ptr<TGame> World;
    TFeed Feed;
    size_t NextEvent = 0;
    // What the shell had set before the next frame, which the world reads through TWorldIo.
    uint8_t Keys[256] = {};
    uint8_t MouseBytes[record::MouseBytes] = {};
    uint32_t Seed = 0;
    uint32_t Frame = 0;
    TReplayStatus Status = TReplayStatus::Ok;
    uint32_t DivergedAt = 0;
    // The game's first OpeningMoments scoring moments (TReplayResult::Opening).
    THasher Opening;
    int Moments = 0;
    int32_t LastScore = 0;
    // H | 1 once OpeningMoments moments are hashed, never 0 then; 0 until then.
    uint64_t OpeningHash = 0;

    TPlace() = default;
    // Members start at their defaults and are then assigned, so a copy is built exactly like an
    // assignment.
    TPlace(const TPlace& o) { *this = o; }
    TPlace& operator=(const TPlace& o)
    {
        if (this == &o)
            return *this;
        // The world is copied through CopyWorld, so a saved place and the live one never share a
        // world.
        World = o.World ? CopyWorld(*o.World) : nullptr;
        Feed = o.Feed;
        NextEvent = o.NextEvent;
        std::memcpy(Keys, o.Keys, sizeof Keys);
        std::memcpy(MouseBytes, o.MouseBytes, sizeof MouseBytes);
        Seed = o.Seed;
        Frame = o.Frame;
        Status = o.Status;
        DivergedAt = o.DivergedAt;
        Opening = o.Opening;
        Moments = o.Moments;
        LastScore = o.LastScore;
        OpeningHash = o.OpeningHash;
        return *this;
    }
};

// Derives from TPlace so the header can name TState while TPlace stays inside this file.
struct TReplayCopy::TState : TPlace {};

TReplayCopy::TReplayCopy() = default;
TReplayCopy::~TReplayCopy() = default;
// Copies deep, world included, so a copy can be restored while the original keeps playing.
TReplayCopy::TReplayCopy(const TReplayCopy& o) : State(o.State ? std::make_unique<TState>(*o.State) : nullptr) {}
TReplayCopy& TReplayCopy::operator=(const TReplayCopy& o)
{
    if (this != &o)
        State = o.State ? std::make_unique<TState>(*o.State) : nullptr;
    return *this;
}
// A move only hands over the state; the source is left empty.
TReplayCopy::TReplayCopy(TReplayCopy&&) noexcept = default;
TReplayCopy& TReplayCopy::operator=(TReplayCopy&&) noexcept = default;
// An empty copy reports frame 0.
uint32_t TReplayCopy::Frame() const { return State ? State->Frame : 0; }
bool TReplayCopy::Empty() const { return !State; }

struct TReplay::TImpl {
    record::TGameRecord Record;
    std::vector<uint32_t> ClockEvents, MouseEvents;
    TPlace Now;
    // Both devices hold a reference to Now.Feed. Reset and Restore assign to Now instead of
    // replacing it, so the reference stays valid.
    TFeedClock Clock{Now.Feed};
    TFeedMouse Mouse{Now.Feed};
    IWorldOutput* Output = nullptr;
    bool KeepKeyframes = false;
    // Slot 0 is never filled because Seek starts from Reset instead. A slot may stay empty when it
    // has not been played yet.
    std::vector<TReplayCopy> Keyframes; // [k]: at frame k * KeyframeInterval (k >= 1)

    // The world's reads and writes: this replay's own, drawn on `draw`.
    TWorldIo Io(const TDrawTarget* draw)
    {
        // Points the world at this replay's keys, mouse bytes and seed, so a world copied from
        // elsewhere reads this place. Text and sheets are set only when there is a target to draw
        // on.
        TWorldIo io;
        io.Clock = &Clock;
        io.Keyboard = Now.Keys;
        io.Mouse = &Mouse;
        io.MouseState = Now.MouseBytes;
        io.Seed = &Now.Seed;
        io.Output = Output;
        if (draw) {
            io.Text = draw->Text;
            io.Sheets = draw->Sheets;
        }
        return io;
    }

    // A copied feed still points at the vectors it was copied from; this points it at this
    // replay's record again.
    void PointFeedAtRecord()
    {
        Now.Feed.Clock = &ClockEvents;
        Now.Feed.Mouse = &MouseEvents;
        Now.Feed.Events = &Record.Events;
    }

    void Reset()
    {
        // Back to before frame 0: no world, no events read, and empty hashes.
        Now = TPlace{};
        PointFeedAtRecord();
    }

    void Restore(const TPlace& place, const TDrawTarget* draw)
    {
        // The restored world's Io is set again, since the copy's Io points at the place it was
        // saved from.
        Now = place;
        PointFeedAtRecord();
        if (Now.World)
            Now.World->Io = Io(draw);
    }

    // Ended when every recorded frame is played or the record stopped fitting.
    bool AtEnd() const { return Now.Frame >= Record.Frames || Now.Status != TReplayStatus::Ok; }

    // One frame of the record; false when there was none to play.
    bool Step(const TDrawTarget* draw)
    {
        if (AtEnd())
            return false;
        const uint32_t frame = Now.Frame;
        THasher& reads = Now.Feed.Reads;
        // Marks the frame in the hash, and the shell changes below are hashed in the same way as
        // ReplayRecord hashes them.
        reads.Add(-static_cast<int64_t>(frame) - 1);
        // What the shell set, when it changed something.
        auto changed = [&](TEventKind kind, uint32_t index, uint32_t value) {
            reads.Add(3);
            reads.Add(frame);
            reads.Add(static_cast<int64_t>(kind));
            reads.Add(index);
            reads.Add(value);
        };
        // What the shell set before the frame.
        for (; Now.NextEvent < Record.Events.size() && Record.Events[Now.NextEvent].Frame == frame; ++Now.NextEvent) {
            // Events of this frame are applied in record order. Key indexes are cut to their low
            // byte, and a phase event before the world exists is skipped.
            const TEvent& e = Record.Events[Now.NextEvent];
            switch (e.Kind) {
            case TEventKind::Key: {
                const uint8_t value = static_cast<uint8_t>(e.Value);
                if (Now.Keys[e.Index & 0xFF] != value)
                    changed(e.Kind, e.Index & 0xFF, value);
                Now.Keys[e.Index & 0xFF] = value;
                break;
            }
            case TEventKind::Seed:
                if (Now.Seed != e.Value)
                    changed(e.Kind, 0, e.Value);
                Now.Seed = e.Value;
                break;
            case TEventKind::Phase:
                if (Now.World) {
                    const uint8_t phase = static_cast<uint8_t>(e.Value);
                    if (Now.World->Phase != phase)
                        changed(e.Kind, 0, phase);
                    Now.World->Phase = phase;
                }
                break;
            default: break;
            }
        }
        // The game ended while frames remain. Frame is left unchanged, so Where reports the frame
        // that did not run.
        if (Now.World && Now.World->Exit != TGameExit::None) {
            // The game ended before the record did.
            Now.Status = TReplayStatus::Diverged;
            Now.DivergedAt = frame;
            return false;
        }
        Now.Feed.BeginFrame(frame);
        // Frame 0 creates the world; each later frame is one UpdateAndDraw, drawing only when a
        // target was given.
        if (frame == 0)
            Now.World = std::make_unique<TGame>(Io(draw));
        else
            Now.World->UpdateAndDraw(draw ? draw->Surface : nullptr);
        Now.Frame = frame + 1;
        // The first OpeningMoments changes of score, each hashed as (frame, score). For example, a
        // score that changes in frames 2 and 5 adds (2, score) and then (5, score).
        if (Now.World->Score != Now.LastScore && Now.Moments < OpeningMoments) {
            Now.LastScore = Now.World->Score;
            Now.Opening.Add(frame);
            Now.Opening.Add(Now.LastScore);
            if (++Now.Moments == OpeningMoments)
                Now.OpeningHash = Now.Opening.H | 1;
        }
        // Unlike the game ending early, this frame still counts as played, and AtEnd stops the
        // next Step.
        if (!Now.Feed.EndFrame()) {
            Now.Status = TReplayStatus::Diverged;
            Now.DivergedAt = frame;
        }
        // After 3 * KeyframeInterval frames have been played, slot 3 holds that place. A slot is
        // filled once, since playing the same stretch again gives the same place.
        if (KeepKeyframes && Now.Frame % KeyframeInterval == 0) {
            const size_t k = Now.Frame / KeyframeInterval;
            if (Keyframes.size() <= k)
                Keyframes.resize(k + 1);
            if (Keyframes[k].Empty()) {
                Keyframes[k].State = std::make_unique<TReplayCopy::TState>();
                static_cast<TPlace&>(*Keyframes[k].State) = Now;
            }
        }
        return true;
    }
};

TReplay::TReplay(std::unique_ptr<TImpl> impl) : Impl(std::move(impl)) {}
TReplay::~TReplay() = default;

// A record that does not decode reports BadRecord with its read status and text, and no replay is
// made.
std::unique_ptr<TReplay> TReplay::Open(const uint8_t* data, size_t size, TOpenError* error)
{
    record::TGameRecord rec;
    const record::TReadStatus read = record::DecodeRecord(data, size, rec);
    if (read != record::TReadStatus::Ok) {
        if (error) {
            *error = TOpenError{};
            error->Status = TReplayStatus::BadRecord;
            error->Read = read;
            error->Text = record::ReadStatusText(read);
        }
        return nullptr;
    }
    return Open(std::move(rec), error);
}

std::unique_ptr<TReplay> TReplay::Open(record::TGameRecord rec, TOpenError* error)
{
    if (error)
        *error = TOpenError{};
    // A record of other rules is refused before any frame is played.
    if (rec.Rules != GameRulesVersion) {
        if (error) {
            error->Status = TReplayStatus::OtherRules;
            error->RecordRules = rec.Rules;
            error->BuildRules = GameRulesVersion;
            error->Text = OtherRulesText(rec.Rules, GameRulesVersion);
        }
        return nullptr;
    }
    auto impl = std::make_unique<TImpl>();
    impl->Record = std::move(rec);
    // Splits the clock and mouse events by kind into positions in the record, keeping record
    // order.
    for (uint32_t i = 0; i < impl->Record.Events.size(); ++i) {
        const TEvent& e = impl->Record.Events[i];
        if (e.Kind == TEventKind::Clock)
            impl->ClockEvents.push_back(i);
        else if (e.Kind == TEventKind::Mouse)
            impl->MouseEvents.push_back(i);
    }
    impl->Reset();
    return std::unique_ptr<TReplay>(new TReplay(std::move(impl)));
}

const record::TGameRecord& TReplay::Record() const { return Impl->Record; }
uint32_t TReplay::FrameCount() const { return Impl->Record.Frames; }

// For example, 65 frames give 64 updates, so 64 * 1000 / 64 = 1000 ms. The product is computed in
// 64 bits.
uint32_t TReplay::LengthMilliseconds() const
{
    // The record holds only the clock's surprises; its length is counted in
    // frames of 1000/64 ms, as the clock runs when the game keeps pace.
    return static_cast<uint32_t>(static_cast<uint64_t>(Impl->Record.Frames > 0 ? Impl->Record.Frames - 1 : 0) *
                                 1000 / 64);
}

uint32_t TReplay::Run(uint32_t n, const TDrawTarget* draw)
{
    // The world may have drawn elsewhere or been restored without a target; its Io is set for this
    // call's target first.
    if (Impl->Now.World)
        Impl->Now.World->Io = Impl->Io(draw);
    uint32_t played = 0;
    while (played < n && Impl->Step(draw))
        ++played;
    // Fewer than n when the record ended or stopped fitting.
    return played;
}

// From any place, at most Frames steps remain, so this always plays to the end.
void TReplay::RunToEnd() { Run(Impl->Record.Frames); }

TWhere TReplay::Where() const
{
    const TPlace& now = Impl->Now;
    TWhere w;
    w.Frame = now.Frame;
    // Unsigned, so a tick count that wraps between the first and the latest read still gives the
    // elapsed span.
    w.Milliseconds = now.Feed.Started ? now.Feed.LastTick - now.Feed.FirstTick : 0;
    if (const TGame* g = now.World.get()) {
        w.Score = g->Score;
        w.Stage = g->Stage;
        w.SubStage = g->SubStage;
        w.Lives = g->Lives;
        w.Phase = g->Phase;
        w.Ended = g->Exit != TGameExit::None;
    }
    w.AtEnd = Impl->AtEnd();
    return w;
}

TReplayStatus TReplay::Status() const
{
    const TPlace& now = Impl->Now;
    // While frames remain and nothing diverged, the status is Ok as far as the replay has played.
    if (now.Status != TReplayStatus::Ok || now.Frame < Impl->Record.Frames)
        return now.Status;
    // Every frame has been played, and a record with no frames never made a world.
    if (!now.World)
        return TReplayStatus::BadRecord;
    return now.World->Exit == TGameExit::None ? TReplayStatus::Unfinished : TReplayStatus::Ok;
}

TReplayResult TReplay::Result() const
{
    const TPlace& now = Impl->Now;
    TReplayResult r;
    r.Status = Status();
    // A record that decoded but has no frames is reported as malformed.
    if (r.Status == TReplayStatus::BadRecord)
        r.Read = record::TReadStatus::Malformed;
    r.Claimed = Impl->Record.End;
    r.RecordRules = Impl->Record.Rules;
    r.Frames = now.Frame;
    r.DivergedAt = now.DivergedAt;
    r.Reads = now.Feed.Reads.H;
    r.Opening = now.OpeningHash;
    if (const TGame* g = now.World.get())
        r.End = {g->Score, g->Stage, GameStateHash(*g)};
    r.Text = ReplayStatusText(r.Status);
    return r;
}

void TReplay::SetOutput(IWorldOutput* output)
{
    // Kept for the Io of later frames and worlds, and given to the current world at once.
    Impl->Output = output;
    if (Impl->Now.World)
        Impl->Now.World->Io.Output = output;
}

TReplayCopy TReplay::Save() const
{
    TReplayCopy copy;
    // Copies the live place, world included, into a new state.
    copy.State = std::make_unique<TReplayCopy::TState>();
    static_cast<TPlace&>(*copy.State) = Impl->Now;
    return copy;
}

void TReplay::Restore(const TReplayCopy& copy)
{
    // An empty copy leaves the replay where it is.
    if (!copy.Empty())
        Impl->Restore(*copy.State, nullptr);
}

void TReplay::Seek(uint32_t frame)
{
    TImpl& impl = *Impl;
    // Turns on keyframe keeping, so the play forward below and any later play fill the slots.
    impl.KeepKeyframes = true;
    frame = std::min(frame, impl.Record.Frames);
    // The nearest copy at or before the frame, unless the replay stands
    // between it and the frame already.
    size_t k = frame / KeyframeInterval;
    // Goes down to the highest filled slot at or below the frame's slot, or to 0 when there is
    // none.
    while (k > 0 && (k >= impl.Keyframes.size() || impl.Keyframes[k].Empty()))
        --k;
    const uint32_t from = static_cast<uint32_t>(k * KeyframeInterval);
    // Restores only when the replay is past the frame or behind the keyframe. In between, it
    // simply plays on from where it stands.
    if (impl.Now.Frame > frame || impl.Now.Frame < from) {
        if (k == 0)
            impl.Reset();
        else
            impl.Restore(*impl.Keyframes[k].State, nullptr);
    }
    // Stops early when the record stops fitting before the frame.
    if (impl.Now.Frame < frame)
        Run(frame - impl.Now.Frame);
}

void TReplay::Index()
{
    // Plays to the end once to fill every keyframe, then goes back to where the replay stood.
    const TReplayCopy here = Save();
    Seek(Impl->Record.Frames);
    Restore(here);
}

const TGame* TReplay::Game() const { return Impl->Now.World.get(); }

TReplayResult PlayRecord(const record::TGameRecord& rec)
{
    TOpenError error;
    // Open takes the record by value, so rec is copied. On failure, the claimed end and rules are
    // still reported with the error.
    auto replay = TReplay::Open(rec, &error);
    if (!replay) {
        TReplayResult r;
        r.Status = error.Status;
        r.Read = error.Read;
        r.Claimed = rec.End;
        r.RecordRules = rec.Rules;
        r.Text = error.Text;
        return r;
    }
    replay->RunToEnd();
    return replay->Result();
}

TReplayResult PlayRecord(const uint8_t* data, size_t size)
{
    record::TGameRecord rec;
    const record::TReadStatus read = record::DecodeRecord(data, size, rec);
    // Bytes that do not decode give BadRecord with the read status and its text; otherwise the
    // record is played to its end.
    if (read != record::TReadStatus::Ok) {
        TReplayResult r;
        r.Status = TReplayStatus::BadRecord;
        r.Read = read;
        r.Text = record::ReadStatusText(read);
        return r;
    }
    return PlayRecord(rec);
}

} // namespace replay
