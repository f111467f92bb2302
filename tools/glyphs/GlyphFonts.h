// Every font the game writes in, as the glyph sheet of the web build holds
// them (tools/glyphs), and the characters each holds: every printable
// character of Windows-1252, since names in the table and the country typed
// in the options may hold any of them. The check of the sheet
// (web.glyph_text_is_native) reads the same table.
#pragma once
#include <string>

#include "platform/Platform.h"

// clang-format off
inline const TFontSpec GlyphFonts[] = {
    // The heads-up display, the stage and game-over titles (game/Hud.cpp, game/Game.cpp).
    {"Crystal", 18, 10, 800}, {"Crystal", 32, 20, 800},
    // The screens (main/Screens.cpp): the story and the controls, the titles,
    // the options' labels and values, the dialogs, the bonus names.
    {"Crystal", 14, 10, 800}, {"Crystal", 28, 18, 800}, {"Crystal", 18, 12, 800}, {"Crystal", 18, 14, 800},
    {"Crystal", 24, 14, 800}, {"Crystal", 24, 15, 800}, {"Crystal", 24, 16, 800}, {"Crystal", 26, 14, 800},
    {"Crystal", 46, 20, 800},
    // The high-score table (services/Options.cpp) and its watching hints (main/Watching.cpp).
    {"Crystal", 16, 8, 800}, {"Crystal", 18, 9, 800}, {"Crystal", 24, 12, 800},
    // The viewer's help and status lines and its buttons (main/Viewer.cpp).
    {"Crystal", 14, 6, 800}, {"Crystal", 14, 7, 800},
    // The text fields: the name and the country (graphics/DXCtrl.cpp).
    {"Cranberry Cyr", 32, 20, 700},
};
// clang-format on

// The printable characters of Windows-1252: 0x20..0x7E and 0x80..0xFF but
// the five the code page leaves unassigned.
inline std::string GlyphCharacters()
{
    std::string chars;
    for (int c = 0x20; c <= 0xFF; ++c)
        if (c != 0x7F && c != 0x81 && c != 0x8D && c != 0x8F && c != 0x90 && c != 0x9D)
            chars += static_cast<char>(c);
    return chars;
}
