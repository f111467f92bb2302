/*
 * Measures time from construction with a replaceable millisecond source, and passes it through
 * TickMath to give the tick count and the wait until the next tick.
 */
#include "platform/sdl/SdlClock.h"

#include <SDL.h>

TSdlClock::TSdlClock(MsSource now, Sleeper sleeper) : Now(std::move(now)), Sleeper_(std::move(sleeper))
{
    if (!Now)
        Now = [] { return static_cast<uint64_t>(SDL_GetTicks64()); };
    if (!Sleeper_)
        Sleeper_ = [](uint32_t ms) { SDL_Delay(ms); };
    Start = Now();
}

uint64_t TSdlClock::Elapsed()
{
    const uint64_t now = Now();
    // A source that reads below the start gives 0 rather than a wrapped, huge elapsed time.
    return now >= Start ? now - Start : 0;
}

uint32_t TSdlClock::GetTickCount() { return TickMath::TickValue(TickMath::TickIndex(Elapsed())); }

void TSdlClock::Sleep(uint32_t ms) { Sleeper_(ms); }

uint32_t TSdlClock::MsUntilNextTick() { return TickMath::MsUntilNextTick(Elapsed()); }
