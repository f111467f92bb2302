// What the screens draw and where.
#include <gtest/gtest.h>

#include <algorithm>

#include "Harness.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/DXCtrl.h"
#include "graphics/Draw.h"
#include "main/Screens.h"
#include "services/Options.h"
#include "services/WebScores.h"

namespace {

// clang-format off
const int32_t AllStates[] = {StateIntro,           StateMainMenu,     StatePlaying,     StateOptions,
                             StateHighScores,      StateHelpOverview, StateExitConfirm, StateClearScoresConfirm,
                             StateBossKeyCapture,  StatePaused,       StateNameEntry,   StateSubmitConfirm,
                             StateQuitGameConfirm, StateSubmitRetry,  StateSubmitting,  StateHelpBonuses,
                             StateHelpControls,    StateHelpAbout};
// clang-format on

TEST(Screens, EveryTextFitsTheScreen)
{
    // The list starts from the story lines and then gains the texts of every state, so both are
    // checked against the 800 by 600 frame.
    std::vector<TScreenText> texts(std::begin(OverviewStory), std::end(OverviewStory));
    for (int32_t state : AllStates) {
        const auto s = ScreenTexts(state);
        // Texts that appear in more than one state are simply checked more than once.
        texts.insert(texts.end(), s.begin(), s.end());
    }
    // Guards against the loop below passing with nothing to check. More than 50 texts are
    // required.
    ASSERT_GT(texts.size(), 50u);
    for (const TScreenText& t : texts) {
        // The right edge is estimated as the start plus the character count times the font width.
        // For "Options" at x 420 with width 18, that is 420 + 7 × 18 = 546, which is within 800.
        // The count is in bytes.
        EXPECT_LE(t.X + static_cast<int32_t>(t.Text.size()) * t.Width, 800) << t.Text;
        // The bottom edge is the top plus the font height. For the title at y 25 with height 28,
        // that is 53.
        EXPECT_LE(t.Y + t.Height, 600) << t.Text;
    }
}

TEST(Screens, StoryHasThirteenLinesInThreeParagraphsAndAClosingLine)
{
    // Paragraphs start at x = 40 (y 180, 320, 380), the other lines at x = 20,
    // every 20 pixels down to 420; the closing line at (40, 440).
    int32_t y = 180;
    // Thirteen lines, indices 0 to 12, with y rising by 20 from 180 to 180 + 12 × 20 = 420.
    for (int i = 0; i < 13; ++i, y += 20) {
        // Only the three paragraph openings are indented to x 40.
        const bool first = y == 180 || y == 320 || y == 380;
        EXPECT_EQ(OverviewStory[i].X, first ? 40 : 20) << i;
        EXPECT_EQ(OverviewStory[i].Y, y) << i;
        EXPECT_FALSE(OverviewStory[i].Shadowed);
        EXPECT_EQ(OverviewStory[i].Color, ColorHelpText); // light enough to read over the stars
    }
    // Index 13, the fourteenth entry, is the closing line. It sits 20 below the last story line
    // and is indented like a paragraph.
    EXPECT_EQ(OverviewStory[13].X, 40);
    EXPECT_EQ(OverviewStory[13].Y, 440);
}

// A sheet's colour at a point of the presented frame.
struct PixelCase {
    int32_t State;
    int32_t X, Y;
    int Sheet; // menu sheet; -1: the frozen frame; -2: black
};

// Each row names a state, a point of the presented frame and what should show there. Rows with -1
// expect the colour filled into the snapshot below. Rows with -2, here for state numbers 99 and 6,
// expect black.
const PixelCase ScreenPicturesCases[] = {PixelCase{StateMainMenu, 300, 300, SheetMenuBackground},
                                         PixelCase{StateMainMenu, 249, 137, SheetTitle},
                                         PixelCase{StateMainMenu, 461, 327, SheetMainMenuItems},
                                         PixelCase{StateMainMenu, 470, 337, SheetMainMenuItemLit},
                                         PixelCase{StateMainMenu, 470, 376, SheetMainMenuItems},
                                         PixelCase{StateOptions, 388, 0, SheetTitleBanner},
                                         PixelCase{StateOptions, 300, 230, SheetOptionDisplay},
                                         PixelCase{StateOptions, 327, 352, SheetOptionOnOff},
                                         PixelCase{StateOptions, 309, 477, SheetOptionBossKey},
                                         PixelCase{StateOptions, 614, 533, SheetBackButtonLit},
                                         PixelCase{StateBossKeyCapture, 305, 473, SheetOptionBossKeyLit},
                                         PixelCase{StateBossKeyCapture, 300, 230, SheetMenuBackground},
                                         PixelCase{StateHighScores, 250, 120, SheetScoreRow},
                                         PixelCase{StateHighScores, 260, 512, SheetScoreRow},
                                         PixelCase{StateHighScores, 50, 210, SheetScoreButton1},
                                         PixelCase{StateHighScores, 43, 133, SheetScoreButtonLit},
                                         PixelCase{StateHighScores, 121, 460, SheetBackLabel},
                                         PixelCase{StateHelpOverview, 440, 530, SheetHelpButtonLit + 0},
                                         PixelCase{StateHelpOverview, 560, 566, SheetHelpNext},
                                         PixelCase{StateHelpOverview, 665, 566, SheetBackLabel},
                                         PixelCase{StateHelpAbout, 40, 339, SheetAboutPicture},
                                         PixelCase{StateExitConfirm, 5, 590, SheetMenuBackground},
                                         PixelCase{StateExitConfirm, 195, 395, SheetDialogPanel},
                                         PixelCase{StateExitConfirm, 100, 100, SheetTitle},
                                         PixelCase{StateClearScoresConfirm, 5, 590, -1},
                                         PixelCase{StateClearScoresConfirm, 215, 395, SheetDialogPanel},
                                         PixelCase{StatePaused, 5, 590, -1},
                                         PixelCase{StateNameEntry, 5, 590, -1},
                                         PixelCase{StateNameEntry, 220, 395, SheetDialogPanel},
                                         PixelCase{StateSubmitConfirm, 205, 395, SheetDialogPanel},
                                         PixelCase{StateQuitGameConfirm, 100, 100, -1},
                                         PixelCase{StateQuitGameConfirm, 195, 395, SheetDialogPanel},
                                         PixelCase{StateSubmitRetry, 5, 5, SheetHelpNext},
                                         PixelCase{StateSubmitRetry, 5, 590, -1},
                                         PixelCase{StateSubmitting, 5, 5, SheetHelpNext},
                                         PixelCase{StateSubmitting, 195, 395, SheetDialogPanel},
                                         PixelCase{99, 300, 300, -2},
                                         PixelCase{6, 300, 300, -2}};

TEST(Screens, ScreenPicturesAreDrawnWherePlaced)
{
    for (const PixelCase& param : ScreenPicturesCases) {
        // The row's index comes from its address minus the start of the array, so a failure names
        // the row.
        SCOPED_TRACE("row " + std::to_string(&param - ScreenPicturesCases));
        const PixelCase& c = param;
        THarness h;
        h.SkipIntro();
        MainMenuButtons->SetSelected(0);
        MainMenuButtons->Done = true;
        ApplyMenuChoice(); // a game, for the dialogs over it
        // Filling the snapshot with 0x00123456 after the game has started makes the frozen frame
        // recognisable wherever a dialog lets it show through.
        SnapshotSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 0x00123456);
        // The state is set only after the fill, so the frame drawn below is the first one in that
        // state.
        GameState = c.State;
        h.MoveMouse(0, 599);
        h.Frame();
        // A sheet index maps to the colour the harness gives that sheet. For example, row
        // {StatePaused, 5, 590, -1} expects 0x00123456, and a -2 row expects 0.
        const uint32_t expected = c.Sheet >= 0    ? MenuSheetColor(c.Sheet)
                                  : c.Sheet == -1 ? 0x00123456u
                                                  : 0u;
        // Shown reads the frame that was actually presented, not the back buffer.
        EXPECT_EQ(h.Shown(c.X, c.Y), expected);
    }
}

// Texts drawn in one frame of a state, in order.
std::vector<std::string> TextsOf(THarness& h, int32_t state)
{
    // Sets the state, throws away whatever texts were collected before, draws one frame and
    // returns only that frame's texts.
    GameState = state;
    h.TakeTexts();
    h.Frame();
    return h.TakeTexts();
}

bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    // Only an exact match of the whole string counts. A text contained in a longer one does not.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(Screens, OptionValuesFollowTheOptions)
{
    THarness h;
    h.SkipIntro();
    auto texts = TextsOf(h, StateOptions);
    for (const char* t : {"Options", "Display", "Music", "Sound", "Your country", "Boss key", "Window", "On", "F12"})
        EXPECT_TRUE(Has(texts, t)) << t;
    // With the harness defaults, music and sound are both on, so no row may show "Off".
    EXPECT_FALSE(Has(texts, "Off"));
    GameOptions.MusicOn = false;
    // The boss key is shown by its character, so setting 'Q' should make "Q" appear.
    GameOptions.BossKey = 'Q';
    h.Key(VK_RETURN, true); // full screen
    // Music is now off while sound stays on, so both "Off" and "On" must appear.
    texts = TextsOf(h, StateOptions);
    for (const char* t : {"FullScreen", "Off", "On", "Q"})
        EXPECT_TRUE(Has(texts, t)) << t;
    // While a key is being captured, the boss-key row shows "..." instead of the current key.
    texts = TextsOf(h, StateBossKeyCapture);
    EXPECT_TRUE(Has(texts, "..."));
    EXPECT_FALSE(Has(texts, "Q"));
}

// For each row, the text, its x and its font width are expected. The longer word "FullScreen"
// starts at 310 with width 10, where "Window" starts at 320 with width 14. Key code 123 is
// expected to read "F12" and 65 to read "A".
TEST(Screens, OptionValuesStandInTheirOwnRowsWithEachSwitchOnItsOwn)
{
    // Each row's value in the middle of its frame: the display frame
    // 230..256, the on/off frames 292..316 and 352..376, the boss key's
    // 477..505. Every switch is turned on its own, so a row showing another
    // row's switch shows the wrong word.
    struct Row {
        int32_t X, Y;
        const char* Text;
        int32_t Width;
    };
    const struct {
        const char* Name;
        bool Windowed, MusicOn, SoundOn;
        int32_t BossKey;
        int32_t State;
        // BossKey_ carries an underscore because BossKey already names the key code in the same
        // struct.
        Row Display, Music, Sound, BossKey_;
    } cases[] = {
        {"all on", true, true, true, 123, StateOptions, {320, 234, "Window", 14}, {344, 296, "On", 14}, {344, 356, "On", 14}, {364, 483, "F12", 14}},
        {"music off", true, false, true, 123, StateOptions, {320, 234, "Window", 14}, {344, 296, "Off", 10}, {344, 356, "On", 14}, {364, 483, "F12", 14}},
        {"sound off", true, true, false, 123, StateOptions, {320, 234, "Window", 14}, {344, 296, "On", 14}, {344, 356, "Off", 10}, {364, 483, "F12", 14}},
        {"full screen", false, true, true, 123, StateOptions, {310, 234, "FullScreen", 10}, {344, 296, "On", 14}, {344, 356, "On", 14}, {364, 483, "F12", 14}},
        {"both off", true, false, false, 65, StateOptions, {320, 234, "Window", 14}, {344, 296, "Off", 10}, {344, 356, "Off", 10}, {364, 483, "A", 14}},
        {"capturing", true, true, false, 123, StateBossKeyCapture, {320, 234, "Window", 14}, {344, 296, "On", 14}, {344, 356, "Off", 10}, {384, 483, "...", 14}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THarness h;
        h.SkipIntro();
        // The state and options are globals read when the frame is drawn. Setting them before
        // clearing the calls is enough.
        GameState = c.State;
        GameOptions.Windowed = c.Windowed;
        GameOptions.MusicOn = c.MusicOn;
        GameOptions.SoundOn = c.SoundOn;
        GameOptions.BossKey = c.BossKey;
        h.P.Text.Calls.clear();
        h.Frame();
        for (const Row& row : {c.Display, c.Music, c.Sound, c.BossKey_}) {
            SCOPED_TRACE(row.Text);
            int found = 0;
            for (const auto& call : h.P.Text.Calls) {
                // A row's value is the text on its line with x between 300 and 400. The labels at
                // x 120 fall outside that range and are skipped.
                if (call.Y != row.Y || call.X < 300 || call.X > 400)
                    continue; // not this row's value
                ++found;
                EXPECT_EQ(call.Text, row.Text);
                EXPECT_EQ(call.X, row.X);
                EXPECT_EQ(call.Font.Width, row.Width);
                // Every value is drawn at height 18, whatever its width.
                EXPECT_EQ(call.Font.Height, 18);
            }
            // Exactly one match is required. A missing value and a value drawn twice on one line
            // both fail.
            EXPECT_EQ(found, 1) << "one value in the row at y " << row.Y;
        }
    }
}

TEST(Screens, DialogTextsAndTheScore)
{
    // One harness serves every case. The game started here and its score of 4321 stay in place as
    // the state changes between cases.
    THarness h;
    h.SkipIntro();
    MainMenuButtons->SetSelected(0);
    MainMenuButtons->Done = true;
    ApplyMenuChoice();
    CurrentGame->Score = 4321;
    const struct {
        int32_t State;
        std::vector<std::string> Texts;
    } cases[] = {
        {StateExitConfirm, {"Exit game?", "Yes", "No"}},
        {StateClearScoresConfirm, {"Do you want to clear", "the High Score Table?", "Ok", "Cancel"}},
        {StatePaused, {"Pause"}},
        {StateNameEntry, {"Your score is 4321", "Please enter your name", "Ok", "Cancel"}},
        {StateSubmitConfirm, {"Send the result to", "world's highscores page", "Yes", "No"}},
        {StateQuitGameConfirm, {"Exit game?", "Yes", "No"}},
        {StateSubmitRetry, {"Can not connect to", "server! Repeat?"}},
        {StateSubmitting, {"Please wait..."}},
        {StateHelpAbout, {"HELP", "ABOUT", "ZEPHYRION v.2.0", "(c) 2026 Zephyrion Games"}}, // no web site set
        {StateHelpBonuses,
         {"BONUSES", "Armor", "Live", "Energy", "Ionic gun", "Laser gun", "Plasma gun", "Missiles", "Mega-skull",
          "mega-bomb"}},
        {StateHelpControls, {"CONTROLS", "MENU NAVIGATIONS", "GAME NAVIGATIONS"}},
        {StateHelpOverview, {"GAME OVERVIEW", OverviewStory[0].Text, OverviewStory[13].Text}},
        {StateHighScores, {"High Score"}},
    };
    for (const auto& c : cases) {
        // Each expected text only has to appear somewhere in the frame. Position and order are
        // checked in the screen-texts table.
        const auto texts = TextsOf(h, c.State);
        for (const std::string& t : c.Texts)
            EXPECT_TRUE(Has(texts, t)) << "state " << c.State << ": " << t;
    }
}

TEST(Screens, ConnectionFailedQuestionIsRed)
{
    THarness h;
    h.SkipIntro();
    GameState = StateSubmitRetry;
    h.P.Text.Calls.clear();
    h.Frame();
    bool found = false;
    for (const auto& c : h.P.Text.Calls)
        if (c.Text == "server! Repeat?" && c.X == 290 && c.Y == 282) {
            found = true;
            EXPECT_EQ(c.Color, ColorRed);
        }
    // Fails if no such line was drawn at all, which the colour check alone would not catch.
    EXPECT_TRUE(found);
}

// Eighty frames of ten drawn frames each means eight pictures, indices 0 to 7.
TEST(Screens, BonusPageShowsEachFrameForTenDrawnFrames)
{
    THarness h;
    h.SkipIntro();
    GameState = StateHelpBonuses;
    // The counter starts at zero so the frame count can be read straight from it.
    AnimCounter = 0;
    h.Frames(80);
    // After 80 frames the counter has reached 80 without wrapping.
    EXPECT_EQ(AnimCounter, 80u);
    h.Frame(); // frame 8 would be past the last: back to the first
    // The 81st frame would show picture 8, so the counter restarts and counts that frame as 1.
    EXPECT_EQ(AnimCounter, 1u);
}

} // namespace
