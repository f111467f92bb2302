// How long a game takes to play again from its record, and how large its
// record is. A scripted pilot plays on the fake clock (64 frames a second,
// now and then a late frame), dodging what comes down and firing, for ten
// minutes or until its last ship is lost (about seven minutes, at the third
// stage's command ship); the game is recorded through the shell's hooks, then
// played again from the record three times. The figures are also given for
// ten minutes at the same pace.
//
//   bench_replay [minutes]
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fakes/Fakes.h"
#include "game/Game.h"
#include "game/StateHash.h"
#include "graphics/AssetPack.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "platform/Random.h"
#include "record/Recorder.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "services/Options.h"

#include "Pilot.h"

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const int frames = static_cast<int>(minutes * 60 * 64);

    FakePlatform platform;
    TDirectDraw dd;
    BackBuffer = dd.CreateSurface(800, 600);
    SnapshotSurface = dd.CreateSurface(800, 600);
    InitSoundEffects();
    ConfigFileName = "/nonexistent-folder/Config.cfg"; // the record stays in memory
    record::GameRecorder.Install(Platform);

    platform.Clock.SetTicks(64 * 30);
    RandSeed = 20261210;
    GameState = StatePlaying;
    CurrentGame = NewRecordedGame();
    uint32_t dice = 7;
    int played = 0;
    for (int f = 1; GameState == StatePlaying; ++f, ++played) {
        dice = dice * 1103515245u + 12345u;
        platform.Clock.SetTicks(platform.Clock.TickIndex + ((dice >> 16) % 50 == 0 ? 2 : 1));
        if (f >= frames && CurrentGame->Phase == PhasePlay)
            CurrentGame->Phase = PhaseGameOver; // the pilot leaves through "Exit game?"
        bench::PilotKeys(*CurrentGame, f);
        RunRecordedFrame(BackBuffer);
    }
    const TGame& g = *CurrentGame;
    const record::TGameEnd real{g.Score, g.Stage, GameStateHash(g)};
    const std::vector<uint8_t> bytes = record::GameRecorder.LastRecord();
    std::printf("game: %d frames (%.1f minutes at 64 a second), stage %u, score %" PRId32 ", %s\n", played + 1,
                (played + 1) / 64.0 / 60.0, real.Stage, real.Score,
                g.Lives == 0 ? "the last ship lost" : "left through the quit dialog");
    std::printf("record: %zu bytes (%.0f bytes a minute)\n", bytes.size(), bytes.size() / ((played + 1) / 3840.0));

    double best = 1e9;
    bool same = true;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const replay::TReplayResult r = replay::PlayRecord(bytes.data(), bytes.size());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        same = same && r.Status == replay::TReplayStatus::Ok && r.End == real;
    }
    std::printf("replay: %.3f s best of 3 (%.1f us a frame), %s\n", best, best * 1e6 / (played + 1),
                same ? "same end as the game" : "A DIFFERENT END");
    std::printf("ten minutes at this pace: replay %.3f s, record %.0f bytes\n", best * 38400 / (played + 1),
                bytes.size() * 38400.0 / (played + 1));
    record::GameRecorder.Uninstall();
    delete CurrentGame;
    CurrentGame = nullptr;
    CloseSoundEffects();
    dd.Release(BackBuffer);
    dd.Release(SnapshotSurface);
    return same ? 0 : 1;
}
