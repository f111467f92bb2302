// The native side of the web build's checks (tests/web/): what the game's
// native build makes of the same inputs the WebAssembly engine is given.
//   web-native-reference end RECORD...          how each record ends when played
//   web-native-reference maths OUT              the rules' maths (web/RulesMaths.h)
//   web-native-reference frames PACK RECORD F... the hash of frame F (web/FrameHash.h), drawn
//                                               with the real pack and the native text
//   web-native-reference text SHEET             the glyph sheet's text against the native text, every
//                                               font and printable character the game writes
// Frames are drawn as the web engine draws them: the frame before played,
// the screen cleared, the frame played drawn.
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "main/Main.h"
#include "main/Screens.h"
#include "platform/Random.h"
#include "platform/sdl/SdlText.h"
#include "platform/web/GlyphText.h"
#include "replay/ReplayEngine.h"
#include "tools/glyphs/GlyphFonts.h"
#include "web/FrameHash.h"
#include "web/RulesMaths.h"

namespace {

bool ReadFile(const char* path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
    return static_cast<bool>(in) || in.eof();
}

int End(int argc, char** argv)
{
    for (int i = 2; i < argc; ++i) {
        std::vector<uint8_t> bytes;
        if (!ReadFile(argv[i], bytes)) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        replay::TOpenError error;
        auto r = replay::TReplay::Open(bytes.data(), bytes.size(), &error);
        if (!r) {
            std::printf("%s: open %s\n", argv[i], error.Text.c_str());
            continue;
        }
        r->RunToEnd();
        const replay::TReplayResult e = r->Result();
        std::printf("%s: status %s score %d stage %u hash %016llx frames %u\n", argv[i],
                    replay::ReplayStatusText(e.Status), int(e.End.Score), unsigned(e.End.Stage),
                    static_cast<unsigned long long>(e.End.Hash), unsigned(e.Frames));
    }
    return 0;
}

int Maths(const char* out)
{
    std::vector<uint32_t> words;
    RulesMaths(words);
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    return file ? 0 : 1;
}

int Frames(int argc, char** argv)
{
    AssetPackPath = argv[2];
    TDirectDraw dd;
    try {
        LoadAssetPack(&dd);
    } catch (const EAssetPackError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::vector<uint8_t> bytes;
    ReadFile(argv[3], bytes);
    auto r = replay::TReplay::Open(bytes.data(), bytes.size());
    if (!r) {
        std::fprintf(stderr, "cannot open %s\n", argv[3]);
        return 1;
    }
    TSdlText text;
    TSurface* screen = dd.CreateSurface(800, 600);
    replay::TDrawTarget draw;
    draw.Surface = screen;
    draw.Sheets.Game = GameSheets;
    draw.Sheets.Menu = MenuSheets;
    draw.Sheets.FlippedShots = FlippedShotSheets;
    draw.Text = &text;
    for (int i = 4; i < argc; ++i) {
        const uint32_t frame = static_cast<uint32_t>(std::stoul(argv[i]));
        r->Seek(frame < 2 ? 1 : frame - 1);
        std::fill(screen->Pixels(), screen->Pixels() + 800 * 600, 0u);
        r->Run(1, &draw);
        std::printf("frame %u at %u hash %016" PRIx64 "\n", frame, r->Where().Frame,
                    FrameHash(screen->Pixels(), 800 * 600));
    }
    return 0;
}

// One text in one font, natively and from the sheet, in each colour and
// alignment over a patterned background: false (and a line saying where)
// when a pixel or the measured width differs.
class TTextCheck {
public:
    TTextCheck(TGlyphText& glyphs, TSdlText& native) : Glyphs(glyphs), Native(native)
    {
        A = Dd.CreateSurface(W, H);
        B = Dd.CreateSurface(W, H);
    }
    bool Same(const std::string& t, const TFontSpec& font)
    {
        bool same = true;
        for (const uint32_t align : {TA_LEFT, TA_RIGHT})
            for (const uint32_t rgb : {0x00FF00u, 0x80FF80u, 0x008000u, 0xFFFFFFu}) {
                for (int32_t i = 0; i < W * H; ++i)
                    A->Pixels()[i] = B->Pixels()[i] = uint32_t(i * 2654435761u) & 0x00FFFFFF;
                const int32_t x = align == TA_RIGHT ? W - 10 : 7;
                Native.DrawText(*A, x, 9, t, font, rgb, align);
                Glyphs.DrawText(*B, x, 9, t, font, rgb, align);
                if (std::equal(A->Pixels(), A->Pixels() + W * H, B->Pixels()) &&
                    Native.MeasureText(t, font) == Glyphs.MeasureText(t, font))
                    continue;
                same = false;
                if (++Bad <= 10) {
                    int32_t first = -1, count = 0;
                    for (int32_t i = 0; i < W * H; ++i)
                        if (A->Pixels()[i] != B->Pixels()[i] && count++ == 0)
                            first = i;
                    std::printf("differs: \"%s\" at %d x %d px (%s, %d), align %u, colour %06x: %d pixels, first "
                                "at %d,%d (native %06x, sheet %06x), widths %d %d\n",
                                t.c_str(), font.Height, font.Width, font.Face.c_str(), font.Weight, align, rgb, count,
                                first % W, first / W, first >= 0 ? A->Pixels()[first] : 0,
                                first >= 0 ? B->Pixels()[first] : 0, Native.MeasureText(t, font),
                                Glyphs.MeasureText(t, font));
                }
            }
        ++Texts;
        return same;
    }
    int Bad = 0, Texts = 0;

private:
    static constexpr int32_t W = 820, H = 96;
    TGlyphText& Glyphs;
    TSdlText& Native;
    TDirectDraw Dd;
    TSurface *A = nullptr, *B = nullptr;
};

// Every text the game writes, in every font the sheet holds, and any
// printable character a name or a country may hold: the glyph sheet must
// give the native pixels.
int Text(const char* sheetPath)
{
    std::vector<uint8_t> sheet;
    ReadFile(sheetPath, sheet);
    TGlyphText glyphs;
    std::string error;
    if (!glyphs.Load(sheet.data(), sheet.size(), error)) {
        std::fprintf(stderr, "%s: %s\n", sheetPath, error.c_str());
        return 1;
    }
    TSdlText native;
    TTextCheck check(glyphs, native);
    // The play screens: the heads-up display and the titles.
    std::vector<std::string> hud{"Score", "X 0", "X 10", "X 999", "-1", "-10", "0"};
    std::vector<std::string> titles{"Game Over"};
    for (int level = 1; level <= 12; ++level)
        for (int sub = 0; sub <= 9; ++sub)
            titles.push_back("Level " + std::to_string(level) + "-" + std::to_string(sub));
    uint32_t seed = 20261213;
    for (int i = 0; i < 3000; ++i) {
        const int32_t digits = 1 + RandomFrom(seed, 9);
        std::string n;
        for (int d = 0; d < digits; ++d)
            n += char('0' + RandomFrom(seed, 10));
        hud.push_back(n);
        hud.push_back("X " + std::to_string(RandomFrom(seed, 3000)));
    }
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            hud.push_back(std::to_string(a) + std::to_string(b));
    for (const std::string& t : hud)
        check.Same(t, {"Crystal", 18, 10, 800});
    for (const std::string& t : titles)
        check.Same(t, {"Crystal", 32, 20, 800});

    // The screens' own texts in the fonts they are written in, the values
    // and lines drawn beside them, every key name the options may show.
    std::vector<std::pair<std::string, TFontSpec>> lines;
    const auto crystal = [](int32_t h, int32_t w) { return TFontSpec{"Crystal", h, w, 800}; };
    for (int32_t state = 0; state < 64; ++state)
        for (const TScreenText& t : ScreenTexts(state))
            lines.emplace_back(t.Text, crystal(t.Height, t.Width));
    for (const TScreenText& t : OverviewStory)
        lines.emplace_back(t.Text, crystal(t.Height, t.Width));
    for (const TBonusHelp& b : BonusHelp)
        lines.emplace_back(b.Name, crystal(24, 14));
    for (const char* t : {"Window", "On", "...", "Off", "FullScreen"})
        lines.emplace_back(t, crystal(18, 14));
    lines.emplace_back("FullScreen", crystal(18, 10));
    lines.emplace_back("Off", crystal(18, 10));
    for (int32_t key = 0; key < 256; ++key)
        lines.emplace_back(KeyName(key), crystal(18, 14));
    for (const char* t : {"Place", "Score", "1", "10", "100000", ">"})
        lines.emplace_back(t, crystal(24, 16));
    lines.emplace_back("Name", crystal(24, 14));
    lines.emplace_back("Anonymous", crystal(24, 14));
    lines.emplace_back("Your score is 12345", crystal(24, 14));
    lines.emplace_back("Your web browser could not be started. Please open this address:", crystal(18, 10));
    lines.emplace_back("http://127.0.0.1:8077/cgi/version.pl?prg=Zephyrion&show&type=0", crystal(18, 10));
    for (const char* t : {"Yes", "No", "Ok", "Cancel"})
        lines.emplace_back(t, crystal(46, 20));
    for (const TFontSpec& font : GlyphFonts)
        for (const char* t : {"ZEPHYRION", "Anonymous", "WEB 7", "Watch a game", "Level 3-2"})
            lines.emplace_back(t, font);
    for (const auto& [t, font] : lines)
        check.Same(t, font);
    const int gameBad = check.Bad;

    // Any printable character in every font: each alone, and random names
    // and countries (up to 24 characters, what the table shows).
    const std::string chars = GlyphCharacters();
    int random = 0;
    for (const TFontSpec& font : GlyphFonts) {
        for (const char c : chars)
            check.Same(std::string(1, c), font);
        for (int i = 0; i < 300; ++i, ++random) {
            std::string t;
            for (int32_t n = 2 + RandomFrom(seed, 23); n > 0; --n)
                t += chars[size_t(RandomFrom(seed, int32_t(chars.size())))];
            check.Same(t, font);
        }
    }
    std::printf("%d texts in %zu fonts (%d of random printable characters), %d differ (%d of the game's own)\n",
                check.Texts, sizeof GlyphFonts / sizeof GlyphFonts[0], random, check.Bad, gameBad);
    return check.Bad == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "end")
        return End(argc, argv);
    if (mode == "maths" && argc == 3)
        return Maths(argv[2]);
    if (mode == "frames" && argc >= 5)
        return Frames(argc, argv);
    if (mode == "text" && argc == 3)
        return Text(argv[2]);
    std::fprintf(stderr, "usage: web-native-reference end RECORD... | maths OUT | frames PACK RECORD FRAME... | "
                         "text SHEET\n");
    return 2;
}
