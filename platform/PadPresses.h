// The pad's presses, as the desktop's controllers and the browser's Gamepad
// API both give them: from the buttons held at each poll.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>

#include "platform/Platform.h"

// A held direction repeats after this many milliseconds, then at this interval.
constexpr uint32_t PadRepeatDelay = 400;
constexpr uint32_t PadRepeatInterval = 100;

// Presses of the merged pad: a button that goes down is pressed once; a
// direction held for PadRepeatDelay ms is pressed again every
// PadRepeatInterval ms. A long stall between polls gives one repeat, not a
// burst.
class TPadPresses {
public:
    void Update(uint32_t held, uint32_t now);
    bool Next(TPadButton& button);
    static constexpr size_t MaxWaiting = 32;

private:
    uint32_t Held = 0;
    uint32_t RepeatDue[PadButtonCount] = {};
    std::deque<TPadButton> Waiting;
};
