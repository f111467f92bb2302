// zephyrion-replay FILE: plays a game record again and prints how it ended,
// next to how the recorded game said it ended. Exit status 0 when the game
// played again ends at the end of the record with the recorded score, stage
// and state hash; 1 when it does not; 2 when the file cannot be read; 3 when
// the record was made by another version of the rules than this build plays.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <string>

#include "record/Recorder.h"
#include "replay/ReplayEngine.h"

namespace {

const char* const Usage = "usage: zephyrion-replay [--events] RECORD\n"
                          "Plays a game record again without a display and prints how the game ends beside\n"
                          "how the record says it ended; exit status 0 when they agree, 1 when not, 2 when\n"
                          "the record cannot be read.\n"
                          "  --events    first count what the record holds, by kind\n"
                          "  --help      show this text and exit\n"
                          "  --version   show the version and exit\n";

} // namespace

int main(int argc, char** argv)
{
    bool listEvents = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("zephyrion-replay %s\n", ZEPHYRION_VERSION);
            return 0;
        }
        if (arg == "--events" && !listEvents) {
            listEvents = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "zephyrion-replay: unknown option '%s'\n%s", arg.c_str(), Usage);
            return 2;
        } else if (path) {
            std::fprintf(stderr, "zephyrion-replay: one record at a time\n%s", Usage);
            return 2;
        } else {
            path = argv[i];
        }
    }
    if (!path) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!record::LoadRecordFile(path, bytes)) {
        std::fprintf(stderr, "zephyrion-replay: cannot read %s\n", path);
        return 2;
    }
    if (listEvents) {
        // What the record holds, by kind ("note-<n>" for each kind of note).
        record::TGameRecord rec;
        if (record::DecodeRecord(bytes, rec) == record::TReadStatus::Ok) {
            static const char* const kinds[] = {"", "key", "seed", "phase", "clock", "mouse", "note"};
            std::map<std::string, int> counts;
            for (const record::TEvent& e : rec.Events) {
                const int kind = static_cast<int>(e.Kind);
                ++counts[kind == 6 ? "note-" + std::to_string(e.Value) : kinds[kind]];
            }
            for (const auto& [name, count] : counts)
                std::printf("events %s %d\n", name.c_str(), count);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    const replay::TReplayResult r = replay::PlayRecord(bytes.data(), bytes.size());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (r.Status == replay::TReplayStatus::BadRecord) {
        std::printf("status %s: %s\n", replay::ReplayStatusText(r.Status), record::ReadStatusText(r.Read));
        return 1;
    }
    if (r.Status == replay::TReplayStatus::OtherRules) {
        // Not a verdict on the game: this build cannot say how it ends.
        std::printf("status %s: %s\n", replay::ReplayStatusText(r.Status), r.Text.c_str());
        return 3;
    }
    std::printf("status %s\n", replay::ReplayStatusText(r.Status));
    std::printf("replayed score %" PRId32 " stage %u hash %016" PRIx64 " frames %" PRIu32 "\n", r.End.Score,
                r.End.Stage, r.End.Hash, r.Frames);
    std::printf("recorded score %" PRId32 " stage %u hash %016" PRIx64 "\n", r.Claimed.Score, r.Claimed.Stage,
                r.Claimed.Hash);
    std::printf("bytes %zu seconds %.3f\n", bytes.size(), seconds);
    return r.Status == replay::TReplayStatus::Ok && r.End == r.Claimed ? 0 : 1;
}
