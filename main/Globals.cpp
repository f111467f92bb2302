// The shell's own state: which screen is up and the running game.
#include "main/Globals.h"

#include "services/Options.h"

// The program starts on the intro, which ResetShellState sets again for each new main window.
int32_t GameState = StateIntro;
TGame* CurrentGame = nullptr;
uint32_t AnimCounter = 0;
bool ExitConfirmed = false;
int FreshHiScore = -1;
std::string RecordToWatch;

// FreshHiScore and RecordToWatch keep their values across this reset.
void ResetShellState()
{
    GameState = StateIntro;
    CurrentGame = nullptr;
    AnimCounter = 0;
    ExitConfirmed = false;
    ResetInputState();
    GameOptions = TOptions{};
}

// States left out, such as StatePaused, StateNameEntry and the questions over a game, give no
// module, so whatever music is playing goes on.
std::optional<TMusicModule> StateModule(int32_t state)
{
    switch (state) {
    case StateIntro:
    case StateMainMenu:
    case StateOptions:
    case StateHighScores:
    case StateHelpOverview:
    case 6:
    case StateExitConfirm:
    case StateClearScoresConfirm:
    case 9:
    case 10:
        return TMusicModule::Menus;
    case StatePlaying:
    case 11:
    case StateWatching:
        return TMusicModule::Play;
    default:
        return std::nullopt;
    }
}
