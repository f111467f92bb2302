// The records of the ten best games beside "Config.cfg": a game that enters
// the table keeps its record, one that leaves loses it, clearing the table
// clears them, and a save cut short at any step leaves the old table with its
// records or the new one with its records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "fakes/Fakes.h"
#include "graphics/DXCtrl.h"
#include "platform/Files.h"
#include "services/BestGames.h"
#include "services/Options.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The bytes standing for one named game's record (the table keeps any bytes
// it is given; what a record holds is the recorder's business).
Bytes GameOf(const std::string& name, int32_t score)
{
    std::string text = "ZREC game of " + name + " scoring " + std::to_string(score);
    return Bytes(text.begin(), text.end());
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The system's files, until a "crash": from the given step on, every change to
// the disk fails (a write leaves only its temporary file, as a process killed
// before the rename would), as if the program had died there.
class TCrashingFiles final : public IFiles {
public:
    explicit TCrashingFiles(int crashAt) : CrashAt(crashAt)
    {
        SetFiles(nullptr);
        Sys = &Files();
    }
    std::unique_ptr<IReadFile> OpenRead(const std::string& path, std::string& error) override
    {
        return System().OpenRead(path, error);
    }
    bool ReadWhole(const std::string& path, std::vector<uint8_t>& data) override
    {
        return System().ReadWhole(path, data);
    }
    bool Missing(const std::string& path) override { return System().Missing(path); }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override
    {
        return System().ListFolder(path, names);
    }
    bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& data,
                         bool (*beforeReplace)(const std::string&)) override
    {
        if (Dead()) {
            std::ofstream(path + ".tmp-4242", std::ios::binary)
                .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size() / 2));
            return false;
        }
        return System().WriteAtomically(path, data, beforeReplace);
    }
    bool MakeFolder(const std::string& path) override { return !Dead() && System().MakeFolder(path); }
    bool Remove(const std::string& path) override { return !Dead() && System().Remove(path); }
    int Steps = 0;

private:
    IFiles& System() { return *Sys; }
    IFiles* Sys = nullptr;
    bool Dead() { return Steps++ >= CrashAt; }
    int CrashAt;
};

class BestGames : public ::testing::Test {
protected:
    void SetUp() override
    {
        char templ[] = "/tmp/zephyrion-best-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        Folder = templ;
        SavedName = ConfigFileName;
        ConfigFileName = Folder + "/Config.cfg";
        SavedCountryEdit = CountryEdit;
        CountryEdit = nullptr;
        GameOptions = TOptions{};
        LoadConfig(); // a first start: the default table, no records
    }
    void TearDown() override
    {
        SetFiles(nullptr);
        ConfigFileName = SavedName;
        CountryEdit = SavedCountryEdit;
        GameOptions = TOptions{};
        std::error_code ec;
        fs::remove_all(Folder, ec);
    }

    void Enter(const std::string& name, int32_t score)
    {
        const Bytes game = GameOf(name, score);
        InsertHiScore(name, score, &game);
    }

    // Every entry's record, read from its file ("" for none).
    std::vector<std::string> RecordsShown() const
    {
        std::vector<std::string> shown;
        for (int i = 0; i < HiScoreCount; ++i) {
            const std::string path = HiScoreRecordPath(i);
            const Bytes bytes = path.empty() ? Bytes{} : ReadBytes(path);
            shown.emplace_back(bytes.begin(), bytes.end());
        }
        return shown;
    }
    std::vector<std::string> Expected(const std::vector<bool>& recorded) const
    {
        std::vector<std::string> expected;
        for (int i = 0; i < HiScoreCount; ++i) {
            const Bytes bytes = recorded[size_t(i)] ? GameOf(HiScores[i].Name, HiScores[i].Score) : Bytes{};
            expected.emplace_back(bytes.begin(), bytes.end());
        }
        return expected;
    }
    // The files in the folder of the records.
    std::vector<std::string> RecordFiles() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(BestGamesFolder(), ec))
            if (e.path().filename() != BestGamesTableName)
                names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    void Restart()
    {
        SetFiles(nullptr);
        for (THiScores& h : HiScores)
            h = THiScores{};
        LoadConfig();
    }

    FakePlatform Fake;
    std::string Folder, SavedName;
    TDDEdit* SavedCountryEdit = nullptr;
};

TEST_F(BestGames, EachGameThatEntersKeepsItsOwnRecordWhileTheEntriesMove)
{
    // Each row: a game entering and the place it takes (the defaults are
    // "Anonymous", 1000 down to 100, without records).
    struct Case {
        const char* Name;
        int32_t Score;
        int Place;
    };
    const Case cases[] = {
        {"Ann", 500, 6},  // among the defaults, below the equal one
        {"Bob", 2000, 0}, // above everything: Ann moves down
        {"Cid", 500, 8},  // equal to Ann: below her
        {"Dee", 950, 2},  // between
        {"Eve", 550, 7},
    };
    std::vector<bool> recorded(HiScoreCount, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Enter(c.Name, c.Score);
        ASSERT_EQ(HiScores[c.Place].Name, c.Name);
        recorded.pop_back();
        recorded.insert(recorded.begin() + c.Place, true);
        EXPECT_EQ(RecordsShown(), Expected(recorded));
        Restart();
        EXPECT_EQ(RecordsShown(), Expected(recorded)) << "after the next start";
        EXPECT_EQ(RecordFiles().size(), size_t(std::count(recorded.begin(), recorded.end(), true)));
    }
}

TEST_F(BestGames, AGameThatLeavesTheTableLosesItsRecordAndClearingTheTableClearsThemAll)
{
    for (int i = 0; i < HiScoreCount; ++i)
        Enter("P" + std::to_string(i), 2000 + 10 * i);
    ASSERT_EQ(HiScores[9].Name, "P0");
    const std::string leaving = HiScoreRecordPath(9);
    ASSERT_TRUE(fs::exists(leaving));
    EXPECT_EQ(RecordFiles().size(), 10u);

    Enter("Top", 9000);
    EXPECT_FALSE(fs::exists(leaving)) << "the record of the entry that left";
    EXPECT_EQ(RecordFiles().size(), 10u);
    EXPECT_EQ(RecordsShown(), Expected(std::vector<bool>(HiScoreCount, true)));

    // A game entering without a record pushes one out all the same.
    const std::string next = HiScoreRecordPath(9);
    InsertHiScore("NoRec", 9500);
    EXPECT_FALSE(fs::exists(next));
    EXPECT_EQ(HiScoreRecordPath(0), "");
    EXPECT_EQ(RecordFiles().size(), 9u);

    ResetHiScores();
    SaveConfig();
    EXPECT_TRUE(RecordFiles().empty());
    Restart();
    EXPECT_EQ(RecordsShown(), std::vector<std::string>(HiScoreCount));
}

TEST_F(BestGames, ASaveCutShortAtAnyStepLeavesTheOldTableWithItsRecordsOrTheNewOneWithTheirs)
{
    for (int i = 0; i < HiScoreCount; ++i)
        Enter("P" + std::to_string(i), 2000 + 10 * i);
    // Copy the folder as it is, to start every cut from the same disk.
    const std::string start = Folder + "-start";
    fs::remove_all(start);
    fs::copy(Folder, start, fs::copy_options::recursive);
    const std::vector<std::string> oldNames = [] {
        std::vector<std::string> n;
        for (const THiScores& h : HiScores)
            n.push_back(h.Name);
        return n;
    }();

    bool sawOld = false, sawNew = false;
    for (int cut = 0;; ++cut) {
        SCOPED_TRACE(testing::Message() << "cut before step " << cut);
        fs::remove_all(Folder);
        fs::copy(start, Folder, fs::copy_options::recursive);
        Restart();
        TCrashingFiles crashing(cut);
        SetFiles(&crashing);
        Enter("New", 2055); // enters in the middle; P0 leaves
        const bool finished = crashing.Steps <= cut;
        Restart();

        std::vector<std::string> names;
        for (const THiScores& h : HiScores)
            names.push_back(h.Name);
        const bool isOld = names == oldNames;
        sawOld |= isOld;
        sawNew |= !isOld;
        if (!isOld) {
            EXPECT_EQ(std::count(names.begin(), names.end(), "New"), 1);
        }
        EXPECT_EQ(RecordsShown(), Expected(std::vector<bool>(HiScoreCount, true)));
        // The next save tidies whatever the cut left behind.
        SaveConfig();
        EXPECT_EQ(RecordFiles().size(), 10u);
        if (finished)
            break;
        ASSERT_LT(cut, 50);
    }
    EXPECT_TRUE(sawOld);
    EXPECT_TRUE(sawNew);
    fs::remove_all(start);
}

TEST_F(BestGames, ADamagedListOfRecordsLeavesTheTableWithoutRecordsAndTouchesNothing)
{
    Enter("Ann", 5000);
    const std::string table = BestGamesFolder() + "/" + BestGamesTableName;
    const std::vector<std::string> damaged = {
        "",
        "zephyrion best games 1\ntable\n",
        "zephyrion best games 9\n",
        "garbage\n",
        std::string(100000, 'x'),
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE(text.substr(0, 30));
        std::ofstream(table, std::ios::binary | std::ios::trunc) << text;
        const auto before = RecordFiles();
        Restart();
        EXPECT_EQ(HiScores[0].Name, "Ann");
        EXPECT_EQ(HiScoreRecordPath(0), "");
        EXPECT_EQ(RecordFiles(), before) << "loading removes nothing";
    }
}

} // namespace
