// Sending a finished game's result to the publisher's score server: a version
// request whose fifth field is a one-time value, then the result itself as a
// 32-symbol text in the query of a second request; to a server that says it
// takes them, the game's record after them.
#include "services/WebScores.h"

#include <cstdlib>

#include "platform/Platform.h"
#include "record/GameRecord.h"
#include "services/Options.h"

#ifndef ZEPHYRION_SCORE_SERVER
#define ZEPHYRION_SCORE_SERVER "http://127.0.0.1:8077"
#endif
#ifndef ZEPHYRION_WEBSITE
#define ZEPHYRION_WEBSITE ZEPHYRION_SCORE_SERVER "/"
#endif

const char* const Base32Alphabet = "ABCDEFGHJKLMNPQRSTUVWXY123456789";
const char ScoreKeyLetter = 'Z';

namespace {
// ZEPHYRION_SCORE_SERVER in the environment points a player's game at another
// server (a private one, a test's).
std::string FirstRoot()
{
    const char* root = std::getenv("ZEPHYRION_SCORE_SERVER");
    return root && *root ? root : ZEPHYRION_SCORE_SERVER;
}
} // namespace

std::string ScoreServerAddress = FirstRoot();

std::string ScoreServerRoot() { return ScoreServerAddress; }
std::string WebSiteAddress() { return ZEPHYRION_WEBSITE; }
std::string VersionRequestAddress() { return ScoreServerRoot() + "/cgi/version.pl?version&prg=Zephyrion"; }
std::string SubmissionAddress(const std::string& encoded)
{
    return ScoreServerRoot() + "/cgi/version.pl?hs&prg=Zephyrion&inf=" + encoded;
}
std::string RecordAddress() { return ScoreServerRoot() + "/cgi/record.pl"; }
std::string WorldTableAddress() { return ScoreServerRoot() + "/cgi/version.pl?prg=Zephyrion&show&type=0"; }

namespace {
// The code points of the Windows-1252 bytes 0x80..0x9F (the five it leaves
// unassigned stay the control code of the same number).
constexpr uint16_t Cp1252High[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Percent-escaped UTF-8 of a Windows-1252 text, for a query value.
std::string QueryValue(const std::string& cp1252)
{
    static const char* const Hex = "0123456789ABCDEF";
    std::string utf8;
    for (char c : cp1252) {
        const auto b = static_cast<uint8_t>(c);
        const uint32_t u = b >= 0x80 && b < 0xA0 ? Cp1252High[b - 0x80] : b;
        if (u < 0x80) {
            utf8.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | u >> 6));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | u >> 12));
            utf8.push_back(static_cast<char>(0x80 | (u >> 6 & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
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
} // namespace

std::string WorldTableAddress(const std::string& name)
{
    // The page marks the name's row and the browser scrolls to it (#me).
    return name.empty() ? WorldTableAddress() : WorldTableAddress() + "&name=" + QueryValue(name) + "#me";
}

std::string BytesToBits(const std::string& text)
{
    std::string bits;
    bits.reserve(text.size() * 8);
    for (char c : text) {
        const uint8_t byte = static_cast<uint8_t>(c);
        for (int bit = 7; bit >= 0; --bit)
            bits.push_back((byte >> bit) & 1 ? '1' : '0');
    }
    return bits;
}

std::string BitsToBase32(const std::string& bits)
{
    // Leading zeros make the bit count a multiple of 5; a padded payload
    // already has a multiple of 40 bits.
    const std::string padded = std::string((5 - bits.size() % 5) % 5, '0') + bits;
    std::string symbols;
    symbols.reserve(padded.size() / 5);
    for (size_t i = 0; i < padded.size(); i += 5) {
        int value = 0;
        for (size_t k = 0; k < 5; ++k)
            value = value * 2 + (padded[i + k] != '0' ? 1 : 0);
        symbols.push_back(Base32Alphabet[value]);
    }
    return symbols;
}

std::string VersionToken(const std::string& response)
{
    // Five splits at '|'; a split that finds no '|' gives an empty field and
    // leaves the rest as it was.
    std::string rest = response;
    std::string field;
    for (int split = 0; split < 5; ++split) {
        const size_t bar = rest.find('|');
        if (bar == std::string::npos) {
            field.clear();
            continue;
        }
        field = rest.substr(0, bar);
        rest = rest.substr(bar + 1);
    }
    return field;
}

bool TakesRecords(const std::string& response)
{
    size_t at = 0;
    for (int bar = 0; bar < 5; ++bar) {
        at = response.find('|', at);
        if (at == std::string::npos)
            return false;
        ++at;
    }
    const size_t end = response.find('|', at);
    return end != std::string::npos && response.compare(at, end - at, "records") == 0;
}

std::string BuildPayload(const std::string& name, int32_t score, const std::string& token,
                         const std::string& country)
{
    // The values go in unescaped, exactly as the server's owner expects them.
    std::string payload = "type=0|name=" + name + "|score=" + std::to_string(score) + "|key=" +
                          std::string(1, ScoreKeyLetter) + "|p=" + token + "|add=" + country + "|z=";
    while (payload.size() % 5 != 0)
        payload.push_back('0');
    return payload;
}

namespace {
// A busy server (its queue full, too many at once) or a lost connection gets
// the record again a little later.
void PostRecord(IHttpClient& http, const std::string& bytes)
{
    std::string ignored;
    const uint32_t start = GetTickCount();
    uint32_t wait = RecordFirstWaitMs;
    for (int tries = 1; !http.Post(RecordAddress(), bytes, ignored) && tries < RecordTries; ++tries) {
        if (GetTickCount() - start + wait > RecordSendingMs)
            break;
        Sleep(wait);
        wait *= 2;
    }
}
} // namespace

bool SendResult(const std::string& name, int32_t score, const std::vector<uint8_t>& record)
{
    IHttpClient* http = Platform.Http;
    std::string response;
    if (!http || !http->Get(VersionRequestAddress(), response))
        return false;
    const std::string payload = BuildPayload(name, score, VersionToken(response), GameOptions.Country);
    // The server's verdict on the result is not shown: success or not, the
    // player sees the local table next.
    std::string ignored;
    const bool stored = http->Get(SubmissionAddress(BitsToBase32(BytesToBits(payload))), ignored);
    // The proof of the result: the record of the game that scored it, when
    // the server takes records (an old server is never sent a third request).
    record::TGameRecord game;
    if (stored && TakesRecords(response) && !record.empty() &&
        record::DecodeRecord(record, game) == record::TReadStatus::Ok && game.End.Score == score)
        PostRecord(*http, std::string(record.begin(), record.end()));
    return true;
}
