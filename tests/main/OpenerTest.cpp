// Web addresses the browser could not open: the player is told, with the
// address to type; the About page shows the publisher's own address only.
#include <gtest/gtest.h>

#include <algorithm>

#include "Harness.h"
#include "graphics/DXCtrl.h"
#include "main/Screens.h"
#include "services/WebScores.h"

namespace {

// True only when some drawn text equals the given one exactly; a longer line that merely contains
// it does not count.
bool Drawn(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(Opener, AnAddressTheBrowserCannotOpenIsShownToType)
{
    // Each row is a screen, the index of its button in that screen's button collection, and a
    // function giving the address that button must ask the opener to open.
    const struct {
        const char* Name;
        int32_t State;
        int Item;
        std::string (*Address)();
    } buttons[] = {{"Web site", StateMainMenu, 4, WebSiteAddress},
                   {"World table", StateHighScores, 1, WorldTableAddress}};
    // Only a failed open should bring up the notice; an opener still running or done shows
    // nothing.
    const struct {
        TOpenStatus Status;
        bool Told;
    } ends[] = {{TOpenStatus::Failed, true}, {TOpenStatus::Running, false}, {TOpenStatus::Done, false}};
    for (const auto& b : buttons) {
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(b.Name) + " " + std::to_string(int(e.Status)));
            THarness h;
            h.SkipIntro();
            // The fake opener's status is set before the press, so the click sees the outcome
            // under test.
            h.P.Opener.Status = e.Status;
            GameState = b.State;
            h.Frame();
            TDDBtnCollection* list = b.State == StateMainMenu ? MainMenuButtons : HighScoreButtons;
            list->SetSelected(b.Item);
            h.Key(VK_RETURN);
            // Whatever the outcome, the address is asked for exactly once.
            ASSERT_EQ(h.P.Opener.Opened, std::vector<std::string>{b.Address()});
            // Texts from earlier frames are thrown away, so only the two frames after the click
            // are searched.
            h.TakeTexts();
            h.Frames(2);
            const auto texts = h.TakeTexts();
            EXPECT_EQ(Drawn(texts, b.Address()), e.Told);
            EXPECT_EQ(Drawn(texts, "Your web browser could not be started. Please open this address:"), e.Told);
            EXPECT_EQ(GameState, b.State);
            // The notice goes with the screen.
            h.Key(VK_ESCAPE);
            // Escape leaves the screen; coming back, the first frame's texts are dropped and the
            // second must not show the address.
            h.Frame();
            GameState = b.State;
            h.Frame();
            h.TakeTexts();
            h.Frame();
            EXPECT_FALSE(Drawn(h.TakeTexts(), b.Address()));
        }
    }
}

TEST(Opener, AboutPageShowsNoAddressWhenTheBuildSetNone)
{
    // Guards the next checks: with no publisher address built in, any drawn address would be one
    // that was never set.
    ASSERT_EQ(PublisherAddress(), "") << "the tests are built without a publisher's web site";
    THarness h;
    h.SkipIntro();
    GameState = StateHelpAbout;
    h.TakeTexts();
    h.Frame();
    const auto texts = h.TakeTexts();
    EXPECT_TRUE(Drawn(texts, "ZEPHYRION v.2.0"));
    EXPECT_FALSE(Drawn(texts, WebSiteAddress()));
    for (const std::string& t : texts)
        EXPECT_EQ(t.find("127.0.0.1"), std::string::npos) << t;
}

} // namespace
