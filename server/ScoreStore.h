// The world table and the one-time values of the version answers, behind one
// interface with two homes: an SQLite file (the default, nothing to set up,
// one server process) or a PostgreSQL database (any number of server
// processes behind a load balancer share the table and the values).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace scores {

// One stored result: the row of the table, of the page and of the JSON list.
struct TStoredResult {
    std::string Name; // Windows-1252 as sent
    int32_t Score = 0;
    std::string Country;   // Windows-1252 as sent
    int64_t Time = 0;      // seconds since 1970, UTC
    bool Verified = false; // proved by a game record (false for every result sent by the game today)
    int64_t Id = 0;        // set by the store; later ids arrived later
    int64_t Place = 0;     // set by Page: 1 for the best of the (filtered) table
    std::string Session;   // the version answer's session that sent it (empty: none)
    int32_t Stage = 0;     // the stage the proved game reached (0: not proved)
    uint32_t Frames = 0;   // the proved game's length in drawn frames, 64 a second (0: not proved)
};

// clang-format off
enum class TLookup {
    Found,
    None,    // nothing of the kind in the store
    Failed,  // the database failed: nobody knows (answer "try again", never "no")
};

// A game record handed in for a result: what became of it.
enum class TQueueOutcome {
    Queued,         // kept for good and waiting for a worker
    AlreadyQueued,  // the same game was handed in for this result before: still waiting or checked
    Used,           // the same game was handed in for another result first
    Taken,          // another record of this result waits or proved it
    Failed,         // the database failed: nothing kept
};

enum class TProofState { Waiting, Verified, Refused };
// clang-format on

// One game record waiting in the queue, as a worker takes it.
struct TProofJob {
    int64_t Id = 0;       // the queue's own
    int64_t ResultId = 0; // the result it is to prove
    int32_t Score = 0;    // that result's score, as sent
    std::string Record;   // the record's bytes as sent
    int Attempts = 0;     // times taken, this one included
};

// What a worker found: a game that plays again to the end it claims, with
// its fingerprints (two records of one game have the same), or the reason
// it was refused.
struct TProofVerdict {
    bool Verified = false;
    int Status = 200;    // the HTTP status the refusal would have had
    std::string Reason;  // why it was refused
    std::string Reads;   // the fingerprint of everything the game read
    std::string Opening; // the fingerprint of its first scoring moments (empty: too few)
    int32_t Stage = 0;
    uint32_t Frames = 0;
};

// clang-format off
enum class TFinishOutcome {
    Done,       // the verdict is kept (a verified result is verified)
    UsedGame,   // the game proved another result first: kept as refused, with that reason
    Failed,     // the database failed: the job stays queued and is taken again later
};
// clang-format on

// The reasons a worker's verdict is turned into a refusal by the store.
extern const char* const UsedGameReason;
extern const char* const GoneReason;

struct TProofStatus {
    TProofState State = TProofState::Waiting;
    int Status = 0;
    std::string Reason;
};

// One version answer's session: the cookie id, its one-time value, the
// client it was given to and when it stops being good.
struct TSessionTicket {
    std::string Id;
    std::string Token;
    std::string Client;
    int64_t Expires = 0; // seconds since 1970, UTC
};

// clang-format off
enum class TSpendOutcome {
    Stored,   // the value was good: it is spent and the result is in the table
    Refused,  // unknown, spent, expired or not this session's value: nothing stored
    Failed,   // the database failed: nothing stored, the value is kept
};
// clang-format on

struct TStoreLimits {
    size_t SessionsPerClient = 64; // a client's oldest sessions go first beyond this
    size_t Sessions = 200000;      // all clients together (the in-memory table only)
    int64_t SessionSeconds = 900;  // a version answer's value is good this long
    int Connections = 8;           // database connections (PostgreSQL), or reading connections (SQLite)
    // Every statement gives up after this long (a page read, a result
    // stored): the caller answers "try again" instead of waiting.
    int StatementMilliseconds = 5000;
    // PostgreSQL: how long to try to reach the database, and to wait for a
    // free connection, before giving up.
    int ConnectSeconds = 3;
    int WaitMilliseconds = 2000;
    // SQLite: pages from this many rows down are found through the tallies
    // instead of walking the rows above.
    int64_t DeepPage = 1000;
};

class IScoreStore {
public:
    virtual ~IScoreStore() = default;

    // Keeps a new session; beyond the per-client limit the client's own
    // oldest sessions are forgotten, never another client's.
    virtual bool OpenSession(const TSessionTicket& ticket, int64_t now) = 0;
    // Spends the session's value and stores the result as one step: a value
    // is spent exactly once, however many servers share the store.
    virtual TSpendOutcome SpendAndAdd(const std::string& id, const std::string& token, const TStoredResult& result,
                                      int64_t now) = 0;
    virtual bool Add(const TStoredResult& result) = 0;

    // Best first, equal scores in arrival order; `country` filters when set,
    // `provedOnly` leaves out the results not proved by their game's record
    // (places are then counted among the proved).
    virtual std::vector<TStoredResult> Page(const std::optional<std::string>& country, int64_t offset, int limit,
                                            bool provedOnly = false) = 0;
    virtual int64_t Count(const std::optional<std::string>& country = std::nullopt, bool provedOnly = false) = 0;
    // The countries named in the table, most results first.
    virtual std::vector<std::string> Countries(int limit) = 0;
    // The best result under this name and its place (0 when the name has none).
    virtual std::optional<TStoredResult> BestOf(const std::string& name, const std::optional<std::string>& country,
                                                bool provedOnly = false) = 0;
    // Drops results older than `before`; returns how many went.
    virtual int64_t ForgetBefore(int64_t before) = 0;
    // Drops expired sessions.
    virtual void ForgetSessions(int64_t now) = 0;

    // Game records (see RecordCheck.h): the result a session sent, not yet
    // proved; and the proof kept, the result marked verified. False when the
    // result is gone or already proved.
    virtual std::optional<TStoredResult> UnprovedOfSession(const std::string& session) = 0;
    virtual bool KeepProof(int64_t id, const std::string& record) = 0;

    // seconds since 1970; 0 = all time. Same order and place counting as Page/Count.
    virtual std::vector<TStoredResult> PageSince(const std::optional<std::string>& country, int64_t since,
                                                 int64_t offset, int limit, bool provedOnly) = 0;
    virtual int64_t CountSince(const std::optional<std::string>& country, int64_t since, bool provedOnly) = 0;
    // The countries of the (proved-only when asked) results, most results first.
    virtual std::vector<std::string> CountriesOf(int limit, bool provedOnly) = 0;
    // A player's results, newest first (Place set as in the all-time table among the same filter).
    virtual std::vector<TStoredResult> ResultsOf(const std::string& name, int limit, bool provedOnly) = 0;
    // The record that proved the result with this id (empty when none).
    virtual std::optional<std::string> RecordOf(int64_t id) = 0;
    // The proved result with this id (Place set as in the all-time table of
    // proved results); empty when there is none or it is not proved.
    virtual std::optional<TStoredResult> ProvedResult(int64_t id) = 0;

    // The latest result the session sent, proved or not, telling "none" from
    // a failed database (UnprovedOfSession says nothing in both cases).
    virtual TLookup ResultOfSession(const std::string& session, TStoredResult& out) = 0;

    // The queue of records to check: a table, so that a record handed in is
    // kept for good at once and checked by whichever worker (of whichever
    // server, on PostgreSQL) gets to it first; a server killed mid-check
    // loses nothing. `game` fingerprints the record's bytes as the game
    // reads them (notes and the way numbers are written left out): one game
    // goes with one result only.
    virtual TQueueOutcome QueueProof(int64_t resultId, const std::string& game, const std::string& record,
                                     int64_t now) = 0;
    // Takes the oldest waiting record nobody holds, for `leaseSeconds`: a
    // worker that dies with it lets it go when the time is up. Two workers
    // never hold the same record.
    virtual std::optional<TProofJob> TakeProof(int64_t now, int64_t leaseSeconds) = 0;
    // Keeps a worker's verdict: a verified result gets the record, its stage
    // and length; a game whose fingerprints already proved another result is
    // refused instead (the first to bring it keeps it).
    virtual TFinishOutcome FinishProof(const TProofJob& job, const TProofVerdict& verdict, int64_t now) = 0;
    // What became of the latest record handed in for a result.
    virtual std::optional<TProofStatus> ProofOf(int64_t resultId) = 0;
    // Records waiting (taken or not); -1 when the database failed.
    virtual int64_t WaitingProofs() = 0;

    std::vector<TStoredResult> Best(int limit) { return Page(std::nullopt, 0, limit); }
};

// "postgresql://..." or "postgres://..." (a libpq connection address) opens
// PostgreSQL; anything else is the path of an SQLite file (":memory:" too).
// Throws std::runtime_error when the store cannot be opened or set up.
std::unique_ptr<IScoreStore> OpenScoreStore(const std::string& where, const TStoreLimits& limits = {});
bool IsPostgresAddress(const std::string& where);

std::unique_ptr<IScoreStore> OpenSqliteStore(const std::string& path, const TStoreLimits& limits);
std::unique_ptr<IScoreStore> OpenPostgresStore(const std::string& address, const TStoreLimits& limits);

} // namespace scores
