// The browser's platform for the whole game: the clock, the keyboard, the
// mouse and the pad fed from the page's messages, the display, the sounds and
// the music posted to the page, HTTP to the page's own origin, the files kept
// in memory and in the browser's storage, and the message loop. A browser's
// loop cannot block: RunMessageLoop (platform/App.h) only takes the handler,
// and the worker calls WebStep at every tick of the clock.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// Before OpenPlatform: the text renderer the display's text goes through, the
// asset pack (kept by the caller, served as "Data/Data.pp") and the files the
// browser has stored (path and bytes).
void WebUseText(ITextRenderer* text);
void WebUsePack(const std::vector<uint8_t>* pack);
void WebAddStoredFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The page's input, queued for the next step in the order it came.
// code: KeyboardEvent.code; a code the table lacks is ignored.
void WebKey(const std::string& code, bool down, bool repeat, bool alt);
// Frame pixels; buttons: bit 0 left, bit 1 right, bit 2 middle.
void WebPointer(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t buttons);
void WebButton(int32_t button, bool down, int32_t x, int32_t y);
void WebPad(uint32_t buttons); // PadBit of each button held
void WebActive(bool active);   // the page gained or lost the focus
void WebRestore();             // back from the boss key's cover

// Dispatches the queued input to the handler and calls its OnIdle. Returns
// the milliseconds until the clock's next tick (at least 1), or -1 once the
// game has asked to end (the handler is not called again).
int32_t WebStep();
bool WebEnded();

// Tests run the clock by hand: from now on the clock reads ms (a negative ms:
// back to the host's clock).
void WebSetClock(double ms);

// The key table's answer for a KeyboardEvent.code: the set-1 scan code and
// the virtual-key code of a key-down (0 when the table lacks it).
uint8_t WebScanCode(const std::string& code);
uint16_t WebKeyDownCode(const std::string& code);

// The frame last presented (0x00RRGGBB, 800 x 600; empty before the first).
const std::vector<uint32_t>& WebLastFrame();
// Presents so far.
uint32_t WebPresentCount();
