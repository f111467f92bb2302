// The engine of the browser viewer: the game's own replay engine
// (replay/ReplayEngine.h) compiled to WebAssembly, driven by the viewer's
// worker (web/viewer/engine-worker.js) and by the determinism tests under
// Node. The page hands it the asset pack and a record as bytes; it plays,
// seeks and draws frames of 800 x 600 for a canvas. Nothing here throws: the
// pack is checked before it is loaded, and the record reader answers with a
// status.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/Game.h"
#include "game/Rules.h"
#include "game/StateHash.h"
#include "graphics/AssetPack.h"
#include "platform/DDraw.h"
#include "platform/web/GlyphText.h"
#include "platform/web/WebPlatform.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "web/FrameHash.h"
#include "web/RulesMaths.h"

extern const uint8_t GlyphSheetData[];
extern const size_t GlyphSheetSize;

namespace {

constexpr int32_t ScreenWidth = 800, ScreenHeight = 600;

// The sounds of the frames played since the page last asked: per effect,
// the effect and the pan and volume it plays at (the mixer's units, with the
// desktop mix's headroom), and the music's two changes.
class TSoundLog : public IWorldOutput {
public:
    std::vector<int32_t> Events; // kind, id, pan, volume
    bool On = false;
    void Effect(int32_t x, int32_t y, int32_t id) override
    {
        if (id < 0 || id >= 16)
            return;
        Pan[id] = Clamp((int64_t(x) - 400) * 10, -10000, 10000);
        Volume[id] = Clamp(int64_t(y) - 800, -10000, 0);
        Wave(id);
    }
    void Wave(int32_t id) override
    {
        if (On && id >= 0 && id < 16)
            Push(1, id, Pan[id], Clamp(int64_t(Volume[id]) + MixHeadroom(id), -10000, 0));
    }
    void StopMusic() override
    {
        if (On)
            Push(2, 0, 0, 0);
    }
    void MenuMusic() override
    {
        if (On)
            Push(3, 0, 0, 0);
    }
    void ShowCursor(bool) override {}
    void HoldCursor() override {}

private:
    static int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return int32_t(v < lo ? lo : v > hi ? hi
                                                                                                  : v); }
    void Push(int32_t kind, int32_t id, int32_t pan, int32_t volume)
    {
        if (Events.size() < 4096)
            Events.insert(Events.end(), {kind, id, pan, volume});
    }
    int32_t Pan[16] = {}, Volume[16] = {};
};

struct TEngine {
    std::vector<uint8_t> Pack;
    bool PackLoaded = false;
    TDirectDraw Display;
    TSurface* Screen = nullptr;
    TGlyphText Text;
    bool TextLoaded = false;
    std::unique_ptr<replay::TReplay> Replay;
    TSoundLog Sounds;
    std::string Message;
    std::vector<uint8_t> Rgba;
    int32_t Where[12] = {};
    char Hash[17] = {};
    std::vector<uint32_t> Maths;
};

TEngine& Engine()
{
    static TEngine engine;
    return engine;
}

replay::TDrawTarget DrawTarget()
{
    TEngine& e = Engine();
    replay::TDrawTarget draw;
    draw.Surface = e.Screen;
    draw.Sheets.Game = GameSheets;
    draw.Sheets.Menu = MenuSheets;
    draw.Sheets.FlippedShots = FlippedShotSheets;
    draw.Text = &e.Text;
    return draw;
}

// Plays n frames, the last one drawn on a cleared screen.
uint32_t Play(uint32_t n, bool draw)
{
    TEngine& e = Engine();
    if (!e.Replay || n == 0)
        return 0;
    uint32_t played = n > 1 ? e.Replay->Run(n - 1) : 0;
    if (draw && e.Screen && e.PackLoaded) {
        std::fill(e.Screen->Pixels(), e.Screen->Pixels() + ScreenWidth * ScreenHeight, 0u);
        const replay::TDrawTarget target = DrawTarget();
        played += e.Replay->Run(1, &target);
    } else {
        played += e.Replay->Run(1);
    }
    return played;
}

} // namespace

extern "C" {

uint8_t* zv_alloc(uint32_t size) { return static_cast<uint8_t*>(std::malloc(size ? size : 1)); }
void zv_free(uint8_t* p) { std::free(p); }
const char* zv_message() { return Engine().Message.c_str(); }
uint32_t zv_rules() { return GameRulesVersion; }

// 0: the pack is loaded; 1: it is damaged (zv_message says how).
int zv_load_pack(const uint8_t* data, uint32_t size)
{
    TEngine& e = Engine();
    if (!e.TextLoaded) {
        std::string error;
        e.TextLoaded = e.Text.Load(GlyphSheetData, GlyphSheetSize, error);
    }
    e.Message = CheckAssetPack(data, size);
    if (!e.Message.empty()) {
        e.Message = "The game's pictures are damaged (" + e.Message + ").";
        return 1;
    }
    e.Pack.assign(data, data + size);
    UsePackInMemory(&e.Pack);
    LoadAssetPack(&e.Display);
    if (!e.Screen)
        e.Screen = e.Display.CreateSurface(ScreenWidth, ScreenHeight);
    e.PackLoaded = true;
    return 0;
}

// 0: the record is open at its start; 1: not a readable record; 2: a record
// of other rules (zv_message says which).
int zv_open(const uint8_t* data, uint32_t size)
{
    TEngine& e = Engine();
    replay::TOpenError error;
    e.Replay = replay::TReplay::Open(data, size, &error);
    if (!e.Replay) {
        e.Message = error.Text;
        return error.Status == replay::TReplayStatus::OtherRules ? 2 : 1;
    }
    e.Message.clear();
    e.Sounds.Events.clear();
    e.Replay->SetOutput(&e.Sounds);
    return 0;
}

uint32_t zv_run(uint32_t n, int draw) { return Play(n, draw != 0); }

// Goes to the frame (Where's frame afterwards), drawing it when asked.
void zv_seek(uint32_t frame, int draw)
{
    TEngine& e = Engine();
    if (!e.Replay)
        return;
    const bool sounds = e.Sounds.On;
    e.Sounds.On = false;
    if (frame < 2) {
        e.Replay->Seek(0);
        Play(2, draw != 0);
    } else {
        e.Replay->Seek(frame - 1);
        Play(1, draw != 0);
    }
    e.Sounds.On = sounds;
}

void zv_index()
{
    if (Engine().Replay)
        Engine().Replay->Index();
}

// frame, milliseconds, score, stage, sub-stage, lives, phase, ended, at end,
// frames in the record, length in milliseconds, status (TReplayStatus).
const int32_t* zv_where()
{
    TEngine& e = Engine();
    std::memset(e.Where, 0, sizeof e.Where);
    if (e.Replay) {
        const replay::TWhere w = e.Replay->Where();
        const int32_t values[12] = {int32_t(w.Frame),
                                    int32_t(w.Milliseconds),
                                    w.Score,
                                    w.Stage,
                                    w.SubStage,
                                    w.Lives,
                                    w.Phase,
                                    w.Ended,
                                    w.AtEnd,
                                    int32_t(e.Replay->FrameCount()),
                                    int32_t(e.Replay->LengthMilliseconds()),
                                    int32_t(e.Replay->Status())};
        std::memcpy(e.Where, values, sizeof values);
    }
    return e.Where;
}

// How the game ends when played to the end, as the native replay prints it:
// "status S score N stage N hash HEX frames N".
const char* zv_play_to_end()
{
    TEngine& e = Engine();
    if (!e.Replay)
        return "";
    e.Replay->RunToEnd();
    const replay::TReplayResult r = e.Replay->Result();
    char line[160];
    std::snprintf(line, sizeof line, "status %s score %d stage %u hash %016llx frames %u",
                  replay::ReplayStatusText(r.Status), int(r.End.Score), unsigned(r.End.Stage),
                  static_cast<unsigned long long>(r.End.Hash), unsigned(r.Frames));
    e.Message = line;
    return e.Message.c_str();
}

// The drawn frame as RGBA bytes for a canvas.
const uint8_t* zv_rgba()
{
    TEngine& e = Engine();
    e.Rgba.resize(size_t(ScreenWidth) * ScreenHeight * 4);
    if (!e.Screen)
        return e.Rgba.data();
    const uint32_t* from = e.Screen->Pixels();
    uint8_t* to = e.Rgba.data();
    for (size_t i = 0; i < size_t(ScreenWidth) * ScreenHeight; ++i, to += 4) {
        const uint32_t c = from[i];
        to[0] = uint8_t(c >> 16);
        to[1] = uint8_t(c >> 8);
        to[2] = uint8_t(c);
        to[3] = 255;
    }
    return e.Rgba.data();
}

// The drawn frame's hash (web/FrameHash.h), 16 hex digits.
const char* zv_frame_hash()
{
    TEngine& e = Engine();
    const uint64_t h = e.Screen ? FrameHash(e.Screen->Pixels(), size_t(ScreenWidth) * ScreenHeight) : 0;
    std::snprintf(e.Hash, sizeof e.Hash, "%016llx", static_cast<unsigned long long>(h));
    return e.Hash;
}

// Sounds: on or off, and the events since the last call (count of int32s
// at the returned address, 4 per event).
void zv_sound(int on) { Engine().Sounds.On = on != 0; }
uint32_t zv_sound_count() { return uint32_t(Engine().Sounds.Events.size()); }
const int32_t* zv_sound_events() { return Engine().Sounds.Events.data(); }
void zv_sound_clear() { Engine().Sounds.Events.clear(); }

// The rules' maths on every input they can be given (web/RulesMaths.h).
uint32_t zv_maths_count() { return uint32_t(RulesMaths(Engine().Maths)); }
const uint32_t* zv_maths() { return Engine().Maths.data(); }

} // extern "C"
