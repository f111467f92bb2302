/*
 * Serves a proved game for watching in the browser. RenderWatchPage checks the /watch/ID address
 * and its player name against the score store, then decodes the stored record to learn its rules.
 * It asks TViewers for the hash of the viewer built for those rules, and the page it returns loads
 * the viewer script from /viewer/RULES/HASH/. TViewers::File later answers those requests from the
 * viewer folder, checking the hash against the same stamp file. Both paths share TViewers' cache
 * of file bytes, which Read fills under its mutex.
 */
#include "WatchPage.h"

#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

#include "ScoreCodec.h"
#include "WorldTable.h"
#include "record/GameRecord.h"

namespace scores {

namespace {

// Escapes the five characters that are markup in HTML text and quoted attributes; every other
// byte, UTF-8 sequences included, is copied unchanged, so "a<b" becomes "a&lt;b".
std::string Html(const std::string& utf8)
{
    std::string out;
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Accepts a hash or file name taken from a stamp or an address only if it has 1 to 64 characters
// from lowercase letters, digits, '.' and '-', and does not start with '.'. With no '/' allowed it
// names one entry of its folder, and names such as ".." are refused.
bool SafeName(const std::string& s)
{
    if (s.empty() || s.size() > 64 || s[0] == '.')
        return false;
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            return false;
    return true;
}

// Picks the content type by file-name suffix; a name with none of these endings is sent as
// application/octet-stream.
std::string TypeOf(const std::string& name)
{
    const auto ends = [&](const char* e) {
        const std::string x = e;
        return name.size() >= x.size() && name.compare(name.size() - x.size(), x.size(), x) == 0;
    };
    if (ends(".js"))
        return "text/javascript; charset=utf-8";
    if (ends(".wasm"))
        return "application/wasm";
    if (ends(".wav"))
        return "audio/wav";
    if (ends(".ogg"))
        return "audio/ogg";
    if (ends(".css"))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

const char* const Style =
    "<style>"
    "@font-face{font-family:Play;src:url(/zephyrion-play.ttf)}"
    "html{background:#000;color:#cfe;font:16px/1.4 'Play',sans-serif}"
    "body{margin:0 auto;max-width:1100px;padding:8px;box-sizing:border-box}"
    "a{color:#8f8}h1{font-size:1.3em;margin:0 0 4px;overflow-wrap:anywhere}"
    "header p{margin:0 0 8px}.v{color:#0f0;border:1px solid #0f0;border-radius:3px;padding:0 4px}"
    "#stage{position:relative;width:min(100%,calc((100vh - 150px)*4/3));min-width:240px;margin:0 auto}"
    "#screen{display:block;width:100%;aspect-ratio:4/3;image-rendering:pixelated;image-rendering:crisp-edges;"
    "background:#000;touch-action:manipulation}"
    "#message{position:absolute;inset:0;display:flex;align-items:center;justify-content:center;text-align:center;"
    "padding:1em;background:#000c;color:#fc8;font-size:1.1em}#message[hidden]{display:none}"
    "#controls{display:flex;flex-wrap:wrap;gap:6px;align-items:center;justify-content:center;margin:8px auto;"
    "max-width:800px}"
    "#controls button{min-width:44px;min-height:40px;background:#122;color:#cfe;border:1px solid #4a6;"
    "border-radius:4px;font:inherit}"
    "#timeline{flex:1 1 100%;min-height:32px;accent-color:#0f0}#clock,#speed,#status{white-space:nowrap}"
    ".failed #controls{opacity:.4;pointer-events:none}"
    "</style>";

// The title is escaped here but the body is inserted as given, so callers escape their own text.
std::string Page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html><html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>" +
           Html(title) + "</title>" + Style + "</head><body>" + body + "</body></html>\n";
}

// Builds a page holding one escaped line of text and a link back to the world table.
std::string MessagePage(const std::string& title, const std::string& text)
{
    return Page(title, "<header><h1>" + Html(title) + "</h1></header><p id=\"message\" style=\"position:static\">" +
                           Html(text) + "</p><p><a href=\"/\">The world table</a></p>");
}

// Formats Unix seconds as "YYYY-MM-DD HH:MM" in UTC; for example, 86400 gives "1970-01-02 00:00".
std::string Date(int64_t t)
{
    const std::time_t s = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M", &tm);
    return buffer;
}

} // namespace

// The stored name is in the game's code page, so it is converted to UTF-8 and then
// percent-escaped; RenderWatchPage converts it back and must find the same bytes. Id 42 with the
// name "Ann B" gives WatchPath + "42?player=Ann%20B".
std::string WatchLink(const TStoredResult& result)
{
    return std::string(WatchPath) + std::to_string(result.Id) + "?player=" + UrlEscape(Cp1252ToUtf8(result.Name));
}

// Takes the bytes from the cache when this path was read before. A file found on disk stays cached
// for the object's lifetime, so later changes to it are not seen. A missing file is not cached and
// is looked for again on the next call. The mutex is held over the disk read too, so all reads run
// one at a time.
bool TViewers::Read(const std::string& path, std::string& out)
{
    std::lock_guard<std::mutex> guard(Lock);
    const auto hit = Cache.find(path);
    if (hit != Cache.end()) {
        out = hit->second;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    Cache[path] = out;
    return true;
}

// Returns "" when no folder is set. The stamp's number must equal the rules asked for, trailing CR
// and LF are dropped, and the hash must pass SafeName. For rules 7, a stamp of "7 ab12\n" yields
// "ab12", while "8 ab12" or a stamp with no space yields "".
std::string TViewers::HashOf(uint32_t rules)
{
    if (Folder.empty())
        return "";
    std::string stamp;
    if (!Read(Folder + "/" + std::to_string(rules) + "/stamp", stamp))
        return "";
    // "RULES HASH"
    const size_t space = stamp.find(' ');
    if (space == std::string::npos || stamp.substr(0, space) != std::to_string(rules))
        return "";
    std::string hash = stamp.substr(space + 1);
    while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
        hash.pop_back();
    return SafeName(hash) ? hash : "";
}

std::optional<TStaticFile> TViewers::File(const std::string& path, bool gzip)
{
    // RULES/HASH/FILE
    const std::string rest = path.substr(std::string(ViewerPath).size());
    // The part after ViewerPath is split at its first two slashes. Everything after the second
    // slash is the name, so a name holding a further slash fails SafeName.
    const size_t a = rest.find('/'), b = a == std::string::npos ? a : rest.find('/', a + 1);
    if (b == std::string::npos)
        return std::nullopt;
    const std::string rules = rest.substr(0, a), hash = rest.substr(a + 1, b - a - 1), name = rest.substr(b + 1);
    // Rules must be 1 to 9 digits, which always fit uint32_t after stoul. The stamp file itself is
    // never served. The hash in the address must equal the one the stamp gives now, so an address
    // built for another viewer build is refused.
    if (rules.empty() || rules.size() > 9 || rules.find_first_not_of("0123456789") != std::string::npos ||
        !SafeName(name) || name == "stamp" || hash != HashOf(static_cast<uint32_t>(std::stoul(rules))))
        return std::nullopt;
    const std::string file = Folder + "/" + rules + "/" + name;
    TStaticFile f;
    // The type comes from the plain name even when the gzip copy is sent; Gzip tells the caller to
    // mark the encoding.
    f.Type = TypeOf(name);
    // When the client takes gzip, a precompressed FILE.gz beside the file is preferred; without
    // one, the plain file is read.
    if (gzip && Read(file + ".gz", f.Body)) {
        f.Gzip = true;
        return f;
    }
    if (!Read(file, f.Body))
        return std::nullopt;
    return f;
}

// Every refusal is a 404 message page. A found result whose record is damaged, or whose rules have
// no viewer here, still gets status 200 with its header and a message in place of the viewer.
TWatchAnswer RenderWatchPage(IScoreStore& store, TViewers& viewers, const std::string& path,
                             const std::string& playerUtf8)
{
    TWatchAnswer a;
    const std::string digits = path.substr(std::string(WatchPath).size());
    std::string name;
    // The ID is capped at 18 digits, so stoll cannot overflow int64_t. A player name that
    // Windows-1252 cannot hold could match no stored name, so it is refused here.
    if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos ||
        !Utf8ToCp1252(playerUtf8, name)) {
        a.Status = 404;
        a.Body = MessagePage("No such game", "There is no proved game at this address.");
        return a;
    }
    const int64_t id = std::stoll(digits);
    // The player's name in the address must be the result's own.
    std::optional<TStoredResult> found = store.ProvedResult(id);
    if (found && found->Name != name)
        found.reset();
    // The record is fetched only for a result that passed both checks.
    const std::optional<std::string> bytes = found ? store.RecordOf(id) : std::nullopt;
    if (!found || !bytes) {
        a.Status = 404;
        a.Body = MessagePage("No such game", "There is no proved game of this player at this address.");
        return a;
    }
    const TStoredResult& r = *found;
    const std::string who = r.Name.empty() ? std::string("Anonymous") : Cp1252ToUtf8(r.Name);
    const std::string title = who + " - " + Thousands(r.Score) + " points - Zephyrion";
    std::string header = "<header><h1>" + Html(who) + "</h1><p><b>" + Thousands(r.Score) +
                         "</b> points &middot; stage " + std::to_string(r.Stage) + " &middot; <time>" +
                         Date(r.Time) + " UTC</time> &middot; <span class=\"v\">verified</span> &middot; " +
                         "<a href=\"" + Html(std::string(RecordDownloadPath) + std::to_string(id)) +
                         ".rec\">record</a> &middot; <a href=\"/\">world table</a></p></header>";
    // The record is decoded only to learn the rules it names, which select the viewer.
    record::TGameRecord game;
    const std::vector<uint8_t> raw(bytes->begin(), bytes->end());
    if (record::DecodeRecord(raw, game) != record::TReadStatus::Ok) {
        a.Body = Page(title, header + "<p id=\"message\" style=\"position:static\">The record of this game is damaged "
                                      "and cannot be watched.</p>");
        return a;
    }
    const std::string hash = viewers.HashOf(game.Rules);
    if (hash.empty()) {
        a.Body = Page(title, header + "<p id=\"message\" style=\"position:static\">This game was played under rules " +
                                 std::to_string(game.Rules) +
                                 ", and this server has no viewer for them: it cannot be watched here. "
                                 "Its record can still be downloaded.</p>");
        return a;
    }
    // The base is ViewerPath followed by RULES/HASH/, for example "/viewer/7/ab12/". The script is
    // loaded from it, and the page hands it to the viewer in data-base, together with the sound
    // and music file names and the record's download address.
    const std::string base = std::string(ViewerPath) + std::to_string(game.Rules) + "/" + hash + "/";
    a.Body = Page(
        title,
        "<main id=\"viewer\" data-base=\"" + Html(base) +
            "\" data-sounds=\"effect-0.wav,effect-1.wav,effect-2.wav,effect-3.wav,effect-4.wav,effect-5.wav,"
            "effect-6.wav\" data-music=\"music-2.ogg,music-1.ogg\" data-record=\"" +
            Html(std::string(RecordDownloadPath) + std::to_string(id) + ".rec") + "\">" + header +
            "<div id=\"stage\"><canvas id=\"screen\" width=\"800\" height=\"600\"></canvas>"
            "<div id=\"message\" role=\"alert\" hidden></div></div>"
            "<div id=\"controls\">"
            "<button data-act=\"restart\" title=\"back to the start (Home)\">&#x21E4;</button>"
            "<button data-act=\"back\" title=\"10 s back (Left)\">&minus;10 s</button>"
            "<button id=\"pause\" data-act=\"pause\" title=\"pause (Space)\">&#x275A;&#x275A;</button>"
            "<button data-act=\"step\" title=\"one frame forward (S)\">+1</button>"
            "<button data-act=\"forward\" title=\"10 s forward (Right)\">+10 s</button>"
            "<button data-act=\"slower\" title=\"slower (Down)\">&minus;</button><span id=\"speed\">1&times;</span>"
            "<button data-act=\"faster\" title=\"faster (Up)\">+</button>"
            "<span id=\"clock\">0:00</span><span id=\"status\"></span>"
            "<input id=\"timeline\" type=\"range\" min=\"2\" max=\"2\" value=\"2\" aria-label=\"where in the game\">"
            "</div></main><script src=\"" +
            Html(base) + "viewer.js\"></script>");
    return a;
}

} // namespace scores
