/*
 * Builds the world high-score table, a player's history and the home page as HTML, and the table
 * as JSON. ReadTableView turns query text into a TTableView, converting UTF-8 input to the game's
 * Windows-1252 bytes. LoadTable asks the score store for the counts and one page of rows, a
 * searched name's best result, or one player's history. RenderTableHtml and RenderTableJson only
 * format the resulting TTableData. WorldTableLink turns a view back into a query address, so every
 * link on the page is an altered copy of the current view.
 */
#include "WorldTable.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>

#include "Assets.h"
#include "ScoreCodec.h"
#include "WatchPage.h"

namespace scores {

namespace {

// Converts stored Windows-1252 text to UTF-8 before escaping it for HTML.
std::string Text(const std::string& cp1252) { return HtmlEscape(Cp1252ToUtf8(cp1252)); }

// Formats Unix seconds in UTC with the given strftime format.
std::string DateTime(int64_t seconds, const char* format)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[40];
    std::strftime(text, sizeof(text), format, &tm);
    return text;
}

// 11, 12 and 13 in each hundred take "th" whatever their last digit: 1 is "1st", 22 is "22nd", 112
// is "112th" and 213 is "213th".
std::string Ordinal(int64_t n)
{
    const int64_t tens = n % 100, units = n % 10;
    const char* suffix = (tens >= 11 && tens <= 13) ? "th"
                         : units == 1               ? "st"
                         : units == 2               ? "nd"
                         : units == 3               ? "rd"
                                                    : "th";
    return std::to_string(n) + suffix;
}

// The page's look: the game's black sky and dark green, its Play face, the
// lit bright green of its menus for what matters; narrow screens lose the
// date's time and keep every column readable.
const char* const PageStyle =
    "<style>"
    "@font-face{font-family:ZephyrionPlay;font-weight:bold;"
    "src:local('Play Bold'),local('Play-Bold'),url(/zephyrion-play.ttf) format('truetype')}"
    "html{background:#000;color:#228822}"
    "body{margin:0 auto;max-width:52rem;padding:.5rem;font:bold 1rem/1.35 ZephyrionPlay,sans-serif}"
    "#found,#best,h2{overflow-wrap:anywhere}"
    "h1{margin:.25rem 0 0;text-align:center}h1 img{max-width:100%;height:auto}"
    "h2{margin:0 0 .75rem;text-align:center;font-size:1.2rem;color:#30bb30;letter-spacing:.12em}"
    "a{color:#78ff78}"
    "form{display:flex;flex-wrap:wrap;gap:.5rem;align-items:end;margin:.5rem 0;padding:.5rem;"
    "border:1px solid #1a5a1a;border-radius:6px;background:#020a02}"
    "label{display:flex;flex-direction:column;font-size:.85rem;flex:1 1 9rem;min-width:0}"
    "select{width:100%;max-width:100%;text-overflow:ellipsis}"
    "input,select,button{font:inherit;color:#78ff78;background:#000;border:1px solid #228822;border-radius:4px;"
    "padding:.3rem;min-height:2.2rem}"
    "button{flex:0 0 auto;padding:.3rem 1rem;cursor:pointer}"
    "table{width:100%;border-collapse:collapse}"
    "th{color:#00ff00;text-align:left;border-bottom:1px solid #228822;padding:.25rem .4rem;white-space:nowrap}"
    "td{padding:.2rem .4rem;border-bottom:1px solid #0b240b;white-space:nowrap}"
    // A name or a country wraps where it must; a country shows two lines at most.
    "td.w{white-space:normal;overflow-wrap:anywhere}"
    "td.w span{display:-webkit-box;-webkit-line-clamp:2;-webkit-box-orient:vertical;overflow:hidden}"
    ".n{text-align:right;font-variant-numeric:tabular-nums}"
    "tr.me td,tr.me td a{color:#000;background:#30bb30}"
    "tr.unverified td{color:#2f8f2f;font-style:italic}"
    "tr.unverified td.t::after{content:\" \\2717  unproved\";font-size:.8em}"
    "#found{margin:.5rem 0;color:#30bb30}"
    "nav{display:flex;justify-content:space-between;align-items:center;margin:.75rem 0;gap:.5rem}"
    "nav a,nav span.off{padding:.3rem .8rem;border:1px solid #228822;border-radius:4px;text-decoration:none}"
    "nav span.off{color:#1a5a1a;border-color:#0b240b}"
    "footer{margin:1rem 0;text-align:center;font-size:.85rem}"
    "nav.when{justify-content:center;margin:.25rem 0 .5rem}"
    "nav.when a.on{color:#000;background:#30bb30}"
    "td a{text-decoration:none}td a:hover{text-decoration:underline}"
    "td.r a{white-space:nowrap}"
    "#best{margin:.5rem 0;color:#30bb30}"
    "th .s{display:none}"
    "@media (max-width:30rem){td.t span,td.r span,th .l{display:none}th .s{display:inline}tr.unverified td.t::after{content:\" \\2717\"}"
    "th,td{padding:.2rem .15rem}body{font-size:.8rem;padding:.25rem}}"
    "</style>";

// Opens the document and its head; callers add the title and the style, then close the head.
const char* const Head =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";

std::string TitleArt()
{
    return "<h1><a href=\"/\"><img src=\"/zephyrion-title.png\" alt=\"Zephyrion\" width=\"" +
           std::to_string(TitleArtWidth()) + "\" height=\"" + std::to_string(TitleArtHeight()) + "\"></a></h1>";
}

// Appends "&key=value" with the value percent-escaped; the key is written as given.
void AppendQuery(std::string& q, const char* key, const std::string& value)
{
    q += std::string("&") + key + "=" + UrlEscape(value);
}

std::string RecordLink(const TStoredResult& r) { return RecordDownloadPath + std::to_string(r.Id) + ".rec"; }

// Writes one result as a JSON object. Text fields are converted to UTF-8 and escaped, and the date
// is an ISO 8601 UTC string beside the raw seconds. The record and watch addresses are null for a
// result no record proved.
std::string JsonRow(const TStoredResult& r)
{
    return "{\"place\":" + std::to_string(r.Place) + ",\"name\":\"" + JsonEscape(Cp1252ToUtf8(r.Name)) +
           "\",\"score\":" + std::to_string(r.Score) + ",\"country\":\"" + JsonEscape(Cp1252ToUtf8(r.Country)) +
           "\",\"time\":" + std::to_string(r.Time) + ",\"date\":\"" + DateTime(r.Time, "%Y-%m-%dT%H:%M:%SZ") +
           "\",\"verified\":" + (r.Verified ? "true" : "false") + ",\"stage\":" + std::to_string(r.Stage) +
           ",\"frames\":" + std::to_string(r.Frames) +
           ",\"record\":" + (r.Verified ? "\"" + RecordLink(r) + "\"" : std::string("null")) +
           ",\"watch\":" + (r.Verified ? "\"" + JsonEscape(WatchLink(r)) + "\"" : std::string("null")) + "}";
}

// Gives a period's query word; All gives "all", although WorldTableLink leaves that period out of
// addresses.
const char* PeriodName(TPeriod p)
{
    return p == TPeriod::Today ? "today" : p == TPeriod::Week ? "week"
                                                              : "all";
}

} // namespace

// Looks each whole UTF-8 character up in a table built once from Cp1252ToUtf8. Every byte from 1
// to 255 is entered under its UTF-8 form, unless its conversion gives the three-byte sequence
// below. A character not in the table fails the whole conversion. So "é" becomes one byte, while a
// character Windows-1252 lacks, or a zero byte, makes the function return false.
bool Utf8ToCp1252(const std::string& utf8, std::string& out)
{
    static const std::map<std::string, char> Back = [] {
        std::map<std::string, char> m;
        for (int b = 1; b < 256; ++b) {
            const std::string u = Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
            if (u != "\xEF\xBF\xBD")
                m.emplace(u, static_cast<char>(b));
        }
        return m;
    }();
    out.clear();
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<uint8_t>(utf8[i]);
        // Takes the sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2,
        // 1110xxxx gives 3 and 11110xxx gives 4. A continuation or invalid lead byte gives 0 and
        // fails. Continuation bytes are not checked, because only exact table entries are
        // accepted.
        const size_t n = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
        // A sequence cut off by the end of the text also fails.
        if (n == 0 || i + n > utf8.size())
            return false;
        auto it = Back.find(utf8.substr(i, n));
        if (it == Back.end())
            return false;
        out.push_back(it->second);
        i += n;
    }
    return true;
}

std::string JsonEscape(const std::string& utf8)
{
    std::string out;
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (b < 0x20 || c == '<' || c == '>' || c == '&') {
            char hex[8];
            std::snprintf(hex, sizeof(hex), "\\u%04x", b);
            out += hex;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Percent-encodes every byte except ASCII letters, digits and "-_.~", using uppercase hex. A space
// becomes "%20", and "é" in UTF-8 becomes "%C3%A9".
std::string UrlEscape(const std::string& utf8)
{
    static const char* const Hex = "0123456789ABCDEF";
    std::string out;
    for (char c : utf8) {
        const auto b = static_cast<uint8_t>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(Hex[b >> 4]);
            out.push_back(Hex[b & 15]);
        }
    }
    return out;
}

// An empty country or name leaves that filter unset. The page must be a whole decimal number of at
// least 1, and it is capped at WorldMaxPage; any other text keeps the view's default page.
TTableView ReadTableView(const std::string& countryUtf8, const std::string& nameUtf8, const std::string& page,
                         bool unverified)
{
    TTableView view;
    view.Unverified = unverified;
    std::string bytes;
    // Text that Windows-1252 cannot hold was never sent by the game: it
    // matches nothing, so it is kept as bytes that match nothing either.
    if (!countryUtf8.empty())
        view.Country = Utf8ToCp1252(countryUtf8, bytes) ? bytes : "\x01" + countryUtf8;
    if (!nameUtf8.empty())
        view.Name = Utf8ToCp1252(nameUtf8, bytes) ? bytes : "\x01" + nameUtf8;
    char* end = nullptr;
    // Checking that end reached the terminator refuses text such as "3x". An empty string is
    // refused separately, because strtoll stops at once with end already at the terminator.
    const long long p = std::strtoll(page.c_str(), &end, 10);
    if (!page.empty() && *end == 0 && p >= 1)
        view.Page = std::min<long long>(p, WorldMaxPage);
    return view;
}

TPeriod ReadPeriod(const std::string& text)
{
    return text == "today" ? TPeriod::Today : text == "week" ? TPeriod::Week
                                                             : TPeriod::All;
}

// Returns the start of the period in Unix seconds, UTC, or 0 for All. The day number is floored
// for negative times: now = -1 gives day -1, not day 0.
int64_t PeriodStart(TPeriod period, int64_t now)
{
    const int64_t day = (now >= 0 ? now : now - 86399) / 86400;
    if (period == TPeriod::Today)
        return day * 86400;
    if (period == TPeriod::Week) {
        // 1970-01-01 was a Thursday: Monday is three days on.
        const int64_t sinceMonday = ((day + 3) % 7 + 7) % 7;
        return (day - sinceMonday) * 86400;
    }
    return 0;
}

// Groups digits by three from the right with commas and keeps the sign in front: 1234567 becomes
// "1,234,567", -1000 becomes "-1,000" and 999 stays "999".
std::string Thousands(int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out.push_back(',');
        out.push_back(digits[i]);
    }
    return n < 0 ? "-" + out : out;
}

// Frames count at 64 a second and are cut to whole seconds. Under an hour the result is "M:SS";
// from an hour up it is "H:MM:SS". So 7680 frames give "2:00", and 230400 give "1:00:00".
std::string GameLength(uint32_t frames)
{
    const uint32_t seconds = frames / 64;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof(text), "%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    else
        std::snprintf(text, sizeof(text), "%u:%02u", seconds / 60, seconds % 60);
    return text;
}

// A player view loads only that player's latest games and picks the best of them. Any other view
// counts and pages the table from the period's start. A now of 0 means the current clock.
TTableData LoadTable(IScoreStore& store, const TTableView& view, int64_t now)
{
    TTableData data;
    data.View = view;
    const bool provedOnly = !view.Unverified;
    if (view.Player) {
        data.History = store.ResultsOf(*view.Player, PlayerPageSize, provedOnly);
        // The best game has the highest score; among equal scores, the lowest id wins.
        for (const TStoredResult& r : data.History)
            if (!data.Best || r.Score > data.Best->Score || (r.Score == data.Best->Score && r.Id < data.Best->Id))
                data.Best = r;
        // For a player, Total is just the number of history rows, which is at most PlayerPageSize.
        data.Total = static_cast<int64_t>(data.History.size());
        return data;
    }
    data.Since = PeriodStart(view.When, now ? now : static_cast<int64_t>(std::time(nullptr)));
    data.Total = std::max<int64_t>(0, store.CountSince(view.Country, data.Since, provedOnly));
    // Pages rounds up, then is kept between 1 and WorldMaxPage. A total of 0 still gives 1 page;
    // with 25 results a page, 51 results give 3 pages.
    data.Pages = std::clamp<int64_t>((data.Total + WorldPageSize - 1) / WorldPageSize, 1, WorldMaxPage);
    // A name's place is its place of all time; its page is that place's
    // page in the all-time table.
    if (!view.Name.empty())
        data.Found = store.BestOf(view.Name, view.Country, provedOnly);
    data.Page = view.Page;
    // Page 0 means no page was asked for. An all-time view with a found name opens at the page of
    // that name's place: with 25 a page, place 26 is on page 2. Any other view opens at page 1.
    // The page is then kept within 1..Pages.
    if (data.Page == 0)
        data.Page = data.Found && data.Since == 0 ? (data.Found->Place - 1) / WorldPageSize + 1 : 1;
    data.Page = std::clamp<int64_t>(data.Page, 1, data.Pages);
    data.Rows = store.PageSince(view.Country, data.Since, (data.Page - 1) * WorldPageSize, WorldPageSize, provedOnly);
    // The country list offers only countries the listed results come from.
    data.Countries = store.CountriesOf(250, provedOnly);
    return data;
}

// The address always carries prg, show and type. A player view adds only the player and the proof
// choice, dropping period, country, name and page. Default values such as all time, no page and
// proved only are left out, so the plain table's address is the bare base.
std::string WorldTableLink(const TTableView& view)
{
    std::string q = "/cgi/version.pl?prg=Zephyrion&show&type=0";
    if (view.Player) {
        AppendQuery(q, "player", Cp1252ToUtf8(*view.Player));
        if (view.Unverified)
            q += "&unverified=1";
        return q;
    }
    if (view.When != TPeriod::All)
        q += std::string("&when=") + PeriodName(view.When);
    if (view.Country)
        AppendQuery(q, "country", Cp1252ToUtf8(*view.Country));
    if (!view.Name.empty())
        AppendQuery(q, "name", Cp1252ToUtf8(view.Name));
    if (view.Page > 0)
        q += "&page=" + std::to_string(view.Page);
    if (view.Unverified)
        q += "&unverified=1";
    return q;
}

namespace {

// Links to one player's history, keeping the current proof choice and nothing else.
std::string PlayerLink(const TTableView& from, const std::string& name)
{
    TTableView v;
    v.Player = name;
    v.Unverified = from.Unverified;
    return HtmlEscape(WorldTableLink(v));
}

std::string ShownName(const std::string& name) { return name.empty() ? std::string("Anonymous") : Text(name); }

// A result's cells from the score on: score, stage, length, country, date,
// the record's download.
std::string ResultCells(const TStoredResult& r)
{
    // Stage and length are shown only for a proved result with frames, and a dash otherwise; the
    // watch and download links need only Verified.
    const bool proved = r.Verified && r.Frames > 0;
    std::string cells = "<td class=\"n\">" + Thousands(r.Score) + "</td><td class=\"n\">" +
                        (proved ? std::to_string(r.Stage) : std::string("&ndash;")) + "</td><td class=\"n s\">" +
                        (proved ? GameLength(r.Frames) : std::string("&ndash;")) + "</td><td class=\"w\">" +
                        (r.Country.empty() ? std::string()
                                           : "<span title=\"" + Text(r.Country) + "\">" + Text(r.Country) + "</span>") +
                        "</td><td class=\"t\"><time datetime=\"" + DateTime(r.Time, "%Y-%m-%dT%H:%M:%SZ") +
                        "\"><span class=\"y\">" + DateTime(r.Time, "%Y-") + "</span>" + DateTime(r.Time, "%m-%d") +
                        "<span> " + DateTime(r.Time, "%H:%M") +
                        "</span></time></td><td class=\"r\">";
    if (r.Verified)
        cells += "<a class=\"watch\" href=\"" + HtmlEscape(WatchLink(r)) +
                 "\" title=\"watch this game\">&#9654;<span> Watch</span></a> <a href=\"" + RecordLink(r) +
                 "\" download=\"zephyrion-" + std::to_string(r.Id) +
                 ".zrec\" title=\"download the record of this game\">&#8595;<span> record</span></a>";
    return cells + "</td>";
}

// (On a phone's width the heads lose the words in their spans.)
const char* const PlaceHead = "<th class=\"n\" title=\"place\"><span class=\"l\">Place</span><span class=\"s\">#</span></th>";
const char* const ResultHeads = "<th class=\"n\">Score</th><th class=\"n\" title=\"the stage the game reached\">Stage</th>"
                                "<th class=\"n s\" title=\"the game's length\">Length</th><th>Country</th>"
                                "<th>Date<span class=\"l\"> (UTC)</span></th><th title=\"the game's record\">"
                                "<span class=\"l\">Record</span><span class=\"s\">&#8595;</span></th>";

// The class list is "me", "unverified" or "me unverified". The marked row also gets the id="me"
// that #me links jump to, and an unproved row gets a tooltip. A proved row that is not marked gets
// no attributes at all.
std::string RowAttributes(const TStoredResult& r, bool me)
{
    const std::string classes = std::string(me ? "me" : "") + (me && !r.Verified ? " " : "") +
                                (r.Verified ? "" : "unverified");
    return (classes.empty() ? std::string() : " class=\"" + classes + "\"") + (me ? " id=\"me\"" : "") +
           (r.Verified ? "" : " title=\"not proved by a game record\"");
}

std::string PlayerPage(const TTableData& data)
{
    const TTableView& view = data.View;
    const std::string name = ShownName(*view.Player);
    std::string page = std::string(Head) + "<title>" + name + " - Zephyrion world high scores</title>" + PageStyle +
                       "</head><body><header>" + TitleArt() + "<h2 id=\"player\">" + name + "</h2></header>\n";
    // The back link opens the world table searching for this player's name with the same proof
    // choice, and #me jumps to the marked row.
    TTableView table;
    table.Unverified = view.Unverified;
    table.Name = *view.Player;
    page += "<nav class=\"pages\"><a id=\"back\" href=\"" + HtmlEscape(WorldTableLink(table)) +
            "#me\">&#8249; World table</a></nav>\n";
    if (data.Best) {
        const TStoredResult& b = *data.Best;
        page += "<p id=\"best\">Best game: " + Thousands(b.Score) + " points, " + Ordinal(b.Place) + " place" +
                (b.Verified && b.Frames > 0
                     ? ", stage " + std::to_string(b.Stage) + " after " + GameLength(b.Frames)
                     : std::string()) +
                ", " + DateTime(b.Time, "%Y-%m-%d") + ".</p>\n";
    } else {
        page += "<p id=\"best\">No result under the name " + name + ".</p>\n";
    }
    page += "<table id=\"history\"><thead><tr>" + std::string(PlaceHead) + ResultHeads +
            "</tr></thead><tbody>\n";
    for (const TStoredResult& r : data.History) {
        // The best game's row is the one marked "me".
        const bool best = data.Best && data.Best->Id == r.Id;
        page += "<tr" + RowAttributes(r, best) + "><td class=\"n\">" + Thousands(r.Place) + "</td>" + ResultCells(r) +
                "</tr>\n";
    }
    // History holds at most PlayerPageSize games, so when that size is reached older games may be
    // left out.
    page += "</tbody></table>\n<footer>" + Thousands(data.Total) + (data.Total == 1 ? " game" : " games") +
            (data.Total >= PlayerPageSize ? " (the latest)" : "") +
            " &middot; <a href=\"/\">Home</a></footer></body></html>\n";
    return page;
}

} // namespace

std::string RenderTableHtml(const TTableData& data)
{
    const TTableView& view = data.View;
    // A player view gets its own page; the rest of this builds the world table.
    if (view.Player)
        return PlayerPage(data);
    std::string page = std::string(Head) + "<title>Zephyrion world high scores</title>" + PageStyle +
                       "</head><body><header>" + TitleArt() + "<h2>World high scores</h2></header>\n";

    // The time filters keep the country and the proof choice.
    page += "<nav class=\"pages when\">";
    for (const auto& [period, label] : {std::pair{TPeriod::Today, "Today"}, std::pair{TPeriod::Week, "This week"},
                                        std::pair{TPeriod::All, "All time"}}) {
        // Each period link copies the view but drops the page and the name, so switching period
        // opens page 1 of the new period.
        TTableView v = view;
        v.When = period;
        v.Page = 0;
        v.Name.clear();
        page += "<a id=\"when-" + std::string(PeriodName(period)) + "\" href=\"" + HtmlEscape(WorldTableLink(v)) +
                "\"" + (period == view.When ? " class=\"on\"" : "") + ">" + label + "</a>";
    }
    page += "</nav>\n";

    // The filter and the name search: a plain form, so it works without
    // scripts; the browser keeps the action's #me, so a found name's row is
    // scrolled into view.
    page += "<form id=\"filter\" method=\"get\" action=\"/cgi/version.pl#me\">"
            "<input type=\"hidden\" name=\"prg\" value=\"Zephyrion\">"
            "<input type=\"hidden\" name=\"show\" value=\"\">"
            "<input type=\"hidden\" name=\"type\" value=\"0\">";
    // The period and the proof choice travel as hidden fields, so submitting the form changes only
    // the country and the name.
    if (view.When != TPeriod::All)
        page += std::string("<input type=\"hidden\" name=\"when\" value=\"") + PeriodName(view.When) + "\">";
    if (view.Unverified)
        page += "<input type=\"hidden\" name=\"unverified\" value=\"1\">";
    page += "<label>Country<select name=\"country\"><option value=\"\">All countries</option>";
    // A selected country missing from the store's list is appended, so the list still shows it as
    // chosen.
    std::vector<std::string> countries = data.Countries;
    if (view.Country && std::find(countries.begin(), countries.end(), *view.Country) == countries.end())
        countries.push_back(*view.Country);
    for (const std::string& c : countries)
        page += "<option value=\"" + Text(c) + "\"" + (view.Country && *view.Country == c ? " selected" : "") + ">" +
                Text(c) + "</option>";
    page += "</select></label><label>Player<input type=\"search\" name=\"name\" maxlength=\"10\" value=\"" +
            Text(view.Name) + "\" placeholder=\"your name\"></label><button type=\"submit\">Show</button></form>\n";

    if (!view.Name.empty()) {
        // Found's place is its all-time place, so a day or week view says "of all time".
        if (data.Found)
            page += "<p id=\"found\"><a href=\"" + PlayerLink(view, data.Found->Name) + "\">" +
                    ShownName(data.Found->Name) + "</a> is in " + Ordinal(data.Found->Place) + " place" +
                    (data.Since ? " of all time" : "") + " with " + Thousands(data.Found->Score) +
                    (view.Country ? " in " + Text(*view.Country) : std::string()) + ".</p>\n";
        else
            page += "<p id=\"found\">No result under the name " + Text(view.Name) + ".</p>\n";
    }

    page += "<table id=\"scores\"><thead><tr>" + std::string(PlaceHead) + "<th>Name</th>" + ResultHeads +
            "</tr></thead><tbody>\n";
    for (const TStoredResult& r : data.Rows) {
        // The searched name's best result is marked wherever it appears on this page.
        const bool me = data.Found && data.Found->Id == r.Id;
        // A result its game's record has not proved is marked (the page shows
        // such results only when asked to).
        page += "<tr" + RowAttributes(r, me) + "><td class=\"n\">" + Thousands(r.Place) + "</td><td><a href=\"" +
                PlayerLink(view, r.Name) + "\">" + ShownName(r.Name) + "</a></td>" + ResultCells(r) + "</tr>\n";
    }
    if (data.Rows.empty())
        page += "<tr><td colspan=\"8\">No results yet.</td></tr>\n";
    page += "</tbody></table>\n<nav class=\"pages\">";

    TTableView other = view;
    other.Name.clear(); // paging walks the table; the name's row stays marked only on its own page
    // "Better" is the previous page, with higher scores; at either end the link becomes a
    // greyed-out span.
    if (data.Page > 1) {
        other.Page = data.Page - 1;
        page += "<a rel=\"prev\" href=\"" + HtmlEscape(WorldTableLink(other)) + "\">&#8249; Better</a>";
    } else {
        page += "<span class=\"off\">&#8249; Better</span>";
    }
    page += "<span id=\"pageno\">Page " + Thousands(data.Page) + " of " + Thousands(data.Pages) + "</span>";
    if (data.Page < data.Pages) {
        other.Page = data.Page + 1;
        page += "<a rel=\"next\" href=\"" + HtmlEscape(WorldTableLink(other)) + "\">Next &#8250;</a>";
    } else {
        page += "<span class=\"off\">Next &#8250;</span>";
    }
    page += "</nav>\n";

    // The JSON address repeats the current page, period, country and proof choice, but not the
    // name search.
    std::string json = "/scores.json?page=" + std::to_string(data.Page);
    if (view.When != TPeriod::All)
        json += std::string("&when=") + PeriodName(view.When);
    if (view.Country)
        AppendQuery(json, "country", Cp1252ToUtf8(*view.Country));
    if (view.Unverified)
        json += "&unverified=1";
    // The proof toggle flips Unverified and resets the page to 0, keeping the name, so the found
    // row's page is worked out again.
    TTableView toggled = view;
    toggled.Unverified = !view.Unverified;
    toggled.Page = 0;
    page += "<footer>" + Thousands(data.Total) + (data.Total == 1 ? " result" : " results") +
            (view.Unverified ? " (marked: not proved by a game record)" : " proved by their game records") +
            " &middot; <a id=\"proof\" href=\"" + HtmlEscape(WorldTableLink(toggled)) + "\">" +
            (view.Unverified ? "Proved results only" : "Show unproved results too") + "</a>" +
            " &middot; <a href=\"/\">Home</a> &middot; <a href=\"" + HtmlEscape(json) +
            "\">JSON</a></footer></body></html>\n";
    return page;
}

// A player view gives the player, the best game and the history. Any other view gives the page
// counters, the filters and the period start, then "found" only when a name was searched, then the
// rows. Rows are separated by ",\n".
std::string RenderTableJson(const TTableData& data)
{
    const TTableView& view = data.View;
    if (view.Player) {
        std::string out = "{\"player\":\"" + JsonEscape(Cp1252ToUtf8(*view.Player)) +
                          "\",\"unverified\":" + (view.Unverified ? "true" : "false") +
                          ",\"best\":" + (data.Best ? JsonRow(*data.Best) : std::string("null")) + ",\"results\":[";
        for (size_t i = 0; i < data.History.size(); ++i)
            out += (i ? ",\n" : "\n") + JsonRow(data.History[i]);
        return out + "]}\n";
    }
    std::string out = "{\"total\":" + std::to_string(data.Total) + ",\"page\":" + std::to_string(data.Page) +
                      ",\"pages\":" + std::to_string(data.Pages) + ",\"pageSize\":" + std::to_string(WorldPageSize) +
                      ",\"country\":" +
                      (view.Country ? "\"" + JsonEscape(Cp1252ToUtf8(*view.Country)) + "\"" : std::string("null")) +
                      ",\"unverified\":" + (view.Unverified ? "true" : "false") + ",\"when\":\"" +
                      PeriodName(view.When) + "\",\"since\":" + std::to_string(data.Since);
    if (!view.Name.empty())
        out += ",\"found\":" + (data.Found ? JsonRow(*data.Found) : std::string("null"));
    out += ",\"results\":[";
    for (size_t i = 0; i < data.Rows.size(); ++i)
        out += (i ? ",\n" : "\n") + JsonRow(data.Rows[i]);
    out += "]}\n";
    return out;
}

// Builds a fixed home page that links to the default table address.
std::string RenderHomePage()
{
    return std::string(Head) + "<title>Zephyrion</title>" + PageStyle + "</head><body><header>" + TitleArt() +
           "<h2>A vertically scrolling space shooter</h2></header>"
           "<p>Fly a warship over two star fields, shoot the formations, the asteroids and a command ship every "
           "third stage, and send your best games to the world table. Version 2.0.</p>"
           "<p><a href=\"/cgi/version.pl?prg=Zephyrion&amp;show&amp;type=0\">World high scores</a></p>"
           "</body></html>\n";
}

} // namespace scores
