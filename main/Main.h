// The main window: its creation and re-creation, the two display modes, the
// input devices, activation and minimising, the close request, the frame loop
// and the key and mouse handlers that drive the menus.
#pragma once
#include <cstdint>
#include <string>

#include "main/Globals.h"
#include "platform/App.h"

class TForm1 : public IAppHandler {
public:
    TForm1();
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Window life (Main.cpp).
    void FormCreate();
    void InitDisplay();
    void InitInput();
    void SetWindowed(bool windowed);
    void FormDestroy();
    bool FormCloseQuery();
    void Close(); // a close request that ends the message loop when granted
    void ApplicationEvents1Activate();
    void ApplicationEvents1Deactivate();
    void ApplicationEvents1Restore();

    // Frame loop and state machine (StateMachine.cpp).
    void ApplicationEvents1Idle(bool& done);
    void RunFrame();
    HRESULT ClearBackBuffer();
    void RecoverSurfaces();
    void ApplyMenuChoice();
    // Runs before every frame, key and click: a question that has just come
    // up opens on its own answer, and the table's mark of the entry just made
    // goes once the table is left.
    void FollowState();
    // GameState := a question's state; the question comes up on its own
    // answer (nothing changes when it is up already).
    void OpenQuestion(int32_t state);

    // Input (Input.cpp).
    void FormKeyDown(uint16_t key, bool alt, bool fromPad = false); // the pad has no boss key
    void FormMouseMove(int32_t x, int32_t y);
    void FormMouseDown(int32_t button, int32_t x, int32_t y);

    // Game controllers (Pad.cpp): the pad read once an idle call, its presses
    // sent as key events; its held buttons merged into KeyboardState.
    void PollGamepad();
    void MergePadKeys();
    uint32_t PadHeld = 0;
    uint32_t PadTaken = 0; // buttons a menu took a press from: they hold nothing until let go

    // IAppHandler: the platform's message loop calls these.
    void OnIdle() override;
    void OnKeyDown(uint16_t vk, bool alt) override { FormKeyDown(vk, alt); }
    void OnMouseMove(int32_t x, int32_t y) override { FormMouseMove(x, y); }
    void OnMouseDown(int32_t button, int32_t x, int32_t y) override { FormMouseDown(button, x, y); }
    void OnActivate() override { ApplicationEvents1Activate(); }
    void OnDeactivate() override { ApplicationEvents1Deactivate(); }
    void OnRestore() override { ApplicationEvents1Restore(); }
    bool OnCloseQuery() override { return FormCloseQuery(); }
    void OnMaximize() override;
    void OnWindowMove() override {} // the display hands the frame to the window wherever it is

    TPrimarySurface* PrimarySurface = nullptr;
    uint32_t LastPresentTick = 0;
    TRect PresentSourceRect{0, 0, 800, 600};

    // The answer to the send question: "Please wait..." drawn at once, then
    // the blocking request on Yes.
    void SubmitAnswer(bool yes);

private:
    bool Destroyed = false;
    int32_t FollowedState = -1;
    void RememberAnswer(int32_t state);
    // The questions' own last answers in this run (0: not yet asked; 1:
    // the first button; 2: the second), by the question table's row.
    uint8_t QuestionAnswers[8] = {};
};

// The one main window (set while it exists).
extern TForm1* Form1;

// Window globals.
extern bool FirstCreate;
extern TRect SavedWindowRect;

// The main window's first steps: created, its settings read and its first
// screen up, or the record of the command line opened for watching. Returns
// the exit status so far (2: that record cannot be watched). Throws
// EAssetPackError when the pictures cannot be read. A platform whose message
// loop returns at once (the browser's, which runs the loop a frame a call)
// keeps the window alive itself.
int StartMainWindow(TForm1& form);

// The program's life once the platform is open: the main window created,
// the message loop run, the window destroyed. Returns the exit status: 0, or
// 1 after the asset pack could not be read (the message has been shown).
int RunMainWindow();

// Opens an address in the user's web browser. When the browser cannot be
// started, the address is kept for the screens to show (WatchOpener, once a
// frame, learns how the opener ended).
void OpenWebAddress(const std::string& address);
void WatchOpener();
extern std::string OpeningAddress;  // opened, its fate not known yet
extern std::string UnopenedAddress; // the player is told to open it themselves (empty: nothing to tell)
// The address on the "URL=" line of an Internet-shortcut text, or empty when
// it has none that is a plain web address (http or https, no spaces or
// control characters).
std::string ShortcutAddress(const std::string& text);
// Opens the web address of "play.url" in the working folder, if there is one.
void OpenPlayShortcut();

// The name shown for a key code on the options screen; "Bad" for a key that
// cannot be the boss key.
std::string KeyName(int32_t key);
