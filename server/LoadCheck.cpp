// zephyrion-scores-load: drives running score servers the way the game does
// (version request, cookie, one submission), or checks a table afterwards.
// Every simulated player comes from its own loopback address (127.1.x.y), as
// players on the internet do, so the per-client limits see many clients.
//   zephyrion-scores-load --port N [--port2 M] [--count 1000] [--clients 16]
//       sends COUNT results; with --port2 each player asks one server for the
//       version and sends the result through the other
//   zephyrion-scores-load --abuse --port N [--idle 64] [--flood 10000]
//       honest players while IDLE silent connections (each from its own
//       address, 127.0.2.x, so the per-client connection cap does not turn
//       them away: the server really holds them) and a flood of version
//       requests (from 127.0.0.3) run beside them; prints
//       the honest round trips a second and their times
//       [--slow 2000 --slow-addresses 125] connections trickling a byte
//       every 5 s from that many addresses, [--again-ms 100] a connection
//       the server refused or closed opened again that long after (default:
//       at once), [--seconds 12] the honest players go on at least that
//       long (and while the flood lasts, and for 500 round trips),
//       [--searches 40] name searches a
//       second, [--with-records] the honest players send their games' records
//   zephyrion-scores-load --verify WHERE [--count 1000]
//       every score 0..COUNT-1 stored exactly once (WHERE: file or postgresql://)
//   zephyrion-scores-load --burst N --port P [--proofs WHERE]
//       N players finish at once, each sending version, result and record of
//       a game of its own; waits until every record is verified and prints
//       how long it took and the records checked a second
//   zephyrion-scores-load --verify-acknowledged NAMES --db WHERE
//       the results acknowledged by --abuse --save-acknowledged NAMES are each
//       stored once
//   zephyrion-scores-load --fill N --db FILE
//       fills an SQLite table with N results (names L0..L199999, forty
//       countries, a third proved) for the checks at a million rows
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "ScoreCodec.h"
#include "game/Game.h"
#include "game/StateHash.h"
#include "game/Rules.h"
#include "game/WorldIo.h"
#include "platform/InputState.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "record/Recorder.h"
#include "services/Options.h"
#include "ScoreStore.h"
#include "Sessions.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string Payload(const std::string& name, int score, const std::string& token)
{
    std::string p = "type=0|name=" + name + "|score=" + std::to_string(score) + "|key=Z|p=" + token + "|add=Load|z=";
    while (p.size() % 5)
        p.push_back('0');
    return p;
}

std::string FifthField(const std::string& r)
{
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        start = r.find('|', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    size_t end = r.find('|', start);
    return end == std::string::npos ? std::string() : r.substr(start, end - start);
}

// Player n's own address: 127.1.0.1 and on.
in_addr_t PlayerAddress(int n)
{
    const uint32_t k = static_cast<uint32_t>(n) + 1;
    return htonl((127u << 24) | (1u << 16) | ((k >> 8) & 0xFF) << 8 | (k & 0xFF));
}

void FromAddress(httplib::Client& client, in_addr_t from)
{
    client.set_socket_options([from](int sock) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = from;
        bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof(a));
        const int on = 1;
        setsockopt(sock, IPPROTO_TCP, 1 /* TCP_NODELAY */, &on, sizeof(on));
    });
    client.set_connection_timeout(5, 0);
    client.set_read_timeout(15, 0);
}

// A pilot that fires and turns for `seconds` of play, then ends its game;
// the game is recorded as the game's own shell records it, with no display,
// sound or window: the record of a game of its own for each seed.
class TPilotClock : public IClock {
public:
    uint32_t GetTickCount() override { return Ticks; }
    void Sleep(uint32_t) override {}
    uint32_t Ticks = 0;
};
class TStillMouse : public IMouseDevice {
public:
    HRESULT Acquire() override { return DD_OK; }
    HRESULT Unacquire() override { return DD_OK; }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        std::memset(data, 0, size);
        return DD_OK;
    }
};
class TNoKeys : public IKeyboardDevice {
public:
    HRESULT Acquire() override { return DD_OK; }
    HRESULT Unacquire() override { return DD_OK; }
    HRESULT GetDeviceState(uint32_t, void*) override { return DD_OK; }
};
class TNoScreen : public IDisplay {
public:
    void SetMode(bool) override {}
    void Present(const TSurface&, const TRect&) override {}
    void GetDesktopSize(int32_t& w, int32_t& h) override
    {
        w = 800;
        h = 600;
    }
    void GetWindowPos(int32_t& l, int32_t& t) override { l = t = 0; }
    void MoveWindow(int32_t, int32_t) override {}
    void ShowCursor(bool) override {}
    void SetCursorPos(int32_t, int32_t) override {}
    void Minimize() override {}
    void Show() override {}
    void SetTitle(const std::string&) override {}
    void RequestQuit() override {}
    void ShowError(const std::string&, const std::string&) override {}
};

struct TPlayedGame {
    int32_t Score = 0;
    uint32_t Frames = 0;
    std::string Record;
};

TPlayedGame PlayGame(uint32_t seed, int seconds)
{
    TPilotClock clock;
    TStillMouse mouse;
    TNoKeys keys;
    TNoScreen screen;
    const TPlatform saved = Platform;
    Platform = TPlatform{};
    Platform.Clock = &clock;
    Platform.Mouse = &mouse;
    Platform.Keyboard = &keys;
    Platform.Display = &screen;
    GameOptions.SoundOn = GameOptions.MusicOn = false;
    MouseMode = 0;
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    std::memset(MouseState, 0, sizeof MouseState);
    record::TRecorder recorder;
    recorder.Install(Platform);
    clock.Ticks = 1000 + seed % 977;
    RandSeed = seed;
    recorder.StartGame(GameRulesVersion);
    recorder.BeginFrame(KeyboardState, RandSeed, PhaseSettle);
    // The pilot's world: the recorder's clock and mouse, no screen, no sound.
    TWorldIo io;
    io.Clock = Platform.Clock;
    io.Keyboard = KeyboardState;
    io.Mouse = Platform.Mouse;
    io.MouseState = MouseState;
    io.Seed = &RandSeed;
    auto game = std::make_unique<TGame>(io);
    recorder.EndFrame(RandSeed, game->Phase);
    uint32_t dice = seed;
    for (int f = 1; game->Exit == TGameExit::None && f < 64 * 600; ++f) {
        dice = dice * 1103515245u + 12345u;
        clock.Ticks += (dice >> 16) % 40 == 0 ? 31 : 16;
        if (f >= seconds * 64 && game->Phase == PhasePlay)
            game->Phase = PhaseGameOver;
        std::memset(KeyboardState, 0, sizeof KeyboardState);
        KeyboardState[DIK_LCONTROL] = (f / 45) % 4 ? 0x80 : 0;
        KeyboardState[(f / (60 + seed % 50)) % 2 ? DIK_LEFT : DIK_RIGHT] = 0x80;
        recorder.BeginFrame(KeyboardState, RandSeed, game->Phase);
        game->UpdateAndDraw(nullptr);
        recorder.EndFrame(RandSeed, game->Phase);
    }
    TPlayedGame played;
    played.Score = game->Score;
    played.Frames = recorder.Frame();
    if (recorder.FinishGame({game->Score, game->Stage, GameStateHash(*game)}))
        played.Record.assign(recorder.LastRecord().begin(), recorder.LastRecord().end());
    game.reset();
    recorder.Uninstall();
    Platform = saved;
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    return played;
}

// Games of one to five minutes' play.
std::vector<TPlayedGame> PlayGames(int count, uint32_t firstSeed)
{
    const auto start = Clock::now();
    std::vector<TPlayedGame> games;
    double frames = 0;
    for (int i = 0; i < count; ++i) {
        games.push_back(PlayGame(firstSeed + static_cast<uint32_t>(i), 60 + (i * 37) % 240));
        if (games.back().Record.empty())
            throw std::runtime_error("a pilot's game was not recorded");
        frames += games.back().Frames;
    }
    std::printf("(%d games played and recorded in %.1f s; %.0f s of play each on average)\n", count,
                std::chrono::duration<double>(Clock::now() - start).count(), frames / count / 64);
    return games;
}

std::atomic<int> RecordsNotTaken{0};
std::mutex NotTakenLock;
std::map<std::string, int> NotTakenBy; // answer: how many
std::map<std::string, int> LostAt;     // step and answer: how many

// Notes where a round trip broke off and with what answer (a status, or the
// client's error when none came).
template <class TAnswer>
bool Lost(const char* step, const TAnswer& answer)
{
    std::lock_guard<std::mutex> guard(NotTakenLock);
    ++LostAt[std::string(step) + " " + (answer ? std::to_string(answer->status) : httplib::to_string(answer.error()))];
    return false;
}

// One game's sending: the version from one server, the result through
// another, and with a record, the record after it on the first connection.
bool SendOne(int versionPort, int submitPort, in_addr_t from, int score, const TPlayedGame* played = nullptr,
             const std::string& name = {})
{
    httplib::Client first("127.0.0.1", versionPort);
    FromAddress(first, from);
    auto version = first.Get("/cgi/version.pl?version&prg=Zephyrion");
    if (!version || version->status != 200)
        return Lost("version", version);
    const std::string cookie = scores::CookieValue(version->get_header_value("Set-Cookie"), "zsid");
    const std::string inf =
        scores::EncodeSymbols(Payload(name.empty() ? "L" + std::to_string(score % 1000) : name, score,
                                      FifthField(version->body)));
    httplib::Headers headers = {{"Cookie", "zsid=" + cookie}};
    const std::string path = "/cgi/version.pl?hs&prg=Zephyrion&inf=" + inf;
    if (submitPort == versionPort) {
        auto sent = first.Get(path.c_str(), headers);
        if (!sent || sent->status != 200)
            return Lost("result", sent);
        if (!played)
            return true;
        auto record = first.Post("/cgi/record.pl", headers, played->Record, "application/octet-stream");
        if (record && record->status == 202)
            return true;
        ++RecordsNotTaken; // the result is in, its record is not
        {
            std::lock_guard<std::mutex> guard(NotTakenLock);
            ++NotTakenBy[record ? std::to_string(record->status) : httplib::to_string(record.error())];
        }
        return Lost("record", record);
    }
    httplib::Client second("127.0.0.1", submitPort);
    FromAddress(second, from);
    auto sent = second.Get(path.c_str(), headers);
    return sent && sent->status == 200;
}

int Drive(int port, int port2, int count, int clients)
{
    std::atomic<int> next{0}, accepted{0}, failed{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&] {
            for (int i = next++; i < count; i = next++) {
                // Alternate which server answers the version and which stores.
                const bool swap = port2 && (i % 2);
                const int a = swap ? port2 : port, b = port2 ? (swap ? port : port2) : port;
                if (SendOne(a, b, PlayerAddress(i), i))
                    ++accepted;
                else
                    ++failed;
            }
        });
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d results from %d clients%s: %d accepted, %d failed, %.2f s, %.0f results/s\n", count, clients,
                port2 ? " through two servers" : "", accepted.load(), failed.load(), seconds, count / seconds);
    return failed == 0 ? 0 : 1;
}

// Silent connections, each from its own address (127.0.2.1 and on), that
// send half a request head and wait; those the server closes (idle time) are
// opened again at once: as long as no idle time runs out, `opened` stays at
// `count` when the server holds every one of them.
// With `trickle`, each sends one more byte of its head every 5 s, from
// `addresses` addresses (127.0.2.1 and on). With `againMs`, a connection the
// server refused or closed is opened again that long after, not at once (at
// once, the connections the server will not hold become a flood of
// connections of their own, run on the same cores as the server).
void HoldIdle(int port, int count, std::atomic<bool>& stop, std::atomic<long>& opened, bool trickle = false,
              int addresses = 250, int againMs = 0)
{
    std::vector<int> fds(static_cast<size_t>(count), -1);
    std::vector<Clock::time_point> closedAt(static_cast<size_t>(count));
    auto lastByte = Clock::now();
    while (!stop) {
        if (trickle && Clock::now() - lastByte >= std::chrono::seconds(5)) {
            lastByte = Clock::now();
            for (int fd : fds)
                if (fd >= 0)
                    (void)!send(fd, "X", 1, MSG_NOSIGNAL);
        }
        for (size_t k = 0; k < fds.size(); ++k) {
            int& fd = fds[k];
            if (fd >= 0 || Clock::now() - closedAt[k] < std::chrono::milliseconds(againMs))
                continue;
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in from{}, to{};
            from.sin_family = to.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000200 + static_cast<uint32_t>(k % static_cast<size_t>(addresses)) + 1);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(static_cast<uint16_t>(port));
            bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof(from));
            if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof(to)) == 0) {
                const char half[] = "GET /cgi/version.pl?version&prg=Zephyrion HTTP/1.1\r\nHost: x\r\nX-Slow: ";
                (void)!send(fd, half, sizeof(half) - 1, MSG_NOSIGNAL);
                ++opened;
            } else {
                close(fd);
                fd = -1;
                closedAt[k] = Clock::now();
            }
        }
        std::vector<pollfd> p;
        for (int fd : fds)
            p.push_back({fd, POLLIN, 0});
        poll(p.data(), p.size(), againMs > 0 ? std::min(100, againMs) : 100);
        for (size_t i = 0; i < p.size(); ++i)
            if (p[i].revents) {
                close(fds[i]);
                fds[i] = -1;
                closedAt[i] = Clock::now();
            }
    }
    for (int fd : fds)
        if (fd >= 0)
            close(fd);
}

double Percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

struct TAbuse {
    int Idle = 64, Flood = 10000, Clients = 4;
    int Slow = 0, SlowAddresses = 125; // trickling connections, and from how many addresses
    int AgainMs = 0;                   // a refused one is opened again after this long (0: at once)
    int Searches = 0;                  // name searches a second
    int MinSeconds = 0;                // honest players go on at least this long
    bool WithRecords = false;          // honest players send their games' records
    std::string SaveAcknowledged;      // the names of the results acknowledged, one a line
};

int Abuse(int port, const TAbuse& o)
{
    const int idle = o.Slow ? o.Slow : o.Idle, flood = o.Flood, honestClients = o.Clients;
    std::vector<TPlayedGame> games;
    if (o.WithRecords)
        games = PlayGames(600, 90000);
    std::atomic<bool> stop{false}, flooding{true};
    std::atomic<long> idleOpened{0};
    std::thread idler([&] {
        HoldIdle(port, idle, stop, idleOpened, o.Slow > 0, o.Slow ? o.SlowAddresses : 250, o.AgainMs);
    });
    // The players come to a server that holds the connections already (their
    // opening, all at once, is not what is measured).
    for (const auto opening = Clock::now();
         idleOpened < idle && Clock::now() - opening < std::chrono::seconds(10);)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Name searches at a steady rate, each from one of 60 addresses in turn
    // (127.0.5.x), of names in the table.
    std::mutex searchLock;
    std::vector<double> searchTimes;
    std::atomic<int> searchFailed{0};
    std::vector<std::thread> searchers;
    for (int w = 0; w < (o.Searches ? 8 : 0); ++w)
        searchers.emplace_back([&, w] {
            const auto every = std::chrono::duration<double>(8.0 / o.Searches);
            auto next = Clock::now();
            for (int i = w; !stop; i += 8) {
                next += std::chrono::duration_cast<Clock::duration>(every);
                std::this_thread::sleep_until(next);
                httplib::Client client("127.0.0.1", port);
                FromAddress(client, htonl(0x7F000500 + static_cast<uint32_t>(i % 60) + 1));
                const std::string path = "/cgi/version.pl?prg=Zephyrion&show&type=0&unverified=1&name=L" +
                                         std::to_string((i * 7919) % 200000);
                const auto t0 = Clock::now();
                auto r = client.Get(path.c_str());
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                std::lock_guard<std::mutex> guard(searchLock);
                if (r && r->status == 200)
                    searchTimes.push_back(ms);
                else
                    ++searchFailed;
            }
        });

    std::atomic<int> floodNext{0}, floodOk{0}, floodRefused{0}, floodFailed{0};
    std::vector<std::thread> flooders;
    const auto floodStart = Clock::now();
    for (int c = 0; c < 8; ++c)
        flooders.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_socket_options([](int sock) {
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(0x7F000003);
                bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof(a));
            });
            client.set_keep_alive(true);
            client.set_connection_timeout(5, 0);
            for (int i = floodNext++; i < flood; i = floodNext++) {
                auto r = client.Get("/cgi/version.pl?version&prg=Zephyrion");
                if (!r)
                    ++floodFailed;
                else if (r->status == 200)
                    ++floodOk;
                else
                    ++floodRefused;
            }
        });
    std::thread floodWatch([&] {
        for (auto& t : flooders)
            t.join();
        flooding = false;
    });

    // Honest players, one address each, while the flood lasts (and at least 500).
    std::mutex lock;
    std::vector<double> times;
    std::vector<std::string> acknowledged;
    std::atomic<int> nextPlayer{0}, lost{0};
    const auto start = Clock::now();
    std::vector<std::thread> honest;
    for (int c = 0; c < honestClients; ++c)
        honest.emplace_back([&] {
            for (;;) {
                const int i = nextPlayer++;
                if (!flooding && i >= 500 && Clock::now() - start >= std::chrono::seconds(o.MinSeconds))
                    break;
                const auto t0 = Clock::now();
                const TPlayedGame* played =
                    games.empty() ? nullptr : &games[static_cast<size_t>(i) % games.size()];
                // Each game proves one result: the players after the games send results only.
                if (static_cast<size_t>(i) >= games.size())
                    played = nullptr;
                const std::string name = "H" + std::to_string(i);
                const bool ok = SendOne(port, port, PlayerAddress(i), played ? played->Score : i, played, name);
                const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
                std::lock_guard<std::mutex> guard(lock);
                if (ok) {
                    times.push_back(ms);
                    acknowledged.push_back(name);
                } else
                    ++lost;
            }
        });
    for (auto& t : honest)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    floodWatch.join();
    const double floodSeconds = std::chrono::duration<double>(Clock::now() - floodStart).count();
    stop = true;
    idler.join();
    for (auto& t : searchers)
        t.join();

    const double p99 = Percentile(times, 0.99);
    std::printf("beside them: %d %s connections from %d addresses (%ld opened in all), a flood of %d version "
                "requests in %.1f s (%d answered, %d refused as too many, %d failed)\n",
                idle, o.Slow ? "slow (a byte every 5 s)" : "silent", o.Slow ? o.SlowAddresses : std::min(idle, 250),
                idleOpened.load(), flood, floodSeconds, floodOk.load(), floodRefused.load(), floodFailed.load());
    if (o.Searches)
        std::printf("name searches (%d a second): %zu answered, median %.1f ms, 99th percentile %.1f ms, "
                    "slowest %.1f ms; %d failed\n",
                    o.Searches, searchTimes.size(), Percentile(searchTimes, 0.5), Percentile(searchTimes, 0.99),
                    Percentile(searchTimes, 1.0), searchFailed.load());
    std::printf("honest round trips (version + result%s, %d players at once): %zu in %.2f s = %.0f a second; "
                "median %.1f ms, 99th percentile %.1f ms, slowest %.1f ms; %d lost\n",
                games.empty() ? "" : " + record (the first 600)", honestClients, times.size(), seconds,
                static_cast<double>(times.size()) / seconds, Percentile(times, 0.5), p99, Percentile(times, 1.0),
                lost.load());
    if (RecordsNotTaken) {
        std::string why;
        for (const auto& [answer, n] : NotTakenBy)
            why += " " + answer + ": " + std::to_string(n);
        std::printf("of the lost: %d results stored whose records were then not taken (%s)\n",
                    RecordsNotTaken.load(), why.c_str() + 1);
    }
    if (!LostAt.empty()) {
        std::string where;
        for (const auto& [step, n] : LostAt)
            where += ", " + step + ": " + std::to_string(n);
        std::printf("lost at (step and answer): %s\n", where.c_str() + 2);
    }
    std::printf("goal: 99th percentile at most 50 ms and none lost: %s\n", p99 <= 50 && lost == 0 ? "met" : "MISSED");
    if (!o.SaveAcknowledged.empty()) {
        FILE* f = std::fopen(o.SaveAcknowledged.c_str(), "w");
        for (const std::string& n : acknowledged)
            std::fprintf(f, "%s\n", n.c_str());
        std::fclose(f);
    }
    return lost == 0 ? 0 : 1;
}

// The number of verified results the server lists (its proved-only total),
// asked from addresses in turn (127.0.6.x) within the page rate.
int64_t VerifiedTotal(int port, int& turn)
{
    httplib::Client client("127.0.0.1", port);
    FromAddress(client, htonl(0x7F000600 + static_cast<uint32_t>(turn++ % 200) + 1));
    auto r = client.Get("/scores.json");
    if (!r || r->status != 200)
        return -1;
    const size_t at = r->body.find("\"total\":");
    return at == std::string::npos ? -1 : std::atoll(r->body.c_str() + at + 8);
}

int Burst(int port, int players)
{
    const std::vector<TPlayedGame> games = PlayGames(players, 70000);
    int turn = 0;
    const int64_t before = VerifiedTotal(port, turn);
    std::atomic<int> queued{0}, refused{0};
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < players; ++i)
        threads.emplace_back([&, i] {
            ++ready;
            while (!go)
                std::this_thread::yield();
            const TPlayedGame& g = games[static_cast<size_t>(i)];
            if (SendOne(port, port, PlayerAddress(20000 + i), g.Score, &g))
                ++queued;
            else
                ++refused;
        });
    while (ready < players)
        std::this_thread::yield();
    const auto start = Clock::now();
    go = true;
    for (auto& t : threads)
        t.join();
    const double sent = std::chrono::duration<double>(Clock::now() - start).count();
    int64_t verified = 0;
    while (Clock::now() - start < std::chrono::minutes(5)) {
        verified = VerifiedTotal(port, turn) - before;
        if (verified >= queued)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double all = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%d players finishing at once: every answer in %.2f s, %d queued, %d not; %lld verified %.1f s "
                "after the first was sent: %.0f records checked a second (%u cores)\n",
                players, sent, queued.load(), refused.load(), static_cast<long long>(verified), all,
                static_cast<double>(verified) / all, std::thread::hardware_concurrency());
    const bool met = refused == 0 && verified >= players && all <= 60;
    std::printf("goal: every record verified within a minute: %s\n", met ? "met" : "MISSED");
    return refused == 0 && verified >= players ? 0 : 1;
}

int Fill(const std::string& file, int count)
{
    scores::OpenScoreStore(file).reset(); // the tables, as the server makes them
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK)
        return 1;
    // In one go, in memory as far as it fits, without the indexes and the
    // tallies: the store makes them again from the rows when it opens the
    // table next (much faster than row by row).
    sqlite3_exec(db,
                 "PRAGMA synchronous=OFF; PRAGMA cache_size=-400000; BEGIN;"
                 " DROP TRIGGER results_counted; DROP TRIGGER results_uncounted; DROP TRIGGER results_proved;"
                 " DROP TABLE tally; DROP TABLE countries; DROP INDEX results_by_score;"
                 " DROP INDEX results_proved_by_score; DROP INDEX results_by_country;"
                 " DROP INDEX results_proved_by_country; DROP INDEX results_by_name;"
                 " DROP INDEX results_by_name_newest; DROP INDEX results_by_time",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO results (name, score, country, time, verified, stage, frames)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                       -1, &s, nullptr);
    uint64_t dice = 12345;
    auto roll = [&](uint64_t n) {
        dice = dice * 6364136223846793005ull + 1442695040888963407ull;
        return (dice >> 33) % n;
    };
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string name = "L" + std::to_string(roll(200000));
        const std::string country = "Country " + std::to_string(roll(40));
        // Most games score little, a few very much.
        const int64_t score = static_cast<int64_t>(roll(1000)) * static_cast<int64_t>(roll(100) + 1) *
                              static_cast<int64_t>(roll(100) + 1) / 10 * 10;
        const bool proved = roll(3) == 0;
        sqlite3_reset(s);
        sqlite3_bind_blob(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 2, score);
        sqlite3_bind_blob(s, 3, country.data(), static_cast<int>(country.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 4, 1700000000 + i * 60);
        sqlite3_bind_int(s, 5, proved);
        sqlite3_bind_int64(s, 6, proved ? 1 + static_cast<int64_t>(roll(12)) : 0);
        sqlite3_bind_int64(s, 7, proved ? 64 * static_cast<int64_t>(roll(1800)) : 0);
        if (sqlite3_step(s) != SQLITE_DONE) {
            std::fprintf(stderr, "fill: %s\n", sqlite3_errmsg(db));
            return 1;
        }
    }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    scores::OpenScoreStore(file).reset(); // the indexes and tallies
    std::printf("(a table of %d results made in %.0f s)\n", count,
                std::chrono::duration<double>(Clock::now() - start).count());
    return 0;
}

// Every acknowledged honest result (names in the file, country "Load") is
// in the table exactly once, and no other.
int VerifyAcknowledged(const std::string& where, const std::string& names)
{
    std::map<std::string, int> want;
    if (FILE* f = std::fopen(names.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, f)) {
            std::string n = line;
            n.erase(n.find_last_not_of("\r\n") + 1);
            ++want[n];
        }
        std::fclose(f);
    }
    const auto store = scores::OpenScoreStore(where);
    const int64_t total = store->Count(std::string("Load"), false);
    int missing = 0, doubled = 0;
    for (const auto& [name, n] : want) {
        const auto rows = store->ResultsOf(name, 10, false);
        int mine = 0;
        for (const auto& r : rows)
            mine += r.Country == "Load";
        missing += mine == 0;
        doubled += mine > 1;
    }
    // Rows beyond them are results whose round trip failed after the result
    // was stored (its record was not taken).
    std::printf("acknowledged results: %zu; in the table: %lld; %d missing, %d stored more than once\n", want.size(),
                static_cast<long long>(total), missing, doubled);
    return missing == 0 && doubled == 0 ? 0 : 1;
}

int Verify(const std::string& where, int count)
{
    const auto store = scores::OpenScoreStore(where);
    std::vector<int> seen(static_cast<size_t>(count), 0);
    int strays = 0;
    for (const auto& r : store->Best(count * 2 + 10)) {
        if (r.Score >= 0 && r.Score < count)
            ++seen[static_cast<size_t>(r.Score)];
        else
            ++strays;
    }
    int missing = 0, doubled = 0;
    for (int n : seen) {
        missing += n == 0;
        doubled += n > 1;
    }
    std::printf("table: %lld rows; %d missing, %d stored more than once, %d strays\n",
                static_cast<long long>(store->Count()), missing, doubled, strays);
    return missing == 0 && doubled == 0 && strays == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    int port = 0, port2 = 0, count = 1000, clients = 16, burst = 0, fill = 0;
    TAbuse abuseOptions;
    bool abuse = false, clientsGiven = false;
    std::string verify, db, verifyAcknowledged;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--abuse") {
            abuse = true;
            continue;
        }
        if (arg == "--with-records") {
            abuseOptions.WithRecords = true;
            continue;
        }
        if (i + 1 >= argc)
            break;
        const char* v = argv[++i];
        if (arg == "--port")
            port = std::atoi(v);
        else if (arg == "--port2")
            port2 = std::atoi(v);
        else if (arg == "--count")
            count = std::atoi(v);
        else if (arg == "--clients") {
            clients = std::atoi(v);
            clientsGiven = true;
        } else if (arg == "--idle")
            abuseOptions.Idle = std::atoi(v);
        else if (arg == "--flood")
            abuseOptions.Flood = std::atoi(v);
        else if (arg == "--slow")
            abuseOptions.Slow = std::atoi(v);
        else if (arg == "--slow-addresses")
            abuseOptions.SlowAddresses = std::max(1, std::atoi(v));
        else if (arg == "--seconds")
            abuseOptions.MinSeconds = std::max(0, std::atoi(v));
        else if (arg == "--again-ms")
            abuseOptions.AgainMs = std::max(0, std::atoi(v));
        else if (arg == "--searches")
            abuseOptions.Searches = std::atoi(v);
        else if (arg == "--burst")
            burst = std::atoi(v);
        else if (arg == "--fill")
            fill = std::atoi(v);
        else if (arg == "--db")
            db = v;
        else if (arg == "--save-acknowledged")
            abuseOptions.SaveAcknowledged = v;
        else if (arg == "--verify-acknowledged")
            verifyAcknowledged = v;
        else if (arg == "--verify")
            verify = v;
    }
    abuseOptions.Clients = clientsGiven ? clients : 4;
    if (fill > 0 && !db.empty())
        return Fill(db, fill);
    if (!verifyAcknowledged.empty() && !db.empty())
        return VerifyAcknowledged(db, verifyAcknowledged);
    if (count <= 0 || clients <= 0 || (verify.empty() && (port <= 0 || port > 65535))) {
        std::fprintf(stderr, "usage: zephyrion-scores-load --port N [--port2 M] [--count 1000] [--clients 16]\n"
                             "       zephyrion-scores-load --abuse --port N [--idle 64] [--flood 10000] [--clients 4]\n"
                             "           [--slow N --slow-addresses A] [--again-ms MS] [--seconds S] [--searches R] [--with-records]\n"
                             "       zephyrion-scores-load --burst N --port P\n"
                             "       zephyrion-scores-load --fill N --db FILE\n"
                             "       zephyrion-scores-load --verify WHERE [--count 1000]\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    // Thousands of connections at once.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    try {
        if (!verify.empty())
            return Verify(verify, count);
        if (burst > 0)
            return Burst(port, burst);
        return abuse ? Abuse(port, abuseOptions) : Drive(port, port2, count, clients);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephyrion-scores-load: %s\n", e.what());
        return 1;
    }
}
