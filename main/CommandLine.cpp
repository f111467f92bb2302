// The game's command line.
#include "main/CommandLine.h"

#ifndef ZEPHYRION_VERSION
#define ZEPHYRION_VERSION "2.0"
#endif

// Reads the arguments once, in order. An argument of length one such as "-", and every argument
// after the first "--", counts as a record name. --help returns at once, while an unknown option,
// a second record or an empty name returns Refuse with Error set.
TCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    TCommandLine line;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // Only the first "--" is special; a later "--" is taken as a record name.
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--help" || arg == "-h") {
                line.Action = TCommandAction::Help;
                return line; // --help answers whatever else is there
            }
            if (arg == "--version") {
                line.Action = TCommandAction::Version;
                continue;
            }
            line.Action = TCommandAction::Refuse;
            line.Error = "unknown option '" + arg + "'";
            return line;
        }
        // A second name refuses even after --version: {"--version", "a", "b"} gives Refuse,
        // because --version only sets Action and continues.
        if (!line.RecordToWatch.empty()) {
            line.Action = TCommandAction::Refuse;
            line.Error = "one record at a time ('" + line.RecordToWatch + "' and '" + arg + "')";
            return line;
        }
        if (arg.empty()) {
            line.Action = TCommandAction::Refuse;
            line.Error = "an empty record file name";
            return line;
        }
        line.RecordToWatch = arg;
    }
    // Version outranks a named record: {"a.rec", "--version"} ends as Version, not Watch.
    if (line.Action == TCommandAction::Version)
        return line;
    if (!line.RecordToWatch.empty())
        line.Action = TCommandAction::Watch;
    return line;
}

std::string UsageText()
{
    return "usage: zephyrion [RECORD]\n"
           "A vertically scrolling space shooter; with no arguments the game starts.\n"
           "  RECORD      watch the game a record file holds (e.g. LastGame.rec)\n"
           "  --help      show this text and exit\n"
           "  --version   show the version and exit\n";
}

std::string VersionText() { return "zephyrion " ZEPHYRION_VERSION "\n"; }
