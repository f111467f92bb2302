// Sending a finished game's result to the score server.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern const char* const Base32Alphabet; // "ABCDEFGHJKLMNPQRSTUVWXY123456789"
extern const char ScoreKeyLetter;        // 'Z'

std::string ScoreServerRoot(); // build setting ZEPHYRION_SCORE_SERVER
// The root in use: the build setting, unless a test points it at its own server.
extern std::string ScoreServerAddress;
std::string WebSiteAddress(); // build setting ZEPHYRION_WEBSITE
std::string VersionRequestAddress();
std::string SubmissionAddress(const std::string& encoded);
std::string WorldTableAddress();
// The world table at the player's own row: the name (Windows-1252) as UTF-8
// in the query; an empty name gives the table's first page.
std::string WorldTableAddress(const std::string& name);

std::string BytesToBits(const std::string& text);
std::string BitsToBase32(const std::string& bits);
// The fifth field of a version response ('|'-separated), empty with fewer than five '|'.
std::string VersionToken(const std::string& response);
// The server says it takes game records: the sixth field is "records".
bool TakesRecords(const std::string& response);
std::string RecordAddress();
// The padded plain payload for a result.
std::string BuildPayload(const std::string& name, int32_t score, const std::string& token,
                         const std::string& country);
// A record the server refused or could not take is sent again, up to
// RecordTries times in all, after waits of RecordFirstWaitMs, then twice as
// long each time; no wait starts once RecordSendingMs (the time the game
// gives one request) have gone since the first try.
constexpr int RecordTries = 4;
constexpr uint32_t RecordFirstWaitMs = 500;
constexpr uint32_t RecordSendingMs = 15000;
// Both requests, and the record of the game that scored it after them when
// the server takes records and the record ends with this score (empty: no
// record). False when the server could not be reached (the player is asked to
// try again); true when the result went out, whatever the server made of it
// (the local table is shown next).
bool SendResult(const std::string& name, int32_t score, const std::vector<uint8_t>& record);
