// The viewer of recorded games, on a game played through the whole shell:
// the pictures it shows are the game's as played, every control lands on the
// frame asked, the overlay stays in its band clear of the HUD and leaves the
// game's pixels alone when hidden, records that cannot be watched are
// refused with a message, and the high-score screen opens the right game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "game/Game.h"
#include "game/Rules.h"
#include "graphics/AssetPack.h"
#include "main/GameRecording.h"
#include "main/Harness.h"
#include "main/Viewer.h"
#include "record/GameRecord.h"
#include "record/Recorder.h"
#include "services/BestGames.h"

namespace {

using Bytes = std::vector<uint8_t>;
using L = TViewerLayout;

// The frames whose pictures are kept while the game is played.
const uint32_t KeptFrames[] = {1, 2, 90, 400, 777, 1300};

struct TPlayedGame {
    Bytes Record;
    std::map<uint32_t, std::vector<uint32_t>> Pictures; // by the record's frame
    uint32_t Frames = 0;                                // frames of play
};

std::vector<uint32_t> PixelsOf(const TSurface& s) { return std::vector<uint32_t>(s.Pixels(), s.Pixels() + 800 * 600); }

// A game played through the shell with keys held and changed now and then,
// quit through "Exit game?" after about 1500 frames.
void PlayOneGame(THarness& h, TPlayedGame& out)
{
    h.SkipIntro();
    MainMenuButtons->SetSelected(0);
    h.Key(VK_RETURN);
    ASSERT_EQ(GameState, StatePlaying);
    const uint8_t moves[] = {DIK_LEFT, DIK_RIGHT, DIK_UP, DIK_DOWN};
    for (int f = 0; f < 1500; ++f) {
        if (f % 40 == 0) {
            h.P.Keyboard.ReleaseAll();
            h.P.Keyboard.Press(DIK_LCONTROL);
            h.P.Keyboard.Press(moves[(f / 40) % 4]);
        }
        h.Frame();
        const uint32_t frame = record::GameRecorder.Frame() - 1;
        if (std::find(std::begin(KeptFrames), std::end(KeptFrames), frame) != std::end(KeptFrames))
            out.Pictures[frame] = PixelsOf(*BackBuffer);
    }
    h.P.Keyboard.ReleaseAll();
    for (int tries = 0; GameState == StatePlaying && tries < 2000; ++tries) {
        h.Key(VK_ESCAPE);
        if (GameState == StateQuitGameConfirm)
            h.Key('Y');
        h.Frame();
    }
    for (int f = 0; f < 3000 && GameState == StatePlaying; ++f)
        h.Frame();
    ASSERT_NE(GameState, StatePlaying);
    out.Record = record::GameRecorder.LastRecord();
    record::TGameRecord decoded;
    ASSERT_EQ(record::DecodeRecord(out.Record, decoded), record::TReadStatus::Ok);
    out.Frames = decoded.Frames - 1;
}

class Watching : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The game's own pictures (the harness's one-colour pack would make
        // neighbouring frames look alike).
        H = std::make_unique<THarness>(THarnessOptions{true, false});
        AssetPackPath = std::string(ZEPHYRION_BINARY_DIR) + "/Data/Data.pp";
        H->Form->FormCreate();
        record::GameRecorder.Install(Platform);
        if (Played.Record.empty())
            PlayOneGame(*H, Played);
        ASSERT_FALSE(Played.Record.empty());
    }
    void TearDown() override
    {
        Viewer.Close();
        record::GameRecorder.Uninstall();
        H.reset();
        AssetPackPath = HarnessPackPath();
    }
    std::unique_ptr<THarness> H;
    static TPlayedGame Played;
};

TPlayedGame Watching::Played;

TEST_F(Watching, EveryPictureIsTheGamesAsPlayed)
{
    TViewer v;
    std::string error;
    ASSERT_TRUE(v.Open(Played.Record, error)) << error;
    EXPECT_EQ(v.LastFrame(), Played.Frames);
    ASSERT_EQ(Played.Pictures.size(), std::size(KeptFrames));
    // Each kept picture differs from the next frame's, so a picture one
    // frame off cannot pass for it.
    for (const auto& [frame, picture] : Played.Pictures) {
        v.SeekTo(frame + 1);
        EXPECT_FALSE(PixelsOf(v.Picture()) == picture) << "frame " << frame;
    }
    v.ToStart();
    // Reached by playing on, by seeking back and by seeking forward alike.
    for (bool backwards : {false, true}) {
        std::vector<uint32_t> order(std::begin(KeptFrames), std::end(KeptFrames));
        if (backwards)
            std::reverse(order.begin(), order.end());
        for (uint32_t frame : order) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << (backwards ? " seeking back" : ""));
            if (!backwards)
                while (v.Shown() < frame)
                    v.Advance();
            else
                v.SeekTo(frame);
            ASSERT_EQ(v.Shown(), frame);
            EXPECT_TRUE(PixelsOf(v.Picture()) == Played.Pictures[frame]);
        }
    }
}

TEST_F(Watching, EachControlLandsOnTheFrameAsked)
{
    TViewer v;
    std::string error;
    ASSERT_TRUE(v.Open(Played.Record, error)) << error;
    const uint32_t last = v.LastFrame();
    ASSERT_GT(last, 2 * ViewerSkipFrames);

    struct TStep {
        const char* What;
        void (*Do)(TViewer&);
        uint32_t Frame; // 0: the last frame
        bool Paused;
    };
    // clang-format off
    const TStep steps[] = {
        {"opened: the first frame of play, playing", [](TViewer&) {}, 1, false},
        {"1x: a frame a frame", [](TViewer& w) { for (int i = 0; i < 10; ++i) w.Advance(); }, 11, false},
        {"paused: nothing moves", [](TViewer& w) { w.TogglePause(); for (int i = 0; i < 9; ++i) w.Advance(); }, 11, true},
        {"one frame forward", [](TViewer& w) { w.Step(); }, 12, true},
        {"and another", [](TViewer& w) { w.Step(); }, 13, true},
        {"10 s forward", [](TViewer& w) { w.Skip(int32_t(ViewerSkipFrames)); }, 13 + 640, true},
        {"10 s back", [](TViewer& w) { w.Skip(-int32_t(ViewerSkipFrames)); }, 13, true},
        {"10 s back near the start: the start", [](TViewer& w) { w.Skip(-int32_t(ViewerSkipFrames)); }, 1, true},
        {"4x: four frames a frame", [](TViewer& w) { w.Faster(); w.Faster(); w.TogglePause(); w.Advance(); w.Advance(); }, 9, false},
        {"16x", [](TViewer& w) { w.Faster(); w.Faster(); w.Advance(); }, 25, false},
        {"no faster than 16x", [](TViewer& w) { w.Faster(); w.Advance(); }, 41, false},
        {"1/2x: a frame every second frame", [](TViewer& w) { for (int i = 0; i < 5; ++i) w.Slower(); w.Advance(); w.Advance(); w.Advance(); }, 42, false},
        {"1/4x: a frame every fourth", [](TViewer& w) { w.Slower(); w.Slower(); for (int i = 0; i < 8; ++i) w.Advance(); }, 44, false},
        {"back to the start", [](TViewer& w) { w.ToStart(); }, 1, false},
        {"the timeline's right end: the last frame", [](TViewer& w) { w.SeekTo(w.FrameAtBar(L::BarRight - 1)); }, 0, false},
        {"the end pauses on the last frame", [](TViewer& w) { w.Advance(); w.Advance(); }, 0, true},
        {"play from the end: again from the start", [](TViewer& w) { w.TogglePause(); }, 1, false},
        {"10 s forward past the end: the last frame", [](TViewer& w) { for (int i = 0; i < 100; ++i) w.Skip(int32_t(ViewerSkipFrames)); }, 0, false},
        {"the timeline's left end: the start", [](TViewer& w) { w.SeekTo(w.FrameAtBar(L::BarLeft)); }, 1, false},
        {"the buttons do the same", [](TViewer& w) { w.TogglePause(); w.Press(TViewerButton::Forward10); w.Press(TViewerButton::Step); w.Press(TViewerButton::Back10); }, 2, true},
    };
    // clang-format on
    for (const TStep& s : steps) {
        SCOPED_TRACE(s.What);
        s.Do(v);
        EXPECT_EQ(v.Shown(), s.Frame ? s.Frame : last);
        EXPECT_EQ(v.Paused(), s.Paused);
    }
    // The timeline: a click at any point shows the frame that far through the record.
    for (int32_t x = L::BarLeft; x < L::BarRight; x += 37) {
        const uint32_t frame = v.FrameAtBar(x);
        const double share = double(x - L::BarLeft) / (L::BarRight - 1 - L::BarLeft);
        EXPECT_NEAR(frame, 1 + share * (last - 1), last / 600.0 + 1) << "x " << x;
        v.SeekTo(frame);
        EXPECT_EQ(v.Shown(), frame);
    }
}

TEST_F(Watching, TheOverlayKeepsToItsBandClearOfTheHudAndHiddenLeavesTheGamesPixels)
{
    TViewer v;
    std::string error;
    ASSERT_TRUE(v.Open(Played.Record, error)) << error;
    v.SeekTo(777);
    TSurface target(nullptr, 800, 600);
    const uint32_t now = 5000;
    // Hidden (never shown, and shown but run out): the game's picture exactly.
    for (uint32_t shownAt : {0u, now - ViewerOverlayMilliseconds}) {
        if (shownAt)
            v.ShowOverlay(shownAt);
        target.Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, 0x123456);
        v.Draw(&target, now);
        EXPECT_FALSE(v.OverlayShown(now));
        EXPECT_TRUE(PixelsOf(target) == Played.Pictures[777]);
    }
    // Shown: it draws, and only inside its band.
    v.ShowOverlay(now);
    v.Draw(&target, now + 1);
    int changed = 0;
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x)
            if (target.GetPixel(x, y) != Played.Pictures[777][size_t(y) * 800 + x]) {
                ++changed;
                ASSERT_TRUE(x >= L::Left && x < L::Right && y >= L::Top && y < L::Bottom)
                    << "the overlay drew at " << x << "," << y;
            }
    EXPECT_GT(changed, 1000);

    // The band holds no pixel of the HUD: its frame, its top bar and its side
    // panel as the real pack draws them.
    const std::string pack = std::string(ZEPHYRION_BINARY_DIR) + "/Data/Data.pp";
    TDirectDraw dd;
    struct THudPiece {
        int Sheet;
        int32_t X, Y;
    };
    for (const THudPiece& piece : {THudPiece{SheetHudFrame, 0, 0}, THudPiece{SheetHudTop, 80, 4},
                                   THudPiece{SheetHudRight, 652, 37}}) {
        SCOPED_TRACE(piece.Sheet);
        TSurface* sheet = LoadPackImage(&dd, pack, static_cast<uint8_t>(GameSheetCount + piece.Sheet));
        ASSERT_NE(sheet, nullptr);
        const uint32_t key = 0x00FF00FF; // the pack's transparent magenta
        int inBand = 0;
        for (int32_t y = 0; y < sheet->Height(); ++y)
            for (int32_t x = 0; x < sheet->Width(); ++x) {
                const int32_t sx = piece.X + x, sy = piece.Y + y;
                if ((sheet->GetPixel(x, y) & 0xFFFFFF) != key && sx >= L::Left && sx < L::Right && sy >= L::Top &&
                    sy < L::Bottom)
                    ++inBand;
            }
        EXPECT_EQ(inBand, 0);
        dd.Release(sheet);
    }
}

TEST_F(Watching, TheGamesEffectsAreHeardAt1xOnly)
{
    H->Form->OnActivate(); // effects sound only while the window is in front
    TViewer v;
    std::string error;
    ASSERT_TRUE(v.Open(Played.Record, error)) << error;
    const std::vector<int>& plays = H->P.Mixer.PlayLog;
    const auto run = [&](int frames) {
        const size_t before = plays.size();
        for (int i = 0; i < frames; ++i) {
            H->P.Mixer.FinishAll();
            v.Advance();
        }
        return plays.size() - before;
    };
    EXPECT_GT(run(600), 0u) << "at 1x the game's shots and hits are heard";
    v.Faster();
    EXPECT_EQ(run(300), 0u) << "2x";
    for (int i = 0; i < 5; ++i)
        v.Slower();
    EXPECT_EQ(run(200), 0u) << "1/4x";
    const size_t before = plays.size();
    v.ToStart();
    v.Skip(int32_t(ViewerSkipFrames));
    v.SeekTo(v.LastFrame() - 5);
    v.SeekTo(300);
    for (int i = 0; i < 50; ++i)
        v.Step();
    EXPECT_EQ(plays.size(), before) << "seeks and steps";
}

TEST_F(Watching, RecordsThatCannotBeWatchedAreRefusedWithAMessage)
{
    record::TGameRecord decoded;
    ASSERT_EQ(record::DecodeRecord(Played.Record, decoded), record::TReadStatus::Ok);
    record::TGameRecord otherRules = decoded;
    otherRules.Rules = GameRulesVersion + 1;
    Bytes damaged = Played.Record;
    damaged[damaged.size() / 2] ^= 0x20;
    struct TCase {
        const char* What;
        Bytes Record;
        const char* Says;
    };
    const TCase cases[] = {
        {"damaged", damaged, "damaged"},
        {"cut", Bytes(Played.Record.begin(), Played.Record.begin() + Played.Record.size() / 2), "damaged"},
        {"empty", {}, "not a game record"},
        {"foreign", Bytes(300, 'x'), "not a game record"},
        {"other rules", record::EncodeRecord(otherRules), "rules"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        TViewer v;
        std::string error;
        EXPECT_FALSE(v.Open(c.Record, error));
        EXPECT_FALSE(v.IsOpen());
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;

        // From a file: the message screen, the file as it was, and any key back.
        const std::string path = H->Folder() + "/" + c.What + ".zrec";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.Record.data()), std::streamsize(c.Record.size()));
        GameState = StateHighScores;
        EXPECT_FALSE(WatchRecordFile(path, StateHighScores, error));
        EXPECT_EQ(GameState, StateWatching);
        EXPECT_EQ(ViewerMessage(), error);
        H->Frame(); // the message drawn, nothing played
        H->Key(VK_SPACE);
        EXPECT_EQ(GameState, StateHighScores);
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(Bytes(std::istreambuf_iterator<char>(in), {}) == c.Record);
    }
    // A file larger than any record is not even read whole.
    const std::string big = H->Folder() + "/big.zrec";
    std::ofstream(big).put('Z');
    std::filesystem::resize_file(big, record::MaxRecordBytes + 1);
    std::string error;
    EXPECT_FALSE(WatchRecordFile(big, StateHighScores, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_FALSE(WatchRecordFile(H->Folder() + "/missing.zrec", StateHighScores, error));
    EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST_F(Watching, TheHighScoreScreenOpensTheGameOfTheRowChosenAndEscLeadsBack)
{
    // Three games in the table with records (the same game under three names).
    InsertHiScore("Ann", 9000, &Played.Record);
    InsertHiScore("Bob", 8000);
    InsertHiScore("Cid", 7000, &Played.Record);
    std::ofstream(RecordFilePath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(Played.Record.data()), std::streamsize(Played.Record.size()));
    GameState = StateHighScores;
    H->Frame();
    struct TCase {
        const char* What;
        void (*Do)(THarness&);
        bool Opens;
    };
    // clang-format off
    const TCase cases[] = {
        {"a click on the first row", [](THarness& h) { h.ClickAt(450, 172); }, true},
        {"a click on the second row (no record)", [](THarness& h) { h.ClickAt(450, 208); }, false},
        {"3 on the keyboard", [](THarness& h) { h.Key('3'); }, true},
        {"0: the tenth row (a default entry)", [](THarness& h) { h.Key('0'); }, false},
        {"Tab to the first row, W", [](THarness& h) { WatchCursor = -1; h.Key(VK_TAB); h.Key('W'); }, true},
        {"Tab twice, W: the second row", [](THarness& h) { WatchCursor = -1; h.Key(VK_TAB); h.Key(VK_TAB); h.Key('W'); }, false},
        {"L: the last game", [](THarness& h) { h.Key('L'); }, true},
        {"a click on the last game's line", [](THarness& h) { h.ClickAt(300, 570); }, true},
    };
    // clang-format on
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        GameState = StateHighScores;
        c.Do(*H);
        EXPECT_EQ(GameState, StateWatching);
        EXPECT_EQ(Viewer.IsOpen(), c.Opens) << ViewerMessage();
        H->Frames(3);
        if (c.Opens) {
            EXPECT_EQ(Viewer.Shown(), 4u);
        }
        H->Key(VK_ESCAPE);
        EXPECT_EQ(GameState, StateHighScores);
        EXPECT_FALSE(Viewer.IsOpen());
    }
    // The rest of the screen as before: its buttons still move and lead back.
    H->Key(VK_DOWN);
    H->Key(VK_ESCAPE);
    EXPECT_EQ(GameState, StateMainMenu);
}

} // namespace
