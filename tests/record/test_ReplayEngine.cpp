// The replay engine: the corpus of real records (tests/record/corpus) ends
// exactly as recorded; a replay steps, copies, goes back and seeks to the
// same worlds as one played straight through; several replays, interleaved
// or on threads, end as each alone; a record of other rules is answered as
// such; and the record's checksum is the standard CRC-32.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game/Game.h"
#include "game/Rules.h"
#include "game/StateHash.h"
#include "record/GameRecord.h"
#include "record/Recorder.h"
#include "replay/ReplayEngine.h"

using namespace replay;

namespace {

const std::string CorpusFolder = std::string(ZEPHYRION_SOURCE_DIR) + "/tests/record/corpus/";

std::vector<uint8_t> Corpus(const std::string& name)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(record::LoadRecordFile(CorpusFolder + name, bytes)) << name;
    return bytes;
}

std::unique_ptr<TReplay> OpenCorpus(const std::string& name)
{
    const std::vector<uint8_t> bytes = Corpus(name);
    TOpenError error;
    auto replay = TReplay::Open(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(replay) << name << ": " << error.Text;
    return replay;
}

uint64_t HashNow(const TReplay& r) { return r.Game() ? GameStateHash(*r.Game()) : 0; }

// The world's fingerprint at each of the frames, played straight through.
std::map<uint32_t, uint64_t> HashesAlone(const std::string& name, const std::set<uint32_t>& frames)
{
    std::map<uint32_t, uint64_t> out;
    auto r = OpenCorpus(name);
    for (uint32_t f : frames) {
        r->Run(f - r->Where().Frame);
        out[f] = HashNow(*r);
    }
    return out;
}

} // namespace

// Every record of the corpus, on every build: the real games (late frames
// and a pause, a display switch, a minimise), one of them as the first record
// format wrote it, and the two scripted replays' games, the short one to the
// first command ship's stage and the long one past two command ships.
TEST(RecordCorpus, EveryRecordEndsExactlyAsRecorded)
{
    struct TCase {
        const char* Name;
        int32_t Score;
        uint8_t Stage;
        uint32_t Frames;
        bool MeetsCommandShip;
    };
    // clang-format off
    const TCase cases[] = {
        {"real-late-frames-and-a-pause.rec",         60,    1, 1057,   false},
        {"format1-late-frames-and-a-pause.rec",      60,    1, 1057,   false},
        {"real-display-switch.rec",                  100,   1, 969,    false},
        {"real-minimise-restore.rec",                50,    1, 862,    false},
        {"scripted-20261210.rec",                    2500,  3, 18766,  true},
        {"scripted-long-7.rec",                      37140, 9, 163805, true},
    };
    // clang-format on
    std::set<std::string> listed;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        listed.insert(c.Name);
        auto r = OpenCorpus(c.Name);
        ASSERT_TRUE(r);
        bool commandShip = false;
        while (!r->Where().AtEnd) {
            r->Run(1);
            commandShip = commandShip || (r->Game() && r->Game()->Engine && r->Game()->Engine->Boss);
        }
        const TReplayResult result = r->Result();
        EXPECT_EQ(result.Status, TReplayStatus::Ok) << result.Text << " at " << result.DivergedAt;
        EXPECT_EQ(result.End, result.Claimed);
        EXPECT_EQ(result.End.Score, c.Score);
        EXPECT_EQ(result.End.Stage, c.Stage);
        EXPECT_EQ(result.Frames, c.Frames);
        EXPECT_EQ(commandShip, c.MeetsCommandShip);
    }
    // Nothing in the corpus goes unplayed.
    for (const auto& entry : std::filesystem::directory_iterator(CorpusFolder))
        EXPECT_TRUE(listed.count(entry.path().filename().string())) << entry.path() << " is not in the table above";
}

// The checksum is the standard CRC-32 (reflected, 0xEDB88320, inverted on the
// way in and out): its known answer, and a stored record whose checksum was
// made by another implementation (Python's zlib) reads back.
TEST(RecordCorpus, TheChecksumIsTheStandardCrc32)
{
    const char* check = "123456789";
    EXPECT_EQ(record::Crc32(reinterpret_cast<const uint8_t*>(check), 9), 0xCBF43926u);
    EXPECT_EQ(record::Crc32(nullptr, 0), 0u);
    const uint8_t zero = 0;
    EXPECT_EQ(record::Crc32(&zero, 1), 0xD202EF8Du);

    const std::vector<uint8_t> stored = Corpus("format1-late-frames-and-a-pause.rec");
    ASSERT_EQ(stored.size(), 1233u);
    uint32_t crc = 0;
    std::memcpy(&crc, stored.data() + stored.size() - 4, 4);
    EXPECT_EQ(crc, 0x16A6503Bu);
    record::TGameRecord rec;
    ASSERT_EQ(record::DecodeRecord(stored, rec), record::TReadStatus::Ok);
    // A record of the first format does not name its rules: rules 1.
    EXPECT_EQ(rec.Rules, 1u);
    EXPECT_EQ(rec.Frames, 1057u);
    // Written again it is the same game in today's format, with its rules named.
    const std::vector<uint8_t> again = record::EncodeRecord(rec);
    EXPECT_EQ(again[4], record::RecordVersion);
    record::TGameRecord back;
    ASSERT_EQ(record::DecodeRecord(again, back), record::TReadStatus::Ok);
    EXPECT_EQ(back.Events, rec.Events);
    EXPECT_EQ(back.Rules, 1u);
}

// A record of other rules is neither played nor called altered, everywhere
// the engine answers.
TEST(ReplayEngine, ARecordOfOtherRulesGetsAClearAnswer)
{
    record::TGameRecord rec;
    ASSERT_EQ(record::DecodeRecord(Corpus("real-minimise-restore.rec"), rec), record::TReadStatus::Ok);
    rec.Rules = GameRulesVersion + 1;
    const std::vector<uint8_t> bytes = record::EncodeRecord(rec);
    const std::string text = "made by rules " + std::to_string(GameRulesVersion + 1) + ", this build plays rules " +
                             std::to_string(GameRulesVersion);

    TOpenError error;
    EXPECT_FALSE(TReplay::Open(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(error.Status, TReplayStatus::OtherRules);
    EXPECT_EQ(error.RecordRules, GameRulesVersion + 1);
    EXPECT_EQ(error.BuildRules, GameRulesVersion);
    EXPECT_EQ(error.Text, text);

    const TReplayResult r = PlayRecord(bytes.data(), bytes.size());
    EXPECT_EQ(r.Status, TReplayStatus::OtherRules);
    EXPECT_EQ(r.Text, text);
    EXPECT_EQ(r.Claimed, rec.End);

    // A damaged record is still a bad record, whatever rules it names.
    std::vector<uint8_t> damaged = bytes;
    damaged[damaged.size() / 2] ^= 0x40;
    EXPECT_EQ(PlayRecord(damaged.data(), damaged.size()).Status, TReplayStatus::BadRecord);
}

// The game ends at the record's last frame, not before and not after; a
// record that goes on after the game ended does not fit it, exactly there.
TEST(ReplayEngine, TheGameEndsAtTheRecordsLastFrame)
{
    for (const char* name : {"real-display-switch.rec", "scripted-20261210.rec"}) {
        SCOPED_TRACE(name);
        auto r = OpenCorpus(name);
        ASSERT_TRUE(r);
        const uint32_t frames = r->FrameCount();
        EXPECT_EQ(r->Run(frames - 1), frames - 1);
        EXPECT_FALSE(r->Where().Ended);
        EXPECT_FALSE(r->Where().AtEnd);
        EXPECT_EQ(r->Run(1), 1u);
        EXPECT_TRUE(r->Where().Ended);
        EXPECT_TRUE(r->Where().AtEnd);
        EXPECT_EQ(r->Run(5), 0u); // nothing after the end
        EXPECT_EQ(r->Where().Frame, frames);
        EXPECT_EQ(r->Status(), TReplayStatus::Ok);

        record::TGameRecord longer;
        ASSERT_EQ(record::DecodeRecord(Corpus(name), longer), record::TReadStatus::Ok);
        longer.Frames += 1;
        const TReplayResult on = PlayRecord(longer);
        EXPECT_EQ(on.Status, TReplayStatus::Diverged);
        EXPECT_EQ(on.DivergedAt, frames);
        EXPECT_EQ(on.Frames, frames);

        record::TGameRecord shorter;
        ASSERT_EQ(record::DecodeRecord(Corpus(name), shorter), record::TReadStatus::Ok);
        while (!shorter.Events.empty() && shorter.Events.back().Frame >= shorter.Frames - 1)
            shorter.Events.pop_back();
        shorter.Frames -= 1;
        EXPECT_EQ(PlayRecord(shorter).Status, TReplayStatus::Unfinished);
    }
}

// Two records played interleaved, frame by frame, in one process: each
// world is at every frame what it is when played alone.
TEST(ReplayEngine, InterleavedReplaysEndAsEachAlone)
{
    const std::set<uint32_t> frames = {1, 2, 700, 5000, 12000, 18766};
    const auto aloneA = HashesAlone("scripted-20261210.rec", frames);
    const auto aloneB = HashesAlone("scripted-long-7.rec", frames);
    auto a = OpenCorpus("scripted-20261210.rec");
    auto b = OpenCorpus("scripted-long-7.rec");
    ASSERT_TRUE(a && b);
    std::map<uint32_t, uint64_t> seenA, seenB;
    for (uint32_t f = 1; f <= *frames.rbegin(); ++f) {
        a->Run(1);
        b->Run(1);
        if (frames.count(f)) {
            seenA[f] = HashNow(*a);
            seenB[f] = HashNow(*b);
        }
    }
    EXPECT_EQ(seenA, aloneA);
    EXPECT_EQ(seenB, aloneB);
    EXPECT_EQ(a->Result().Status, TReplayStatus::Ok);
    // The fingerprints differ from game to game and frame to frame.
    EXPECT_NE(seenA[5000], seenB[5000]);
    EXPECT_NE(seenA[5000], seenA[12000]);

    // The same on two threads at once.
    TReplayResult onThread[2];
    const std::vector<uint8_t> bytes[2] = {Corpus("scripted-20261210.rec"), Corpus("scripted-long-7.rec")};
    std::thread one([&] { onThread[0] = PlayRecord(bytes[0].data(), bytes[0].size()); });
    std::thread two([&] { onThread[1] = PlayRecord(bytes[1].data(), bytes[1].size()); });
    one.join();
    two.join();
    for (const TReplayResult& r : onThread) {
        EXPECT_EQ(r.Status, TReplayStatus::Ok);
        EXPECT_EQ(r.End, r.Claimed);
    }
}

// A copy of the world goes back to where it was taken, and plays on as the
// world did; a seek lands on the world played straight through, forwards and
// backwards, from the keyframes.
TEST(ReplayEngine, CopiesAndSeeksLandOnTheSameWorld)
{
    const std::set<uint32_t> frames = {1, 255, 256, 257, 3000, 6000, 9999, 18000, 18766};
    const auto alone = HashesAlone("scripted-20261210.rec", frames);
    auto r = OpenCorpus("scripted-20261210.rec");
    ASSERT_TRUE(r);

    r->Run(3000);
    const TReplayCopy at3000 = r->Save();
    EXPECT_EQ(at3000.Frame(), 3000u);
    r->Run(3000);
    EXPECT_EQ(HashNow(*r), alone.at(6000));
    const TWhere there = r->Where();
    r->Restore(at3000);
    EXPECT_EQ(r->Where().Frame, 3000u);
    EXPECT_EQ(HashNow(*r), alone.at(3000));
    r->Run(3000);
    EXPECT_EQ(HashNow(*r), alone.at(6000));
    EXPECT_EQ(r->Where().Score, there.Score);
    EXPECT_EQ(r->Where().Milliseconds, there.Milliseconds);
    // A copy of a copy is as good.
    TReplayCopy copied = at3000;
    r->Restore(copied);
    EXPECT_EQ(HashNow(*r), alone.at(3000));

    for (uint32_t f : {18000u, 256u, 9999u, 257u, 255u, 6000u, 1u, 18766u, 3000u}) {
        r->Seek(f);
        EXPECT_EQ(r->Where().Frame, f);
        EXPECT_EQ(HashNow(*r), alone.at(f)) << "seek to " << f;
    }
    r->Seek(1u << 30); // beyond the end: the end
    EXPECT_TRUE(r->Where().AtEnd);
    EXPECT_EQ(r->Result().Status, TReplayStatus::Ok);
}
