// The viewer's seeks: how long it takes to show any frame of a record the way
// the viewer shows it (the replay engine goes there, then the frame is drawn),
// from a frame far away, in a two-hour record (the longest a record may be)
// or a record file given. Seeks go to frames spread over the whole record, in
// an order that jumps back and forth by up to the whole record: the timeline's
// clicks, 10 s back and forward, back to the start.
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

#include "TwoHourGame.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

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
        bytes = bench::PlayTwoHourGame(platform);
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
    std::printf("seek to any frame, drawn: median %.2f ms, worst %.2f ms (to frame %u), %zu seeks\n",
                times[times.size() / 2] * 1e3, worst * 1e3, worstTo, times.size());
    // 10 s back and forward from everywhere, as the keys do.
    double worstSkip = 0;
    for (uint32_t at = 1; at + ViewerSkipFrames < last; at += last / 50) {
        viewer.SeekTo(at + ViewerSkipFrames);
        start = Clock::now();
        viewer.Skip(-int32_t(ViewerSkipFrames));
        viewer.Skip(int32_t(ViewerSkipFrames));
        worstSkip = std::max(worstSkip, Seconds(start) / 2);
    }
    std::printf("10 s back or forward, drawn: worst %.2f ms\n", worstSkip * 1e3);

    record::GameRecorder.Uninstall();
    delete CurrentGame;
    CurrentGame = nullptr;
    CloseSoundEffects();
    dd.Release(BackBuffer);
    dd.Release(SnapshotSurface);
    return 0;
}
