// The keyboard's keys, one row per physical key, for both platforms: the SDL
// scancode's name, the key code it has on a US layout (SDL's; the SDL
// platform alone reads it), the browser's KeyboardEvent.code, the set-1 scan
// code that indexes the 256-byte keyboard state (extended keys + 0x80; 0 =
// not in the state) and the old system's virtual-key code (0 = no key-down
// event). KEY(scancode, keycode, code, set1, vk) is the caller's macro.
#pragma once

// clang-format off
#define ZEPHYRION_KEY_ROWS(KEY) \
    /* Main block, row by row. */ \
    KEY(ESCAPE, SDLK_ESCAPE, "Escape", 0x01, 27) \
    KEY(1, SDLK_1, "Digit1", 0x02, '1') KEY(2, SDLK_2, "Digit2", 0x03, '2') KEY(3, SDLK_3, "Digit3", 0x04, '3') \
    KEY(4, SDLK_4, "Digit4", 0x05, '4') KEY(5, SDLK_5, "Digit5", 0x06, '5') KEY(6, SDLK_6, "Digit6", 0x07, '6') \
    KEY(7, SDLK_7, "Digit7", 0x08, '7') KEY(8, SDLK_8, "Digit8", 0x09, '8') KEY(9, SDLK_9, "Digit9", 0x0A, '9') \
    KEY(0, SDLK_0, "Digit0", 0x0B, '0') \
    KEY(MINUS, SDLK_MINUS, "Minus", 0x0C, 189) KEY(EQUALS, SDLK_EQUALS, "Equal", 0x0D, 187) \
    KEY(BACKSPACE, SDLK_BACKSPACE, "Backspace", 0x0E, 8) KEY(TAB, SDLK_TAB, "Tab", 0x0F, 9) \
    KEY(Q, SDLK_q, "KeyQ", 0x10, 'Q') KEY(W, SDLK_w, "KeyW", 0x11, 'W') KEY(E, SDLK_e, "KeyE", 0x12, 'E') \
    KEY(R, SDLK_r, "KeyR", 0x13, 'R') KEY(T, SDLK_t, "KeyT", 0x14, 'T') KEY(Y, SDLK_y, "KeyY", 0x15, 'Y') \
    KEY(U, SDLK_u, "KeyU", 0x16, 'U') KEY(I, SDLK_i, "KeyI", 0x17, 'I') KEY(O, SDLK_o, "KeyO", 0x18, 'O') \
    KEY(P, SDLK_p, "KeyP", 0x19, 'P') \
    KEY(LEFTBRACKET, SDLK_LEFTBRACKET, "BracketLeft", 0x1A, 219) KEY(RIGHTBRACKET, SDLK_RIGHTBRACKET, "BracketRight", 0x1B, 221) \
    KEY(RETURN, SDLK_RETURN, "Enter", 0x1C, 13) KEY(LCTRL, SDLK_LCTRL, "ControlLeft", 0x1D, 162) \
    KEY(A, SDLK_a, "KeyA", 0x1E, 'A') KEY(S, SDLK_s, "KeyS", 0x1F, 'S') KEY(D, SDLK_d, "KeyD", 0x20, 'D') \
    KEY(F, SDLK_f, "KeyF", 0x21, 'F') KEY(G, SDLK_g, "KeyG", 0x22, 'G') KEY(H, SDLK_h, "KeyH", 0x23, 'H') \
    KEY(J, SDLK_j, "KeyJ", 0x24, 'J') KEY(K, SDLK_k, "KeyK", 0x25, 'K') KEY(L, SDLK_l, "KeyL", 0x26, 'L') \
    KEY(SEMICOLON, SDLK_SEMICOLON, "Semicolon", 0x27, 186) KEY(APOSTROPHE, SDLK_QUOTE, "Quote", 0x28, 222) \
    KEY(GRAVE, SDLK_BACKQUOTE, "Backquote", 0x29, 192) KEY(LSHIFT, SDLK_LSHIFT, "ShiftLeft", 0x2A, 160) \
    KEY(BACKSLASH, SDLK_BACKSLASH, "Backslash", 0x2B, 220) \
    KEY(Z, SDLK_z, "KeyZ", 0x2C, 'Z') KEY(X, SDLK_x, "KeyX", 0x2D, 'X') KEY(C, SDLK_c, "KeyC", 0x2E, 'C') \
    KEY(V, SDLK_v, "KeyV", 0x2F, 'V') KEY(B, SDLK_b, "KeyB", 0x30, 'B') KEY(N, SDLK_n, "KeyN", 0x31, 'N') \
    KEY(M, SDLK_m, "KeyM", 0x32, 'M') \
    KEY(COMMA, SDLK_COMMA, "Comma", 0x33, 188) KEY(PERIOD, SDLK_PERIOD, "Period", 0x34, 190) \
    KEY(SLASH, SDLK_SLASH, "Slash", 0x35, 191) KEY(RSHIFT, SDLK_RSHIFT, "ShiftRight", 0x36, 161) \
    KEY(LALT, SDLK_LALT, "AltLeft", 0x38, 164) KEY(SPACE, SDLK_SPACE, "Space", 0x39, 32) \
    KEY(CAPSLOCK, SDLK_CAPSLOCK, "CapsLock", 0x3A, 20) \
    KEY(NONUSBACKSLASH, SC(NONUSBACKSLASH), "IntlBackslash", 0x56, 226) \
    KEY(RCTRL, SDLK_RCTRL, "ControlRight", 0x9D, 163) KEY(RALT, SDLK_RALT, "AltRight", 0xB8, 165) \
    KEY(LGUI, SDLK_LGUI, "MetaLeft", 0xDB, 91) KEY(RGUI, SDLK_RGUI, "MetaRight", 0xDC, 92) \
    KEY(APPLICATION, SDLK_APPLICATION, "ContextMenu", 0xDD, 93) \
    /* Function keys. */ \
    KEY(F1, SDLK_F1, "F1", 0x3B, 112) KEY(F2, SDLK_F2, "F2", 0x3C, 113) KEY(F3, SDLK_F3, "F3", 0x3D, 114) \
    KEY(F4, SDLK_F4, "F4", 0x3E, 115) KEY(F5, SDLK_F5, "F5", 0x3F, 116) KEY(F6, SDLK_F6, "F6", 0x40, 117) \
    KEY(F7, SDLK_F7, "F7", 0x41, 118) KEY(F8, SDLK_F8, "F8", 0x42, 119) KEY(F9, SDLK_F9, "F9", 0x43, 120) \
    KEY(F10, SDLK_F10, "F10", 0x44, 121) KEY(F11, SDLK_F11, "F11", 0x57, 122) KEY(F12, SDLK_F12, "F12", 0x58, 123) \
    KEY(F13, SDLK_F13, "F13", 0x64, 124) KEY(F14, SDLK_F14, "F14", 0x65, 125) KEY(F15, SDLK_F15, "F15", 0x66, 126) \
    /* Print, scroll lock, pause and the navigation block. */ \
    KEY(PRINTSCREEN, SDLK_PRINTSCREEN, "PrintScreen", 0xB7, 44) KEY(SCROLLLOCK, SDLK_SCROLLLOCK, "ScrollLock", 0x46, 145) \
    KEY(PAUSE, SDLK_PAUSE, "Pause", 0xC5, 19) \
    KEY(INSERT, SDLK_INSERT, "Insert", 0xD2, 45) KEY(HOME, SDLK_HOME, "Home", 0xC7, 36) KEY(PAGEUP, SDLK_PAGEUP, "PageUp", 0xC9, 33) \
    KEY(DELETE, SDLK_DELETE, "Delete", 0xD3, 46) KEY(END, SDLK_END, "End", 0xCF, 35) KEY(PAGEDOWN, SDLK_PAGEDOWN, "PageDown", 0xD1, 34) \
    KEY(UP, SDLK_UP, "ArrowUp", 0xC8, 38) KEY(LEFT, SDLK_LEFT, "ArrowLeft", 0xCB, 37) KEY(RIGHT, SDLK_RIGHT, "ArrowRight", 0xCD, 39) \
    KEY(DOWN, SDLK_DOWN, "ArrowDown", 0xD0, 40) \
    /* Keypad (with Num Lock on, as the codes of the old system were). */ \
    KEY(NUMLOCKCLEAR, SDLK_NUMLOCKCLEAR, "NumLock", 0x45, 144) KEY(KP_DIVIDE, SDLK_KP_DIVIDE, "NumpadDivide", 0xB5, 111) \
    KEY(KP_MULTIPLY, SDLK_KP_MULTIPLY, "NumpadMultiply", 0x37, 106) KEY(KP_MINUS, SDLK_KP_MINUS, "NumpadSubtract", 0x4A, 109) \
    KEY(KP_PLUS, SDLK_KP_PLUS, "NumpadAdd", 0x4E, 107) KEY(KP_ENTER, SDLK_KP_ENTER, "NumpadEnter", 0x9C, 13) \
    KEY(KP_7, SDLK_KP_7, "Numpad7", 0x47, 103) KEY(KP_8, SDLK_KP_8, "Numpad8", 0x48, 104) KEY(KP_9, SDLK_KP_9, "Numpad9", 0x49, 105) \
    KEY(KP_4, SDLK_KP_4, "Numpad4", 0x4B, 100) KEY(KP_5, SDLK_KP_5, "Numpad5", 0x4C, 101) KEY(KP_6, SDLK_KP_6, "Numpad6", 0x4D, 102) \
    KEY(KP_1, SDLK_KP_1, "Numpad1", 0x4F, 97) KEY(KP_2, SDLK_KP_2, "Numpad2", 0x50, 98) KEY(KP_3, SDLK_KP_3, "Numpad3", 0x51, 99) \
    KEY(KP_0, SDLK_KP_0, "Numpad0", 0x52, 96) KEY(KP_PERIOD, SDLK_KP_PERIOD, "NumpadDecimal", 0x53, 110) \
    KEY(KP_EQUALS, SDLK_KP_EQUALS, "NumpadEqual", 0x8D, 0) KEY(KP_COMMA, SDLK_KP_COMMA, "NumpadComma", 0xB3, 108) \
    /* Keys of Japanese and Brazilian keyboards. */ \
    KEY(INTERNATIONAL1, SC(INTERNATIONAL1), "IntlRo", 0x73, 193) KEY(INTERNATIONAL2, SC(INTERNATIONAL2), "KanaMode", 0x70, 21) \
    KEY(INTERNATIONAL3, SC(INTERNATIONAL3), "IntlYen", 0x7D, 0) KEY(INTERNATIONAL4, SC(INTERNATIONAL4), "Convert", 0x79, 28) \
    KEY(INTERNATIONAL5, SC(INTERNATIONAL5), "NonConvert", 0x7B, 29) \
    /* Media, browser and power keys. */ \
    KEY(MUTE, SDLK_MUTE, "AudioVolumeMute", 0xA0, 173) KEY(VOLUMEDOWN, SDLK_VOLUMEDOWN, "AudioVolumeDown", 0xAE, 174) \
    KEY(VOLUMEUP, SDLK_VOLUMEUP, "AudioVolumeUp", 0xB0, 175) KEY(AUDIONEXT, SDLK_AUDIONEXT, "MediaTrackNext", 0x99, 176) \
    KEY(AUDIOPREV, SDLK_AUDIOPREV, "MediaTrackPrevious", 0x90, 177) KEY(AUDIOSTOP, SDLK_AUDIOSTOP, "MediaStop", 0xA4, 178) \
    KEY(AUDIOPLAY, SDLK_AUDIOPLAY, "MediaPlayPause", 0xA2, 179) KEY(MAIL, SDLK_MAIL, "LaunchMail", 0xEC, 180) \
    KEY(MEDIASELECT, SDLK_MEDIASELECT, "MediaSelect", 0xED, 181) KEY(COMPUTER, SDLK_COMPUTER, "LaunchApp1", 0xEB, 182) \
    KEY(CALCULATOR, SDLK_CALCULATOR, "LaunchApp2", 0xA1, 183) \
    KEY(AC_BACK, SDLK_AC_BACK, "BrowserBack", 0xEA, 166) KEY(AC_FORWARD, SDLK_AC_FORWARD, "BrowserForward", 0xE9, 167) \
    KEY(AC_REFRESH, SDLK_AC_REFRESH, "BrowserRefresh", 0xE7, 168) KEY(AC_STOP, SDLK_AC_STOP, "BrowserStop", 0xE8, 169) \
    KEY(AC_SEARCH, SDLK_AC_SEARCH, "BrowserSearch", 0xE5, 170) KEY(AC_BOOKMARKS, SDLK_AC_BOOKMARKS, "BrowserFavorites", 0xE6, 171) \
    KEY(AC_HOME, SDLK_AC_HOME, "BrowserHome", 0xB2, 172) \
    KEY(POWER, SDLK_POWER, "Power", 0xDE, 0) KEY(SLEEP, SDLK_SLEEP, "Sleep", 0xDF, 95)
// clang-format on

#include <cstdint>

// What a key-down event carries for a key of virtual-key code vk: Shift, Ctrl
// and Alt as the generic codes 16, 17 and 18, as the old system's key-down
// messages delivered them (so a boss-key capture keeps waiting on them).
constexpr uint16_t KeyDownCode(uint16_t vk)
{
    switch (vk) {
    case 160: // left and right Shift
    case 161: return 16;
    case 162: // left and right Ctrl
    case 163: return 17;
    case 164: // left and right Alt
    case 165: return 18;
    default: return vk;
    }
}
