// Everything a running game reads from outside itself or does outside itself,
// handed to it as one value: the game world keeps no state of its own beyond
// the TGame it is. The shell hands a game the program's live clock,
// keyboard, mouse, generator, sheets and sound (main/GameRecording.cpp); a
// replay hands it the record's (replay/ReplayEngine.h), and any number of
// worlds run side by side, each with its own.
#pragma once
#include <cstdint>

#include "platform/Platform.h"
#include "platform/Random.h"

// The sprite sheets a game draws with, shared and only read (none: the game
// draws nothing of them). Each pointer is an array of the pack's range of
// that kind (graphics/AssetPack.h), or null.
struct TSheetSet {
    TSurface* const* Game = nullptr;         // GameSheetCount entries
    TSurface* const* Menu = nullptr;         // MenuSheetCount entries
    TSurface* const* FlippedShots = nullptr; // FlippedShotSheetCount entries

    TSurface* GameSheet(int i) const { return Game ? Game[i] : nullptr; }
    TSurface* MenuSheet(int i) const { return Menu ? Menu[i] : nullptr; }
    TSurface* FlippedShot(int i) const { return FlippedShots ? FlippedShots[i] : nullptr; }
};

// What a game does outside itself besides drawing: its sounds and music, and
// the system pointer. None given: the game is silent and leaves the pointer be.
struct IWorldOutput {
    virtual ~IWorldOutput() = default;
    // A sound effect (services/DXSounds.h's EffectId) panned from x and made
    // louder the lower y is on the screen.
    virtual void Effect(int32_t x, int32_t y, int32_t id) = 0;
    // A sound effect at the pan and volume it last had.
    virtual void Wave(int32_t id) = 0;
    // The last ship is lost: the music stops.
    virtual void StopMusic() = 0;
    // The game-over display has run out: the menus' music starts.
    virtual void MenuMusic() = 0;
    // The game hides the pointer when it starts and shows it when it ends.
    virtual void ShowCursor(bool show) = 0;
    // Every frame: while the mouse flies the ship, the pointer is kept away
    // from the window's edges.
    virtual void HoldCursor() = 0;
};

struct TWorldIo {
    IClock* Clock = nullptr;             // the tick count (read through Ticks)
    const uint8_t* Keyboard = nullptr;   // 256 bytes of scan-code state, set before each frame
    IMouseDevice* Mouse = nullptr;       // read once a frame into MouseState (none: no motion)
    uint8_t* MouseState = nullptr;       // 20 bytes: where the frame's mouse read goes
    uint32_t* Seed = nullptr;            // the generator (platform/Random.h) the game draws from
    ITextRenderer* Text = nullptr;       // the texts of the HUD and the titles (none: not drawn)
    TSheetSet Sheets;                    // what the sprites are drawn from
    IWorldOutput* Output = nullptr;      // sounds, music, pointer (none: nothing)
    const int32_t* TableEntry = nullptr; // the score a result must beat to enter the table (none: 0)

    uint32_t Ticks() const { return Clock->GetTickCount(); }
    int32_t Random(int32_t n) const { return RandomFrom(*Seed, n); }
    int32_t ScoreToBeat() const { return TableEntry ? *TableEntry : 0; }
};
