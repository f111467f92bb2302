// The score server under abuse: per-client rates and session caps, the
// believable-score ceiling, silent connections, oversized request heads.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ConnectionGuard.h"
#include "RateLimit.h"
#include "ScoreCodec.h"
#include "ScoreServer.h"
#include "Sessions.h"

namespace fs = std::filesystem;
using namespace scores;

namespace {

std::string Inf(const std::string& name, long long score, const std::string& token)
{
    std::string p = "type=0|name=" + name + "|score=" + std::to_string(score) + "|key=Z|p=" + token + "|add=|z=";
    while (p.size() % 5)
        p.push_back('0');
    return EncodeSymbols(p);
}

class ServerLimits : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zephyrion-limits-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
    }
    void TearDown() override
    {
        Server.reset();
        fs::remove_all(Folder);
    }
    void Start(TServerOptions o = {})
    {
        o.Port = 0;
        o.Database = Folder + "/scores.db";
        Server = std::make_unique<TScoreServer>(o);
    }
    TScoreServer::TAnswer Get(const std::string& client, const std::string& query, const std::string& cookie = {})
    {
        TScoreServer::TRequest r;
        r.Path = "/cgi/version.pl";
        r.Client = client;
        r.Cookie = cookie;
        size_t at = 0;
        while (at <= query.size()) {
            size_t end = query.find('&', at);
            if (end == std::string::npos)
                end = query.size();
            const std::string kv = query.substr(at, end - at);
            const size_t eq = kv.find('=');
            if (eq == std::string::npos)
                r.Query.emplace_back(kv, std::nullopt);
            else
                r.Query.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
            at = end + 1;
        }
        return Server->Answer(r);
    }
    struct TSession {
        std::string Cookie, Token;
    };
    TSession Version(const std::string& client)
    {
        const auto a = Get(client, "version&prg=Zephyrion");
        EXPECT_EQ(a.Status, 200) << client;
        TSession s;
        s.Cookie = CookieValue(a.Cookie.substr(0, a.Cookie.find(';')), "zsid");
        size_t at = 0;
        for (int i = 0; i < 4 && at != std::string::npos; ++i)
            at = a.Body.find('|', at) + 1;
        s.Token = a.Body.substr(at, a.Body.find('|', at) - at);
        return s;
    }
    int Submit(const std::string& client, const TSession& s, long long score, const std::string& name = "P")
    {
        return Get(client, "hs&prg=Zephyrion&inf=" + Inf(name, score, s.Token), s.Cookie).Status;
    }

    std::string Folder;
    std::unique_ptr<TScoreServer> Server;
};

TEST(RateLimit, ABurstThenTheSteadyRateAndOtherClientsUntouched)
{
    using namespace std::chrono;
    TRateLimit limit(60, 3); // one a second, three at once
    const auto t = TRateLimit::Clock::time_point{} + hours(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", t)) << i;
    EXPECT_FALSE(limit.Allow("a", t));
    EXPECT_EQ(limit.RetryAfter("a", t), 1);
    EXPECT_TRUE(limit.Allow("b", t));
    EXPECT_FALSE(limit.Allow("a", t + milliseconds(900)));
    EXPECT_TRUE(limit.Allow("a", t + milliseconds(1000)));
    EXPECT_FALSE(limit.Allow("a", t + milliseconds(1001)));
    // A long quiet spell gives back the burst, not more.
    const auto later = t + hours(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(limit.Allow("a", later)) << i;
    EXPECT_FALSE(limit.Allow("a", later));
    TRateLimit none(0, 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(none.Allow("a", t));
}

TEST(RateLimit, MemoryStaysBoundedUnderManyAddresses)
{
    TRateLimit limit(60, 2, 1000);
    const auto t = TRateLimit::Clock::now();
    for (int i = 0; i < 100000; ++i)
        limit.Allow("10." + std::to_string(i), t);
    EXPECT_LE(limit.Clients(), 1000u);
}

TEST_F(ServerLimits, AFloodOfVersionRequestsIsRefusedAndPushesOutOnlyItsOwnSessions)
{
    TServerOptions o;
    o.VersionBurst = 30;
    o.VersionsPerMinute = 30;
    o.SessionsPerClient = 64;
    Start(o);
    const TSession honest = Version("192.0.2.1");
    // 4,096 version requests from one address: the burst is answered, the rest refused.
    int answered = 0, refused = 0;
    for (int i = 0; i < 4096; ++i) {
        const auto a = Get("198.51.100.7", "version&prg=Zephyrion");
        answered += a.Status == 200;
        refused += a.Status == 429 && a.RetryAfter >= 1;
    }
    EXPECT_EQ(answered, 30);
    EXPECT_EQ(refused, 4096 - 30);
    EXPECT_EQ(Submit("192.0.2.1", honest, 1234), 200);
    EXPECT_EQ(Server->Store().Count(), 1);
}

TEST_F(ServerLimits, OneClientsManySessionsOnlyPushOutItsOwnOldest)
{
    TServerOptions o;
    o.VersionsPerMinute = 0; // no rate limit: the session cap alone
    o.SessionsPerClient = 8;
    Start(o);
    const TSession honest = Version("192.0.2.1");
    std::vector<TSession> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back(Version("198.51.100.7"));
    EXPECT_EQ(Submit("192.0.2.1", honest, 1), 200);
    EXPECT_EQ(Submit("198.51.100.7", many.front(), 2), 403); // its own oldest went
    EXPECT_EQ(Submit("198.51.100.7", many[5000 - 8], 3), 200);
    EXPECT_EQ(Submit("198.51.100.7", many.back(), 4), 200);
    EXPECT_EQ(Server->Store().Count(), 3);
}

TEST_F(ServerLimits, ScoresBeyondTheCeilingAreRefused)
{
    struct Case {
        long long Score;
        int Status;
    };
    // clang-format off
    const Case cases[] = {
        {2147483647, 403}, {DefaultScoreCeiling + 1, 403}, {DefaultScoreCeiling, 200}, {123456, 200}, {-40, 400},
        {-2147483647, 400}, {0, 200},
    };
    // clang-format on
    Start();
    int stored = 0;
    for (const Case& c : cases) {
        const TSession s = Version("192.0.2." + std::to_string(stored + 10));
        EXPECT_EQ(Submit("192.0.2." + std::to_string(stored + 10), s, c.Score), c.Status) << c.Score;
        stored += c.Status == 200;
    }
    EXPECT_EQ(Server->Store().Count(), stored);
    EXPECT_EQ(Server->Store().Best(1).front().Score, DefaultScoreCeiling);
    for (const TStoredResult& r : Server->Store().Page(std::nullopt, 0, 100, false))
        EXPECT_GE(r.Score, 0) << "a negative score was stored";

    // The ceiling is an option.
    Server.reset();
    TServerOptions o;
    o.ScoreCeiling = 1000;
    Start(o);
    const TSession s = Version("192.0.2.1");
    EXPECT_EQ(Submit("192.0.2.1", s, 1001), 403);
}

TEST_F(ServerLimits, SubmissionsAreLimitedPerClient)
{
    TServerOptions o;
    o.VersionsPerMinute = 0;
    o.SubmissionsPerMinute = 1;
    o.SubmissionBurst = 2;
    Start(o);
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.push_back(Submit("198.51.100.7", Version("198.51.100.7"), i));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 429, 429}));
    EXPECT_EQ(Submit("192.0.2.1", Version("192.0.2.1"), 9), 200);
}

TEST_F(ServerLimits, AResultTheTableCouldNotTakeKeepsItsValueForASecondTry)
{
    Start();
    const TSession s = Version("192.0.2.1");
    // Another hand on the file makes every insert fail for a while.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((Folder + "/scores.db").c_str(), &db), SQLITE_OK);
    auto exec = [db](const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); };
    ASSERT_EQ(exec("CREATE TRIGGER full BEFORE INSERT ON results BEGIN SELECT RAISE(ABORT, 'full'); END"), SQLITE_OK);
    EXPECT_EQ(Submit("192.0.2.1", s, 5150), 503);
    ASSERT_EQ(exec("DROP TRIGGER full"), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_EQ(Submit("192.0.2.1", s, 5150), 200);
    EXPECT_EQ(Submit("192.0.2.1", s, 5150), 403);
    EXPECT_EQ(Server->Store().Count(), 1);
}

// Loopback sockets from a chosen 127.x address.
int Connect(int port, const char* from)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{}, to{};
    a.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, from, &a.sin_addr);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Sends a request and reads the status line (waits up to 30 s).
std::string Ask(int s, const std::string& request)
{
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) < 0 && errno != ECONNRESET)
        return "send failed";
    std::string got;
    char buf[512];
    pollfd p{s, POLLIN, 0};
    while (got.find("\r\n") == std::string::npos && poll(&p, 1, 30000) == 1) {
        const ssize_t n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got.substr(0, got.find("\r\n"));
}

// Sends a request and reads one whole answer (head and Content-Length body);
// returns its status line, or "" when the connection ended first.
std::string AskWhole(int s, const std::string& request)
{
    if (send(s, request.data(), request.size(), MSG_NOSIGNAL) < 0)
        return "";
    std::string got;
    char buf[4096];
    pollfd p{s, POLLIN, 0};
    size_t end = std::string::npos, want = 0;
    while (poll(&p, 1, 30000) == 1) {
        const ssize_t n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0)
            return "";
        got.append(buf, static_cast<size_t>(n));
        if (end == std::string::npos && (end = got.find("\r\n\r\n")) != std::string::npos) {
            const size_t at = got.find("Content-Length: ");
            want = end + 4 + (at < end ? std::strtoul(got.c_str() + at + 16, nullptr, 10) : 0);
        }
        if (end != std::string::npos && got.size() >= want)
            return got.substr(0, got.find("\r\n"));
    }
    return "";
}

// True while the server keeps the socket open (nothing to read, no hang-up).
bool StillOpen(int s)
{
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

TEST_F(ServerLimits, SilentConnectionsDoNotHoldUpOthers)
{
    TServerOptions o;
    o.Threads = 2;
    o.IdleSeconds = 120; // the silent ones stay for the whole test
    o.MaxConnectionsPerClient = 100;
    Start(o);
    std::vector<int> silent;
    for (int i = 0; i < 64; ++i) {
        const int s = Connect(Server->Port(), "127.0.0.2");
        ASSERT_GE(s, 0);
        send(s, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL); // half a request, then nothing
        silent.push_back(s);
    }
    for (int i = 0; i < 20; ++i) {
        const int s = Connect(Server->Port(), "127.0.0.1");
        ASSERT_GE(s, 0);
        EXPECT_EQ(Ask(s, "GET /cgi/version.pl?version&prg=Zephyrion HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK")
            << i;
        close(s);
    }
    int open = 0;
    for (int s : silent) {
        open += StillOpen(s);
        close(s);
    }
    EXPECT_EQ(open, 64); // they were all being held while the others were served
}

TEST_F(ServerLimits, SilentConnectionsAreClosedAfterTheIdleTime)
{
    TServerOptions o;
    o.IdleSeconds = 1;
    Start(o);
    // Half a request head, and a kept connection after its answer.
    const int half = Connect(Server->Port(), "127.0.0.1");
    ASSERT_GE(half, 0);
    send(half, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    const int kept = Connect(Server->Port(), "127.0.0.1");
    ASSERT_GE(kept, 0);
    EXPECT_EQ(AskWhole(kept, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    for (int s : {half, kept}) {
        // The server ends it: nothing more to read within a generous wait.
        pollfd p{s, POLLIN, 0};
        char buf[256];
        ssize_t n = 1;
        while (n > 0 && poll(&p, 1, 60000) == 1)
            n = recv(s, buf, sizeof(buf), 0);
        EXPECT_EQ(n, 0) << (s == half ? "half a head" : "a kept connection");
        close(s);
    }
}

// Two event loops may both admit an address before either connection is
// counted: the one over the cap after all is shut as it opens.
TEST(ConnectionGuard, AConnectionAdmittedOverTheCapIsShutAsItOpens)
{
    scores::TConnectionGuard::TLimits limits;
    limits.PerClient = 1;
    limits.RequestSeconds = 0;
    scores::TConnectionGuard guard(limits);
    int a[2], b[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, a), 0);
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, b), 0);
    ASSERT_TRUE(guard.Admit("x"));
    ASSERT_TRUE(guard.Admit("x")); // the second loop, before the first counted
    auto* first = guard.Opened("x", a[0]);
    auto* second = guard.Opened("x", b[0]);
    char byte = 0;
    pollfd p[2] = {{a[1], POLLIN, 0}, {b[1], POLLIN, 0}};
    poll(p, 2, 1000);
    EXPECT_EQ(p[0].revents, 0) << "the first stays open";
    EXPECT_TRUE(p[1].revents & (POLLIN | POLLHUP));
    EXPECT_EQ(recv(b[1], &byte, 1, MSG_DONTWAIT), 0) << "the second is shut";
    EXPECT_FALSE(guard.Admit("x"));
    guard.Closed(second);
    guard.Closed(first);
    EXPECT_EQ(guard.Open(), 0u);
    for (int fd : {a[0], a[1], b[0], b[1]})
        close(fd);
}

TEST_F(ServerLimits, ConnectionsPerClientAreCapped)
{
    TServerOptions o;
    o.MaxConnectionsPerClient = 4;
    o.IdleSeconds = 120;
    o.RequestSeconds = 120;
    Start(o);
    std::vector<int> held;
    for (int i = 0; i < 10; ++i)
        held.push_back(Connect(Server->Port(), "127.0.0.2"));
    // The server has turned the six away before any request goes (else a
    // busy server could still be taking them in when the first is answered
    // and closed, and take a fifth into its place).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    size_t closed = 0;
    while (closed < 6 && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> p;
        for (int s : held)
            p.push_back({s, POLLIN, 0});
        poll(p.data(), p.size(), 50);
        closed = 0;
        for (const pollfd& q : p)
            closed += (q.fd < 0 || (q.revents & (POLLIN | POLLHUP | POLLERR))) ? 1 : 0; // refused at once, or closed
    }
    EXPECT_EQ(closed, 6u) << "connections over the cap are closed at once; open: " << Server->Connections().OpenFrom("127.0.0.2");
    // A request on each: the first four are answered, the rest were closed.
    int answered = 0;
    for (int s : held) {
        if (s >= 0 && Ask(s, "GET / HTTP/1.1\r\nHost: x\r\n\r\n") == "HTTP/1.1 200 OK")
            ++answered;
        if (s >= 0)
            close(s);
    }
    EXPECT_EQ(answered, 4);
    const int other = Connect(Server->Port(), "127.0.0.1");
    EXPECT_EQ(Ask(other, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    close(other);
}

TEST_F(ServerLimits, OversizedRequestHeadsAreRefused)
{
    Start();
    struct Case {
        int Lines;
        size_t LineBytes;
        std::string Status;
    };
    // clang-format off
    const Case cases[] = {
        {10, 20, "HTTP/1.1 200 OK"},
        {39, 20, "HTTP/1.1 200 OK"},  // with Host: 40 lines, the limit
        {41, 20, "HTTP/1.1 431 Request Header Fields Too Large"},
        {20000, 10, "HTTP/1.1 431 Request Header Fields Too Large"},
        {1, 9000, "HTTP/1.1 431 Request Header Fields Too Large"},
    };
    // clang-format on
    for (const Case& c : cases) {
        std::string request = "GET / HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < c.Lines; ++i)
            request += "X-" + std::to_string(i) + ": " + std::string(c.LineBytes, 'v') + "\r\n";
        request += "\r\n";
        const int s = Connect(Server->Port(), "127.0.0.1");
        ASSERT_GE(s, 0);
        EXPECT_EQ(Ask(s, request), c.Status) << c.Lines << " lines of " << c.LineBytes;
        close(s);
    }
}

TEST_F(ServerLimits, OneConnectionServesRequestAfterRequestButARefusedHeadEndsIt)
{
    Start();
    const int s = Connect(Server->Port(), "127.0.0.1");
    ASSERT_GE(s, 0);
    const std::string ok = "HTTP/1.1 200 OK";
    for (const char* path : {"/cgi/version.pl?version&prg=Zephyrion", "/scores.json", "/",
                             "/cgi/version.pl?version&prg=Zephyrion"})
        EXPECT_EQ(AskWhole(s, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n"), ok) << path;
    // A head over the limit is answered and the connection closed.
    std::string big = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 60; ++i)
        big += "X-" + std::to_string(i) + ": v\r\n";
    EXPECT_EQ(AskWhole(s, big + "\r\n"), "HTTP/1.1 431 Request Header Fields Too Large");
    EXPECT_EQ(AskWhole(s, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "");
    close(s);
}

} // namespace

namespace {

TEST_F(ServerLimits, BehindAProxyTheClientIsTheLastForwardedAddress)
{
    struct Case {
        bool Trusted;
        std::vector<std::pair<std::string, std::string>> Requests; // X-Forwarded-For, status line
    };
    const std::string ok = "HTTP/1.1 200 OK", many = "HTTP/1.1 429 Too Many Requests";
    // clang-format off
    const Case cases[] = {
        // Trusted: each forwarded address has its own limit; only the last entry counts.
        {true, {{"192.0.2.1", ok}, {"192.0.2.1", many}, {"192.0.2.2", ok}, {"10.0.0.9, 192.0.2.1", many},
                {"192.0.2.1, 192.0.2.3", ok}}},
        // Not trusted: the header is ignored, the socket's address counts.
        {false, {{"192.0.2.1", ok}, {"192.0.2.2", many}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        TServerOptions o;
        o.ForwardedFor = c.Trusted;
        o.VersionBurst = 1;
        o.VersionsPerMinute = 1;
        Server.reset();
        Start(o);
        for (const auto& [forwarded, status] : c.Requests) {
            const int s = Connect(Server->Port(), "127.0.0.1");
            ASSERT_GE(s, 0);
            EXPECT_EQ(Ask(s, "GET /cgi/version.pl?version&prg=Zephyrion HTTP/1.1\r\nHost: x\r\nX-Forwarded-For: " +
                                 forwarded + "\r\n\r\n"),
                      status)
                << c.Trusted << " " << forwarded;
            close(s);
        }
    }
}

} // namespace

namespace {

TEST_F(ServerLimits, ARequestMustArriveWholeWithinTheDeadlineHoweverItTrickles)
{
    TServerOptions o;
    o.IdleSeconds = 60;   // the idle timer alone would keep them all
    o.RequestSeconds = 2; // the deadline
    Start(o);
    const auto started = std::chrono::steady_clock::now();
    // A head that never ends, and a body that never ends, one line or byte
    // every 200 ms; and a kept connection whose second request trickles.
    const int head = Connect(Server->Port(), "127.0.0.2");
    const int kept = Connect(Server->Port(), "127.0.0.3");
    ASSERT_GE(head, 0);
    ASSERT_GE(kept, 0);
    send(head, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    EXPECT_EQ(AskWhole(kept, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    send(kept, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
    bool headEnded = false, keptEnded = false;
    pollfd p[2] = {{head, POLLIN, 0}, {kept, POLLIN, 0}};
    char buf[512];
    int line = 0;
    while (!(headEnded && keptEnded) && std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
        const std::string more = "X-" + std::to_string(line++) + ": v\r\n";
        for (int i = 0; i < 2; ++i) {
            bool& ended = i == 0 ? headEnded : keptEnded;
            if (!ended && send(p[i].fd, more.data(), more.size(), MSG_NOSIGNAL) < 0)
                ended = true;
        }
        // The trickle's pace; an end of either is seen at once.
        if (poll(p, 2, 200) > 0)
            for (int i = 0; i < 2; ++i)
                if (p[i].revents && recv(p[i].fd, buf, sizeof(buf), 0) <= 0)
                    (i == 0 ? headEnded : keptEnded) = true;
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(headEnded) << "a trickled head was kept";
    EXPECT_TRUE(keptEnded) << "a trickled second request was kept";
    EXPECT_LT(took, std::chrono::seconds(15));
    close(head);
    close(kept);
    // An honest request on a new connection is untouched.
    const int s = Connect(Server->Port(), "127.0.0.1");
    EXPECT_EQ(AskWhole(s, "GET / HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
    close(s);
}

TEST_F(ServerLimits, TheLastPlacesAreKeptForAddressesWithoutAConnection)
{
    TServerOptions o;
    o.Threads = 1; // connections are counted in the order they come
    o.MaxConnections = 40;
    o.MaxConnectionsPerClient = 16;
    o.ReservedConnections = 8;
    o.IdleSeconds = 120;
    o.RequestSeconds = 120;
    Start(o);
    // Five addresses try 16 silent connections each: the first two fill
    // their share, then the rest get one each, out of the reserve.
    std::vector<int> held;
    for (int a = 2; a <= 6; ++a) {
        const std::string from = "127.0.0." + std::to_string(a);
        for (int i = 0; i < 16; ++i) {
            const int s = Connect(Server->Port(), from.c_str());
            if (s >= 0) {
                send(s, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
                held.push_back(s);
            }
        }
        // The server has seen them all before the next address comes.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t seen = 0;
        while ((seen = Server->Connections().Open()) < std::min<size_t>(32, 16 * (a - 1)) + (a > 3 ? a - 3 : 0) &&
               std::chrono::steady_clock::now() < end)
            poll(nullptr, 0, 10);
    }
    EXPECT_EQ(Server->Connections().OpenFrom("127.0.0.2"), 16u);
    EXPECT_EQ(Server->Connections().OpenFrom("127.0.0.4"), 1u);
    EXPECT_EQ(Server->Connections().Open(), 35u);
    // Newcomers are served.
    for (int i = 0; i < 3; ++i) {
        const int s = Connect(Server->Port(), ("127.0.0." + std::to_string(10 + i)).c_str());
        EXPECT_EQ(AskWhole(s, "GET /cgi/version.pl?version&prg=Zephyrion HTTP/1.1\r\nHost: x\r\n\r\n"),
                  "HTTP/1.1 200 OK")
            << i;
        close(s);
    }
    // A newcomer's connection that asked to be its last (Connection: close)
    // holds no place of its own: the client may open its next one before the
    // server has closed the first. Here the first is a record upload whose
    // body is still on its way when the next request comes.
    const std::string from = "127.0.0.20";
    const TSession session = Version(from);
    ASSERT_EQ(Submit(from, session, 1200, "ENDING"), 200);
    const int ending = Connect(Server->Port(), from.c_str());
    const std::string head = "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: zsid=" +
                             session.Cookie + "\r\nContent-Length: 1000\r\n\r\nZREC";
    ASSERT_GE(send(ending, head.data(), head.size(), MSG_NOSIGNAL), 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((Server->Connections().OpenFrom(from) < 1 || Server->Connections().HoldingFrom(from) > 0) &&
           std::chrono::steady_clock::now() < end)
        poll(nullptr, 0, 10);
    ASSERT_EQ(Server->Connections().OpenFrom(from), 1u) << "the upload's connection is open";
    const int next = Connect(Server->Port(), from.c_str());
    EXPECT_EQ(AskWhole(next, "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), "HTTP/1.1 200 OK");
    close(next);
    close(ending);
    for (int s : held)
        close(s);
}

TEST_F(ServerLimits, MalformedAndOversizedRequestsGetTheirAnswerAtOnce)
{
    Start();
    std::string many = "/cgi/version.pl?prg=Zephyrion&show&type=0";
    for (int i = 0; i < 300; ++i)
        many += "&a" + std::to_string(i) + "=" + std::to_string(i);
    struct Case {
        const char* What;
        std::string Request;
        int Status;
    };
    const int bad = 400;
    // clang-format off
    const Case cases[] = {
        {"300 query values", "GET " + many + " HTTP/1.1\r\nHost: x\r\n\r\n", 414},
        {"a record of 10^12 bytes", "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nCookie: zsid=abc\r\n"
                                    "Content-Length: 1000000000000\r\n\r\n", 413},
        {"a record over 4 MiB", "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nCookie: zsid=abc\r\n"
                                "Content-Length: 4194305\r\n\r\n", 413},
        {"a record without a session", "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n",
         403},
        {"a record of an unknown session", "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nCookie: zsid=abc\r\n"
                                           "Content-Length: 1000\r\n\r\n", 403},
        {"a record of no stated length", "POST /cgi/record.pl HTTP/1.1\r\nHost: x\r\nCookie: zsid=abc\r\n"
                                         "Transfer-Encoding: chunked\r\n\r\n", 411},
        {"a page with a body", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 1000000000000\r\n\r\n",
         413},
        {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", bad},
        {"HTTP/1.0 without Host", "GET / HTTP/1.0\r\n\r\n", 200},
        {"bare LF line ends", "GET / HTTP/1.1\nHost: x\n\n", bad},
        {"a bare LF among CRLF", "GET / HTTP/1.1\r\nHost: x\nX-A: b\r\n\r\n", bad},
        {"a folded header", "GET / HTTP/1.1\r\nHost: x\r\nX-A: a\r\n b\r\n\r\n", bad},
        {"a folded header with a tab", "GET / HTTP/1.1\r\nHost: x\r\nX-A: a\r\n\tb\r\n\r\n", bad},
        {"a good request", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 200},
    };
    // clang-format on
    for (const Case& c : cases) {
        const int s = Connect(Server->Port(), "127.0.0.1");
        ASSERT_GE(s, 0);
        const auto started = std::chrono::steady_clock::now();
        // No body is ever sent: a refusal must not wait for one.
        EXPECT_EQ(Ask(s, c.Request).substr(0, 12), "HTTP/1.1 " + std::to_string(c.Status)) << c.What;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.What;
        close(s);
    }
    EXPECT_EQ(Server->Store().Count(std::nullopt, false), 0);
}

// Reads one whole answer: its head and body.
std::string AnswerOf(int s, const std::string& request)
{
    send(s, request.data(), request.size(), MSG_NOSIGNAL);
    std::string got;
    char buf[4096];
    pollfd p{s, POLLIN, 0};
    while (poll(&p, 1, 30000) == 1) {
        const ssize_t n = recv(s, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        got.append(buf, static_cast<size_t>(n));
        const size_t end = got.find("\r\n\r\n");
        const size_t at = got.find("Content-Length: ");
        if (end != std::string::npos && at < end &&
            got.size() >= end + 4 + std::strtoul(got.c_str() + at + 16, nullptr, 10))
            break;
    }
    return got;
}

TEST_F(ServerLimits, AProvedResultsRecordIsServedForDownload)
{
    Start();
    IScoreStore& store = Server->Store();
    store.Add({"ANNA", 100, "", 1, false});
    store.Add({"BOB", 90, "", 2, false});
    const auto rows = store.Page(std::nullopt, 0, 10, false);
    ASSERT_EQ(rows.size(), 2u);
    const std::string bytes("ZREC\x01\x00\xFFrecord bytes", 19);
    ASSERT_TRUE(store.KeepProof(rows[0].Id, bytes));
    const std::string id = std::to_string(rows[0].Id), unproved = std::to_string(rows[1].Id);

    TScoreServer::TRequest r;
    r.Client = "192.0.2.1";
    r.Path = "/record/" + id + ".rec";
    const TScoreServer::TAnswer a = Server->Answer(r);
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, bytes);
    EXPECT_EQ(a.Type, "application/x-zephyrion-record");
    EXPECT_EQ(a.Download, "zephyrion-" + id + ".zrec");
    for (const std::string& path : std::vector<std::string>{"/record/" + unproved + ".rec", "/record/999999.rec", "/record/.rec",
                                                            "/record/" + id + ".txt", "/record/" + id, "/record/-1.rec",
                                                            "/record/99999999999999999999.rec", "/record/1x.rec"}) {
        r.Path = path;
        EXPECT_EQ(Server->Answer(r).Status, 404) << path;
    }
    // Over the network: the bytes as they are, saved under the file name.
    const int s = Connect(Server->Port(), "127.0.0.1");
    const std::string got = AnswerOf(s, "GET /record/" + id + ".rec HTTP/1.1\r\nHost: x\r\n\r\n");
    close(s);
    EXPECT_EQ(got.substr(0, 15), "HTTP/1.1 200 OK");
    EXPECT_NE(got.find("Content-Type: application/x-zephyrion-record\r\n"), std::string::npos);
    EXPECT_NE(got.find("Content-Disposition: attachment; filename=\"zephyrion-" + id + ".zrec\"\r\n"), std::string::npos);
    EXPECT_EQ(got.substr(got.size() - bytes.size()), bytes);
}

TEST_F(ServerLimits, AStalledTableReadHoldsUpNoOtherRequest)
{
    // The table's reads for pages stall until released (a database under
    // a long lock, or stopped within its time-out).
    std::mutex lock;
    std::condition_variable changed;
    bool released = false;
    int reading = 0;
    TServerOptions o;
    o.Threads = 1; // one event loop: a read on it would stop everything
    o.PagesPerMinute = 0;
    o.BeforeRead = [&] {
        std::unique_lock<std::mutex> guard(lock);
        ++reading;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
    };
    Start(o);
    std::vector<int> pages;
    for (const char* path : {"/cgi/version.pl?prg=Zephyrion&show&type=0", "/scores.json"}) {
        pages.push_back(Connect(Server->Port(), "127.0.0.2"));
        const std::string ask = std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
        send(pages.back(), ask.data(), ask.size(), MSG_NOSIGNAL);
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(30), [&] { return reading == 2; }));
    }
    // Both pages wait; version requests, results and the home page do not.
    const auto started = std::chrono::steady_clock::now();
    for (const char* path : {"/cgi/version.pl?version&prg=Zephyrion", "/"}) {
        const int s = Connect(Server->Port(), "127.0.0.1");
        EXPECT_EQ(AskWhole(s, std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n"), "HTTP/1.1 200 OK");
        close(s);
    }
    const TSession s = Version("192.0.2.1");
    EXPECT_EQ(Submit("192.0.2.1", s, 1234), 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    {
        std::lock_guard<std::mutex> guard(lock);
        released = true;
    }
    changed.notify_all();
    for (int page : pages) {
        EXPECT_EQ(Ask(page, ""), "HTTP/1.1 200 OK");
        close(page);
    }
}

} // namespace
