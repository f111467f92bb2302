// Draws the glyph sheet of the web build (platform/web/GlyphText.h) with the
// game's own text renderer: every character the play screens write, in every
// font they write it in, with its advance and the kerning between each pair.
// The coverage is read back from a white glyph drawn on black, where the
// renderer's blend leaves exactly the coverage in each channel.
//   zephyrion-glyphs SHEET.bin SHEET.cpp
// writes the sheet, and the same bytes as a C++ array (GlyphSheetData,
// GlyphSheetSize) for the web build to compile in.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/SdlText.h"

namespace {

struct TFontUse {
    int32_t Height, Width;
    std::string Chars;
};

// The play screens' texts (game/Game.cpp, game/Hud.cpp): the stage title, the
// heads-up display and the game-over title, in the game's one face.
const TFontUse Uses[] = {
    {18, 10, "Level Score X -0123456789"},
    {32, 20, "Level Game Over -0123456789"},
};
constexpr int32_t TextWeight = 800;

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

std::string Unique(const std::string& chars)
{
    std::string out;
    for (char c : chars)
        if (out.find(c) == std::string::npos)
            out += c;
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zephyrion-glyphs SHEET.bin SHEET.cpp\n");
        return 2;
    }
    TSdlText text;
    TDirectDraw dd;
    constexpr int32_t W = 256, H = 128, OriginX = 64, OriginY = 16;
    TSurface* canvas = dd.CreateSurface(W, H);
    std::vector<uint8_t> sheet{'Z', 'G', 'L', 'Y'};
    Put32(sheet, sizeof Uses / sizeof Uses[0]);
    for (const TFontUse& use : Uses) {
        const TFontSpec font{"Crystal", use.Height, use.Width, TextWeight};
        if (text.CellHeight(font) <= 0) {
            std::fprintf(stderr, "zephyrion-glyphs: no face for the game's text is installed\n");
            return 1;
        }
        const std::string chars = Unique(use.Chars);
        Put32(sheet, static_cast<uint32_t>(use.Height));
        Put32(sheet, static_cast<uint32_t>(use.Width));
        Put32(sheet, static_cast<uint32_t>(TextWeight));
        Put32(sheet, static_cast<uint32_t>(chars.size()));
        // Each glyph's coverage on the canvas, kept to find where the
        // renderer really puts the second glyph of each pair.
        std::vector<std::vector<uint32_t>> alone;
        for (char c : chars) {
            std::fill(canvas->Pixels(), canvas->Pixels() + W * H, 0u);
            text.DrawText(*canvas, OriginX, OriginY, std::string(1, c), font, 0xFFFFFF, TA_LEFT | TA_TOP);
            int32_t x0 = W, y0 = H, x1 = 0, y1 = 0;
            for (int32_t y = 0; y < H; ++y)
                for (int32_t x = 0; x < W; ++x)
                    if (canvas->GetPixel(x, y) & 0xFF) {
                        x0 = std::min(x0, x);
                        y0 = std::min(y0, y);
                        x1 = std::max(x1, x + 1);
                        y1 = std::max(y1, y + 1);
                    }
            alone.emplace_back(canvas->Pixels(), canvas->Pixels() + W * H);
            if (x0 >= x1) // a space: nothing drawn
                x0 = x1 = OriginX, y0 = y1 = OriginY;
            sheet.push_back(static_cast<uint8_t>(c));
            Put32(sheet, static_cast<uint32_t>(text.MeasureText(std::string(1, c), font)));
            Put32(sheet, static_cast<uint32_t>(x0 - OriginX));
            Put32(sheet, static_cast<uint32_t>(y0 - OriginY));
            Put16(sheet, static_cast<uint16_t>(x1 - x0));
            Put16(sheet, static_cast<uint16_t>(y1 - y0));
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    sheet.push_back(static_cast<uint8_t>(canvas->GetPixel(x, y) & 0xFF));
        }
        std::vector<uint8_t> pairs;
        uint32_t count = 0;
        for (char a : chars)
            for (char b : chars) {
                const int32_t k = text.MeasureText(std::string{a, b}, font) - text.MeasureText(std::string(1, a), font) -
                                  text.MeasureText(std::string(1, b), font);
                if (k != 0) {
                    pairs.push_back(static_cast<uint8_t>(a));
                    pairs.push_back(static_cast<uint8_t>(b));
                    Put32(pairs, static_cast<uint32_t>(k));
                    ++count;
                }
            }
        Put32(sheet, count);
        sheet.insert(sheet.end(), pairs.begin(), pairs.end());
        // Where the second glyph of a pair starts: the renderer places glyphs
        // at fractions of a pixel it does not report, so the distance is
        // found by drawing the pair and matching the two glyphs against it.
        pairs.clear();
        count = 0;
        for (size_t i = 0; i < chars.size(); ++i)
            for (size_t j = 0; j < chars.size(); ++j) {
                std::fill(canvas->Pixels(), canvas->Pixels() + W * H, 0u);
                text.DrawText(*canvas, OriginX, OriginY, std::string{chars[i], chars[j]}, font, 0xFFFFFF,
                              TA_LEFT | TA_TOP);
                const int32_t advance = text.MeasureText(std::string(1, chars[i]), font);
                int32_t found = INT32_MIN;
                for (int32_t d = 0; d <= 8 && found == INT32_MIN; ++d)
                    for (const int32_t dx : {advance - d, advance + d}) {
                        bool same = true;
                        for (int32_t y = 0; y < H && same; ++y)
                            for (int32_t x = 0; x < W && same; ++x) {
                                const int32_t bx = x - dx;
                                const uint32_t a = alone[i][size_t(y) * W + size_t(x)] & 0xFF;
                                const uint32_t b = bx >= 0 && bx < W ? alone[j][size_t(y) * W + size_t(bx)] & 0xFF : 0;
                                same = (canvas->GetPixel(x, y) & 0xFF) == std::max(a, b);
                            }
                        if (same) {
                            found = dx;
                            break;
                        }
                    }
                // Glyphs that overlap blend in ways two glyphs side by side
                // cannot show (none of the game's texts has such a pair; the
                // text check, web.glyph_text_is_native, would show it).
                if (found == INT32_MIN)
                    found = advance;
                if (found != advance) {
                    pairs.push_back(static_cast<uint8_t>(chars[i]));
                    pairs.push_back(static_cast<uint8_t>(chars[j]));
                    Put32(pairs, static_cast<uint32_t>(found - advance));
                    ++count;
                }
            }
        Put32(sheet, count);
        sheet.insert(sheet.end(), pairs.begin(), pairs.end());
    }
    dd.Release(canvas);

    std::ofstream bin(argv[1], std::ios::binary);
    bin.write(reinterpret_cast<const char*>(sheet.data()), static_cast<std::streamsize>(sheet.size()));
    std::ofstream cpp(argv[2]);
    cpp << "// Drawn by zephyrion-glyphs at build time.\n#include <cstddef>\n#include <cstdint>\n"
        << "extern const uint8_t GlyphSheetData[] = {";
    for (size_t i = 0; i < sheet.size(); ++i)
        cpp << (i % 24 ? "" : "\n") << unsigned(sheet[i]) << ",";
    cpp << "\n};\nextern const size_t GlyphSheetSize = " << sheet.size() << ";\n";
    if (!bin || !cpp) {
        std::fprintf(stderr, "zephyrion-glyphs: cannot write the sheet\n");
        return 1;
    }
    return 0;
}
