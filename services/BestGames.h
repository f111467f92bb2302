// The records of the games in the local table of ten. A game that enters the
// table with its record keeps it in a file of its own in the folder
// "BestGames" beside "Config.cfg"; the file goes when its entry leaves the
// table or the table is cleared. "Config.cfg" keeps its layout: which entry
// owns which file is written in the folder's own "Table", next to the records.
//
// Entries move when a new one enters, so a file is never named after its
// place: each record keeps the name it was given ("Game-<n>.rec") for as long
// as it stays, and "Table" lists the whole table (name, score and record file
// of each place). A save runs in an order that a crash at any moment cannot
// confuse:
//   1. the new record goes into a file of a new name;
//   2. "Table" lists the table that is on disk and the one about to be;
//   3. "Config.cfg" is replaced (the moment the new table counts);
//   4. "Table" lists the new table alone, and the files no entry owns go.
// Every file is replaced by write-then-rename. On loading, the records belong
// to the listed table that is exactly the one "Config.cfg" holds (all ten names
// and scores); when none is, no entry has a record, and the next save tidies
// the folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// "BestGames" beside "Config.cfg".
std::string BestGamesFolder();
// The record file of a place of the table (0 = the best); empty when its
// entry has none.
std::string HiScoreRecordPath(int place);

// After the table was read from "Config.cfg" (or set to the defaults): which
// entry owns which record.
void LoadBestGames();
// Saves the table through writeConfig (which replaces "Config.cfg") and
// brings the records in line with it; writeConfig's answer.
bool SaveBestGames(bool (*writeConfig)());
// Keeps a new game's record in a file of a new name in the folder, before
// its entry is saved; the file's name, or empty when it could not be written
// (the entry then has no record).
std::string KeepBestGameRecord(const std::vector<uint8_t>& bytes);

// The file name of the table in the folder, and of a record.
extern const char* const BestGamesTableName; // "Table"
