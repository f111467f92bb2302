// The store's reading calls against the rows worked out here by hand, the
// queue of game records, and reading while writing stalls. On an SQLite file
// (reading through connections of its own), or on the PostgreSQL database
// ZEPHYRION_TEST_POSTGRES names (the PostgreSQL check sets it).
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "ScoreStore.h"

namespace fs = std::filesystem;
using namespace scores;

namespace {

const char* Postgres()
{
    const char* pg = std::getenv("ZEPHYRION_TEST_POSTGRES");
    return pg && *pg ? pg : nullptr;
}

class ScoreStoreFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zephyrion-store-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
    }
    void TearDown() override { fs::remove_all(Folder); }

    std::unique_ptr<IScoreStore> Empty(const TStoreLimits& limits = {})
    {
        if (!Postgres())
            return OpenScoreStore(Folder + "/scores.db", limits);
        auto store = OpenScoreStore(Postgres(), limits);
        PGconn* c = PQconnectdb(Postgres());
        PGresult* r = PQexec(c, "TRUNCATE results, sessions, proofs, tally, countries RESTART IDENTITY");
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        return store;
    }
    std::string Folder;
};

// The rows in the store's order (best first, equal scores in arrival order)
// that a filter keeps.
std::vector<TStoredResult> Expected(const std::vector<TStoredResult>& all, const std::optional<std::string>& country,
                                    int64_t since, bool proved)
{
    std::vector<TStoredResult> out;
    for (const TStoredResult& r : all)
        if ((!country || r.Country == *country) && r.Time >= since && (!proved || r.Verified))
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const TStoredResult& a, const TStoredResult& b) {
        return a.Score != b.Score ? a.Score > b.Score : a.Id < b.Id;
    });
    for (size_t i = 0; i < out.size(); ++i)
        out[i].Place = static_cast<int64_t>(i) + 1;
    return out;
}

std::string Describe(const std::vector<TStoredResult>& rows)
{
    std::string out;
    for (const TStoredResult& r : rows)
        out += r.Name + ":" + std::to_string(r.Score) + "@" + std::to_string(r.Place) + "/" +
               std::to_string(r.Stage) + "/" + std::to_string(r.Frames) + (r.Verified ? "v " : " ");
    return out;
}

} // namespace

// Every reading call, with every filter, against the rows worked out by hand,
// after rows come, are proved and are forgotten (the tallies follow all three).
TEST_F(ScoreStoreFile, EveryReadingMatchesTheRowsWithEveryFilter)
{
    // Pages from the 7th row down found through the tallies, as deep pages are.
    TStoreLimits limits;
    limits.DeepPage = 7;
    auto store = Empty(limits);
    std::vector<TStoredResult> all;
    uint32_t dice = 7;
    auto roll = [&](uint32_t n) {
        dice = dice * 1103515245u + 12345u;
        return (dice >> 16) % n;
    };
    const char* countries[] = {"Norway", "Chile", "", "Japan"};
    for (int i = 0; i < 240; ++i) {
        // Scores near together, far apart and below zero (an older table's).
        const int32_t score = i % 17 == 0 ? static_cast<int32_t>(roll(5)) * 9'999'990
                                          : static_cast<int32_t>(roll(12) * 100) - 200;
        TStoredResult r{"P" + std::to_string(roll(30)), score, countries[roll(4)], 1000 + i * 10};
        r.Verified = roll(3) == 0;
        if (r.Verified) {
            r.Stage = static_cast<int32_t>(1 + roll(9));
            r.Frames = 64 * (1 + roll(600));
        }
        ASSERT_TRUE(store->Add(r));
        r.Id = i + 1;
        all.push_back(r);
    }
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const std::optional<std::string>& country :
             {std::optional<std::string>(), std::optional<std::string>("Norway"), std::optional<std::string>(""),
              std::optional<std::string>("Nowhere")})
            for (int64_t since : {int64_t(0), int64_t(2000)})
                for (bool proved : {false, true}) {
                    SCOPED_TRACE((country ? "'" + *country + "'" : "all") + " since " + std::to_string(since) +
                                 (proved ? " proved" : ""));
                    const auto want = Expected(all, country, since, proved);
                    EXPECT_EQ(store->CountSince(country, since, proved), static_cast<int64_t>(want.size()));
                    for (int64_t offset : {int64_t(0), int64_t(7), int64_t(33), int64_t(230)}) {
                        const auto got = store->PageSince(country, since, offset, 25, proved);
                        const std::vector<TStoredResult> part(
                            want.begin() + std::min<int64_t>(offset, static_cast<int64_t>(want.size())),
                            want.begin() + std::min<int64_t>(offset + 25, static_cast<int64_t>(want.size())));
                        EXPECT_EQ(Describe(got), Describe(part));
                    }
                    if (since == 0) {
                        EXPECT_EQ(store->Count(country, proved), static_cast<int64_t>(want.size()));
                        // Each player's best and place.
                        for (const char* name : {"P3", "P17", "P29", "NOBODY"}) {
                            const auto best = store->BestOf(name, country, proved);
                            const auto it = std::find_if(want.begin(), want.end(),
                                                         [&](const TStoredResult& r) { return r.Name == name; });
                            ASSERT_EQ(best.has_value(), it != want.end()) << name;
                            if (best) {
                                EXPECT_EQ(Describe({*best}), Describe({*it})) << name;
                            }
                        }
                    }
                }
        // The countries, most results first (ties by name), and a player's
        // results newest first with their all-time places.
        for (bool proved : {false, true}) {
            std::map<std::string, int> count;
            for (const auto& r : Expected(all, std::nullopt, 0, proved))
                if (!r.Country.empty())
                    ++count[r.Country];
            std::vector<std::pair<int, std::string>> order;
            for (const auto& [c, n] : count)
                order.emplace_back(-n, c);
            std::sort(order.begin(), order.end());
            std::vector<std::string> want;
            for (const auto& [n, c] : order)
                want.push_back(c);
            EXPECT_EQ(store->CountriesOf(250, proved), want) << proved;
            const auto table = Expected(all, std::nullopt, 0, proved);
            std::vector<TStoredResult> mine;
            for (auto it = table.rbegin(); it != table.rend(); ++it)
                if (it->Name == "P3")
                    mine.push_back(*it);
            std::sort(mine.begin(), mine.end(), [](const auto& a, const auto& b) { return a.Id > b.Id; });
            if (mine.size() > 4)
                mine.resize(4);
            EXPECT_EQ(Describe(store->ResultsOf("P3", 4, proved)), Describe(mine)) << proved;
        }
        // One proved result by its id, with its place among the proved; none
        // for a result not proved or not there.
        const auto proved = Expected(all, std::nullopt, 0, true);
        for (const TStoredResult& r : all) {
            const auto it =
                std::find_if(proved.begin(), proved.end(), [&](const TStoredResult& p) { return p.Id == r.Id; });
            const auto got = store->ProvedResult(r.Id);
            ASSERT_EQ(got.has_value(), it != proved.end()) << r.Id;
            if (got) {
                EXPECT_EQ(Describe({*got}), Describe({*it}));
            }
        }
        EXPECT_EQ(store->ProvedResult(100000), std::nullopt);
        EXPECT_EQ(store->Countries(250), store->CountriesOf(250, false));
    };
    check("as added");

    // Proved later: the tallies of the proved follow.
    for (TStoredResult& r : all)
        if (!r.Verified && r.Id % 5 == 0) {
            ASSERT_TRUE(store->KeepProof(r.Id, "ZREC" + std::to_string(r.Id)));
            r.Verified = true;
        }
    check("some proved later");
    EXPECT_EQ(store->RecordOf(5), std::optional<std::string>("ZREC5"));
    EXPECT_EQ(store->RecordOf(1000), std::nullopt);

    // Forgotten: the tallies lose them.
    EXPECT_EQ(store->ForgetBefore(1600), 60);
    std::erase_if(all, [](const TStoredResult& r) { return r.Time < 1600; });
    check("the oldest forgotten");
}

// The queue: a record handed in is kept; one game goes with one result, one
// result with one record; two workers never hold the same record; a record
// held past its time is taken again; a game proves one result.
TEST_F(ScoreStoreFile, TheQueueOfRecordsHandsEachToOneWorker)
{
    auto store = Empty();
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(store->Add({"Q" + std::to_string(i), 100 + i, "Norway", 1000 + i}));
    EXPECT_EQ(store->WaitingProofs(), 0);
    struct TCase {
        int64_t Result;
        const char* Game;
        TQueueOutcome Outcome;
    };
    const TCase cases[] = {
        {1, "game-a", TQueueOutcome::Queued},
        {1, "game-a", TQueueOutcome::AlreadyQueued}, // the upload tried again
        {2, "game-a", TQueueOutcome::Used},          // the same game for another result
        {1, "game-b", TQueueOutcome::Taken},         // another record for a result that has one
        {2, "game-b", TQueueOutcome::Queued},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(store->QueueProof(c.Result, c.Game, std::string("bytes of ") + c.Game, 50), c.Outcome)
            << c.Result << " " << c.Game;
    EXPECT_EQ(store->WaitingProofs(), 2);
    EXPECT_EQ(store->ProofOf(1)->State, TProofState::Waiting);
    EXPECT_FALSE(store->ProofOf(3));

    // Taken once each, in the order they came; nothing else waits.
    auto first = store->TakeProof(100, 60);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->ResultId, 1);
    EXPECT_EQ(first->Record, "bytes of game-a");
    EXPECT_EQ(first->Score, 100);
    EXPECT_EQ(first->Attempts, 1);
    auto second = store->TakeProof(100, 60);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->ResultId, 2);
    EXPECT_FALSE(store->TakeProof(100, 60));
    // A worker that died with it: taken again when its time is up.
    auto again = store->TakeProof(161, 60);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Id, first->Id);
    EXPECT_EQ(again->Attempts, 2);

    TProofVerdict proved;
    proved.Verified = true;
    proved.Reads = "reads-1";
    proved.Opening = "opening-1";
    proved.Stage = 4;
    proved.Frames = 6400;
    EXPECT_EQ(store->FinishProof(*again, proved, 200), TFinishOutcome::Done);
    const auto row = store->BestOf("Q0", std::nullopt, true);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->Stage, 4);
    EXPECT_EQ(row->Frames, 6400u);
    EXPECT_EQ(store->RecordOf(row->Id), std::optional<std::string>("bytes of game-a"));
    EXPECT_EQ(store->ProofOf(1)->State, TProofState::Verified);
    // The late first holder's verdict changes nothing.
    EXPECT_EQ(store->FinishProof(*first, proved, 210), TFinishOutcome::Done);

    // The same game played again (another reading of the same opening) for result 2: refused.
    TProofVerdict copy = proved;
    copy.Reads = "reads-2";
    EXPECT_EQ(store->FinishProof(*second, copy, 220), TFinishOutcome::UsedGame);
    EXPECT_EQ(store->ProofOf(2)->State, TProofState::Refused);
    EXPECT_EQ(store->ProofOf(2)->Reason, UsedGameReason);
    EXPECT_FALSE(store->BestOf("Q1", std::nullopt, true));
    // Refused, the result may bring another record; a refusal keeps its reason.
    EXPECT_EQ(store->QueueProof(2, "game-c", "bytes of game-c", 230), TQueueOutcome::Queued);
    auto third = store->TakeProof(230, 60);
    ASSERT_TRUE(third);
    TProofVerdict wrong;
    wrong.Status = 403;
    wrong.Reason = "the game played again ends elsewhere";
    EXPECT_EQ(store->FinishProof(*third, wrong, 240), TFinishOutcome::Done);
    EXPECT_EQ(store->ProofOf(2)->Reason, "the game played again ends elsewhere");
    EXPECT_EQ(store->WaitingProofs(), 0);

    // Many workers at once over many records: each taken exactly once.
    for (int i = 3; i <= 40; ++i)
        ASSERT_EQ(store->QueueProof(i, "many-" + std::to_string(i), "x", 300), TQueueOutcome::Queued);
    std::mutex lock;
    std::multiset<int64_t> taken;
    std::vector<std::thread> workers;
    for (int w = 0; w < 6; ++w)
        workers.emplace_back([&] {
            while (auto job = store->TakeProof(400, 60)) {
                std::lock_guard<std::mutex> guard(lock);
                taken.insert(job->ResultId);
            }
        });
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(taken.size(), 38u);
    EXPECT_EQ(std::set<int64_t>(taken.begin(), taken.end()).size(), 38u) << "a record was taken twice";
}

// A page, a count and a name's place are read while the writer is held up
// (another connection holds the file's write lock): they do not wait for it;
// the write gives up after the statement time and says so.
TEST_F(ScoreStoreFile, ReadingDoesNotWaitForWriting)
{
    if (Postgres())
        GTEST_SKIP() << "the SQLite file's lock";
    TStoreLimits limits;
    limits.StatementMilliseconds = 3000;
    auto store = Empty(limits);
    ASSERT_TRUE(store->Add({"ANNA", 900, "Norway", 1}));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((Folder + "/scores.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::atomic<bool> writing{true};
    std::atomic<bool> added{true}, started{false};
    std::thread writer([&] {
        started = true;
        added = store->Add({"BOB", 800, "Norway", 2});
        writing = false;
    });
    // Read while the writer waits for the lock (until it gives up).
    int readsWhileWriting = 0;
    // Give the writer a moment to be inside its write (the reads below pass
    // whether it is or not; only a fault could go unseen if it is late).
    while (!started)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    while (writing) {
        EXPECT_EQ(store->Count(), 1);
        EXPECT_EQ(store->Page(std::nullopt, 0, 10).size(), 1u);
        const auto best = store->BestOf("ANNA", std::nullopt);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->Place, 1);
        readsWhileWriting += writing ? 1 : 0;
    }
    EXPECT_GE(readsWhileWriting, 50) << "the reads waited for the write";
    writer.join();
    EXPECT_FALSE(added) << "the write should give up while the file is locked";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->Add({"BOB", 800, "Norway", 2}));
    EXPECT_EQ(store->Count(), 2);
}
