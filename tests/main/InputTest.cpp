// Keys and the mouse in every state, the key names, Alt+Enter and the boss key.
#include <gtest/gtest.h>

#include "Harness.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/DXCtrl.h"
#include "services/Options.h"

namespace {

// Letter and digit keys are sent as their uppercase character codes, the same numbers the key-name
// table below names "A" to "Z" and "0" to "9"; 112 is the code that table names "F1".
constexpr uint16_t KeyA = 'A', KeyN = 'N', KeyP = 'P', KeyQ = 'Q', KeyY = 'Y', Key5 = '5', KeyF1 = 112;

// One row of the key table: the state set before the key, the key sent with Alt up, and the state
// expected right after it.
struct KeyCase {
    int32_t State;
    uint16_t Key;
    int32_t After;
};

// Each row runs in a fresh MenuHarness after SelectSomewhereVisible. So Enter and Space in the
// main menu confirm item 2 (high scores), and the options screen sits on row 4, whose Enter, Left
// and Right open the boss-key capture. Both dialogs have their second answer selected. The generic
// Shift, Ctrl and Alt codes leave the capture open, and 99, which is no state, is left as it is.
const KeyCase KeyInStateCases[] = {KeyCase{StateIntro, VK_RETURN, StateIntro},
                                   KeyCase{StateIntro, VK_ESCAPE, StateIntro},
                                   KeyCase{StateMainMenu, VK_RETURN, StateHighScores},
                                   KeyCase{StateMainMenu, VK_SPACE, StateHighScores},
                                   KeyCase{StateMainMenu, VK_ESCAPE, StateExitConfirm},
                                   KeyCase{StateMainMenu, KeyP, StateMainMenu},
                                   KeyCase{StatePlaying, KeyP, StatePaused},
                                   KeyCase{StatePlaying, VK_ESCAPE, StateQuitGameConfirm},
                                   KeyCase{StatePlaying, VK_RETURN, StatePlaying},
                                   KeyCase{StatePaused, KeyP, StatePlaying},
                                   KeyCase{StatePaused, VK_ESCAPE, StatePlaying},
                                   KeyCase{StatePaused, VK_RETURN, StatePaused},
                                   KeyCase{StateOptions, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateOptions, VK_RETURN, StateBossKeyCapture},
                                   KeyCase{StateOptions, VK_RIGHT, StateBossKeyCapture},
                                   KeyCase{StateOptions, VK_LEFT, StateBossKeyCapture},
                                   KeyCase{StateOptions, KeyN, StateOptions},
                                   KeyCase{StateBossKeyCapture, KeyQ, StateOptions},
                                   KeyCase{StateBossKeyCapture, VK_SHIFT, StateBossKeyCapture},
                                   KeyCase{StateBossKeyCapture, VK_CONTROL, StateBossKeyCapture},
                                   KeyCase{StateBossKeyCapture, VK_MENU, StateBossKeyCapture},
                                   KeyCase{StateHighScores, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateHighScores, VK_RETURN, StateMainMenu},
                                   KeyCase{StateHelpOverview, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateHelpOverview, VK_SPACE, StateHelpBonuses},
                                   KeyCase{StateHelpBonuses, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateHelpControls, VK_RETURN, StateHelpAbout},
                                   KeyCase{StateHelpAbout, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateExitConfirm, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateExitConfirm, KeyN, StateMainMenu},
                                   KeyCase{StateExitConfirm, VK_RETURN, StateMainMenu},
                                   KeyCase{StateExitConfirm, KeyY, StateMainMenu},
                                   KeyCase{StateClearScoresConfirm, VK_ESCAPE, StateHighScores},
                                   KeyCase{StateClearScoresConfirm, KeyN, StateClearScoresConfirm},
                                   KeyCase{StateClearScoresConfirm, KeyY, StateClearScoresConfirm},
                                   KeyCase{StateClearScoresConfirm, VK_RETURN, StateHighScores},
                                   KeyCase{StateNameEntry, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateNameEntry, VK_RETURN, StateMainMenu},
                                   KeyCase{StateNameEntry, KeyN, StateNameEntry},
                                   KeyCase{StateNameEntry, KeyY, StateNameEntry},
                                   KeyCase{StateSubmitConfirm, VK_ESCAPE, StateMainMenu},
                                   KeyCase{StateSubmitConfirm, KeyN, StateMainMenu},
                                   KeyCase{StateSubmitConfirm, KeyY, StateHighScores},
                                   KeyCase{StateSubmitRetry, KeyN, StateMainMenu},
                                   KeyCase{StateSubmitRetry, VK_RETURN, StateHighScores},
                                   KeyCase{StateQuitGameConfirm, VK_ESCAPE, StatePlaying},
                                   KeyCase{StateQuitGameConfirm, KeyN, StatePlaying},
                                   KeyCase{StateQuitGameConfirm, KeyY, StatePlaying},
                                   KeyCase{StateSubmitting, VK_ESCAPE, StateSubmitting},
                                   KeyCase{StateSubmitting, KeyY, StateSubmitting},
                                   KeyCase{99, VK_ESCAPE, 99}};

// A fresh harness per row keeps one row's state changes, selections and counters from reaching the
// next. Besides the state, every row checks that no key in the table minimises the window or asks
// the platform to quit.
TEST(Input, KeyInStateLeadsWhereTheKeyTableSays)
{
    for (const KeyCase& param : KeyInStateCases) {
        // The row index is the element's distance from the start of the array, so a failure on the
        // third row is reported as "row 2".
        SCOPED_TRACE("row " + std::to_string(&param - KeyInStateCases));
        const KeyCase& c = param;
        MenuHarness h;
        h.SelectSomewhereVisible();
        // The state is set directly, without the key presses that would lead there; the widgets
        // keep the selections made just before.
        GameState = c.State;
        h.Key(c.Key);
        EXPECT_EQ(GameState, c.After);
        EXPECT_EQ(h.P.Display.Minimizes, 0);
        EXPECT_FALSE(h.P.Display.QuitRequested);
    }
}

// The cases show that the main menu cycles through six items (Right from 5 gives 0, Up from 0
// gives 5) and the high scores and help screens through three. The options list stops at its ends
// (Down on 5 and Up on 0 stay put). Right acts like Down and Left like Up.
TEST(Input, ArrowsMoveTheSelectionOfTheStatesWidget)
{
    // One harness serves every case: each sets its own state and starting selection, and no arrow
    // key changes the state.
    MenuHarness h;
    // clang-format off
    const struct {
        int32_t State;
        uint16_t Key;
        int Before, After;
    } cases[] = {
        {StateMainMenu, VK_DOWN, 0, 1},   {StateMainMenu, VK_RIGHT, 5, 0},  {StateMainMenu, VK_UP, 0, 5},
        {StateMainMenu, VK_LEFT, 3, 2},   {StateHighScores, VK_DOWN, 2, 0}, {StateHighScores, VK_LEFT, 1, 0},
        {StateHelpAbout, VK_RIGHT, 1, 2}, {StateHelpOverview, VK_UP, 0, 2}, {StateOptions, VK_DOWN, 5, 5},
        {StateOptions, VK_DOWN, 2, 3},    {StateOptions, VK_UP, 0, 0},      {StateOptions, VK_UP, 4, 3},
    };
    // clang-format on
    for (const auto& c : cases) {
        GameState = c.State;
        // Points at the Selected field of the widget the state uses, so the same check reads
        // whichever one the key moved.
        int8_t* selected = c.State == StateMainMenu     ? &MainMenuButtons->Selected
                           : c.State == StateHighScores ? &HighScoreButtons->Selected
                           : c.State == StateOptions    ? &OptionsMenu->Selected
                                                        : &HelpButtons->Selected;
        // The options list's Selected is written directly; the other widgets are set through
        // SetSelected.
        if (c.State == StateOptions)
            *selected = static_cast<int8_t>(c.Before);
        else if (c.State == StateMainMenu)
            MainMenuButtons->SetSelected(c.Before);
        else if (c.State == StateHighScores)
            HighScoreButtons->SetSelected(c.Before);
        else
            HelpButtons->SetSelected(c.Before);
        h.Key(c.Key);
        EXPECT_EQ(*selected, c.After) << "state " << c.State << " key " << c.Key << " from " << c.Before;
        EXPECT_EQ(GameState, c.State);
    }
}

// Right picks the second answer and Left the first. The clear-scores question and the name entry
// use the OK/Cancel dialog, the other states the Yes/No one.
TEST(Input, DialogArrowsChooseTheAnswer)
{
    MenuHarness h;
    // The dialogs are shared across iterations, so each pass presses Right first and the Left
    // check always follows a known change.
    for (int32_t state : {StateExitConfirm, StateSubmitConfirm, StateSubmitRetry, StateQuitGameConfirm,
                          StateClearScoresConfirm, StateNameEntry}) {
        TDDTextBtnCollection* dialog =
            state == StateClearScoresConfirm || state == StateNameEntry ? OkCancelDialog : YesNoDialog;
        GameState = state;
        h.Key(VK_RIGHT);
        EXPECT_FALSE(dialog->FirstSelected) << state;
        h.Key(VK_LEFT);
        EXPECT_TRUE(dialog->FirstSelected) << state;
    }
}

// Y does not force Yes. With No selected by Right, the exit question closes back to the main menu
// without confirming the exit or asking to quit, and the click sound plays once.
TEST(Input, YWithNoSelectedAnswersNo)
{
    MenuHarness h;
    GameState = StateExitConfirm;
    h.Key(VK_RIGHT);
    // Counted after Right, so only the sound of the Y press is compared.
    const int clicks = h.ClickSounds();
    h.Key(KeyY);
    EXPECT_EQ(GameState, StateMainMenu);
    EXPECT_FALSE(ExitConfirmed);
    EXPECT_FALSE(h.P.Display.QuitRequested);
    EXPECT_EQ(h.ClickSounds(), clicks + 1);
}

// Even with Yes selected, N goes straight back to the main menu, and unlike Y above it plays no
// click.
TEST(Input, NLeavesADialogAtOnceWithoutTheClickSound)
{
    MenuHarness h;
    GameState = StateExitConfirm;
    YesNoDialog->FirstSelected = true;
    const int clicks = h.ClickSounds();
    h.Key(KeyN);
    EXPECT_EQ(GameState, StateMainMenu);
    EXPECT_EQ(h.ClickSounds(), clicks);
}

// Two frames first put a drawn game frame in the back buffer. After P, the snapshot's row 100 has
// the pause-stripe sheet's colour, which one pixel can tell because every pack picture is a single
// colour. Row 101 still equals the back buffer, so the stripes leave rows of the frozen frame
// showing.
TEST(Input, PauseFreezesTheFrameBehindStripes)
{
    MenuHarness h;
    GameState = StatePlaying;
    h.Frames(2);
    h.Key(KeyP);
    ASSERT_EQ(GameState, StatePaused);
    EXPECT_EQ(SnapshotSurface->GetPixel(10, 100), GameSheetColor(SheetPauseStripe));
    EXPECT_EQ(SnapshotSurface->GetPixel(10, 101), BackBuffer->GetPixel(10, 101));
}

// Esc opens the quit question, and shows the cursor, only in PhasePlay. In PhaseStageTitle,
// PhaseSettle and PhaseGameOver it leaves the state and the cursor as they were.
TEST(Input, EscDuringPlayAsksOnlyWhileTheGameIsInPlay)
{
    MenuHarness h;
    const struct {
        uint8_t Phase;
        int32_t After;
        bool CursorShown;
    } cases[] = {
        {PhasePlay, StateQuitGameConfirm, true},
        {PhaseStageTitle, StatePlaying, false},
        {PhaseSettle, StatePlaying, false},
        {PhaseGameOver, StatePlaying, false},
    };
    for (const auto& c : cases) {
        GameState = StatePlaying;
        // The cursor flag is cleared before each case, so a true value can only come from this
        // Esc.
        h.P.Display.CursorShown = false;
        CurrentGame->Phase = c.Phase;
        h.Key(VK_ESCAPE);
        EXPECT_EQ(GameState, c.After) << int(c.Phase);
        EXPECT_EQ(h.P.Display.CursorShown, c.CursorShown) << int(c.Phase);
    }
}

// Esc leaves the options screen with one click sound and moves the list's selection to row 5. It
// changes no option, so music stays on although row 1, the music row, was selected.
TEST(Input, EscOnTheOptionsScreenGoesBackWithTheClickSound)
{
    MenuHarness h;
    GameState = StateOptions;
    OptionsMenu->Selected = 1;
    const int clicks = h.ClickSounds();
    h.Key(VK_ESCAPE);
    EXPECT_EQ(GameState, StateMainMenu);
    EXPECT_EQ(OptionsMenu->Selected, 5);
    EXPECT_EQ(h.ClickSounds(), clicks + 1);
    EXPECT_TRUE(GameOptions.MusicOn);
}

// Row 0 holds the window mode, row 1 music and row 2 sound, and Left and Right each flip the row's
// setting rather than set it one way. The cases come in pairs, so each second key restores the
// defaults (window mode, music and sound on) before the next row is tried.
TEST(Input, LeftAndRightChangeTheSelectedOption)
{
    MenuHarness h;
    GameState = StateOptions;
    // clang-format off
    const struct {
        int Selected;
        uint16_t Key;
        bool Windowed, MusicOn, SoundOn;
    } cases[] = {
        {1, VK_RIGHT, true, false, true}, {1, VK_LEFT, true, true, true},   {2, VK_LEFT, true, true, false},
        {2, VK_RIGHT, true, true, true},  {0, VK_RIGHT, false, true, true}, {0, VK_LEFT, true, true, true},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Set directly; the key must then leave the selection on this row and the state on the
        // options screen.
        OptionsMenu->Selected = static_cast<int8_t>(c.Selected);
        h.Key(c.Key);
        EXPECT_EQ(GameState, StateOptions);
        EXPECT_EQ(OptionsMenu->Selected, c.Selected) << "the selection stays on its row";
        EXPECT_EQ(GameOptions.Windowed, c.Windowed) << c.Selected << " " << c.Key;
        EXPECT_EQ(GameOptions.MusicOn, c.MusicOn) << c.Selected << " " << c.Key;
        EXPECT_EQ(GameOptions.SoundOn, c.SoundOn) << c.Selected << " " << c.Key;
    }
}

// The options screen's country field and the name entry both take A to Z only: 5 and code 186 are
// dropped, so the keys A, 5, B, 186 and Z type "ABZ". Backspace on the empty field does nothing,
// and Length follows the text.
TEST(Input, TextFieldsTakeLettersAndBackspaceOnly)
{
    MenuHarness h;
    const struct {
        int32_t State;
        TDDEdit* Field;
    } fields[] = {{StateOptions, CountryEdit}, {StateNameEntry, NameEdit}};
    for (const auto& f : fields) {
        GameState = f.State;
        // Text and Length are kept separately, so both are reset for an empty start.
        f.Field->Text.clear();
        f.Field->Length = 0;
        h.Key(VK_BACK); // nothing to delete
        for (uint16_t key : std::initializer_list<uint16_t>{KeyA, Key5, uint16_t(KeyA + 1), 186, 90})
            h.Key(key);
        EXPECT_EQ(f.Field->Text, "ABZ") << f.State;
        h.Key(VK_BACK);
        EXPECT_EQ(f.Field->Text, "AB") << f.State;
        EXPECT_EQ(f.Field->Length, 2);
    }
}

// One row of the key-name table: the key code passed to KeyName and the name expected back.
struct NameCase {
    int32_t Code;
    const char* Name;
};

// clang-format off
const NameCase KeyNamesCases[] = {
    NameCase{0, "Bad"},    NameCase{7, "Bad"},    NameCase{8, "Back"},        NameCase{9, "Tab"},
    NameCase{10, "Bad"},   NameCase{13, "Enter"}, NameCase{16, "Bad"},        NameCase{17, "Bad"},
    NameCase{18, "Bad"},   NameCase{27, "Esc"},   NameCase{32, "Space"},      NameCase{33, "PgUp"},
    NameCase{34, "PgDn"},  NameCase{35, "End"},   NameCase{36, "Home"},       NameCase{37, "Left"},
    NameCase{38, "Up"},    NameCase{39, "Right"}, NameCase{40, "Down"},       NameCase{41, "Bad"},
    NameCase{44, "Bad"},   NameCase{45, "Ins"},   NameCase{46, "Del"},        NameCase{47, "Bad"},
    NameCase{48, "0"},     NameCase{57, "9"},     NameCase{58, ":"},          NameCase{64, "@"},
    NameCase{65, "A"},     NameCase{90, "Z"},     NameCase{91, "Bad"},        NameCase{111, "Bad"},
    NameCase{112, "F1"},   NameCase{121, "F10"},  NameCase{123, "F12"},       NameCase{126, "F15"},
    NameCase{127, "Bad"},  NameCase{159, "Bad"},  NameCase{160, "Shift"},     NameCase{161, "Shift"},
    NameCase{162, "Ctrl"}, NameCase{163, "Ctrl"}, NameCase{164, "Alt"},       NameCase{165, "Bad"},
    NameCase{255, "Bad"},  NameCase{-1, "Bad"},   NameCase{65536 + 65, "Bad"}};
// clang-format on

TEST(Input, KeyNamesMatchTheTable)
{
    // By the table, codes outside the named ranges give "Bad". That includes the generic Shift,
    // Ctrl and Alt codes 16 to 18, while 160 to 164 are named. Codes 48 to 64 come out as the
    // character itself (":" and "@" included), and 112 to 126 as F1 to F15. The code is not cut
    // down to 16 or 8 bits: 65536 + 65 gives "Bad", not the "A" of 65.
    for (const NameCase& param : KeyNamesCases) {
        SCOPED_TRACE("row " + std::to_string(&param - KeyNamesCases));
        EXPECT_EQ(KeyName(param.Code), param.Name);
    }
}

// In each listed state, Alt+Enter switches to full screen and back. The option flips, and the fake
// display records the requested mode (false for full screen). The clock is made to wait 300 ms,
// and the keyboard is released once and acquired again. A frame afterwards must still present.
TEST(Input, AltEnterSwitchesTheDisplayModeInEveryState)
{
    for (int32_t state : {StateIntro, StateMainMenu, StatePlaying, StateOptions, StateExitConfirm}) {
        MenuHarness h;
        GameState = state;
        // Counters are read before the key, so only its own wait and release are measured.
        const uint32_t slept = h.P.Clock.Slept;
        const int unacquires = h.P.Keyboard.UnacquireCount;
        h.Key(VK_RETURN, true);
        EXPECT_FALSE(GameOptions.Windowed);
        ASSERT_FALSE(h.P.Display.ModeSets.empty());
        EXPECT_FALSE(h.P.Display.ModeSets.back());
        EXPECT_EQ(h.P.Clock.Slept - slept, 300u);
        EXPECT_EQ(h.P.Keyboard.UnacquireCount, unacquires + 1);
        EXPECT_TRUE(h.P.Keyboard.Acquired);
        EXPECT_EQ(GameState, state) << "the key does nothing else";
        h.Key(VK_RETURN, true);
        EXPECT_TRUE(GameOptions.Windowed);
        EXPECT_TRUE(h.P.Display.ModeSets.back());
        h.Frame();
        EXPECT_NE(h.P.Display.Presents, 0);
    }
}

// With Alt held, every other key, Alt itself included, only costs the same 300 ms wait. There is
// no mode switch, no move of the menu selection on Down, no exit question on Esc and no minimise
// on F12.
TEST(Input, AltWithAnyOtherKeyOnlyWaits)
{
    MenuHarness h;
    MainMenuButtons->SetSelected(0);
    const size_t modeSets = h.P.Display.ModeSets.size();
    for (uint16_t key : std::initializer_list<uint16_t>{VK_MENU, VK_DOWN, VK_ESCAPE, VK_F12}) {
        const uint32_t slept = h.P.Clock.Slept;
        h.Key(key, true);
        EXPECT_EQ(h.P.Clock.Slept - slept, 300u);
    }
    EXPECT_EQ(h.P.Display.ModeSets.size(), modeSets);
    EXPECT_EQ(GameState, StateMainMenu);
    EXPECT_EQ(MainMenuButtons->Selected, 0);
    EXPECT_EQ(h.P.Display.Minimizes, 0);
}

// F12 minimises in every listed state without changing the state, and sets MouseMode to 0.
// MouseMode is set to -1 before each key so the reset shows, and the minimise count grows by one
// per state in the one harness.
TEST(Input, BossKeyMinimisesFromEveryState)
{
    MenuHarness h;
    int minimizes = 0;
    for (int32_t state : {StateIntro, StateMainMenu, StatePlaying, StatePaused, StateOptions, StateBossKeyCapture,
                          StateNameEntry, StateSubmitting, StateExitConfirm}) {
        GameState = state;
        MouseMode = -1;
        h.Key(VK_F12);
        EXPECT_EQ(h.P.Display.Minimizes, ++minimizes) << state;
        EXPECT_EQ(GameState, state);
        EXPECT_EQ(MouseMode, 0);
    }
}

// Row 4 of the options list opens the boss-key capture. The capture waits through keys that have
// no name, takes the first named one and returns to the options screen. Once Q is the boss key,
// F12 no longer minimises and Q does.
TEST(Input, ANewBossKeyTakesOverFromF12)
{
    MenuHarness h;
    GameState = StateOptions;
    OptionsMenu->Selected = 4;
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StateBossKeyCapture);
    // The generic Shift code is named "Bad" in the key-name table, so the capture stays open for
    // the next key.
    h.Key(VK_SHIFT);
    h.Key(VK_LSHIFT); // has a name, so it would be taken: check the capture first
    EXPECT_EQ(GameState, StateOptions);
    EXPECT_EQ(GameOptions.BossKey, VK_LSHIFT);
    // Each taken key ends the capture, so the state is put back by hand before the next one.
    GameState = StateBossKeyCapture;
    h.Key(KeyQ);
    EXPECT_EQ(GameOptions.BossKey, KeyQ);
    GameState = StateMainMenu;
    h.Key(VK_F12);
    EXPECT_EQ(h.P.Display.Minimizes, 0);
    h.Key(KeyQ);
    EXPECT_EQ(h.P.Display.Minimizes, 1);
    GameState = StateBossKeyCapture;
    h.Key(KeyF1);
    EXPECT_EQ(GameOptions.BossKey, KeyF1);
}

// Hovering at (600, 390) and drawing a frame selects item 1, and Down then moves to item 2. A
// frame with the mouse resting keeps the key's choice, and the click acts on that selection, not
// on the item under the pointer.
TEST(Mouse, ClickActsOnTheItemSelectedAtThatMoment)
{
    MenuHarness h;
    // Mouse moves are kept only while the program is active, so the mouse cases activate first.
    h.Form->OnActivate();
    h.MoveMouse(600, 390); // over "options"
    h.Frame();
    ASSERT_EQ(MainMenuButtons->Selected, 1);
    h.Key(VK_DOWN); // the keys take over: "high scores"
    h.Frame();
    EXPECT_EQ(MainMenuButtons->Selected, 2) << "a resting mouse does not move the selection";
    h.ClickHere();
    EXPECT_EQ(GameState, StateHighScores);
}

// For each state, a move and a frame select the item under the point, and the click then confirms
// it. One harness serves every case, and each case sets its own state.
TEST(Mouse, ClickOnAnItemChoosesIt)
{
    MenuHarness h;
    h.Form->OnActivate();
    // clang-format off
    const struct {
        int32_t State;
        int32_t X, Y;
        int32_t After;
    } cases[] = {
        {StateMainMenu, 600, 470, StateHelpOverview}, {StateHelpOverview, 600, 550, StateHelpBonuses},
        {StateHelpBonuses, 700, 550, StateMainMenu},  {StateHighScores, 150, 480, StateMainMenu},
        {StateExitConfirm, 480, 360, StateMainMenu},  {StateOptions, 670, 560, StateMainMenu},
    };
    // clang-format on
    for (const auto& c : cases) {
        GameState = c.State;
        h.MoveMouse(c.X, c.Y);
        h.Frame(); // hovering selects the item
        h.ClickHere();
        EXPECT_EQ(GameState, c.After) << "state " << c.State;
    }
}

// At (5, 590), outside every item, a click changes no state; only the options screen plays its
// click sound for it.
TEST(Mouse, ClickOutsideEveryItemDoesNothingButOnTheOptionsScreenClicks)
{
    MenuHarness h;
    h.Form->OnActivate();
    for (int32_t state : {StateMainMenu, StateHighScores, StateHelpAbout, StateExitConfirm, StateOptions}) {
        GameState = state;
        h.MoveMouse(5, 590);
        h.Frame();
        const int clicks = h.ClickSounds();
        h.ClickHere();
        EXPECT_EQ(GameState, state);
        EXPECT_EQ(h.ClickSounds() - clicks, state == StateOptions ? 1 : 0) << state;
    }
}

// In play, a click at (600, 550) with the main menu's item 5 selected leaves the state as it is
// and does not mark the main menu done.
TEST(Mouse, ClicksDuringPlayNeverReachTheMenus)
{
    MenuHarness h;
    h.Form->OnActivate();
    GameState = StatePlaying;
    MainMenuButtons->SetSelected(5);
    h.ClickAt(600, 550);
    EXPECT_EQ(GameState, StatePlaying);
    EXPECT_FALSE(MainMenuButtons->Done);
}

// While active, a move updates MouseX and MouseY, sets MouseMode to -1 and makes the options list
// follow the mouse, and deactivation sets MouseMode to 0. A move while inactive keeps the old
// coordinates but still sets MouseMode back to -1.
TEST(Mouse, MovesAreKeptOnlyWhileTheProgramIsActive)
{
    MenuHarness h;
    h.Form->OnActivate();
    h.MoveMouse(100, 200);
    EXPECT_EQ(MouseX, 100);
    EXPECT_EQ(MouseMode, -1);
    EXPECT_TRUE(OptionsMenu->FollowMouse);
    h.Form->OnDeactivate();
    EXPECT_EQ(MouseMode, 0);
    h.MoveMouse(300, 400);
    EXPECT_EQ(MouseX, 100);
    EXPECT_EQ(MouseY, 200);
    EXPECT_EQ(MouseMode, -1);
}

} // namespace

namespace {

// A click that brings the window back acts where it is made, not on the item
// hovered before the player left.
TEST(Mouse, TheActivatingClickActsWhereItIsMade)
{
    // clang-format off
    const struct {
        // Label handed to SCOPED_TRACE to tell which case failed.
        const char* Name;
        int32_t State;
        int32_t HoverX, HoverY;   // hovered before leaving
        int32_t ClickX, ClickY;   // clicked on the way back
        int32_t After;
    } cases[] = {
        {"main menu: new game hovered, help clicked", StateMainMenu, 600, 350, 600, 470, StateHelpOverview},
        {"main menu: help hovered, options clicked", StateMainMenu, 600, 470, 600, 390, StateOptions},
        {"exit question: Yes hovered, No clicked", StateExitConfirm, 300, 360, 480, 360, StateMainMenu},
        {"high scores: back hovered, clear clicked", StateHighScores, 150, 480, 100, 160, StateClearScoresConfirm},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh harness per case, so no hover or selection is left over from the previous one.
        MenuHarness h;
        h.Form->OnActivate();
        GameState = c.State;
        h.MoveMouse(c.HoverX, c.HoverY);
        h.Frame();
        h.Form->OnDeactivate();
        h.MoveMouse(c.ClickX, c.ClickY); // unseen: the program is not active
        h.Frame();
        // Activation and click come with no frame between, so the selection still shows the item
        // hovered before leaving. The click must act on its own position, which also becomes the
        // stored mouse position. It uses button 0 where ClickHere uses 1.
        h.Form->OnActivate();
        h.Form->OnMouseDown(0, c.ClickX, c.ClickY); // in the same batch of events as the activation
        EXPECT_EQ(GameState, c.After);
        EXPECT_EQ(MouseX, c.ClickX);
        EXPECT_EQ(MouseY, c.ClickY);
    }
}

// After a frame selects "new game", a move to "help" and a click with no frame between act on
// "help": the click goes by where the mouse moved, not by the selection drawn last.
TEST(Mouse, AMoveAndAClickBetweenTwoFramesActOnTheItemClicked)
{
    MenuHarness h;
    h.Form->OnActivate();
    h.MoveMouse(600, 350); // "new game"
    h.Frame();
    h.MoveMouse(600, 470); // "help", no frame drawn since
    h.ClickHere();
    EXPECT_EQ(GameState, StateHelpOverview);
}

// While another program is in front, the pointer belongs to the player.
TEST(Mouse, ThePointerIsNeverMovedWhileTheProgramIsInactive)
{
    // The count of pointer moves is taken after three frames of play. Twenty inactive frames, with
    // a move across the window among them, must leave it unchanged.
    MenuHarness h;
    h.Form->OnActivate();
    GameState = StatePlaying;
    h.Frames(3);
    const int moved = h.P.Display.CursorMoves;
    EXPECT_GT(moved, 0) << "in play the mouse flies the ship and the pointer is kept in the window";
    h.Form->OnDeactivate();
    h.MoveMouse(10, 10); // the pointer crosses the window
    h.Frames(20);
    EXPECT_EQ(h.P.Display.CursorMoves, moved);
    h.Form->OnActivate();
    h.Frames(2);
    EXPECT_GT(h.P.Display.CursorMoves, moved) << "play reads the mouse again once in front";
}

// The first Alt+Tab out of full screen minimises, whatever focus did before.
TEST(Input, LeavingFullScreenMinimisesEvenAfterFocusWasLostInAWindow)
{
    // There are two ways into full screen: Alt+Enter, or Enter on row 0 of the options list, which
    // flips the window mode. Each starts from a loss and return of focus in window mode. After one
    // frame in full screen, one deactivation must minimise exactly once.
    const struct {
        const char* Name;
        bool SwitchWithAltEnter;
    } cases[] = {{"Alt+Enter", true}, {"the options screen", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        MenuHarness h;
        h.Form->OnActivate();
        h.Form->OnDeactivate(); // another program in front, in window mode
        h.Form->OnActivate();
        if (c.SwitchWithAltEnter) {
            h.Key(VK_RETURN, true);
        } else {
            GameState = StateOptions;
            OptionsMenu->Selected = 0;
            h.Key(VK_RETURN);
        }
        // ASSERT ends the case when the switch did not happen, since the minimise check only means
        // something in full screen.
        ASSERT_FALSE(GameOptions.Windowed);
        h.Frame();
        h.Form->OnDeactivate();
        EXPECT_EQ(h.P.Display.Minimizes, 1);
    }
}

} // namespace
