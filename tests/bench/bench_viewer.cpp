// The viewer's seeks: how long it takes to show any frame of a record, the
// way the viewer shows it (the replay engine goes there, then the frame is
// drawn), from a frame far away. The record is a game the benchmark's pilot
// plays on the fake clock through the shell's hooks (dodging and firing, as in
// bench_replay, until its last ship is lost), or a record file given. Seeks go
// to frames spread over the whole record, in an order that jumps back and
// forth; the cost of a seek grows with the frames played again, so the figure
// for the longest record (two hours, 460,800 frames) is also given from the
// measured cost per frame played again.
//
//   bench_viewer [record file]
//   bench_viewer --write FILE   (also keeps the pilot's record in FILE)
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/Fakes.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "main/Viewer.h"
#include "platform/Random.h"
#include "record/GameRecord.h"
#include "record/Recorder.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "services/Options.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// Objects whose box, moved down by up to 250 pixels, would cross the ship's
// column after a sideways move of dx steps (the pilot of bench_replay).
int Danger(const TGame& g, int dx)
{
    const int left = std::clamp(g.Ship->X + 6 * dx * 4, 0, 734) - 12;
    const int right = left + ShipWidth + 24;
    const int top = g.Ship->Y - 250, bottom = g.Ship->Y + ShipHeight;
    int danger = 0;
    auto box = [&](int x, int y, int w, int h, int weight) {
        if (x < right && x + w > left && y < bottom && y + h > top)
            danger += weight;
    };
    auto shots = [&](const TGunner& gun) {
        for (const auto& s : gun.Shots)
            if (s)
                box(s->RoundX(), s->RoundY(), 16, 16, 3);
    };
    for (const auto& e : g.Engine->Enemies)
        if (e) {
            shots(*e->Gun);
            box(e->X, e->Y, EnemySize[e->Kind].W, EnemySize[e->Kind].H, 2);
        }
    if (g.Engine->Boss) {
        shots(*g.Engine->Boss->Gun);
        box(g.Engine->Boss->X, g.Engine->Boss->Y, BossSize[g.Engine->Boss->Kind].W,
            BossSize[g.Engine->Boss->Kind].H, 5);
    }
    for (const auto& a : g.Asteroids)
        if (a)
            box(a->X, a->Y, AsteroidSize[a->Kind].W, AsteroidSize[a->Kind].H, 4);
    return danger;
}

std::vector<uint8_t> PilotsGame(FakePlatform& platform)
{
    platform.Clock.SetTicks(64 * 30);
    RandSeed = 20261210;
    GameState = StatePlaying;
    CurrentGame = NewRecordedGame();
    uint32_t dice = 7;
    for (int f = 1; GameState == StatePlaying; ++f) {
        dice = dice * 1103515245u + 12345u;
        platform.Clock.SetTicks(platform.Clock.TickIndex + ((dice >> 16) % 50 == 0 ? 2 : 1));
        const TGame& g = *CurrentGame;
        int best = 0, bestDanger = 1 << 30;
        const int sweep = (f / 300) % 2 ? 1 : -1;
        for (int dx : {0, sweep, -sweep}) {
            const int d = Danger(g, dx) * 10 + (dx == sweep ? 0 : 1);
            if (d < bestDanger) {
                bestDanger = d;
                best = dx;
            }
        }
        std::memset(KeyboardState, 0, sizeof KeyboardState);
        KeyboardState[DIK_LCONTROL] = 0x80;
        KeyboardState[DIK_DOWN] = 0x80;
        if (best < 0)
            KeyboardState[DIK_LEFT] = 0x80;
        if (best > 0)
            KeyboardState[DIK_RIGHT] = 0x80;
        if (f % 700 == 0)
            KeyboardState[DIK_SPACE] = 0x80;
        RunRecordedFrame(BackBuffer);
    }
    return record::GameRecorder.LastRecord();
}

} // namespace

int main(int argc, char** argv)
{
    FakePlatform platform;
    TDirectDraw dd;
    BackBuffer = dd.CreateSurface(800, 600);
    SnapshotSurface = dd.CreateSurface(800, 600);
    InitSoundEffects();
    ConfigFileName = "/nonexistent-folder/Config.cfg"; // the record stays in memory
    record::GameRecorder.Install(Platform);

    std::vector<uint8_t> bytes;
    const bool write = argc == 3 && std::string(argv[1]) == "--write";
    if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    } else {
        bytes = PilotsGame(platform);
        if (write)
            std::ofstream(argv[2], std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    TViewer viewer;
    std::string error;
    auto start = Clock::now();
    if (!viewer.Open(bytes, error)) {
        std::fprintf(stderr, "bench_viewer: %s\n", error.c_str());
        return 1;
    }
    const double open = Seconds(start);
    const uint32_t last = viewer.LastFrame();
    std::printf("record: %u frames of play (%.1f minutes), %zu bytes; opened (read, played through once for the "
                "timeline's marks, first frame drawn) in %.3f s\n",
                last, last / 64.0 / 60.0, bytes.size(), open);

    // Seeks to 40 frames spread over the record, alternately near the end and
    // near the start, so that most go backwards a long way.
    std::vector<double> times;
    double worst = 0;
    uint32_t worstTo = 0;
    for (int i = 0; i < 40; ++i) {
        const uint32_t share = (i % 2 ? 40 - i : i) * last / 40;
        const uint32_t to = std::clamp<uint32_t>(share + 1, 1, last);
        start = Clock::now();
        viewer.SeekTo(to);
        const double t = Seconds(start);
        times.push_back(t);
        if (t > worst) {
            worst = t;
            worstTo = to;
        }
    }
    std::sort(times.begin(), times.end());
    // What one frame played again costs, from a play-through without drawing.
    auto replay = replay::TReplay::Open(bytes.data(), bytes.size());
    start = Clock::now();
    replay->RunToEnd();
    const double perFrame = Seconds(start) / (last + 1);
    std::printf("seek to any frame: median %.1f ms, worst %.1f ms (to frame %u), %zu seeks\n",
                times[times.size() / 2] * 1e3, worst * 1e3, worstTo, times.size());
    std::printf("one frame played again, not drawn: %.2f us\n", perFrame * 1e6);
    // The worst seek plays the record again from its start, or from the
    // engine's nearest copy when it keeps them: a two-hour record costs at
    // most this many frames more.
    std::printf("two hours (460800 frames): a seek that plays the whole record again at this cost: %.0f ms\n",
                perFrame * 460800 * 1e3);

    record::GameRecorder.Uninstall();
    delete CurrentGame;
    CurrentGame = nullptr;
    CloseSoundEffects();
    dd.Release(BackBuffer);
    dd.Release(SnapshotSurface);
    return 0;
}
