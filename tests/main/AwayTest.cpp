// The player going to another program: play stops at once and waits behind
// the pause screen; the menus and the questions stay as they were.
#include <gtest/gtest.h>

#include "Harness.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/DXCtrl.h"

namespace {

TEST(Away, LosingTheFocusPausesPlayOnly)
{
    const struct {
        int32_t Before;
        int32_t After;
    } cases[] = {{StatePlaying, StatePaused}, {StatePaused, StatePaused}, {StateQuitGameConfirm, StateQuitGameConfirm}, {StateMainMenu, StateMainMenu}, {StateNameEntry, StateNameEntry}, {StateOptions, StateOptions}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Before);
        MenuHarness h;
        GameState = c.Before;
        h.Frames(2);
        h.Form->OnDeactivate();
        EXPECT_EQ(GameState, c.After);
        EXPECT_EQ(h.P.Display.Minimizes, 0) << "a window is not minimised";
    }
}

TEST(Away, PlayStaysStoppedUntilThePlayerResumes)
{
    MenuHarness h;
    GameState = StatePlaying;
    h.Frames(3);
    const uint32_t distance = CurrentGame->Distance;
    h.Form->OnDeactivate();
    h.Frames(20);
    h.Form->OnActivate();
    h.Frames(20);
    EXPECT_EQ(GameState, StatePaused);
    EXPECT_EQ(CurrentGame->Distance, distance) << "the game moved on while the player was away";
    // The pause screen: the stripes over the frozen frame.
    EXPECT_EQ(h.Shown(5, 0), GameSheetColor(SheetPauseStripe));
    h.Key('P');
    h.Frames(3);
    EXPECT_EQ(GameState, StatePlaying);
    EXPECT_NE(CurrentGame->Distance, distance);
}

} // namespace
