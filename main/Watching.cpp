// The shell's side of watching games: the viewer's state in the frame loop,
// its keys, clicks and drags, the message when a record cannot be watched,
// and the high-score screen's ways to open it.
#include <string>

#include "graphics/AssetPack.h"
#include "graphics/Draw.h"
#include "main/GameRecording.h"
#include "main/Main.h"
#include "main/Viewer.h"
#include "platform/Platform.h"
#include "services/BestGames.h"
#include "services/FMOD.h"
#include "services/Options.h"

int WatchCursor = -1;

namespace {

constexpr uint16_t VK_PERIOD = 190, VK_ADD = 107, VK_SUBTRACT = 109;

// A drag on the timeline: the button is held since the click on the bar.
bool Dragging = false;

bool MouseButtonHeld()
{
    uint8_t state[20] = {};
    if (!Platform.Mouse || Failed(Platform.Mouse->GetDeviceState(sizeof state, state)))
        return false;
    return (state[12] & 0x80) != 0;
}

// The message of a record that cannot be watched, over the menus' backdrop,
// in lines that fit the panel.
void DrawMessage(TSurface* target)
{
    if (MenuSheets[SheetMenuBackground])
        target->BltFast(0, 0, MenuSheets[SheetMenuBackground], nullptr, DDBLTFAST_NOCOLORKEY | DDBLTFAST_WAIT);
    FillRoundRect(100, 200, 600, 200, 0x00102010, target);
    DrawTextShadowed(target, 130, 220, "This game cannot be watched", 26, 14, ColorRed);
    std::string rest = ViewerMessage();
    int32_t y = 270;
    while (!rest.empty() && y < 360) {
        size_t cut = rest.size();
        if (cut > 60) {
            cut = rest.rfind(' ', 60);
            if (cut == std::string::npos || cut == 0)
                cut = 60;
        }
        DrawTextShadowed(target, 130, y, rest.substr(0, cut), 18, 9, ColorBrightGreen);
        rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
        y += 24;
    }
    DrawTextShadowed(target, 130, 366, "Press any key", 16, 8, ColorDarkGreen);
}

void OpenFromTable(const std::string& path)
{
    std::string error;
    WatchRecordFile(path, StateHighScores, error);
}

} // namespace

void LeaveViewer()
{
    Viewer.Close();
    Dragging = false;
    const int32_t back = ViewerReturnState();
    if (back == ViewerLeavesProgram) {
        // Opened from the command line: the program ends, touching nothing
        // of the player's (no settings saved).
        ExitConfirmed = true;
        if (Form1)
            Form1->Close();
        return;
    }
    GameState = back;
    if (const std::optional<TMusicModule> module = StateModule(back))
        PlayMusic(*module);
}

void DrawWatching(TSurface* target)
{
    if (!Viewer.IsOpen()) {
        DrawMessage(target);
        return;
    }
    if (Dragging) {
        if (MouseButtonHeld())
            Viewer.SeekTo(Viewer.FrameAtBar(MouseX));
        else
            Dragging = false;
    }
    Viewer.Advance();
    Viewer.Draw(target, GetTickCount());
}

void WatchingKeyDown(uint16_t key)
{
    if (!Viewer.IsOpen()) {
        LeaveViewer(); // any key leaves the message
        return;
    }
    Viewer.ShowOverlay(GetTickCount()); // any key shows the help
    switch (key) {
    case VK_SPACE:
    case VK_RETURN:
    case 'P': Viewer.TogglePause(); break;
    case VK_PERIOD:
    case 'S': Viewer.Step(); break;
    case VK_LEFT: Viewer.Skip(-int32_t(ViewerSkipFrames)); break;
    case VK_RIGHT: Viewer.Skip(int32_t(ViewerSkipFrames)); break;
    case VK_UP:
    case VK_ADD: Viewer.Faster(); break;
    case VK_DOWN:
    case VK_SUBTRACT: Viewer.Slower(); break;
    case VK_HOME: Viewer.ToStart(); break;
    case VK_ESCAPE: LeaveViewer(); break;
    default: break;
    }
}

void WatchingMouseDown(int32_t x, int32_t y)
{
    if (!Viewer.IsOpen()) {
        LeaveViewer();
        return;
    }
    const uint32_t now = GetTickCount();
    if (!Viewer.OverlayShown(now)) {
        Viewer.ShowOverlay(now); // the first click shows the controls
        return;
    }
    Viewer.ShowOverlay(now);
    if (Viewer.OnBar(x, y)) {
        Viewer.SeekTo(Viewer.FrameAtBar(x));
        Dragging = true;
        return;
    }
    const TViewerButton button = Viewer.ButtonAt(x, y);
    if (button != TViewerButton::None)
        Viewer.Press(button);
    else if (y < TViewerLayout::Top)
        Viewer.TogglePause(); // a click on the picture
}

void WatchingMouseMove(int32_t, int32_t)
{
    if (Viewer.IsOpen())
        Viewer.ShowOverlay(GetTickCount());
}

void WatchHiScore(int place)
{
    if (place >= 0 && place < HiScoreCount)
        OpenFromTable(HiScoreRecordPath(place));
}

void WatchLastGame() { OpenFromTable(RecordFilePath()); }

// The table's rows as the high-score screen draws them (DrawHiScores).
int HiScoreRowAt(int32_t x, int32_t y)
{
    if (x < 250 || x >= 800 || y < 156)
        return -1;
    const int row = (y - 156) / 36;
    return row < HiScoreCount ? row : -1;
}

void DrawWatchHints(TSurface* target)
{
    for (int i = 0; i < HiScoreCount; ++i)
        if (!HiScoreRecordPath(i).empty())
            DrawTextShadowed(target, 262, 160 + 36 * i, ">", 24, 12, ColorBrightGreen);
    if (WatchCursor >= 0 && WatchCursor < HiScoreCount) {
        const int32_t y = 156 + 36 * WatchCursor;
        FillRoundRect(252, y, 2, 32, ColorBrightGreen, target);
        FillRoundRect(252, y, 540, 2, ColorBrightGreen, target);
        FillRoundRect(252, y + 30, 540, 2, ColorBrightGreen, target);
        FillRoundRect(790, y, 2, 32, ColorBrightGreen, target);
    }
    const uint32_t lastColor = WatchCursor == HiScoreCount ? ColorBrightGreen : ColorDarkGreen;
    DrawTextShadowed(target, 262, 524, "Watch a game: click its row, or press its number (0: tenth),", 16, 8,
                     ColorDarkGreen);
    DrawTextShadowed(target, 262, 544, "Tab / pad Y chooses, W / pad X watches;", 16, 8, ColorDarkGreen);
    DrawTextShadowed(target, 262, 564, "L: your last game", 16, 8, lastColor);
}
