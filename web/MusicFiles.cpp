// Renders one of the game's music modules for the browser viewer: one pass
// of the module as the game plays it (libxmp, at the levelled volume the
// desktop gives it), as a WAVE file the build then compresses:
//   zephyrion-web-music MODULE.xm OUT.wav
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/XmpPlayer.h"

namespace {

constexpr int Rate = 44100;

void Put32(std::ofstream& out, uint32_t v)
{
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
}

void Put16(std::ofstream& out, uint16_t v)
{
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: zephyrion-web-music MODULE.xm OUT.wav\n");
        return 2;
    }
    std::vector<int16_t> samples;
    if (!RenderModule(argv[1], Rate, 600, samples) || samples.empty()) {
        std::fprintf(stderr, "zephyrion-web-music: cannot render %s\n", argv[1]);
        return 1;
    }
    const uint32_t bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::ofstream out(argv[2], std::ios::binary);
    out.write("RIFF", 4);
    Put32(out, 36 + bytes);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 2);
    Put32(out, Rate);
    Put32(out, Rate * 4);
    Put16(out, 4);
    Put16(out, 16);
    out.write("data", 4);
    Put32(out, bytes);
    for (int16_t s : samples)
        Put16(out, static_cast<uint16_t>(s));
    if (!out) {
        std::fprintf(stderr, "zephyrion-web-music: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu frames at %d Hz\n", argv[1], samples.size() / 2, Rate);
    return 0;
}
