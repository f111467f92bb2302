// The native side of the web build's checks (tests/web/): what the game's
// native build makes of the same inputs the WebAssembly engine is given.
//   web-native-reference end RECORD...          how each record ends when played
//   web-native-reference maths OUT              the rules' maths (web/RulesMaths.h)
//   web-native-reference frames PACK RECORD F... the hash of frame F (web/FrameHash.h), drawn
//                                               with the real pack and the native text
//   web-native-reference text SHEET             the glyph sheet's text against the native text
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
#include "platform/Random.h"
#include "platform/sdl/SdlText.h"
#include "platform/web/GlyphText.h"
#include "replay/ReplayEngine.h"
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

// Every text the play screens can write, in both colours and their shadows,
// over a patterned background: the glyph sheet must give the native pixels.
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
    std::vector<std::string> texts{"Score", "Game Over", "X 0", "X 10", "X 999", "-1", "-10", "0"};
    for (int level = 1; level <= 12; ++level)
        for (int sub = 0; sub <= 9; ++sub)
            texts.push_back("Level " + std::to_string(level) + "-" + std::to_string(sub));
    uint32_t seed = 20261213;
    for (int i = 0; i < 3000; ++i) {
        const int32_t digits = 1 + RandomFrom(seed, 9);
        std::string n;
        for (int d = 0; d < digits; ++d)
            n += char('0' + RandomFrom(seed, 10));
        texts.push_back(n);
        texts.push_back("X " + std::to_string(RandomFrom(seed, 3000)));
    }
    for (int a = 0; a < 10; ++a)
        for (int b = 0; b < 10; ++b)
            texts.push_back(std::to_string(a) + std::to_string(b));
    TDirectDraw dd;
    TSurface* a = dd.CreateSurface(400, 80);
    TSurface* b = dd.CreateSurface(400, 80);
    int bad = 0;
    const TFontSpec fonts[] = {{"Crystal", 18, 10, 800}, {"Crystal", 32, 20, 800}};
    // The titles (32 px) write only "Level N-M" and "Game Over".
    const auto written = [](const std::string& t, const TFontSpec& font) {
        return font.Height == 18 ? t != "Game Over" : t == "Game Over" || t.rfind("Level ", 0) == 0;
    };
    const uint32_t colours[] = {0x00FF00, 0x80FF80, 0x008000, 0xFFFFFF};
    for (const std::string& t : texts)
        for (const TFontSpec& font : fonts)
            if (written(t, font))
                for (const uint32_t align : {TA_LEFT, TA_RIGHT})
                    for (const uint32_t rgb : colours) {
                        for (int32_t i = 0; i < 400 * 80; ++i)
                            a->Pixels()[i] = b->Pixels()[i] = uint32_t(i * 2654435761u) & 0x00FFFFFF;
                        const int32_t x = align == TA_RIGHT ? 390 : 7;
                        native.DrawText(*a, x, 9, t, font, rgb, align);
                        glyphs.DrawText(*b, x, 9, t, font, rgb, align);
                        if (!std::equal(a->Pixels(), a->Pixels() + 400 * 80, b->Pixels()) ||
                            native.MeasureText(t, font) != glyphs.MeasureText(t, font)) {
                            if (++bad <= 10) {
                                int32_t first = -1, count = 0;
                                for (int32_t i = 0; i < 400 * 80; ++i)
                                    if (a->Pixels()[i] != b->Pixels()[i] && count++ == 0)
                                        first = i;
                                std::printf("differs: \"%s\" at %d px, align %u, colour %06x: %d pixels, first at %d,%d "
                                            "(native %06x, sheet %06x), widths %d %d\n",
                                            t.c_str(), font.Height, align, rgb, count, first % 400, first / 400,
                                            first >= 0 ? a->Pixels()[first] : 0, first >= 0 ? b->Pixels()[first] : 0,
                                            native.MeasureText(t, font), glyphs.MeasureText(t, font));
                            }
                        }
                    }
    std::printf("%zu texts, %d differ\n", texts.size(), bad);
    return bad == 0 ? 0 : 1;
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
