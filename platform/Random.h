// The one global pseudo-random generator: a 32-bit linear congruential
// generator whose draws are uniform integers 0..n-1.
#pragma once
#include <cstdint>

extern uint32_t RandSeed;

// The generator's step on any seed: the program's own below, a game world's
// the one it is given.
inline int32_t RandomFrom(uint32_t& seed, int32_t n)
{
    seed = seed * 0x08088405u + 1u;
    if (n <= 0)
        return 0;
    return static_cast<int32_t>((static_cast<uint64_t>(seed) * static_cast<uint32_t>(n)) >> 32);
}

// Uniform integer in 0..n-1 (0 when n <= 0).
inline int32_t Random(int32_t n) { return RandomFrom(RandSeed, n); }
// Seeds the generator from the clock, as every window creation does.
void Randomize();
