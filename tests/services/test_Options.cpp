// "Config.cfg": its byte layout, damaged files, the atomic save and the table
// of the ten best results.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fakes/Fakes.h"
#include "graphics/DXCtrl.h"
#include "game/Game.h"
#include "graphics/Draw.h"
#include "main/GameRecording.h"
#include "main/Globals.h"
#include "services/Options.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// Encodes a text as the config stores it: one length byte, then the bitwise complement of every
// byte. For example, "A" (0x41) becomes 0x01, 0xBE. Every text the tests pass here is at most 255
// bytes, so its length fits the length byte.
void AppendText(Bytes& out, const std::string& text)
{
    out.push_back(static_cast<uint8_t>(text.size()));
    for (char c : text)
        out.push_back(static_cast<uint8_t>(~static_cast<uint8_t>(c)));
}

// Appends a score as four bytes, lowest first. 1000 (0x3E8) gives E8 03 00 00, and -4 gives FC FF
// FF FF through its two's-complement bits.
void AppendScore(Bytes& out, int32_t score)
{
    // Shifting an unsigned copy keeps the shifts well defined for negative scores.
    uint32_t v = static_cast<uint32_t>(score);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

struct Entry {
    std::string Name;
    int32_t Score;
};

// The table a fresh file holds: ten entries named "Anonymous", scoring 1000 down to 100 in steps
// of 100.
std::vector<Entry> DefaultTable()
{
    std::vector<Entry> t;
    for (int i = 0; i < 10; ++i)
        t.push_back({"Anonymous", (10 - i) * 100});
    return t;
}

// A file as the game lays it out, built by hand.
Bytes MakeFile(uint8_t windowed, uint8_t music, uint8_t sound, uint8_t bossKey, const std::string& country,
               const std::vector<Entry>& table)
{
    // The four header bytes come first, in file order, followed by the country text and then ten
    // name and score pairs.
    Bytes out{windowed, music, sound, bossKey};
    AppendText(out, country);
    for (const Entry& e : table) {
        AppendText(out, e.Name);
        AppendScore(out, e.Score);
    }
    return out;
}

// Copies the global table into comparable entries, place 1 first, so a whole table can be checked
// with one EXPECT_EQ.
std::vector<Entry> TableInMemory()
{
    std::vector<Entry> t;
    for (const THiScores& h : HiScores)
        t.push_back({h.Name, h.Score});
    return t;
}

// Overwrites the global table from t, which must hold at least HiScoreCount entries.
void SetTable(const std::vector<Entry>& t)
{
    for (int i = 0; i < HiScoreCount; ++i)
        HiScores[i] = THiScores{t[i].Name, t[i].Score};
}

// With this equality and printer, gtest can compare vectors of entries and show each one as
// "name:score" when a check fails.
bool operator==(const Entry& a, const Entry& b) { return a.Name == b.Name && a.Score == b.Score; }
void PrintTo(const Entry& e, std::ostream* os) { *os << e.Name << ":" << e.Score; }

class OptionsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the template must be a writable
        // array.
        char templ[] = "/tmp/zephyrion-options-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
        // The real file name is kept here and restored in TearDown.
        SavedName = ConfigFileName;
        ConfigFileName = Folder + "/Config.cfg";
        // Settings and table start from default-constructed values. Without this, leftovers from
        // an earlier test could hide a load that leaves fields untouched.
        GameOptions = TOptions{};
        for (THiScores& h : HiScores)
            h = THiScores{};
        // No save hook is installed and no country field is attached unless a test sets one.
        BeforeConfigReplace = nullptr;
        SavedCountryEdit = CountryEdit;
        CountryEdit = nullptr;
    }
    void TearDown() override
    {
        ConfigFileName = SavedName;
        BeforeConfigReplace = nullptr;
        CountryEdit = SavedCountryEdit;
        GameOptions = TOptions{};
        std::error_code ec;
        // Owner access is granted first so remove_all can delete whatever a test left behind. The
        // error_code overloads keep a failure here from throwing.
        fs::permissions(Folder, fs::perms::owner_all, ec);
        fs::remove_all(Folder, ec);
    }
    Bytes ReadFile() const
    {
        std::ifstream in(ConfigFileName, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void WriteFile(const Bytes& b) const
    {
        // trunc makes shorter content fully replace what was there.
        std::ofstream out(ConfigFileName, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    // Everything but the config file itself (temporary files left behind).
    std::vector<std::string> OtherFiles() const
    {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(Folder))
            if (e.path().filename() != "Config.cfg")
                names.push_back(e.path().filename());
        return names;
    }

    // Its Text.Calls record is what the drawing test inspects.
    FakePlatform Fake;
    std::string Folder, SavedName;
    TDDEdit* SavedCountryEdit = nullptr;
};

// With no file on disk, LoadConfig writes one holding the start values and the default table, and
// leaves no temporary file beside it.
TEST_F(OptionsFile, FirstStartWritesTheDefaultFileAndShowsTheDefaultTable)
{
    LoadConfig();

    // Header: three flags set, boss key 123 (0x7B), and an empty country given by a length byte of
    // zero.
    Bytes expected{0x01, 0x01, 0x01, 0x7B, 0x00};
    for (int i = 0; i < 10; ++i) {
        // Each entry is a length byte of 9, nine stored name bytes and four score bytes, 14 bytes
        // in all.
        Bytes anon{0x09, 0xBE, 0x91, 0x90, 0x91, 0x86, 0x92, 0x90, 0x8A, 0x8C};
        expected.insert(expected.end(), anon.begin(), anon.end());
        AppendScore(expected, (10 - i) * 100);
    }
    // Five header bytes plus ten entries of 14 bytes gives 145.
    ASSERT_EQ(expected.size(), 145u);
    // Bytes 5 to 14 hold the first name, so bytes 15 and 16 start the first score. 1000 is 0x03E8,
    // stored as E8 03.
    EXPECT_EQ(expected[15], 0xE8);
    EXPECT_EQ(expected[16], 0x03);
    EXPECT_EQ(ReadFile(), expected);
    EXPECT_EQ(TableInMemory(), DefaultTable());
    EXPECT_TRUE(GameOptions.Windowed);
    EXPECT_TRUE(GameOptions.MusicOn);
    EXPECT_TRUE(GameOptions.SoundOn);
    EXPECT_EQ(GameOptions.BossKey, 123);
    EXPECT_EQ(GameOptions.Country, "");
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(OptionsFile, FlagBytesReadOnlyOneAsTrueAndAreWrittenBackAsOneOrZero)
{
    struct Case {
        uint8_t Windowed, Music, Sound;
    };
    // Distinct bytes per position show that music is stored before sound.
    const Case cases[] = {{1, 0, 2}, {2, 1, 0}, {0, 2, 1}, {0xFF, 1, 1}, {1, 0x80, 0}};
    // Only the byte 1 reads as true. The bytes 0, 2, 0x80 and 0xFF all read as false, and a save
    // writes back exactly 1 or 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Windowed) << " " << int(c.Music) << " " << int(c.Sound));
        WriteFile(MakeFile(c.Windowed, c.Music, c.Sound, 123, "", DefaultTable()));
        LoadConfig();
        EXPECT_EQ(GameOptions.Windowed, c.Windowed == 1);
        EXPECT_EQ(GameOptions.MusicOn, c.Music == 1);
        EXPECT_EQ(GameOptions.SoundOn, c.Sound == 1);
        SaveConfig();
        Bytes saved = ReadFile();
        ASSERT_GE(saved.size(), 3u);
        EXPECT_EQ(saved[0], c.Windowed == 1 ? 1 : 0);
        EXPECT_EQ(saved[1], c.Music == 1 ? 1 : 0);
        EXPECT_EQ(saved[2], c.Sound == 1 ? 1 : 0);
    }
}

TEST_F(OptionsFile, OnlyTheBossKeysLowByteIsKept)
{
    struct Case {
        int32_t Key;
        uint8_t Stored;
    };
    // The key is saved as its low byte and loads back as that byte. So 0x1A5 returns as 0xA5, -1
    // as 255, and 0x100 as 0.
    const Case cases[] = {{123, 0x7B}, {0x1A5, 0xA5}, {255, 0xFF}, {-1, 0xFF}, {0x100, 0x00}};
    LoadConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        GameOptions.BossKey = c.Key;
        SaveConfig();
        Bytes saved = ReadFile();
        ASSERT_GE(saved.size(), 4u);
        EXPECT_EQ(saved[3], c.Stored);
        // Clearing the key first proves that the loaded value comes from the file.
        GameOptions.BossKey = 0;
        LoadConfig();
        EXPECT_EQ(GameOptions.BossKey, c.Stored);
    }
}

TEST_F(OptionsFile, TextsSurviveASaveAndALoadByteForByte)
{
    std::string high;
    for (int b = 128; b < 256; ++b)
        high.push_back(static_cast<char>(b));
    struct Case {
        std::string Text, Expected;
    };
    // Every byte value survives the complement coding, including a zero byte inside a text and the
    // full 255-byte length.
    const Case cases[] = {
        {"", ""},
        {"Anna", "Anna"},
        {"ABCDEFGHIJ", "ABCDEFGHIJ"},
        {"\xC4rger \xF6l\xFF", "\xC4rger \xF6l\xFF"},
        {high, high},
        {std::string(255, 'x'), std::string(255, 'x')},
        {"|<b>&\"'", "|<b>&\"'"},
        {std::string(1, '\0') + "a", std::string(1, '\0') + "a"},
        // More than the file can hold: the first 255 bytes are stored.
        {std::string(200, 'a') + std::string(100, 'b'), std::string(200, 'a') + std::string(55, 'b')},
    };
    LoadConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.size());
        GameOptions.Country = c.Text;
        // Place 5 sits mid-table, so coding its name the same way also checks that the entries
        // after it still line up.
        HiScores[4].Name = c.Text;
        SaveConfig();
        GameOptions.Country = "lost";
        HiScores[4].Name = "lost";
        LoadConfig();
        EXPECT_EQ(GameOptions.Country, c.Expected);
        EXPECT_EQ(HiScores[4].Name, c.Expected);
        // The last score still reads 100, so the long texts did not shift the entries that follow
        // them.
        EXPECT_EQ(HiScores[9].Score, 100);
        // On disk: the length byte, then the complement of each byte.
        Bytes saved = ReadFile();
        // Four header bytes and the length byte come before the country's stored bytes, which
        // start at index 5.
        ASSERT_GE(saved.size(), 5 + c.Expected.size());
        EXPECT_EQ(saved[4], c.Expected.size());
        for (size_t i = 0; i < c.Expected.size(); ++i)
            ASSERT_EQ(saved[5 + i], static_cast<uint8_t>(~static_cast<uint8_t>(c.Expected[i]))) << i;
    }
}

TEST_F(OptionsFile, DamagedFilesLeaveTheStartValuesAndTheDefaultTableAndStayOnDisk)
{
    Bytes full = MakeFile(0, 0, 0, 0x41, "Norway", {{"Bob", 5}, {"Al", 4}, {"C", 3}, {"D", 2}, {"E", 1}, {"F", 0}, {"G", -1}, {"H", -2}, {"I", -3}, {"J", -4}});
    Bytes lyingLength = {0, 0, 0, 0x41, 200, 'a', 'b'};
    struct Case {
        const char* What;
        Bytes Content;
    };
    // The smallest whole file is 4 + 1 + 10 × (1 + 4) = 55 bytes, so 54 zero bytes end one byte
    // early. lyingLength promises 200 country bytes but holds two. Cutting 5 bytes off full
    // removes the last score and the single byte of the name "J", leaving its length byte
    // unfilled.
    const Case cases[] = {
        {"empty", {}},
        {"flags only", {0, 0, 0}},
        {"all texts empty but one byte short", Bytes(54, 0)},
        {"country longer than the file", lyingLength},
        {"last score cut short", Bytes(full.begin(), full.end() - 1)},
        {"last name cut short", Bytes(full.begin(), full.end() - 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        WriteFile(c.Content);
        // Non-default values set beforehand show that a failed load resets them rather than
        // leaving them alone.
        GameOptions = TOptions{false, false, false, 7, "old"};
        SetTable(std::vector<Entry>(10, {"junk", 1}));
        LoadConfig();
        EXPECT_TRUE(GameOptions.Windowed);
        EXPECT_TRUE(GameOptions.SoundOn);
        EXPECT_TRUE(GameOptions.MusicOn);
        EXPECT_EQ(GameOptions.BossKey, 123);
        EXPECT_EQ(GameOptions.Country, "");
        EXPECT_EQ(TableInMemory(), DefaultTable());
        // A damaged file is not rewritten; it stays byte for byte as the test wrote it.
        EXPECT_EQ(ReadFile(), c.Content);
    }
    // The smallest whole file, every text empty, is 55 bytes and loads.
    WriteFile(Bytes(55, 0));
    LoadConfig();
    // All-zero bytes read as false flags, a zero boss key, and empty names with score 0.
    EXPECT_FALSE(GameOptions.Windowed);
    EXPECT_EQ(GameOptions.BossKey, 0);
    EXPECT_EQ(HiScores[0].Name, "");
    EXPECT_EQ(HiScores[0].Score, 0);
    // The whole file loads as stored.
    WriteFile(full);
    LoadConfig();
    EXPECT_EQ(GameOptions.Country, "Norway");
    EXPECT_EQ(GameOptions.BossKey, 0x41);
    EXPECT_EQ(HiScores[0].Name, "Bob");
    EXPECT_EQ(HiScores[9].Score, -4);
}

TEST_F(OptionsFile, AConfigThatCannotBeReadOrWrittenFallsBackAndIsNotDestroyed)
{
    // A folder in the file's place: it exists, but can be neither read nor replaced.
    fs::create_directory(ConfigFileName);
    fs::path inside = fs::path(ConfigFileName) / "keep";
    std::ofstream(inside) << "x";
    GameOptions.Country = "old";
    // The folder cannot be read as a config, so the load falls back to the defaults.
    LoadConfig();
    EXPECT_EQ(GameOptions.Country, "");
    EXPECT_EQ(TableInMemory(), DefaultTable());
    // The save must neither remove nor replace the folder, nor leave a temporary file beside it.
    SaveConfig();
    EXPECT_TRUE(fs::is_directory(ConfigFileName));
    EXPECT_TRUE(fs::exists(inside));
    EXPECT_TRUE(OtherFiles().empty());

    // A folder that does not exist: nothing can be created, the defaults hold.
    ConfigFileName = Folder + "/missing/Config.cfg";
    GameOptions.BossKey = 5;
    // The file cannot be created here, yet the load still resets the key from 5 to 123.
    LoadConfig();
    EXPECT_EQ(GameOptions.BossKey, 123);
    EXPECT_EQ(TableInMemory(), DefaultTable());
}

TEST_F(OptionsFile, AShorterSaveLeavesNoTailOfTheOldFile)
{
    LoadConfig();
    GameOptions.Country = std::string(255, 'c');
    SaveConfig();
    // The default file of 145 bytes grows by the 255 country bytes, to 400.
    ASSERT_EQ(ReadFile().size(), 145u + 255u);
    GameOptions.Country = "";
    HiScores[0].Name = "Al";
    SaveConfig();
    // "Al" is seven bytes shorter than the nine-byte default name, and the country is empty again,
    // so the file is 138 bytes.
    EXPECT_EQ(ReadFile().size(), 145u - 7u);
    HiScores[0].Name = "x";
    // Loading "Al" back over "x" shows that the shorter file parses as a whole.
    LoadConfig();
    EXPECT_EQ(HiScores[0].Name, "Al");
    EXPECT_EQ(GameOptions.Country, "");
    EXPECT_TRUE(OtherFiles().empty());
}

TEST_F(OptionsFile, AFirstSaveResetsTheTableAndKeepsTheCountryInMemory)
{
    SetTable(std::vector<Entry>(10, {"junk", 1}));
    GameOptions.Country = "Chile";
    // With no file on disk, this save puts the default table in memory in place of the junk one.
    // It still stores the country, which the next load reads back.
    SaveConfig();
    EXPECT_EQ(TableInMemory(), DefaultTable());
    LoadConfig();
    EXPECT_EQ(GameOptions.Country, "Chile");
    EXPECT_EQ(TableInMemory(), DefaultTable());
}

// InsertHiScore saves the file itself, while ResetHiScores only changes memory, as the unchanged
// bytes show. The default table reaches disk with the next SaveConfig.
TEST_F(OptionsFile, ClearedTableReachesTheFileOnlyWithTheNextSave)
{
    LoadConfig();
    InsertHiScore("Zed", 5000);
    Bytes withZed = ReadFile();
    ResetHiScores();
    EXPECT_EQ(ReadFile(), withZed);
    SaveConfig();
    LoadConfig();
    EXPECT_EQ(TableInMemory(), DefaultTable());
}

// Every expectation fits one rule: the new result replaces place 10, then the table is sorted
// stably by descending score. So 800 lands below the old 800, and a score equal to or below place
// 10 still takes place 10. In the out-of-order table, "j" with 3 sits at place 10 and is dropped,
// while the lower "i" with 2 stays.
TEST_F(OptionsFile, NewResultsEnterBelowEqualScoresAndSortTheTable)
{
    const std::vector<Entry> outOfOrder = {{"a", 100}, {"b", 1000}, {"c", 500}, {"d", 500}, {"e", 900}, {"f", 50}, {"g", 700}, {"h", 500}, {"i", 2}, {"j", 3}};
    struct Case {
        const char* What;
        std::vector<Entry> Before;
        Entry New;
        std::vector<Entry> After;
    };
    // Builds a default table with the listed places overwritten.
    auto def = [](std::vector<std::pair<int, Entry>> changes) {
        std::vector<Entry> t = DefaultTable();
        for (auto& [i, e] : changes)
            t[i] = e;
        return t;
    };
    // at4: New 800 is inserted at index 3, and the old 100 falls off the end.
    std::vector<Entry> at4 = DefaultTable();
    at4.insert(at4.begin() + 3, {"New", 800});
    at4.pop_back();
    std::vector<Entry> top = DefaultTable();
    top.insert(top.begin(), {"New", 1001});
    top.pop_back();
    // clang-format off
    const Case cases[] = {
        {"800 lands at place 4 below the old 800", DefaultTable(), {"New", 800}, at4},
        {"a new best result", DefaultTable(), {"New", 1001}, top},
        {"one point above place 10", DefaultTable(), {"New", 101}, def({{9, {"New", 101}}})},
        {"equal to place 10 stays at place 10", DefaultTable(), {"New", 100}, def({{9, {"New", 100}}})},
        {"a negative score", DefaultTable(), {"New", -7}, def({{9, {"New", -7}}})},
        {"an out-of-order table is sorted, equal scores keep their order",
         outOfOrder,
         {"New", 600},
         {{"b", 1000}, {"e", 900}, {"g", 700}, {"New", 600}, {"c", 500}, {"d", 500}, {"h", 500}, {"a", 100},
          {"f", 50}, {"i", 2}}},
    };
    // clang-format on
    LoadConfig();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        SetTable(c.Before);
        InsertHiScore(c.New.Name, c.New.Score);
        EXPECT_EQ(TableInMemory(), c.After);
        // The insertion saves the table.
        SetTable(std::vector<Entry>(10, {"lost", 0}));
        LoadConfig();
        EXPECT_EQ(TableInMemory(), c.After);
    }
}

// Loading keeps the stored order; it does not sort.
TEST_F(OptionsFile, ATableStoredOutOfOrderLoadsAsStored)
{
    const std::vector<Entry> stored = {{"a", 1}, {"b", 900}, {"c", 2}, {"d", 800}, {"e", 3}, {"f", 700}, {"g", 4}, {"h", 600}, {"i", 5}, {"j", -500}};
    WriteFile(MakeFile(1, 1, 1, 123, "", stored));
    LoadConfig();
    EXPECT_EQ(TableInMemory(), stored);
}

TEST_F(OptionsFile, TheFinishedGamesScoreIsInsertedUnderTheTypedName)
{
    LoadConfig();
    TGame* savedGame = CurrentGame;
    TDDEdit* savedName = NameEdit;
    NameEdit = nullptr; // before the first pack load there is no name field: an empty name
    CurrentGame = nullptr;
    InsertFinishedGame(); // no game yet: nothing to insert
    EXPECT_EQ(TableInMemory(), DefaultTable());

    TGame game(ShellWorldIo());
    game.Score = 650;
    CurrentGame = &game;
    // The game's 650 enters at index 4, between 700 and 600, under the empty name.
    InsertFinishedGame();
    std::vector<Entry> expected = DefaultTable();
    expected.insert(expected.begin() + 4, {"", 650});
    expected.pop_back();
    EXPECT_EQ(TableInMemory(), expected);
    CurrentGame = savedGame;
    NameEdit = savedName;
}

// The child of the crash test reports reaching the point between the write
// and the rename through its standard output, then waits there to be killed
// or goes on.
bool ChildDiesBeforeRename = false;

// Installed as the save hook in the child. One byte on the pipe tells the parent that the new
// content is written. With the flag set, the child then sleeps in pause until SIGKILL arrives;
// otherwise it returns true so the save goes on.
bool ChildBeforeReplace(const std::string&)
{
    char c = 'w';
    // The child ends with code 3 if the byte cannot reach the parent.
    if (write(STDOUT_FILENO, &c, 1) != 1)
        _exit(3);
    while (ChildDiesBeforeRename)
        pause();
    return true;
}

// A kill before the rename must leave the old default table on disk. A save allowed to finish must
// leave the new one.
TEST_F(OptionsFile, ASaveKilledHalfWayLeavesTheOldOrTheNewTable)
{
    LoadConfig();
    const Bytes oldFile = ReadFile();
    struct Case {
        const char* What;
        bool DieBeforeRename;
    };
    const Case cases[] = {{"killed between write and rename", true}, {"allowed to finish", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from the same old file, whatever the previous case left.
        WriteFile(oldFile);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        // In the child, standard output is pointed at the pipe's write end, where
        // ChildBeforeReplace writes its byte.
        if (child == 0) {
            // The child saves a new table.
            dup2(fds[1], STDOUT_FILENO);
            ChildDiesBeforeRename = c.DieBeforeRename;
            BeforeConfigReplace = ChildBeforeReplace;
            SetTable(std::vector<Entry>(10, {"New", 42}));
            SaveConfig();
            // _exit ends the child without running gtest's exit handling or the static destructors
            // it inherited from the parent.
            _exit(0);
        }
        // Once every write end is closed, the read below returns 0 instead of blocking if the
        // child exits without writing.
        close(fds[1]);
        char signal = 0;
        // This blocks until the child is parked in the hook, so the kill lands between the write
        // and the rename.
        ASSERT_EQ(read(fds[0], &signal, 1), 1);
        close(fds[0]);
        if (c.DieBeforeRename)
            kill(child, SIGKILL);
        int status = 0;
        // Reaps the child so that it does not linger as a zombie.
        waitpid(child, &status, 0);

        LoadConfig();
        if (c.DieBeforeRename)
            EXPECT_EQ(TableInMemory(), DefaultTable());
        else
            EXPECT_EQ(TableInMemory(), std::vector<Entry>(10, {"New", 42}));
        // A killed child can leave its temporary file behind; removing it lets the next case start
        // clean.
        for (auto& name : OtherFiles())
            fs::remove(fs::path(Folder) / name);
    }
}

TEST_F(OptionsFile, AFailureBeforeTheRenameKeepsTheOldFileAndLeavesNoTemporary)
{
    LoadConfig();
    const Bytes oldFile = ReadFile();
    // The lambda captures nothing, so it hands the temporary's content out through this static.
    // clear() drops anything left by an earlier run.
    static Bytes temporary;
    temporary.clear();
    BeforeConfigReplace = [](const std::string& temp) {
        // The new content is complete on disk at this point; then the save fails.
        std::ifstream in(temp, std::ios::binary);
        temporary = Bytes(std::istreambuf_iterator<char>(in), {});
        return false;
    };
    // The insertion triggers the save, which runs the hook.
    InsertHiScore("Lost", 9999);
    std::vector<Entry> table = DefaultTable();
    table.insert(table.begin(), Entry{"Lost", 9999});
    table.pop_back();
    // The captured temporary equals a complete file with "Lost" at the top.
    EXPECT_EQ(temporary, MakeFile(1, 1, 1, 0x7B, "", table)) << "the whole new table was written before the rename";
    EXPECT_EQ(ReadFile(), oldFile);
    EXPECT_TRUE(OtherFiles().empty());
    EXPECT_EQ(HiScores[0].Name, "Lost"); // the game carries on with its table in memory
}

TEST_F(OptionsFile, TheTableIsDrawnAtItsPlacesAndColours)
{
    SetTable(DefaultTable());
    HiScores[0].Name = "Anna";
    HiScores[9].Score = -5;
    TDirectDraw dd;
    TSurface target(&dd, 800, 600);
    DrawHiScores(&target);
    auto& calls = Fake.Text.Calls;
    ASSERT_FALSE(calls.empty()) << "the table drew no text";
    struct Expect {
        std::string Text;
        int32_t X, Y, Width;
        uint32_t Color;
    };
    // The header row sits at y 124, and data rows start at 160 in steps of 36, so place 10 is at
    // 160 + 9 × 36 = 484. The font is 24 high, 14 wide for names and 16 elsewhere. Place 1 is
    // bright green; the other places are dark green.
    std::vector<Expect> expected = {{"Place", 270, 124, 16, ColorBrightGreen},
                                    {"Name", 450, 124, 14, ColorBrightGreen},
                                    {"Score", 640, 124, 16, ColorBrightGreen},
                                    {"1", 310, 160, 16, ColorBrightGreen},
                                    {"Anna", 410, 160, 14, ColorBrightGreen},
                                    {"1000", 640, 160, 16, ColorBrightGreen},
                                    {"2", 310, 196, 16, ColorDarkGreen},
                                    {"900", 640, 196, 16, ColorDarkGreen},
                                    {"10", 310, 484, 16, ColorDarkGreen},
                                    {"Anonymous", 410, 484, 14, ColorDarkGreen},
                                    {"-5", 640, 484, 16, ColorDarkGreen}};
    // Each expected text only has to appear among the recorded calls; their order and any other
    // calls are not checked.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.Text);
        bool found = false;
        for (auto& call : calls)
            if (call.Text == e.Text && call.X == e.X && call.Y == e.Y && call.Color == e.Color &&
                call.Font.Height == 24 && call.Font.Width == e.Width)
                found = true;
        EXPECT_TRUE(found);
    }
}

TEST_F(OptionsFile, TheCountryTypedInTheOptionsMenuComesBackAfterARestart)
{
    // Typed into the options menu's field, saved with the settings, read
    // back at the next start into the settings and into the field again.
    TDDEdit field(TRect{305, 409, 677, 450});
    // With CountryEdit set, SaveConfig takes the country from the field's text, as the check on
    // GameOptions.Country after the save shows.
    CountryEdit = &field;
    const std::string longest(255, 'x');
    for (const std::string& country : {std::string("Norway"), std::string(""), std::string("\xD6sterreich"), longest}) {
        SCOPED_TRACE(country.size());
        LoadConfig(); // the first start writes the file; later ones read it
        field.Text = country;
        field.Length = static_cast<uint8_t>(country.size());
        SaveConfig();
        EXPECT_EQ(GameOptions.Country, country);
        Bytes text;
        AppendText(text, country);
        const Bytes file = ReadFile();
        // The file must extend past the country text, because the table follows it.
        ASSERT_GT(file.size(), 4u + text.size());
        // The country's stored form starts at byte 4, right after the header, in the same coding
        // AppendText produces.
        EXPECT_EQ(Bytes(file.begin() + 4, file.begin() + 4 + static_cast<long>(text.size())), text);

        // A restart: the settings and the field forget, then the file speaks.
        GameOptions = TOptions{};
        field.Text = "typed but never saved";
        // A length that matches neither text shows that ApplyConfig overwrites both Text and
        // Length.
        field.Length = 5;
        LoadConfig();
        ApplyConfig(); // as the start does, once the display is up
        EXPECT_EQ(GameOptions.Country, country);
        EXPECT_EQ(field.Text, country);
        EXPECT_EQ(field.Length, country.size());
    }
}

} // namespace
