// The hash a drawn frame is compared by, natively and in the browser:
// FNV-1a (64 bits) over the 0x00RRGGBB pixels' bytes, little-endian, rows
// top to bottom.
#pragma once
#include <cstddef>
#include <cstdint>

inline uint64_t FrameHash(const uint32_t* pixels, size_t count)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}
