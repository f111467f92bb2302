// The SQLite home of the world table: one file in WAL mode, prepared
// statements only, one connection shared by the server's threads under a
// lock. The one-time values live in the process's memory (one server).
#include "ScoreStore.h"

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <stdexcept>

#include "Sessions.h"
#include "record/GameRecord.h"

namespace scores {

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
#define RESULT_COLUMNS "id, name, score, country, time, verified"

class TStatement {
public:
    TStatement() = default;
    TStatement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &Stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~TStatement() { sqlite3_finalize(Stmt); }
    TStatement(TStatement&& o) noexcept : Stmt(o.Stmt) { o.Stmt = nullptr; }
    TStatement& operator=(TStatement&& o) noexcept
    {
        std::swap(Stmt, o.Stmt);
        return *this;
    }
    // Ready for a new run: reset, bindings cleared.
    sqlite3_stmt* operator*()
    {
        sqlite3_reset(Stmt);
        sqlite3_clear_bindings(Stmt);
        return Stmt;
    }
    sqlite3_stmt* Get() const { return Stmt; }

private:
    sqlite3_stmt* Stmt = nullptr;
};

void BindBytes(sqlite3_stmt* s, int i, const std::string& v)
{
    sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column)
{
    const void* data = sqlite3_column_blob(stmt, column);
    const int size = sqlite3_column_bytes(stmt, column);
    return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

TStoredResult ReadRow(sqlite3_stmt* s)
{
    TStoredResult r;
    r.Id = sqlite3_column_int64(s, 0);
    r.Name = ColumnBytes(s, 1);
    r.Score = static_cast<int32_t>(sqlite3_column_int64(s, 2));
    r.Country = ColumnBytes(s, 3);
    r.Time = sqlite3_column_int64(s, 4);
    r.Verified = sqlite3_column_int64(s, 5) != 0;
    return r;
}

class TSqliteStore : public IScoreStore {
public:
    TSqliteStore(const std::string& path, const TStoreLimits& limits)
        : Open(limits.Sessions, std::chrono::seconds(limits.SessionSeconds), limits.SessionsPerClient)
    {
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &Db, flags, nullptr) != SQLITE_OK) {
            std::string message = Db ? sqlite3_errmsg(Db) : "out of memory";
            sqlite3_close(Db);
            throw std::runtime_error("cannot open " + path + ": " + message);
        }
        try {
            sqlite3_busy_timeout(Db, 5000);
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=NORMAL");
            Exec("CREATE TABLE IF NOT EXISTS results ("
                 " id INTEGER PRIMARY KEY,"
                 " name BLOB NOT NULL,"
                 " score INTEGER NOT NULL,"
                 " country BLOB NOT NULL,"
                 " time INTEGER NOT NULL,"
                 " verified INTEGER NOT NULL DEFAULT 0,"
                 " session TEXT,"
                 " record BLOB)");
            // Tables made before results could be proved get the column.
            if (!HasColumn("results", "verified"))
                Exec("ALTER TABLE results ADD COLUMN verified INTEGER NOT NULL DEFAULT 0");
            // And before the game's records were kept.
            if (!HasColumn("results", "session"))
                Exec("ALTER TABLE results ADD COLUMN session TEXT");
            if (!HasColumn("results", "record"))
                Exec("ALTER TABLE results ADD COLUMN record BLOB");
            // TEMPORARY (issue-26b): the proved game's stage and length.
            if (!HasColumn("results", "stage"))
                Exec("ALTER TABLE results ADD COLUMN stage INTEGER NOT NULL DEFAULT 0");
            if (!HasColumn("results", "frames"))
                Exec("ALTER TABLE results ADD COLUMN frames INTEGER NOT NULL DEFAULT 0");
            Exec("CREATE INDEX IF NOT EXISTS results_by_session ON results (session) WHERE session IS NOT NULL");
            Exec("CREATE INDEX IF NOT EXISTS results_by_score ON results (score DESC, id)");
            Exec("CREATE INDEX IF NOT EXISTS results_by_country ON results (country, score DESC, id)");
            Exec("CREATE INDEX IF NOT EXISTS results_by_name ON results (name, score DESC, id)");
            Exec("CREATE INDEX IF NOT EXISTS results_by_time ON results (time)");
            Insert = TStatement(Db, "INSERT INTO results (name, score, country, time, verified, session)"
                                    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
            Unproved = TStatement(Db, "SELECT " RESULT_COLUMNS " FROM results WHERE session = ?1 AND verified = 0"
                                      " ORDER BY id DESC LIMIT 1");
            Prove = TStatement(Db, "UPDATE results SET verified = 1, record = ?2 WHERE id = ?1 AND verified = 0");
            PageAll = TStatement(Db, "SELECT " RESULT_COLUMNS " FROM results WHERE (verified = 1 OR ?9 = 0)"
                                     " ORDER BY score DESC, id LIMIT ?2 OFFSET ?3");
            PageIn = TStatement(Db, "SELECT " RESULT_COLUMNS
                                    " FROM results WHERE country = ?1 AND (verified = 1 OR ?9 = 0)"
                                    " ORDER BY score DESC, id LIMIT ?2 OFFSET ?3");
            CountAll = TStatement(Db, "SELECT count(*) FROM results WHERE (verified = 1 OR ?9 = 0)");
            CountIn = TStatement(Db, "SELECT count(*) FROM results WHERE country = ?1 AND (verified = 1 OR ?9 = 0)");
            CountriesStmt = TStatement(Db, "SELECT country FROM results WHERE country <> x'' GROUP BY country"
                                           " ORDER BY count(*) DESC, country LIMIT ?1");
            BestAll = TStatement(Db, "SELECT " RESULT_COLUMNS
                                     " FROM results WHERE name = ?1 AND (verified = 1 OR ?9 = 0) ORDER BY score DESC, id LIMIT 1");
            BestIn = TStatement(Db, "SELECT " RESULT_COLUMNS " FROM results WHERE name = ?1 AND country = ?2"
                                    " AND (verified = 1 OR ?9 = 0) ORDER BY score DESC, id LIMIT 1");
            AboveAll = TStatement(Db, "SELECT count(*) FROM results WHERE (score > ?1 OR (score = ?1 AND id < ?2))"
                                      " AND (verified = 1 OR ?9 = 0)");
            AboveIn = TStatement(Db, "SELECT count(*) FROM results WHERE country = ?3"
                                     " AND (score > ?1 OR (score = ?1 AND id < ?2)) AND (verified = 1 OR ?9 = 0)");
            Forget = TStatement(Db, "DELETE FROM results WHERE time < ?1");
        } catch (...) {
            Close();
            throw;
        }
    }
    ~TSqliteStore() override { Close(); }

    bool OpenSession(const TSessionTicket& t, int64_t) override
    {
        Open.Keep(t.Id, t.Token, t.Client);
        return true;
    }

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

    bool Add(const TStoredResult& result) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = *Insert;
        BindBytes(s, 1, result.Name);
        sqlite3_bind_int64(s, 2, result.Score);
        BindBytes(s, 3, result.Country);
        sqlite3_bind_int64(s, 4, result.Time);
        sqlite3_bind_int(s, 5, result.Verified ? 1 : 0);
        if (!result.Session.empty())
            sqlite3_bind_text(s, 6, result.Session.data(), static_cast<int>(result.Session.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        if (rc == SQLITE_DONE && (result.Stage || result.Frames)) {
            // TEMPORARY (issue-26b): until the store keeps them itself.
            TStatement set(Db, "UPDATE results SET stage = ?1, frames = ?2 WHERE id = ?3");
            sqlite3_stmt* u = *set;
            sqlite3_bind_int(u, 1, result.Stage);
            sqlite3_bind_int64(u, 2, result.Frames);
            sqlite3_bind_int64(u, 3, sqlite3_last_insert_rowid(Db));
            sqlite3_step(u);
        }
        return rc == SQLITE_DONE;
    }

    // TEMPORARY (issue-26b): plain versions of the world page's new reads,
    // until the store's own (fast at a million rows) land.
    std::vector<TStoredResult> PageSince(const std::optional<std::string>& country, int64_t since, int64_t offset,
                                         int limit, bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        TStatement st(Db, "SELECT " RESULT_COLUMNS ", stage, frames FROM results WHERE (country = ?1 OR ?8 = 0)"
                          " AND time >= ?4 AND (verified = 1 OR ?9 = 0) ORDER BY score DESC, id LIMIT ?2 OFFSET ?3");
        sqlite3_stmt* s = *st;
        if (country)
            BindBytes(s, 1, *country);
        sqlite3_bind_int(s, 8, country ? 1 : 0);
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        sqlite3_bind_int(s, 2, limit);
        sqlite3_bind_int64(s, 3, offset);
        sqlite3_bind_int64(s, 4, since);
        std::vector<TStoredResult> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back(ReadRow(s));
            rows.back().Stage = sqlite3_column_int(s, 6);
            rows.back().Frames = static_cast<uint32_t>(sqlite3_column_int64(s, 7));
            rows.back().Place = offset + static_cast<int64_t>(rows.size());
        }
        return rows;
    }
    int64_t CountSince(const std::optional<std::string>& country, int64_t since, bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        TStatement st(Db, "SELECT count(*) FROM results WHERE (country = ?1 OR ?8 = 0) AND time >= ?4"
                          " AND (verified = 1 OR ?9 = 0)");
        sqlite3_stmt* s = *st;
        if (country)
            BindBytes(s, 1, *country);
        sqlite3_bind_int(s, 8, country ? 1 : 0);
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        sqlite3_bind_int64(s, 4, since);
        return sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
    }
    std::vector<std::string> CountriesOf(int limit, bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        TStatement st(Db, "SELECT country FROM results WHERE country <> x'' AND (verified = 1 OR ?9 = 0)"
                          " GROUP BY country ORDER BY count(*) DESC, country LIMIT ?1");
        sqlite3_stmt* s = *st;
        sqlite3_bind_int(s, 1, limit);
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        std::vector<std::string> out;
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(ColumnBytes(s, 0));
        return out;
    }
    std::vector<TStoredResult> ResultsOf(const std::string& name, int limit, bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        TStatement st(Db, "SELECT " RESULT_COLUMNS ", stage, frames, (SELECT count(*) FROM results o WHERE"
                          " (o.score > r.score OR (o.score = r.score AND o.id < r.id)) AND (o.verified = 1 OR ?9 = 0))"
                          " FROM results r WHERE name = ?1 AND (verified = 1 OR ?9 = 0) ORDER BY id DESC LIMIT ?2");
        sqlite3_stmt* s = *st;
        BindBytes(s, 1, name);
        sqlite3_bind_int(s, 2, limit);
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        std::vector<TStoredResult> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back(ReadRow(s));
            rows.back().Stage = sqlite3_column_int(s, 6);
            rows.back().Frames = static_cast<uint32_t>(sqlite3_column_int64(s, 7));
            rows.back().Place = sqlite3_column_int64(s, 8) + 1;
        }
        return rows;
    }
    std::optional<std::string> RecordOf(int64_t id) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        TStatement st(Db, "SELECT record FROM results WHERE id = ?1 AND verified = 1 AND record IS NOT NULL");
        sqlite3_stmt* s = *st;
        sqlite3_bind_int64(s, 1, id);
        if (sqlite3_step(s) != SQLITE_ROW)
            return std::nullopt;
        return ColumnBytes(s, 0);
    }

    std::vector<TStoredResult> Page(const std::optional<std::string>& country, int64_t offset, int limit,
                                    bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = country ? *PageIn : *PageAll;
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        if (country)
            BindBytes(s, 1, *country);
        sqlite3_bind_int(s, 2, limit);
        sqlite3_bind_int64(s, 3, offset);
        std::vector<TStoredResult> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            rows.push_back(ReadRow(s));
            rows.back().Place = offset + static_cast<int64_t>(rows.size());
        }
        sqlite3_reset(s);
        return rows;
    }

    int64_t Count(const std::optional<std::string>& country, bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = country ? *CountIn : *CountAll;
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        if (country)
            BindBytes(s, 1, *country);
        const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_reset(s);
        return n;
    }

    std::vector<std::string> Countries(int limit) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = *CountriesStmt;
        sqlite3_bind_int(s, 1, limit);
        std::vector<std::string> out;
        while (sqlite3_step(s) == SQLITE_ROW)
            out.push_back(ColumnBytes(s, 0));
        sqlite3_reset(s);
        return out;
    }

    std::optional<TStoredResult> BestOf(const std::string& name, const std::optional<std::string>& country,
                                        bool provedOnly) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = country ? *BestIn : *BestAll;
        sqlite3_bind_int(s, 9, provedOnly ? 1 : 0);
        BindBytes(s, 1, name);
        if (country)
            BindBytes(s, 2, *country);
        if (sqlite3_step(s) != SQLITE_ROW) {
            sqlite3_reset(s);
            return std::nullopt;
        }
        TStoredResult best = ReadRow(s);
        sqlite3_reset(s);
        sqlite3_stmt* a = country ? *AboveIn : *AboveAll;
        sqlite3_bind_int(a, 9, provedOnly ? 1 : 0);
        sqlite3_bind_int64(a, 1, best.Score);
        sqlite3_bind_int64(a, 2, best.Id);
        if (country)
            BindBytes(a, 3, *country);
        best.Place = sqlite3_step(a) == SQLITE_ROW ? sqlite3_column_int64(a, 0) + 1 : 0;
        sqlite3_reset(a);
        return best;
    }

    int64_t ForgetBefore(int64_t before) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = *Forget;
        sqlite3_bind_int64(s, 1, before);
        const int64_t n = sqlite3_step(s) == SQLITE_DONE ? sqlite3_changes(Db) : -1;
        sqlite3_reset(s);
        return n;
    }

    void ForgetSessions(int64_t) override {} // the memory table forgets as it goes

    std::optional<TStoredResult> UnprovedOfSession(const std::string& session) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = *Unproved;
        sqlite3_bind_text(s, 1, session.data(), static_cast<int>(session.size()), SQLITE_TRANSIENT);
        std::optional<TStoredResult> found;
        if (sqlite3_step(s) == SQLITE_ROW)
            found = ReadRow(s);
        sqlite3_reset(s);
        return found;
    }

    bool KeepProof(int64_t id, const std::string& record) override
    {
        std::lock_guard<std::mutex> guard(Lock);
        sqlite3_stmt* s = *Prove;
        sqlite3_bind_int64(s, 1, id);
        BindBytes(s, 2, record);
        const bool ok = sqlite3_step(s) == SQLITE_DONE && sqlite3_changes(Db) == 1;
        sqlite3_reset(s);
        // TEMPORARY (issue-26b): the proved game's stage and length, from its record.
        record::TGameRecord game;
        if (ok && record::DecodeRecord(reinterpret_cast<const uint8_t*>(record.data()), record.size(), game) ==
                      record::TReadStatus::Ok) {
            TStatement set(Db, "UPDATE results SET stage = ?1, frames = ?2 WHERE id = ?3");
            sqlite3_stmt* u = *set;
            sqlite3_bind_int(u, 1, game.End.Stage);
            sqlite3_bind_int64(u, 2, game.Frames);
            sqlite3_bind_int64(u, 3, id);
            sqlite3_step(u);
        }
        return ok;
    }

private:
    void Exec(const char* sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(Db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
    bool HasColumn(const char* table, const char* column)
    {
        TStatement info(Db, (std::string("PRAGMA table_info(") + table + ")").c_str());
        sqlite3_stmt* s = *info;
        while (sqlite3_step(s) == SQLITE_ROW)
            if (std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 1))) == column)
                return true;
        return false;
    }
    void Close()
    {
        for (TStatement* s : {&Insert, &PageAll, &PageIn, &CountAll, &CountIn, &CountriesStmt, &BestAll, &BestIn,
                              &AboveAll, &AboveIn, &Forget, &Unproved, &Prove})
            *s = TStatement();
        sqlite3_close(Db);
        Db = nullptr;
    }

    std::mutex Lock;
    sqlite3* Db = nullptr;
    TStatement Insert, PageAll, PageIn, CountAll, CountIn, CountriesStmt, BestAll, BestIn, AboveAll, AboveIn, Forget;
    TStatement Unproved, Prove;
    TSessions Open;
};

} // namespace

std::unique_ptr<IScoreStore> OpenSqliteStore(const std::string& path, const TStoreLimits& limits)
{
    return std::make_unique<TSqliteStore>(path, limits);
}

} // namespace scores
