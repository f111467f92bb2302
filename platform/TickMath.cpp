/*
 * Converts between elapsed milliseconds and indices of 1000/64 ms ticks.
 */
#include "platform/TickMath.h"

namespace TickMath {

uint64_t TickIndex(uint64_t elapsedMs) { return elapsedMs * 64 / 1000; }

uint32_t TickValue(uint64_t tickIndex) { return static_cast<uint32_t>(tickIndex * 1000 / 64); }

// Rounds up: tick 1 starts at 16 ms, since TickIndex(15) is 0 and TickIndex(16) is 1.
uint64_t TickStart(uint64_t tickIndex) { return (tickIndex * 1000 + 63) / 64; }

uint32_t MsUntilNextTick(uint64_t elapsedMs)
{
    // At 20 ms the index is 1 and tick 2 starts at 32 ms, so 12 ms remain.
    const uint64_t next = TickStart(TickIndex(elapsedMs) + 1);
    return static_cast<uint32_t>(next - elapsedMs);
}

} // namespace TickMath
