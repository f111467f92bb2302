// Watching a proved game in the browser: the page of one result (/watch/ID)
// and the viewer's files (/viewer/RULES/HASH/FILE). A viewer is the game's
// engine built for one version of the rules (web/); the server keeps a
// folder of them, one per rules version (<viewers>/<rules>/, each with a
// "stamp" naming its rules and the hash of its files), and serves each
// record the viewer of the rules it was played and proved under (the record
// names them; the server proves only records of its own rules, so that is
// the version that proved it). A record of rules no viewer here plays gets a
// page that says so.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ScoreStore.h"

namespace scores {

constexpr const char* WatchPath = "/watch/";
constexpr const char* ViewerPath = "/viewer/";
// The whole game in the browser: its page, whose files are staged beside
// the viewer of the server's own rules.
constexpr const char* PlayPath = "/play";

// The watch page's address for a proved result (the player's name, in the
// game's code page, ties the address to the row it was made for).
std::string WatchLink(const TStoredResult& result);

// A file to send: its bytes, type and how it is encoded.
struct TStaticFile {
    std::string Body;
    std::string Type;
    bool Gzip = false;
};

class TViewers {
public:
    explicit TViewers(std::string folder) : Folder(std::move(folder)) {}
    // The hash of the viewer of these rules ("" when there is none).
    std::string HashOf(uint32_t rules);
    // The game's own files are staged beside the viewer of these rules.
    bool HasGame(uint32_t rules);
    // /viewer/RULES/HASH/FILE, gzip-encoded when the client takes it.
    std::optional<TStaticFile> File(const std::string& path, bool gzip);

private:
    std::string Folder;
    std::mutex Lock;
    std::map<std::string, std::string> Cache; // file path: bytes
    std::map<uint32_t, bool> Games;           // rules: the game is staged
    bool Read(const std::string& path, std::string& out);
};

struct TWatchAnswer {
    int Status = 200;
    std::string Body; // the page
};
// /watch/ID?player=NAME: who played, the score, the date and "verified",
// and the viewer, or a message why the game cannot be watched here.
TWatchAnswer RenderWatchPage(IScoreStore& store, TViewers& viewers, const std::string& path,
                             const std::string& playerUtf8);

// /play: the game of these rules (the server's own) in the page, or a page
// that says the game is not on this server.
TWatchAnswer RenderPlayPage(TViewers& viewers, uint32_t rules);

} // namespace scores
