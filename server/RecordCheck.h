// Proving results by playing their games again. After the version request
// and the result, a game that has its record sends it (POST RecordPath, the
// session's cookie, the record's bytes as the body). What needs no replay is
// checked at once (a readable record, a result of this session waiting, the
// record's own end the score sent, its game not handed in for another
// result); the record is then kept in the store's queue, for good, and the
// answer says it is queued. Workers take records from the queue (of every
// server sharing a PostgreSQL database), play each again with the game code
// this server was built with, and mark the result verified, keeping the
// record, when the game played again ends where the record says and with the
// score sent. A worker that dies mid-check leaves the record in the queue.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RateLimit.h"
#include "ScoreStore.h"

struct MHD_Connection;

namespace scores {

constexpr const char* RecordPath = "/cgi/record.pl";
// The sixth field of the version answer of a server that takes records.
constexpr const char* RecordsField = "records";

// What a connection carries from one call of the handler to the next; the
// server deletes it when the connection's request is over.
struct TConnectionState {
    virtual ~TConnectionState() = default;
    virtual bool IsRecordUpload() const { return false; }
};

// The answer to an upload: the HTTP status and the line the client reads.
struct TVerdict {
    int Status = 200;
    std::string Text;
    int RetryAfter = 0; // seconds, for 503
};

class TRecordCheck {
public:
    // workers: threads checking records (0: none, this server only queues;
    // another takes them); lease: how long a worker may hold a record before
    // another may take it again.
    TRecordCheck(IScoreStore& store, unsigned workers, int64_t leaseSeconds, double perMinute, double burst);
    ~TRecordCheck();
    TRecordCheck(const TRecordCheck&) = delete;
    TRecordCheck& operator=(const TRecordCheck&) = delete;

    // The record sent by a session: refused at once, or kept in the queue
    // (202). On the calling thread; no replay.
    TVerdict Hand(const std::string& session, const std::string& record);
    // Plays a record again and judges it against the score sent.
    static TProofVerdict Judge(int32_t score, const std::string& record);
    // The fingerprint of a record's game as read: its end, its length and its
    // events, notes left out and every number in one way of writing it.
    static std::string GameOf(const std::string& record);
    // Takes one waiting record, judges it and keeps the verdict, on the
    // calling thread; false when none waits (or the store failed).
    bool CheckOne();
    // Ends the workers (a record being checked is finished first).
    void Stop();
    unsigned Workers() const { return static_cast<unsigned>(Threads.size()); }

    // The server's handler: a POST to RecordPath, from its first call to the
    // answer. `state` is the connection's (null on the first call).
    bool IsUpload(const char* url, const char* method) const;
    int Upload(MHD_Connection* connection, void** state, const char* upload, size_t* uploadSize,
               const std::string& client, const std::string& session, bool first);
    bool Allow(const std::string& client) { return Limit.Allow(client); }

private:
    void Work();

    IScoreStore& Store;
    const int64_t LeaseSeconds;
    TRateLimit Limit;
    std::mutex Lock;
    std::condition_variable Wake;
    bool Stopping = false;
    uint64_t Arrived = 0; // records queued here that no worker has looked for yet
    std::vector<std::thread> Threads;
};

} // namespace scores
