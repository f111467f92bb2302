// The tick count the game runs on: milliseconds since start, advancing in
// steps of 1000/64 ms as the old system timer did, so every timing in the
// game (fire rates, animations, the 5 ms frame throttle) sees the same
// granularity it was tuned for.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/Platform.h"
#include "platform/TickMath.h"

class TSdlClock : public IClock {
public:
    using MsSource = std::function<uint64_t()>;
    using Sleeper = std::function<void(uint32_t)>;
    // The defaults use SDL's millisecond counter and SDL_Delay; tests pass
    // their own source.
    TSdlClock(MsSource now = {}, Sleeper sleeper = {});
    uint32_t GetTickCount() override;
    void Sleep(uint32_t ms) override;
    // Milliseconds until the tick count next changes; the message loop waits that long.
    uint32_t MsUntilNextTick();

private:
    uint64_t Elapsed();
    MsSource Now;
    Sleeper Sleeper_;
    uint64_t Start = 0;
};
