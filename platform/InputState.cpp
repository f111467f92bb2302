/*
 * Holds the shared keyboard and mouse state; ResetInputState zeroes all of it: nothing held,
 * keyboard used last.
 */
#include "platform/InputState.h"

#include <cstring>

uint8_t KeyboardState[256];
uint8_t MouseState[20];
int32_t MouseX = 0, MouseY = 0;
int32_t MouseMode = 0;
int32_t FormActive = 0;

void ResetInputState()
{
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(MouseState, 0, sizeof MouseState);
    MouseX = MouseY = 0;
    MouseMode = 0;
    FormActive = 0;
}
