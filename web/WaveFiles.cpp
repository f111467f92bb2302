// Writes the game's seven sound effects (services/Wave.h, synthesized at
// build time) as WAVE files for the browser viewer, which plays them with
// the pan and volume the engine reports:
//   zephyrion-web-waves FOLDER      writes FOLDER/effect-0.wav .. effect-6.wav
#include <cstdio>
#include <fstream>
#include <string>

#include "services/Wave.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zephyrion-web-waves FOLDER\n");
        return 2;
    }
    for (int i = 0; i < WaveImageCount; ++i) {
        const std::string path = std::string(argv[1]) + "/effect-" + std::to_string(i) + ".wav";
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(WaveImages[i].Data), static_cast<std::streamsize>(WaveImages[i].Size));
        if (!out) {
            std::fprintf(stderr, "zephyrion-web-waves: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
