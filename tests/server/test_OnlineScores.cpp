// End to end on loopback: the game's own sending code and HTTP client against
// the real score server on a port picked at run time.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ScoreServer.h"
#include "fakes/Fakes.h"
#include "game/Game.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "record/Recorder.h"
#include "platform/sdl/CurlHttp.h"
#include "platform/sdl/Services.h"
#include "services/Options.h"
#include "services/WebScores.h"

namespace fs = std::filesystem;

namespace {

// Passes requests on and keeps their addresses.
class RecordingHttp : public IHttpClient {
public:
    // Takes ownership of `inner`, so deleting this wrapper in TearDown, or resetting `Inner` as
    // the timeout test does, also frees the curl client.
    explicit RecordingHttp(IHttpClient* inner) : Inner(inner) {}
    bool Get(const std::string& url, std::string& body) override
    {
        // Each address is kept before the request is made, even one that then fails, so tests can
        // count attempts: a refused connection still leaves one entry.
        Urls.push_back(url);
        return Inner->Get(url, body);
    }
    std::unique_ptr<IHttpClient> Inner;
    std::vector<std::string> Urls;
};

// A server thread for the length of one test.
class ServerThread {
public:
    explicit ServerThread(const std::string& db)
    {
        scores::TServerOptions options;
        // Port 0 lets the server take any free port; `Root` reads the one it got through `Port()`.
        options.Port = 0;
        options.Database = db;
        Server = std::make_unique<scores::TScoreServer>(options);
        Thread = std::thread([this] { Server->Run(); });
        // Polls once a millisecond for at least five seconds. If the server never comes up, the
        // constructor still returns, and the test then fails at its first request.
        for (int waited = 0; !Server->IsRunning() && waited < 5000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ServerThread()
    {
        // `Stop` comes before `join`, since `join` waits for `Run` to return on the server thread.
        Server->Stop();
        Thread.join();
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(Server->Port()); }
    std::unique_ptr<scores::TScoreServer> Server;
    std::thread Thread;
};

// A loopback port with nothing behind it.
int ClosedPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 makes the kernel assign a free loopback port, which `getsockname` then
    // reads back.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    // The socket is closed without ever listening, so a connection to this port is refused at
    // once.
    close(s);
    return ntohs(a.sin_port);
}

// Each test gets a fresh database folder, its own server, the global score address pointed at it,
// and a recording curl client in place of the fake.
class OnlineScores : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zephyrion-scores-XXXXXX";
        // `mkdtemp` fills in the XXXXXX of `templ` in place, so `templ` then names the created
        // folder.
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
        Server = std::make_unique<ServerThread>(Folder + "/scores.db");
        // The global address is saved here and put back in TearDown, so later tests see the value
        // they had before.
        SavedRoot = ScoreServerAddress;
        ScoreServerAddress = Server->Root();
        // The two limits are in milliseconds. The timeout test shows this: with 500 and 1000, a
        // silent server fails after at least 900 ms.
        Http = new RecordingHttp(CreateCurlHttp(1000, 3000));
        Platform.Http = Http; // over the fake of the fixture
        GameOptions.Country = "Norway";
    }
    void TearDown() override
    {
        ScoreServerAddress = SavedRoot;
        // The platform gets the fake client back before `Http` is deleted, so no global pointer is
        // left to freed memory.
        Platform.Http = &Fake.Http;
        delete Http;
        GameOptions = TOptions{};
        // Resetting the server stops and joins its thread before its database folder is removed
        // below.
        Server.reset();
        fs::remove_all(Folder);
    }
    std::string Fetch(const std::string& url)
    {
        std::string body;
        // EXPECT rather than ASSERT: on failure the body comes back empty, so the page checks that
        // follow fail instead of the test stopping here.
        EXPECT_TRUE(Http->Get(url, body)) << url;
        return body;
    }

    // Declared first, so it is built before `Game` and destroyed after it.
    FakePlatform Fake;
    TGame Game{ShellWorldIo()};
    std::string Folder, SavedRoot;
    std::unique_ptr<ServerThread> Server;
    // Owned by the fixture: made in SetUp, deleted in TearDown.
    RecordingHttp* Http = nullptr;
};

TEST_F(OnlineScores, ASentResultIsStoredAndShownOnTheWorldPage)
{
    Game.Score = 123456;
    EXPECT_TRUE(SendResult("ANNA", Game.Score, record::GameRecorder.LastRecord()));
    // `SendResult` makes exactly two requests here: the version request, then the submission.
    ASSERT_EQ(Http->Urls.size(), 2u);
    EXPECT_EQ(Server->Server->Store().Count(), 1);

    // A score below zero is refused and nothing is stored.
    Game.Score = -40;
    // The return value is ignored on purpose; only the unchanged count of 1 matters.
    SendResult("NEG", Game.Score, record::GameRecorder.LastRecord());
    EXPECT_EQ(Server->Server->Store().Count(), 1);

    Game.Score = 40;
    GameOptions.Country = "\xC4gypten";
    // A name holding markup must reach the page escaped; the check for raw `<i>X` below makes sure
    // it never appears as is.
    SendResult("<i>X</i>", Game.Score, record::GameRecorder.LastRecord());
    EXPECT_EQ(Server->Server->Store().Count(), 2);
    Game.Score = 7;
    // An empty name is shown as "Anonymous", as the search for that cell below expects.
    SendResult("", Game.Score, record::GameRecorder.LastRecord());
    EXPECT_EQ(Server->Server->Store().Count(), 3);

    // Sent without game records: unproved, shown when asked for.
    const std::string page = Fetch(WorldTableAddress() + "&unverified=1");
    // (name, score, stage and length unproved, country)
    const size_t anna = page.find(">ANNA</a></td><td class=\"n\">123,456</td><td class=\"n\">&ndash;</td>"
                                  "<td class=\"n s\">&ndash;</td><td class=\"w\"><span title=\"Norway\">Norway</span></td>");
    // The table is ordered by score: 123,456 (ANNA), then 40 (the markup name), then 7
    // (Anonymous), which the two EXPECT_LT checks test.
    const size_t anonymous = page.find(">Anonymous</a></td><td class=\"n\">7</td>");
    const size_t markup = page.find(">&lt;i&gt;X&lt;/i&gt;</a></td><td class=\"n\">40</td><td class=\"n\">&ndash;</td>"
                                    "<td class=\"n s\">&ndash;</td><td class=\"w\"><span title=\"\xC3\x84gypten\">\xC3\x84gypten</span></td>");
    EXPECT_NE(anna, std::string::npos);
    EXPECT_NE(anonymous, std::string::npos);
    EXPECT_NE(markup, std::string::npos);
    EXPECT_LT(anna, markup);
    EXPECT_LT(markup, anonymous);
    EXPECT_EQ(page.find("<i>X"), std::string::npos);

    // The home page leads to the world table.
    EXPECT_NE(Fetch(ScoreServerRoot() + "/").find("/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0"),
              std::string::npos);
}

TEST_F(OnlineScores, AOneTimeValueNeedsItsCookieAndIsGoodOnce)
{
    Game.Score = 500;
    SendResult("ANNA", Game.Score, record::GameRecorder.LastRecord());
    ASSERT_EQ(Server->Server->Store().Count(), 1);
    std::string body;
    // The same submission again, same client and cookie: refused.
    const std::string sent = Http->Urls[1];
    // `Urls[1]` is the submission made by `SendResult`. Sending it again from the same client,
    // with the same cookie, is refused because the value is used up.
    EXPECT_FALSE(Http->Get(sent, body));

    // A fresh value taken by this client, sent by a client without its cookie: refused.
    const std::string version = Fetch(VersionRequestAddress());
    // Builds the submission by hand as the game does: the payload's bytes become bits and then
    // base32, with the token taken from this client's version answer.
    const std::string submission =
        SubmissionAddress(BitsToBase32(BytesToBits(BuildPayload("BOB", 1, VersionToken(version), ""))));
    // A new client has none of the cookies the version request set on `Http`.
    std::unique_ptr<IHttpClient> stranger(CreateCurlHttp(1000, 3000));
    EXPECT_FALSE(stranger->Get(submission, body));
    // The owner of the cookie may still use it, once.
    EXPECT_TRUE(Http->Get(submission, body));
    EXPECT_FALSE(Http->Get(submission, body));
    // ANNA's result and this one for BOB: two stored.
    EXPECT_EQ(Server->Server->Store().Count(), 2);
}

TEST_F(OnlineScores, NoServerMeansRetryWithoutASecondRequest)
{
    ScoreServerAddress = "http://127.0.0.1:" + std::to_string(ClosedPort());
    EXPECT_FALSE(SendResult("ANNA", Game.Score, record::GameRecorder.LastRecord()));
    // Only the version request is tried. When it fails, no submission follows.
    EXPECT_EQ(Http->Urls.size(), 1u);
}

TEST_F(OnlineScores, AServerThatNeverAnswersMeansRetryWithinTheTimeLimit)
{
    // Listening, so the connection is made, but nothing is ever read or said.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // Listening with a backlog of 4 lets the kernel complete the connection, but nothing ever
    // reads it or answers.
    ASSERT_EQ(listen(s, 4), 0);
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ScoreServerAddress = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));

    // Resetting `Inner` deletes the old client. With these limits, the timing checks below expect
    // the 1000 ms limit to end the request: at least 900 ms, and well under five seconds.
    Http->Inner.reset(CreateCurlHttp(500, 1000)); // the game's own limits are 5 s and 15 s
    const auto start = std::chrono::steady_clock::now();
    const bool sent = SendResult("ANNA", Game.Score, record::GameRecorder.LastRecord());
    const auto took = std::chrono::steady_clock::now() - start;
    // The socket is closed only after timing, so the connection stays silent for the whole
    // request.
    close(s);
    EXPECT_FALSE(sent);
    EXPECT_EQ(Http->Urls.size(), 1u);
    EXPECT_GE(took, std::chrono::milliseconds(900));
    EXPECT_LT(took, std::chrono::seconds(5));
}

TEST_F(OnlineScores, TheClientSendsTheGamesHeadersAndRefusesHugeOrFailedAnswers)
{
    httplib::Server probe;
    std::string accept, agent, type;
    probe.Get("/headers", [&](const httplib::Request& req, httplib::Response& res) {
        accept = req.get_header_value("Accept");
        agent = req.get_header_value("User-Agent");
        type = req.get_header_value("Content-Type");
        res.set_content("ok", "text/plain");
    });
    probe.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
        // One byte over `CurlMaxBodyBytes` must be refused, while `/limit` sends exactly the limit
        // and must pass.
        res.set_content(std::string(CurlMaxBodyBytes + 1, 'x'), "text/plain");
    });
    probe.Get("/limit", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(CurlMaxBodyBytes, 'x'), "text/plain");
    });
    probe.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    // The probe binds to a free port first, so the port is known before the listen loop starts on
    // its own thread.
    const int port = probe.bind_to_any_port("127.0.0.1");
    std::thread t([&] { probe.listen_after_bind(); });
    for (int waited = 0; !probe.is_running() && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const std::string root = "http://127.0.0.1:" + std::to_string(port);

    std::string body = "before";
    EXPECT_TRUE(Http->Get(root + "/headers", body));
    EXPECT_EQ(body, "ok");
    EXPECT_EQ(accept, "text/html, */*");
    EXPECT_EQ(agent, "Mozilla/3.0 (compatible; Indy Library)");
    EXPECT_EQ(type, "text/html");
    EXPECT_TRUE(Http->Get(root + "/limit", body));
    EXPECT_EQ(body.size(), CurlMaxBodyBytes);
    // After the oversized answer and the 404 answer both fail, `body` must still say "kept": a
    // failed request leaves the caller's body untouched.
    body = "kept";
    EXPECT_FALSE(Http->Get(root + "/huge", body));
    EXPECT_FALSE(Http->Get(root + "/missing", body));
    EXPECT_EQ(body, "kept");
    // `stop` ends `listen_after_bind`, so the join below can return.
    probe.stop();
    t.join();
}

TEST_F(OnlineScores, BadRequestsGetAnErrorAndStoreNothing)
{
    // A plain httplib client sends these addresses as they are, with no cookie and none of the
    // game's own encoding.
    httplib::Client client("127.0.0.1", Server->Server->Port());
    const std::string script = "/cgi/version.pl?";
    auto encoded = [](const std::string& payload) { return BitsToBase32(BytesToBits(payload)); };
    struct Case {
        std::string Path;
        int Status;
    };
    const std::vector<Case> cases = {
        {script + "hs&prg=Zephyrion&inf=IIIIIIII", 400},
        {script + "hs&prg=Zephyrion", 400},
        {script + "hs&prg=Zephyrion&inf=", 400},
        {script + "hs&prg=Zephyrion&inf=QT61A3K7&inf=QT61A3K7", 400},
        {script + "hs&prg=Other&inf=QT61A3K7", 400},
        {script + "prg=Zephyrion", 400},
        {script + "hs&prg=Zephyrion&inf=" + std::string(2000, 'A'), 400},
        {script + "hs&prg=Zephyrion&inf=" + encoded(BuildPayload("ABCDEFGHIJKL", 1, "t", "")), 400},
        {script + "hs&prg=Zephyrion&inf=" + encoded("type=0|name=A|score=1|key=Y|p=t|add=|z=0"), 403},
        // Well formed, but no value was ever issued.
        {script + "hs&prg=Zephyrion&inf=" + encoded(BuildPayload("A", 1, "guess", "")), 403},
        {script + "hs&prg=Zephyrion&inf=" + std::string(9000, 'A'), 414},
        {"/nothing/here", 404},
    };
    for (const Case& c : cases) {
        // Paths are cut to 80 characters in the trace, since some here are thousands of characters
        // long.
        SCOPED_TRACE(c.Path.substr(0, 80));
        auto res = client.Get(c.Path.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.Status);
    }
    // None of the refused requests may store a result.
    EXPECT_EQ(Server->Server->Store().Count(), 0);
    auto home = client.Get("/");
    ASSERT_TRUE(home);
    // The server still answers normally after all the bad requests.
    EXPECT_EQ(home->status, 200);
}

TEST_F(OnlineScores, ManyClientsAtOnceAreAllStored)
{
    // Six threads with five submissions each: 30 results expected in all.
    constexpr int Clients = 6, Each = 5;
    std::atomic<int> accepted{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < Clients; ++c)
        threads.emplace_back([&, c] {
            // Each thread has its own client, so every version token pairs with the cookie set on
            // that same client.
            std::unique_ptr<IHttpClient> http(CreateCurlHttp(2000, 5000));
            for (int i = 0; i < Each; ++i) {
                std::string version, ignored;
                // A failed version request skips that submission, so `accepted` then falls short
                // of 30 and the test fails.
                if (!http->Get(VersionRequestAddress(), version))
                    continue;
                // Scores differ per submission, for example client 2's fourth try sends 203.
                const std::string payload = BuildPayload("P" + std::to_string(c), c * 100 + i, VersionToken(version), "");
                if (http->Get(SubmissionAddress(BitsToBase32(BytesToBits(payload))), ignored))
                    ++accepted;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(accepted, Clients * Each);
    EXPECT_EQ(Server->Server->Store().Count(), Clients * Each);
}

} // namespace
