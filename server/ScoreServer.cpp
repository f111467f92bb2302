#include "ScoreServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <ctime>
#include <stdexcept>

#include "Assets.h"
#include "record/GameRecord.h"
#include "ScoreCodec.h"
#include "Sessions.h"
#include "WorldTable.h"

namespace scores {

namespace {

constexpr const char* ProgramName = "Zephyrion";
constexpr const char* CookieName = "zsid";
// A query longer than this is refused as a whole (the game's longest is
// well under 700 bytes).
constexpr size_t MaxQueryBytes = 8192;
// No request of the game or the page has more than a dozen query values.
constexpr size_t MaxQueryArguments = 64;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

TScoreServer::TAnswer Refuse(int status, const std::string& why, int retryAfter = 0)
{
    TScoreServer::TAnswer a;
    a.Status = status;
    a.Body = why + "\n";
    a.RetryAfter = retryAfter;
    return a;
}

const std::optional<std::string>* Find(const TScoreServer::TRequest& r, const char* key)
{
    for (const auto& kv : r.Query)
        if (kv.first == key)
            return &kv.second;
    return nullptr;
}
bool Has(const TScoreServer::TRequest& r, const char* key) { return Find(r, key) != nullptr; }
std::string Value(const TScoreServer::TRequest& r, const char* key)
{
    const auto* v = Find(r, key);
    return v && *v ? **v : std::string();
}
size_t CountOf(const TScoreServer::TRequest& r, const char* key)
{
    size_t n = 0;
    for (const auto& kv : r.Query)
        n += kv.first == key;
    return n;
}

// The pages allow no script at all: a name that slipped past the escaping
// could still do nothing.
const char* const PagePolicy = "default-src 'none'; img-src 'self'; font-src 'self'; style-src 'unsafe-inline'; "
                               "form-action 'self'; base-uri 'none'; frame-ancestors 'none'";

// The watch page runs the viewer's own scripts, from this server only; its
// worker fetches the record and the viewer's files.
const char* const ViewerPolicy = "default-src 'none'; script-src 'self'; worker-src 'self'; connect-src 'self'; "
                                 "img-src 'self'; font-src 'self'; style-src 'unsafe-inline'; form-action 'self'; "
                                 "base-uri 'none'; frame-ancestors 'none'";

MHD_Result Handle(void* self, MHD_Connection* c, const char* url, const char* method, const char* version,
                  const char* upload, size_t* uploadSize, void** state);

struct TRequestState : TConnectionState {
    bool HeadSeen = false;
    bool TooManyValues = false; // the query was cut before the library read it
    bool Answered = false;
    // A page being made on a reader thread: the connection is set aside
    // until Ready, then answered with Reply.
    bool Pending = false;
    std::mutex Lock;
    bool Ready = false;
    TScoreServer::TAnswer Reply;
};

MHD_Result Queue(MHD_Connection* c, const TScoreServer::TAnswer& a)
{
    MHD_Response* r = MHD_create_response_from_buffer(a.Body.size(), const_cast<char*>(a.Body.data()),
                                                      MHD_RESPMEM_MUST_COPY);
    if (!r)
        return MHD_NO;
    MHD_add_response_header(r, "Content-Type", a.Type.c_str());
    MHD_add_response_header(r, "X-Content-Type-Options", "nosniff");
    MHD_add_response_header(r, "Cache-Control", a.Immutable ? "public, max-age=31536000, immutable" : a.Cacheable ? "public, max-age=86400"
                                                                                                                  : "no-store");
    if (!a.Encoding.empty()) {
        MHD_add_response_header(r, "Content-Encoding", a.Encoding.c_str());
        MHD_add_response_header(r, "Vary", "Accept-Encoding");
    }
    if (a.Html) {
        MHD_add_response_header(r, "Content-Security-Policy", a.Viewer ? ViewerPolicy : PagePolicy);
        MHD_add_response_header(r, "Referrer-Policy", "no-referrer");
    }
    if (!a.Cookie.empty())
        MHD_add_response_header(r, "Set-Cookie", a.Cookie.c_str());
    if (a.RetryAfter > 0)
        MHD_add_response_header(r, "Retry-After", std::to_string(a.RetryAfter).c_str());
    if (!a.Download.empty())
        MHD_add_response_header(r, "Content-Disposition", ("attachment; filename=\"" + a.Download + "\"").c_str());
    const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(a.Status), r);
    MHD_destroy_response(r);
    return ok;
}

struct TCollect {
    TScoreServer::TRequest* Request;
    size_t Bytes = 0;
};

MHD_Result CollectArgument(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    auto* c = static_cast<TCollect*>(cls);
    c->Bytes += std::strlen(key) + (value ? std::strlen(value) + 1 : 0) + 1;
    if (c->Request->Query.size() < MaxQueryArguments)
        c->Request->Query.emplace_back(key, value ? std::optional<std::string>(value) : std::nullopt);
    return MHD_YES;
}

MHD_Result CountBytes(void* cls, MHD_ValueKind, const char* key, const char* value)
{
    *static_cast<size_t*>(cls) += std::strlen(key) + (value ? std::strlen(value) : 0) + 4;
    return MHD_YES;
}

// The request line, as soon as it is in and before the library reads the
// query's values: a query of more values than any request here has is cut
// off where it starts (the library would otherwise note each value in the
// connection's memory and, out of it, end the connection without an
// answer); the request is then refused with 414.
void* RequestLine(void*, const char* uri, MHD_Connection*)
{
    auto* state = new TRequestState;
    if (const char* query = std::strchr(uri, '?')) {
        size_t values = 1;
        for (const char* p = query; *p; ++p)
            values += *p == '&';
        if (values > MaxQueryArguments) {
            state->TooManyValues = true;
            // The line is the library's own copy, read in place.
            const_cast<char*>(query)[1] = '\0';
        }
    }
    return static_cast<TConnectionState*>(state);
}

#if MHD_VERSION < 0x00097701
// This libmicrohttpd takes a bare LF as a line end and joins a folded line to
// the header above it, and has no option to refuse either. It reads the head
// in place, turning each line's CR LF into two zero bytes (a bare LF into
// one) and keeping each header's name and value where they stood; a joined
// value is copied elsewhere. So the head came as CR LF lines, none folded,
// exactly when the request line, each header line in order and the empty
// line after them each end in two zero bytes right where the next begins.
bool HeadIsCrlfLines(MHD_Connection* c, const char* version)
{
    struct TWalk {
        const char* Next;
        bool Ok;
    };
    auto ended = [](const char* at) { return at[0] == '\0' && at[1] == '\0'; };
    const char* end = version + std::strlen(version);
    if (!ended(end))
        return false;
    TWalk walk{end + 2, true};
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, const char* value) {
            auto* w = static_cast<TWalk*>(cls);
            const char* at = key + std::strlen(key) + 1; // past the name and its colon
            while (*at == ' ' || *at == '\t')
                ++at;
            const char* valueEnd = value + std::strlen(value);
            if (key != w->Next || (value != at && *value) || !(valueEnd[0] == '\0' && valueEnd[1] == '\0')) {
                w->Ok = false;
                return MHD_NO;
            }
            w->Next = valueEnd + 2;
            return MHD_YES;
        },
        &walk);
    return walk.Ok && ended(walk.Next);
}
#else
// Newer libmicrohttpd refuses bare LF line ends and folded lines itself.
bool HeadIsCrlfLines(MHD_Connection*, const char*) { return true; }
#endif

TConnectionGuard::TEntry* EntryOf(MHD_Connection* c)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<TConnectionGuard::TEntry*>(info->socket_context) : nullptr;
}

void Completed(void* self, MHD_Connection* c, void** state, MHD_RequestTerminationCode)
{
    delete static_cast<TConnectionState*>(*state);
    *state = nullptr;
    // The next request on this connection has its own time to arrive.
    static_cast<TScoreServer*>(self)->Connections().RequestDone(EntryOf(c));
}

// Whether the client asked for the connection to close after this request:
// "Connection: close", or HTTP/1.0 without "Connection: keep-alive".
bool IsLastRequest(MHD_Connection* c, const char* version)
{
    const char* value = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Connection");
    bool close = false, keepAlive = false;
    std::string token;
    for (const char* p = value ? value : "";; ++p) {
        if (*p == ',' || *p == '\0') {
            close = close || token == "close";
            keepAlive = keepAlive || token == "keep-alive";
            token.clear();
            if (*p == '\0')
                break;
        } else if (*p != ' ' && *p != '\t')
            token += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return close || (std::strcmp(version, "HTTP/1.0") == 0 && !keepAlive);
}

MHD_Result Admit(void* self, const sockaddr* address, socklen_t)
{
    return static_cast<TScoreServer*>(self)->Connections().Admit(ClientKey(address)) ? MHD_YES : MHD_NO;
}

void Notify(void* self, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code)
{
    TConnectionGuard& guard = static_cast<TScoreServer*>(self)->Connections();
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        // The peer is asked of the socket itself: libmicrohttpd 1.0 (Debian 13)
        // does not answer a connection's client address this early.
        const MHD_ConnectionInfo* socket = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        const int fd = socket ? socket->connect_fd : -1;
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const bool known = fd >= 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
        *socketContext = guard.Opened(ClientKey(known ? reinterpret_cast<const sockaddr*>(&peer) : nullptr), fd);
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        guard.Closed(static_cast<TConnectionGuard::TEntry*>(*socketContext));
        *socketContext = nullptr;
    }
}

int OpenListener(const std::string& bind, int port, int& bound)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(bind.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("cannot use the address " + bind);
    const int s = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (s >= 0)
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    const bool ok = s >= 0 && ::bind(s, found->ai_addr, found->ai_addrlen) == 0 && listen(s, 1024) == 0;
    freeaddrinfo(found);
    if (!ok) {
        if (s >= 0)
            close(s);
        throw std::runtime_error("cannot listen on " + bind + ":" + std::to_string(port) + ": " + std::strerror(errno));
    }
    sockaddr_storage a{};
    socklen_t len = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                          : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
    return s;
}

} // namespace

std::string ClientKey(const sockaddr* address)
{
    char text[INET6_ADDRSTRLEN] = "";
    if (!address)
        return "?";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
        return text;
    }
    if (address->sa_family == AF_INET6) {
        in6_addr a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            inet_ntop(AF_INET, a.s6_addr + 12, text, sizeof(text));
            return text;
        }
        std::memset(a.s6_addr + 8, 0, 8);
        inet_ntop(AF_INET6, &a, text, sizeof(text));
        return std::string(text) + "/64";
    }
    return "?";
}

// The reader threads: each job reads the table and makes one page, then
// wakes its connection. Stop() lets the waiting jobs finish first.
class TScoreServer::TReaders {
public:
    TReaders(unsigned threads, size_t maxWaiting) : MaxWaiting(maxWaiting)
    {
        for (unsigned i = 0; i < std::max(1u, threads); ++i)
            Threads.emplace_back([this] { Work(); });
    }
    ~TReaders() { Stop(); }
    bool Queue(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            if (Stopping || Waiting.size() >= MaxWaiting)
                return false;
            Waiting.push_back(std::move(job));
        }
        Wake.notify_one();
        return true;
    }
    void Stop()
    {
        {
            std::lock_guard<std::mutex> guard(Lock);
            Stopping = true;
        }
        Wake.notify_all();
        for (std::thread& t : Threads)
            if (t.joinable())
                t.join();
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> guard(Lock);
        for (;;) {
            Wake.wait(guard, [this] { return Stopping || !Waiting.empty(); });
            if (Waiting.empty())
                return;
            std::function<void()> job = std::move(Waiting.front());
            Waiting.pop_front();
            guard.unlock();
            job();
            guard.lock();
        }
    }
    const size_t MaxWaiting;
    std::mutex Lock;
    std::condition_variable Wake;
    std::deque<std::function<void()>> Waiting;
    bool Stopping = false;
    std::vector<std::thread> Threads;
};

TScoreServer::TScoreServer(const TServerOptions& options)
    : Options(options),
      VersionLimit(options.VersionsPerMinute, options.VersionBurst),
      SubmissionLimit(options.SubmissionsPerMinute, options.SubmissionBurst),
      PageLimit(options.PagesPerMinute, options.PageBurst)
{
    const unsigned threads = Options.Threads ? Options.Threads : 1;
    TStoreLimits limits;
    limits.SessionsPerClient = Options.SessionsPerClient;
    limits.Sessions = Options.SessionCapacity;
    limits.SessionSeconds = Options.SessionSeconds;
    limits.Connections = Options.DatabaseConnections > 0 ? Options.DatabaseConnections : static_cast<int>(threads) + 1;
    Table = OpenScoreStore(Options.Database, limits);
    ViewerFiles = std::make_unique<TViewers>(Options.Viewers);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    Checker = std::make_unique<TRecordCheck>(
        *Table, Options.CheckWorkers < 0 ? cores : static_cast<unsigned>(Options.CheckWorkers),
        Options.CheckLeaseSeconds, Options.SubmissionsPerMinute, Options.SubmissionBurst);

    TConnectionGuard::TLimits guardLimits;
    guardLimits.Connections = Options.MaxConnections;
    guardLimits.PerClient = Options.MaxConnectionsPerClient;
    guardLimits.Reserve = std::min(Options.ReservedConnections, Options.MaxConnections / 2);
    guardLimits.RequestSeconds = Options.RequestSeconds;
    Guard = std::make_unique<TConnectionGuard>(guardLimits);
    Reading = std::make_unique<TReaders>(Options.Readers, Options.ReadQueue);

    const int listener = OpenListener(Options.Bind, Options.Port, BoundPort);
    if (Options.SiteAddress.empty())
        Options.SiteAddress = "http://" + Options.Bind + ":" + std::to_string(BoundPort) + "/";

    // The request head (request line and header lines) must fit the
    // connection's memory, with room for the answer's head and the library's
    // own note of each query value: a longer one is refused by the library
    // before any handler runs. Who may connect, and for how long a request
    // may take to arrive, is the guard's (ConnectionGuard.h); the library's
    // strict reading refuses an HTTP/1.1 request without Host. The library
    // shares its own connection limit out among the event loops, so one loop
    // could turn a newcomer away while the guard still has room for it: each
    // loop may hold them all, and the guard alone counts.
    const size_t memory = Options.MaxHeaderBytes + 4096 + MaxQueryArguments * 64;
    Daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_ALLOW_SUSPEND_RESUME, 0, &Admit, this,
        &Handle, this,
        MHD_OPTION_LISTEN_SOCKET, listener,
        MHD_OPTION_THREAD_POOL_SIZE, threads,
        MHD_OPTION_CONNECTION_LIMIT, Options.MaxConnections * threads,
        MHD_OPTION_CONNECTION_TIMEOUT, Options.IdleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
#if MHD_VERSION >= 0x00097701
        MHD_OPTION_CLIENT_DISCIPLINE_LVL, 1,
#else
        MHD_OPTION_STRICT_FOR_CLIENT, 1,
#endif
        MHD_OPTION_URI_LOG_CALLBACK, &RequestLine, nullptr,
        MHD_OPTION_NOTIFY_COMPLETED, &Completed, this,
        MHD_OPTION_NOTIFY_CONNECTION, &Notify, this,
        MHD_OPTION_END);
    if (!Daemon) {
        close(listener);
        throw std::runtime_error("cannot start serving on " + Options.Bind);
    }
    Running = true;
    Cleaner = std::thread([this] { Janitor(); });
}

TScoreServer::~TScoreServer()
{
    Stop();
    if (Cleaner.joinable())
        Cleaner.join();
    // Uploads set aside for a replay, and pages being read, are answered
    // before the loops stop.
    if (Checker)
        Checker->Stop();
    if (Reading)
        Reading->Stop();
    if (Daemon)
        MHD_stop_daemon(Daemon);
}

bool TScoreServer::Run()
{
    std::unique_lock<std::mutex> guard(StopLock);
    Stopped.wait(guard, [this] { return !Running; });
    return Daemon != nullptr;
}

void TScoreServer::Stop()
{
    {
        std::lock_guard<std::mutex> guard(StopLock);
        Running = false;
    }
    Stopped.notify_all();
}

// Every minute: expired sessions go; every hour, with a retention set,
// results older than it.
void TScoreServer::Janitor()
{
    auto lastRetention = std::chrono::steady_clock::time_point{};
    std::unique_lock<std::mutex> guard(StopLock);
    while (Running) {
        guard.unlock();
        Table->ForgetSessions(Now());
        if (Options.KeepDays > 0 && std::chrono::steady_clock::now() - lastRetention >= std::chrono::hours(1)) {
            Table->ForgetBefore(Now() - int64_t(Options.KeepDays) * 86400);
            lastRetention = std::chrono::steady_clock::now();
        }
        guard.lock();
        Stopped.wait_for(guard, std::chrono::minutes(1), [this] { return !Running; });
    }
}

namespace {

// The client's key for the limits: its address, or behind a proxy the
// address the proxy saw.
std::string ClientOf(MHD_Connection* c, const TServerOptions& options)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    std::string client = ClientKey(info ? info->client_addr : nullptr);
    if (options.ForwardedFor) {
        // The proxy appends the address it saw: the last entry is the only one it vouches for.
        const char* forwarded = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "X-Forwarded-For");
        if (forwarded) {
            std::string f = forwarded;
            const size_t comma = f.rfind(',');
            f = f.substr(comma == std::string::npos ? 0 : comma + 1);
            f.erase(0, f.find_first_not_of(' '));
            f.erase(f.find_last_not_of(' ') + 1);
            if (!f.empty() && f.size() < 64)
                client = f;
        }
    }
    return client;
}

std::string SessionOf(MHD_Connection* c)
{
    const char* cookie = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Cookie");
    return cookie ? CookieValue(cookie, CookieName) : std::string();
}

// The first look at a record upload, before any of its body is read: its
// size, and that the session brings a result waiting for a record. A refusal
// here is answered at once and ends the connection; nothing is buffered.
std::optional<TScoreServer::TAnswer> RefuseUpload(TScoreServer& server, MHD_Connection* c)
{
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
    if (!length)
        return Refuse(411, "say the record's length (Content-Length)");
    char* end = nullptr;
    errno = 0;
    const unsigned long long bytes = std::strtoull(length, &end, 10);
    if (end == length || *end || errno == ERANGE || bytes > record::MaxRecordBytes)
        return Refuse(413, "the record is larger than any game's");
    const std::string session = SessionOf(c);
    if (session.empty())
        return Refuse(403, "ask for the version first, then send the result, then its record");
    TStoredResult sent;
    switch (server.Store().ResultOfSession(session, sent)) {
    case TLookup::Found:
        return std::nullopt; // the record check says the rest
    case TLookup::None:
        return Refuse(403, "no result of this session waits for a record: send the result first");
    case TLookup::Failed:
        break;
    }
    return Refuse(503, "the table is busy, try again", 10);
}

// A request carries a body: a length above zero, or a chunked one.
bool HasBody(MHD_Connection* c)
{
    const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Content-Length");
    return MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Transfer-Encoding") ||
           (length && std::strspn(length, "0") != std::strlen(length));
}

MHD_Result Handle(void* self, MHD_Connection* c, const char* url, const char* method, const char* version,
                  const char* upload, size_t* uploadSize, void** state)
{
    auto* server = static_cast<TScoreServer*>(self);
    const TServerOptions& options = server->Settings();
    // A game record's upload has its own way through (RecordCheck.cpp).
    TRecordCheck& records = server->Records();
    if (*state && static_cast<TConnectionState*>(*state)->IsRecordUpload()) {
        if (*uploadSize == 0)
            server->Connections().RequestIn(EntryOf(c));
        return static_cast<MHD_Result>(records.Upload(c, state, upload, uploadSize, {}, {}, false));
    }
    auto* seen = static_cast<TRequestState*>(static_cast<TConnectionState*>(*state));
    if (!seen) {
        seen = new TRequestState; // (the request line's callback makes it)
        *state = static_cast<TConnectionState*>(seen);
    }
    if (!seen->HeadSeen) {
        // The head is in. A request refused for its head is answered at once
        // (the library then closes the connection); any other is answered
        // once the whole request is in, so that the connection can be kept
        // for the next one.
        seen->HeadSeen = true;
        const bool record = records.IsUpload(url, method);
        if (IsLastRequest(c, version))
            server->Connections().Ending(EntryOf(c));
        auto refuse = [&](const TScoreServer::TAnswer& a) {
            seen->Answered = true;
            server->Connections().Ending(EntryOf(c)); // the library closes it after the refusal
            return Queue(c, a);
        };
        if (!HeadIsCrlfLines(c, version))
            return refuse(Refuse(400, "the request's lines must end in CR LF, none folded"));
        if (std::strcmp(version, "HTTP/1.1") == 0 && !MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Host"))
            return refuse(Refuse(400, "a request without Host"));
        if (seen->TooManyValues)
            return refuse(Refuse(414, "the address has too many values"));
        if (!record && std::strcmp(method, "GET") != 0 && std::strcmp(method, "HEAD") != 0)
            return refuse(Refuse(405, "only GET"));
        size_t headBytes = std::strlen(url) + std::strlen(method);
        const size_t headers =
            static_cast<size_t>(MHD_get_connection_values(c, MHD_HEADER_KIND, &CountBytes, &headBytes));
        if (headers > options.MaxHeaders || headBytes > options.MaxHeaderBytes)
            return refuse(Refuse(431, "the request head is too large"));
        if (static_cast<size_t>(MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, nullptr, nullptr)) >
            MaxQueryArguments)
            return refuse(Refuse(414, "the address has too many values"));
        if (record) {
            if (const auto refused = RefuseUpload(*server, c))
                return refuse(*refused);
            return static_cast<MHD_Result>(
                records.Upload(c, state, upload, uploadSize, ClientOf(c, options), SessionOf(c), true));
        }
        // No other request has a body: refused before any of it is read.
        if (HasBody(c))
            return refuse(Refuse(413, "this request takes no body"));
        return MHD_YES;
    }
    if (seen->Pending) {
        // Back from a reader thread.
        std::lock_guard<std::mutex> guard(seen->Lock);
        if (!seen->Ready)
            return MHD_YES;
        seen->Pending = false;
        return Queue(c, seen->Reply);
    }
    if (*uploadSize != 0 || seen->Answered) {
        *uploadSize = 0;
        return MHD_YES;
    }
    seen->Answered = true;
    server->Connections().RequestIn(EntryOf(c));

    TScoreServer::TRequest request;
    request.Path = url;
    TCollect collect{&request};
    MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &CollectArgument, &collect);
    if (collect.Bytes > MaxQueryBytes)
        return Queue(c, Refuse(414, "the address is too long"));

    request.Client = ClientOf(c, options);
    const char* encodings = MHD_lookup_connection_value(c, MHD_HEADER_KIND, "Accept-Encoding");
    request.AcceptsGzip = encodings && std::strstr(encodings, "gzip");
    request.Cookie = SessionOf(c);
    if (TScoreServer::Reads(request)) {
        // The table is read on a reader thread; the connection waits aside.
        seen->Pending = true;
        MHD_suspend_connection(c);
        const bool queued = server->Readers().Queue([server, seen, c, request] {
            TScoreServer::TAnswer a;
            try {
                a = server->Answer(request);
            } catch (const std::exception&) {
                a = Refuse(500, "internal error");
            }
            {
                std::lock_guard<std::mutex> guard(seen->Lock);
                seen->Reply = std::move(a);
                seen->Ready = true;
            }
            MHD_resume_connection(c);
        });
        if (!queued) {
            // Too many waiting: answered on the next call.
            {
                std::lock_guard<std::mutex> guard(seen->Lock);
                seen->Reply = Refuse(503, "the table is busy, try again", 5);
                seen->Ready = true;
            }
            MHD_resume_connection(c);
        }
        return MHD_YES;
    }
    try {
        return Queue(c, server->Answer(request));
    } catch (const std::exception&) {
        return Queue(c, Refuse(500, "internal error"));
    }
}

} // namespace

TScoreServer::TAnswer TScoreServer::Answer(const TRequest& request)
{
    if (request.Path == "/cgi/version.pl")
        return Script(request);
    if (request.Path == "/scores.json") {
        if (!PageLimit.Allow(request.Client))
            return Refuse(429, "too many requests", PageLimit.RetryAfter(request.Client));
        return WorldTable(request, true);
    }
    if (request.Path == "/zephyrion-title.png" || request.Path == "/zephyrion-play.ttf") {
        const TAsset asset = request.Path == "/zephyrion-title.png" ? TitleArtPng() : PlayFont();
        TAnswer a;
        a.Body.assign(reinterpret_cast<const char*>(asset.Data), asset.Size);
        a.Type = request.Path == "/zephyrion-title.png" ? "image/png" : "font/ttf";
        a.Cacheable = true;
        return a;
    }
    if (request.Path.rfind(RecordDownloadPath, 0) == 0) {
        if (!PageLimit.Allow(request.Client))
            return Refuse(429, "too many requests", PageLimit.RetryAfter(request.Client));
        return Record(request);
    }
    if (request.Path.rfind(ViewerPath, 0) == 0) {
        std::optional<TStaticFile> file = ViewerFiles->File(request.Path, request.AcceptsGzip);
        if (!file)
            return Refuse(404, "not found");
        TAnswer a;
        a.Body = std::move(file->Body);
        a.Type = file->Type;
        a.Encoding = file->Gzip ? "gzip" : "";
        a.Immutable = true;
        return a;
    }
    if (request.Path.rfind(WatchPath, 0) == 0) {
        if (!PageLimit.Allow(request.Client))
            return Refuse(429, "too many requests", PageLimit.RetryAfter(request.Client));
        if (Options.BeforeRead)
            Options.BeforeRead();
        const TWatchAnswer page = RenderWatchPage(*Table, *ViewerFiles, request.Path, Value(request, "player"));
        TAnswer a;
        a.Status = page.Status;
        a.Body = page.Body;
        a.Type = "text/html; charset=utf-8";
        a.Html = true;
        a.Viewer = true;
        return a;
    }
    if (request.Path == "/") {
        TAnswer a;
        a.Body = RenderHomePage();
        a.Type = "text/html; charset=utf-8";
        a.Html = true;
        return a;
    }
    return Refuse(404, "not found");
}

TScoreServer::TAnswer TScoreServer::Script(const TRequest& request)
{
    if (Value(request, "prg") != ProgramName)
        return Refuse(400, "unknown program");
    if (Has(request, "version"))
        return Version(request);
    if (Has(request, "hs"))
        return Submission(request);
    if (Has(request, "show")) {
        if (!PageLimit.Allow(request.Client))
            return Refuse(429, "too many requests", PageLimit.RetryAfter(request.Client));
        return WorldTable(request, Value(request, "format") == "json");
    }
    return Refuse(400, "unknown request");
}

TScoreServer::TAnswer TScoreServer::Version(const TRequest& request)
{
    if (!VersionLimit.Allow(request.Client))
        return Refuse(429, "too many version requests from this address", VersionLimit.RetryAfter(request.Client));
    const TSessionTicket ticket{RandomHex128(), RandomHex128(), request.Client, Now() + Options.SessionSeconds};
    if (!Table->OpenSession(ticket, Now()))
        return Refuse(503, "the table is busy, try again", 5);
    TAnswer a;
    a.Cookie = std::string(CookieName) + "=" + ticket.Id + "; HttpOnly; Path=/";
    // Program, version, release date, web site, the one-time value, and that
    // this server takes game records (a game of the old protocol reads only
    // the first five).
    a.Body = std::string(ProgramName) + "|2.0|2026-12-10|" + Options.SiteAddress + "|" + ticket.Token + "|" +
             RecordsField + "|";
    return a;
}

TScoreServer::TAnswer TScoreServer::Submission(const TRequest& request)
{
    if (!SubmissionLimit.Allow(request.Client))
        return Refuse(429, "too many results from this address", SubmissionLimit.RetryAfter(request.Client));
    std::string payload;
    if (CountOf(request, "inf") != 1 || !DecodeSymbols(Value(request, "inf"), payload))
        return Refuse(400, "the result is not readable");
    TResult result;
    const TParseError error = ParseResult(payload, result);
    if (error != TParseError::None)
        return Refuse(error == TParseError::Key ? 403 : 400, ParseErrorText(error));
    if (result.Score > Options.ScoreCeiling)
        return Refuse(403, "a score beyond what the game can give");
    if (result.Score < 0)
        return Refuse(400, "a score below zero");
    const TStoredResult stored{result.Name, result.Score, result.Country, Now()};
    switch (Table->SpendAndAdd(request.Cookie, result.Token, stored, Now())) {
    case TSpendOutcome::Stored:
        return TAnswer{200, "OK\n"};
    case TSpendOutcome::Refused:
        return Refuse(403, "ask for the version first; each answer is good for one result");
    case TSpendOutcome::Failed:
        break;
    }
    return Refuse(503, "the table is busy, try again", 5);
}

bool TScoreServer::Reads(const TRequest& request)
{
    return request.Path == "/scores.json" || request.Path.rfind(RecordDownloadPath, 0) == 0 ||
           request.Path.rfind(WatchPath, 0) == 0 ||
           (request.Path == "/cgi/version.pl" && Has(request, "show"));
}

// /record/<id>.rec: the bytes of the record that proved that result.
TScoreServer::TAnswer TScoreServer::Record(const TRequest& request)
{
    if (Options.BeforeRead)
        Options.BeforeRead();
    const std::string rest = request.Path.substr(std::strlen(RecordDownloadPath));
    const size_t digits = rest.find_first_not_of("0123456789");
    if (digits == 0 || digits > 18 || rest.substr(digits) != ".rec")
        return Refuse(404, "not found");
    const int64_t id = std::stoll(rest.substr(0, digits));
    const std::optional<std::string> bytes = Table->RecordOf(id);
    if (!bytes)
        return Refuse(404, "no record proves that result");
    TAnswer a;
    a.Body = *bytes;
    a.Type = RecordContentType;
    // Saved under the extension records are shared with, which the desktop
    // opens with the game.
    a.Download = "zephyrion-" + std::to_string(id) + ".zrec";
    a.Cacheable = true; // a proof never changes
    return a;
}

TScoreServer::TAnswer TScoreServer::WorldTable(const TRequest& request, bool json)
{
    if (Options.BeforeRead)
        Options.BeforeRead();
    TTableView view = ReadTableView(Value(request, "country"), Value(request, "name"), Value(request, "page"),
                                    Has(request, "unverified"));
    view.When = ReadPeriod(Value(request, "when"));
    std::string player;
    if (Has(request, "player") && !Utf8ToCp1252(Value(request, "player"), player))
        player = "\x01" + Value(request, "player");
    view.Player = Has(request, "player") ? std::optional<std::string>(player) : std::nullopt;
    const TTableData data = LoadTable(*Table, view, request.Now ? request.Now : Now());
    TAnswer a;
    if (json) {
        a.Body = RenderTableJson(data);
        a.Type = "application/json; charset=utf-8";
    } else {
        a.Body = RenderTableHtml(data);
        a.Type = "text/html; charset=utf-8";
        a.Html = true;
    }
    return a;
}

} // namespace scores
