// Draws the glyph sheet of the web build (platform/web/GlyphText.h) with the
// game's own text renderer: every printable character in every font the game
// writes (GlyphFonts.h), with its advance, the kerning its width measures
// between each pair, and the pen's steps from glyph to glyph as the renderer
// lays a line out (HarfBuzz on the same face at the same size, as SDL_ttf).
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

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include "platform/sdl/CodePage.h"
#include "platform/sdl/SdlText.h"
#include "tools/glyphs/GlyphFonts.h"

namespace {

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

// The pen's steps as the renderer makes them: the text shaped by HarfBuzz
// on the font as the renderer opens it (the face at 1 point, at the
// resolutions that give its size, hinted), in 1/64 pixel.
class TShaper {
public:
    explicit TShaper(const TSdlText::TFontSetup& setup)
    {
        Ok = FT_Init_FreeType(&Library) == 0 && FT_New_Face(Library, setup.File.c_str(), setup.Index, &Face) == 0 &&
             FT_Set_Char_Size(Face, 0, 64, setup.Hdpi, setup.Vdpi) == 0;
        if (!Ok)
            return;
        Font = hb_ft_font_create(Face, nullptr);
        hb_ft_font_set_load_flags(Font, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL);
        Buffer = hb_buffer_create();
    }
    ~TShaper()
    {
        if (Buffer)
            hb_buffer_destroy(Buffer);
        if (Font)
            hb_font_destroy(Font);
        if (Face)
            FT_Done_Face(Face);
        if (Library)
            FT_Done_FreeType(Library);
    }
    TShaper(const TShaper&) = delete;
    TShaper& operator=(const TShaper&) = delete;
    bool Ok = false;
    // The pen's step after each glyph of a Windows-1252 text; empty when the
    // shaping does not give one glyph a character.
    std::vector<int32_t> Steps(const std::string& text)
    {
        hb_buffer_reset(Buffer);
        hb_buffer_set_direction(Buffer, HB_DIRECTION_LTR);
        const std::string utf8 = Cp1252ToUtf8(text);
        hb_buffer_add_utf8(Buffer, utf8.c_str(), -1, 0, -1);
        hb_shape(Font, Buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(Buffer, &count);
        std::vector<int32_t> steps;
        if (count != text.size())
            return steps;
        for (unsigned i = 0; i < count; ++i)
            steps.push_back(positions[i].x_advance);
        return steps;
    }
    // The left edge of a glyph's picture from its pen position, and its top
    // edge above the baseline, in pixels.
    void Edges(char c, int32_t& left, int32_t& top)
    {
        left = top = 0;
        const FT_UInt index = FT_Get_Char_Index(Face, Cp1252ToCodePoint(static_cast<uint8_t>(c)));
        if (FT_Load_Glyph(Face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0 ||
            FT_Render_Glyph(Face->glyph, FT_RENDER_MODE_NORMAL) != 0)
            return;
        left = Face->glyph->bitmap_left;
        top = Face->glyph->bitmap_top;
    }

private:
    FT_Library Library = nullptr;
    FT_Face Face = nullptr;
    hb_font_t* Font = nullptr;
    hb_buffer_t* Buffer = nullptr;
};

// One glyph drawn alone at the canvas's origin: its coverage box.
struct TDrawn {
    int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0; // empty: X0 == X1
    std::vector<uint8_t> Alpha;             // the whole canvas's coverage
};

// A canvas for one font, wide enough for two of its glyphs with room around.
class TCanvas {
public:
    TCanvas(TDirectDraw& dd, const TFontSpec& font)
        : W(std::max(font.Height, font.Width) * 4 + 24), H(font.Height * 2 + 16), OriginX(font.Height / 2 + 8),
          OriginY(font.Height / 2 + 8), Dd(dd), Surface(dd.CreateSurface(W, H))
    {
    }
    ~TCanvas() { Dd.Release(Surface); }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    void Draw(TSdlText& text, const std::string& s, const TFontSpec& font)
    {
        std::fill(Surface->Pixels(), Surface->Pixels() + W * H, 0u);
        text.DrawText(*Surface, OriginX, OriginY, s, font, 0xFFFFFF, TA_LEFT | TA_TOP);
    }
    uint8_t At(int32_t x, int32_t y) const { return static_cast<uint8_t>(Surface->GetPixel(x, y) & 0xFF); }
    TDrawn Alone() const
    {
        TDrawn d;
        d.X0 = W;
        d.Y0 = H;
        d.Alpha.resize(size_t(W) * H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint8_t a = At(x, y);
                d.Alpha[size_t(y) * W + x] = a;
                if (a) {
                    d.X0 = std::min(d.X0, x);
                    d.Y0 = std::min(d.Y0, y);
                    d.X1 = std::max(d.X1, x + 1);
                    d.Y1 = std::max(d.Y1, y + 1);
                }
            }
        if (d.X0 >= d.X1) // a space: nothing drawn
            d.X0 = d.X1 = OriginX, d.Y0 = d.Y1 = OriginY;
        return d;
    }
    const int32_t W, H, OriginX, OriginY;

private:
    TDirectDraw& Dd;
    TSurface* Surface;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zephyrion-glyphs SHEET.bin SHEET.cpp\n");
        return 2;
    }
    TSdlText text;
    TDirectDraw dd;
    const std::string chars = GlyphCharacters();
    std::vector<uint8_t> sheet{'Z', 'G', 'L', 'Y'};
    Put32(sheet, sizeof GlyphFonts / sizeof GlyphFonts[0]);
    for (const TFontSpec& font : GlyphFonts) {
        TSdlText::TFontSetup setup;
        if (text.CellHeight(font) <= 0 || !text.Setup(font, setup)) {
            std::fprintf(stderr, "zephyrion-glyphs: no face for the game's text is installed\n");
            return 1;
        }
        if (setup.SyntheticBold) {
            std::fprintf(stderr, "zephyrion-glyphs: %s has no bold face: its bold is not drawn here\n",
                         setup.File.c_str());
            return 1;
        }
        TShaper shaper(setup);
        if (!shaper.Ok) {
            std::fprintf(stderr, "zephyrion-glyphs: cannot open %s\n", setup.File.c_str());
            return 1;
        }
        TCanvas canvas(dd, font);
        Put32(sheet, static_cast<uint32_t>(font.Height));
        Put32(sheet, static_cast<uint32_t>(font.Width));
        Put32(sheet, static_cast<uint32_t>(font.Weight));
        Put32(sheet, static_cast<uint32_t>(chars.size()));
        std::vector<int32_t> advance, step;
        std::vector<TDrawn> drawn;
        std::vector<int32_t> lefts, tops;
        for (const char c : chars) {
            canvas.Draw(text, std::string(1, c), font);
            drawn.push_back(canvas.Alone());
            int32_t left = 0, top = 0;
            shaper.Edges(c, left, top);
            lefts.push_back(left);
            tops.push_back(top);
        }
        // The baseline below the text's top: where the glyphs that stay
        // inside the line put it (a glyph reaching above the line moves the
        // whole line down as far, as one reaching left of it moves it right).
        int32_t ascent = INT32_MAX;
        for (size_t i = 0; i < chars.size(); ++i)
            if (drawn[i].X0 < drawn[i].X1)
                ascent = std::min(ascent, drawn[i].Y0 - canvas.OriginY + tops[i]);
        for (size_t i = 0; i < chars.size(); ++i) {
            const char c = chars[i];
            const TDrawn& d = drawn[i];
            const std::vector<int32_t> steps = shaper.Steps(std::string(1, c));
            advance.push_back(text.MeasureText(std::string(1, c), font));
            step.push_back(steps.empty() ? advance.back() * 64 : steps[0]);
            const int32_t right = lefts[i] < 0 ? -lefts[i] : 0;
            const int32_t down = tops[i] > ascent ? tops[i] - ascent : 0;
            sheet.push_back(static_cast<uint8_t>(c));
            Put32(sheet, static_cast<uint32_t>(advance.back()));
            Put32(sheet, static_cast<uint32_t>(step.back()));
            Put32(sheet, static_cast<uint32_t>(d.X0 - canvas.OriginX - right));
            Put32(sheet, static_cast<uint32_t>(d.Y0 - canvas.OriginY - down));
            // The edges of the glyph's whole picture (the line's start and top
            // are found from these), which may hold blank rows and columns.
            Put32(sheet, static_cast<uint32_t>(lefts[i]));
            Put32(sheet, static_cast<uint32_t>(ascent - tops[i]));
            Put16(sheet, static_cast<uint16_t>(d.X1 - d.X0));
            Put16(sheet, static_cast<uint16_t>(d.Y1 - d.Y0));
            for (int32_t y = d.Y0; y < d.Y1; ++y)
                for (int32_t x = d.X0; x < d.X1; ++x)
                    sheet.push_back(d.Alpha[size_t(y) * canvas.W + size_t(x)]);
        }
        // What the width measures of each pair beyond its two advances, and
        // where the renderer's pen goes from the first glyph of a pair to the
        // second when it is not the first glyph's own step (the kerning of
        // the face's positioning tables, in 1/64 pixel).
        std::vector<uint8_t> kerning, steps;
        uint32_t kerned = 0, stepped = 0;
        for (size_t i = 0; i < chars.size(); ++i)
            for (size_t j = 0; j < chars.size(); ++j) {
                const std::string pair{chars[i], chars[j]};
                const int32_t k = text.MeasureText(pair, font) - advance[i] - advance[j];
                if (k != 0) {
                    kerning.push_back(static_cast<uint8_t>(chars[i]));
                    kerning.push_back(static_cast<uint8_t>(chars[j]));
                    Put32(kerning, static_cast<uint32_t>(k));
                    ++kerned;
                }
                const std::vector<int32_t> shaped = shaper.Steps(pair);
                if (!shaped.empty() && shaped[0] != step[i]) {
                    steps.push_back(static_cast<uint8_t>(chars[i]));
                    steps.push_back(static_cast<uint8_t>(chars[j]));
                    Put32(steps, static_cast<uint32_t>(shaped[0]));
                    ++stepped;
                }
            }
        Put32(sheet, kerned);
        sheet.insert(sheet.end(), kerning.begin(), kerning.end());
        Put32(sheet, stepped);
        sheet.insert(sheet.end(), steps.begin(), steps.end());
    }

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
