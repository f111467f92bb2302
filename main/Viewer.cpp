// The viewer of recorded games (see Viewer.h).
#include "main/Viewer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/Draw.h"
#include "main/Globals.h"
#include "platform/Files.h"
#include "platform/Platform.h"
#include "record/GameRecord.h"
#include "replay/ReplayEngine.h"
#include "services/DXSounds.h"
#include "services/FMOD.h"
#include "services/Options.h"

TViewer Viewer;

namespace {

// The game's sounds while it is watched: its effects at 1x only (at other
// speeds, stepping and seeking they would come too fast, too slow or all at
// once); its music plays on at every speed, as the screen's music.
class TViewerSound final : public IWorldOutput {
public:
    void Effect(int32_t x, int32_t y, int32_t id) override
    {
        if (Heard)
            PlaySoundEffect(x, y, id);
    }
    void Wave(int32_t id) override
    {
        if (Heard)
            PlayWave(id);
    }
    void StopMusic() override {}
    void MenuMusic() override {}
    void ShowCursor(bool) override {}
    void HoldCursor() override {}
    bool Heard = false;
};

TViewerSound ViewerSound;

std::string ViewerError;
int32_t ReturnState = StateMainMenu;

// "m:ss" (or "h:mm:ss") of a number of frames.
std::string TimeText(uint32_t frames)
{
    const uint32_t s = frames / ViewerFramesPerSecond;
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%u:%02u", s / 60, s % 60);
    return text;
}

const char* SpeedText(int speed)
{
    static const char* const texts[] = {"1/4x", "1/2x", "1x", "2x", "4x", "8x", "16x"};
    return texts[speed];
}

// The labels of the buttons, by TViewerButton.
const char* const ButtonLabels[] = {"|<", "-10 s", "Pause", "Step", "+10 s", "Slower", "Faster", "Back"};
constexpr int ButtonCount = static_cast<int>(TViewerButton::None);
constexpr int32_t ButtonWidth = (TViewerLayout::Right - TViewerLayout::Left) / ButtonCount;

// The help line: every control by keyboard, then the controller's.
const char* const HelpLine =
    "Space pause  . step  Left/Right 10 s  Up/Down speed  Home start  Esc back  (pad: A X d-pad Y B)";

// Frames whose pictures are written out (a test's way to compare the viewer
// with the game as played): ZEPHYRION_FRAME_DUMP=<folder> and
// ZEPHYRION_FRAME_DUMP_AT=<frame>,<frame>,...
bool DumpWanted(uint32_t frame)
{
    const char* at = std::getenv("ZEPHYRION_FRAME_DUMP_AT");
    if (!at || !std::getenv("ZEPHYRION_FRAME_DUMP"))
        return false;
    const std::string list = std::string(",") + at + ",";
    return list.find("," + std::to_string(frame) + ",") != std::string::npos;
}

} // namespace

void DumpFrame(const TSurface& picture, const char* kind, uint32_t frame)
{
    if (!DumpWanted(frame))
        return;
    // A plain PPM: "P6", the size, then the pixels as RGB.
    const std::string header = "P6\n800 600\n255\n";
    std::vector<uint8_t> bytes(header.begin(), header.end());
    bytes.reserve(bytes.size() + 800 * 600 * 3);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) {
            const uint32_t c = picture.GetPixel(x, y);
            bytes.insert(bytes.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
    const std::string path =
        std::string(std::getenv("ZEPHYRION_FRAME_DUMP")) + "/" + kind + "-" + std::to_string(frame) + ".ppm";
    Files().WriteAtomically(path, bytes);
}

TViewer::TViewer()
    : Frame(std::make_unique<TSurface>(nullptr, 800, 600)),
      Band(std::make_unique<TSurface>(nullptr, TViewerLayout::Right - TViewerLayout::Left,
                                      TViewerLayout::Bottom - TViewerLayout::Top))
{
}
TViewer::~TViewer() = default;

bool TViewer::Open(const std::vector<uint8_t>& bytes, std::string& error)
{
    Close();
    replay::TOpenError why;
    std::unique_ptr<replay::TReplay> replay = replay::TReplay::Open(bytes.data(), bytes.size(), &why);
    if (!replay) {
        error = why.Status == replay::TReplayStatus::OtherRules
                    ? "This record was " + why.Text + "."
                    : std::string("This is not a game record that can be watched: ") + why.Text + ".";
        return false;
    }
    if (replay->FrameCount() < 2) {
        error = "This record holds no frame of play.";
        return false;
    }
    // The timeline's marks, from the whole game played through once; the
    // engine keeps its copies on the way, so that any seek later plays only
    // a few seconds of the game again (this also proves the record plays to
    // its end here).
    std::vector<TViewerMark> marks;
    replay->Seek(0); // from here on the engine keeps its copies as it passes them
    replay::TWhere before = replay->Where();
    while (replay->Run(1) == 1) {
        const replay::TWhere now = replay->Where();
        if (now.Frame > 1 && now.Stage != before.Stage)
            marks.push_back({now.Frame - 1, false});
        if (now.Frame > 1 && now.Lives < before.Lives)
            marks.push_back({now.Frame - 1, true});
        before = now;
    }
    if (replay->Status() == replay::TReplayStatus::Diverged) {
        error = "This record does not play with this build's game (from frame " +
                std::to_string(replay->Result().DivergedAt) + ").";
        return false;
    }
    Replay = std::move(replay);
    Replay->SetOutput(&ViewerSound);
    MarkList = std::move(marks);
    Last = Replay->FrameCount() - 1;
    ShownFrame = 0;
    IsPaused = false;
    SpeedIndex = ViewerNormalSpeed;
    Quarters = 0;
    OverlayArmed = false;
    if (std::getenv("ZEPHYRION_VIEWER_PRINT")) {
        std::printf("viewer: open, last frame %u\n", Last);
        std::fflush(stdout);
    }
    ShowFrame(1);
    return true;
}

void TViewer::Close()
{
    Replay.reset();
    MarkList.clear();
    ShownFrame = Last = 0;
}

void TViewer::ShowFrame(uint32_t frame)
{
    if (!Replay)
        return;
    frame = std::clamp<uint32_t>(frame, 1, Last);
    if (frame == ShownFrame)
        return;
    // Frames 0 .. frame-1 played, then the frame itself drawn on a cleared
    // picture, as the game drew it on its cleared back buffer.
    if (Replay->Where().Frame != frame) {
        const bool heard = ViewerSound.Heard;
        ViewerSound.Heard = false;
        Replay->Seek(frame);
        ViewerSound.Heard = heard;
    }
    Frame->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, 0);
    replay::TDrawTarget target;
    target.Surface = Frame.get();
    target.Sheets = TSheetSet{GameSheets, MenuSheets, FlippedShotSheets};
    target.Text = Platform.Text;
    Replay->Run(1, &target);
    ShownFrame = frame;
    if (std::getenv("ZEPHYRION_VIEWER_PRINT")) {
        std::printf("viewer: frame %u\n", frame);
        std::fflush(stdout);
    }
    DumpFrame(*Frame, "view", frame);
}

void TViewer::Advance()
{
    if (!Replay || IsPaused)
        return;
    if (ShownFrame >= Last) {
        IsPaused = true; // the end: the last frame stays
        return;
    }
    Quarters += ViewerSpeeds[SpeedIndex];
    const uint32_t frames = Quarters / 4;
    Quarters %= 4;
    if (frames == 0)
        return;
    // One frame of the game a frame of the program at 1x: its sounds as played.
    ViewerSound.Heard = SpeedIndex == ViewerNormalSpeed && frames == 1;
    ShowFrame(std::min(Last, ShownFrame + frames));
    ViewerSound.Heard = false;
    if (ShownFrame >= Last)
        IsPaused = true; // the end: the last frame stays
}

void TViewer::TogglePause()
{
    if (!Replay)
        return;
    if (IsPaused && ShownFrame >= Last)
        ToStart(); // play again from the start
    IsPaused = !IsPaused;
    Quarters = 0;
}

void TViewer::Step()
{
    IsPaused = true;
    Quarters = 0;
    ShowFrame(ShownFrame + 1);
}

void TViewer::Faster() { SpeedIndex = std::min(SpeedIndex + 1, int(std::size(ViewerSpeeds)) - 1); }
void TViewer::Slower() { SpeedIndex = std::max(SpeedIndex - 1, 0); }

void TViewer::Skip(int32_t frames)
{
    const int64_t to = std::clamp<int64_t>(int64_t(ShownFrame) + frames, 1, Last);
    SeekTo(static_cast<uint32_t>(to));
}

void TViewer::ToStart() { SeekTo(1); }

void TViewer::SeekTo(uint32_t frame)
{
    Quarters = 0;
    ShowFrame(frame);
}

uint32_t TViewer::FrameAtBar(int32_t x) const
{
    using L = TViewerLayout;
    const int64_t at = std::clamp(x, L::BarLeft, L::BarRight - 1) - L::BarLeft;
    const int64_t width = L::BarRight - 1 - L::BarLeft;
    return static_cast<uint32_t>(1 + (at * (int64_t(Last) - 1) + width / 2) / width);
}

bool TViewer::OnBar(int32_t x, int32_t y) const
{
    using L = TViewerLayout;
    return x >= L::BarLeft - 4 && x < L::BarRight + 4 && y >= L::BarTop - 8 && y < L::BarBottom + 8;
}

TViewerButton TViewer::ButtonAt(int32_t x, int32_t y) const
{
    using L = TViewerLayout;
    if (y < L::ButtonTop || y >= L::ButtonBottom || x < L::Left || x >= L::Left + ButtonCount * ButtonWidth)
        return TViewerButton::None;
    return static_cast<TViewerButton>((x - L::Left) / ButtonWidth);
}

void TViewer::Press(TViewerButton button)
{
    switch (button) {
    case TViewerButton::Start: ToStart(); break;
    case TViewerButton::Back10: Skip(-int32_t(ViewerSkipFrames)); break;
    case TViewerButton::PauseResume: TogglePause(); break;
    case TViewerButton::Step: Step(); break;
    case TViewerButton::Forward10: Skip(int32_t(ViewerSkipFrames)); break;
    case TViewerButton::Slower: Slower(); break;
    case TViewerButton::Faster: Faster(); break;
    case TViewerButton::Leave: LeaveViewer(); break;
    case TViewerButton::None: break;
    }
}

bool TViewer::OverlayShown(uint32_t now) const
{
    return OverlayArmed && static_cast<int32_t>(OverlayUntil - now) > 0;
}

void TViewer::Draw(TSurface* target, uint32_t now)
{
    if (!target || !Replay)
        return;
    target->BltFast(0, 0, Frame.get(), nullptr, DDBLTFAST_WAIT);
    if (!OverlayShown(now))
        return; // the game's own pixels, untouched
    // Everything of the overlay is drawn on a copy of its band of the picture,
    // which then goes back in place: nothing of it can reach beyond the band
    // (the HUD lies outside it).
    using L = TViewerLayout;
    const TRect band{L::Left, L::Top, L::Right, L::Bottom};
    Band->BltFast(0, 0, Frame.get(), &band, DDBLTFAST_WAIT);
    TSurface* to = Band.get();
    const auto X = [](int32_t x) { return x - L::Left; };
    const auto Y = [](int32_t y) { return y - L::Top; };
    DrawTextShadowed(to, X(L::Left), Y(L::HelpY), HelpLine, 14, 6, ColorLightGreen);
    const std::string status = std::string(IsPaused ? "Paused" : "Playing") + "   " + TimeText(ShownFrame) + " / " +
                               TimeText(Last) + "   speed " + SpeedText(SpeedIndex);
    DrawTextShadowed(to, X(L::Left), Y(L::HelpY + 16), status, 14, 7, ColorBrightGreen);
    for (int b = 0; b < ButtonCount; ++b) {
        const int32_t x = L::Left + b * ButtonWidth;
        FillRoundRect(X(x + 2), Y(L::ButtonTop), ButtonWidth - 4, L::ButtonBottom - L::ButtonTop, 0x00103010, to);
        const char* label = b == int(TViewerButton::PauseResume) && IsPaused ? "Play" : ButtonLabels[b];
        DrawTextAligned(to, X(x + 10), Y(L::ButtonTop + 3), label, 14, 7, ColorBrightGreen, TA_LEFT | TA_TOP, false);
    }
    // The bar: the whole record, the part seen so far lit; stage marks above
    // it, ships lost (red) below.
    FillRoundRect(X(L::BarLeft), Y(L::BarTop), L::BarRight - L::BarLeft, L::BarBottom - L::BarTop, ColorDarkGreen,
                  to);
    const int64_t width = L::BarRight - 1 - L::BarLeft;
    const auto xOf = [&](uint32_t frame) {
        return L::BarLeft + static_cast<int32_t>((int64_t(frame) - 1) * width / std::max<int64_t>(1, Last - 1));
    };
    FillRoundRect(X(L::BarLeft), Y(L::BarTop + 2), xOf(ShownFrame) - L::BarLeft + 1, L::BarBottom - L::BarTop - 4,
                  ColorBrightGreen, to);
    for (const TViewerMark& m : MarkList) {
        if (m.LifeLost)
            FillRoundRect(X(xOf(m.Frame)), Y(L::BarBottom), 2, 7, ColorRed, to);
        else
            FillRoundRect(X(xOf(m.Frame)), Y(L::BarTop - 7), 2, 7, ColorLightGreen, to);
    }
    target->BltFast(L::Left, L::Top, to, nullptr, DDBLTFAST_WAIT);
}

bool WatchRecordFile(const std::string& path, int32_t returnState, std::string& error)
{
    ReturnState = returnState;
    std::vector<uint8_t> bytes;
    std::string why;
    std::unique_ptr<IReadFile> file = path.empty() ? nullptr : Files().OpenRead(path, why);
    if (path.empty()) {
        error = "No record was kept of this game.";
    } else if (!file) {
        error = "The record cannot be read: " + why + ".";
    } else if (file->Size() > int64_t(record::MaxRecordBytes)) {
        error = "This file is too large to be a game record (at most 4 MiB).";
    } else {
        bytes.resize(static_cast<size_t>(file->Size()));
        if (!file->ReadAt(bytes.data(), bytes.size(), 0))
            error = "The record cannot be read.";
        else if (Viewer.Open(bytes, error))
            error.clear();
    }
    ViewerError = error;
    GameState = StateWatching;
    if (error.empty())
        PlayMusic(TMusicModule::Play); // silence when the music is switched off
    if (error.empty())
        Viewer.ShowOverlay(GetTickCount()); // the help shows on opening
    return error.empty();
}

const std::string& ViewerMessage() { return ViewerError; }
int32_t ViewerReturnState() { return ReturnState; }
