// The PostgreSQL home of the world table and of the one-time values, for
// several server processes behind one address. A value is spent by deleting
// its row in the same statement that stores the result, so the database, not
// a lock in one process, makes sure it is spent once: of two servers deleting
// the same row at once, the second finds nothing and stores nothing.
#include "ScoreStore.h"

#include <libpq-fe.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace scores {

namespace {

// Parameters as libpq wants them: texts, except the Windows-1252 byte strings,
// which go as binary bytea.
class TParams {
public:
    // Each call appends one parameter, so the order of the calls is the order of $1, $2, and so
    // on. Format 1 marks the value as binary, so bytea bytes go to the server as they are, with no
    // escaping.
    TParams& Text(std::string v) { return Add(std::move(v), 0, false); }
    TParams& Bytes(std::string v) { return Add(std::move(v), 1, false); }
    // Numbers go as decimal text; the server converts them to the type that the statement's
    // context or casts call for.
    TParams& Int(int64_t v) { return Text(std::to_string(v)); }
    // A null still takes a slot in each of the three vectors, so that the index of every later
    // parameter stays right.
    TParams& Null() { return Add({}, 0, true); }
    // Bytes, or null when empty.
    TParams& BytesOrNull(const std::string& v) { return v.empty() ? Null() : Bytes(v); }
    bool IsNull(size_t i) const { return Nulls[i]; }

    // Three vectors of the same length, always grown together by Add: index i describes parameter
    // $(i+1).
    std::vector<std::string> Values;
    std::vector<int> Binary;
    std::vector<bool> Nulls;

private:
    TParams& Add(std::string v, int binary, bool null)
    {
        Values.push_back(std::move(v));
        Binary.push_back(binary);
        Nulls.push_back(null);
        return *this;
    }
};

// PQclear frees the result when the pointer dies, on every return path. A null TResultPtr means
// libpq produced no result, or Run got no connection; Ok counts it as a failure.
struct TResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using TResultPtr = std::unique_ptr<PGresult, TResultDeleter>;

// Results come back in text format (resultFormat 0 in RunOn), so a bytea column arrives escaped
// and is unescaped here. When unescaping fails, an empty string is returned.
std::string BytesAt(PGresult* r, int row, int column)
{
    size_t length = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r, row, column)), &length);
    if (!raw)
        return {};
    std::string out(reinterpret_cast<const char*>(raw), length);
    PQfreemem(raw);
    return out;
}

// The value is parsed as text with no error check: a NULL or empty field gives 0.
int64_t IntAt(PGresult* r, int row, int column) { return std::strtoll(PQgetvalue(r, row, column), nullptr, 10); }

// The column order here is the one RowAt reads by index 0 to 7; the statements that add PLACE
// after these columns read it at index 8.
#define RESULT_COLUMNS "id, name, score, country, time, verified, stage, frames"

TStoredResult RowAt(PGresult* r, int row)
{
    TStoredResult out;
    out.Id = IntAt(r, row, 0);
    out.Name = BytesAt(r, row, 1);
    out.Score = static_cast<int32_t>(IntAt(r, row, 2));
    out.Country = BytesAt(r, row, 3);
    out.Time = IntAt(r, row, 4);
    // Booleans come back in text format as 't' or 'f'.
    out.Verified = PQgetvalue(r, row, 5)[0] == 't';
    out.Stage = static_cast<int32_t>(IntAt(r, row, 6));
    out.Frames = static_cast<uint32_t>(IntAt(r, row, 7));
    return out;
}

// Sent as one string in one PQexec, so PostgreSQL runs all of it as a single implicit transaction,
// and a failure anywhere leaves none of it in place. Every step can run again safely. A tally
// table without a level column is dropped and rebuilt from the rows. The bucket of a score at
// level l is (score + 2147483648) >> 4l, which turns every int32 into a value from 0 to 2^32 - 1;
// level 7 then has buckets 0 to 15. The trigger adds or removes 1 from the whole table, country
// and proved counts on insert and delete, and adds to the proved counts once when verified becomes
// true.
const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS results (
 id BIGSERIAL PRIMARY KEY,
 name BYTEA NOT NULL,
 score INTEGER NOT NULL,
 country BYTEA NOT NULL,
 time BIGINT NOT NULL,
 verified BOOLEAN NOT NULL DEFAULT FALSE);
ALTER TABLE results ADD COLUMN IF NOT EXISTS verified BOOLEAN NOT NULL DEFAULT FALSE;
ALTER TABLE results ADD COLUMN IF NOT EXISTS session TEXT;
ALTER TABLE results ADD COLUMN IF NOT EXISTS record BYTEA;
ALTER TABLE results ADD COLUMN IF NOT EXISTS stage INTEGER NOT NULL DEFAULT 0;
ALTER TABLE results ADD COLUMN IF NOT EXISTS frames BIGINT NOT NULL DEFAULT 0;
CREATE INDEX IF NOT EXISTS results_by_session ON results (session) WHERE session IS NOT NULL;
CREATE INDEX IF NOT EXISTS results_by_score ON results (score DESC, id);
CREATE INDEX IF NOT EXISTS results_proved_by_score ON results (score DESC, id) WHERE verified;
CREATE INDEX IF NOT EXISTS results_by_country ON results (country, score DESC, id);
CREATE INDEX IF NOT EXISTS results_proved_by_country ON results (country, score DESC, id) WHERE verified;
CREATE INDEX IF NOT EXISTS results_by_name ON results (name, score DESC, id);
CREATE INDEX IF NOT EXISTS results_by_name_newest ON results (name, id);
CREATE INDEX IF NOT EXISTS results_by_time ON results (time);
CREATE TABLE IF NOT EXISTS sessions (
 id TEXT PRIMARY KEY,
 token TEXT NOT NULL,
 client TEXT NOT NULL,
 expires BIGINT NOT NULL,
 made BIGSERIAL);
-- Sessions made within one second are told apart by the order they came in.
ALTER TABLE sessions ADD COLUMN IF NOT EXISTS made BIGSERIAL;
CREATE INDEX IF NOT EXISTS sessions_by_client ON sessions (client, expires);
CREATE INDEX IF NOT EXISTS sessions_by_expiry ON sessions (expires);

-- Results in score ranges on eight levels (see the SQLite store's
-- TallySql), for the whole table (whole, country empty) and per country, all
-- and proved only; and per country: counts and places without walking rows.
DO $$ BEGIN
 IF NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE table_schema = current_schema()
   AND table_name = 'tally' AND column_name = 'level') THEN
  DROP TRIGGER IF EXISTS results_tally ON results;
  DROP TABLE IF EXISTS tally;
  DROP TABLE IF EXISTS countries;
 END IF;
END $$;
CREATE TABLE IF NOT EXISTS tally (
 whole BOOLEAN NOT NULL, country BYTEA NOT NULL, proved BOOLEAN NOT NULL, level SMALLINT NOT NULL,
 bucket BIGINT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (whole, country, proved, level, bucket));
CREATE TABLE IF NOT EXISTS countries (
 proved BOOLEAN NOT NULL, country BYTEA NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (proved, country));
CREATE INDEX IF NOT EXISTS countries_by_size ON countries (proved, n DESC, country);
CREATE OR REPLACE FUNCTION zephyrion_count(whole_ BOOLEAN, country_ BYTEA, proved_ BOOLEAN, score_ INTEGER,
  delta BIGINT) RETURNS void LANGUAGE sql AS $$
 INSERT INTO tally SELECT whole_, country_, proved_, l, (score_::bigint + 2147483648) >> (4 * l), delta
  FROM generate_series(0, 7) l
  ON CONFLICT (whole, country, proved, level, bucket) DO UPDATE SET n = tally.n + delta;
$$;
CREATE OR REPLACE FUNCTION zephyrion_count_country(proved_ BOOLEAN, country_ BYTEA, delta BIGINT)
  RETURNS void LANGUAGE sql AS $$
 INSERT INTO countries VALUES (proved_, country_, delta)
  ON CONFLICT (proved, country) DO UPDATE SET n = countries.n + delta;
$$;
CREATE OR REPLACE FUNCTION zephyrion_tally() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
 r results;
 delta BIGINT;
BEGIN
 IF TG_OP = 'DELETE' THEN r := OLD; delta := -1; ELSE r := NEW; delta := 1; END IF;
 IF TG_OP <> 'UPDATE' THEN
  PERFORM zephyrion_count(TRUE, ''::bytea, FALSE, r.score, delta);
  PERFORM zephyrion_count(FALSE, r.country, FALSE, r.score, delta);
  PERFORM zephyrion_count_country(FALSE, r.country, delta);
 END IF;
 IF r.verified AND (TG_OP <> 'UPDATE' OR NOT OLD.verified) THEN
  PERFORM zephyrion_count(TRUE, ''::bytea, TRUE, r.score, delta);
  PERFORM zephyrion_count(FALSE, r.country, TRUE, r.score, delta);
  PERFORM zephyrion_count_country(TRUE, r.country, delta);
 END IF;
 RETURN NULL;
END $$;
DO $$ BEGIN
 IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'results_tally') THEN
  -- A table made before the tallies gets them from its rows, once.
  INSERT INTO tally SELECT w, CASE WHEN w THEN ''::bytea ELSE country END, p, l,
    (score::bigint + 2147483648) >> (4 * l), count(*)
   FROM results, (VALUES (TRUE), (FALSE)) AS ws(w), (VALUES (TRUE), (FALSE)) AS ps(p), generate_series(0, 7) l
   WHERE verified OR NOT p GROUP BY 1, 2, 3, 4, 5;
  INSERT INTO countries SELECT FALSE, country, count(*) FROM results GROUP BY country;
  INSERT INTO countries SELECT TRUE, country, count(*) FROM results WHERE verified GROUP BY country;
  CREATE TRIGGER results_tally AFTER INSERT OR DELETE OR UPDATE OF verified ON results
   FOR EACH ROW EXECUTE FUNCTION zephyrion_tally();
 END IF;
END $$;

-- The queue of game records, shared by every server: waiting (0), verified
-- (1), refused (2). A record's game goes with one result only, and a game
-- played again (what it read, its first scoring moments) proves one.
CREATE TABLE IF NOT EXISTS proofs (
 id BIGSERIAL PRIMARY KEY,
 result BIGINT NOT NULL,
 game BYTEA NOT NULL,
 record BYTEA,
 state SMALLINT NOT NULL DEFAULT 0,
 status INTEGER NOT NULL DEFAULT 0,
 reason TEXT NOT NULL DEFAULT '',
 reads BYTEA,
 opening BYTEA,
 queued BIGINT NOT NULL,
 taken_until BIGINT NOT NULL DEFAULT 0,
 attempts INTEGER NOT NULL DEFAULT 0,
 done BIGINT NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_game ON proofs (game) WHERE state <> 2;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_record ON proofs (result) WHERE state <> 2;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_reading ON proofs (reads) WHERE state = 1;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_opening ON proofs (opening) WHERE state = 1 AND opening IS NOT NULL;
CREATE INDEX IF NOT EXISTS proofs_waiting ON proofs (id) WHERE state = 0;
CREATE INDEX IF NOT EXISTS proofs_of_result ON proofs (result);
)";

// SQLSTATE 23505 is PostgreSQL's unique_violation. A null result has no error field and counts as
// no violation.
bool IsUniqueViolation(PGresult* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return state && std::string(state) == "23505";
}

// Any result other than the status wanted counts as a failure, and so does a null one, for example
// when Run got no connection.
bool Ok(const TResultPtr& r, ExecStatusType want)
{
    return r && PQresultStatus(r.get()) == want;
}

using TSteady = std::chrono::steady_clock;

// The place of the row `best` among the rows of the same filter ($1 the
// country or null, $2 proved only): the rows of a higher score from the
// tally, those of the same score that came earlier from the index.
#define ABOVE_ON(L)                                                                          \
    " + (SELECT coalesce(sum(n), 0) FROM tally WHERE whole = ($1::bytea IS NULL)"            \
    " AND country = coalesce($1::bytea, ''::bytea) AND proved = $2::boolean AND level = " #L \
    " AND bucket > ((best.score::bigint + 2147483648) >> (4 * " #L "))"                      \
    " AND bucket <= (((best.score::bigint + 2147483648) >> (4 * " #L ")) | 15))"
// ABOVE_ON(L) counts the buckets after best's own bucket that share its parent: bucket b at level
// L, up to b | 15. Summed over levels 0 to 7, that is every row with a higher score. For score 0,
// shifted to 0x80000000, level 0 counts scores 1 to 15, level 1 scores 16 to 255, and level 7
// buckets 9 to 15, every score from 268435456 up. Adding 1 and the earlier rows with an equal
// score gives the place in the score DESC, id order that the pages use.
#define PLACE                                                                                                                                                                               \
    "(1" ABOVE_ON(0) ABOVE_ON(1) ABOVE_ON(2) ABOVE_ON(3) ABOVE_ON(4) ABOVE_ON(5) ABOVE_ON(6) ABOVE_ON(7) " + (SELECT count(*) FROM results o WHERE o.score = best.score AND o.id < best.id" \
                                                                                                         " AND ($1::bytea IS NULL OR o.country = $1) AND (o.verified OR NOT $2::boolean)))"

// Connections to the database, lent one statement (or one transaction) at a
// time. Waiting for a free one, reaching the database and every statement
// have time limits; while the database cannot be reached, calls fail at once
// for a moment instead of each waiting for the connect time-out.
class TPool {
public:
    TPool(const std::string& address, const TStoreLimits& limits, int size) : Address(address), Limits(limits)
    {
        // At least one connection, even for size 0, since Any and Borrow need one in Idle. All are
        // opened now, so a database that cannot be reached fails the start instead of the first
        // request.
        for (int i = 0; i < std::max(1, size); ++i) {
            PGconn* c = Connect();
            // When one connection fails, those already opened are closed before the throw, because
            // a constructor that throws never runs its destructor.
            if (PQstatus(c) != CONNECTION_OK) {
                std::string why = PQerrorMessage(c);
                PQfinish(c);
                CloseAll();
                throw std::runtime_error("cannot connect to the database: " + why);
            }
            Idle.push_back(c);
        }
    }
    ~TPool() { CloseAll(); }

    // A connection, or null when none comes free in time or the database is down.
    PGconn* Borrow()
    {
        std::unique_lock<std::mutex> guard(Lock);
        // While the database is known to be down, callers fail at once instead of waiting.
        // DownUntil is set only by Return, when a reset fails.
        if (TSteady::now() < DownUntil)
            return nullptr;
        // Waits up to Limits.WaitMilliseconds for Return to put a connection back; false means
        // time ran out.
        if (!Freed.wait_for(guard, std::chrono::milliseconds(Limits.WaitMilliseconds),
                            [&] { return !Idle.empty(); }))
            return nullptr;
        PGconn* c = Idle.back();
        Idle.pop_back();
        return c;
    }
    // Gives it back; a broken connection is made again first (once).
    void Return(PGconn* c)
    {
        // A connection left inside a transaction, for example by a FinishProof that failed
        // halfway, is rolled back, so the next borrower starts clean.
        if (PQstatus(c) != CONNECTION_OK || PQtransactionStatus(c) != PQTRANS_IDLE) {
            if (PQstatus(c) == CONNECTION_OK)
                PQclear(PQexec(c, "ROLLBACK"));
            if (PQstatus(c) != CONNECTION_OK) {
                // PQreset reconnects with the same settings and blocks while it does so. A new
                // session has lost the SET values, so Prepare runs again on success.
                PQreset(c);
                if (PQstatus(c) == CONNECTION_OK)
                    Prepare(c);
                else {
                    std::lock_guard<std::mutex> guard(Lock);
                    DownUntil = TSteady::now() + std::chrono::seconds(1);
                }
            }
        }
        {
            std::lock_guard<std::mutex> guard(Lock);
            // The connection goes back to Idle even while still broken, so the pool never shrinks;
            // Run resets it again on its next use.
            Idle.push_back(c);
        }
        Freed.notify_one();
    }

    // One statement; on a broken connection the connection is made again and
    // the statement tried once more (one that failed on a broken connection
    // was not committed).
    TResultPtr Run(const char* sql, const TParams& p)
    {
        // No connection means a null result, which every caller's Ok check treats as a failed
        // statement.
        PGconn* c = Borrow();
        if (!c)
            return nullptr;
        TResultPtr r = RunOn(c, sql, p);
        // A reset that fails leaves r as the failed result. Return then marks the pool down for a
        // second.
        if (PQstatus(c) != CONNECTION_OK) {
            PQreset(c);
            if (PQstatus(c) == CONNECTION_OK) {
                Prepare(c);
                r = RunOn(c, sql, p);
            }
        }
        Return(c);
        return r;
    }

    static TResultPtr RunOn(PGconn* c, const char* sql, const TParams& p)
    {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (size_t i = 0; i < p.Values.size(); ++i) {
            // A null pointer is how libpq is told that a parameter is SQL NULL; the empty string
            // kept for it in Values is not sent.
            values.push_back(p.IsNull(i) ? nullptr : p.Values[i].data());
            lengths.push_back(static_cast<int>(p.Values[i].size()));
        }
        // paramTypes is null, so the server infers each parameter's type from the statement, which
        // is why the SQL casts parameters such as $1::bytea. The lengths matter only for the
        // binary parameters.
        return TResultPtr(PQexecParams(c, sql, static_cast<int>(values.size()), nullptr, values.data(),
                                       lengths.data(), p.Binary.data(), 0));
    }

    // Takes the first idle connection without the lock and without removing it. Only the store's
    // constructor calls it, before the pool is shared with another thread.
    PGconn* Any() { return Idle.front(); }

private:
    PGconn* Connect()
    {
        // The address as given; a connect time-out unless it sets its own.
        const std::string timeout = std::to_string(Limits.ConnectSeconds);
        const char* keys[] = {"dbname", "connect_timeout", "keepalives_idle", nullptr};
        const char* values[] = {Address.c_str(), timeout.c_str(), "30", nullptr};
        // When the address sets its own connect_timeout, nulling keys[1] ends the list there, so
        // neither connect_timeout nor keepalives_idle is passed.
        const bool own = Address.find("connect_timeout") != std::string::npos;
        if (own)
            keys[1] = nullptr;
        PGconn* c = PQconnectdbParams(keys, values, 1);
        if (PQstatus(c) == CONNECTION_OK)
            Prepare(c);
        return c;
    }
    void Prepare(PGconn* c)
    {
        // Statements and lock waits get the same limit, and an idle open transaction gets four
        // times that limit: 5000 ms gives 20000 ms. The result is not checked.
        const std::string set = "SET statement_timeout = " + std::to_string(Limits.StatementMilliseconds) +
                                "; SET lock_timeout = " + std::to_string(Limits.StatementMilliseconds) +
                                "; SET idle_in_transaction_session_timeout = " +
                                std::to_string(4 * Limits.StatementMilliseconds);
        PQclear(PQexec(c, set.c_str()));
    }
    void CloseAll()
    {
        for (PGconn* c : Idle)
            PQfinish(c);
        Idle.clear();
    }

    std::string Address;
    TStoreLimits Limits;
    // Lock guards Idle and DownUntil. Freed wakes one waiting Borrow each time Return puts a
    // connection back.
    std::mutex Lock;
    std::condition_variable Freed;
    std::vector<PGconn*> Idle;
    // Starts at the clock's epoch, always in the past, so a new pool is not down.
    TSteady::time_point DownUntil;
};

class TPostgresStore : public IScoreStore {
public:
    // Writing and reading have connections of their own: a slow page never
    // holds up a result.
    TPostgresStore(const std::string& address, const TStoreLimits& limits)
        : Limits(limits), Writers(address, limits, limits.Connections), Readers(address, limits, limits.Connections)
    {
        // Servers starting together must not race each other's CREATE; setting
        // up a big older table may take longer than a statement.
        PGconn* c = Writers.Any();
        PQclear(PQexec(c, "SET statement_timeout = 0"));
        // The lock belongs to this session until the unlock below, so a second server waits here
        // until the first has finished the whole schema.
        PQclear(PQexec(c, "SELECT pg_advisory_lock(77150218)"));
        TResultPtr made(PQexec(c, Schema));
        const bool ok = PQresultStatus(made.get()) == PGRES_COMMAND_OK;
        // Read before the next PQexec, which replaces the connection's error message.
        const std::string why = PQerrorMessage(c);
        PQclear(PQexec(c, "SELECT pg_advisory_unlock(77150218)"));
        // Restores the limit that Prepare set, since this connection then goes on to serve
        // ordinary statements.
        PQclear(PQexec(c, ("SET statement_timeout = " + std::to_string(limits.StatementMilliseconds)).c_str()));
        if (!ok)
            throw std::runtime_error("cannot set up the tables: " + why);
    }

    bool OpenSession(const TSessionTicket& t, int64_t now) override
    {
        // The insert is not seen by the delete of the same statement: keep
        // the newest (limit - 1) of the others, and drop the client's expired.
        const int64_t keep = static_cast<int64_t>(Limits.SessionsPerClient) - 1;
        TResultPtr r = Writers.Run(
            "WITH fresh AS (INSERT INTO sessions (id, token, client, expires) VALUES ($1, $2, $3, $4))"
            " DELETE FROM sessions WHERE client = $3 AND (expires <= $5 OR id IN ("
            "  SELECT id FROM sessions WHERE client = $3 ORDER BY made DESC OFFSET $6))",
            TParams().Text(t.Id).Text(t.Token).Text(t.Client).Int(t.Expires).Int(now).Int(keep < 0 ? 0 : keep));
        // An insert that conflicts on id fails the whole statement, and nothing is deleted.
        return Ok(r, PGRES_COMMAND_OK);
    }

    TSpendOutcome SpendAndAdd(const std::string& id, const std::string& token, const TStoredResult& result,
                              int64_t now) override
    {
        // With no live session matching both id and token, spent is empty and the SELECT inserts
        // nothing. That case gives zero rows and Refused; a failed statement gives Failed. The
        // session id goes into the row, so ResultOfSession can find the result again later.
        TResultPtr r = Writers.Run(
            "WITH spent AS (DELETE FROM sessions WHERE id = $1 AND token = $2 AND expires > $3 RETURNING id)"
            " INSERT INTO results (name, score, country, time, verified, session)"
            " SELECT $4, $5, $6, $7, $8, $1 FROM spent RETURNING id",
            TParams().Text(id).Text(token).Int(now).Bytes(result.Name).Int(result.Score).Bytes(result.Country).Int(result.Time).Text(result.Verified ? "true" : "false"));
        if (!Ok(r, PGRES_TUPLES_OK))
            return TSpendOutcome::Failed;
        return PQntuples(r.get()) == 1 ? TSpendOutcome::Stored : TSpendOutcome::Refused;
    }

    bool Add(const TStoredResult& result) override
    {
        TResultPtr r = Writers.Run(
            "INSERT INTO results (name, score, country, time, verified, session, stage, frames)"
            " VALUES ($1, $2, $3, $4, $5, NULLIF($6, ''), $7, $8)",
            TParams().Bytes(result.Name).Int(result.Score).Bytes(result.Country).Int(result.Time).Text(result.Verified ? "true" : "false").Text(result.Session).Int(result.Stage).Int(result.Frames));
        return Ok(r, PGRES_COMMAND_OK);
    }

    std::vector<TStoredResult> Page(const std::optional<std::string>& country, int64_t offset, int limit,
                                    bool provedOnly) override
    {
        // Since 0 sets no time filter, since time >= 0 holds for every row that has a time at or
        // after the epoch.
        return PageSince(country, 0, offset, limit, provedOnly);
    }

    int64_t Count(const std::optional<std::string>& country, bool provedOnly) override
    {
        // Since 0 sends CountSince to the tally tables instead of counting rows.
        return CountSince(country, 0, provedOnly);
    }

    std::vector<std::string> Countries(int limit) override { return CountriesOf(limit, false); }

    // The statements are planned with their values (unnamed statements):
    // a filter not asked for ($1 null, $2 zero, $3 false) falls away.
    std::vector<TStoredResult> PageSince(const std::optional<std::string>& country, int64_t since, int64_t offset,
                                         int limit, bool provedOnly) override
    {
        TResultPtr r = Readers.Run("SELECT " RESULT_COLUMNS " FROM results WHERE ($1::bytea IS NULL OR country = $1)"
                                   " AND time >= $2 AND (verified OR NOT $3::boolean)"
                                   " ORDER BY score DESC, id LIMIT $4 OFFSET $5",
                                   Country(country).Int(since).Text(Flag(provedOnly)).Int(limit).Int(offset));
        std::vector<TStoredResult> rows;
        if (!Ok(r, PGRES_TUPLES_OK))
            return rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            rows.push_back(RowAt(r.get(), i));
            // The place is the position in this order: with offset 20, the first row is 21st. The
            // tie order, score DESC then id, is the one PLACE counts, so both give a row the same
            // place.
            rows.back().Place = offset + i + 1;
        }
        return rows;
    }

    int64_t CountSince(const std::optional<std::string>& country, int64_t since, bool provedOnly) override
    {
        // Three ways to count. With a time filter, matching rows are counted. With a country, its
        // kept total is read from countries. Otherwise the 16 level 7 buckets of the whole table
        // are summed, and together they cover every score. Any failure gives -1.
        TResultPtr r =
            since > 0 ? Readers.Run("SELECT count(*) FROM results WHERE ($1::bytea IS NULL OR country = $1)"
                                    " AND time >= $2 AND (verified OR NOT $3::boolean)",
                                    Country(country).Int(since).Text(Flag(provedOnly)))
            : country ? Readers.Run("SELECT coalesce(sum(n), 0) FROM countries WHERE proved = $2 AND country = $1",
                                    TParams().Bytes(*country).Text(Flag(provedOnly)))
                      : Readers.Run("SELECT coalesce(sum(n), 0) FROM tally WHERE whole AND country = ''::bytea"
                                    " AND proved = $1 AND level = 7",
                                    TParams().Text(Flag(provedOnly)));
        return Ok(r, PGRES_TUPLES_OK) ? IntAt(r.get(), 0, 0) : -1;
    }

    std::vector<std::string> CountriesOf(int limit, bool provedOnly) override
    {
        // n > 0 skips countries whose rows have all been deleted, whose counts fell to 0 while
        // their rows remained. The empty country is excluded. Ties in size are broken by the
        // country bytes.
        TResultPtr r = Readers.Run("SELECT country FROM countries WHERE proved = $2 AND n > 0 AND country <> ''::bytea"
                                   " ORDER BY n DESC, country LIMIT $1",
                                   TParams().Int(limit).Text(Flag(provedOnly)));
        std::vector<std::string> out;
        if (Ok(r, PGRES_TUPLES_OK))
            for (int i = 0; i < PQntuples(r.get()); ++i)
                out.push_back(BytesAt(r.get(), i, 0));
        return out;
    }

    // The parameters are set as PLACE needs them: $1 the country or null, $2 the proved flag, $3
    // the name. An error and an unknown name both give nullopt.
    std::optional<TStoredResult> BestOf(const std::string& name, const std::optional<std::string>& country,
                                        bool provedOnly) override
    {
        // The name's best row and its place, in one statement.
        TResultPtr r = Readers.Run("WITH best AS (SELECT " RESULT_COLUMNS " FROM results WHERE name = $3"
                                   "  AND ($1::bytea IS NULL OR country = $1) AND (verified OR NOT $2::boolean)"
                                   "  ORDER BY score DESC, id LIMIT 1)"
                                   " SELECT best.*, " PLACE " FROM best",
                                   Country(country).Text(Flag(provedOnly)).Bytes(name));
        if (!Ok(r, PGRES_TUPLES_OK) || PQntuples(r.get()) != 1)
            return std::nullopt;
        TStoredResult best = RowAt(r.get(), 0);
        best.Place = IntAt(r.get(), 0, 8);
        return best;
    }

    std::vector<TStoredResult> ResultsOf(const std::string& name, int limit, bool provedOnly) override
    {
        // $1 is null, so each place is counted over the whole table, not per country. Only the
        // newest limit rows of the name are kept and placed, newest first.
        TResultPtr r = Readers.Run("WITH best AS (SELECT " RESULT_COLUMNS " FROM results WHERE name = $3"
                                   "  AND (verified OR NOT $2::boolean) ORDER BY id DESC LIMIT $4)"
                                   " SELECT best.*, " PLACE " FROM best ORDER BY id DESC",
                                   TParams().Null().Text(Flag(provedOnly)).Bytes(name).Int(limit));
        std::vector<TStoredResult> rows;
        if (!Ok(r, PGRES_TUPLES_OK))
            return rows;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            rows.push_back(RowAt(r.get(), i));
            rows.back().Place = IntAt(r.get(), i, 8);
        }
        return rows;
    }

    std::optional<TStoredResult> ProvedResult(int64_t id) override
    {
        // Only a verified row is found; its place is counted among the proved rows of the whole
        // table.
        TResultPtr r = Readers.Run("WITH best AS (SELECT " RESULT_COLUMNS " FROM results WHERE id = $3 AND verified)"
                                   " SELECT best.*, " PLACE " FROM best",
                                   TParams().Null().Text(Flag(true)).Int(id));
        if (!Ok(r, PGRES_TUPLES_OK) || PQntuples(r.get()) != 1)
            return std::nullopt;
        TStoredResult found = RowAt(r.get(), 0);
        found.Place = IntAt(r.get(), 0, 8);
        return found;
    }

    std::optional<std::string> RecordOf(int64_t id) override
    {
        // Only a verified row that has a record stored gives a value; anything else, an error
        // included, gives nullopt.
        TResultPtr r = Readers.Run("SELECT record FROM results WHERE id = $1 AND verified AND record IS NOT NULL",
                                   TParams().Int(id));
        if (!Ok(r, PGRES_TUPLES_OK) || PQntuples(r.get()) != 1)
            return std::nullopt;
        return BytesAt(r.get(), 0, 0);
    }

    int64_t ForgetBefore(int64_t before) override
    {
        TResultPtr r = Writers.Run("DELETE FROM results WHERE time < $1", TParams().Int(before));
        // PQcmdTuples holds the number of rows deleted. For each one the trigger takes 1 off every
        // tally and country count it was part of. -1 means the statement failed.
        return Ok(r, PGRES_COMMAND_OK) ? std::strtoll(PQcmdTuples(r.get()), nullptr, 10) : -1;
    }

    void ForgetSessions(int64_t now) override
    {
        // The result is not checked; expired sessions left behind cannot be spent, since
        // SpendAndAdd asks for expires > now.
        Writers.Run("DELETE FROM sessions WHERE expires <= $1", TParams().Int(now));
    }

    std::optional<TStoredResult> UnprovedOfSession(const std::string& session) override
    {
        TStoredResult found;
        // A failed lookup, a missing row and an already verified row all give nullopt.
        if (ResultOfSession(session, found) == TLookup::Found && !found.Verified)
            return found;
        return std::nullopt;
    }

    TLookup ResultOfSession(const std::string& session, TStoredResult& out) override
    {
        // Add stores an empty session as NULL, so no row can match one, and no query is needed.
        if (session.empty())
            return TLookup::None;
        // When several rows carry the session, the newest, the one with the highest id, is taken.
        TResultPtr r = Writers.Run("SELECT " RESULT_COLUMNS " FROM results WHERE session = $1"
                                   " ORDER BY id DESC LIMIT 1",
                                   TParams().Text(session));
        if (!Ok(r, PGRES_TUPLES_OK))
            return TLookup::Failed;
        if (PQntuples(r.get()) != 1)
            return TLookup::None;
        out = RowAt(r.get(), 0);
        return TLookup::Found;
    }

    bool KeepProof(int64_t id, const std::string& record) override
    {
        TResultPtr r = Writers.Run("UPDATE results SET verified = TRUE, record = $2 WHERE id = $1 AND NOT verified",
                                   TParams().Int(id).Bytes(record));
        // True only when exactly one row changed: a result that is missing or already verified
        // gives false.
        return Ok(r, PGRES_COMMAND_OK) && std::string(PQcmdTuples(r.get())) == "1";
    }

    TQueueOutcome QueueProof(int64_t resultId, const std::string& game, const std::string& record,
                             int64_t now) override
    {
        // The unique indexes decide between servers handing in at once; the
        // reason is looked up after.
        TResultPtr r = Writers.Run("INSERT INTO proofs (result, game, record, queued) VALUES ($1, $2, $3, $4)"
                                   " ON CONFLICT DO NOTHING RETURNING id",
                                   TParams().Int(resultId).Bytes(game).Bytes(record).Int(now));
        if (!Ok(r, PGRES_TUPLES_OK))
            return TQueueOutcome::Failed;
        if (PQntuples(r.get()) == 1)
            return TQueueOutcome::Queued;
        TResultPtr h = Writers.Run("SELECT result FROM proofs WHERE state <> 2 AND game = $1",
                                   TParams().Bytes(game));
        if (!Ok(h, PGRES_TUPLES_OK))
            return TQueueOutcome::Failed;
        // No live row holds the game, so the conflict came from the result's own index: this
        // result already has another proof.
        if (PQntuples(h.get()) == 0)
            return TQueueOutcome::Taken;
        // The game is held by this result, so the same record was handed in again, or by a
        // different result, whose proof it already is.
        return IntAt(h.get(), 0, 0) == resultId ? TQueueOutcome::AlreadyQueued : TQueueOutcome::Used;
    }

    std::optional<TProofJob> TakeProof(int64_t now, int64_t leaseSeconds) override
    {
        // Of servers taking at once, each skips the rows another is taking.
        TResultPtr r = Writers.Run(
            "UPDATE proofs p SET taken_until = $2, attempts = p.attempts + 1 FROM (SELECT id FROM proofs"
            " WHERE state = 0 AND taken_until <= $1 ORDER BY id LIMIT 1 FOR UPDATE SKIP LOCKED) t WHERE p.id = t.id"
            " RETURNING p.id, p.result, p.record, p.attempts,"
            " coalesce((SELECT score FROM results WHERE results.id = p.result), -1)",
            TParams().Int(now).Int(now + leaseSeconds));
        if (!Ok(r, PGRES_TUPLES_OK) || PQntuples(r.get()) != 1)
            return std::nullopt;
        TProofJob job;
        job.Id = IntAt(r.get(), 0, 0);
        job.ResultId = IntAt(r.get(), 0, 1);
        job.Record = BytesAt(r.get(), 0, 2);
        job.Attempts = static_cast<int>(IntAt(r.get(), 0, 3));
        job.Score = static_cast<int32_t>(IntAt(r.get(), 0, 4));
        return job;
    }

    TFinishOutcome FinishProof(const TProofJob& job, const TProofVerdict& v, int64_t now) override
    {
        // A refusal needs no transaction, only the one guarded update in Refuse.
        if (!v.Verified)
            return Refuse(job.Id, v.Status, v.Reason, now);
        PGconn* c = Writers.Borrow();
        if (!c)
            return TFinishOutcome::Failed;
        // One transaction: the proof verified and its result with it, or neither.
        TFinishOutcome outcome = TFinishOutcome::Failed;
        bool usedGame = false, gone = false;
        TResultPtr begin(PQexec(c, "BEGIN"));
        if (Ok(begin, PGRES_COMMAND_OK)) {
            // state = 0 lets only a waiting proof be judged. A reading or opening that another
            // verified proof already holds breaks a unique index, which aborts the transaction.
            TResultPtr p = TPool::RunOn(c,
                                        "UPDATE proofs SET state = 1, status = 200, reason = 'verified', reads = $2,"
                                        " opening = $3, record = NULL, done = $4 WHERE id = $1 AND state = 0",
                                        TParams().Int(job.Id).Bytes(v.Reads).BytesOrNull(v.Opening).Int(now));
            if (IsUniqueViolation(p.get()))
                usedGame = true;
            else if (Ok(p, PGRES_COMMAND_OK) && std::string(PQcmdTuples(p.get())) == "1") {
                TResultPtr r = TPool::RunOn(c,
                                            "UPDATE results SET verified = TRUE, record = $2, stage = $3, frames = $4"
                                            " WHERE id = $1 AND NOT verified",
                                            TParams().Int(job.ResultId).Bytes(job.Record).Int(v.Stage).Int(v.Frames));
                // A result that is missing or already verified changes no row; that makes gone
                // true, and the proof update is rolled back with it.
                if (Ok(r, PGRES_COMMAND_OK))
                    gone = std::string(PQcmdTuples(r.get())) != "1";
                if (Ok(r, PGRES_COMMAND_OK) && !gone) {
                    TResultPtr commit(PQexec(c, "COMMIT"));
                    if (Ok(commit, PGRES_COMMAND_OK))
                        outcome = TFinishOutcome::Done;
                }
            } else if (Ok(p, PGRES_COMMAND_OK))
                outcome = TFinishOutcome::Done; // judged already by another worker
        }
        // Every path that did not commit, an aborted transaction included, ends here with
        // ROLLBACK, so the connection goes back idle.
        if (PQtransactionStatus(c) != PQTRANS_IDLE)
            PQclear(PQexec(c, "ROLLBACK"));
        // Returned before Refuse, which borrows from the same pool: with a pool of one connection,
        // Refuse would otherwise wait out the time limit and fail.
        Writers.Return(c);
        if (usedGame)
            return Refuse(job.Id, 403, UsedGameReason, now) == TFinishOutcome::Done ? TFinishOutcome::UsedGame
                                                                                    : TFinishOutcome::Failed;
        if (gone)
            return Refuse(job.Id, 403, GoneReason, now);
        return outcome;
    }

    std::optional<TProofStatus> ProofOf(int64_t resultId) override
    {
        // The newest proof of the result, since a refused one may be followed by another queued
        // for the same result.
        TResultPtr r = Readers.Run("SELECT state, status, reason FROM proofs WHERE result = $1 ORDER BY id DESC LIMIT 1",
                                   TParams().Int(resultId));
        if (!Ok(r, PGRES_TUPLES_OK) || PQntuples(r.get()) != 1)
            return std::nullopt;
        TProofStatus status;
        // The stored states 0, 1 and 2 are taken as TProofState values as they are.
        status.State = static_cast<TProofState>(IntAt(r.get(), 0, 0));
        status.Status = static_cast<int>(IntAt(r.get(), 0, 1));
        status.Reason = PQgetvalue(r.get(), 0, 2);
        return status;
    }

    int64_t WaitingProofs() override
    {
        TResultPtr r = Readers.Run("SELECT count(*) FROM proofs WHERE state = 0", TParams());
        return Ok(r, PGRES_TUPLES_OK) ? IntAt(r.get(), 0, 0) : -1;
    }

private:
    // Booleans are sent as text, which the server reads through the ::boolean casts or the column
    // type.
    static const char* Flag(bool v) { return v ? "true" : "false"; }
    static TParams Country(const std::optional<std::string>& country)
    {
        // Starts the parameters with $1 as the country bytes or NULL, so callers append theirs
        // from $2 on.
        return country ? TParams().Bytes(*country) : TParams().Null();
    }
    // state = 0 keeps a finished proof unchanged. Zero rows updated still counts as Done, since
    // the proof is finished either way.
    TFinishOutcome Refuse(int64_t id, int status, const std::string& reason, int64_t now)
    {
        TResultPtr r = Writers.Run("UPDATE proofs SET state = 2, status = $2, reason = $3, record = NULL, done = $4"
                                   " WHERE id = $1 AND state = 0",
                                   TParams().Int(id).Int(status).Text(reason).Int(now));
        return Ok(r, PGRES_COMMAND_OK) ? TFinishOutcome::Done : TFinishOutcome::Failed;
    }

    TStoreLimits Limits;
    // Declared after Limits, so both pools are built after it, in the order of the members.
    TPool Writers, Readers;
};

} // namespace

std::unique_ptr<IScoreStore> OpenPostgresStore(const std::string& address, const TStoreLimits& limits)
{
    // Connection or schema failures throw from the constructor and reach the caller as
    // std::runtime_error.
    return std::make_unique<TPostgresStore>(address, limits);
}

} // namespace scores
