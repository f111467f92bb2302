// The game's command line: what was asked for, read from the arguments, and
// the texts the program answers with.
#pragma once
#include <string>
#include <vector>

enum class TCommandAction {
    Play,    // no arguments: the game
    Help,    // --help: the usage on the standard output, exit 0
    Version, // --version: the version on the standard output, exit 0
    Watch,   // one record file: watch the game it holds
    Refuse,  // anything else: Error and the usage on the standard error, exit 2
};

struct TCommandLine {
    TCommandAction Action = TCommandAction::Play;
    std::string RecordToWatch; // the record file named (Watch)
    std::string Error;         // why the line was refused (Refuse)
};

// The arguments after the program's name.
TCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();
std::string VersionText();
