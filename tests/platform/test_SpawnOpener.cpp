// The desktop's "open" action: the target reaches the opener as one
// argument, untouched by any shell, and the finished child is reaped.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sdl/SpawnOpener.h"

namespace {

// Gives each test a private folder, named with the process id, that holds a fake opener script
// logging the arguments it gets. Each test builds its own TSpawnOpener and points it at that
// script, at a script it writes itself, or at a path that does not exist.
class SpawnOpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = ::testing::TempDir() + "/zephyrion-opener-" + std::to_string(getpid());
        mkdir(Dir.c_str(), 0700);
        Script = Dir + "/fake-xdg-open";
        Log = Dir + "/args";
        std::ofstream out(Script);
        // Writes its argument count and each argument on a line of its own.
        out << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" << Log
            << ".tmp\"\nmv \"" << Log << ".tmp\" \"" << Log << "\"\n";
        out.close();
        // The opener runs the script directly, so the script needs its execute bit.
        chmod(Script.c_str(), 0700);
    }
    void TearDown() override
    {
        // Files go before the folder because rmdir fails on a folder that is not empty.
        unlink(Log.c_str());
        unlink(Script.c_str());
        rmdir(Dir.c_str());
    }
    // The script's log once it appears (empty after two seconds).
    std::string WaitForLog()
    {
        // The script renames its finished .tmp file to Log. The first open that succeeds therefore
        // reads the whole log, never half of it. 200 tries of 10 ms make the two-second bound.
        for (int i = 0; i < 200; ++i) {
            std::ifstream in(Log);
            if (in) {
                std::stringstream all;
                all << in.rdbuf();
                return all.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }
    static bool Gone(int pid)
    {
        // A zombie keeps its /proc entry until it is reaped.
        for (int i = 0; i < 200; ++i) {
            // This check relies on Linux's /proc. A missing entry means the child both exited and
            // was waited for.
            if (access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    std::string Dir, Script, Log;
};

TEST_F(SpawnOpenerTest, TargetArrivesAsOneUntouchedArgumentAndTheChildIsReaped)
{
    // Each target would be split, expanded, globbed or executed if a shell saw it. That would
    // change the logged count or text, or create the pwned files.
    const std::string targets[] = {
        "http://127.0.0.1:8077/",
        "play.url",
        "http://example.com/a b?x=1&y=2#top",
        "$(touch " + Dir + "/pwned); `touch " + Dir + "/pwned2`",
        "a;b|c>d<e",
        "'single' \"double\" \\back",
        "*",
    };
    for (const std::string& target : targets) {
        TSpawnOpener opener(Script);
        opener.Open(target);
        ASSERT_GT(opener.LastChild(), 0) << target;
        // For example, "a;b|c>d<e" must log exactly "1\na;b|c>d<e\n". A split at ';' would log a
        // count above 1.
        EXPECT_EQ(WaitForLog(), "1\n" + target + "\n") << target;
        EXPECT_TRUE(Gone(opener.LastChild())) << "child of " << target << " left as a zombie";
        // Without this, the next target's WaitForLog would read this target's log.
        unlink(Log.c_str());
    }
    EXPECT_NE(access((Dir + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access((Dir + "/pwned2").c_str(), F_OK), 0);
}

TEST_F(SpawnOpenerTest, MissingOpenerAndEmptyTargetsAreQuiet)
{
    TSpawnOpener missing(Dir + "/no-such-opener");
    missing.Open("http://127.0.0.1/");
    EXPECT_EQ(missing.LastChild(), 0);
    TSpawnOpener notOnPath("zephyrion-no-such-program-anywhere");
    notOnPath.Open("http://127.0.0.1/");
    EXPECT_EQ(notOnPath.LastChild(), 0);
    TSpawnOpener opener(Script);
    opener.Open("");
    EXPECT_EQ(opener.LastChild(), 0);
    // The explicit length 10 keeps the embedded NUL. The test expects such a target to be refused
    // outright, not cut short at "bad".
    opener.Open(std::string("bad\0target", 10));
    EXPECT_EQ(opener.LastChild(), 0);
    // This gives an opener that started wrongly time to write its log before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(Log.c_str(), F_OK), 0);
}

TEST_F(SpawnOpenerTest, StatusTellsWhetherTheOpenerFailed)
{
    // Openers that end as xdg-open does: 0 when the browser took the
    // address, 3 when no browser was found, 4 when it failed; one that runs
    // on as a browser may.
    const struct {
        const char* Body;
        TOpenStatus End;
    } cases[] = {{"exit 0", TOpenStatus::Done},
                 {"exit 3", TOpenStatus::Failed},
                 {"exit 4", TOpenStatus::Failed},
                 {"kill -9 $$", TOpenStatus::Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Body);
        const std::string script = Dir + "/opener-ending";
        {
            std::ofstream out(script);
            out << "#!/bin/sh\n"
                << c.Body << "\n";
        }
        chmod(script.c_str(), 0700);
        TSpawnOpener opener(script);
        EXPECT_EQ(opener.LastStatus(), TOpenStatus::None);
        opener.Open("http://127.0.0.1/");
        TOpenStatus status = opener.LastStatus();
        // Polls up to 500 × 10 ms = 5 s, stopping as soon as the status leaves Running.
        for (int i = 0; i < 500 && status == TOpenStatus::Running; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            status = opener.LastStatus();
        }
        EXPECT_EQ(status, c.End);
        unlink(script.c_str());
    }
    TSpawnOpener missing(Dir + "/no-such-opener");
    missing.Open("http://127.0.0.1/");
    EXPECT_EQ(missing.LastStatus(), TOpenStatus::Failed);

    const std::string slow = Dir + "/browser";
    {
        std::ofstream out(slow);
        // exec makes sleep the child process itself. The SIGTERM sent to LastChild then reaches
        // sleep, so no orphan outlives the test.
        out << "#!/bin/sh\nexec sleep 5\n";
    }
    chmod(slow.c_str(), 0700);
    TSpawnOpener browser(slow);
    browser.Open("http://127.0.0.1/");
    // This is checked at once, while the five-second sleep is still running.
    EXPECT_EQ(browser.LastStatus(), TOpenStatus::Running);
    kill(browser.LastChild(), SIGTERM);
    unlink(slow.c_str());
}

} // namespace
