// The SQLite home of the world table: one file in WAL mode, prepared
// statements only. One connection writes (results, proofs), under a lock;
// pages, searches and counts read through connections of their own, which
// WAL lets read while the writer writes, so a page never holds up a result.
// Every statement gives up after a time limit. The one-time values live in
// the process's memory (one server).
//
// Counts and places come from tallies kept by triggers as results arrive
// (results per score, per country), so neither a page's total nor a name's
// place walks the rows: both stay fast at a million rows.
#include "ScoreStore.h"

#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>

#include "Sessions.h"

namespace scores {

// Written as a proof's reason when FinishProof refuses it because the partial unique index on
// verified proofs finds another proved proof with the same reading or opening.
const char* const UsedGameReason = "this game proved another result first: a record proves one result only";
// Written as a proof's reason when the proof was still waiting but its result row no longer
// accepts the proof, because the row was deleted or is already verified.
const char* const GoneReason = "the result is gone or proved already";

// rfind with position 0 can only match at the start, so this is a prefix test for either scheme
// name.
bool IsPostgresAddress(const std::string& where)
{
    return where.rfind("postgresql://", 0) == 0 || where.rfind("postgres://", 0) == 0;
}

std::unique_ptr<IScoreStore> OpenScoreStore(const std::string& where, const TStoreLimits& limits)
{
    return IsPostgresAddress(where) ? OpenPostgresStore(where, limits) : OpenSqliteStore(where, limits);
}

namespace {

// The columns every reading statement returns, in this order.
#define RESULT_COLUMNS "id, name, score, country, time, verified, stage, frames"

using TClock = std::chrono::steady_clock;

// name and country are declared BLOB and bound as blobs, so their bytes are stored and compared
// exactly as given. session is TEXT and is bound through TText.
const char* const Schema = R"(
CREATE TABLE IF NOT EXISTS results (
 id INTEGER PRIMARY KEY,
 name BLOB NOT NULL,
 score INTEGER NOT NULL,
 country BLOB NOT NULL,
 time INTEGER NOT NULL,
 verified INTEGER NOT NULL DEFAULT 0,
 session TEXT,
 record BLOB,
 stage INTEGER NOT NULL DEFAULT 0,
 frames INTEGER NOT NULL DEFAULT 0);
)";

// Added after the table's first version; each runs once on an older file.
const char* const Indexes = R"(
CREATE INDEX IF NOT EXISTS results_by_session ON results (session) WHERE session IS NOT NULL;
CREATE INDEX IF NOT EXISTS results_by_score ON results (score DESC, id);
CREATE INDEX IF NOT EXISTS results_proved_by_score ON results (score DESC, id) WHERE verified = 1;
CREATE INDEX IF NOT EXISTS results_by_country ON results (country, score DESC, id);
CREATE INDEX IF NOT EXISTS results_proved_by_country ON results (country, score DESC, id) WHERE verified = 1;
CREATE INDEX IF NOT EXISTS results_by_name ON results (name, score DESC, id);
CREATE INDEX IF NOT EXISTS results_by_name_newest ON results (name, id);
CREATE INDEX IF NOT EXISTS results_by_time ON results (time);

-- Results per score range (see TallySql): for the whole table (whole = 1,
-- country empty) and per country (whole = 0), all (proved = 0) and proved
-- only (proved = 1); and results per country.
CREATE TABLE IF NOT EXISTS tally (
 whole INTEGER NOT NULL, country BLOB NOT NULL, proved INTEGER NOT NULL, level INTEGER NOT NULL,
 bucket INTEGER NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (whole, country, proved, level, bucket)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS countries (
 proved INTEGER NOT NULL, country BLOB NOT NULL, n INTEGER NOT NULL,
 PRIMARY KEY (proved, country)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS countries_by_size ON countries (proved, n DESC, country);

-- The queue of game records: waiting (0), verified (1), refused (2). A
-- record's game (its reading, notes left out) goes with one result only, and
-- a game played again (what it read, its first scoring moments) proves one.
CREATE TABLE IF NOT EXISTS proofs (
 id INTEGER PRIMARY KEY,
 result INTEGER NOT NULL,
 game BLOB NOT NULL,
 record BLOB,
 state INTEGER NOT NULL DEFAULT 0,
 status INTEGER NOT NULL DEFAULT 0,
 reason TEXT NOT NULL DEFAULT '',
 reads BLOB,
 opening BLOB,
 queued INTEGER NOT NULL,
 taken_until INTEGER NOT NULL DEFAULT 0,
 attempts INTEGER NOT NULL DEFAULT 0,
 done INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_game ON proofs (game) WHERE state <> 2;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_record ON proofs (result) WHERE state <> 2;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_reading ON proofs (reads) WHERE state = 1;
CREATE UNIQUE INDEX IF NOT EXISTS proofs_one_opening ON proofs (opening) WHERE state = 1 AND opening IS NOT NULL;
CREATE INDEX IF NOT EXISTS proofs_waiting ON proofs (id) WHERE state = 0;
CREATE INDEX IF NOT EXISTS proofs_of_result ON proofs (result);
)";

// The tallies count results in score ranges on eight levels: on level L a
// range holds the scores whose (score + 2^31) >> 4L is its bucket, sixteen
// ranges of a level making one of the level above. The results above a
// score are those of the up to fifteen higher ranges beside it on each
// level: a place costs at most 120 tally rows, however many results and
// scores there are. (Scores are offset by 2^31 so that negative ones count.)
constexpr int TallyLevels = 8;

// Builds the SQL expression for a score's bucket on one level; for example, level 2 gives ((score
// + 2147483648) >> 8). The 2^31 offset maps the whole int32 range onto 0..2^32-1, so level 7's
// shift of 28 leaves exactly sixteen buckets, 0 to 15.
std::string Bucket(const std::string& score, int level)
{
    return "((" + score + " + 2147483648) >> " + std::to_string(4 * level) + ")";
}

// The tallies' triggers, and their filling from the rows of an older table.
std::string TallySql(bool fill)
{
    // One upsert per level for a whole/country and proved pair.
    auto count = [](const std::string& wholeCountry, const char* proved, const std::string& score,
                    const char* delta, const char* when) {
        std::string out;
        // Each level's upsert adds delta (1 or -1) to that level's bucket row, creating the row
        // for its first result. `when` limits the proved tallies to verified rows.
        for (int l = 0; l < TallyLevels; ++l)
            out += " INSERT INTO tally SELECT " + wholeCountry + ", " + proved + ", " + std::to_string(l) + ", " +
                   Bucket(score, l) + ", " + delta + " WHERE " + when +
                   " ON CONFLICT DO UPDATE SET n = n + excluded.n;\n";
        return out;
    };
    // Filling counts the existing rows with GROUP BY instead of one trigger upsert per row. It
    // runs once, on tallies that were just made empty.
    if (fill) {
        std::string out;
        // The filter `verified OR NOT proved` keeps every row for proved = 0 (NOT 0 is true) and
        // only verified rows for proved = 1. The whole-table rows group by bucket alone, with
        // country x''.
        for (int l = 0; l < TallyLevels; ++l)
            for (const char* proved : {"0", "1"})
                for (bool whole : {true, false})
                    out += std::string("INSERT INTO tally SELECT ") + (whole ? "1, x''" : "0, country") + ", " +
                           proved + ", " + std::to_string(l) + ", " + Bucket("score", l) +
                           ", count(*) FROM results WHERE verified OR NOT " + proved + " GROUP BY " +
                           (whole ? "" : "country, ") + Bucket("score", l) + ";\n";
        // countries gets one row per country over all results and one over proved results,
        // matching what the insert trigger keeps up later.
        return out + "INSERT INTO countries SELECT 0, country, count(*) FROM results GROUP BY country;\n"
                     "INSERT INTO countries SELECT 1, country, count(*) FROM results WHERE verified GROUP BY country;\n";
    }
    // On insert, every result adds one to the all-results tallies, both table-wide and for its
    // country. It adds to the proved tallies only when it arrives already verified.
    std::string out = "CREATE TRIGGER IF NOT EXISTS results_counted AFTER INSERT ON results BEGIN\n";
    out += count("1, x''", "0", "new.score", "1", "1") + count("0, new.country", "0", "new.score", "1", "1");
    out += count("1, x''", "1", "new.score", "1", "new.verified") +
           count("0, new.country", "1", "new.score", "1", "new.verified");
    out += " INSERT INTO countries VALUES (0, new.country, 1) ON CONFLICT DO UPDATE SET n = n + 1;\n"
           " INSERT INTO countries SELECT 1, new.country, 1 WHERE new.verified ON CONFLICT DO UPDATE SET n = n + 1;\n"
           "END;\n";
    // On delete the same rows lose one each. The proved tallies lose one only when the deleted row
    // was verified.
    out += "CREATE TRIGGER IF NOT EXISTS results_uncounted AFTER DELETE ON results BEGIN\n";
    out += count("1, x''", "0", "old.score", "-1", "1") + count("0, old.country", "0", "old.score", "-1", "1");
    out += count("1, x''", "1", "old.score", "-1", "old.verified") +
           count("0, old.country", "1", "old.score", "-1", "old.verified");
    // Country rows are decremented, never removed. A country whose results are all forgotten keeps
    // a row with n = 0, which CountriesOf filters out.
    out += " UPDATE countries SET n = n - 1 WHERE country = old.country AND (proved = 0 OR old.verified);\n"
           "END;\n";
    // Proving adds a result to the proved tallies exactly once. The WHEN clause fires only on a 0
    // to 1 change, so setting verified = 1 again counts nothing.
    out += "CREATE TRIGGER IF NOT EXISTS results_proved AFTER UPDATE OF verified ON results"
           " WHEN new.verified AND NOT old.verified BEGIN\n";
    out += count("1, x''", "1", "new.score", "1", "1") + count("0, new.country", "1", "new.score", "1", "1");
    out += " INSERT INTO countries VALUES (1, new.country, 1) ON CONFLICT DO UPDATE SET n = n + 1;\nEND;\n";
    return out;
}

// The results above `score` in a tally (bound: :b0.. the score's bucket on
// each level, :c0.. the last bucket beside it).
std::string AboveSql()
{
    // Sums, over all eight levels, the buckets above the score's own within its parent range.
    // Example: score 0 gives u = 2^31. On level 0, b0 = 2147483648 and c0 = b0 | 15 = 2147483663,
    // covering scores 1 to 15. On level 1, b1 = 134217728 and c1 = 134217743, covering scores 16
    // to 255. Each further level covers the next sixteenfold span.
    std::string out = "(0";
    for (int l = 0; l < TallyLevels; ++l) {
        const std::string n = std::to_string(l);
        out += " + (SELECT coalesce(sum(n), 0) FROM tally WHERE whole = :whole AND country = :tallied AND proved ="
               " :proved AND level = " +
               n + " AND bucket > :b" + n + " AND bucket <= :c" + n + ")";
    }
    return out + ")";
}

// A byte string bound as text (the session column), not as a blob.
struct TText {
    // Holds only a reference, so the string must live until Bind returns; Bind copies it
    // (SQLITE_TRANSIENT).
    const std::string& Value;
};

// One connection with its statements, prepared once, and its time limit.
class TConnection {
public:
    // Reader connections open read-only and never create the file; the writer creates it. NOMUTEX
    // drops SQLite's own locking of the connection, so each connection must be used by one thread
    // at a time, which WriteLock and the reader pool arrange.
    TConnection(const std::string& path, bool reader, int statementMilliseconds)
        : Limit(std::chrono::milliseconds(statementMilliseconds))
    {
        const int flags = (reader ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                          SQLITE_OPEN_NOMUTEX;
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed
        // before the throw. A null handle means SQLite could not allocate one.
        if (sqlite3_open_v2(path.c_str(), &Db, flags, nullptr) != SQLITE_OK) {
            std::string message = Db ? sqlite3_errmsg(Db) : "out of memory";
            sqlite3_close(Db);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        // Waiting for another connection's lock is bounded by the same time as a statement.
        sqlite3_busy_timeout(Db, statementMilliseconds);
        // A statement running past its time is stopped (SQLITE_INTERRUPT).
        sqlite3_progress_handler(
            Db, 1000,
            [](void* self) -> int {
                // Called every 1000 virtual machine steps. Returning 1 makes SQLite abandon the
                // running statement with SQLITE_INTERRUPT once the Deadline set by Start has
                // passed.
                auto* c = static_cast<TConnection*>(self);
                return TClock::now() > c->Deadline ? 1 : 0;
            },
            this);
    }
    ~TConnection()
    {
        // Statements are finalized before the close, since sqlite3_close refuses to close while
        // prepared statements remain.
        for (auto& [sql, stmt] : Prepared)
            sqlite3_finalize(stmt);
        sqlite3_close(Db);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Runs one or more semicolon-separated statements with a fresh deadline. Any failure throws
    // with SQLite's message, so callers either catch it or let the constructor fail.
    void Exec(const char* sql)
    {
        Start();
        char* error = nullptr;
        if (sqlite3_exec(Db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    // The statement, ready for a run: reset, bindings cleared; its time starts.
    sqlite3_stmt* Statement(const std::string& sql)
    {
        // Statements are cached by their SQL text for the connection's whole life. A query built
        // from Filter pieces therefore gets one cached statement per distinct combination.
        auto found = Prepared.find(sql);
        if (found == Prepared.end()) {
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v3(Db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK)
                throw std::runtime_error(std::string(sqlite3_errmsg(Db)) + " in " + sql);
            found = Prepared.emplace(sql, s).first;
        }
        // Resetting and clearing here means any parameter the caller leaves unbound is NULL, never
        // a value from the previous run. Add and FinishProof rely on this to leave session and
        // opening NULL.
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        // The deadline starts when the statement is handed out, so it covers every step of that
        // run.
        Start();
        return found->second;
    }
    void Start() { Deadline = TClock::now() + Limit; }
    void SetLimit(int milliseconds) { Limit = std::chrono::milliseconds(milliseconds); }
    sqlite3* Get() const { return Db; }

private:
    sqlite3* Db = nullptr;
    // Owned statements keyed by their SQL text; the destructor finalizes them.
    std::map<std::string, sqlite3_stmt*> Prepared;
    TClock::duration Limit;
    // Read by the progress handler on the thread that is running the statement.
    TClock::time_point Deadline;
};

// Binding by name; a name the statement does not have is left alone.
void Bind(sqlite3_stmt* s, const char* name, int64_t v)
{
    // sqlite3_bind_parameter_index returns 0 for a name the statement lacks. One set of Bind calls
    // therefore serves statements built with or without a Filter piece, such as :since bound where
    // the filter has no time clause.
    if (const int i = sqlite3_bind_parameter_index(s, name))
        sqlite3_bind_int64(s, i, v);
}
// The bytes go in as a blob. SQLITE_TRANSIENT makes SQLite copy them, so the string may be
// destroyed after the call.
void Bind(sqlite3_stmt* s, const char* name, const std::string& bytes)
{
    if (const int i = sqlite3_bind_parameter_index(s, name))
        sqlite3_bind_blob(s, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}
// Session ids go in as text, so stored values and lookups in the TEXT session column are of one
// kind. SQLite never treats a blob as equal to a text.
void Bind(sqlite3_stmt* s, const char* name, const TText& text)
{
    if (const int i = sqlite3_bind_parameter_index(s, name))
        sqlite3_bind_text(s, i, text.Value.data(), static_cast<int>(text.Value.size()), SQLITE_TRANSIENT);
}

// A NULL column gives an empty string. The size is asked for after the blob, the order SQLite
// needs for the length to match the returned pointer.
std::string ColumnBytes(sqlite3_stmt* stmt, int column)
{
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

// Column indices follow the order of RESULT_COLUMNS. Place is left unset for the caller to fill.
TStoredResult ReadRow(sqlite3_stmt* s)
{
    TStoredResult r;
    r.Id = sqlite3_column_int64(s, 0);
    r.Name = ColumnBytes(s, 1);
    r.Score = static_cast<int32_t>(sqlite3_column_int64(s, 2));
    r.Country = ColumnBytes(s, 3);
    r.Time = sqlite3_column_int64(s, 4);
    r.Verified = sqlite3_column_int64(s, 5) != 0;
    r.Stage = static_cast<int32_t>(sqlite3_column_int64(s, 6));
    r.Frames = static_cast<uint32_t>(sqlite3_column_int64(s, 7));
    return r;
}

// The filter of a reading statement, from fixed pieces only (the values are
// bound): one country or all, since a time or all time, proved or all.
std::string Filter(bool country, bool since, bool proved)
{
    // Starting with WHERE 1 lets every later piece, and callers' own suffixes such as AND name =
    // :name, begin with AND.
    std::string w = " WHERE 1";
    if (country)
        w += " AND country = :country";
    if (since)
        w += " AND time >= :since";
    if (proved)
        w += " AND verified = 1";
    return w;
}

class TSqliteStore : public IScoreStore {
public:
    TSqliteStore(const std::string& path, const TStoreLimits& limits)
        : DeepPage(limits.DeepPage), Open(limits.Sessions, std::chrono::seconds(limits.SessionSeconds), limits.SessionsPerClient)
    {
        Writer = std::make_unique<TConnection>(path, false, limits.StatementMilliseconds);
        // Setting up may take longer than a statement (a big older table).
        TConnection& setup = *Writer;
        // Allows 600 seconds for the setup transaction, which may rebuild the tallies over every
        // row. The normal statement limit is restored at the end.
        setup.SetLimit(600000);
        // WAL lets the reader connections keep reading while the writer commits.
        setup.Exec("PRAGMA journal_mode=WAL");
        // A result or a record acknowledged is on the disk.
        setup.Exec("PRAGMA synchronous=FULL");
        // BEGIN IMMEDIATE takes the write lock up front, so the whole migration commits together
        // or not at all.
        setup.Exec("BEGIN IMMEDIATE");
        setup.Exec(Schema);
        // Tables made before results could be proved, before the game's
        // records were kept, and before the proved game's stage and length.
        for (const char* column : {"verified INTEGER NOT NULL DEFAULT 0", "session TEXT", "record BLOB",
                                   "stage INTEGER NOT NULL DEFAULT 0", "frames INTEGER NOT NULL DEFAULT 0"}) {
            // The column name is the text up to the first space, for example "verified" from its
            // definition.
            const std::string name(column, std::string(column).find(' '));
            if (!HasColumn(setup, "results", name))
                setup.Exec(("ALTER TABLE results ADD COLUMN " + std::string(column)).c_str());
        }
        // Tallies of an older kind, or none: made again from the rows.
        const bool tallied = HasColumn(setup, "tally", "level");
        if (!tallied)
            setup.Exec("DROP TRIGGER IF EXISTS results_counted; DROP TRIGGER IF EXISTS results_uncounted;"
                       " DROP TRIGGER IF EXISTS results_proved; DROP TABLE IF EXISTS tally;"
                       " DROP TABLE IF EXISTS countries");
        // Indexes also creates the tally and countries tables, so it must run after the drop and
        // before the triggers and the fill.
        setup.Exec(Indexes);
        setup.Exec(TallySql(false).c_str());
        // The fill runs only on a rebuild, because the new triggers count only rows inserted after
        // them.
        if (!tallied)
            setup.Exec(TallySql(true).c_str());
        // This server is the only one on the file: records taken by a worker
        // of an earlier run that ended mid-check wait again.
        setup.Exec("UPDATE proofs SET taken_until = 0 WHERE state = 0");
        setup.Exec("COMMIT");
        setup.Exec("PRAGMA optimize");
        setup.SetLimit(limits.StatementMilliseconds);

        // An in-memory table exists in one connection only: it reads through the writer.
        Memory = path == ":memory:" || path.empty() || path.rfind("file::memory:", 0) == 0;
        // At least one reader is opened, even when Connections is zero or negative.
        if (!Memory)
            for (int i = 0; i < std::max(1, limits.Connections); ++i) {
                Readers.push_back(std::make_unique<TConnection>(path, true, limits.StatementMilliseconds));
                Idle.push_back(Readers.back().get());
            }
    }

    // Tickets are kept only in memory (TSessions), so a restart forgets every open session. The
    // time argument is unused and the call always reports success.
    bool OpenSession(const TSessionTicket& t, int64_t) override
    {
        Open.Keep(t.Id, t.Token, t.Client);
        return true;
    }

    // The token is spent before the insert, so a second send of the same ticket is Refused while
    // the first is in progress. The stored result carries the session id, so ResultOfSession can
    // find it later.
    TSpendOutcome SpendAndAdd(const std::string& id, const std::string& token, const TStoredResult& result,
                              int64_t) override
    {
        TSessions::Clock::time_point expires;
        if (!Open.Spend(id, token, &expires))
            return TSpendOutcome::Refused;
        TStoredResult sent = result;
        sent.Session = id;
        if (Add(sent))
            return TSpendOutcome::Stored;
        // Not stored: the player may send the same result again.
        Open.Restore(id, token, expires);
        return TSpendOutcome::Failed;
    }

    // Runs on the writer under WriteLock. The insert triggers update the tallies within the same
    // statement. Any failure, including a timeout, returns false.
    bool Add(const TStoredResult& result) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        sqlite3_stmt* s = Writer->Statement("INSERT INTO results (name, score, country, time, verified, session,"
                                            " stage, frames) VALUES (:name, :score, :country, :time, :verified,"
                                            " :session, :stage, :frames)");
        Bind(s, ":name", result.Name);
        Bind(s, ":score", result.Score);
        Bind(s, ":country", result.Country);
        Bind(s, ":time", result.Time);
        Bind(s, ":verified", result.Verified ? 1 : 0);
        // An empty session stays NULL because the bindings were cleared, which also keeps the row
        // out of the partial session index.
        if (!result.Session.empty())
            Bind(s, ":session", TText{result.Session});
        Bind(s, ":stage", result.Stage);
        Bind(s, ":frames", result.Frames);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }

    std::vector<TStoredResult> Page(const std::optional<std::string>& country, int64_t offset, int limit,
                                    bool provedOnly) override
    {
        return PageSince(country, 0, offset, limit, provedOnly);
    }

    // Both pass since = 0, the all-time form that the tallies can answer.
    int64_t Count(const std::optional<std::string>& country, bool provedOnly) override
    {
        return CountSince(country, 0, provedOnly);
    }

    std::vector<std::string> Countries(int limit) override { return CountriesOf(limit, false); }

    std::vector<TStoredResult> PageSince(const std::optional<std::string>& country, int64_t since, int64_t offset,
                                         int limit, bool provedOnly) override
    {
        std::vector<TStoredResult> rows;
        Read([&](TConnection& c) {
            // Deep pages without a time filter go through the tallies. The tallies are all-time,
            // so a page with a since filter always uses OFFSET.
            if (since == 0 && offset >= DeepPage) {
                rows = DeepPageOf(c, country, offset, limit, provedOnly);
                return;
            }
            sqlite3_stmt* s = c.Statement("SELECT " RESULT_COLUMNS " FROM results" +
                                          Filter(country.has_value(), since > 0, provedOnly) +
                                          " ORDER BY score DESC, id LIMIT :limit OFFSET :offset");
            if (country)
                Bind(s, ":country", *country);
            Bind(s, ":since", since);
            Bind(s, ":limit", limit);
            Bind(s, ":offset", offset);
            while (sqlite3_step(s) == SQLITE_ROW) {
                rows.push_back(ReadRow(s));
                // Places are 1-based: with offset 40, the first row gets place 41.
                rows.back().Place = offset + static_cast<int64_t>(rows.size());
            }
            sqlite3_reset(s);
        });
        return rows;
    }

    // Uses one of three sources. With since, it counts the matching rows. For one country, it
    // reads that country's countries row. Otherwise it sums the sixteen top-level buckets, which
    // together hold every result. Returns -1 when the read fails or no reader frees up.
    int64_t CountSince(const std::optional<std::string>& country, int64_t since, bool provedOnly) override
    {
        int64_t n = -1;
        Read([&](TConnection& c) {
            sqlite3_stmt* s =
                since > 0 ? c.Statement("SELECT count(*) FROM results" + Filter(country.has_value(), true, provedOnly))
                : country ? c.Statement("SELECT coalesce(sum(n), 0) FROM countries WHERE proved = :proved"
                                        " AND country = :country")
                          : c.Statement("SELECT coalesce(sum(n), 0) FROM tally WHERE whole = 1 AND country = x''"
                                        " AND proved = :proved AND level = " +
                                        std::to_string(TallyLevels - 1));
            if (country)
                Bind(s, ":country", *country);
            // Parameters missing from the chosen statement are skipped by Bind.
            Bind(s, ":since", since);
            Bind(s, ":proved", provedOnly ? 1 : 0);
            if (sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
        });
        return n;
    }

    // Lists countries by result count, with ties ordered by their bytes. Rows for the empty
    // country and rows emptied by deletes are left out.
    std::vector<std::string> CountriesOf(int limit, bool provedOnly) override
    {
        std::vector<std::string> out;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT country FROM countries WHERE proved = :proved AND n > 0"
                                          " AND country <> x'' ORDER BY n DESC, country LIMIT :limit");
            Bind(s, ":proved", provedOnly ? 1 : 0);
            Bind(s, ":limit", limit);
            while (sqlite3_step(s) == SQLITE_ROW)
                out.push_back(ColumnBytes(s, 0));
            sqlite3_reset(s);
        });
        return out;
    }

    // Returns the name's highest score, with ties going to the earliest id. Its place is ranked
    // under the same country and proved filter, over all time.
    std::optional<TStoredResult> BestOf(const std::string& name, const std::optional<std::string>& country,
                                        bool provedOnly) override
    {
        std::optional<TStoredResult> best;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT " RESULT_COLUMNS " FROM results" +
                                          Filter(country.has_value(), false, provedOnly) +
                                          " AND name = :name ORDER BY score DESC, id LIMIT 1");
            Bind(s, ":name", name);
            if (country)
                Bind(s, ":country", *country);
            if (sqlite3_step(s) == SQLITE_ROW)
                best = ReadRow(s);
            sqlite3_reset(s);
            if (best)
                best->Place = PlaceOf(c, *best, country, provedOnly);
        });
        return best;
    }

    // Returns the name's results newest first by id. Each place is table-wide, whatever the
    // country, and costs one PlaceOf query per row on the same connection.
    std::vector<TStoredResult> ResultsOf(const std::string& name, int limit, bool provedOnly) override
    {
        std::vector<TStoredResult> rows;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT " RESULT_COLUMNS " FROM results" + Filter(false, false, provedOnly) +
                                          " AND name = :name ORDER BY id DESC LIMIT :limit");
            Bind(s, ":name", name);
            Bind(s, ":limit", limit);
            while (sqlite3_step(s) == SQLITE_ROW)
                rows.push_back(ReadRow(s));
            sqlite3_reset(s);
            for (TStoredResult& r : rows)
                r.Place = PlaceOf(c, r, std::nullopt, provedOnly);
        });
        return rows;
    }

    // Returns the row only if it is verified, and its place counts proved results only.
    std::optional<TStoredResult> ProvedResult(int64_t id) override
    {
        std::optional<TStoredResult> found;
        Read([&](TConnection& c) {
            sqlite3_stmt* s =
                c.Statement("SELECT " RESULT_COLUMNS " FROM results WHERE id = :id AND verified = 1");
            Bind(s, ":id", id);
            if (sqlite3_step(s) == SQLITE_ROW)
                found = ReadRow(s);
            sqlite3_reset(s);
            if (found)
                found->Place = PlaceOf(c, *found, std::nullopt, true);
        });
        return found;
    }

    // Returns the stored game record, but only for a verified result that has one.
    std::optional<std::string> RecordOf(int64_t id) override
    {
        std::optional<std::string> record;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT record FROM results WHERE id = :id AND verified = 1"
                                          " AND record IS NOT NULL");
            Bind(s, ":id", id);
            if (sqlite3_step(s) == SQLITE_ROW)
                record = ColumnBytes(s, 0);
            sqlite3_reset(s);
        });
        return record;
    }

    // Deleting goes through the triggers, so the tallies and countries fall with each row. Returns
    // the number of rows deleted, or -1 on failure.
    int64_t ForgetBefore(int64_t before) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        sqlite3_stmt* s = Writer->Statement("DELETE FROM results WHERE time < :before");
        Bind(s, ":before", before);
        const int64_t n = sqlite3_step(s) == SQLITE_DONE ? sqlite3_changes(Writer->Get()) : -1;
        sqlite3_reset(s);
        return n;
    }

    void ForgetSessions(int64_t) override {} // the memory table forgets as it goes

    // A result that was found but is already verified yields nothing, as does a failed lookup.
    std::optional<TStoredResult> UnprovedOfSession(const std::string& session) override
    {
        TStoredResult found;
        if (ResultOfSession(session, found) == TLookup::Found && !found.Verified)
            return found;
        return std::nullopt;
    }

    // Looks up through the writer under WriteLock, not through the reader pool. An empty session
    // returns None without a query. If a session has several rows, the newest wins.
    TLookup ResultOfSession(const std::string& session, TStoredResult& out) override
    {
        if (session.empty())
            return TLookup::None;
        std::lock_guard<std::mutex> guard(WriteLock);
        sqlite3_stmt* s = Writer->Statement("SELECT " RESULT_COLUMNS " FROM results WHERE session = :session"
                                            " ORDER BY id DESC LIMIT 1");
        Bind(s, ":session", TText{session});
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW)
            out = ReadRow(s);
        sqlite3_reset(s);
        return rc == SQLITE_ROW ? TLookup::Found : rc == SQLITE_DONE ? TLookup::None
                                                                     : TLookup::Failed;
    }

    // Proves a result directly. Only a row still unproved changes, and changes == 1 confirms that
    // it did. The results_proved trigger then adds the row to the proved tallies.
    bool KeepProof(int64_t id, const std::string& record) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        sqlite3_stmt* s = Writer->Statement("UPDATE results SET verified = 1, record = :record"
                                            " WHERE id = :id AND verified = 0");
        Bind(s, ":id", id);
        Bind(s, ":record", record);
        const bool ok = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(Writer->Get()) == 1;
        sqlite3_reset(s);
        return ok;
    }

    // Checks in this order. A game already held by a live (not refused) proof gives AlreadyQueued
    // for the same result and Used for another. A result that already has a live proof gives
    // Taken. Otherwise a waiting proof is inserted. Refused proofs block neither case, matching
    // the partial unique indexes.
    TQueueOutcome QueueProof(int64_t resultId, const std::string& game, const std::string& record,
                             int64_t now) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        // One writer: looking first and inserting after is one step.
        sqlite3_stmt* g = Writer->Statement("SELECT result FROM proofs WHERE state <> 2 AND game = :game LIMIT 1");
        Bind(g, ":game", game);
        int rc = sqlite3_step(g);
        const int64_t holder = rc == SQLITE_ROW ? sqlite3_column_int64(g, 0) : 0;
        sqlite3_reset(g);
        if (rc == SQLITE_ROW)
            return holder == resultId ? TQueueOutcome::AlreadyQueued : TQueueOutcome::Used;
        sqlite3_stmt* r = Writer->Statement("SELECT 1 FROM proofs WHERE state <> 2 AND result = :result");
        Bind(r, ":result", resultId);
        const int taken = sqlite3_step(r);
        sqlite3_reset(r);
        // rc is SQLITE_DONE here unless the first lookup failed. If either lookup failed, the
        // answer is Failed and nothing is inserted.
        if (rc != SQLITE_DONE || (taken != SQLITE_ROW && taken != SQLITE_DONE))
            return TQueueOutcome::Failed;
        if (taken == SQLITE_ROW)
            return TQueueOutcome::Taken;
        sqlite3_stmt* i = Writer->Statement("INSERT INTO proofs (result, game, record, queued)"
                                            " VALUES (:result, :game, :record, :now)");
        Bind(i, ":result", resultId);
        Bind(i, ":game", game);
        Bind(i, ":record", record);
        Bind(i, ":now", now);
        const int done = sqlite3_step(i);
        sqlite3_reset(i);
        return done == SQLITE_DONE ? TQueueOutcome::Queued : TQueueOutcome::Failed;
    }

    // Leases the oldest waiting proof whose lease has lapsed: taken_until becomes now +
    // leaseSeconds, and attempts counts each take. Example: a proof taken at 1000 with a 120 s
    // lease is offered again from 1120 if it is still waiting.
    std::optional<TProofJob> TakeProof(int64_t now, int64_t leaseSeconds) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        // Looked for first by reading: an idle worker's look every second
        // takes no write lock on the file.
        sqlite3_stmt* w = Writer->Statement("SELECT 1 FROM proofs WHERE state = 0 AND taken_until <= :now LIMIT 1");
        Bind(w, ":now", now);
        const bool waiting = sqlite3_step(w) == SQLITE_ROW;
        sqlite3_reset(w);
        if (!waiting)
            return std::nullopt;
        sqlite3_stmt* s = Writer->Statement(
            "UPDATE proofs SET taken_until = :until, attempts = attempts + 1 WHERE id = (SELECT id FROM proofs"
            " WHERE state = 0 AND taken_until <= :now ORDER BY id LIMIT 1)"
            " RETURNING id, result, record, attempts, (SELECT score FROM results WHERE results.id = result)");
        Bind(s, ":now", now);
        Bind(s, ":until", now + leaseSeconds);
        std::optional<TProofJob> job;
        if (sqlite3_step(s) == SQLITE_ROW) {
            job.emplace();
            job->Id = sqlite3_column_int64(s, 0);
            job->ResultId = sqlite3_column_int64(s, 1);
            job->Record = ColumnBytes(s, 2);
            job->Attempts = sqlite3_column_int(s, 3);
            // A result forgotten since: no score can match.
            job->Score = sqlite3_column_type(s, 4) == SQLITE_NULL ? -1 : sqlite3_column_int(s, 4);
            // The subquery picks a single id, so no second row follows. Stepping on to the end
            // lets the statement finish before the reset.
            while (sqlite3_step(s) == SQLITE_ROW) {
            }
        }
        sqlite3_reset(s);
        return job;
    }

    TFinishOutcome FinishProof(const TProofJob& job, const TProofVerdict& v, int64_t now) override
    {
        std::lock_guard<std::mutex> guard(WriteLock);
        try {
            if (!v.Verified)
                return Refuse(job.Id, v.Status, v.Reason, now) ? TFinishOutcome::Done : TFinishOutcome::Failed;
            // The proof and its result change in one transaction, so a proof is never marked
            // verified while its result is not.
            Writer->Exec("BEGIN IMMEDIATE");
            // If an earlier proved proof had the same reading or opening, the partial unique
            // indexes make this update fail with SQLITE_CONSTRAINT. An empty Opening stays NULL,
            // so the opening index does not check it.
            sqlite3_stmt* p = Writer->Statement(
                "UPDATE proofs SET state = 1, status = 200, reason = 'verified', reads = :reads,"
                " opening = :opening, record = NULL, done = :now WHERE id = :id AND state = 0");
            Bind(p, ":id", job.Id);
            Bind(p, ":reads", v.Reads);
            if (!v.Opening.empty())
                Bind(p, ":opening", v.Opening);
            Bind(p, ":now", now);
            const int rc = sqlite3_step(p);
            const int changed = sqlite3_changes(Writer->Get());
            sqlite3_reset(p);
            bool proved = false;
            // changed == 1 means the proof was still waiting. Otherwise it was judged already, and
            // the result is left alone.
            if (rc == SQLITE_DONE && changed == 1) {
                sqlite3_stmt* r = Writer->Statement("UPDATE results SET verified = 1, record = :record,"
                                                    " stage = :stage, frames = :frames"
                                                    " WHERE id = :id AND verified = 0");
                Bind(r, ":id", job.ResultId);
                Bind(r, ":record", job.Record);
                Bind(r, ":stage", v.Stage);
                Bind(r, ":frames", v.Frames);
                const int rr = sqlite3_step(r);
                proved = rr == SQLITE_DONE && sqlite3_changes(Writer->Get()) == 1;
                sqlite3_reset(r);
                // If the result update fails, the proof update is rolled back with it.
                if (rr != SQLITE_DONE) {
                    Writer->Exec("ROLLBACK");
                    return TFinishOutcome::Failed;
                }
            }
            if (rc == SQLITE_DONE && changed == 1 && proved) {
                Writer->Exec("COMMIT");
                return TFinishOutcome::Done;
            }
            // Every remaining case undoes the proof update. Refuse then writes its own verdict
            // after the rollback.
            Writer->Exec("ROLLBACK");
            if (rc == SQLITE_CONSTRAINT)
                return Refuse(job.Id, 403, UsedGameReason, now) ? TFinishOutcome::UsedGame : TFinishOutcome::Failed;
            // The proof was waiting but its result was deleted or already verified. The proof is
            // refused with GoneReason, and the job still counts as Done.
            if (rc == SQLITE_DONE && changed == 1)
                return Refuse(job.Id, 403, GoneReason, now) ? TFinishOutcome::Done : TFinishOutcome::Failed;
            return rc == SQLITE_DONE ? TFinishOutcome::Done : TFinishOutcome::Failed; // already judged
        } catch (const std::exception&) {
            sqlite3_exec(Writer->Get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return TFinishOutcome::Failed;
        }
    }

    // Returns the latest proof for the result, since a refused proof may be followed by a newer
    // one.
    std::optional<TProofStatus> ProofOf(int64_t resultId) override
    {
        std::optional<TProofStatus> status;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT state, status, reason FROM proofs WHERE result = :result"
                                          " ORDER BY id DESC LIMIT 1");
            Bind(s, ":result", resultId);
            if (sqlite3_step(s) == SQLITE_ROW) {
                status.emplace();
                status->State = static_cast<TProofState>(sqlite3_column_int(s, 0));
                status->Status = sqlite3_column_int(s, 1);
                status->Reason = ColumnBytes(s, 2);
            }
            sqlite3_reset(s);
        });
        return status;
    }

    // Returns -1 when the read fails.
    int64_t WaitingProofs() override
    {
        int64_t n = -1;
        Read([&](TConnection& c) {
            sqlite3_stmt* s = c.Statement("SELECT count(*) FROM proofs WHERE state = 0");
            if (sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
        });
        return n;
    }

private:
    // Column 1 of table_info is the column name. A missing table yields no rows, and so false.
    static bool HasColumn(TConnection& c, const char* table, const std::string& column)
    {
        sqlite3_stmt* s = c.Statement(std::string("PRAGMA table_info(") + table + ")");
        bool found = false;
        while (sqlite3_step(s) == SQLITE_ROW)
            found = found || std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) == column;
        sqlite3_reset(s);
        return found;
    }
    // Runs `read` on a reading connection (the writer for an in-memory
    // table); a failed statement leaves the answer empty.
    template <typename F>
    void Read(F&& read)
    {
        // In memory, every read takes WriteLock, so reads wait for writes and writes wait for
        // reads.
        if (Memory) {
            std::lock_guard<std::mutex> guard(WriteLock);
            Try(*Writer, read);
            return;
        }
        TConnection* c = nullptr;
        {
            std::unique_lock<std::mutex> guard(ReadLock);
            // Waits up to 5 s for a free reader. On timeout the read is skipped, and the caller
            // returns its default: -1, an empty list or nothing.
            if (!Freed.wait_for(guard, std::chrono::seconds(5), [&] { return !Idle.empty(); }))
                return;
            c = Idle.back();
            Idle.pop_back();
        }
        // The read runs outside ReadLock, so other threads can take the remaining readers
        // meanwhile.
        Try(*c, read);
        {
            std::lock_guard<std::mutex> guard(ReadLock);
            Idle.push_back(c);
        }
        // The notify comes after the lock is released and wakes one waiting reader.
        Freed.notify_one();
    }
    template <typename F>
    static void Try(TConnection& c, F& read)
    {
        // Exceptions from preparing a statement are swallowed. The caller's result keeps whatever
        // the lambda had set before the throw.
        try {
            read(c);
        } catch (const std::exception&) {
        }
    }

    // The place of a row among the rows of the same filter (all time): the
    // rows of a higher score from the tally, those of the same score that
    // came earlier from the index.
    static int64_t PlaceOf(TConnection& c, const TStoredResult& r, const std::optional<std::string>& country,
                           bool provedOnly)
    {
        sqlite3_stmt* s = c.Statement("SELECT " + AboveSql() + " + (SELECT count(*) FROM results" +
                                      Filter(country.has_value(), false, provedOnly) +
                                      " AND score = :score AND id < :id)");
        // u is the score shifted by 2^31. Each level binds the score's own bucket and the last
        // bucket of its sixteen-wide parent range (b | 15).
        const int64_t u = static_cast<int64_t>(r.Score) + 2147483648LL;
        for (int l = 0; l < TallyLevels; ++l) {
            const std::string n = std::to_string(l);
            Bind(s, (":b" + n).c_str(), u >> (4 * l));
            Bind(s, (":c" + n).c_str(), (u >> (4 * l)) | 15);
        }
        // Whole-table tallies use whole = 1. A country's tallies use whole = 0, with the country's
        // bytes as :tallied.
        Bind(s, ":whole", country ? 0 : 1);
        Bind(s, ":tallied", country ? *country : std::string());
        if (country)
            Bind(s, ":country", *country);
        Bind(s, ":proved", provedOnly ? 1 : 0);
        Bind(s, ":score", r.Score);
        Bind(s, ":id", r.Id);
        const int64_t above = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_reset(s);
        // Places are 1-based, so a result with no rows above it gets place 1.
        return above + 1;
    }

    // A page far down: the score at `offset` is found through the tallies
    // (a level's sixteen ranges at a time, eight levels), then the rows are
    // read from there by the index, instead of walking every row above.
    static std::vector<TStoredResult> DeepPageOf(TConnection& c, const std::optional<std::string>& country,
                                                 int64_t offset, int limit, bool provedOnly)
    {
        std::vector<TStoredResult> rows;
        int64_t above = 0, bucket = 0;
        // Starting at level 7 with bucket 0 makes the first range 0..15, which is every level-7
        // bucket.
        for (int l = TallyLevels - 1; l >= 0; --l) {
            sqlite3_stmt* s = c.Statement("SELECT bucket, n FROM tally WHERE whole = :whole AND country = :tallied"
                                          " AND proved = :proved AND level = :level AND bucket BETWEEN :lo AND :hi"
                                          " AND n > 0 ORDER BY bucket DESC");
            Bind(s, ":whole", country ? 0 : 1);
            Bind(s, ":tallied", country ? *country : std::string());
            Bind(s, ":proved", provedOnly ? 1 : 0);
            Bind(s, ":level", l);
            Bind(s, ":lo", bucket * 16);
            Bind(s, ":hi", bucket * 16 + 15);
            bool found = false;
            while (!found && sqlite3_step(s) == SQLITE_ROW) {
                const int64_t n = sqlite3_column_int64(s, 1);
                // Example: offset 500, with buckets in descending order holding 300 and then 400.
                // 300 does not pass 500, so above becomes 300. 300 + 400 > 500 picks the second
                // bucket, and the next level searches its sixteen children with above still 300.
                if (above + n > offset) {
                    bucket = sqlite3_column_int64(s, 0);
                    found = true;
                } else
                    above += n;
            }
            sqlite3_reset(s);
            // No bucket reaches offset, meaning there are fewer results than offset, so the page
            // is empty.
            if (!found)
                return rows; // past the end
        }
        // On level 0 a bucket holds exactly one score, so removing the 2^31 offset gives that
        // score back.
        const int64_t score = bucket - 2147483648LL;
        auto read = [&](const std::string& sql, int64_t skip, int n) {
            sqlite3_stmt* s = c.Statement("SELECT " RESULT_COLUMNS " FROM results" +
                                          Filter(country.has_value(), false, provedOnly) + sql);
            if (country)
                Bind(s, ":country", *country);
            Bind(s, ":score", score);
            Bind(s, ":limit", n);
            Bind(s, ":skip", skip);
            while (sqlite3_step(s) == SQLITE_ROW) {
                rows.push_back(ReadRow(s));
                rows.back().Place = offset + static_cast<int64_t>(rows.size());
            }
            sqlite3_reset(s);
        };
        // Rows of that score are skipped by offset - above: with above 498 and offset 500, the
        // page starts at the third of them. When the score runs out, lower scores follow. The
        // second query has no :skip, and Bind ignores it.
        read(" AND score = :score ORDER BY id LIMIT :limit OFFSET :skip", offset - above, limit);
        if (static_cast<int>(rows.size()) < limit)
            read(" AND score < :score ORDER BY score DESC, id LIMIT :limit", 0, limit - static_cast<int>(rows.size()));
        return rows;
    }

    // Refuses a proof only while it is still waiting, and drops its record. It is always called
    // under WriteLock with no transaction open. It returns true even when the proof had already
    // been judged.
    bool Refuse(int64_t id, int status, const std::string& reason, int64_t now)
    {
        sqlite3_stmt* s = Writer->Statement("UPDATE proofs SET state = 2, status = :status, reason = :reason,"
                                            " record = NULL, done = :now WHERE id = :id AND state = 0");
        Bind(s, ":id", id);
        Bind(s, ":status", status);
        Bind(s, ":reason", TText{reason});
        Bind(s, ":now", now);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        return ok;
    }

    // The offset from which PageSince uses the tallies instead of OFFSET.
    const int64_t DeepPage;
    // Serializes every use of Writer and, for an in-memory table, every read as well.
    std::mutex WriteLock;
    std::unique_ptr<TConnection> Writer;
    bool Memory = false;
    std::mutex ReadLock;
    std::condition_variable Freed;
    std::vector<std::unique_ptr<TConnection>> Readers;
    // The free readers, used as a stack. Freed is signalled each time one is returned.
    std::vector<TConnection*> Idle;
    // Open sessions, held in memory rather than in the file.
    TSessions Open;
};

} // namespace

std::unique_ptr<IScoreStore> OpenSqliteStore(const std::string& path, const TStoreLimits& limits)
{
    return std::make_unique<TSqliteStore>(path, limits);
}

} // namespace scores
