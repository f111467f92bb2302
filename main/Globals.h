// The shell's own state: which screen is up, the running game, and what the
// shell does for the widgets and the services. What the lower layers share
// lives with them: the input state in platform/InputState.h, the frame's
// surfaces in graphics/Frame.h (both included here for the shell's files).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/Frame.h"
#include "platform/DDraw.h"
#include "platform/InputState.h"
#include "services/FMOD.h"

class TGame;

// Application states (what a frame shows and what input means).
enum : int32_t {
    StateIntro = 0,
    StateMainMenu = 1,
    StatePlaying = 2,
    StateOptions = 3,
    StateHighScores = 4,
    StateHelpOverview = 5,
    StateExitConfirm = 7,
    StateClearScoresConfirm = 8,
    StateBossKeyCapture = 31,
    StatePaused = 33,
    StateNameEntry = 34,
    StateSubmitConfirm = 35,
    StateQuitGameConfirm = 36,
    StateSubmitRetry = 38,
    StateSubmitting = 39,
    StateHelpBonuses = 51,
    StateHelpControls = 52,
    StateHelpAbout = 53,
    StateWatching = 60, // the viewer of a recorded game, or why one cannot be watched
};

// The module that belongs to a state: the menus' or the game's; the dialogs
// over a game keep whatever plays (none).
std::optional<TMusicModule> StateModule(int32_t state);

extern int32_t GameState;
extern TGame* CurrentGame;   // none before the first game
extern uint32_t AnimCounter; // intro and bonus-page animation counter
extern bool ExitConfirmed;
// The table's place of the entry just made, marked until the table is left
// (none: -1).
extern int FreshHiScore;

// GameState := state; a question comes up on its own answer (the main
// window's OpenQuestion).
void GoToState(int32_t state);

// A record named on the command line: the program opens the viewer on it
// and ends when it is left (empty: the game starts as usual).
extern std::string RecordToWatch;

// The shell's state above, the input state and the options as at the
// program's start: each new main window starts from it (the window is the
// program; tests make one window after another).
void ResetShellState();

// The state machine's handler of a confirmed choice.
void ApplyMenuChoice();

// The finished game's score goes into the table under the typed name.
void InsertFinishedGame();

// The frozen frame behind pause and the questions: taken from the back buffer,
// and striped for pause.
void TakeSnapshot();
void StripeSnapshot();
