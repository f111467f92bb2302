// The records of the ten best games, beside "Config.cfg" (see BestGames.h).
//
// "Table" is text: a first line "zephyrion best games 1", then one or two
// tables, each a line "table" and ten lines "<score> <name in hex> <file>"
// ("-" for no record), best first.
#include "services/BestGames.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "platform/Files.h"
#include "services/Options.h"

const char* const BestGamesTableName = "Table";

namespace {

constexpr std::string_view TableHeader = "zephyrion best games 1";
constexpr std::string_view RecordPrefix = "Game-";
constexpr std::string_view RecordSuffix = ".rec";

using TTable = std::array<THiScores, HiScoreCount>;

// The table whose records "Table" on disk ties to the "Config.cfg" on disk,
// and the folder it belongs to.
TTable SavedTable;
std::string SavedFolder;
// The folder holds files the saved table does not own (left by a save cut
// short): the next save tidies it.
bool Untidy = false;

std::string InFolder(const std::string& name) { return BestGamesFolder() + "/" + name; }

TTable CurrentTable()
{
    TTable table;
    std::copy(std::begin(HiScores), std::end(HiScores), table.begin());
    return table;
}

bool SameEntries(const TTable& a, const TTable& b)
{
    for (int i = 0; i < HiScoreCount; ++i)
        if (a[i].Name != b[i].Name || a[i].Score != b[i].Score)
            return false;
    return true;
}

bool SameRecords(const TTable& a, const TTable& b)
{
    for (int i = 0; i < HiScoreCount; ++i)
        if (a[i].Record != b[i].Record)
            return false;
    return true;
}

bool HasRecords(const TTable& table)
{
    return std::any_of(table.begin(), table.end(), [](const THiScores& e) { return !e.Record.empty(); });
}

// A name we gave a record: "Game-<digits>.rec"; its number, or 0.
uint64_t RecordNumber(const std::string& name)
{
    if (name.size() <= RecordPrefix.size() + RecordSuffix.size() || name.rfind(RecordPrefix, 0) != 0 ||
        name.compare(name.size() - RecordSuffix.size(), RecordSuffix.size(), RecordSuffix) != 0)
        return 0;
    const std::string digits =
        name.substr(RecordPrefix.size(), name.size() - RecordPrefix.size() - RecordSuffix.size());
    if (digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    return std::stoull(digits);
}

std::string Hex(const std::string& text)
{
    static const char Digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out.push_back(Digits[c >> 4]);
        out.push_back(Digits[c & 15]);
    }
    return out.empty() ? "-" : out;
}

bool Unhex(const std::string& hex, std::string& text)
{
    text.clear();
    if (hex == "-")
        return true;
    if (hex.size() % 2 != 0 || hex.size() > 2 * 255)
        return false;
    auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                                                            : -1; };
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        text.push_back(static_cast<char>(hi << 4 | lo));
    }
    return true;
}

void WriteTable(const TTable& table, std::string& out)
{
    out += "table\n";
    for (const THiScores& e : table)
        out += std::to_string(e.Score) + " " + Hex(e.Name) + " " + (e.Record.empty() ? "-" : e.Record) + "\n";
}

bool WriteTableFile(const std::vector<const TTable*>& tables)
{
    std::string text = std::string(TableHeader) + "\n";
    for (const TTable* table : tables)
        WriteTable(*table, text);
    return Files().WriteAtomically(InFolder(BestGamesTableName), std::vector<uint8_t>(text.begin(), text.end()));
}

// The tables "Table" lists; a damaged file lists none.
std::vector<TTable> ReadTableFile()
{
    std::vector<uint8_t> bytes;
    if (!Files().ReadWhole(InFolder(BestGamesTableName), bytes) || bytes.size() > 64 * 1024)
        return {};
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t b : bytes) {
        if (b == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(b));
        }
    }
    if (!line.empty() || lines.empty() || lines[0] != TableHeader)
        return {};
    std::vector<TTable> tables;
    size_t at = 1;
    while (at < lines.size()) {
        if (lines[at] != "table" || lines.size() - at < 1 + HiScoreCount)
            return {};
        ++at;
        TTable table;
        for (THiScores& e : table) {
            char score[16], name[2 * 255 + 2], file[64];
            long long value = 0;
            char extra = 0;
            const std::string& l = lines[at++];
            if (l.size() > sizeof name + sizeof file + 16 ||
                std::sscanf(l.c_str(), "%15s %511s %63s %c", score, name, file, &extra) != 3 ||
                std::sscanf(score, "%lld%c", &value, &extra) != 1 || value < INT32_MIN || value > INT32_MAX ||
                !Unhex(name, e.Name))
                return {};
            e.Score = static_cast<int32_t>(value);
            e.Record = file;
            if (e.Record == "-")
                e.Record.clear();
            else if (RecordNumber(e.Record) == 0)
                return {};
        }
        tables.push_back(std::move(table));
    }
    return tables;
}

// The records no entry of the table owns, and the temporary files a save cut
// short may have left.
std::vector<std::string> Unowned(const TTable& table)
{
    std::vector<std::string> names, unowned;
    Files().ListFolder(BestGamesFolder(), names);
    for (const std::string& name : names) {
        const bool ours = RecordNumber(name) != 0 || name.find(".tmp-") != std::string::npos;
        const bool owned =
            std::any_of(table.begin(), table.end(), [&](const THiScores& e) { return e.Record == name; });
        if (ours && !owned)
            unowned.push_back(name);
    }
    return unowned;
}

} // namespace

std::string BestGamesFolder()
{
    const size_t slash = ConfigFileName.rfind('/');
    return (slash == std::string::npos ? std::string() : ConfigFileName.substr(0, slash + 1)) + "BestGames";
}

std::string HiScoreRecordPath(int place)
{
    if (place < 0 || place >= HiScoreCount || HiScores[place].Record.empty())
        return {};
    return InFolder(HiScores[place].Record);
}

void LoadBestGames()
{
    for (THiScores& e : HiScores)
        e.Record.clear();
    // Of two tables the one on disk before an unfinished save comes first:
    // when both hold the same entries, nothing tells which one was saved,
    // and the older one is as good.
    for (const TTable& listed : ReadTableFile()) {
        if (SameEntries(listed, CurrentTable())) {
            for (int i = 0; i < HiScoreCount; ++i)
                HiScores[i].Record = listed[i].Record;
            break;
        }
    }
    SavedTable = CurrentTable();
    SavedFolder = BestGamesFolder();
    Untidy = !Unowned(SavedTable).empty();
}

bool SaveBestGames(bool (*writeConfig)())
{
    const TTable next = CurrentTable();
    if (SavedFolder != BestGamesFolder()) {
        SavedTable = TTable{};
        SavedFolder = BestGamesFolder();
        Untidy = false;
    }
    const bool recordsChange = Untidy || !SameRecords(SavedTable, next) || !SameEntries(SavedTable, next);
    if (!recordsChange || (!HasRecords(SavedTable) && !HasRecords(next) && Files().Missing(BestGamesFolder())))
        return writeConfig();

    // A folder that cannot be written: the table is saved all the same, and
    // its new entry has no record.
    const bool folder = Files().MakeFolder(BestGamesFolder());
    if (folder)
        WriteTableFile({&SavedTable, &next});
    if (!writeConfig())
        return false;
    SavedTable = next;
    if (folder && WriteTableFile({&next})) {
        bool removed = true;
        for (const std::string& name : Unowned(next))
            removed = Files().Remove(InFolder(name)) && removed;
        Untidy = !removed;
    }
    return true;
}

std::string KeepBestGameRecord(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty() || !Files().MakeFolder(BestGamesFolder()))
        return {};
    uint64_t last = 0;
    std::vector<std::string> names;
    Files().ListFolder(BestGamesFolder(), names);
    for (const std::string& name : names)
        last = std::max(last, RecordNumber(name));
    for (const THiScores& e : SavedTable)
        last = std::max(last, RecordNumber(e.Record));
    for (const THiScores& e : HiScores)
        last = std::max(last, RecordNumber(e.Record));
    const std::string name = std::string(RecordPrefix) + std::to_string(last + 1) + std::string(RecordSuffix);
    return Files().WriteAtomically(InFolder(name), bytes) ? name : std::string();
}
