// zephyrion-scores [options]: serves the world table until SIGINT or SIGTERM.
// zephyrion-scores --help lists the options.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "ScoreServer.h"

namespace {

// One entry of the option table: the name typed on the command line, a word for its value and a
// line of help, both printed by the usage text, and a setter that parses the value text into one
// field of the server options and returns false to reject it.
struct TOption {
    const char* Name;
    const char* Value; // what the value is, for the help
    const char* Help;
    std::function<bool(const char*)> Set;
};

// Takes the whole text as one double or nothing. strtod leaves end at the first character it could
// not use, so "12x" fails on *end, and empty text fails on !*text. A NaN fails the range test
// because every comparison with it is false. out is written only on success, so a rejected value
// leaves the field at its default.
bool Number(const char* text, double lo, double hi, double& out)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (!*text || *end || !(v >= lo && v <= hi))
        return false;
    out = v;
    return true;
}

template <typename T>
std::function<bool(const char*)> Whole(T& target, double lo, double hi)
{
    // The lambda keeps a reference to target, so the field must outlive the table; both live in
    // main. A value with a fraction fails the round trip through long long: "2.5" becomes 2, 2 !=
    // 2.5, rejected. Exponent forms such as "1e3" pass as 1000.
    return [&target, lo, hi](const char* text) {
        double v = 0;
        if (!Number(text, lo, hi, v) || v != static_cast<double>(static_cast<long long>(v)))
            return false;
        target = static_cast<T>(v);
        return true;
    };
}

std::function<bool(const char*)> Real(double& target, double lo, double hi)
{
    // Number writes into target only when the text parses and lies in range, so a failed value
    // changes nothing.
    return [&target, lo, hi](const char* text) { return Number(text, lo, hi, target); };
}

std::function<bool(const char*)> Text(std::string& target)
{
    // Any text is accepted, the empty one included.
    return [&target](const char* text) {
        target = text;
        return true;
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Starts from the defaults of TServerOptions; each setter in the table below overwrites one
    // field of it.
    scores::TServerOptions o;
    const TOption options[] = {
        {"--port", "N", "TCP port (default 8077; 0 picks a free one)", Whole(o.Port, 0, 65535)},
        {"--bind", "ADDR", "address to listen on, IPv4 or IPv6 (default 127.0.0.1)", Text(o.Bind)},
        {"--db", "WHERE", "SQLite file of the table (default zephyrion-scores.db), or a PostgreSQL address "
                          "postgresql://... shared by several servers",
         Text(o.Database)},
        {"--site", "URL", "the publisher's web site named in the version answer", Text(o.SiteAddress)},
        {"--threads", "N", "event loops (default 4)", Whole(o.Threads, 1, 256)},
        {"--max-connections", "N", "open connections, all clients (default 2000)", Whole(o.MaxConnections, 1, 1e6)},
        {"--max-connections-per-client", "N", "open connections from one address (default 16; 0: no limit)",
         Whole(o.MaxConnectionsPerClient, 0, 1e6)},
        {"--reserved-connections", "N",
         "connections kept for addresses that hold none yet (default 200; at most half of all)",
         Whole(o.ReservedConnections, 0, 1e6)},
        {"--idle-timeout", "S", "seconds a connection may stay silent (default 10)", Whole(o.IdleSeconds, 1, 3600)},
        {"--request-timeout", "S",
         "seconds a request may take to arrive whole, however it trickles in (default 20; 0: no limit)",
         Whole(o.RequestSeconds, 0, 3600)},
        {"--readers", "N", "threads that read the table and make its pages (default 2)", Whole(o.Readers, 1, 256)},
        {"--max-header-bytes", "N", "request line and headers together (default 8192)",
         Whole(o.MaxHeaderBytes, 1024, 1 << 20)},
        {"--max-headers", "N", "header lines of one request (default 40)", Whole(o.MaxHeaders, 4, 1000)},
        {"--version-rate", "N", "version requests a minute from one address (default 30; 0: no limit)",
         Real(o.VersionsPerMinute, 0, 1e9)},
        {"--version-burst", "N", "version requests at once from one address (default 30)", Real(o.VersionBurst, 1, 1e9)},
        {"--submit-rate", "N", "results a minute from one address (default 30; 0: no limit)",
         Real(o.SubmissionsPerMinute, 0, 1e9)},
        {"--submit-burst", "N", "results at once from one address (default 30)", Real(o.SubmissionBurst, 1, 1e9)},
        {"--page-rate", "N", "table pages a minute from one address (default 240; 0: no limit)",
         Real(o.PagesPerMinute, 0, 1e9)},
        {"--page-burst", "N", "table pages at once from one address (default 60)", Real(o.PageBurst, 1, 1e9)},
        {"--sessions-per-client", "N", "open version answers per address; its oldest go first (default 64)",
         Whole(o.SessionsPerClient, 1, 1e6)},
        {"--session-seconds", "S", "how long a version answer stays good (default 900)",
         Whole(o.SessionSeconds, 10, 86400)},
        {"--max-score", "N", "the highest score believed (default 72000000, see README)",
         Whole(o.ScoreCeiling, 0, 2147483647)},
        {"--keep-days", "N", "forget results older than this (default 0: keep them all)", Whole(o.KeepDays, 0, 1e6)},
        {"--db-connections", "N", "PostgreSQL connections (default: event loops + 1)",
         Whole(o.DatabaseConnections, 0, 1000)},
        {"--check-workers", "N", "threads checking game records (default: one per core; 0: none, another "
                                 "server sharing the database checks them)",
         Whole(o.CheckWorkers, 0, 256)},
        {"--check-lease", "S", "seconds a record being checked is held before another worker may take it "
                               "again (default 120)",
         Whole(o.CheckLeaseSeconds, 1, 86400)},
    };
    // --forwarded-for takes no value, so it has no entry in the table and its help line is printed
    // here by hand.
    auto usage = [&](std::FILE* out) {
        std::fprintf(out, "usage: zephyrion-scores [options]\n");
        for (const TOption& opt : options)
            std::fprintf(out, "  %s %s\n      %s\n", opt.Name, opt.Value, opt.Help);
        std::fprintf(out, "  --forwarded-for\n      behind a proxy: the client is the last X-Forwarded-For address\n");
    };

    // Options may come in any order. An option given twice keeps its last value, because each
    // setter simply overwrites its field.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // A flag with no value, checked before the table lookup, which would otherwise demand a
        // value for it.
        if (arg == "--forwarded-for") {
            o.ForwardedFor = true;
            continue;
        }
        const TOption* found = nullptr;
        for (const TOption& opt : options)
            if (arg == opt.Name)
                found = &opt;
        if (!found) {
            std::fprintf(stderr, "zephyrion-scores: unknown option %s\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // Every table option needs the next argument as its value; when none is left, the program
        // exits with status 2, as for an unknown option.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "zephyrion-scores: %s needs a value\n", arg.c_str());
            return 2;
        }
        // The ++i uses up the value, so the loop does not read it again as an option name.
        if (!found->Set(argv[++i])) {
            std::fprintf(stderr, "zephyrion-scores: bad value '%s' for %s\n", argv[i], arg.c_str());
            return 2;
        }
    }

    // The event loops inherit the blocked signals; this thread waits for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask has to be set before the server is built below, so that every thread the server
    // starts inherits it. Otherwise SIGINT or SIGTERM could reach one of those threads and end the
    // process by its default action, skipping Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a client that has already closed its socket then fails with an error instead of
    // killing the process.
    signal(SIGPIPE, SIG_IGN);

    try {
        // Anything thrown while building or running the server, such as a port that is taken or a
        // table that cannot be opened, is reported by the handler below with status 1.
        scores::TScoreServer server(o);
        // The PostgreSQL address may carry a password: name only the kind.
        const std::string table = scores::IsPostgresAddress(o.Database) ? "PostgreSQL" : o.Database;
        std::printf("zephyrion-scores: serving on http://%s:%d/ (table in %s)\n",
                    o.Bind.find(':') != std::string::npos ? ("[" + o.Bind + "]").c_str() : o.Bind.c_str(),
                    server.Port(), table.c_str());
        // Flushed so that the line shows at once even when stdout is a pipe or a file, before the
        // thread blocks.
        std::fflush(stdout);
        int sig = 0;
        // Blocks until SIGINT or SIGTERM arrives. Both are blocked for the whole process, so they
        // are taken from its pending set here instead of being delivered to some thread.
        sigwait(&stopSignals, &sig);
        // Stop comes first; the destructor runs after it as server goes out of scope on return.
        server.Stop();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zephyrion-scores: %s\n", e.what());
        return 1;
    }
}
