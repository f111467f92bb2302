// What the questions open on, the name the player types and the table's mark
// of the entry just made: the places where a new player lost a score or the
// table to a key pressed in good faith.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "Harness.h"
#include "game/Game.h"
#include "graphics/DXCtrl.h"
#include "graphics/Draw.h"
#include "services/Options.h"

namespace {

// A finished game with this score waits in the name entry.
void FinishGameWith(THarness& h, int32_t score)
{
    GameState = StateMainMenu;
    h.Frame();
    MainMenuButtons->SetSelected(0);
    h.Key(VK_RETURN);
    h.Frame();
    ASSERT_EQ(GameState, StatePlaying);
    CurrentGame->Score = score;
    GoToState(StateNameEntry); // as the game over does
    h.Frame();
}

void Type(THarness& h, std::initializer_list<uint16_t> keys)
{
    for (uint16_t k : keys) {
        h.Key(k);
        h.Frame();
    }
}

// From the main menu into the high-score table, and its clear-table question.
void AskClearTable(THarness& h)
{
    GameState = StateMainMenu;
    h.Frame();
    MainMenuButtons->SetSelected(2);
    h.Key(VK_RETURN);
    h.Frame();
    ASSERT_EQ(GameState, StateHighScores);
    HighScoreButtons->SetSelected(0);
    h.Key(VK_RETURN);
    h.Frame();
    ASSERT_EQ(GameState, StateClearScoresConfirm);
}

TEST(Questions, NameEntryOpensOnOkAfterCancelOnTheClearTableQuestion)
{
    THarness h;
    h.SkipIntro();
    HiScores[HiScoreCount - 1].Score = 0;
    AskClearTable(h);
    h.Key(VK_RIGHT); // "Cancel"
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StateHighScores);

    FinishGameWith(h, 620);
    EXPECT_TRUE(OkCancelDialog->FirstSelected);
    NameEdit->Text.clear();
    NameEdit->Length = 0;
    Type(h, {'A', 'C', 'E', VK_SPACE, 'P', 'I', 'L', 'O', 'T'});
    ASSERT_EQ(GameState, StateNameEntry); // Space typed a space, it answered nothing
    EXPECT_TRUE(OkCancelDialog->FirstSelected);
    h.Key(VK_RETURN);
    EXPECT_EQ(GameState, StateSubmitConfirm);
    bool entered = false;
    for (const THiScores& e : HiScores)
        entered = entered || (e.Name == "Ace pilot" && e.Score == 620);
    EXPECT_TRUE(entered);
}

TEST(Questions, NameTakesDigitsHyphensAndSpaces)
{
    // clang-format off
    const struct {
        std::initializer_list<uint16_t> Keys;
        const char* Name;
    } cases[] = {
        {{'M', 'A', 'X', 189, '9', '9'}, "Max-99"},
        {{'M', 'A', 'X', 109, 105, 96}, "Max-90"},              // the keypad's minus and digits
        {{'0', '0', '7'}, "007"},
        {{VK_SPACE, 'A', VK_SPACE, VK_SPACE, 'B'}, "A b"},       // no leading or double space
        {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', '1'}, "Abcdefghij"}, // ten at most
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THarness h;
        h.SkipIntro();
        FinishGameWith(h, 620);
        NameEdit->Text.clear();
        NameEdit->Length = 0;
        Type(h, c.Keys);
        EXPECT_EQ(NameEdit->Text, c.Name);
        EXPECT_EQ(GameState, StateNameEntry);
    }
}

TEST(Questions, CountryFieldStillTakesLettersOnly)
{
    THarness h;
    h.SkipIntro();
    GameState = StateOptions;
    h.Frame();
    CountryEdit->Text.clear();
    CountryEdit->Length = 0;
    Type(h, {'D', '1', 189, 'E'});
    EXPECT_EQ(CountryEdit->Text, "De");
}

TEST(Questions, ThreeEntersNeverClearTheTable)
{
    THarness h;
    h.SkipIntro();
    HiScores[0] = THiScores{"Keep", 9000};
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        AskClearTable(h);
        EXPECT_FALSE(OkCancelDialog->FirstSelected);
        h.Key(VK_RETURN);
        EXPECT_EQ(GameState, StateHighScores);
        EXPECT_EQ(HiScores[0].Name, "Keep");
        // "Ok" chosen on purpose once does not make it the next opening answer.
        AskClearTable(h);
        h.Key(VK_LEFT);
        EXPECT_TRUE(OkCancelDialog->FirstSelected);
        h.Key(VK_ESCAPE);
        ASSERT_EQ(GameState, StateHighScores);
    }
}

TEST(Questions, EachQuestionOpensOnItsOwnAnswer)
{
    // A question never seen in this run opens on its safe answer, whatever
    // another question was last answered with; one seen opens on its own
    // last answer.
    const struct {
        int32_t State;
        bool Safe; // true: "Yes"
    } questions[] = {{StateExitConfirm, true},
                     {StateQuitGameConfirm, true},
                     {StateSubmitConfirm, true},
                     {StateSubmitRetry, true}};
    for (const auto& q : questions) {
        for (const auto& other : questions) {
            if (other.State == q.State)
                continue;
            SCOPED_TRACE(std::to_string(q.State) + " after " + std::to_string(other.State));
            THarness h;
            h.SkipIntro();
            GoToState(other.State);
            h.Frame();
            EXPECT_EQ(YesNoDialog->FirstSelected, other.Safe);
            h.Key(other.Safe ? VK_RIGHT : VK_LEFT); // the other answer
            h.Frame();
            GameState = StateMainMenu;
            h.Frame();
            GoToState(q.State);
            h.Frame();
            EXPECT_EQ(YesNoDialog->FirstSelected, q.Safe);
            h.Key(q.Safe ? VK_RIGHT : VK_LEFT);
            GameState = StateMainMenu;
            h.Frame();
            GoToState(q.State);
            h.Frame();
            EXPECT_EQ(YesNoDialog->FirstSelected, !q.Safe) << "its own last answer";
        }
    }
}

TEST(Questions, PointerRestingOverCancelDoesNotChooseItUntilItMoves)
{
    THarness h;
    h.SkipIntro();
    h.MoveMouse(480, 360); // over "Cancel"
    FinishGameWith(h, 620);
    h.Frames(3);
    EXPECT_TRUE(OkCancelDialog->FirstSelected);
    h.MoveMouse(481, 360);
    h.Frame();
    EXPECT_FALSE(OkCancelDialog->FirstSelected);
    h.MoveMouse(300, 360); // over "Ok"; a click there answers Ok
    h.ClickHere();
    EXPECT_EQ(GameState, StateSubmitConfirm);
}

// The rows of the table drawn in the fresh entry's colour, by their text.
std::vector<std::string> FreshTexts(THarness& h)
{
    h.TakeTexts();
    h.Frame();
    std::vector<std::string> fresh;
    for (const auto& c : h.P.Text.Calls)
        if (c.Color == ColorFreshEntry)
            fresh.push_back(c.Text);
    return fresh;
}

TEST(Questions, EntryJustMadeIsMarkedUntilTheTableIsLeft)
{
    THarness h;
    h.SkipIntro();
    ResetHiScores();
    for (int i = 0; i < HiScoreCount; ++i)
        HiScores[i] = THiScores{"P" + std::to_string(i), 1000 - 100 * i};
    FinishGameWith(h, 650);
    NameEdit->Text.clear();
    NameEdit->Length = 0;
    Type(h, {'N', 'E', 'W'});
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StateSubmitConfirm);
    h.Key('N');
    ASSERT_EQ(GameState, StateMainMenu); // "N" leaves the send question for the menu
    // The table reached through "No" on the send question shows the mark too.
    GoToState(StateSubmitConfirm);
    h.Frame();
    h.Key(VK_RIGHT);
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StateHighScores);
    EXPECT_EQ(FreshTexts(h), std::vector<std::string>{}) << "left through the menu: no mark";
}

TEST(Questions, FreshEntryLitOnTheTableAfterTheSendQuestion)
{
    THarness h;
    h.SkipIntro();
    for (int i = 0; i < HiScoreCount; ++i)
        HiScores[i] = THiScores{"P" + std::to_string(i), 1000 - 100 * i};
    FinishGameWith(h, 650);
    NameEdit->Text.clear();
    NameEdit->Length = 0;
    Type(h, {'N', 'E', 'W'});
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StateSubmitConfirm);
    h.Key(VK_RIGHT);
    h.Key(VK_RETURN); // "No": the table
    ASSERT_EQ(GameState, StateHighScores);
    EXPECT_EQ(FreshTexts(h), (std::vector<std::string>{">", "5", "New", "650"}));
    h.Frames(3);
    EXPECT_EQ(FreshTexts(h).size(), 4u);
    h.Key(VK_ESCAPE);
    ASSERT_EQ(GameState, StateMainMenu);
    h.Frame();
    GameState = StateHighScores;
    EXPECT_EQ(FreshTexts(h), std::vector<std::string>{});
}

} // namespace
