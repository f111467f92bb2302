// The replay engine's figures:
// - seeking in a two-hour record (the longest a record may be): the
//   benchmarks' pilot plays through the shell's hooks on the fake clock (now
//   and then a late frame); whenever its last ship is lost the shell puts the
//   game back into play (a phase event, as the quit dialog's answer is), so
//   the world is busy for the whole two hours, and at the end it leaves
//   through the quit dialog. The record is opened, its keyframes made, and
//   then it seeks to frames spread over the whole game, in random order;
// - records checked per second, with one thread and with two, each thread
//   playing in a world of its own (as the score server's workers do), over
//   the records of tests/record/corpus.
//
//   bench_replay_engine [seconds per checking figure]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fakes/Fakes.h"
#include "game/Game.h"
#include "game/StateHash.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "platform/Random.h"
#include "record/Recorder.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "services/Options.h"

#include "TwoHourGame.h"

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::vector<uint8_t> TwoHourRecord()
{
    FakePlatform platform;
    TDirectDraw dd;
    BackBuffer = dd.CreateSurface(800, 600);
    SnapshotSurface = dd.CreateSurface(800, 600);
    InitSoundEffects();
    ConfigFileName = "/nonexistent-folder/Config.cfg"; // the record stays in memory
    record::GameRecorder.Install(Platform);
    std::vector<uint8_t> bytes = bench::PlayTwoHourGame(platform);
    record::GameRecorder.Uninstall();
    delete CurrentGame;
    CurrentGame = nullptr;
    CloseSoundEffects();
    dd.Release(BackBuffer);
    dd.Release(SnapshotSurface);
    return bytes;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;

    double t = Now();
    const std::vector<uint8_t> record = TwoHourRecord();
    const double made = Now() - t;
    if (record.empty()) {
        std::printf("the two-hour game was not recorded\n");
        return 1;
    }
    replay::TOpenError error;
    auto r = replay::TReplay::Open(record.data(), record.size(), &error);
    if (!r) {
        std::printf("the two-hour record does not open: %s\n", error.Text.c_str());
        return 1;
    }
    std::printf("two-hour record: %" PRIu32 " frames (%.1f minutes at 64 a second), %zu bytes, made in %.1f s\n",
                r->FrameCount(), r->FrameCount() / 3840.0, record.size(), made);

    t = Now();
    r->Index();
    const double indexed = Now() - t;
    r->Seek(r->FrameCount());
    const replay::TReplayResult whole = r->Result();
    std::printf("keyframes every %u frames: made in %.2f s (the whole game played once)\n",
                replay::TReplay::KeyframeInterval, indexed);

    uint32_t dice = 12345;
    std::vector<double> seeks;
    bool landed = true;
    int enemies = 0, shots = 0;
    for (int i = 0; i < 400; ++i) {
        dice = dice * 1103515245u + 12345u;
        const uint32_t frame = static_cast<uint32_t>((static_cast<uint64_t>(dice) * r->FrameCount()) >> 32);
        t = Now();
        r->Seek(frame);
        seeks.push_back(Now() - t);
        landed = landed && r->Where().Frame == frame;
        if (const TGame* g = r->Game(); g && g->Engine)
            for (const auto& e : g->Engine->Enemies)
                if (e) {
                    ++enemies;
                    shots += e->Gun ? GunShotSlots - e->Gun->FreeSlots() : 0;
                }
    }
    std::printf("the frames sought: %.1f enemy ships and %.1f of their shots on average\n",
                enemies / static_cast<double>(seeks.size()), shots / static_cast<double>(seeks.size()));
    std::printf("seek to any frame: median %.2f ms, slowest %.2f ms of %zu seeks in random order%s\n",
                Median(seeks) * 1e3, *std::max_element(seeks.begin(), seeks.end()) * 1e3, seeks.size(),
                landed ? "" : " (SOME LANDED ELSEWHERE)");
    r->Seek(r->FrameCount());
    const bool same = whole.Status == replay::TReplayStatus::Ok && whole.End == whole.Claimed &&
                      r->Result().Status == replay::TReplayStatus::Ok && r->Result().End == whole.End;
    std::printf("end after the seeks: %s\n", same ? "as recorded" : "NOT AS RECORDED");

    // Records checked per second: the corpus, over and over, on n threads.
    std::vector<std::vector<uint8_t>> corpus;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(ZEPHYRION_SOURCE_DIR) + "/tests/record/corpus")) {
        std::vector<uint8_t> bytes;
        if (record::LoadRecordFile(entry.path().string(), bytes))
            corpus.push_back(std::move(bytes));
    }
    uint64_t corpusFrames = 0;
    for (const auto& bytes : corpus)
        corpusFrames += replay::PlayRecord(bytes.data(), bytes.size()).Frames;
    std::printf("checking the %zu records of tests/record/corpus (%.0f frames each on average), %.0f s each:\n",
                corpus.size(), static_cast<double>(corpusFrames) / corpus.size(), seconds);
    double single = 0;
    for (unsigned threads : {1u, 2u}) {
        std::atomic<uint64_t> checked{0};
        std::atomic<bool> wrong{false};
        std::vector<std::thread> workers;
        const double start = Now();
        const std::clock_t cpuStart = std::clock();
        for (unsigned w = 0; w < threads; ++w)
            workers.emplace_back([&, w] {
                for (size_t i = w; Now() - start < seconds; ++i) {
                    const std::vector<uint8_t>& bytes = corpus[i % corpus.size()];
                    const replay::TReplayResult res = replay::PlayRecord(bytes.data(), bytes.size());
                    if (res.Status != replay::TReplayStatus::Ok || !(res.End == res.Claimed))
                        wrong = true;
                    ++checked;
                }
            });
        for (std::thread& w : workers)
            w.join();
        const double wall = Now() - start;
        const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
        const double perSecond = checked / wall;
        if (threads == 1)
            single = perSecond;
        // On a busy machine the workers wait for a core; the records checked
        // per second of processor time show what they cost each (the same for
        // one and two workers: nothing shared slows them).
        std::printf("  %u worker%s: %.1f records a second%s, %.1f a second of processor time (%.0f%% of a core "
                    "each)%s\n",
                    threads, threads == 1 ? " " : "s", perSecond,
                    threads == 1 ? "" : (" (" + std::to_string(perSecond / single).substr(0, 4) + "x)").c_str(),
                    checked / cpu, 100.0 * cpu / wall / threads, wrong ? ", SOME NOT AS RECORDED" : "");
    }
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    return same && landed ? 0 : 1;
}
