// The world table's rows: pages, the country filter, a name's place with
// equal scores, retention, the verified mark, and the page and JSON made from
// the same rows.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ScoreStore.h"
#include "WorldTable.h"

using namespace scores;

namespace {

// The SQLite table in memory, or, when ZEPHYRION_TEST_POSTGRES names a
// database (the PostgreSQL check sets it), that database emptied: the same
// cases hold for both homes of the table.
std::unique_ptr<IScoreStore> EmptyStore(const TStoreLimits& limits = {})
{
    // An unset or empty variable keeps the test on the in-memory SQLite store, so only a non-empty
    // value sends these cases to PostgreSQL.
    const char* pg = std::getenv("ZEPHYRION_TEST_POSTGRES");
    if (!pg || !*pg)
        return OpenScoreStore(":memory:", limits);
    // The store is opened before truncating, so its tables exist by the time TRUNCATE names them;
    // RESTART IDENTITY starts ids at one again, so ids follow the order of Add on every run.
    auto store = OpenScoreStore(pg, limits);
    PGconn* c = PQconnectdb(pg);
    PGresult* r = PQexec(c, "TRUNCATE results, sessions, proofs, tally, countries RESTART IDENTITY");
    EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return store;
}

// Ids arrive in this order; equal scores keep it.
std::unique_ptr<IScoreStore> Filled()
{
    // Three rows share the score 500 and are added as ANNA, CARL, DORA, so that order decides
    // their places: overall the table reads BOB 900, ANNA 700, ANNA 500, CARL 500, DORA 500, the
    // 300 row, then EVE 100. A name appears once per result, not once per name.
    auto store = EmptyStore();
    // clang-format off
    const TStoredResult rows[] = {
        {"ANNA", 500, "Norway", 1000},  {"BOB", 900, "Sverige", 2000}, {"CARL", 500, "Norway", 3000},
        {"ANNA", 700, "Norway", 4000},  {"DORA", 500, "Sverige", 5000}, {"EVE", 100, "", 6000},
        {"\xC5SA", 300, "Sverige", 7000},
    };
    // clang-format on
    for (const auto& r : rows)
        store->Add(r);
    return store;
}

// Each row becomes name@place, so a whole page is checked in one comparison; Place is the rank the
// store gave the row within the filter asked for.
std::vector<std::string> Names(const std::vector<TStoredResult>& rows)
{
    std::vector<std::string> out;
    for (const auto& r : rows)
        out.push_back(r.Name + "@" + std::to_string(r.Place));
    return out;
}

// The cases cover a short last page (offset 6 gives one row), an offset past the end (an empty
// page, no error), and a country filter that restarts places at 1.
TEST(WorldTableStore, PagesAndTheCountryFilter)
{
    auto store = Filled();
    struct Case {
        std::optional<std::string> Country;
        int64_t Offset;
        int Limit;
        std::vector<std::string> Want;
    };
    // An empty country is a real filter, matching only rows stored with no country (EVE), unlike
    // nullopt, which means every country.
    const std::vector<Case> cases = {
        {std::nullopt, 0, 3, {"BOB@1", "ANNA@2", "ANNA@3"}},
        {std::nullopt, 3, 3, {"CARL@4", "DORA@5", "\xC5SA@6"}},
        {std::nullopt, 6, 3, {"EVE@7"}},
        {std::nullopt, 9, 3, {}},
        {"Norway", 0, 10, {"ANNA@1", "ANNA@2", "CARL@3"}},
        {"Sverige", 1, 10, {"DORA@2", "\xC5SA@3"}},
        {"", 0, 10, {"EVE@1"}},
        {"Nowhere", 0, 10, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Names(store->Page(c.Country, c.Offset, c.Limit)), c.Want) << c.Country.value_or("(all)") << c.Offset;
    EXPECT_EQ(store->Count(), 7);
    EXPECT_EQ(store->Count("Sverige"), 3);
    // Countries lists only the non-empty country names, so EVE's empty country is not offered.
    EXPECT_EQ(store->Countries(10), (std::vector<std::string>{"Norway", "Sverige"}));
}

// BestOf finds a name's highest result and its place among equal scores in arrival order.
TEST(WorldTableStore, ANamesPlaceIsItsBestResultAmongEqualScoresInArrivalOrder)
{
    auto store = Filled();
    struct Case {
        std::string Name;
        std::optional<std::string> Country;
        int64_t Place;
        int32_t Score;
    };
    // clang-format off
    const Case cases[] = {
        {"ANNA", std::nullopt, 2, 700}, {"CARL", std::nullopt, 4, 500}, {"DORA", std::nullopt, 5, 500},
        {"DORA", "Sverige", 2, 500},    {"EVE", std::nullopt, 7, 100},  {"\xC5SA", "Sverige", 3, 300},
        {"ANNA", "Sverige", 0, 0},      {"NOBODY", std::nullopt, 0, 0}, {"anna", std::nullopt, 0, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        const auto found = store->BestOf(c.Name, c.Country);
        // A missing result is read as place 0 and score 0, so found and not-found cases share one
        // table.
        EXPECT_EQ(found ? found->Place : 0, c.Place) << c.Name;
        EXPECT_EQ(found ? found->Score : 0, c.Score) << c.Name;
    }
}

TEST(WorldTableStore, OldResultsAreForgottenAndTheVerifiedMarkIsKept)
{
    auto store = Filled();
    // ForgetBefore drops rows whose time is below the bound: times 1000, 2000 and 3000 go (3),
    // while ANNA's 700 at exactly 4000 stays and now leads.
    EXPECT_EQ(store->ForgetBefore(4000), 3);
    EXPECT_EQ(Names(store->Best(10)), (std::vector<std::string>{"ANNA@1", "DORA@2", "\xC5SA@3", "EVE@4"}));
    // A four-field result is unverified by default; ZED's 50 is the lowest score, so the verified
    // row must come out last.
    TStoredResult proved{"ZED", 50, "", 9000};
    proved.Verified = true;
    store->Add(proved);
    const auto rows = store->Best(10);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows.back().Verified);
    EXPECT_FALSE(rows.front().Verified);
}

TEST(WorldTableStore, OneTimeValuesAreSpentOnceAndAClientsManyPushOutOnlyItsOwnOldest)
{
    TStoreLimits limits;
    // With a cap of three sessions per client, opening a fourth from the same client pushes out
    // that client's oldest, never another client's.
    limits.SessionsPerClient = 3;
    auto store = EmptyStore(limits);
    const int64_t now = std::time(nullptr);
    auto open = [&](const std::string& id, const std::string& client) {
        // Each session's value is "t" plus its id, and it expires 900 s after now, so spending at
        // now is within its life.
        EXPECT_TRUE(store->OpenSession({id, "t" + id, client, now + 900}, now)) << id;
    };
    open("h1", "192.0.2.1");
    // Ten from one client within the same second: its newest three stay.
    for (const char* id : {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9"})
        open(id, "198.51.100.7");
    struct Case {
        const char* Id;
        const char* Token;
        TSpendOutcome Outcome;
    };
    // clang-format off
    const Case cases[] = {
        {"h1", "th1", TSpendOutcome::Stored},  {"h1", "th1", TSpendOutcome::Refused}, // spent
        {"f0", "tf0", TSpendOutcome::Refused}, {"f6", "tf6", TSpendOutcome::Refused}, // pushed out
        {"f7", "tf7", TSpendOutcome::Stored},  {"f9", "tf9", TSpendOutcome::Stored},
        {"f8", "tf9", TSpendOutcome::Refused}, {"f8", "", TSpendOutcome::Refused},   // not its value
        {"f8", "tf8", TSpendOutcome::Stored},  {"", "", TSpendOutcome::Refused},
    };
    // clang-format on
    int stored = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(store->SpendAndAdd(c.Id, c.Token, {"P", 10, "", now}, now), c.Outcome) << c.Id << " " << c.Token;
        stored += c.Outcome == TSpendOutcome::Stored;
    }
    // Only Stored outcomes add a row, so the count must be four: h1, f7, f9 and f8.
    EXPECT_EQ(store->Count(), stored);
}

TEST(WorldTableStore, ATableFromBeforeTheVerifiedMarkIsOpenedAndKept)
{
    // The case builds an SQLite file by hand, so it has no meaning under PostgreSQL.
    if (std::getenv("ZEPHYRION_TEST_POSTGRES"))
        GTEST_SKIP() << "an SQLite file's upgrade";
    // The process id in the name keeps test processes running side by side from sharing one file.
    const std::string path = std::filesystem::temp_directory_path() / ("zephyrion-old-" + std::to_string(getpid()) + ".db");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The hand-made table has no column for the verified mark, so opening it must bring the table
    // up to date while keeping its one row.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE results (id INTEGER PRIMARY KEY, name BLOB NOT NULL, score INTEGER NOT NULL,"
                           " country BLOB NOT NULL, time INTEGER NOT NULL);"
                           "INSERT INTO results (name, score, country, time) VALUES (x'4f4c44', 77, x'', 5);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    {
        auto store = OpenScoreStore(path);
        const auto rows = store->Best(10);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Name, "OLD");
        EXPECT_FALSE(rows[0].Verified);
        EXPECT_TRUE(store->Add({"NEW", 1, "", 6}));
    }
    // Removing all three names also clears the side files SQLite writes in WAL mode; removing a
    // name that does not exist just returns false.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(path + suffix);
}

// ReadTableView turns query texts into a view: text in the game's bytes, an empty country as
// nullopt (all countries), and the page as a number.
TEST(WorldTableView, QueryTextsBecomeTheGamesBytes)
{
    struct Case {
        std::string Country, Name, Page;
        std::optional<std::string> WantCountry;
        std::string WantName;
        int64_t WantPage;
    };
    // clang-format off
    const Case cases[] = {
        {"", "", "", std::nullopt, "", 0},
        {"Norway", "ANNA", "2", "Norway", "ANNA", 2},
        {"\xC3\x84gypten", "\xC3\x85SA", "x", "\xC4gypten", "\xC5SA", 0},
        {"", "\xE2\x82\xAC", "0", std::nullopt, "\x80", 0},           // the euro sign is one byte in the game
        {"", "\xE4\xB8\xAD", "-3", std::nullopt, "\x01\xE4\xB8\xAD", 0}, // never sent by the game: matches nothing
        {"", "", "99999999", std::nullopt, "", WorldMaxPage},
    };
    // clang-format on
    for (const Case& c : cases) {
        const TTableView v = ReadTableView(c.Country, c.Name, c.Page);
        EXPECT_EQ(v.Country, c.WantCountry) << c.Country;
        EXPECT_EQ(v.Name, c.WantName) << c.Name;
        EXPECT_EQ(v.Page, c.WantPage) << c.Page;
    }
}

TEST(WorldTableView, ThePageAndTheJsonShowTheSameRowsSafely)
{
    auto store = EmptyStore();
    // 230 rows scoring 10000 down to 9771 alternate between Norway and a country holding markup,
    // plus one Norway row scoring 5: 231 rows give 3 pages of 100.
    for (int i = 0; i < 230; ++i)
        store->Add({"P" + std::to_string(i), 10000 - i, i % 2 ? "Norway" : "<script>", 1765000000 + i, true});
    store->Add({"\"q\"&<i>", 5, "Norway", 1765000000, true});

    // Page "2" is the second page, places 101 to 200, and its first row is P100 with 10000 - 100 =
    // 9,900 points.
    const TTableData second = LoadTable(*store, ReadTableView("", "", "2"));
    EXPECT_EQ(second.Page, 2);
    EXPECT_EQ(second.Pages, 3);
    ASSERT_EQ(second.Rows.size(), 100u);
    EXPECT_EQ(second.Rows.front().Place, 101);
    const std::string html = RenderTableHtml(second);
    EXPECT_NE(html.find("<td class=\"n\">101</td><td><a href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;"
                        "player=P100\">P100</a></td><td class=\"n\">9,900</td>"),
              std::string::npos);
    EXPECT_NE(html.find("rel=\"prev\" href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;page=1\""),
              std::string::npos);
    EXPECT_NE(html.find("rel=\"next\""), std::string::npos);
    // The markup country must reach the page only escaped.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);

    // A name's page is the one holding its best result, with the row marked.
    const TTableData found = LoadTable(*store, ReadTableView("Norway", "\"q\"&<i>", ""));
    ASSERT_TRUE(found.Found);
    EXPECT_EQ(found.Found->Place, 116);
    EXPECT_EQ(found.Page, 2);
    const std::string marked = RenderTableHtml(found);
    EXPECT_NE(marked.find("<tr class=\"me\" id=\"me\"><td class=\"n\">116</td><td><a href=\"/cgi/version.pl?prg=Zephyrion"
                          "&amp;show&amp;type=0&amp;player=%22q%22%26%3Ci%3E\">&quot;q&quot;&amp;&lt;i&gt;</a></td>"),
              std::string::npos);
    EXPECT_NE(marked.find("in 116th place"), std::string::npos);

    const std::string json = RenderTableJson(found);
    EXPECT_EQ(json.find("<"), std::string::npos);
    EXPECT_NE(json.find("\"total\":116,\"page\":2,\"pages\":2,\"pageSize\":100,\"country\":\"Norway\""),
              std::string::npos);
    EXPECT_NE(json.find("{\"place\":116,\"name\":\"\\\"q\\\"\\u0026\\u003ci\\u003e\",\"score\":5,\"country\":\"Norway\","
                        "\"time\":1765000000,\"date\":\"2025-12-06T05:46:40Z\",\"verified\":true,"),
              std::string::npos)
        << json.substr(0, 400);
}

TEST(WorldTableView, OrdinalPlacesReadAsEnglish)
{
    auto store = EmptyStore();
    // Scores fall with the index, so row N{i} stands at place i + 1; the cases check the teens
    // (11th to 13th, 111th to 113th) against 21st and 102nd.
    for (int i = 0; i < 113; ++i)
        store->Add({"N" + std::to_string(i), 1000 - i, "", 1, true});
    struct Case {
        int Index;
        const char* Text;
    };
    // clang-format off
    const Case cases[] = {{0, "1st"}, {1, "2nd"}, {2, "3rd"}, {3, "4th"}, {10, "11th"}, {11, "12th"},
                          {12, "13th"}, {20, "21st"}, {21, "22nd"}, {101, "102nd"}, {110, "111th"}, {112, "113th"}};
    // clang-format on
    for (const Case& c : cases) {
        const std::string html = RenderTableHtml(LoadTable(*store, ReadTableView("", "N" + std::to_string(c.Index), "")));
        EXPECT_NE(html.find(std::string(" is in ") + c.Text + " place"), std::string::npos) << c.Text;
    }
}

TEST(WorldTableView, TheCountryListOffersOnlyTheCountriesOfTheResultsListed)
{
    auto store = EmptyStore();
    store->Add({"ANNA", 500, "Norway", 1, true});
    store->Add({"BOB", 400, "Norway", 2, true});
    // The unverified rows are hidden by default, so their country text must not reach the list or
    // the page.
    store->Add({"CHEAT", 99999999, "VISIT CHEATS.EXAMPLE FOR 99999999 POINTS", 3, false});
    store->Add({"CHEAT", 99999998, "VISIT CHEATS.EXAMPLE FOR 99999999 POINTS", 4, false});
    store->Add({"CHEAT", 99999997, "VISIT CHEATS.EXAMPLE FOR 99999999 POINTS", 5, false});
    const TTableData proved = LoadTable(*store, ReadTableView("", "", ""));
    EXPECT_EQ(proved.Countries, (std::vector<std::string>{"Norway"}));
    EXPECT_EQ(RenderTableHtml(proved).find("CHEATS"), std::string::npos);
    // The fourth argument shows unverified results too, and then their country is offered with
    // Norway's.
    const TTableData all = LoadTable(*store, ReadTableView("", "", "", true));
    EXPECT_EQ(all.Countries, (std::vector<std::string>{"VISIT CHEATS.EXAMPLE FOR 99999999 POINTS", "Norway"}));
}

TEST(WorldTableView, TimeFiltersStartAtMidnightAndOnMondayUtc)
{
    // today is now minus 49,500 s (13 h 45 min), and monday is six days of 86,400 s before today.
    const int64_t now = 1797169500;    // Sunday 2026-12-13 13:45 UTC
    const int64_t today = 1797120000;  // 2026-12-13 00:00
    const int64_t monday = 1796601600; // 2026-12-07 00:00
    EXPECT_EQ(PeriodStart(TPeriod::All, now), 0);
    EXPECT_EQ(PeriodStart(TPeriod::Today, now), today);
    EXPECT_EQ(PeriodStart(TPeriod::Week, now), monday);
    // A time exactly at Monday midnight starts its own week, and one second earlier belongs to the
    // week before; days behave the same at midnight.
    EXPECT_EQ(PeriodStart(TPeriod::Week, monday), monday);
    EXPECT_EQ(PeriodStart(TPeriod::Week, monday - 1), monday - 7 * 86400);
    EXPECT_EQ(PeriodStart(TPeriod::Today, today - 1), today - 86400);
    EXPECT_EQ(ReadPeriod("today"), TPeriod::Today);
    EXPECT_EQ(ReadPeriod("week"), TPeriod::Week);
    EXPECT_EQ(ReadPeriod("all"), TPeriod::All);
    // Any unknown period text falls back to All.
    EXPECT_EQ(ReadPeriod("<x>"), TPeriod::All);

    auto store = EmptyStore();
    // clang-format off
    const TStoredResult rows[] = {
        {"OLD", 900, "Norway", monday - 1, true}, {"WEEK", 800, "Norway", monday, true},
        {"YESTERDAY", 700, "Sverige", today - 1, true}, {"TODAY", 600, "Norway", today, true},
        {"NOW", 500, "Norway", now, true}, {"UNPROVED", 1000, "Norway", now, false},
    };
    // clang-format on
    for (const auto& r : rows)
        store->Add(r);
    struct Case {
        TPeriod When;
        std::optional<std::string> Country;
        bool Unverified;
        std::vector<std::string> Want;
    };
    const std::vector<Case> cases = {
        {TPeriod::All, std::nullopt, false, {"OLD@1", "WEEK@2", "YESTERDAY@3", "TODAY@4", "NOW@5"}},
        {TPeriod::Week, std::nullopt, false, {"WEEK@1", "YESTERDAY@2", "TODAY@3", "NOW@4"}},
        {TPeriod::Today, std::nullopt, false, {"TODAY@1", "NOW@2"}},
        {TPeriod::Today, std::nullopt, true, {"UNPROVED@1", "TODAY@2", "NOW@3"}},
        {TPeriod::Week, "Sverige", false, {"YESTERDAY@1"}},
    };
    for (const Case& c : cases) {
        TTableView v;
        v.When = c.When;
        v.Country = c.Country;
        v.Unverified = c.Unverified;
        // LoadTable is given now, so the period bounds do not depend on the clock.
        const TTableData data = LoadTable(*store, v, now);
        EXPECT_EQ(Names(data.Rows), c.Want) << static_cast<int>(c.When);
        // Total is the filtered count, not the size of the whole table.
        EXPECT_EQ(data.Total, static_cast<int64_t>(c.Want.size()));
    }
    // The page's filters: each a link keeping the country; the one shown marked.
    TTableView week;
    week.When = TPeriod::Week;
    week.Country = "Norway";
    const std::string html = RenderTableHtml(LoadTable(*store, week, now));
    // Each period link keeps the country chosen, and the one shown is marked with class "on".
    EXPECT_NE(html.find("<a id=\"when-week\" href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;when=week&amp;"
                        "country=Norway\" class=\"on\">This week</a>"),
              std::string::npos);
    EXPECT_NE(html.find("<a id=\"when-today\" href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;when=today&amp;"
                        "country=Norway\">Today</a>"),
              std::string::npos);
    // The hidden field carries the period through the page's form, and the JSON reports the week's
    // start as since.
    EXPECT_NE(html.find("<input type=\"hidden\" name=\"when\" value=\"week\">"), std::string::npos);
    EXPECT_NE(RenderTableJson(LoadTable(*store, week, now)).find("\"when\":\"week\",\"since\":1796601600"),
              std::string::npos);
}

TEST(WorldTableView, NumbersHaveThousandsSeparatorsAndProvedGamesTheirStageLengthAndRecord)
{
    struct Case {
        int64_t N;
        const char* Text;
    };
    // clang-format off
    const Case numbers[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {123456, "123,456"}, {1234567, "1,234,567"},
                            {72000000, "72,000,000"}, {2147483647, "2,147,483,647"}, {-1234, "-1,234"}};
    // GameLength counts 64 frames a second and drops the remainder: 63 frames show 0:00, 64 * 75 =
    // 75 s shows 1:15, and hours appear from 3600 s on.
    const std::pair<uint32_t, const char*> lengths[] = {{0, "0:00"}, {63, "0:00"}, {64, "0:01"}, {64 * 75, "1:15"},
                                                        {64 * 3599, "59:59"}, {64 * 3600, "1:00:00"},
                                                        {64 * 7261, "2:01:01"}};
    // clang-format on
    for (const Case& c : numbers)
        EXPECT_EQ(Thousands(c.N), c.Text);
    for (const auto& [frames, text] : lengths)
        EXPECT_EQ(GameLength(frames), text) << frames;

    auto store = EmptyStore();
    TStoredResult proved{"ANNA", 1234567, "Norway", 1765000000, true};
    proved.Stage = 7;
    // 64 * 572 frames is 572 s, shown as 9:32 and given in the JSON as 36608.
    proved.Frames = 64 * 572;
    store->Add(proved);
    store->Add({"BOB", 1000, "Norway", 1765000001, false});
    const TTableData data = LoadTable(*store, ReadTableView("", "", "", true));
    ASSERT_EQ(data.Rows.size(), 2u);
    // ANNA's higher score puts the proved row first.
    const int64_t id = data.Rows[0].Id;
    const std::string html = RenderTableHtml(data);
    const std::string record = "/record/" + std::to_string(id) + ".rec";
    EXPECT_NE(html.find(">ANNA</a></td><td class=\"n\">1,234,567</td><td class=\"n\">7</td><td class=\"n s\">9:32</td>"
                        "<td class=\"w\"><span title=\"Norway\">Norway</span></td>"),
              std::string::npos);
    // A proved game is watched in the page, and its record downloads.
    const std::string watch = "/watch/" + std::to_string(id) + "?player=ANNA";
    EXPECT_NE(html.find("<td class=\"r\"><a class=\"watch\" href=\"" + watch + "\""), std::string::npos);
    EXPECT_NE(html.find("<a href=\"" + record + "\" download=\"zephyrion-" + std::to_string(id) + ".zrec\""),
              std::string::npos);
    // An unproved result has no stage, length or record.
    EXPECT_NE(html.find(">BOB</a></td><td class=\"n\">1,000</td><td class=\"n\">&ndash;</td><td class=\"n s\">&ndash;"
                        "</td><td class=\"w\"><span title=\"Norway\">Norway</span></td>"),
              std::string::npos);
    // An unproved row shows dashes for stage and length, and the page and the JSON give it no
    // record or watch link.
    EXPECT_EQ(html.find("/record/" + std::to_string(data.Rows[1].Id) + ".rec"), std::string::npos);
    EXPECT_EQ(html.find("/watch/" + std::to_string(data.Rows[1].Id)), std::string::npos);
    const std::string json = RenderTableJson(data);
    EXPECT_NE(json.find("\"verified\":true,\"stage\":7,\"frames\":36608,\"record\":\"" + record + "\",\"watch\":\"" +
                        watch + "\"}"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"verified\":false,\"stage\":0,\"frames\":0,\"record\":null,\"watch\":null}"),
              std::string::npos);
}

TEST(WorldTableView, APlayersPageShowsTheirBestGameAndTheirHistoryNewestFirst)
{
    auto store = EmptyStore();
    // clang-format off
    const TStoredResult rows[] = {
        {"ANNA", 500, "Norway", 1000, true}, {"BOB", 900, "Norway", 2000, true}, {"ANNA", 700, "Norway", 3000, true},
        {"ANNA", 300, "Sverige", 4000, true}, {"ANNA", 9000, "Norway", 5000, false}, {"ANNAB", 800, "", 6000, true},
    };
    // clang-format on
    for (const auto& r : rows)
        store->Add(r);
    TTableView v;
    v.Player = "ANNA";
    // A player view picks rows by exact name, so ANNAB's row is not part of ANNA's history.
    const TTableData data = LoadTable(*store, v);
    // Newest first, each with its place of all time among the proved.
    EXPECT_EQ(Names(data.History), (std::vector<std::string>{"ANNA@5", "ANNA@3", "ANNA@4"}));
    ASSERT_TRUE(data.Best);
    EXPECT_EQ(data.Best->Score, 700);
    EXPECT_EQ(data.Best->Place, 3);
    const std::string html = RenderTableHtml(data);
    EXPECT_NE(html.find("<h2 id=\"player\">ANNA</h2>"), std::string::npos);
    EXPECT_NE(html.find("<p id=\"best\">Best game: 700 points, 3rd place, 1970-01-01.</p>"), std::string::npos);
    EXPECT_NE(html.find("<tr class=\"me\" id=\"me\"><td class=\"n\">3</td><td class=\"n\">700</td>"), std::string::npos);
    // The unproved 9000 is neither shown nor counted while unverified results are hidden.
    EXPECT_EQ(html.find("9,000"), std::string::npos);
    const std::string json = RenderTableJson(data);
    EXPECT_NE(json.find("{\"player\":\"ANNA\",\"unverified\":false,\"best\":{\"place\":3,\"name\":\"ANNA\",\"score\":700"),
              std::string::npos)
        << json;
    // With the unproved: the unproved best, marked.
    v.Unverified = true;
    const TTableData all = LoadTable(*store, v);
    // With the unproved counted, the 9000 takes first place, pushing the 700 to 4th, the 500 to
    // 5th and the 300 to 6th.
    EXPECT_EQ(Names(all.History), (std::vector<std::string>{"ANNA@1", "ANNA@6", "ANNA@4", "ANNA@5"}));
    EXPECT_EQ(all.Best->Score, 9000);
    // A name without results.
    v.Player = "NOBODY";
    // An unknown name gets a message instead of an empty table.
    EXPECT_NE(RenderTableHtml(LoadTable(*store, v)).find("No result under the name NOBODY."), std::string::npos);
    // The table links each name to its page.
    EXPECT_NE(RenderTableHtml(LoadTable(*store, ReadTableView("", "", "")))
                  .find("<a href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0&amp;player=ANNA\">ANNA</a>"),
              std::string::npos);
}

} // namespace
