// The hash a drawn frame is compared by, natively and in the browser:
// FNV-1a (64 bits) over the pixels' colours as 0x00RRGGBB words, bytes
// little-endian, rows top to bottom (what a surface keeps above the colour
// never shows, and a canvas has no place for it).
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t FrameHash(const uint32_t* pixels, size_t count)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= ((pixels[i] & 0x00FFFFFFu) >> (8 * b)) & 0xFF;
            h *= 0x100000001b3ull;
        }
    return h;
}
