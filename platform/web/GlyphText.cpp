/*
 * Draws text from a prebuilt glyph sheet. Load parses a little-endian "ZGLY" blob into fonts
 * matched by height, width and weight, each with per-byte glyph bitmaps, kerning pairs for
 * measuring and pair steps for placing. MeasureText sums advances plus kerning. Coverage lays out
 * pen positions and builds one alpha mask for the whole line, and DrawText blends that mask into a
 * 32-bit surface. Until Load succeeds Find returns null, so measuring gives 0 and drawing does
 * nothing.
 */
#include "platform/web/GlyphText.h"

#include <algorithm>

namespace {

constexpr uint8_t SoftHyphen = 0xAD;

// Reads from a byte range. Once a read would pass End, Ok stays false and every later read yields
// zeros, so Load needs to test Ok only in its loop conditions and once at the end.
struct TCursor {
    const uint8_t* At;
    const uint8_t* End;
    bool Ok = true;
    bool Take(void* to, size_t n)
    {
        if (!Ok || static_cast<size_t>(End - At) < n)
            return Ok = false;
        for (size_t i = 0; i < n; ++i)
            static_cast<uint8_t*>(to)[i] = At[i];
        At += n;
        return true;
    }
    uint32_t U32()
    {
        uint8_t b[4] = {};
        Take(b, 4);
        // Little-endian: the bytes 01 02 00 00 give 0x0201.
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    uint16_t U16()
    {
        uint8_t b[2] = {};
        Take(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint8_t U8()
    {
        uint8_t b = 0;
        Take(&b, 1);
        return b;
    }
};

} // namespace

bool TGlyphText::Load(const uint8_t* data, size_t size, std::string& error)
{
    Fonts.clear();
    TCursor in{data, data + size};
    char magic[4] = {};
    in.Take(magic, 4);
    if (!in.Ok || magic[0] != 'Z' || magic[1] != 'G' || magic[2] != 'L' || magic[3] != 'Y') {
        error = "not a glyph sheet";
        return false;
    }
    const uint32_t fonts = in.U32();
    // At most 64 fonts are read, and per font at most 256 glyphs and 65536 pairs of each kind,
    // whatever the counts say.
    for (uint32_t f = 0; in.Ok && f < fonts && f < 64; ++f) {
        TFont font;
        font.Height = in.I32();
        font.Width = in.I32();
        font.Weight = in.I32();
        const uint32_t glyphs = in.U32();
        for (uint32_t g = 0; in.Ok && g < glyphs && g < 256; ++g) {
            // Glyphs are indexed by their character byte; a byte listed twice keeps the later
            // record.
            TGlyph& glyph = font.Glyphs[in.U8()];
            glyph.Present = true;
            glyph.Advance = in.I32();
            glyph.Step = in.I32();
            glyph.Left = in.I32();
            glyph.Top = in.I32();
            glyph.PictureLeft = in.I32();
            glyph.PictureTop = in.I32();
            glyph.Width = in.U16();
            glyph.Height = in.U16();
            // Alpha holds Width by Height coverage bytes, row by row.
            glyph.Alpha.resize(size_t(glyph.Width) * glyph.Height);
            in.Take(glyph.Alpha.data(), glyph.Alpha.size());
        }
        const uint32_t pairs = in.U32();
        for (uint32_t p = 0; in.Ok && p < pairs && p < 65536; ++p) {
            const uint8_t a = in.U8(), b = in.U8();
            // A pair's key puts the first character in the high byte: 'A','V' gives 0x4156.
            font.Kerning[static_cast<uint16_t>(a << 8 | b)] = in.I32();
        }
        const uint32_t placed = in.U32();
        for (uint32_t p = 0; in.Ok && p < placed && p < 65536; ++p) {
            const uint8_t a = in.U8(), b = in.U8();
            font.Steps[static_cast<uint16_t>(a << 8 | b)] = in.I32();
        }
        Fonts.push_back(std::move(font));
    }
    if (!in.Ok) {
        Fonts.clear();
        error = "the glyph sheet is cut short";
        return false;
    }
    return true;
}

const TGlyphText::TFont* TGlyphText::Find(const TFontSpec& spec) const
{
    // Needs an exact match on all three fields; the first such font in file order wins.
    for (const TFont& f : Fonts)
        if (f.Height == spec.Height && f.Width == spec.Width && f.Weight == spec.Weight)
            return &f;
    return nullptr;
}

int32_t TGlyphText::MeasureText(const std::string& text, const TFontSpec& spec)
{
    const TFont* font = Find(spec);
    if (!font)
        return 0;
    int32_t width = 0;
    uint8_t previous = 0;
    for (const char c : text) {
        const auto ch = static_cast<uint8_t>(c);
        // A NUL byte ends the text as in a C string, which is why previous is 0 only before the
        // first character.
        if (ch == 0)
            break;
        width += font->Glyphs[ch].Advance;
        if (previous) {
            const auto k = font->Kerning.find(static_cast<uint16_t>(previous << 8 | ch));
            if (k != font->Kerning.end())
                width += k->second;
        }
        previous = ch;
    }
    return width;
}

bool TGlyphText::Coverage(const std::string& text, const TFontSpec& spec, std::vector<uint8_t>& out,
                          int32_t& left, int32_t& width, int32_t& height)
{
    const TFont* font = Find(spec);
    if (!font || text.empty())
        return false;
    // Pen positions first (in 1/64 pixel, each glyph at the whole pixel
    // under it), then the box every glyph's coverage falls in.
    struct TPlaced {
        const TGlyph* Glyph;
        int32_t X;
    };
    std::vector<TPlaced> placed;
    int64_t pen = 0;
    int32_t x0 = 0, x1 = 0, y1 = 0, lowest = 0, highest = 0;
    const size_t n = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
    for (size_t i = 0; i < n; ++i) {
        const auto ch = static_cast<uint8_t>(text[i]);
        const TGlyph& g = font->Glyphs[ch];
        if (!g.Present)
            return false;
        // Floor division of the 1/64-pixel pen: 130 gives 2, and -65 gives -((65+63)/64) = -2.
        const auto whole = static_cast<int32_t>(pen >= 0 ? pen / 64 : -((-pen + 63) / 64));
        placed.push_back({&g, whole});
        // lowest and highest start at 0 and only fall, so they record how far the line reaches
        // left of its start and above its top.
        lowest = std::min(lowest, whole + g.PictureLeft);
        highest = std::min(highest, g.PictureTop);
        if (g.Width > 0) {
            x0 = std::min(x0, whole + g.Left);
            x1 = std::max(x1, whole + g.Left + g.Width);
            y1 = std::max(y1, g.Top + g.Height);
        }
        // The kerning of a pair reaches over soft hyphens between them (the
        // shaper leaves them out of its pairs).
        int32_t step = g.Step;
        size_t next = i + 1;
        // For "a", soft hyphen, "b" the step after 'a' comes from the pair a,b. A soft hyphen
        // itself looks only at the next character.
        while (ch != SoftHyphen && next < n && static_cast<uint8_t>(text[next]) == SoftHyphen)
            ++next;
        if (next < n) {
            const auto k = font->Steps.find(static_cast<uint16_t>(ch << 8 | static_cast<uint8_t>(text[next])));
            if (k != font->Steps.end())
                step = k->second;
        }
        pen += step;
    }
    // A line whose first pixel lies left of its start moves right by as
    // much, and one reaching above its top moves down.
    for (TPlaced& p : placed)
        p.X -= lowest;
    x0 -= lowest;
    x1 -= lowest;
    const int32_t down = -highest;
    // left is how far the mask reaches left of the pen origin: a first glyph with Left -2 gives x0
    // = -2 and left = 2.
    left = -x0;
    width = x1 - x0;
    height = y1 + down;
    out.assign(size_t(std::max(width, 0)) * size_t(std::max(height, 0)), 0);
    // Where glyphs overlap, the renderer ORs their coverage bytes together.
    for (const TPlaced& p : placed)
        for (int32_t gy = 0; gy < p.Glyph->Height; ++gy)
            for (int32_t gx = 0; gx < p.Glyph->Width; ++gx) {
                const int32_t tx = p.X + p.Glyph->Left + gx + left, ty = p.Glyph->Top + gy + down;
                // Rows above the mask's top are dropped.
                if (ty < 0)
                    continue;
                uint8_t& to = out[size_t(ty) * size_t(width) + size_t(tx)];
                to = static_cast<uint8_t>(to | p.Glyph->Alpha[size_t(gy) * p.Glyph->Width + size_t(gx)]);
            }
    return true;
}

void TGlyphText::DrawText(TSurface& target, int32_t x, int32_t y, const std::string& text, const TFontSpec& font,
                          uint32_t rgb, uint32_t align)
{
    // Draws only on a surface that is not lost and has a positive size.
    if (target.IsLost() != DD_OK || target.Width() <= 0 || target.Height() <= 0)
        return;
    std::vector<uint8_t> cover;
    int32_t left = 0, width = 0, height = 0;
    if (!Coverage(text, font, cover, left, width, height))
        return;
    // With TA_RIGHT, x is taken as the right end, so the measured width is subtracted. That width
    // comes from advances and kerning, not from the steps Coverage used.
    if (align & TA_RIGHT)
        x -= MeasureText(text, font);
    // The same blend as the native renderer's.
    const uint32_t tr = (rgb >> 16) & 0xFF, tg = (rgb >> 8) & 0xFF, tb = rgb & 0xFF;
    // ox is where the mask's column 0 lands. The loops clip the mask to the surface on all four
    // sides.
    const int32_t ox = x - left;
    const int32_t x0 = std::max(ox, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min(ox + width, target.Width()), y1 = std::min(y + height, target.Height());
    for (int32_t ty = y0; ty < y1; ++ty) {
        const uint8_t* from = cover.data() + size_t(ty - y) * size_t(width);
        uint32_t* to = target.Pixels() + size_t(ty) * size_t(target.Width());
        for (int32_t tx = x0; tx < x1; ++tx) {
            const uint32_t a = from[tx - ox];
            if (a == 0)
                continue;
            const uint32_t d = to[tx];
            if (a == 255) {
                // Full coverage writes the color with its top byte cleared.
                to[tx] = rgb & 0x00FFFFFFu;
                continue;
            }
            // Rounded blend per channel: a channel of 255 at coverage 128 over 0 gives (32640 +
            // 127) / 255 = 128.
            const uint32_t r = (tr * a + ((d >> 16) & 0xFF) * (255 - a) + 127) / 255;
            const uint32_t g = (tg * a + ((d >> 8) & 0xFF) * (255 - a) + 127) / 255;
            const uint32_t b = (tb * a + (d & 0xFF) * (255 - a) + 127) / 255;
            to[tx] = (r << 16) | (g << 8) | b;
        }
    }
}
