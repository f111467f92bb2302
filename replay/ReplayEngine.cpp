#include "replay/ReplayEngine.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>

#include "game/Game.h"
#include "game/Rules.h"
#include "game/StateHash.h"
#include "graphics/AssetPack.h"
#include "graphics/Frame.h"
#include "platform/InputState.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "services/Options.h"

namespace replay {

namespace {

using record::TEvent;
using record::TEventKind;

// The reads of the game world, answered from the record with the same
// defaults the recorder assumed.
struct TFeed {
    const std::vector<uint32_t>* Clock = nullptr; // indexes into the record's events
    const std::vector<uint32_t>* Mouse = nullptr;
    const std::vector<TEvent>* Events = nullptr;
    size_t NextClock = 0, NextMouse = 0;
    uint32_t Frame = 0;
    record::TClockExpectation ClockSeen;
    uint32_t MouseReads = 0;
    record::TMouseBytes MouseNow{};
    bool Started = false;
    uint32_t FirstTick = 0, LastTick = 0;

    const TEvent& ClockAt(size_t i) const { return (*Events)[(*Clock)[i]]; }
    const TEvent& MouseAt(size_t i) const { return (*Events)[(*Mouse)[i]]; }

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
        return value;
    }
    void ReadMouse(uint8_t* out, uint32_t size)
    {
        if (NextMouse < Mouse->size() && MouseAt(NextMouse).Frame == Frame && MouseAt(NextMouse).Index == MouseReads)
            MouseNow = MouseAt(NextMouse++).Mouse;
        ++MouseReads;
        std::memcpy(out, MouseNow.data(), std::min<size_t>(size, record::MouseBytes));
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

// Everything of the running program the game world touches, put aside while
// the replay runs and given back after it.
struct TSavedWorld {
    TSavedWorld()
        : Platform_(Platform), MouseMode_(MouseMode), RandSeed_(RandSeed), BackBuffer_(BackBuffer),
          SnapshotSurface_(SnapshotSurface), Options_(GameOptions)
    {
        std::memcpy(Keyboard_, KeyboardState, sizeof Keyboard_);
        std::memcpy(Mouse_, MouseState, sizeof Mouse_);
        std::copy(std::begin(GameSheets), std::end(GameSheets), Game_);
        std::copy(std::begin(MenuSheets), std::end(MenuSheets), Menu_);
        std::copy(std::begin(FlippedShotSheets), std::end(FlippedShotSheets), Flipped_);
    }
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
    return "unknown";
}

std::string OtherRulesText(uint32_t recordRules, uint32_t buildRules)
{
    return "made by rules " + std::to_string(recordRules) + ", this build plays rules " + std::to_string(buildRules);
}

struct TReplayCopy::TState {
    uint32_t Frame = 0;
};

TReplayCopy::TReplayCopy() = default;
TReplayCopy::~TReplayCopy() = default;
TReplayCopy::TReplayCopy(const TReplayCopy& o) : State(o.State ? std::make_unique<TState>(*o.State) : nullptr) {}
TReplayCopy& TReplayCopy::operator=(const TReplayCopy& o)
{
    if (this != &o)
        State = o.State ? std::make_unique<TState>(*o.State) : nullptr;
    return *this;
}
TReplayCopy::TReplayCopy(TReplayCopy&&) noexcept = default;
TReplayCopy& TReplayCopy::operator=(TReplayCopy&&) noexcept = default;
uint32_t TReplayCopy::Frame() const { return State ? State->Frame : 0; }
bool TReplayCopy::Empty() const { return !State; }

struct TReplay::TImpl {
    record::TGameRecord Record;
    std::vector<uint32_t> ClockEvents, MouseEvents;
    TFeed Feed;
    TFeedClock Clock{Feed};
    TFeedMouse Mouse{Feed};
    TNoKeyboard Keyboard;
    TNoDisplay Display;
    size_t NextEvent = 0;
    uint8_t Keys[256] = {};
    uint8_t MouseBytes[20] = {};
    uint32_t Seed = 0;
    std::unique_ptr<TGame> World;
    uint32_t Frame = 0;
    TReplayStatus Status = TReplayStatus::Ok;
    uint32_t DivergedAt = 0;
    IWorldOutput* Output = nullptr;

    void Reset()
    {
        World.reset();
        Feed = TFeed{};
        Feed.Clock = &ClockEvents;
        Feed.Mouse = &MouseEvents;
        Feed.Events = &Record.Events;
        NextEvent = 0;
        std::memset(Keys, 0, sizeof Keys);
        std::memset(MouseBytes, 0, sizeof MouseBytes);
        Seed = 0;
        Frame = 0;
        Status = TReplayStatus::Ok;
        DivergedAt = 0;
    }

    bool AtEnd() const { return Frame >= Record.Frames || Status != TReplayStatus::Ok; }

    // One frame of the record; false when there was none to play.
    bool Step(TSurface* target)
    {
        if (AtEnd())
            return false;
        const uint32_t frame = Frame;
        // What the shell set before the frame.
        for (; NextEvent < Record.Events.size() && Record.Events[NextEvent].Frame == frame; ++NextEvent) {
            const TEvent& e = Record.Events[NextEvent];
            switch (e.Kind) {
            case TEventKind::Key: Keys[e.Index & 0xFF] = static_cast<uint8_t>(e.Value); break;
            case TEventKind::Seed: Seed = e.Value; break;
            case TEventKind::Phase:
                if (World)
                    World->Phase = static_cast<uint8_t>(e.Value);
                break;
            default: break;
            }
        }
        if (World && World->Exit != TGameExit::None) {
            // The game ended before the record did.
            Status = TReplayStatus::Diverged;
            DivergedAt = frame;
            return false;
        }
        Feed.BeginFrame(frame);
        std::memcpy(KeyboardState, Keys, sizeof Keys);
        RandSeed = Seed;
        if (frame == 0)
            World = std::make_unique<TGame>();
        else
            World->UpdateAndDraw(target);
        Seed = RandSeed;
        std::memcpy(MouseBytes, MouseState, sizeof MouseBytes);
        Frame = frame + 1;
        if (!Feed.EndFrame()) {
            Status = TReplayStatus::Diverged;
            DivergedAt = frame;
        }
        return true;
    }
};

TReplay::TReplay(std::unique_ptr<TImpl> impl) : Impl(std::move(impl)) {}
TReplay::~TReplay()
{
    TSavedWorld saved;
    Impl->World.reset();
}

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

uint32_t TReplay::LengthMilliseconds() const
{
    // The clock the record holds is known only by playing it; a two-hour
    // record's length is read from its frames at 64 a second until then.
    return static_cast<uint32_t>(static_cast<uint64_t>(Impl->Record.Frames > 0 ? Impl->Record.Frames - 1 : 0) *
                                 1000 / 64);
}

uint32_t TReplay::Run(uint32_t n, const TDrawTarget* draw)
{
    TSavedWorld saved;
    TPlatform platform;
    platform.Clock = &Impl->Clock;
    platform.Mouse = &Impl->Mouse;
    platform.Keyboard = &Impl->Keyboard;
    platform.Display = &Impl->Display;
    platform.Text = draw ? draw->Text : nullptr;
    Platform = platform;
    MouseMode = 0;
    BackBuffer = draw ? draw->Surface : nullptr;
    SnapshotSurface = nullptr;
    GameOptions.SoundOn = false;
    GameOptions.MusicOn = false;
    std::memcpy(MouseState, Impl->MouseBytes, sizeof MouseState);
    for (int i = 0; i < GameSheetCount; ++i)
        GameSheets[i] = draw ? draw->Sheets.GameSheet(i) : nullptr;
    for (int i = 0; i < MenuSheetCount; ++i)
        MenuSheets[i] = draw ? draw->Sheets.MenuSheet(i) : nullptr;
    for (int i = 0; i < FlippedShotSheetCount; ++i)
        FlippedShotSheets[i] = draw ? draw->Sheets.FlippedShot(i) : nullptr;
    uint32_t played = 0;
    while (played < n && Impl->Step(draw ? draw->Surface : nullptr))
        ++played;
    return played;
}

void TReplay::RunToEnd() { Run(Impl->Record.Frames); }

TWhere TReplay::Where() const
{
    TWhere w;
    w.Frame = Impl->Frame;
    w.Milliseconds = Impl->Feed.Started ? Impl->Feed.LastTick - Impl->Feed.FirstTick : 0;
    if (const TGame* g = Impl->World.get()) {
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
    if (Impl->Status != TReplayStatus::Ok || Impl->Frame < Impl->Record.Frames)
        return Impl->Status;
    if (!Impl->World)
        return TReplayStatus::BadRecord;
    return Impl->World->Exit == TGameExit::None ? TReplayStatus::Unfinished : TReplayStatus::Ok;
}

TReplayResult TReplay::Result() const
{
    TReplayResult r;
    r.Status = Status();
    if (r.Status == TReplayStatus::BadRecord)
        r.Read = record::TReadStatus::Malformed;
    r.Claimed = Impl->Record.End;
    r.RecordRules = Impl->Record.Rules;
    r.Frames = Impl->Frame;
    r.DivergedAt = Impl->DivergedAt;
    if (const TGame* g = Impl->World.get())
        r.End = {g->Score, g->Stage, GameStateHash(*g)};
    r.Text = ReplayStatusText(r.Status);
    return r;
}

void TReplay::SetOutput(IWorldOutput* output) { Impl->Output = output; }

TReplayCopy TReplay::Save() const
{
    TReplayCopy copy;
    copy.State = std::make_unique<TReplayCopy::TState>();
    copy.State->Frame = Impl->Frame;
    return copy;
}

void TReplay::Restore(const TReplayCopy& copy)
{
    // First version: the world is played again from its creation.
    if (copy.Empty())
        return;
    {
        TSavedWorld saved;
        Impl->Reset();
    }
    Run(copy.Frame());
}

void TReplay::Seek(uint32_t frame)
{
    if (frame < Impl->Frame) {
        TSavedWorld saved;
        Impl->Reset();
    }
    if (frame > Impl->Frame)
        Run(frame - Impl->Frame);
}

void TReplay::Index() {}

const TGame* TReplay::Game() const { return Impl->World.get(); }

TReplayResult PlayRecord(const record::TGameRecord& rec)
{
    TOpenError error;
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
