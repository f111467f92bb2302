#include "web/GameSession.h"

#include <memory>

#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "main/Globals.h"
#include "main/Main.h"
#include "platform/App.h"
#include "platform/web/WebGame.h"
#include "platform/web/WebHost.h"
#include "record/Recorder.h"
#include "services/Options.h"

namespace {

std::vector<uint8_t> Pack;
std::unique_ptr<TForm1> Form;

} // namespace

bool StartWebGame(const std::vector<uint8_t>& pack, ITextRenderer* text, std::string& error)
{
    if (Form)
        return true;
    // A damaged pack is found before the loader sees it: the loader's own
    // complaint would end the program.
    error = CheckAssetPack(pack.data(), pack.size());
    if (!error.empty()) {
        error = "The game's pictures are damaged (" + error + ").";
        return false;
    }
    Pack = pack;
    WebUsePack(&Pack);
    WebUseText(text);
    OpenPlatform();
    // Every game is written down as it is played, as on the desktop.
    record::GameRecorder.Install(Platform);
    Platform.Display->SetTitle("Zephyrion");
    Form = std::make_unique<TForm1>();
    StartMainWindow(*Form);
    if (ConfigDamaged)
        WebHost::Post(R"({"type":"message","lasting":true,"text":"The stored settings (Config.cfg) are damaged: )"
                      R"(the game starts with its default settings and table. The damaged file is kept until )"
                      R"(the settings are next saved."})");
    RunMessageLoop(*Form);
    return true;
}

int32_t StepWebGame()
{
    if (!Form)
        return -1;
    const int32_t wait = WebStep();
    if (wait >= 0)
        return wait;
    // The game's Exit: the window goes as on the desktop, then the platform.
    Form->FormDestroy();
    Form.reset();
    record::GameRecorder.Uninstall();
    ClosePlatform();
    return -1;
}

std::string WebGameFacts()
{
    const TGame* game = CurrentGame;
    return "state " + std::to_string(GameState) + " game " + std::to_string(game ? 1 : 0) + " score " +
           std::to_string(game ? game->Score : 0) + " stage " + std::to_string(game ? game->Stage : 0) + " lives " +
           std::to_string(game ? game->Lives : 0) + " frame " + std::to_string(record::GameRecorder.Frame()) +
           " presents " + std::to_string(WebPresentCount());
}

const std::vector<uint8_t>& WebGameRecord() { return record::GameRecorder.LastRecord(); }
