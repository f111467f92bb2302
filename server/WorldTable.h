// The world table as the player sees it: which rows a request asks for (a
// page of the best, one country, the place of one name) and the one place
// that turns those rows into the HTML page and into the JSON list.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ScoreStore.h"

namespace scores {

constexpr int WorldPageSize = 100;
// A player's page lists this many of their latest results.
constexpr int PlayerPageSize = 100;
// The record that proved a result: RecordDownloadPath + id + ".rec".
constexpr const char* RecordDownloadPath = "/record/";
constexpr const char* RecordContentType = "application/x-zephyrion-record";

// The time filters: results of today (since 00:00 UTC), of this week (since
// Monday 00:00 UTC), or of all time.
enum class TPeriod {
    All,
    Today,
    Week
};
// Deeper pages are not served (each costs a walk over the rows above it).
constexpr int64_t WorldMaxPage = 10000;

struct TTableView {
    std::optional<std::string> Country; // Windows-1252; none: every country
    std::string Name;                   // Windows-1252; the player whose place is looked up
    int64_t Page = 0;                   // 1-based; 0: the name's page, or the first
    bool Unverified = false;            // results not proved by a game record too, marked
    TPeriod When = TPeriod::All;
    std::optional<std::string> Player; // Windows-1252; set: that player's own page
};

struct TTableData {
    TTableView View;
    std::vector<TStoredResult> Rows;
    std::vector<std::string> Countries;
    std::optional<TStoredResult> Found; // the name's best result, with its place
    int64_t Total = 0;
    int64_t Page = 1, Pages = 1;
    int64_t Since = 0; // the period's start, seconds since 1970 (0: all time)
    // A player's page: their results, newest first, and their best.
    std::vector<TStoredResult> History;
    std::optional<TStoredResult> Best;
    // The game can be played here (/play): the page offers "Play".
    bool Playable = false;
};

// Reads a view from the query's values (texts as the browser sent them, in
// UTF-8): "country", "name", "page".
// "unverified" (present): the results not proved by their game's record too.
TTableView ReadTableView(const std::string& countryUtf8, const std::string& nameUtf8, const std::string& page,
                         bool unverified = false);
// "today", "week"; anything else is all time.
TPeriod ReadPeriod(const std::string& text);
// Where a period starts at `now` (seconds since 1970, UTC); 0 for all time.
int64_t PeriodStart(TPeriod period, int64_t now);
// now: seconds since 1970 (0: the clock's).
TTableData LoadTable(IScoreStore& store, const TTableView& view, int64_t now = 0);
// 1234567 as "1,234,567".
std::string Thousands(int64_t n);
// A game's length in drawn frames (64 a second) as "m:ss" (or "h:mm:ss").
std::string GameLength(uint32_t frames);

// Where the page of a view is (the game's own world table address plus the view).
std::string WorldTableLink(const TTableView& view);
std::string RenderTableHtml(const TTableData& data);
std::string RenderTableJson(const TTableData& data);
// playable: the game can be played here (/play), and the page says so.
std::string RenderHomePage(bool playable = false);
// A page of the site's look with a title and a body (HTML, escaped by the caller).
std::string RenderPlainPage(const std::string& title, const std::string& bodyHtml);

// UTF-8 to Windows-1252; false when a character has no byte there.
bool Utf8ToCp1252(const std::string& utf8, std::string& out);
std::string JsonEscape(const std::string& utf8);
std::string UrlEscape(const std::string& utf8);

} // namespace scores
