#include "platform/sdl/KeyTables.h"

#include <SDL.h>

#include <array>

#include "platform/KeyRows.h"

namespace {

// One row per physical key: its SDL scancode, the key code it has on a US
// layout, its set-1 scan code (extended keys + 0x80; 0 = not in the state)
// and its virtual-key code (0 = no key-down event).
struct TKeyRow {
    SDL_Scancode Scancode;
    SDL_Keycode Keycode;
    uint8_t Set1;
    uint16_t Vk;
};

// The rows are shared with the browser's platform (platform/KeyRows.h).
#define KEY(name, key, code, set1, vk) {SDL_SCANCODE_##name, key, set1, vk},
#define SC(name) SDL_SCANCODE_TO_KEYCODE(SDL_SCANCODE_##name)

constexpr TKeyRow KeyRows[] = {ZEPHYRION_KEY_ROWS(KEY)};

#undef KEY
#undef SC

struct TScancodeIndex {
    std::array<uint8_t, SDL_NUM_SCANCODES> Set1{};
    std::array<uint16_t, SDL_NUM_SCANCODES> Vk{};
    TScancodeIndex()
    {
        for (const TKeyRow& row : KeyRows) {
            Set1[row.Scancode] = row.Set1;
            Vk[row.Scancode] = row.Vk;
        }
    }
};

const TScancodeIndex& Index()
{
    static const TScancodeIndex index;
    return index;
}

} // namespace

uint8_t ScancodeToSet1(int32_t scancode)
{
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return Index().Set1[static_cast<size_t>(scancode)];
}

int32_t ScancodeCount() { return SDL_NUM_SCANCODES; }

uint16_t KeyToVk(int32_t keycode, int32_t scancode)
{
    // The layout decides first (an AZERTY "A" is VK 'A' wherever it sits); a
    // key whose symbol is not on a US keyboard (a Cyrillic letter, "ß")
    // takes the code of the US key in its place, as the old system's layouts did.
    for (const TKeyRow& row : KeyRows)
        if (row.Keycode == keycode)
            return row.Vk;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return Index().Vk[static_cast<size_t>(scancode)];
}

uint16_t KeyDownVk(int32_t keycode, int32_t scancode) { return KeyDownCode(KeyToVk(keycode, scancode)); }
