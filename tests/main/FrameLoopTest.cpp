// The frame loop: throttle, keyboard polling, the intro, lost surfaces, and
// what activation, deactivation and restore do.
#include <gtest/gtest.h>

#include "Harness.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/DXCtrl.h"
#include "services/Options.h"

namespace {

// Time passed since the last present, and whether the next idle call draws; the rows put the edge
// between 5 and 6 ms, so drawing needs strictly more than 5.
struct ThrottleCase {
    uint32_t Elapsed;
    bool Draws;
};

// clang-format off
const ThrottleCase ThrottleCases[] = {ThrottleCase{0, false}, ThrottleCase{1, false}, ThrottleCase{5, false},
                                      ThrottleCase{6, true},  ThrottleCase{16, true}, ThrottleCase{100000, true}};
// clang-format on

TEST(FrameLoop, ThrottleDrawsOnlyWhenMoreThanFiveMillisecondsPassed)
{
    for (const ThrottleCase& param : ThrottleCases) {
        // &param - ThrottleCases is the row's index in the array, used to name the failing row.
        SCOPED_TRACE("row " + std::to_string(&param - ThrottleCases));
        THarness h;
        h.Frame(); // a present sets the last present tick
        const int presents = h.P.Display.Presents;
        // AnimCounter is read as a signed number so that the difference below is a plain count.
        const int32_t anim = static_cast<int32_t>(AnimCounter);
        h.P.Clock.Advance(param.Elapsed);
        h.Idle();
        EXPECT_EQ(h.P.Display.Presents - presents, param.Draws ? 1 : 0);
        // A drawn intro frame adds 3 to AnimCounter; a throttled call adds nothing.
        EXPECT_EQ(static_cast<int32_t>(AnimCounter) - anim, param.Draws ? 3 : 0)
            << "the intro steps only on drawn frames";
    }
}

TEST(FrameLoop, ThrottleComparesTickCountsAcrossTheirWrap)
{
    THarness h;
    // The third reading, 0x00000002, is numerically smaller than this one; it only counts as 18 ms
    // later if the elapsed time is the unsigned difference modulo 2^32, not a negative number.
    h.P.Clock.Now = 0xFFFFFFF0u;
    h.Idle();
    const int presents = h.P.Display.Presents;
    h.P.Clock.Now = 0xFFFFFFF5u; // 5 ms later
    h.Idle();
    // 5 ms is not more than 5, so nothing is presented yet.
    EXPECT_EQ(h.P.Display.Presents, presents);
    h.P.Clock.Now = 0x00000002u; // 18 ms later, past the wrap
    h.Idle();
    EXPECT_EQ(h.P.Display.Presents, presents + 1);
}

TEST(FrameLoop, KeyboardIsPolledAtEveryIdleCallEvenWhenThrottled)
{
    THarness h;
    h.Frame();
    // The key reaches KeyboardState only through polling, where a held key reads 0x80 and a
    // released one 0; the idle calls here draw nothing, yet both changes show.
    h.P.Keyboard.Press(DIK_LCONTROL);
    h.Idle(); // no time passed: nothing drawn, keys still read
    EXPECT_EQ(KeyboardState[DIK_LCONTROL], 0x80);
    h.P.Keyboard.Release(DIK_LCONTROL);
    h.Idle();
    EXPECT_EQ(KeyboardState[DIK_LCONTROL], 0);
}

// After drawn frame n the counter is 3n, so the steps fall on frames 14, 28, 42, 56, 70 and 84;
// the sixth step wraps the six-item menu from 5 back to 0, and after frame 85 (counter 255) the
// intro has given way to the main menu.
TEST(Intro, LastsEightyFiveDrawnFramesAndStepsTheMenuSelection)
{
    THarness h;
    ASSERT_NE(MainMenuButtons, nullptr);
    ASSERT_EQ(MainMenuButtons->Selected, 0);
    // Selection after drawn frame n (counting from 1): it steps when the
    // counter reaches 42, 84, 126, 168, 210 and 252.
    // clang-format off
    const struct {
        int Frame;
        int Selected;
        int32_t State;
    } checkpoints[] = {
        {1, 0, StateIntro},  {13, 0, StateIntro}, {14, 1, StateIntro},    {27, 1, StateIntro},
        {28, 2, StateIntro}, {42, 3, StateIntro}, {56, 4, StateIntro},    {70, 5, StateIntro},
        {83, 5, StateIntro}, {84, 0, StateIntro}, {85, 0, StateMainMenu},
    };
    // clang-format on
    int frame = 0;
    // Frames run only up to the next checkpoint, so each frame is drawn once and checked at most
    // once.
    for (const auto& c : checkpoints) {
        while (frame < c.Frame) {
            h.Frame();
            ++frame;
        }
        EXPECT_EQ(MainMenuButtons->Selected, c.Selected) << "after frame " << frame;
        EXPECT_EQ(GameState, c.State) << "after frame " << frame;
    }
}

TEST(Intro, TitleSlidesInFromTheLeftEdge)
{
    THarness h;
    const uint32_t title = MenuSheetColor(SheetTitle);
    const uint32_t background = MenuSheetColor(SheetMenuBackground);
    h.Frames(1); // counter 0: the title lies wholly left of the screen
    EXPECT_EQ(h.Shown(0, 10), background);
    h.Frames(34); // counter 102: its right 102 columns show
    // Column 101 still shows the title and column 102 already shows the background, so the visible
    // width equals the counter.
    EXPECT_EQ(h.Shown(101, 10), title);
    EXPECT_EQ(h.Shown(102, 10), background);
}

TEST(Intro, ClickEndsItAtOnceWithoutTheClickSound)
{
    THarness h;
    h.Frames(10);
    const int sounds = h.ClickSounds();
    // The click ends the intro within this call, with no frame between; the unchanged sound count
    // shows the menu click is not played for it.
    h.ClickAt(5, 5);
    EXPECT_EQ(GameState, StateMainMenu);
    EXPECT_EQ(h.ClickSounds(), sounds);
}

TEST(Intro, KeysDoNothing)
{
    THarness h;
    h.Frames(3);
    // 80 is 'P' in ASCII; none of these keys, Enter and Escape included, leaves the intro or moves
    // the selection.
    for (uint16_t key : std::initializer_list<uint16_t>{VK_RETURN, VK_ESCAPE, VK_SPACE, VK_DOWN, uint16_t(80)})
        h.Key(key);
    EXPECT_EQ(GameState, StateIntro);
    EXPECT_EQ(MainMenuButtons->Selected, 0);
}

TEST(LostSurfaces, FrameRecoversAndReloadsTheSpriteSheets)
{
    // In both display modes one frame after every surface is lost must restore them and reload the
    // sheets' pictures; the picture is checked on the frame after that.
    for (bool windowed : {true, false}) {
        THarness h({windowed});
        h.SkipIntro();
        DDraw->LoseAllSurfaces();
        h.Frame();
        ASSERT_NE(MenuSheets[SheetMenuBackground], nullptr);
        // IsLost returns DD_OK once a surface has been restored.
        EXPECT_EQ(MenuSheets[SheetMenuBackground]->IsLost(), DD_OK) << "windowed " << windowed;
        EXPECT_EQ(GameSheets[SheetPlayerShip]->IsLost(), DD_OK);
        h.Frame();
        EXPECT_EQ(h.Shown(300, 300), MenuSheetColor(SheetMenuBackground)) << "windowed " << windowed;
    }
}

// Loss is also found through the failing blit of the background sheet alone, while the back buffer
// itself stays intact.
TEST(LostSurfaces, FailedBackgroundBlitAlsoRecovers)
{
    THarness h;
    h.SkipIntro();
    MenuSheets[SheetMenuBackground]->MarkLost(); // only the sheet: the clear still works
    h.Frame();
    EXPECT_EQ(MenuSheets[SheetMenuBackground]->IsLost(), DD_OK);
    h.Frame();
    EXPECT_EQ(h.Shown(300, 300), MenuSheetColor(SheetMenuBackground));
}

TEST(LostSurfaces, PackGoneWhileRunningEndsThroughThePackError)
{
    THarness h;
    h.SkipIntro();
    // The reload after the loss reads the pack from AssetPackPath, so a path that does not exist
    // makes Frame throw EAssetPackError; the global path is put back for the tests after this one.
    AssetPackPath = h.Folder() + "/missing/Data.pp";
    DDraw->LoseAllSurfaces();
    EXPECT_THROW(h.Frame(), EAssetPackError);
    AssetPackPath = HarnessPackPath();
}

// Leaves the intro, chooses main-menu item 0 with Enter and runs three frames of play. ASSERT_EQ
// in a void function returns only from this helper, so a caller carries on even when play did not
// start.
void StartGame(THarness& h)
{
    h.SkipIntro();
    MainMenuButtons->SetSelected(0);
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StatePlaying);
    h.Frames(3);
}

// Rows 1, 3, 301 and 599 are sampled before leaving and rows 0, 2, 300 and 598 after: on the
// snapshot the even rows carry the pause stripe and the odd rows keep the game frame as it was.
TEST(Restore, GameInterruptedByMinimisingComesBackPausedBehindStripes)
{
    for (bool windowed : {true, false}) {
        THarness h({windowed});
        StartGame(h);
        // The frame on the screen when the game was left (full screen
        // rebuilds the display on the way back, with blank new surfaces).
        std::vector<uint32_t> before;
        // Read from BackBuffer before leaving; after the return the snapshot, not the rebuilt back
        // buffer, must still hold these pixels.
        for (int32_t y : {1, 3, 301, 599})
            before.push_back(BackBuffer->GetPixel(400, y));
        h.Form->OnDeactivate();
        h.Form->OnRestore();
        h.Form->OnActivate();
        EXPECT_EQ(GameState, StatePaused) << "windowed " << windowed;
        const uint32_t stripe = GameSheetColor(SheetPauseStripe);
        for (int32_t y : {0, 2, 300, 598})
            EXPECT_EQ(SnapshotSurface->GetPixel(400, y), stripe) << "row " << y;
        size_t i = 0;
        for (int32_t y : {1, 3, 301, 599}) {
            EXPECT_NE(before[i], 0u) << "the game frame has a picture there";
            EXPECT_EQ(SnapshotSurface->GetPixel(400, y), before[i++]) << "row " << y;
        }
        // One more frame puts the striped snapshot on the screen.
        h.Frame();
        EXPECT_EQ(h.Shown(400, 0), stripe);
    }
}

// Leaving full screen minimises the window once; restoring sets the display mode once more, with
// false recorded for the new mode, shows the window once, and leaves FormActive at -1 and the
// state at the main menu.
TEST(Restore, FullScreenMinimisesWhenLeftAndRebuildsTheDisplayOnReturn)
{
    THarness h({false});
    h.SkipIntro();
    const size_t modeSets = h.P.Display.ModeSets.size();
    h.Form->OnDeactivate();
    EXPECT_EQ(h.P.Display.Minimizes, 1);
    h.Form->OnRestore();
    ASSERT_EQ(h.P.Display.ModeSets.size(), modeSets + 1);
    EXPECT_FALSE(h.P.Display.ModeSets.back());
    EXPECT_EQ(h.P.Display.Shows, 1);
    EXPECT_EQ(FormActive, -1);
    EXPECT_EQ(GameState, StateMainMenu);
}

TEST(Restore, WindowReturnsToWhereItWasWhenLeft)
{
    THarness h;
    h.SkipIntro();
    h.P.Display.Left = 100;
    h.P.Display.Top = 50;
    h.Form->OnDeactivate();
    EXPECT_EQ(h.P.Display.Minimizes, 0) << "window mode does not minimise on leaving";
    // The position at restore time differs from the one recorded on leaving; restore must put back
    // 100, 50.
    h.P.Display.Left = -32000; // where a minimised window sits
    h.Form->OnRestore();
    EXPECT_EQ(h.P.Display.Left, 100);
    EXPECT_EQ(h.P.Display.Top, 50);
}

// Module is the file activation must load from the sound folder; a null Module means activation
// loads nothing.
struct MusicCase {
    int32_t State;
    bool MusicOn;
    const char* Module; // loaded on activation; null: none
};

// clang-format off
const MusicCase ActivationMusicCases[] = {
    MusicCase{StateMainMenu, true, "1.xm"},  MusicCase{StateIntro, true, "1.xm"},
    MusicCase{StateOptions, true, "1.xm"},   MusicCase{StateNameEntry, true, "1.xm"},
    MusicCase{StatePlaying, true, "2.xm"},   MusicCase{StatePaused, true, "2.xm"},
    MusicCase{StatePlaying, false, nullptr}, MusicCase{StateMainMenu, false, nullptr}};
// clang-format on

TEST(FrameLoop, ActivationMusicStopsWhenLeftAndRestartsByState)
{
    // Whatever the state, leaving stops the music and releases the keyboard; coming back acquires
    // the keyboard and sets MouseMode to -1, and only with music on loads a module: 1.xm for the
    // intro and the menus, 2.xm for play and the pause.
    for (const MusicCase& param : ActivationMusicCases) {
        SCOPED_TRACE("row " + std::to_string(&param - ActivationMusicCases));
        THarness h;
        h.Form->OnActivate();
        GameState = param.State;
        GameOptions.MusicOn = param.MusicOn;
        h.Form->OnDeactivate();
        EXPECT_EQ(h.P.Music.Playing, 0u) << "music stops when the program is left";
        EXPECT_FALSE(h.P.Keyboard.Acquired);
        // Loads are counted after leaving, so only the load made by the activation is compared.
        const size_t loads = h.P.Music.Loaded.size();
        h.Form->OnActivate();
        EXPECT_TRUE(h.P.Keyboard.Acquired);
        EXPECT_EQ(MouseMode, -1);
        if (param.Module) {
            ASSERT_EQ(h.P.Music.Loaded.size(), loads + 1);
            EXPECT_EQ(h.P.Music.Loaded.back(), h.Folder() + "/sound/" + param.Module);
            EXPECT_NE(h.P.Music.Playing, 0u);
        } else {
            EXPECT_EQ(h.P.Music.Loaded.size(), loads);
            EXPECT_EQ(h.P.Music.Playing, 0u);
        }
    }
}

// The frozen frame behind the pause and every dialog over the game (the
// high-score table behind the clear-table question) is still there after
// any number of display switches and restores.
TEST(Restore, TheFrozenFrameSurvivesEveryDisplayRebuild)
{
    enum TSetUp {
        Pause,
        QuitQuestion,
        NameEntry,
        ClearTableQuestion
    };
    enum TRebuild {
        AltEnterTwice,
        AltEnterThrice,
        LeaveFullScreenAndComeBack
    };
    // clang-format off
    const struct {
        const char* Name;
        TSetUp SetUp;
        TRebuild Rebuild;
        int32_t X, Y;   // a point the screen's own pieces leave uncovered
    } cases[] = {
        {"pause, Alt+Enter twice", Pause, AltEnterTwice, 20, 21},
        {"pause, Alt+Enter three times", Pause, AltEnterThrice, 20, 21},
        {"pause, Alt+Tab out of full screen and back", Pause, LeaveFullScreenAndComeBack, 20, 21},
        {"in-game exit question, Alt+Enter", QuitQuestion, AltEnterTwice, 20, 20},
        {"in-game exit question, out of full screen and back", QuitQuestion, LeaveFullScreenAndComeBack, 20, 20},
        {"name entry, Alt+Enter", NameEntry, AltEnterThrice, 20, 20},
        {"clear-table question, Alt+Enter", ClearTableQuestion, AltEnterTwice, 300, 130},
        {"clear-table question, out of full screen and back", ClearTableQuestion, LeaveFullScreenAndComeBack, 300,
         130},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Rows that leave full screen and come back need a full-screen harness; the Alt+Enter rows
        // start windowed.
        THarness h({c.Rebuild != LeaveFullScreenAndComeBack});
        h.Form->OnActivate();
        StartGame(h);
        h.Frames(5);
        switch (c.SetUp) {
        case Pause: h.Key('P'); break;
        case QuitQuestion:
            CurrentGame->Phase = PhasePlay;
            h.Key(VK_ESCAPE);
            break;
        case NameEntry:
            // The snapshot is taken before the state is set by hand, so the name-entry screen has
            // a frozen frame to draw over.
            TakeSnapshot();
            GameState = StateNameEntry;
            break;
        case ClearTableQuestion:
            GameState = StateHighScores;
            h.Frame();
            // Enter on the first high-score button opens the clear-table question over the table.
            HighScoreButtons->SetSelected(0);
            h.Key(VK_RETURN);
            break;
        }
        // One frame draws the set-up screen before the sample point is read.
        h.Frame();
        const int32_t state = GameState;
        const uint32_t frozen = h.Shown(c.X, c.Y);
        // The point must hold a picture, so that a blank rebuilt surface would show as a change.
        ASSERT_NE(frozen, 0u) << "the frozen frame has a picture at the point";
        switch (c.Rebuild) {
        case AltEnterTwice:
        case AltEnterThrice:
            for (int i = 0; i < (c.Rebuild == AltEnterTwice ? 2 : 3); ++i) {
                // Each Alt+Enter switches the display mode; the frozen frame must stay after each
                // switch, not only when the original mode is back.
                h.Key(VK_RETURN, true);
                h.Frame();
                EXPECT_EQ(h.Shown(c.X, c.Y), frozen) << "after switch " << i + 1;
            }
            break;
        case LeaveFullScreenAndComeBack:
            for (int i = 0; i < 2; ++i) {
                h.Form->OnDeactivate();
                // Minimizes counts across the loop, so the second trip out must minimise once
                // more.
                ASSERT_EQ(h.P.Display.Minimizes, i + 1);
                h.Form->OnRestore();
                h.Form->OnActivate();
                h.Frame();
                EXPECT_EQ(h.Shown(c.X, c.Y), frozen) << "after restore " << i + 1;
            }
            break;
        }
        // No rebuild may change the state the player was in.
        EXPECT_EQ(GameState, state);
    }
}

} // namespace
