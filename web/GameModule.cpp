// The whole game for the browser: the calls the game's worker
// (web/game/game-worker.js) and the tests under Node make of the module. The
// worker hands over the stored files and the pack, starts the game, passes
// the page's input on and calls zg_step at every tick of the clock.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/Rules.h"
#include "platform/web/GlyphText.h"
#include "platform/web/WebGame.h"
#include "web/FrameHash.h"
#include "web/GameSession.h"

extern const uint8_t GlyphSheetData[];
extern const size_t GlyphSheetSize;

namespace {

TGlyphText Text;
std::string Message;
char Hash[17] = {};

} // namespace

extern "C" {

uint8_t* zg_alloc(uint32_t size) { return static_cast<uint8_t*>(std::malloc(size ? size : 1)); }
void zg_free(uint8_t* p) { std::free(p); }
const char* zg_message() { return Message.c_str(); }
uint32_t zg_rules() { return GameRulesVersion; }

// A file the browser has stored, before the start (path: UTF-8 as stored).
void zg_add_file(const char* path, const uint8_t* data, uint32_t size)
{
    WebAddStoredFile(path, std::vector<uint8_t>(data, data + size));
}

// 0: the game runs; 1: it cannot (zg_message says why).
int zg_start(const uint8_t* pack, uint32_t size)
{
    std::string error;
    if (!Text.Load(GlyphSheetData, GlyphSheetSize, error)) {
        Message = "The game's letters are damaged (" + error + ").";
        return 1;
    }
    if (!StartWebGame(std::vector<uint8_t>(pack, pack + size), &Text, error)) {
        Message = error;
        return 1;
    }
    return 0;
}

// The page's input (queued for the next step).
void zg_key(const char* code, int down, int repeat, int alt) { WebKey(code, down != 0, repeat != 0, alt != 0); }
void zg_pointer(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t buttons) { WebPointer(x, y, dx, dy, buttons); }
void zg_button(int32_t button, int down, int32_t x, int32_t y) { WebButton(button, down != 0, x, y); }
void zg_pad(uint32_t buttons) { WebPad(buttons); }
void zg_active(int active) { WebActive(active != 0); }
void zg_restore() { WebRestore(); }

// One step: ms until the next tick, or -1 once the game has ended.
int32_t zg_step() { return StepWebGame(); }

// For the tests: the clock run by hand (ms; negative: the real clock), where
// the game stands, the last frame's hash (web/FrameHash.h) and the last
// finished game's record.
void zg_set_clock(double ms) { WebSetClock(ms); }
const char* zg_facts()
{
    Message = WebGameFacts();
    return Message.c_str();
}
const char* zg_frame_hash()
{
    const std::vector<uint32_t>& frame = WebLastFrame();
    const uint64_t h = frame.empty() ? 0 : FrameHash(frame.data(), frame.size());
    std::snprintf(Hash, sizeof Hash, "%016llx", static_cast<unsigned long long>(h));
    return Hash;
}
uint32_t zg_record_size() { return static_cast<uint32_t>(WebGameRecord().size()); }
const uint8_t* zg_record() { return WebGameRecord().data(); }

} // extern "C"
