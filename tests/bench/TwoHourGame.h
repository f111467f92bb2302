// A two-hour game (the longest a record may be), played by the benchmarks'
// pilot through the shell's hooks on the fake clock: whenever its last ship
// is lost the game is put back into play (a phase event, as the quit dialog's
// answer "No" is), and near the end it leaves through the quit dialog. The
// recorder must be installed; the record is returned.
#pragma once
#include <cstdint>
#include <vector>

#include "fakes/Fakes.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "platform/Random.h"
#include "record/Recorder.h"

#include "Pilot.h"

namespace bench {

inline std::vector<uint8_t> PlayTwoHourGame(FakePlatform& platform)
{
    platform.Clock.SetTicks(64 * 30);
    RandSeed = 20261212;
    GameState = StatePlaying;
    CurrentGame = NewRecordedGame();
    // The game-over display lasts 2 s (128 frames): the last ones are left for it.
    const uint32_t leaveAt = record::MaxFrames - 400;
    uint32_t dice = 7;
    for (uint32_t f = 1; GameState == StatePlaying; ++f) {
        dice = dice * 1103515245u + 12345u;
        platform.Clock.SetTicks(platform.Clock.TickIndex + ((dice >> 16) % 50 == 0 ? 2 : 1));
        if (f < leaveAt && CurrentGame->Phase == PhaseGameOver)
            CurrentGame->Phase = PhasePlay;
        if (f >= leaveAt && CurrentGame->Phase == PhasePlay)
            CurrentGame->Phase = PhaseGameOver;
        PilotKeys(*CurrentGame, static_cast<int>(f));
        RunRecordedFrame(nullptr);
    }
    return record::GameRecorder.LastRecord();
}

} // namespace bench
