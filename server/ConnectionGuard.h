// Who may hold the server's connections, and for how long.
//
// - Admission: one address (an IPv4 address or an IPv6 /64) holds at most
//   `PerClient` connections; and the last `Reserve` places of the connection
//   limit are kept for addresses that hold none yet, so that many addresses
//   each filling their own share still leave room for a newcomer. A
//   connection whose request asked to be the last (Connection: close, or
//   HTTP/1.0 without keep-alive) holds nothing for this: the client that
//   sent it may open its next one before the server has closed it.
// - A deadline, not an idle timer: a request must arrive whole (its head, and
//   its body when it has one) within `RequestSeconds` of the connection's
//   opening, or of the end of the answer before it on a kept connection. A
//   byte now and then does not move the deadline; a connection past it is
//   shut, and the event loop closes it like any other that ends.
//
// The event loops call in (accept, open, request in, request done, close);
// a watch thread shuts the late ones.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace scores {

class TConnectionGuard {
public:
    using Clock = std::chrono::steady_clock;
    struct TLimits {
        size_t Connections = 2000;    // all together
        size_t PerClient = 16;        // one address; 0: no limit of its own
        size_t Reserve = 200;         // kept for addresses holding none
        unsigned RequestSeconds = 20; // a request arrives whole within this; 0: no deadline
    };
    // A connection as the guard knows it (the event loop's socket context).
    struct TEntry {
        std::string Client;
        int Socket = -1;
        bool Waiting = true; // a request (or the first) is still arriving
        bool Ending = false; // its answer is the last: it closes after it
        Clock::time_point Deadline;
    };

    explicit TConnectionGuard(const TLimits& limits);
    ~TConnectionGuard();
    TConnectionGuard(const TConnectionGuard&) = delete;
    TConnectionGuard& operator=(const TConnectionGuard&) = delete;

    // Before accepting: may this address have one more connection?
    bool Admit(const std::string& client);
    // The connection is open (counted, the deadline runs) and closed.
    TEntry* Opened(const std::string& client, int socket);
    void Closed(TEntry* entry);
    // Its request is wholly in (the deadline stops); its answer is done (the
    // next request's deadline starts).
    void RequestIn(TEntry* entry);
    void RequestDone(TEntry* entry);
    // Its request is its last: the connection closes after the answer.
    void Ending(TEntry* entry);

    size_t Open();
    size_t OpenFrom(const std::string& client);
    // Of those, the ones not about to close (what the reserve counts).
    size_t HoldingFrom(const std::string& client);
    // Shuts every connection past its deadline at `now`; returns how many
    // (the watch thread calls it; tests may too).
    size_t ShutLate(Clock::time_point now = Clock::now());

private:
    void Watch();

    const TLimits Limits;
    std::mutex Lock;
    std::unordered_map<std::string, size_t> PerClient;
    std::unordered_map<std::string, size_t> EndingFrom; // of PerClient, those closing after their answer
    std::unordered_set<TEntry*> Entries;
    bool Stopping = false;
    std::condition_variable Wake;
    std::thread Watcher;
};

} // namespace scores
