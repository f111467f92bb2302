#include "ConnectionGuard.h"

#include <sys/socket.h>

namespace scores {

TConnectionGuard::TConnectionGuard(const TLimits& limits) : Limits(limits)
{
    if (Limits.RequestSeconds > 0)
        Watcher = std::thread([this] { Watch(); });
}

TConnectionGuard::~TConnectionGuard()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    if (Watcher.joinable())
        Watcher.join();
}

bool TConnectionGuard::Admit(const std::string& client)
{
    std::lock_guard<std::mutex> guard(Lock);
    const auto it = PerClient.find(client);
    const size_t mine = it == PerClient.end() ? 0 : it->second;
    if (Limits.PerClient > 0 && mine >= Limits.PerClient)
        return false;
    // The last places are for addresses that hold no connection yet (but
    // for those about to close).
    const auto ending = EndingFrom.find(client);
    const size_t holding = mine - (ending == EndingFrom.end() ? 0 : ending->second);
    const size_t open = Entries.size();
    if (holding > 0 && open + Limits.Reserve >= Limits.Connections)
        return false;
    return open < Limits.Connections;
}

TConnectionGuard::TEntry* TConnectionGuard::Opened(const std::string& client, int socket)
{
    auto* e = new TEntry{client, socket, true, false, Clock::now() + std::chrono::seconds(Limits.RequestSeconds)};
    std::lock_guard<std::mutex> guard(Lock);
    const size_t mine = ++PerClient[client];
    Entries.insert(e);
    // The event loops admit side by side: two may both have let an address
    // in before either connection was counted. The one over the cap after
    // all is shut at once (the event loop closes it like any that ends).
    if ((Limits.PerClient > 0 && mine > Limits.PerClient) || Entries.size() > Limits.Connections) {
        if (socket >= 0)
            shutdown(socket, SHUT_RDWR);
        e->Waiting = false;
    }
    return e;
}

void TConnectionGuard::Closed(TEntry* e)
{
    if (!e)
        return;
    {
        std::lock_guard<std::mutex> guard(Lock);
        Entries.erase(e);
        const auto it = PerClient.find(e->Client);
        if (it != PerClient.end() && --it->second == 0)
            PerClient.erase(it);
        const auto ending = e->Ending ? EndingFrom.find(e->Client) : EndingFrom.end();
        if (ending != EndingFrom.end() && --ending->second == 0)
            EndingFrom.erase(ending);
    }
    delete e;
}

void TConnectionGuard::RequestIn(TEntry* e)
{
    if (!e)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    e->Waiting = false;
}

void TConnectionGuard::RequestDone(TEntry* e)
{
    if (!e)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    e->Waiting = true;
    e->Deadline = Clock::now() + std::chrono::seconds(Limits.RequestSeconds);
}

void TConnectionGuard::Ending(TEntry* e)
{
    if (!e)
        return;
    std::lock_guard<std::mutex> guard(Lock);
    if (!e->Ending) {
        e->Ending = true;
        ++EndingFrom[e->Client];
    }
}

size_t TConnectionGuard::Open()
{
    std::lock_guard<std::mutex> guard(Lock);
    return Entries.size();
}

size_t TConnectionGuard::OpenFrom(const std::string& client)
{
    std::lock_guard<std::mutex> guard(Lock);
    const auto it = PerClient.find(client);
    return it == PerClient.end() ? 0 : it->second;
}

size_t TConnectionGuard::HoldingFrom(const std::string& client)
{
    std::lock_guard<std::mutex> guard(Lock);
    const auto it = PerClient.find(client);
    const auto ending = EndingFrom.find(client);
    return (it == PerClient.end() ? 0 : it->second) - (ending == EndingFrom.end() ? 0 : ending->second);
}

size_t TConnectionGuard::ShutLate(Clock::time_point now)
{
    if (Limits.RequestSeconds == 0)
        return 0;
    size_t shut = 0;
    std::lock_guard<std::mutex> guard(Lock);
    for (TEntry* e : Entries) {
        if (e->Waiting && e->Socket >= 0 && now >= e->Deadline) {
            // Only shut, never closed here: the socket stays the event loop's
            // until it has seen the end and forgotten the connection (which
            // takes this lock first, in Closed).
            shutdown(e->Socket, SHUT_RDWR);
            e->Waiting = false;
            ++shut;
        }
    }
    return shut;
}

void TConnectionGuard::Watch()
{
    std::unique_lock<std::mutex> guard(Lock);
    while (!Stopping) {
        Wake.wait_for(guard, std::chrono::milliseconds(250), [this] { return Stopping; });
        if (Stopping)
            break;
        guard.unlock();
        ShutLate();
        guard.lock();
    }
}

} // namespace scores
