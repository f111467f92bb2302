// Results proved by their game records: games played here through the
// shell's hooks, their results sent by the game's own code to the real
// server on loopback, and records forged, altered, cut or swapped. The table
// is an SQLite file, or the PostgreSQL database ZEPHYRION_TEST_POSTGRES names
// (the PostgreSQL check sets it).
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScoreServer.h"
#include "WorldTable.h"
#include "fakes/Fakes.h"
#include "game/GameFixture.h"
#include "game/Game.h"
#include "game/Rules.h"
#include "graphics/AssetPack.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "platform/Random.h"
#include "platform/sdl/CurlHttp.h"
#include "record/Recorder.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "services/Options.h"
#include "services/WebScores.h"

namespace fs = std::filesystem;
using namespace record;
using namespace replay;

extern char** environ;

namespace {

// The server program itself, on a table, with its options; its port read
// from the line it prints when it serves.
struct TProgram {
    pid_t Pid = 0;
    int Port = 0;
    int Output = -1;
};

TProgram StartProgram(const std::string& database, std::vector<std::string> options)
{
    TProgram p;
    int out[2];
    if (pipe(out) != 0)
        return p;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {ZEPHYRION_SCORES_PROGRAM, "--port", "0", "--db", database};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&p.Pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        p.Pid = 0;
        return p;
    }
    p.Output = out[0];
    std::string line;
    char c = 0;
    while (line.find('\n') == std::string::npos && read(p.Output, &c, 1) == 1)
        line += c;
    const size_t at = line.find("127.0.0.1:");
    if (at != std::string::npos)
        p.Port = std::atoi(line.c_str() + at + 10);
    return p;
}

void EndProgram(TProgram& p, int signal)
{
    if (p.Pid > 0) {
        kill(p.Pid, signal);
        waitpid(p.Pid, nullptr, 0);
    }
    if (p.Output >= 0)
        close(p.Output);
    p = TProgram{};
}

// Results of these names verified in the server's JSON list (all results).
int VerifiedOf(int port, const std::string& prefix)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(5, 0);
    auto page = client.Get("/scores.json?unverified=1");
    if (!page || page->status != 200)
        return -1;
    int n = 0;
    const std::string name = "\"name\":\"" + prefix;
    for (size_t at = page->body.find(name); at != std::string::npos; at = page->body.find(name, at + 1)) {
        const size_t end = page->body.find('}', at);
        n += page->body.substr(at, end - at).find("\"verified\":true") != std::string::npos;
    }
    return n;
}

// Records a worker holds and has not judged yet, read from the table itself.
int64_t HeldRecords(const std::string& database)
{
    const char* sql = "SELECT count(*) FROM proofs WHERE state = 0 AND taken_until > 0";
    int64_t n = -1;
    if (scores::IsPostgresAddress(database)) {
        PGconn* c = PQconnectdb(database.c_str());
        PGresult* r = PQexec(c, sql);
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            n = std::atoll(PQgetvalue(r, 0, 0));
        PQclear(r);
        PQfinish(c);
        return n;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return n;
}

// Waits (polling, within the page rate) until `want` of them are verified.
int WaitForVerified(int port, const std::string& prefix, int want, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int n = VerifiedOf(port, prefix);
    while (n < want && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        n = VerifiedOf(port, prefix);
    }
    return n;
}

// Passes requests on and keeps their addresses.
class CountingHttp : public IHttpClient {
public:
    explicit CountingHttp(IHttpClient* inner) : Inner(inner) {}
    bool Get(const std::string& url, std::string& body) override
    {
        Urls.push_back(url);
        return Inner->Get(url, body);
    }
    bool Post(const std::string& url, const std::string& data, std::string& body) override
    {
        Urls.push_back("POST " + url);
        Posted = data;
        return Inner->Post(url, data, body);
    }
    std::unique_ptr<IHttpClient> Inner;
    std::vector<std::string> Urls;
    std::string Posted;
};

// A server of the old protocol: five fields in the version answer.
class OldServer : public IHttpClient {
public:
    bool Get(const std::string& url, std::string& body) override
    {
        Urls.push_back(url);
        body = Urls.size() == 1 ? "Zephyrion|1.0|2004-01-01|http://example.org/|ABCDEF|" : "OK";
        return true;
    }
    bool Post(const std::string& url, const std::string&, std::string&) override
    {
        Urls.push_back("POST " + url);
        return true;
    }
    std::vector<std::string> Urls;
};

std::string Database(const std::string& folder)
{
    const char* pg = std::getenv("ZEPHYRION_TEST_POSTGRES");
    if (!pg || !*pg)
        return folder + "/scores.db";
    PGconn* c = PQconnectdb(pg);
    PQclear(PQexec(c, "TRUNCATE results, sessions, proofs, tally, countries RESTART IDENTITY")); // fails harmlessly before the first server
    PQfinish(c);
    return pg;
}

class RecordCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForgetSheets();
        std::memset(KeyboardState, 0, sizeof KeyboardState);
        GameOptions = TOptions{};
        GameOptions.Country = "Norway";
        char templ[] = "/tmp/zephyrion-records-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
        SavedConfig = ConfigFileName;
        ConfigFileName = Folder + "/Config.cfg";
        InitSoundEffects();
        BackBuffer = DD.CreateSurface(800, 600);
        SnapshotSurface = DD.CreateSurface(800, 600);
        GameRecorder.Install(Platform);

        scores::TServerOptions options;
        options.Port = 0;
        options.Database = Database(Folder);
        Server = std::make_unique<scores::TScoreServer>(options);
        Thread = std::thread([this] { Server->Run(); });
        for (int waited = 0; !Server->IsRunning() && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SavedRoot = ScoreServerAddress;
        ScoreServerAddress = "http://127.0.0.1:" + std::to_string(Server->Port());
        Http = new CountingHttp(CreateCurlHttp(2000, 60000));
        Platform.Http = Http;
    }
    void TearDown() override
    {
        Platform.Http = &P.Http;
        delete Http;
        ScoreServerAddress = SavedRoot;
        StopServer();
        GameRecorder.Uninstall();
        GameRecorder.ClearLastRecord();
        delete CurrentGame;
        CurrentGame = nullptr;
        CloseSoundEffects();
        DD.Release(BackBuffer);
        DD.Release(SnapshotSurface);
        ConfigFileName = SavedConfig;
        GameOptions = TOptions{};
        fs::remove_all(Folder);
    }

    void StopServer()
    {
        if (!Server)
            return;
        Server->Stop();
        Thread.join();
        Server.reset();
    }

    // A pilot that fires and drifts for `seconds` of play, then leaves
    // through "Exit game?"; the game is recorded by the shell's hooks.
    // Returns the record, with the game's own score in `score`.
    std::vector<uint8_t> Play(uint32_t seed, int seconds, int32_t& score)
    {
        delete CurrentGame;
        P.Clock.SetTicks(64 * 30);
        RandSeed = seed;
        GameState = StatePlaying;
        CurrentGame = NewRecordedGame();
        uint32_t dice = seed;
        for (int f = 1; GameState == StatePlaying && f < 64 * 600; ++f) {
            dice = dice * 1103515245u + 12345u;
            P.Clock.SetTicks(P.Clock.TickIndex + ((dice >> 16) % 40 == 0 ? 3 : 1));
            if (f >= seconds * 64 && CurrentGame->Phase == PhasePlay)
                CurrentGame->Phase = PhaseGameOver;
            std::memset(KeyboardState, 0, sizeof KeyboardState);
            KeyboardState[DIK_LCONTROL] = (f / 45) % 4 ? 0x80 : 0;
            KeyboardState[(f / 90) % 2 ? DIK_LEFT : DIK_RIGHT] = 0x80;
            RunRecordedFrame(BackBuffer);
        }
        EXPECT_NE(GameState, StatePlaying) << "the game did not end";
        score = CurrentGame->Score;
        return GameRecorder.LastRecord();
    }

    // The version request and the result as the game sends them, then a
    // record: the record's HTTP status and line.
    std::pair<int, std::string> SendWithRecord(int32_t score, const std::string& record, bool withCookie = true,
                                               const std::string& name = "ANNA", int port = 0,
                                               const std::string& second = {})
    {
        httplib::Client client("127.0.0.1", port ? port : Server->Port());
        client.set_read_timeout(60, 0);
        client.set_keep_alive(true); // one connection, as the game's own client
        auto version = client.Get("/cgi/version.pl?version&prg=Zephyrion");
        EXPECT_TRUE(version && version->status == 200);
        if (!version)
            return {0, ""};
        EXPECT_TRUE(TakesRecords(version->body)) << version->body;
        std::string cookie = version->get_header_value("Set-Cookie");
        cookie = cookie.substr(0, cookie.find(';'));
        const httplib::Headers headers{{"Cookie", cookie}};
        const std::string payload = BuildPayload(name, score, VersionToken(version->body), "Norway");
        auto sent = client.Get(SubmissionAddress(BitsToBase32(BytesToBits(payload))).substr(ScoreServerAddress.size()),
                               headers);
        EXPECT_TRUE(sent && sent->status == 200)
            << (sent ? std::to_string(sent->status) + " " + sent->body : httplib::to_string(sent.error()));
        auto answer = withCookie ? client.Post(scores::RecordPath, headers, record, "application/octet-stream")
                                 : client.Post(scores::RecordPath, record, "application/octet-stream");
        if (answer && !second.empty())
            answer = client.Post(scores::RecordPath, headers, second, "application/octet-stream");
        if (!answer)
            return {0, httplib::to_string(answer.error())};
        return {answer->status, answer->body};
    }

    // Waits until no record waits in the queue (the workers are done).
    void WaitForTheWorkers()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (Server->Store().WaitingProofs() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(Server->Store().WaitingProofs(), 0) << "records still wait after two minutes";
    }

    // The result sent under this name, and what became of its record.
    std::optional<scores::TStoredResult> ResultOf(const std::string& name)
    {
        return Server->Store().BestOf(name, std::nullopt, false);
    }
    std::optional<scores::TProofStatus> ProofOf(const std::string& name)
    {
        const auto r = ResultOf(name);
        return r ? Server->Store().ProofOf(r->Id) : std::nullopt;
    }

    std::vector<scores::TStoredResult> Table() { return Server->Store().Best(100); }

    FakePlatform P;
    TDirectDraw DD;
    std::string Folder, SavedConfig, SavedRoot;
    std::unique_ptr<scores::TScoreServer> Server;
    std::thread Thread;
    CountingHttp* Http = nullptr;
};

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::unique_ptr<scores::IScoreStore> EmptyStore()
{
    const char* pg = std::getenv("ZEPHYRION_TEST_POSTGRES");
    if (!pg || !*pg)
        return scores::OpenScoreStore(":memory:");
    auto store = scores::OpenScoreStore(pg);
    PGconn* c = PQconnectdb(pg);
    PQclear(PQexec(c, "TRUNCATE results, sessions, proofs, tally, countries RESTART IDENTITY"));
    PQfinish(c);
    return store;
}

std::vector<std::string> Names(const std::vector<scores::TStoredResult>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.Name + "@" + std::to_string(r.Place));
    return out;
}

} // namespace

TEST(WorldTableProof, TheResultOfASessionIsProvedOnce)
{
    auto store = EmptyStore();
    scores::TStoredResult sent{"ANNA", 900, "Norway", 1};
    sent.Session = "s1";
    ASSERT_TRUE(store->Add(sent));
    ASSERT_TRUE(store->Add({"BOB", 800, "Norway", 2}));
    EXPECT_FALSE(store->UnprovedOfSession("s2"));
    EXPECT_FALSE(store->UnprovedOfSession(""));
    const auto found = store->UnprovedOfSession("s1");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Name, "ANNA");
    EXPECT_EQ(found->Score, 900);
    EXPECT_TRUE(store->KeepProof(found->Id, std::string("ZREC\0\x01", 6)));
    EXPECT_FALSE(store->KeepProof(found->Id, "again"));
    EXPECT_FALSE(store->UnprovedOfSession("s1"));
    const auto rows = store->Best(10);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].Verified);
    EXPECT_FALSE(rows[1].Verified);
}

TEST(WorldTableProof, ThePageShowsProvedResultsAndTheOthersOnlyWhenAskedMarked)
{
    using namespace scores;
    auto store = EmptyStore();
    store->Add({"ANNA", 900, "Norway", 1});
    store->Add({"BOB", 800, "Norway", 2, true});
    store->Add({"CARL", 700, "", 3, true});
    store->Add({"DORA", 600, "Norway", 4});
    struct TCase {
        const char* Country;
        const char* Name;
        bool Unverified;
        std::vector<std::string> Rows;
        int64_t Total;
        int64_t FoundAt; // 0: not found
    };
    const TCase cases[] = {
        {"", "", false, {"BOB@1", "CARL@2"}, 2, 0},
        {"", "", true, {"ANNA@1", "BOB@2", "CARL@3", "DORA@4"}, 4, 0},
        {"Norway", "", false, {"BOB@1"}, 1, 0},
        {"Norway", "", true, {"ANNA@1", "BOB@2", "DORA@3"}, 3, 0},
        {"", "DORA", false, {"BOB@1", "CARL@2"}, 2, 0},
        {"", "DORA", true, {"ANNA@1", "BOB@2", "CARL@3", "DORA@4"}, 4, 4},
        {"", "CARL", false, {"BOB@1", "CARL@2"}, 2, 2},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Country) + "/" + c.Name + (c.Unverified ? " with unproved" : ""));
        const TTableData data = LoadTable(*store, ReadTableView(c.Country, c.Name, "", c.Unverified));
        EXPECT_EQ(Names(data.Rows), c.Rows);
        EXPECT_EQ(data.Total, c.Total);
        EXPECT_EQ(data.Found ? data.Found->Place : 0, c.FoundAt);
    }
    const std::string proved = RenderTableHtml(LoadTable(*store, ReadTableView("", "", "")));
    EXPECT_EQ(proved.find("ANNA"), std::string::npos);
    EXPECT_NE(proved.find("<tr><td class=\"n\">1</td><td><a href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;"
                          "player=BOB\">BOB</a></td>"),
              std::string::npos);
    EXPECT_NE(proved.find("href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;unverified=1\""),
              std::string::npos);
    const TTableData all = LoadTable(*store, ReadTableView("", "DORA", "", true));
    const std::string marked = RenderTableHtml(all);
    const std::string player = "<td><a href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;player=";
    EXPECT_NE(marked.find("<tr class=\"unverified\" title=\"not proved by a game record\"><td class=\"n\">1</td>" +
                          player + "ANNA&amp;unverified=1\">ANNA</a></td>"),
              std::string::npos);
    EXPECT_NE(marked.find("<tr><td class=\"n\">2</td>" + player + "BOB&amp;unverified=1\">BOB</a></td>"),
              std::string::npos);
    EXPECT_NE(marked.find("<tr class=\"me unverified\" id=\"me\" title=\"not proved by a game record\">"
                          "<td class=\"n\">4</td>" +
                          player + "DORA&amp;unverified=1\">DORA</a></td>"),
              std::string::npos);
    EXPECT_NE(marked.find("<input type=\"hidden\" name=\"unverified\" value=\"1\">"), std::string::npos);
    const std::string json = RenderTableJson(all);
    EXPECT_NE(json.find("\"unverified\":true"), std::string::npos);
    EXPECT_NE(json.find("\"name\":\"ANNA\",\"score\":900"), std::string::npos);
    EXPECT_NE(json.find("\"name\":\"BOB\",\"score\":800,\"country\":\"Norway\",\"time\":2,"
                        "\"date\":\"1970-01-01T00:00:02Z\",\"verified\":true"),
              std::string::npos)
        << json;
    EXPECT_NE(RenderTableJson(LoadTable(*store, ReadTableView("", "", ""))).find("\"unverified\":false"),
              std::string::npos);
}

TEST_F(RecordCheck, TheGameSendsItsRecordAndTheResultIsVerified)
{
    int32_t score = 0;
    const std::vector<uint8_t> record = Play(11, 40, score);
    ASSERT_FALSE(record.empty());
    ASSERT_GT(score, 0) << "the pilot should score";
    EXPECT_TRUE(SendResult("ANNA", CurrentGame->Score, record::GameRecorder.LastRecord()));
    ASSERT_EQ(Http->Urls.size(), 3u);
    EXPECT_EQ(Http->Urls[2], "POST " + ScoreServerAddress + "/cgi/record.pl");
    EXPECT_EQ(Http->Posted, Bytes(record));

    // Queued at once, verified as soon as a worker gets to it, with the
    // stage and length of the game played again, and its record kept.
    WaitForTheWorkers();
    const auto rows = Table();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Score, score);
    EXPECT_TRUE(rows[0].Verified);
    TGameRecord game;
    ASSERT_EQ(DecodeRecord(record, game), TReadStatus::Ok);
    EXPECT_EQ(rows[0].Stage, game.End.Stage);
    EXPECT_GE(rows[0].Stage, 1);
    EXPECT_EQ(rows[0].Frames, game.Frames - 1);
    EXPECT_EQ(Server->Store().RecordOf(rows[0].Id), Bytes(record));

    // A server of the old protocol gets the same two requests and no third.
    OldServer old;
    Platform.Http = &old;
    const bool sent = SendResult("ANNA", CurrentGame->Score, record::GameRecorder.LastRecord());
    Platform.Http = Http;
    EXPECT_TRUE(sent);
    ASSERT_EQ(old.Urls.size(), 2u);
    EXPECT_EQ(old.Urls[0], Http->Urls[0]);
    EXPECT_EQ(old.Urls[1].substr(0, old.Urls[1].find("&inf=")), Http->Urls[1].substr(0, Http->Urls[1].find("&inf=")));
    // The JSON list says so.
    std::string json;
    ASSERT_TRUE(Http->Get(ScoreServerAddress + "/scores.json", json));
    EXPECT_NE(json.find("\"score\":" + std::to_string(score)), std::string::npos) << json;
    EXPECT_NE(json.find("\"verified\":true"), std::string::npos) << json;

    // A result sent without a finished game's record (or by another game
    // than the last recorded) goes in unproved, after the two requests only.
    Http->Urls.clear();
    delete CurrentGame;
    CurrentGame = new TGame(ShellWorldIo());
    CurrentGame->Score = score + 1;
    SendResult("BOB", CurrentGame->Score, record::GameRecorder.LastRecord());
    EXPECT_EQ(Http->Urls.size(), 2u);
    const auto after = Table();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].Score, score + 1);
    EXPECT_FALSE(after[0].Verified);
}

// A record's claimed end made good for its changed events: the game played
// again from it, and its checksum.
TGameRecord ClaimingItsOwnEnd(TGameRecord r)
{
    const TReplayResult again = PlayRecord(r);
    r.End = again.End;
    return r;
}

TEST_F(RecordCheck, BadRecordsAreRefusedAndTheResultStaysUnproved)
{
    int32_t otherScore = 0;
    const std::vector<uint8_t> other = Play(5, 25, otherScore);
    int32_t score = 0;
    const std::vector<uint8_t> genuine = Play(11, 40, score);
    ASSERT_GT(score, 0);
    ASSERT_NE(score, otherScore) << "two games with the same score cannot tell a swapped record";
    TGameRecord game;
    ASSERT_EQ(DecodeRecord(genuine, game), TReadStatus::Ok);

    // The claim raised in the record too, its checksum made good.
    TGameRecord raised = game;
    raised.End.Score += 5000;
    // The score claimed as it is, the stage or the fingerprint of the end not.
    TGameRecord otherStage = game;
    otherStage.End.Stage += 1;
    TGameRecord otherHash = game;
    otherHash.End.Hash ^= 1;
    // Every fire press, or every turn, from the middle on left out, the
    // checksum made good.
    auto without = [&](uint8_t key) {
        TGameRecord r = game;
        const size_t before = r.Events.size();
        std::erase_if(r.Events, [&](const TEvent& e) {
            return e.Kind == TEventKind::Key && e.Frame > game.Frames / 2 && e.Index == key && e.Value == 0x80;
        });
        EXPECT_LT(r.Events.size(), before) << "the pilot never pressed key " << int(key);
        return r;
    };
    // The genuine game, said to be played under other rules: not a forgery,
    // but nothing this server can check.
    TGameRecord otherRules = game;
    otherRules.Rules = GameRulesVersion + 1;
    const TGameRecord noFire = without(DIK_LCONTROL);
    const TGameRecord noTurn = without(DIK_LEFT);
    // The record stops half-way, the game still running.
    TGameRecord halfway = game;
    halfway.Frames = game.Frames / 2;
    std::erase_if(halfway.Events, [&](const TEvent& e) { return e.Frame >= halfway.Frames; });
    std::vector<uint8_t> flipped = genuine;
    flipped[flipped.size() / 2] ^= 0x10;
    const std::vector<uint8_t> cut(genuine.begin(), genuine.begin() + static_cast<long>(genuine.size() / 2));

    struct TCase {
        const char* What;
        int32_t Sent;
        std::string Record;
        int Status; // at once: 202 queued, then refused by the worker with `Says`
        const char* Says;
    };
    const TCase cases[] = {
        {"a forged score with the genuine record", score + 5000, Bytes(genuine), 403, "another game"},
        {"a forged score, the record's claim raised to match", score + 5000, Bytes(EncodeRecord(raised)), 202,
         "not as the record claims"},
        {"the true score, another stage claimed", score, Bytes(EncodeRecord(otherStage)), 202,
         "not as the record claims"},
        {"the true score, another end claimed", score, Bytes(EncodeRecord(otherHash)), 202,
         "not as the record claims"},
        {"a byte of the record changed", score, Bytes(flipped), 400, "not readable"},
        {"the record cut in half", score, Bytes(cut), 400, "not readable"},
        {"the record stopped half-way, checksum made good", score, Bytes(EncodeRecord(halfway)), 202,
         "does not play again"},
        {"fire presses taken out, checksum made good", score, Bytes(EncodeRecord(noFire)), 202, "played again"},
        {"turns left taken out, checksum made good", score, Bytes(EncodeRecord(noTurn)), 202, "played again"},
        {"another game's record", score, Bytes(other), 403, "another game"},
        {"a record of other rules", score, Bytes(EncodeRecord(otherRules)), 409, "this build plays rules"},
        {"not a record at all", score, std::string(600, 'x'), 400, "not readable"},
        {"nothing", score, std::string(), 400, "not readable"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string name = "BAD" + std::to_string(n++);
        const auto [status, text] = SendWithRecord(c.Sent, c.Record, true, name);
        EXPECT_EQ(status, c.Status) << text;
        if (c.Status != 202)
            EXPECT_NE(text.find(c.Says), std::string::npos) << text;
    }
    WaitForTheWorkers();
    n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto proof = ProofOf("BAD" + std::to_string(n++));
        if (c.Status != 202) {
            EXPECT_FALSE(proof) << "a record refused at once was kept";
            continue;
        }
        ASSERT_TRUE(proof);
        EXPECT_EQ(proof->State, scores::TProofState::Refused);
        EXPECT_EQ(proof->Status, 403);
        EXPECT_NE(proof->Reason.find(c.Says), std::string::npos) << proof->Reason;
    }
    // Nothing was proved.
    for (const auto& row : Table())
        EXPECT_FALSE(row.Verified) << row.Score;

    // A record with no result of its session before it, or no session.
    const auto [status, text] = SendWithRecord(score, Bytes(genuine), false);
    EXPECT_EQ(status, 403) << text;
    EXPECT_NE(text.find("version first"), std::string::npos) << text;
    // The genuine record of the true score is proved, once.
    const auto good = SendWithRecord(score, Bytes(genuine), true, "GOOD");
    EXPECT_EQ(good.first, 202) << good.second;
    EXPECT_NE(good.second.find("queued"), std::string::npos) << good.second;
    WaitForTheWorkers();
    const auto rows = Table();
    size_t verified = 0;
    for (const auto& row : rows)
        verified += row.Verified;
    EXPECT_EQ(verified, 1u);
    ASSERT_TRUE(ResultOf("GOOD"));
    EXPECT_TRUE(ResultOf("GOOD")->Verified);
}

// The record check on its own, each refusal against the score sent.
TEST_F(RecordCheck, EveryWayARecordIsJudgedWrongHasItsReason)
{
    int32_t score = 0;
    const std::vector<uint8_t> genuine = Play(11, 40, score);
    TGameRecord game;
    ASSERT_EQ(DecodeRecord(genuine, game), TReadStatus::Ok);
    TGameRecord otherStage = game, otherHash = game, longer = game, otherRules = game;
    otherStage.End.Stage ^= 1;
    otherHash.End.Hash ^= 1ull << 40;
    longer.Frames += 64;                     // plays on after the game ended
    otherRules.Rules = GameRulesVersion + 1; // queued before the server was built with new rules
    struct TCase {
        const char* What;
        int32_t Sent;
        std::string Record;
        int Status; // 200: verified
        const char* Says;
    };
    const TCase cases[] = {
        {"the genuine record", score, Bytes(genuine), 200, "verified"},
        {"the genuine record, another score sent", score + 10, Bytes(genuine), 403, "another game"},
        {"another stage claimed", score, Bytes(EncodeRecord(otherStage)), 403, "not as the record claims"},
        {"another end claimed", score, Bytes(EncodeRecord(otherHash)), 403, "not as the record claims"},
        {"frames after the end", score, Bytes(EncodeRecord(longer)), 403, "does not play again"},
        {"not a record", score, "ZREC", 400, "not readable"},
        {"a record of other rules", score, Bytes(EncodeRecord(otherRules)), 409, "this build plays rules"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const scores::TProofVerdict v = scores::TRecordCheck::Judge(c.Sent, c.Record);
        EXPECT_EQ(v.Verified, c.Status == 200) << v.Reason;
        if (c.Status != 200)
            EXPECT_EQ(v.Status, c.Status);
        EXPECT_NE(v.Reason.find(c.Says), std::string::npos) << v.Reason;
    }
    const scores::TProofVerdict v = scores::TRecordCheck::Judge(score, Bytes(genuine));
    EXPECT_EQ(v.Stage, game.End.Stage);
    EXPECT_EQ(v.Frames, game.Frames - 1);
    EXPECT_EQ(v.Reads.size(), 8u);
    EXPECT_EQ(v.Opening.size(), 8u) << "the pilot scores more than " << OpeningMoments << " times";
}

// A record proves the result it was sent for and no other: the same record,
// or a copy of its game written otherwise, cut short where it stood, is
// refused for any other result; the first to bring it keeps it.
TEST_F(RecordCheck, OneRecordProvesOneResult)
{
    int32_t score = 0;
    const std::vector<uint8_t> genuine = Play(11, 40, score);
    int32_t shortScore = 0;
    const std::vector<uint8_t> brief = Play(23, 1, shortScore); // too short to score often
    TGameRecord game, briefGame;
    ASSERT_EQ(DecodeRecord(genuine, game), TReadStatus::Ok);
    ASSERT_EQ(DecodeRecord(brief, briefGame), TReadStatus::Ok);
    ASSERT_EQ(PlayRecord(briefGame).Opening, 0u) << "the short game should score fewer than " << OpeningMoments
                                                 << " times";

    // The same game with notes added (a pause and its end): other bytes, the same reading.
    TGameRecord noted = game;
    noted.Events.insert(noted.Events.begin() + 1, TEvent{noted.Events[0].Frame, TEventKind::Note, 0,
                                                         static_cast<uint32_t>(TNote::Pause)});
    std::stable_sort(noted.Events.begin(), noted.Events.end(),
                     [](const TEvent& a, const TEvent& b) { return a.Frame < b.Frame; });
    // A key let go that was never pressed: other events, the same game.
    auto idle = [](TGameRecord r) {
        r.Events.insert(r.Events.begin(), TEvent{0, TEventKind::Key, 0x10, 0});
        return r;
    };
    // Cut short two thirds in, the game ended there, its claim made good: a
    // game of its own, but the opening of the genuine one.
    TGameRecord cutShort = game;
    cutShort.Frames = game.Frames * 2 / 3;
    std::erase_if(cutShort.Events, [&](const TEvent& e) { return e.Frame >= cutShort.Frames - 1; });
    cutShort.Events.push_back(TEvent{cutShort.Frames - 1, TEventKind::Phase, 0, PhaseGameOver});
    cutShort = ClaimingItsOwnEnd(cutShort);
    const TReplayResult cutAgain = PlayRecord(cutShort);
    ASSERT_EQ(cutAgain.Status, TReplayStatus::Ok) << ReplayStatusText(cutAgain.Status);
    ASSERT_LT(cutShort.End.Score, score);

    // The first to bring it: queued and proved.
    auto first = SendWithRecord(score, Bytes(genuine), true, "OWNER");
    EXPECT_EQ(first.first, 202) << first.second;
    auto firstBrief = SendWithRecord(shortScore, Bytes(brief), true, "OWNER2");
    EXPECT_EQ(firstBrief.first, 202) << firstBrief.second;
    WaitForTheWorkers();
    ASSERT_TRUE(ResultOf("OWNER") && ResultOf("OWNER")->Verified);
    ASSERT_TRUE(ResultOf("OWNER2") && ResultOf("OWNER2")->Verified);

    struct TCase {
        const char* What;
        int32_t Sent;
        std::string Record;
        int Status; // at once; 202: then refused by the worker
        const char* Says;
    };
    const TCase cases[] = {
        {"the same record for another name", score, Bytes(genuine), 403, "proves one result only"},
        {"the same game with notes added", score, Bytes(EncodeRecord(noted)), 403, "proves one result only"},
        {"the same game with an event that changes nothing", score, Bytes(EncodeRecord(idle(game))), 202,
         "proves one result only"},
        {"a short game with an event that changes nothing", shortScore, Bytes(EncodeRecord(idle(briefGame))), 202,
         "proves one result only"},
        {"the game cut short, ended there", cutShort.End.Score, Bytes(EncodeRecord(cutShort)), 202,
         "proves one result only"},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const auto [status, text] = SendWithRecord(c.Sent, c.Record, true, "THIEF" + std::to_string(n++));
        EXPECT_EQ(status, c.Status) << text;
        if (c.Status != 202)
            EXPECT_NE(text.find(c.Says), std::string::npos) << text;
    }
    WaitForTheWorkers();
    n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string name = "THIEF" + std::to_string(n++);
        ASSERT_TRUE(ResultOf(name));
        EXPECT_FALSE(ResultOf(name)->Verified);
        if (c.Status == 202) {
            const auto proof = ProofOf(name);
            ASSERT_TRUE(proof);
            EXPECT_EQ(proof->State, scores::TProofState::Refused);
            EXPECT_NE(proof->Reason.find(c.Says), std::string::npos) << proof->Reason;
        }
    }

    // A record sent twice for its result (an upload tried again) is queued
    // once; another record for a result that has one is refused.
    int32_t thirdScore = 0;
    const std::vector<uint8_t> third = Play(31, 20, thirdScore);
    const auto twice = SendWithRecord(thirdScore, Bytes(third), true, "TWICE", 0, Bytes(third));
    EXPECT_EQ(twice.first, 202) << twice.second;
    int32_t fourthScore = 0;
    const std::vector<uint8_t> fourth = Play(37, 15, fourthScore);
    TGameRecord fourthGame;
    ASSERT_EQ(DecodeRecord(fourth, fourthGame), TReadStatus::Ok);
    const auto other =
        SendWithRecord(fourthScore, Bytes(fourth), true, "OTHER", 0, Bytes(EncodeRecord(idle(fourthGame))));
    EXPECT_EQ(other.first, 403) << other.second;
    EXPECT_NE(other.second.find("another record of this result"), std::string::npos) << other.second;
    WaitForTheWorkers();
    EXPECT_TRUE(ResultOf("TWICE")->Verified);
    EXPECT_TRUE(ResultOf("OTHER")->Verified) << "the first record of the result proves it";
}

TEST_F(RecordCheck, OtherRequestsAreServedWhileRecordsArePlayed)
{
    // Uploads from several players at once (one address: fewer than its
    // connection limit), each the record of a game of its own; the world
    // table is asked for meanwhile.
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> games(8);
    for (size_t i = 0; i < games.size(); ++i)
        games[i].second = Play(static_cast<uint32_t>(100 + i), 30 + 10 * static_cast<int>(i), games[i].first);
    std::vector<std::thread> senders;
    std::atomic<int> queued{0};
    for (size_t i = 0; i < games.size(); ++i)
        senders.emplace_back([&, i] {
            const auto [status, text] =
                SendWithRecord(games[i].first, Bytes(games[i].second), true, "P" + std::to_string(i));
            if (status == 202)
                ++queued;
            else
                ADD_FAILURE() << "a record answered " << status << " " << text;
        });
    httplib::Client client("127.0.0.1", Server->Port());
    client.set_read_timeout(5, 0);
    int answered = 0;
    for (int i = 0; i < 20; ++i) {
        auto page = client.Get("/scores.json");
        answered += page && page->status == 200;
    }
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(answered, 20);
    EXPECT_EQ(queued.load(), 8);
    WaitForTheWorkers();
    for (size_t i = 0; i < games.size(); ++i)
        EXPECT_TRUE(ResultOf("P" + std::to_string(i))->Verified) << i;
}

// Records queued at a server that is killed (SIGKILL) before checking them,
// then at one killed mid-check: after a restart every one is verified, each
// result stored once.
TEST_F(RecordCheck, ProofsSurviveAServerKilledMidCheck)
{
    const std::string database = Database(Folder);
    StopServer();
    constexpr int Games = 5;
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> games(Games);
    for (int i = 0; i < Games; ++i)
        games[i].second = Play(static_cast<uint32_t>(200 + i), 60 + 20 * i, games[i].first);

    // Queued at a server with no worker, which is then killed.
    TProgram first = StartProgram(database, {"--check-workers", "0"});
    ASSERT_GT(first.Port, 0) << "the server program did not start";
    for (int i = 0; i < Games; ++i) {
        const auto [status, text] = SendWithRecord(games[i].first, Bytes(games[i].second), true,
                                                   "KEPT" + std::to_string(i), first.Port);
        EXPECT_EQ(status, 202) << text;
    }
    EXPECT_EQ(VerifiedOf(first.Port, "KEPT"), 0);
    EndProgram(first, SIGKILL);

    // A server with one worker, killed while it checks a record.
    TProgram second = StartProgram(database, {"--check-workers", "1", "--check-lease", "2"});
    ASSERT_GT(second.Port, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (HeldRecords(database) < 1 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EndProgram(second, SIGKILL);
    EXPECT_GE(HeldRecords(database), 1) << "the server was not killed mid-check";

    // After the restart, every one is verified, once.
    TProgram third = StartProgram(database, {"--check-lease", "2"});
    ASSERT_GT(third.Port, 0);
    EXPECT_EQ(WaitForVerified(third.Port, "KEPT", Games, 120), Games);
    httplib::Client client("127.0.0.1", third.Port);
    auto all = client.Get("/scores.json?unverified=1");
    ASSERT_TRUE(all && all->status == 200);
    EXPECT_NE(all->body.find("\"total\":" + std::to_string(Games) + ","), std::string::npos) << all->body;
    EndProgram(third, SIGTERM);
}
