// The program's entry: open the platform, run the main window, then open
// "play.url" if it is there. `zephyrion FILE` watches the record FILE
// instead of starting at the intro, and ends when the viewer is left.
#include <cstdio>
#include <string>

#include "main/Main.h"
#include "platform/App.h"
#include "platform/Platform.h"
#include "record/Recorder.h"

int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: zephyrion [RECORD]\n");
        return 2;
    }
    if (argc == 2)
        RecordToWatch = argv[1];
    if (!OpenPlatform()) {
        std::fprintf(stderr, "Zephyrion: the display cannot be opened.\n");
        return 1;
    }
    // Every game is written down as it is played (see record/).
    record::GameRecorder.Install(Platform);
    const int status = RunMainWindow();
    record::GameRecorder.Uninstall();
    if (status == 0 && RecordToWatch.empty())
        OpenPlayShortcut();
    ClosePlatform();
    return status;
}
