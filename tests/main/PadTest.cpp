// The game controller in the shell: held buttons in KeyboardState (a game flown
// with the pad plays exactly as one flown with the keys), presses as the menus'
// keys, and a whole game started, played and quit with SDL's virtual
// controllers alone.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Harness.h"
#include "fakes/VirtualPad.h"
#include "game/Game.h"
#include "graphics/DXCtrl.h"
#include "graphics/Draw.h"
#include "platform/Random.h"
#include "platform/sdl/SdlGamepad.h"
#include "services/Options.h"

namespace {

// Shorthand for the mask bit one button sets in the fake pad's Held field.
constexpr uint32_t Bit(TPadButton b) { return PadBit(b); }

// The main menu with a game running in the background, and a pad.
struct PadHarness : MenuHarness {
    // Queues a single press on the fake pad and runs one idle call, which reads the pad, so each
    // call delivers exactly one press without drawing a frame.
    void Press(TPadButton b)
    {
        P.Gamepad.Presses.push_back(b);
        Idle();
    }
};

// Every case checks all of these scan codes, so a button holding a key it should not, or failing
// to release one, is caught.
const uint8_t ShipScans[] = {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_LCONTROL, DIK_RCONTROL, DIK_SPACE, DIK_P, DIK_ESCAPE, DIK_RETURN};

TEST(Pad, HeldButtonsHoldTheKeysTheShipReads)
{
    // Down lists exactly the keys that must read as held; every other key in ShipScans must read
    // 0. A and the right trigger both hold DIK_LCONTROL, and X and B both hold DIK_SPACE.
    const struct {
        const char* Name;
        uint32_t Held;
        std::vector<uint8_t> Down;
    } cases[] = {
        {"nothing", 0, {}},
        {"up", Bit(PadUp), {DIK_UP}},
        {"down", Bit(PadDown), {DIK_DOWN}},
        {"left", Bit(PadLeft), {DIK_LEFT}},
        {"right", Bit(PadRight), {DIK_RIGHT}},
        {"up and left", Bit(PadUp) | Bit(PadLeft), {DIK_UP, DIK_LEFT}},
        {"A fires", Bit(PadA), {DIK_LCONTROL}},
        {"the right trigger fires", Bit(PadRightTrigger), {DIK_LCONTROL}},
        {"X: the special weapon", Bit(PadX), {DIK_SPACE}},
        {"B: the special weapon", Bit(PadB), {DIK_SPACE}},
        {"Y holds nothing", Bit(PadY), {}},
        {"Start and Back are presses only", Bit(PadStart) | Bit(PadBack), {}},
    };
    PadHarness h;
    GameState = StatePlaying;
    // All cases share one harness in turn, so each frame must also drop the keys the previous case
    // held, e.g. "up and left" followed by "A fires" must clear DIK_UP and DIK_LEFT.
    for (const auto& c : cases) {
        h.P.Gamepad.Held = c.Held;
        h.Frame();
        for (uint8_t scan : ShipScans) {
            const bool down = std::find(c.Down.begin(), c.Down.end(), scan) != c.Down.end();
            // 0x80 is the held value expected in KeyboardState, and 0 the released one.
            EXPECT_EQ(KeyboardState[scan], down ? 0x80 : 0) << c.Name << ", scan code " << int(scan);
        }
    }
}

// The keyboard and the pad are merged: a key reads as held if either source holds it, and letting
// go on one leaves the other's hold in place.
TEST(Pad, KeyboardAndPadHoldTogether)
{
    PadHarness h;
    GameState = StatePlaying;
    h.P.Keyboard.Press(DIK_LEFT);
    h.P.Keyboard.Press(DIK_RCONTROL);
    h.P.Gamepad.Held = Bit(PadLeft) | Bit(PadUp);
    h.Frame();
    EXPECT_EQ(KeyboardState[DIK_LEFT], 0x80) << "held on both";
    EXPECT_EQ(KeyboardState[DIK_UP], 0x80) << "held on the pad only";
    EXPECT_EQ(KeyboardState[DIK_RCONTROL], 0x80) << "held on the keyboard only";
    // With the pad released, DIK_LEFT must stay held by the keyboard, while DIK_UP, held by the
    // pad alone, drops.
    h.P.Gamepad.Held = 0;
    h.Frame();
    EXPECT_EQ(KeyboardState[DIK_LEFT], 0x80) << "the keyboard still holds it";
    EXPECT_EQ(KeyboardState[DIK_UP], 0);
}

TEST(Pad, AWindowInTheBackgroundTakesNothingFromThePad)
{
    PadHarness h;
    GameState = StatePlaying;
    // The window loses the focus before the frame, so both the held buttons and the queued presses
    // arrive while it is in the background.
    h.Form->ApplicationEvents1Deactivate();
    h.P.Gamepad.Held = Bit(PadLeft) | Bit(PadA);
    h.P.Gamepad.Presses = {PadStart, PadBack};
    h.Frame();
    EXPECT_EQ(KeyboardState[DIK_LEFT], 0);
    EXPECT_EQ(KeyboardState[DIK_LCONTROL], 0);
    EXPECT_EQ(GameState, StatePaused) << "losing the focus paused play; Start, dropped, did not resume it";
    EXPECT_TRUE(h.P.Gamepad.Presses.empty()) << "presses made meanwhile are dropped, not kept for later";
}

// A seeded game flown for a while by a scripted player through the keys,
// or through the pad, ends in the same world.
struct TWorld {
    int32_t X, Y, Bank, Score, Shots, Energy;
    uint32_t Seed;
    std::vector<int> Sounds; // every effect played, in order
    // Defaulted equality; the test still compares field by field so that a failure names the field
    // that differs.
    bool operator==(const TWorld&) const = default;
};

// Runs one scripted game in a fresh harness, driving it either with the fake pad or with the fake
// keyboard; the unused source stays idle (pad mask 0, keys released).
TWorld Fly(bool withPad)
{
    PadHarness h;
    GameState = StatePlaying;
    struct TStep {
        int Frames;
        uint32_t Pad;
        std::vector<uint8_t> Keys;
    };
    // Each step gives the same controls twice, as pad bits and as scan codes, following the
    // mapping checked above. The script runs 40+30+25+5+20+60+10+40 = 230 frames.
    const TStep script[] = {
        {40, 0, {}},
        {30, Bit(PadLeft) | Bit(PadA), {DIK_LEFT, DIK_LCONTROL}},
        {25, Bit(PadUp) | Bit(PadRight) | Bit(PadRightTrigger), {DIK_UP, DIK_RIGHT, DIK_LCONTROL}},
        {5, Bit(PadX), {DIK_SPACE}},
        {20, Bit(PadDown), {DIK_DOWN}},
        {60, Bit(PadA) | Bit(PadRight), {DIK_LCONTROL, DIK_RIGHT}},
        {10, Bit(PadB), {DIK_SPACE}},
        {40, Bit(PadUp) | Bit(PadLeft) | Bit(PadA), {DIK_UP, DIK_LEFT, DIK_LCONTROL}},
    };
    for (const TStep& s : script) {
        h.P.Gamepad.Held = withPad ? s.Pad : 0;
        // Keys are released at every step, even in the pad run, so no hold carries over from one
        // step to the next.
        h.P.Keyboard.ReleaseAll();
        if (!withPad)
            for (uint8_t k : s.Keys)
                h.P.Keyboard.Press(k);
        for (int i = 0; i < s.Frames; ++i) {
            h.Frame();
            h.P.Mixer.FinishAll(); // every effect is heard to its end
        }
    }
    const TGame& g = *CurrentGame;
    int32_t shots = 0;
    // Shot slots may be empty; only filled ones are counted.
    for (const auto& s : g.Ship->Gun->Shots)
        shots += s ? 1 : 0;
    // RandSeed is part of the result, so both runs must also have drawn the same number of random
    // values.
    return {g.Ship->X, g.Ship->Y, g.Ship->Bank, g.Score, shots, g.Energy, RandSeed, h.P.Mixer.PlayLog};
}

TEST(Pad, AGameFlownWithThePadPlaysAsWithTheKeys)
{
    // Each call builds its own harness, so the keyboard run and the pad run start from the same
    // state.
    const TWorld keys = Fly(false), pad = Fly(true);
    EXPECT_EQ(pad.X, keys.X);
    EXPECT_EQ(pad.Y, keys.Y);
    EXPECT_EQ(pad.Bank, keys.Bank);
    EXPECT_EQ(pad.Shots, keys.Shots);
    EXPECT_EQ(pad.Score, keys.Score);
    EXPECT_EQ(pad.Energy, keys.Energy);
    EXPECT_EQ(pad.Seed, keys.Seed);
    EXPECT_EQ(pad.Sounds, keys.Sounds) << "the same shots and hits, in the same order";
    // Without this check two runs that fired nothing would also match.
    EXPECT_GT(keys.Sounds.size(), 10u) << "the script fires";
}

// A screen, one button pressed on it, and the screen expected afterwards.
struct PressCase {
    int32_t State;
    TPadButton Button;
    int32_t After;
};

TEST(Pad, PressesActAsTheMenusKeys)
{
    // clang-format off
    const PressCase cases[] = {
        {StateIntro, PadA, StateIntro},
        {StateIntro, PadStart, StateIntro},
        {StateMainMenu, PadA, StateHighScores},
        {StateMainMenu, PadStart, StateHighScores},
        {StateMainMenu, PadB, StateExitConfirm},
        {StateMainMenu, PadBack, StateExitConfirm},
        {StateMainMenu, PadX, StateMainMenu},
        {StateMainMenu, PadY, StateMainMenu},
        {StatePlaying, PadStart, StatePaused},
        {StatePlaying, PadBack, StateQuitGameConfirm},
        {StatePlaying, PadB, StatePlaying},   // the special weapon, never Esc
        {StatePlaying, PadA, StatePlaying},
        {StatePlaying, PadUp, StatePlaying},
        {StatePaused, PadStart, StatePlaying},
        {StatePaused, PadBack, StatePlaying},
        {StatePaused, PadA, StatePaused},
        {StateOptions, PadB, StateMainMenu},
        {StateOptions, PadA, StateBossKeyCapture},
        {StateOptions, PadRight, StateBossKeyCapture},
        {StateHighScores, PadB, StateMainMenu},
        {StateHighScores, PadA, StateMainMenu},
        {StateHelpOverview, PadStart, StateHelpBonuses},
        {StateHelpAbout, PadBack, StateMainMenu},
        {StateExitConfirm, PadB, StateMainMenu},
        {StateExitConfirm, PadA, StateMainMenu},   // "No" is selected
        {StateClearScoresConfirm, PadB, StateHighScores},
        {StateNameEntry, PadBack, StateMainMenu},
        {StateNameEntry, PadStart, StateMainMenu}, // "Cancel" is selected
        {StateNameEntry, PadA, StateNameEntry},    // A adds a letter
        {StateNameEntry, PadB, StateNameEntry},    // B takes one back
        {StateSubmitConfirm, PadB, StateMainMenu},
        {StateQuitGameConfirm, PadB, StatePlaying},
        {StateQuitGameConfirm, PadA, StatePlaying},
        {StateSubmitting, PadB, StateSubmitting},
    };
    // clang-format on
    for (const PressCase& c : cases) {
        // The row index comes from the row's position in the array.
        SCOPED_TRACE("row " + std::to_string(&c - cases));
        PadHarness h;
        h.SelectSomewhereVisible();
        GameState = c.State;
        // MouseMode starts at -1 so the check below can see a press set it to 0.
        MouseMode = -1;
        h.Press(c.Button);
        EXPECT_EQ(GameState, c.After);
        EXPECT_EQ(h.P.Display.Minimizes, 0) << "the pad has no boss key";
        EXPECT_FALSE(h.P.Display.QuitRequested);
        // Only presses that act as menu keys are expected to reset MouseMode: none in play or
        // pause, and never X or Y.
        const bool sendsKey = c.State != StatePlaying && c.State != StatePaused && c.Button != PadX && c.Button != PadY;
        if (sendsKey) {
            EXPECT_EQ(MouseMode, 0) << "the pad, like the keys, takes the menus from the mouse";
        }
    }
}

// In the main menu Down and Right both move the selection one step, 0 to 2, and Up moves it back
// to 1; on the Yes/No question Right selects the second answer and Left the first.
TEST(Pad, DirectionsMoveTheSelection)
{
    PadHarness h;
    MainMenuButtons->SetSelected(0);
    h.Press(PadDown);
    h.Press(PadRight);
    EXPECT_EQ(MainMenuButtons->Selected, 2);
    h.Press(PadUp);
    EXPECT_EQ(MainMenuButtons->Selected, 1);
    GameState = StateExitConfirm;
    h.Press(PadRight);
    EXPECT_FALSE(YesNoDialog->FirstSelected);
    h.Press(PadLeft);
    EXPECT_TRUE(YesNoDialog->FirstSelected);
}

// A player with only a controller types a name: up and down choose the
// letter, A adds it, B takes the last one back.
TEST(Pad, TextFieldsAreTypedWithUpDownAAndB)
{
    // clang-format off
    const struct {
        const char* Name;
        std::vector<TPadButton> Presses;
        std::string Text;
        // 0 means no letter is chosen, as in a fresh field or one that only B has touched.
        char Shown; // the letter chosen and not yet added
    } cases[] = {
        {"A alone adds the first letter", {PadA}, "A", 'A'},
        {"up chooses, A adds", {PadUp, PadUp, PadUp, PadA}, "C", 'C'},
        {"down from no letter is the last", {PadDown, PadA}, "9", '9'},
        {"round the end and back", {PadDown, PadUp, PadA, PadDown, PadA}, "A9", '9'},
        {"a name also takes the space, the hyphen and digits",
         {PadUp, PadA, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown,
          PadA, PadDown, PadA, PadDown, PadA, PadA},
         "A0- ", ' '},
        {"no leading space", {PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown, PadDown,
                              PadDown, PadDown, PadDown, PadA}, "", ' '},
        {"the letter stays for the next", {PadUp, PadUp, PadA, PadA}, "BB", 'B'},
        {"B takes the last back", {PadUp, PadA, PadUp, PadA, PadB}, "A", 'B'},
        {"B on an empty field", {PadB, PadB}, "", 0},
        {"ten letters at most", std::vector<TPadButton>(12, PadA), "AAAAAAAAAA", 'A'},
        {"other buttons type nothing", {PadUp, PadX, PadY, PadRightTrigger}, "", 'A'},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each case gets a fresh harness and a field cleared by hand, so every run starts empty
        // with no chosen letter.
        SCOPED_TRACE(c.Name);
        PadHarness h;
        GameState = StateNameEntry;
        NameEdit->Text.clear();
        NameEdit->Length = 0;
        NameEdit->PadLetter = 0;
        for (TPadButton b : c.Presses)
            h.Press(b);
        EXPECT_EQ(NameEdit->Text, c.Text);
        // Length must follow the text's size, including when the ten-letter cap drops the eleventh
        // and twelfth A.
        EXPECT_EQ(NameEdit->Length, c.Text.size());
        EXPECT_EQ(NameEdit->PadLetter, c.Shown);
        EXPECT_EQ(GameState, StateNameEntry);
    }
}

TEST(Pad, TypedNamesAreConfirmedWithStartAndTheKeysStillType)
{
    PadHarness h;
    GameState = StateNameEntry;
    NameEdit->Text = "Ann";
    NameEdit->Length = 3;
    NameEdit->PadLetter = 0;
    // Keys typed into the field leave PadLetter at 0, so the keyboard shows no chosen letter.
    h.Key('B'); // the field takes letters and Backspace from the keys
    ASSERT_EQ(NameEdit->Text, "AnnB");
    h.Key(VK_BACK);
    ASSERT_EQ(NameEdit->Text, "Ann");
    EXPECT_EQ(NameEdit->PadLetter, 0) << "the keys show no chosen letter";

    // The chosen letter is drawn after the text, dimmer, as it would look there.
    h.Press(PadUp);
    // Recorded draws are cleared, then one frame is drawn, so only that frame is searched.
    h.P.Text.Calls.clear();
    h.Frame();
    // Up chose 'A'; as it would not be the first letter of the name, it is drawn as "a".
    const auto chosen = std::find_if(h.P.Text.Calls.begin(), h.P.Text.Calls.end(),
                                     [](const auto& call) { return call.Text == "a"; });
    ASSERT_NE(chosen, h.P.Text.Calls.end()) << "the chosen letter is shown, small after the first";
    EXPECT_EQ(chosen->Color, ColorMidGreen);
    // The letter is placed 12 pixels from the field's left edge plus the width of "Ann" in the
    // same font, i.e. where it would stand once added.
    EXPECT_EQ(chosen->X, NameEdit->Rect.Left + 12 + h.P.Text.MeasureText("Ann", chosen->Font));

    // Left and right still choose the answer; Start gives it.
    h.Press(PadRight);
    EXPECT_FALSE(OkCancelDialog->FirstSelected);
    h.Press(PadLeft);
    EXPECT_TRUE(OkCancelDialog->FirstSelected);
    EXPECT_EQ(NameEdit->Text, "Ann");
    h.Press(PadA);
    // A added the chosen letter, making the length 4; only the first three characters are
    // compared.
    EXPECT_EQ(NameEdit->Text.substr(0, 3), "Ann");
    EXPECT_EQ(NameEdit->Length, 4);
    h.Press(PadStart);
    EXPECT_EQ(GameState, StateSubmitConfirm) << "Start, as Enter, answers Ok";
    EXPECT_EQ(NameEdit->PadLetter, 0) << "the next entry starts without a chosen letter";
}

TEST(Pad, TheCountryIsTypedOnceTheFieldIsOpen)
{
    PadHarness h;
    GameState = StateOptions;
    // Row 3 of the options is the country field, and its text is set before the field is opened.
    OptionsMenu->Selected = 3;
    CountryEdit->Text = "Norway";
    CountryEdit->Length = 6;
    h.Frame();     // the selected field is drawn lit
    h.Press(PadA); // A opens the field for typing
    ASSERT_TRUE(CountryEdit->Editing);
    h.Press(PadUp);
    h.Press(PadA);
    EXPECT_EQ(CountryEdit->Text, "NorwayA");
    h.Press(PadB);
    EXPECT_EQ(CountryEdit->Text, "Norway");
    // While the field is open, none of these buttons types, closes the field or leaves the
    // options.
    for (TPadButton b : {PadLeft, PadRight, PadX, PadY, PadRightTrigger}) {
        h.Press(b);
        EXPECT_EQ(CountryEdit->Text, "Norway") << "button " << int(b);
        EXPECT_TRUE(CountryEdit->Editing) << "button " << int(b);
        EXPECT_EQ(GameState, StateOptions) << "button " << int(b);
    }
    h.Press(PadStart);
    EXPECT_EQ(CountryEdit->Text, "Norway");
    EXPECT_FALSE(CountryEdit->Editing) << "Start, as Enter, closes the field";
    h.Press(PadUp);
    // Once the field is closed, Up moves the options selection from 3 to 2, and B then leaves for
    // the main menu.
    EXPECT_EQ(OptionsMenu->Selected, 2) << "a closed field: up moves the selection again";
    h.Press(PadB);
    EXPECT_EQ(GameState, StateMainMenu);
}

TEST(Pad, BossKeyCaptureTakesNoPadButtonAndBLeavesIt)
{
    PadHarness h;
    GameState = StateBossKeyCapture;
    // No button other than B and Back leaves the capture, and none is taken as the new boss key.
    for (TPadButton b : {PadA, PadStart, PadUp, PadLeft, PadX, PadY, PadRightTrigger}) {
        h.Press(b);
        EXPECT_EQ(GameState, StateBossKeyCapture) << "button " << int(b);
    }
    h.Press(PadB);
    EXPECT_EQ(GameState, StateOptions);
    // Leaving with B, or with Back below, keeps the boss key at VK_F12.
    EXPECT_EQ(GameOptions.BossKey, VK_F12);
    GameState = StateBossKeyCapture;
    h.Press(PadBack);
    EXPECT_EQ(GameState, StateOptions);
    EXPECT_EQ(GameOptions.BossKey, VK_F12);
}

TEST(Pad, APressAMenuTookHoldsNothingInTheGameUntilLetGo)
{
    // B cancels the quit question as Esc does; still held as the game goes
    // on, it must not drop a mega-bomb (Esc holds nothing either). A held
    // from "No" must not fire. A direction, like an arrow key, flies at once.
    const struct {
        const char* Name;
        TPadButton Button;
        uint8_t Scan;
        bool HeldIntoTheGame;
    } cases[] = {
        {"B: cancel", PadB, DIK_SPACE, false},
        {"A: No", PadA, DIK_LCONTROL, false},
        {"left: Yes chosen, a direction", PadLeft, DIK_LEFT, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        PadHarness h;
        GameState = StatePlaying;
        h.Frame();
        // Back is held while it is pressed, as a real pad would report it, so the held bit is
        // already set when the quit question opens.
        h.P.Gamepad.Held = Bit(PadBack);
        h.Press(PadBack);
        ASSERT_EQ(GameState, StateQuitGameConfirm);
        h.P.Gamepad.Held = 0;
        // "No" is selected, so A answers No and returns to play, while Left moves the selection to
        // Yes.
        YesNoDialog->FirstSelected = false;
        h.P.Gamepad.Held = Bit(c.Button);
        h.Press(c.Button);
        // B and A close the question; Left only moves the selection, so play is resumed by hand.
        if (c.Button != PadLeft) {
            ASSERT_EQ(GameState, StatePlaying);
        } else {
            ASSERT_TRUE(YesNoDialog->FirstSelected);
            GameState = StatePlaying; // as if No were then chosen with the keys
        }
        // For five frames a B or A still held from the question holds nothing, while Left holds
        // DIK_LEFT straight away.
        for (int i = 0; i < 5; ++i) {
            h.Frame();
            EXPECT_EQ(KeyboardState[c.Scan], c.HeldIntoTheGame ? 0x80 : 0) << "frame " << i;
        }
        // One frame released, then held again: the button now holds its key as usual.
        h.P.Gamepad.Held = 0;
        h.Frame();
        h.P.Gamepad.Held = Bit(c.Button);
        h.Frame();
        EXPECT_EQ(KeyboardState[c.Scan], 0x80) << "let go and held again, it holds";
    }
}

TEST(Pad, ABossKeyOnAKeyThePadSendsStaysOnTheKeyboard)
{
    // The boss key may be any key with a name, also one the pad sends; the
    // pad's press still does what the pad's button does.
    const struct {
        uint16_t BossKey;
        int32_t State;
        TPadButton Button;
        int32_t After;
    } cases[] = {
        {'P', StatePlaying, PadStart, StatePaused},
        {'P', StatePaused, PadStart, StatePlaying},
        {VK_ESCAPE, StatePlaying, PadBack, StateQuitGameConfirm},
        {VK_RETURN, StateMainMenu, PadA, StateHighScores},
        {VK_RETURN, StateMainMenu, PadStart, StateHighScores},
        {VK_ESCAPE, StateMainMenu, PadB, StateExitConfirm},
        {VK_DOWN, StateMainMenu, PadDown, StateMainMenu},
    };
    for (const auto& c : cases) {
        // The trace names the boss key and the button, so a failing row can be told apart.
        SCOPED_TRACE("boss key " + KeyName(c.BossKey) + ", button " + std::to_string(c.Button));
        PadHarness h;
        // Item 2 is selected, so A and Start open the high-score table and Down moves the
        // selection to 3.
        MainMenuButtons->SetSelected(2);
        GameOptions.BossKey = c.BossKey;
        GameState = c.State;
        h.Press(c.Button);
        EXPECT_EQ(GameState, c.After);
        // Pressing the pad button never minimizes, even though the boss key is the key that button
        // stands for.
        EXPECT_EQ(h.P.Display.Minimizes, 0);
        if (c.Button == PadDown) {
            EXPECT_EQ(MainMenuButtons->Selected, 3);
        }
        // The real key press still minimizes exactly once.
        h.Key(c.BossKey);
        EXPECT_EQ(h.P.Display.Minimizes, 1) << "the key itself still hides the game";
    }
}

// Each poll records the clock. Two idle calls at 5000 poll once each, and the frame polls at 5016,
// so the frame moves the clock 16 ms forward before reading the pad.
TEST(Pad, ThePadIsReadOnceAnIdleCallOnTheGameClock)
{
    PadHarness h;
    h.P.Gamepad.Polls.clear();
    h.P.Clock.Now = 5000;
    h.Idle();
    h.Idle();
    h.Frame();
    EXPECT_EQ(h.P.Gamepad.Polls, (std::vector<uint32_t>{5000, 5000, 5016}));
}

// The real pad on SDL's virtual controllers: the whole game with nothing
// else touched. Each step waits, frame by frame, for what it expects.
class VirtualPadGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The SDL gamepad takes the fake pad's place in Platform, and one virtual controller is
        // plugged in; if plugging fails, the message shows SDL's error.
        Pad = std::make_unique<TSdlGamepad>();
        Platform.Gamepad = Pad.get();
        First = std::make_unique<TVirtualPad>();
        ASSERT_TRUE(First->Plugged()) << SDL_GetError();
    }
    void TearDown() override
    {
        // The controllers are removed first, then Platform points back at the harness's fake pad
        // before the SDL gamepad is destroyed, so Platform never holds a destroyed object.
        First.reset();
        Second.reset();
        Platform.Gamepad = &H.P.Gamepad;
        Pad.reset();
    }
    // Draws up to the given number of frames and stops as soon as done() holds; done() is checked
    // once more afterwards, so success on the last frame still passes. Each step gives up after
    // 600 frames unless told otherwise.
    void WaitFor(const std::function<bool()>& done, const std::string& step, int frames = 600)
    {
        for (int i = 0; i < frames && !done(); ++i)
            H.Frame();
        ASSERT_TRUE(done()) << "gave up waiting: " << step;
    }
    // A button pressed for a few frames, then let go for a few.
    void Tap(TVirtualPad& v, SDL_GameControllerButton b)
    {
        // Three frames down and three up, so the release is seen before the next tap and two taps
        // in a row count as two presses.
        v.Button(b, true);
        H.Frames(3);
        v.Button(b, false);
        H.Frames(3);
    }

    THarness H;
    std::unique_ptr<TSdlGamepad> Pad;
    std::unique_ptr<TVirtualPad> First, Second;
};

TEST_F(VirtualPadGame, StartedPlayedAndQuitWithThePadAlone)
{
    TVirtualPad& v = *First;
    // Pressing A during the intro does not leave it; the intro has to end by itself.
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    EXPECT_EQ(GameState, StateIntro) << "the intro takes no keys";
    WaitFor([] { return GameState == StateMainMenu; }, "the intro ends by itself");

    // Up to "New game", by the d-pad and by the stick.
    for (int i = 0; i < 6 && MainMenuButtons->Selected != 0; ++i) {
        // Odd tries use the d-pad and even tries the stick, with negative Y as up, for up to six
        // tries, stopping once "New game" is reached.
        if (i % 2) {
            Tap(v, SDL_CONTROLLER_BUTTON_DPAD_UP);
        } else {
            v.Stick(0, -30000);
            H.Frames(3);
            v.Stick(0, 0);
            H.Frames(3);
        }
    }
    ASSERT_EQ(MainMenuButtons->Selected, 0) << "the menu cursor reaches New game";
    Tap(v, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(GameState, StatePlaying) << "Start begins a new game";
    ASSERT_NE(CurrentGame, nullptr);
    WaitFor([] { return CurrentGame->Phase == PhasePlay; }, "the first stage starts");

    // Fly with the stick and the d-pad, fire with A and the trigger.
    const int16_t x0 = CurrentGame->Ship->X;
    v.Stick(-25000, 0);
    H.Frames(10);
    // With the stick pushed past its dead zone the ship moves 6 pixels a frame, so 10 frames give
    // 60.
    EXPECT_EQ(CurrentGame->Ship->X, x0 - 60) << "the stick past its dead zone flies left, a key's 6 pixels a frame";
    v.Stick(-6000, 0);
    H.Frames(10);
    EXPECT_EQ(CurrentGame->Ship->X, x0 - 60) << "inside the dead zone the ship stays";
    v.Stick(0, 0);
    v.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    H.Frames(5);
    v.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    // Five frames of d-pad right move the ship 5 × 6 = 30 pixels back, from x0 - 60 to x0 - 30.
    EXPECT_EQ(CurrentGame->Ship->X, x0 - 30);
    auto shots = [] {
        int n = 0;
        for (const auto& s : CurrentGame->Ship->Gun->Shots)
            n += s ? 1 : 0;
        return n;
    };
    v.Button(SDL_CONTROLLER_BUTTON_A, true);
    // A is held until a shot appears, giving up after 60 frames.
    WaitFor([&] { return shots() > 0; }, "A fires", 60);
    v.Button(SDL_CONTROLLER_BUTTON_A, false);
    // All shots must be gone first, so the shot that follows can only come from the trigger.
    WaitFor([&] { return shots() == 0; }, "the shots leave the screen");
    v.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    WaitFor([&] { return shots() > 0; }, "the right trigger fires", 60);
    // The trigger axis is set to the lowest int16 value.
    v.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);

    // Pause and resume.
    Tap(v, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(GameState, StatePaused);
    // Y is taken while the game is paused; with the stick back at rest before resuming, it is
    // still the height when play resumes.
    const int16_t y0 = CurrentGame->Ship->Y;
    v.Stick(0, -30000);
    H.Frames(10);
    EXPECT_EQ(CurrentGame->Ship->Y, y0) << "nothing moves while paused";
    v.Stick(0, 0);
    Tap(v, SDL_CONTROLLER_BUTTON_START);
    ASSERT_EQ(GameState, StatePlaying);

    // A second controller plugged in mid-game flies too; pulled out while
    // held, it lets go.
    Second = std::make_unique<TVirtualPad>();
    ASSERT_TRUE(Second->Plugged());
    // Five frames of d-pad up on the second controller move the ship 30 pixels up, from y0 to y0 -
    // 30.
    Second->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    H.Frames(5);
    EXPECT_EQ(CurrentGame->Ship->Y, y0 - 30) << "the second controller flies";
    EXPECT_EQ(Pad->Count(), 2u);
    // The second controller is unplugged while its button is still down; the next frame must
    // release DIK_UP, and the ship must then keep its height.
    Second->Unplug();
    H.Frame();
    EXPECT_EQ(KeyboardState[DIK_UP], 0) << "a controller pulled out holds nothing";
    const int16_t y1 = CurrentGame->Ship->Y;
    H.Frames(5);
    EXPECT_EQ(CurrentGame->Ship->Y, y1);
    EXPECT_EQ(Pad->Count(), 1u);
    // The first pulled out and plugged in again.
    First.reset();
    H.Frames(2);
    EXPECT_EQ(Pad->Count(), 0u);
    First = std::make_unique<TVirtualPad>();
    ASSERT_TRUE(First->Plugged());
    TVirtualPad& again = *First;
    H.Frame();
    EXPECT_EQ(Pad->Count(), 1u);

    // Back asks; Yes ends the game.
    Tap(again, SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_EQ(GameState, StateQuitGameConfirm) << "Back asks to quit";
    Tap(again, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    ASSERT_TRUE(YesNoDialog->FirstSelected);
    Tap(again, SDL_CONTROLLER_BUTTON_A);
    // Depending on whether the score reached the table, the game ends on the main menu or in the
    // name entry.
    WaitFor([] { return GameState == StateMainMenu || GameState == StateNameEntry; }, "the game ends");
    if (GameState == StateNameEntry) {
        // A name typed with the d-pad and the stick: "Ace".
        Tap(again, SDL_CONTROLLER_BUTTON_A);
        for (int i = 0; i < 2; ++i)
            Tap(again, SDL_CONTROLLER_BUTTON_DPAD_UP);
        Tap(again, SDL_CONTROLLER_BUTTON_A);
        again.Stick(0, -30000);
        H.Frames(3);
        again.Stick(0, 0);
        H.Frames(3);
        again.Stick(0, -30000);
        H.Frames(3);
        again.Stick(0, 0);
        H.Frames(3);
        Tap(again, SDL_CONTROLLER_BUTTON_A);
        Tap(again, SDL_CONTROLLER_BUTTON_A);
        Tap(again, SDL_CONTROLLER_BUTTON_B);
        EXPECT_EQ(NameEdit->Text, "Ace") << "typed with the pad alone";
        // Back leaves the name entry for the main menu without an answer.
        Tap(again, SDL_CONTROLLER_BUTTON_BACK);
        ASSERT_EQ(GameState, StateMainMenu) << "Back leaves the name entry";
    }

    // Back asks to leave; Yes leaves.
    Tap(again, SDL_CONTROLLER_BUTTON_BACK);
    ASSERT_EQ(GameState, StateExitConfirm);
    Tap(again, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    Tap(again, SDL_CONTROLLER_BUTTON_A);
    EXPECT_TRUE(H.P.Display.QuitRequested) << "Yes leaves the game";
    EXPECT_TRUE(ExitConfirmed);

    // Every key on the fake keyboard is still released, so the whole run came from the pad alone.
    for (uint8_t b : H.P.Keyboard.State)
        ASSERT_EQ(b, 0) << "no key was touched";
}

TEST_F(VirtualPadGame, ANameAndACountryTypedWithThePadAlone)
{
    TVirtualPad& v = *First;
    WaitFor([] { return GameState == StateMainMenu; }, "the intro ends by itself");
    // The name entry is opened directly on an empty field, without playing a game.
    GameState = StateNameEntry;
    NameEdit->Text.clear();
    NameEdit->Length = 0;
    // "Jo": J is 17 presses down from no letter (Z, Y, ... J), by the d-pad
    // and the stick; then O, five up.
    for (int i = 0; i < 17; ++i) {
        if (i % 2) {
            Tap(v, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        } else {
            v.Stick(0, 30000);
            H.Frames(3);
            v.Stick(0, 0);
            H.Frames(3);
        }
    }
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 5; ++i)
        Tap(v, SDL_CONTROLLER_BUTTON_DPAD_UP);
    // A adds O; a second A adds another O, and B takes it back, leaving "Jo".
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    Tap(v, SDL_CONTROLLER_BUTTON_B);
    EXPECT_EQ(NameEdit->Text, "Jo");
    Tap(v, SDL_CONTROLLER_BUTTON_DPAD_LEFT); // "Ok"
    Tap(v, SDL_CONTROLLER_BUTTON_START);
    EXPECT_EQ(GameState, StateSubmitConfirm) << "Start answers Ok with the typed name";

    // The country in the options: down to its field, A opens it, "Oz", Start closes it.
    GameState = StateOptions;
    // From row 0, three d-pad downs reach the country field at row 3.
    OptionsMenu->Selected = 0;
    CountryEdit->Text.clear();
    CountryEdit->Length = 0;
    for (int i = 0; i < 3; ++i)
        Tap(v, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    ASSERT_EQ(OptionsMenu->Selected, 3);
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    ASSERT_TRUE(CountryEdit->Editing);
    for (int i = 0; i < 12; ++i) // Z, Y, ... O
        Tap(v, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    for (int i = 0; i < 11; ++i) // P ... Z
        Tap(v, SDL_CONTROLLER_BUTTON_DPAD_UP);
    Tap(v, SDL_CONTROLLER_BUTTON_A);
    // Start closes the field with "Oz": O chosen by 12 downs, then Z by 11 ups.
    Tap(v, SDL_CONTROLLER_BUTTON_START);
    EXPECT_FALSE(CountryEdit->Editing);
    EXPECT_EQ(CountryEdit->Text, "Oz");
    for (uint8_t b : H.P.Keyboard.State)
        ASSERT_EQ(b, 0) << "no key was touched";
}

TEST_F(VirtualPadGame, AHeldDirectionRepeatsInTheMenus)
{
    WaitFor([] { return GameState == StateMainMenu; }, "the intro ends by itself");
    MainMenuButtons->SetSelected(0);
    First->Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    // The selection moves on the frame the button goes down.
    H.Frame();
    EXPECT_EQ(MainMenuButtons->Selected, 1) << "the press";
    H.Frames(24); // 384 ms
    EXPECT_EQ(MainMenuButtons->Selected, 1) << "no repeat before the delay";
    // At 16 ms a frame, the 7 frames after 384 ms reach 496 ms: past the first repeat at 400 ms,
    // short of the next at 500 ms.
    H.Frames(7); // 496 ms: the first repeat at 400, the second at 500 is not yet due
    EXPECT_EQ(MainMenuButtons->Selected, 2);
    // At 592 ms the repeat due at 500 ms has moved the selection to 3, and the one at 600 ms is
    // not yet due.
    H.Frames(6); // 592 ms
    EXPECT_EQ(MainMenuButtons->Selected, 3);
    // After release, 40 more frames bring no further repeat.
    First->Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
    H.Frames(40);
    EXPECT_EQ(MainMenuButtons->Selected, 3);
}

} // namespace
