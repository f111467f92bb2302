#include "main/GameRecording.h"

#include "game/Game.h"
#include "game/Rules.h"
#include "game/StateHash.h"
#include "graphics/AssetPack.h"
#include "main/Globals.h"
#include "main/Viewer.h"
#include "platform/Files.h"
#include "platform/InputState.h"
#include "platform/Random.h"
#include "record/Recorder.h"
#include "services/DXSounds.h"
#include "services/FMOD.h"
#include "services/Options.h"

using record::GameRecorder;

namespace {

// The game's sounds, music and pointer, on the program's own services.
class TShellOutput : public IWorldOutput {
public:
    void Effect(int32_t x, int32_t y, int32_t id) override { PlaySoundEffect(x, y, id); }
    void Wave(int32_t id) override { PlayWave(id); }
    void StopMusic() override { ::StopMusic(); }
    void MenuMusic() override { PlayMusic(TMusicModule::Menus); }
    void ShowCursor(bool show) override
    {
        if (Platform.Display)
            Platform.Display->ShowCursor(show);
    }
    void HoldCursor() override
    {
        // Keep the system cursor away from the window's edges while the mouse
        // flies; while another program is in front the pointer is the player's.
        if (MouseMode != 0 && FormActive != 0 && Platform.Display) {
            int32_t left = 0, top = 0;
            Platform.Display->GetWindowPos(left, top);
            Platform.Display->SetCursorPos(left + 200, top + 200);
        }
    }
};

TShellOutput ShellOutput;

} // namespace

TWorldIo ShellWorldIo()
{
    TWorldIo io;
    io.Clock = Platform.Clock;
    io.Keyboard = KeyboardState;
    io.Mouse = Platform.Mouse;
    io.MouseState = MouseState;
    io.Seed = &RandSeed;
    io.Text = Platform.Text;
    io.Sheets = {GameSheets, MenuSheets, FlippedShotSheets};
    io.Output = &ShellOutput;
    io.TableEntry = &HiScores[HiScoreCount - 1].Score;
    return io;
}

TGame* NewRecordedGame()
{
    GameRecorder.StartGame(GameRulesVersion);
    GameRecorder.BeginFrame(KeyboardState, RandSeed, PhaseSettle);
    TGame* game = new TGame(ShellWorldIo());
    GameRecorder.EndFrame(RandSeed, game->Phase);
    return game;
}

void RunRecordedFrame(TSurface* target)
{
    TGame* game = CurrentGame;
    if (!game)
        return;
    game->Io = ShellWorldIo(); // the platform's services may have been replaced since
    GameRecorder.BeginFrame(KeyboardState, RandSeed, game->Phase);
    game->UpdateAndDraw(target);
    GameRecorder.EndFrame(RandSeed, game->Phase);
    if (target)
        DumpFrame(*target, "play", GameRecorder.Frame() - 1);
    LeaveFinishedGame(*game);
    // The game-over display has run out: the game is over and its record done.
    if (GameState == StatePlaying || !GameRecorder.GameOpen())
        return;
    if (GameRecorder.FinishGame({game->Score, game->Stage, GameStateHash(*game)}))
        record::SaveRecordFile(RecordFilePath(), GameRecorder.LastRecord());
    else
        Files().Remove(RecordFilePath()); // too long to keep: no older game's record stands in for it
}

void LeaveFinishedGame(const TGame& game)
{
    switch (game.Exit) {
    case TGameExit::None: break;
    case TGameExit::MainMenu: GameState = StateMainMenu; break;
    case TGameExit::NameEntry:
        // The name is asked over the game's last frame.
        TakeSnapshot();
        GoToState(StateNameEntry);
        break;
    }
}

void NoteForRecord(record::TNote note)
{
    GameRecorder.Note(note);
}

const std::vector<uint8_t>* FinishedGameRecord(int32_t score)
{
    const std::vector<uint8_t>& last = GameRecorder.LastRecord();
    record::TGameRecord game;
    if (last.empty() || record::DecodeRecord(last, game) != record::TReadStatus::Ok || game.End.Score != score)
        return nullptr;
    return &last;
}

std::string RecordFilePath()
{
    const size_t slash = ConfigFileName.rfind('/');
    return (slash == std::string::npos ? std::string() : ConfigFileName.substr(0, slash + 1)) +
           record::RecordFileName;
}
