/*
 * Turns each poll's mask of held buttons into a queue of presses: Update compares the mask with
 * the previous poll's and times the direction repeats, and Next hands the presses out oldest
 * first.
 */
#include "platform/PadPresses.h"

namespace {

constexpr uint32_t Directions = PadBit(PadUp) | PadBit(PadDown) | PadBit(PadLeft) | PadBit(PadRight);

} // namespace

void TPadPresses::Update(uint32_t held, uint32_t now)
{
    for (int b = 0; b < PadButtonCount; ++b) {
        const uint32_t bit = 1u << b;
        if (!(held & bit))
            continue;
        bool press = false;
        if (!(Held & bit)) {
            press = true;
            RepeatDue[b] = now + PadRepeatDelay;
        } else if ((bit & Directions) && static_cast<int32_t>(now - RepeatDue[b]) >= 0) {
            press = true;
            RepeatDue[b] += PadRepeatInterval;
            // After a stall the next repeat counts from now.
            if (static_cast<int32_t>(now - RepeatDue[b]) >= 0)
                RepeatDue[b] = now + PadRepeatInterval;
        }
        // When 32 presses are already waiting, any further press is dropped.
        if (press && Waiting.size() < MaxWaiting)
            Waiting.push_back(static_cast<TPadButton>(b));
    }
    // A released button is cleared here, so its next poll held counts as a new press.
    Held = held;
}

bool TPadPresses::Next(TPadButton& button)
{
    if (Waiting.empty())
        return false;
    button = Waiting.front();
    Waiting.pop_front();
    return true;
}
