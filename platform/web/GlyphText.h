// Text for the web build of the engine, which has no font library: the
// glyphs of every font the game writes, drawn at build time by the game's own
// text renderer (tools/glyphs), are laid out and blended here exactly as the
// native renderer lays out and blends them, so that a frame drawn in a
// browser is the native frame, pixel for pixel.
//
// The sheet (little-endian): "ZGLY", u32 font count; per font: i32 height,
// i32 width, i32 weight, u32 glyph count; per glyph: u8 character
// (Windows-1252), i32 advance (what the width measures), i32 step (the pen's
// step after it in a line, in 1/64 pixel), i32 left, i32 top (of its coverage
// box from the pen position at the text's top), i32 picture left, i32 picture
// top (the same of the glyph's whole picture, blank edges included), u16 box
// width, u16 box height, then width * height coverage bytes; then u32 kerning-pair count, per pair:
// u8 first, u8 second, i32 adjustment (what the width measures); then u32
// step-pair count, per pair: u8 first, u8 second, i32 the pen's step from the
// first glyph to the second in 1/64 pixel (where it is not the first's own).
// A glyph stands at the whole pixel under its pen; a line whose pictures
// reach left of its start or above its top is moved right or down as far; where glyphs
// overlap their coverage bytes are ORed together (as the native renderer).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Platform.h"

class TGlyphText : public ITextRenderer {
public:
    // False (with the reason) when the sheet cannot be read; nothing is drawn then.
    bool Load(const uint8_t* data, size_t size, std::string& error);

    void DrawText(TSurface& target, int32_t x, int32_t y, const std::string& text, const TFontSpec& font,
                  uint32_t rgb, uint32_t align) override;
    int32_t MeasureText(const std::string& text, const TFontSpec& font) override;

    // The coverage of a whole text as the native renderer makes it: width *
    // height bytes, the text's pen origin at (-left, 0). False for a font or
    // character the sheet lacks.
    bool Coverage(const std::string& text, const TFontSpec& font, std::vector<uint8_t>& out, int32_t& left,
                  int32_t& width, int32_t& height);

    struct TGlyph {
        bool Present = false;
        int32_t Advance = 0, Step = 0, Left = 0, Top = 0, PictureLeft = 0, PictureTop = 0;
        uint16_t Width = 0, Height = 0;
        std::vector<uint8_t> Alpha;
    };
    struct TFont {
        int32_t Height = 0, Width = 0, Weight = 0;
        TGlyph Glyphs[256];
        std::map<uint16_t, int32_t> Kerning; // first << 8 | second
        std::map<uint16_t, int32_t> Steps;   // first << 8 | second
    };

private:
    const TFont* Find(const TFontSpec& font) const;
    std::vector<TFont> Fonts;
};
