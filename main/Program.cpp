// The program's entry: read the command line, open the platform, run the
// main window, then open "play.url" if it is there. `zephyrion FILE` watches
// the record FILE instead of starting at the intro, and ends when the viewer
// is left.
#include <cstdio>
#include <string>
#include <vector>

#include "main/CommandLine.h"
#include "main/Main.h"
#include "platform/App.h"
#include "platform/Platform.h"
#include "record/Recorder.h"

int main(int argc, char** argv)
{
    const TCommandLine line = ParseCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (line.Action) {
    case TCommandAction::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case TCommandAction::Version:
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    case TCommandAction::Refuse:
        std::fprintf(stderr, "zephyrion: %s\n%s", line.Error.c_str(), UsageText().c_str());
        return 2;
    case TCommandAction::Watch:
        RecordToWatch = line.RecordToWatch;
        break;
    case TCommandAction::Play:
        break;
    }
    if (!OpenPlatform())
        return 1; // the one line saying why is written
    // Every game is written down as it is played (see record/).
    record::GameRecorder.Install(Platform);
    const int status = RunMainWindow();
    record::GameRecorder.Uninstall();
    if (status == 0 && RecordToWatch.empty())
        OpenPlayShortcut();
    ClosePlatform();
    return status;
}
