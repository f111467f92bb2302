/*
 * Global seed; Randomize mixes the tick count into it, or sets 0 without a clock.
 */
#include "platform/Random.h"

#include "platform/Platform.h"

uint32_t RandSeed = 0;

void Randomize()
{
    RandSeed = Platform.Clock ? Platform.Clock->GetTickCount() * 2654435761u + 12345u : 0u;
}
