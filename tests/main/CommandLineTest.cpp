// The game's command line read into what was asked for.
#include <gtest/gtest.h>

#include "main/CommandLine.h"

namespace {

using A = TCommandAction;

// One row per command line: the arguments as the game would get them, the action ParseCommandLine
// must choose, the record path for Watch rows, and a fragment that the error message must contain,
// so the words around it can change.
struct LineCase {
    std::vector<std::string> Args;
    A Action;
    std::string Record; // RecordToWatch
    std::string Error;  // part of Error ("": none)
};

// clang-format off
const LineCase LineCases[] = {
    {{}, A::Play, "", ""},
    {{"--help"}, A::Help, "", ""},
    {{"-h"}, A::Help, "", ""},
    {{"--version"}, A::Version, "", ""},
    {{"x.rec", "--help"}, A::Help, "", ""},
    {{"--version", "--help"}, A::Help, "", ""},
    {{"--bogus", "--help"}, A::Refuse, "", "unknown option '--bogus'"},
    {{"LastGame.rec"}, A::Watch, "LastGame.rec", ""},
    {{"--", "-odd.rec"}, A::Watch, "-odd.rec", ""},
    {{"-"}, A::Watch, "-", ""},
    {{"a.rec", "b.rec"}, A::Refuse, "", "one record at a time"},
    {{"--fullscreen"}, A::Refuse, "", "unknown option '--fullscreen'"},
    {{"-x"}, A::Refuse, "", "unknown option '-x'"},
    {{""}, A::Refuse, "", "empty"},
};
// clang-format on

TEST(CommandLine, ArgumentsGiveWhatWasAskedFor)
{
    for (const LineCase& c : LineCases) {
        std::string name;
        for (const std::string& a : c.Args)
            name += "[" + a + "]";
        SCOPED_TRACE(name);
        // From the rows: --help wins over a record and over --version, an unknown option before it
        // still refuses, "--" makes the next argument a record even when it starts with a dash,
        // and a lone "-" is a record too.
        const TCommandLine line = ParseCommandLine(c.Args);
        EXPECT_EQ(line.Action, c.Action);
        // RecordToWatch is checked only on Watch rows; on the other rows its value is left
        // unchecked.
        if (c.Action == A::Watch) {
            EXPECT_EQ(line.RecordToWatch, c.Record);
        }
        if (c.Error.empty()) {
            EXPECT_EQ(line.Error, "");
        } else {
            // find is used rather than equality, so only the fragment has to appear in the
            // message.
            EXPECT_NE(line.Error.find(c.Error), std::string::npos) << line.Error;
        }
    }
}

TEST(CommandLine, UsageNamesEveryOption)
{
    for (const char* option : {"--help", "--version", "RECORD"})
        EXPECT_NE(UsageText().find(option), std::string::npos) << option;
    // rfind(prefix, 0) == 0 is a starts-with test: the search can only match at position 0.
    EXPECT_EQ(UsageText().rfind("usage: zephyrion", 0), 0u);
    EXPECT_EQ(VersionText().rfind("zephyrion ", 0), 0u);
}

} // namespace
