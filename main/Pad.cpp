// The game controller in the shell. Its held buttons hold the keys the
// warship reads from KeyboardState, so a game flown with a pad plays exactly
// as one flown with the keys; its presses become the key events the menus
// already know. In a text field it types: up and down choose a letter, shown
// in the field where it would go, A adds it, B takes the last one back and
// Start confirms as Enter does. It has no boss key.
#include <cstring>
#include <string_view>

#include "graphics/DXCtrl.h"
#include "main/Main.h"
#include "main/StateWidgets.h"
#include "platform/Platform.h"

namespace {

// What a held button holds in KeyboardState. A key held on the keyboard and
// the same key held through the pad are one key held.
struct TPadHold {
    TPadButton Button;
    uint8_t Scan;
};

// clang-format off
const TPadHold PadHolds[] = {
    {PadUp, DIK_UP},     {PadDown, DIK_DOWN},         {PadLeft, DIK_LEFT}, {PadRight, DIK_RIGHT},
    {PadA, DIK_LCONTROL}, {PadRightTrigger, DIK_LCONTROL},   // fire
    {PadX, DIK_SPACE},   {PadB, DIK_SPACE},                  // the special weapon
};
// clang-format on

// The key a press sends while the game runs (or stands paused), and in the
// menus and dialogs (0: none).
struct TPadKey {
    TPadButton Button;
    uint16_t InPlay;
    uint16_t InMenus;
};

// clang-format off
const TPadKey PadKeys[] = {
    {PadUp, 0, VK_UP},       {PadDown, 0, VK_DOWN},         {PadLeft, 0, VK_LEFT}, {PadRight, 0, VK_RIGHT},
    {PadA, 0, VK_RETURN},    {PadB, 0, VK_ESCAPE},
    {PadStart, 'P', VK_RETURN},                       // pause and resume; choose
    {PadBack, VK_ESCAPE, VK_ESCAPE},                  // asks to quit; back
};
// clang-format on

// The keys of the pad's presses while a game is watched, and the two extra
// ones of the high-score screen (Y chooses a row, X watches it).
// clang-format off
struct TStatePadKey {
    TPadButton Button;
    int32_t State;
    uint16_t Key;
};
const TStatePadKey WatchPadKeys[] = {
    {PadA, StateWatching, VK_SPACE}, {PadStart, StateWatching, VK_SPACE},   // pause and resume
    {PadX, StateWatching, 190},                                              // one frame forward
    {PadY, StateWatching, VK_HOME},                                          // back to the start
    {PadB, StateWatching, VK_ESCAPE}, {PadBack, StateWatching, VK_ESCAPE},  // leave
    {PadY, StateHighScores, VK_TAB}, {PadX, StateHighScores, 'W'},
};
// clang-format on

constexpr uint32_t DirectionBits = PadBit(PadUp) | PadBit(PadDown) | PadBit(PadLeft) | PadBit(PadRight);

uint16_t PadKeyOf(TPadButton button, int32_t state)
{
    for (const TStatePadKey& k : WatchPadKeys)
        if (k.Button == button && k.State == state)
            return k.Key;
    const bool inPlay = state == StatePlaying || state == StatePaused;
    for (const TPadKey& k : PadKeys)
        if (k.Button == button)
            return inPlay ? k.InPlay : k.InMenus;
    return 0;
}

// The letters a controller types, in the order up goes through them: a
// country takes letters, a name also the space, the hyphen and the digits
// (as the keys type them).
constexpr std::string_view CountryLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view NameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ -0123456789";

// The letter `step` places after `letter` in `letters`, round the end; from
// no letter yet, up starts at the first and down at the last.
char StepLetter(std::string_view letters, char letter, int step)
{
    const size_t at = letter ? letters.find(letter) : std::string_view::npos;
    if (at == std::string_view::npos)
        return step > 0 ? letters.front() : letters.back();
    const int count = int(letters.size());
    return letters[size_t((int(at) + step + count) % count)];
}

// The text field the pad types in now: the state's own, open for typing.
TDDEdit* PadTypingField(int32_t state)
{
    const TStateWidgets widgets = DrivenWidgetsOf(state);
    TDDEdit* field = FieldOf(widgets.Field);
    return field && field->Active && field->Editing ? field : nullptr;
}

// A press typing in `field`: true when typing took it. Start and Back go on
// as keys (confirm, cancel), and so do left and right where the field sits
// in a question (they choose its answer); in the options they do nothing
// while the country is typed.
bool PadTypes(TDDEdit& field, TPadButton button, bool inQuestion, std::string_view letters)
{
    switch (button) {
    case PadUp:
    case PadDown:
        field.PadLetter = StepLetter(letters, field.PadLetter, button == PadUp ? 1 : -1);
        return true;
    case PadA:
        if (!field.PadLetter)
            field.PadLetter = letters.front();
        // No leading or double space, as with the keys.
        if (field.PadLetter != ' ' || (!field.Text.empty() && field.Text.back() != ' '))
            field.AddChar(field.PadLetter);
        return true;
    case PadB:
        field.AddChar('~'); // as Backspace
        return true;
    case PadLeft:
    case PadRight: return !inQuestion;
    case PadStart:
    case PadBack: field.PadLetter = 0; return false;
    default: return false;
    }
}

} // namespace

void TForm1::PollGamepad()
{
    if (!Platform.Gamepad)
        return;
    PadHeld = Platform.Gamepad->Poll(GetTickCount());
    PadTaken &= PadHeld;
    TPadButton button;
    while (Platform.Gamepad->NextPress(button)) {
        // A window in the background takes no keys, from the pad either.
        if (!FormActive)
            continue;
        if (GameState == StateBossKeyCapture) {
            // Every key pressed here would become the boss key, and the pad
            // has none to give: B or Back leaves the capture with the key
            // unchanged, so a player with only a pad is never stuck.
            if (button == PadB || button == PadBack)
                GameState = StateOptions;
            continue;
        }
        if (TDDEdit* field = PadTypingField(GameState)) {
            if (PadTypes(*field, button, IsQuestion(DrivenWidgetsOf(GameState).Widget),
                         GameState == StateNameEntry ? NameLetters : CountryLetters)) {
                MouseMode = 0; // the pad, like the keys, takes the menus from the mouse
                PadTaken |= PadBit(button) & ~DirectionBits;
                continue;
            }
        }
        const uint16_t key = PadKeyOf(button, GameState);
        if (!key)
            continue;
        // A or B that answered a menu does not go on to fire in the game it
        // leads back to, as Enter and Esc do not; a direction flies at once,
        // as an arrow key held does.
        if (GameState != StatePlaying && !(PadBit(button) & DirectionBits))
            PadTaken |= PadBit(button);
        FormKeyDown(key, false, true); // never the boss key, whatever key that is
    }
}

void TForm1::MergePadKeys()
{
    if (!FormActive)
        return;
    for (const TPadHold& h : PadHolds)
        if (PadHeld & ~PadTaken & PadBit(h.Button))
            KeyboardState[h.Scan] = 0x80;
}
