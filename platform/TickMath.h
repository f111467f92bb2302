// The tick count's arithmetic, shared by the desktop's clock and the
// browser's: milliseconds since start, advancing in steps of 1000/64 ms as the
// old system timer did.
#pragma once
#include <cstdint>

namespace TickMath {
// Index of the tick that is current after elapsedMs milliseconds.
uint64_t TickIndex(uint64_t elapsedMs);
// The tick count reported for a tick index: floor(n * 1000 / 64).
uint32_t TickValue(uint64_t tickIndex);
// First elapsed millisecond at which tick index n is current.
uint64_t TickStart(uint64_t tickIndex);
// Milliseconds from elapsedMs until the next tick begins (at least 1).
uint32_t MsUntilNextTick(uint64_t elapsedMs);
} // namespace TickMath
