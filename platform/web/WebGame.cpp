/*
 * Runs the engine's platform services inside a browser page, each device or service a small class
 * over WebHost, all owned by the one TWebState that State() returns. The page's input comes
 * through the Web* functions, which only turn it into TEvent records and queue them. WebStep
 * drains the queue in order through TWebState::Dispatch, which writes the keyboard, mouse and pad
 * state and calls the handler, then runs OnIdle and returns the wait until the next tick.
 * OpenPlatform builds the services and fills Platform, RunMessageLoop only records the handler,
 * and ClosePlatform keeps the display so the ended state and last frame still answer.
 */
#include "platform/web/WebGame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "platform/App.h"
#include "platform/Files.h"
#include "platform/KeyRows.h"
#include "platform/PadPresses.h"
#include "platform/TickMath.h"
#include "platform/sdl/CurlHttp.h" // the desktop client's limits, kept by the browser's too
#include "platform/web/WebHost.h"

// The length of one pass of each music module (1: the menus', 2: play's), in
// frames at 44100 Hz, measured from the renderings the page plays
// (web/MusicFiles.cpp); compiled in by the web build.
extern const uint32_t MusicPassFrames[2];

namespace {

// The one canvas size: every present fills exactly this, and pointer and button positions are
// clamped into it.
constexpr int32_t FrameWidth = 800, FrameHeight = 600;
// The only sizes GetDeviceState accepts; the mouse's 20 bytes are three 32-bit axes, then four
// button bytes, with the last four bytes left zero.
constexpr uint32_t KeyboardBytes = 256, MouseBytes = 20;
// The devices' two failures: the first while a device is released, the second for a null buffer or
// a wrong size.
constexpr HRESULT NotAcquired = static_cast<HRESULT>(0x8007000Cu), InvalidParam = static_cast<HRESULT>(0x80070057u);

// A text for a JSON message: the game's texts are Windows-1252, read here as
// Latin-1 (what the page is told is plain English).
std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        if (b == '"' || b == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// ---- The clock ----------------------------------------------------------

bool ManualClock = false;
// While ManualClock is set by WebSetClock every reading of time comes from here, so a test moves
// time only through WebSetClock or Sleep.
double ManualMs = 0;

double HostMs() { return ManualClock ? ManualMs : WebHost::Now(); }

class TWebClock : public IClock {
public:
    // Start is read once, so Elapsed counts from when OpenPlatform built the clock.
    TWebClock() : Start(HostMs()) {}
    // The game's tick count is derived from elapsed milliseconds through TickMath, so it changes
    // only as TickMath's ticks do, not every millisecond.
    uint32_t GetTickCount() override { return TickMath::TickValue(TickMath::TickIndex(Elapsed())); }
    void Sleep(uint32_t ms) override
    {
        // With a manual clock Sleep advances the clock itself instead of waiting, so a test's
        // sleeps take no real time.
        if (ManualClock)
            ManualMs += ms;
        else
            WebHost::Wait(ms);
    }
    // WebStep hands this to the worker as its wait before the next step.
    uint32_t MsUntilNextTick() { return TickMath::MsUntilNextTick(Elapsed()); }
    // Milliseconds since start, for the services' own timing (never through
    // Platform.Clock: the recorder writes down every read of that one).
    uint64_t Elapsed() const
    {
        const double e = HostMs() - Start;
        // A reading earlier than Start counts as 0, so the unsigned result cannot wrap.
        return e > 0 ? static_cast<uint64_t>(e) : 0;
    }

private:
    double Start;
};

// ---- Keyboard, mouse and pad ----------------------------------------------

struct TWebKeyRow {
    // The KeyboardEvent.code the page sends; Set1 is the byte it sets in the keyboard state (0:
    // none) and Vk the code passed through KeyDownCode.
    const char* Code;
    uint8_t Set1;
    uint16_t Vk;
};
// The shared key-row macro expanded with only the three columns this build uses, one TWebKeyRow
// per row.
#define KEY(name, key, code, set1, vk) {code, set1, vk},
constexpr TWebKeyRow WebKeyRows[] = {ZEPHYRION_KEY_ROWS(KEY)};
#undef KEY

const TWebKeyRow* FindKey(const std::string& code)
{
    // Built once, on the first lookup; emplace keeps the first row when two rows share a code.
    static const std::map<std::string, const TWebKeyRow*> index = [] {
        std::map<std::string, const TWebKeyRow*> m;
        for (const TWebKeyRow& row : WebKeyRows)
            m.emplace(row.Code, &row);
        return m;
    }();
    const auto it = index.find(code);
    // Null for a code the table lacks, which every caller treats as a key to ignore.
    return it == index.end() ? nullptr : it->second;
}

class TWebKeyboard : public IKeyboardDevice {
public:
    HRESULT Acquire() override
    {
        Acquired = true;
        return DD_OK;
    }
    HRESULT Unacquire() override
    {
        Acquired = false;
        return DD_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        // The size is checked before the acquired state, so a wrong size gives the
        // invalid-parameter result even while released.
        if (!data || size != KeyboardBytes)
            return InvalidParam;
        if (!Acquired)
            return NotAcquired;
        // A snapshot of State, which Dispatch and LoseFocus write, so it reflects every key event
        // drained so far this step.
        std::memcpy(data, State, KeyboardBytes);
        return DD_OK;
    }
    // Indexed by set-1 scan code; 0x80 marks a held key, 0 a released one.
    uint8_t State[KeyboardBytes] = {};

private:
    bool Acquired = false;
};

class TWebMouse : public IMouseDevice {
public:
    HRESULT Acquire() override
    {
        // Motion made while the device was released is not reported.
        if (!Acquired)
            DX = DY = 0;
        Acquired = true;
        return DD_OK;
    }
    HRESULT Unacquire() override
    {
        Acquired = false;
        return DD_OK;
    }
    HRESULT GetDeviceState(uint32_t size, void* data) override
    {
        if (!data || size != MouseBytes)
            return InvalidParam;
        if (!Acquired)
            return NotAcquired;
        auto* out = static_cast<uint8_t*>(data);
        std::memset(out, 0, MouseBytes);
        // The third axis is always 0.
        const int32_t axes[3] = {DX, DY, 0};
        std::memcpy(out, axes, sizeof axes);
        std::memcpy(out + 12, Buttons, sizeof Buttons);
        // Each read clears the summed motion, so a second read in the same step reports zeros.
        DX = DY = 0;
        return DD_OK;
    }
    void AddMotion(int32_t dx, int32_t dy)
    {
        // Motion while released is dropped here as well as cleared on Acquire.
        if (!Acquired)
            return;
        // Summing in 64 bits and clamping holds a long run of motion at the int32 limits instead
        // of wrapping; e.g. INT32_MAX plus 5 stays INT32_MAX.
        DX = Saturate(int64_t(DX) + dx);
        DY = Saturate(int64_t(DY) + dy);
    }
    void SetButton(int32_t button, bool down)
    {
        // Only indices 0 to 3 exist; others are ignored.
        if (button >= 0 && button < 4)
            Buttons[button] = down ? 0x80 : 0;
    }

private:
    static int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
    bool Acquired = false;
    int32_t DX = 0, DY = 0;
    uint8_t Buttons[4] = {};
};

class TWebGamepad : public IGamepad {
public:
    uint32_t Poll(uint32_t now) override
    {
        // Presses is fed the held bits at each poll, so NextPress reports what TPadPresses finds
        // between polls; Held is written only by Dispatch from pad events.
        Presses.Update(Held, now);
        return Held;
    }
    bool NextPress(TPadButton& button) override { return Presses.Next(button); }
    uint32_t Held = 0;

private:
    TPadPresses Presses;
};

// ---- The display ----------------------------------------------------------

struct TWebState; // the loop's, for the display's minimise

class TWebDisplay : public IDisplay {
public:
    explicit TWebDisplay(TWebState& state) : State(state) {}
    void SetMode(bool windowed) override
    {
        // Posted on the first call and on changes only, so repeating the same mode sends nothing.
        if (ModeKnown && windowed == Windowed)
            return;
        ModeKnown = true;
        Windowed = windowed;
        WebHost::Post(std::string(R"({"type":"fullscreen","on":)") + (windowed ? "false" : "true") + "}");
    }
    void Present(const TSurface& frame, const TRect& srcRect) override
    {
        // The page's canvas takes red, green, blue and alpha bytes: one
        // 32-bit store a pixel, the buffer kept between frames.
        const size_t size = size_t(FrameWidth) * FrameHeight * 4;
        // The source rectangle is clipped to the surface and to one canvas; e.g. (0,0)-(640,480)
        // gives a 640-wide area that does not fill the canvas.
        const int32_t x0 = std::max(srcRect.Left, 0), y0 = std::max(srcRect.Top, 0);
        const int32_t x1 = std::min({srcRect.Right, frame.Width(), x0 + FrameWidth});
        const int32_t y1 = std::min({srcRect.Bottom, frame.Height(), y0 + FrameHeight});
        // A clipped area smaller than the canvas, or a new buffer, resets it to opaque black so no
        // part keeps an earlier frame; a full area reuses the buffer and overwrites every pixel.
        if (Rgba.size() != size || x1 - x0 != FrameWidth || y1 - y0 != FrameHeight) {
            Rgba.assign(size, 0);
            for (size_t i = 3; i < Rgba.size(); i += 4)
                Rgba[i] = 255;
        }
        for (int32_t y = y0; y < y1; ++y) {
            const uint32_t* from = frame.Pixels() + size_t(y) * size_t(frame.Width());
            uint8_t* to = Rgba.data() + (size_t(y - y0) * FrameWidth) * 4;
            for (int32_t x = x0; x < x1; ++x, to += 4) {
                const uint32_t c = from[x];
                // Frame pixels are 0x00RRGGBB; swapping red and blue and setting the top byte
                // stores R, G, B, A in order, e.g. 0x00112233 becomes 0xFF332211, bytes 11 22 33
                // FF.
                const uint32_t rgba = 0xFF000000u | ((c >> 16) & 0xFFu) | (c & 0xFF00u) | ((c & 0xFFu) << 16);
                std::memcpy(to, &rgba, 4); // little-endian: red first
            }
        }
        // Counted before the hand-off, so WebPresentCount includes this frame.
        ++Presents;
        WebHost::Present(Rgba.data(), FrameWidth, FrameHeight);
    }
    void GetDesktopSize(int32_t& width, int32_t& height) override
    {
        width = FrameWidth;
        height = FrameHeight;
    }
    // The page is the window: it sits at 0,0 and cannot be moved.
    void GetWindowPos(int32_t& left, int32_t& top) override { left = top = 0; }
    void MoveWindow(int32_t, int32_t) override {}
    void ShowCursor(bool show) override
    {
        // As with SetMode, the page hears only of changes and the first call.
        if (CursorKnown && show == CursorShown)
            return;
        CursorKnown = true;
        CursorShown = show;
        WebHost::Post(std::string(R"({"type":"cursor","show":)") + (show ? "true" : "false") + "}");
    }
    void SetCursorPos(int32_t, int32_t) override {} // a page cannot move the pointer
    void Minimize() override;
    void Show() override {}
    void SetTitle(const std::string&) override {}
    void RequestQuit() override
    {
        // Quit is what Ended reads; posting only on the first request keeps the page from hearing
        // quit twice.
        if (!Quit)
            WebHost::Post(R"({"type":"quit"})");
        Quit = true;
    }
    void ShowError(const std::string&, const std::string& message) override
    {
        // The caption is dropped; only the message goes to the page, escaped by Quote.
        WebHost::Post(R"({"type":"error","text":)" + Quote(message) + "}");
    }

    // Public so WebStep, WebLastFrame and WebPresentCount can read them.
    bool Quit = false;
    std::vector<uint8_t> Rgba;
    uint32_t Presents = 0;

private:
    TWebState& State;
    bool ModeKnown = false, Windowed = true;
    bool CursorKnown = false, CursorShown = true;
};

// ---- Sound effects and music ---------------------------------------------

// The effects as the page plays them: a main buffer per wave in the order
// they are made (the effect's number), and copies that play the same wave.
// A buffer plays for its wave's length after Play, as the desktop mixer's.
class TWebMixer : public IEffectMixer {
public:
    explicit TWebMixer(TWebClock& clock) : Clock(clock) {}
    bool IsOpen() override { return true; }
    int CreateBuffer(const uint8_t* wave, size_t size) override
    {
        TBuffer b;
        // Each created buffer takes the next effect number while the returned index also counts
        // copies; e.g. create, duplicate, create gives indices 0, 1, 2 with effects 0, 0, 1.
        b.Effect = Mains++;
        b.LengthMs = WaveLengthMs(wave, size);
        Buffers.push_back(b);
        return int(Buffers.size() - 1);
    }
    int DuplicateBuffer(int buffer) override
    {
        // Copies stop once 256 buffers exist in all, mains included; CreateBuffer has no such
        // limit.
        if (!Valid(buffer) || Buffers.size() >= 256)
            return -1;
        TBuffer copy = Buffers[size_t(buffer)];
        // The copy keeps its source's effect, length, pan and volume but starts silent.
        copy.EndsAt = 0;
        Buffers.push_back(copy);
        return int(Buffers.size() - 1);
    }
    // Judged by time alone: a buffer plays from Play until its wave's length has passed on the
    // clock, or until Stop.
    bool IsPlaying(int buffer) override { return Valid(buffer) && Clock.Elapsed() < Buffers[size_t(buffer)].EndsAt; }
    HRESULT Stop(int buffer) override
    {
        if (!Valid(buffer))
            return DDERR_INVALIDPARAMS;
        Buffers[size_t(buffer)].EndsAt = 0;
        return DD_OK;
    }
    // Accepted for a valid buffer and otherwise without effect.
    HRESULT SetCurrentPosition(int buffer, uint32_t) override { return Valid(buffer) ? DD_OK : DDERR_INVALIDPARAMS; }
    HRESULT SetFrequency(int buffer, uint32_t) override { return Valid(buffer) ? DD_OK : DDERR_INVALIDPARAMS; }
    HRESULT SetPan(int buffer, int32_t pan) override
    {
        // Pan must lie in -10000..10000 and volume in -10000..0; other values are refused and
        // leave the buffer unchanged.
        if (!Valid(buffer) || pan < -10000 || pan > 10000)
            return DDERR_INVALIDPARAMS;
        Buffers[size_t(buffer)].Pan = pan;
        return DD_OK;
    }
    HRESULT SetVolume(int buffer, int32_t volume) override
    {
        if (!Valid(buffer) || volume < -10000 || volume > 0)
            return DDERR_INVALIDPARAMS;
        Buffers[size_t(buffer)].Volume = volume;
        return DD_OK;
    }
    HRESULT Play(int buffer) override
    {
        if (!Valid(buffer))
            return DDERR_INVALIDPARAMS;
        TBuffer& b = Buffers[size_t(buffer)];
        // At least 1 ms, so even a buffer whose length could not be read reports playing right
        // after Play.
        b.EndsAt = Clock.Elapsed() + std::max<uint64_t>(b.LengthMs, 1);
        // The page gets the effect number, not the buffer index, so every copy plays its main's
        // wave with its own pan and volume.
        WebHost::Post(R"({"type":"effect","id":)" + std::to_string(b.Effect) + R"(,"pan":)" + std::to_string(b.Pan) +
                      R"(,"volume":)" + std::to_string(b.Volume) + "}");
        return DD_OK;
    }

private:
    struct TBuffer {
        int Effect = 0;
        uint64_t LengthMs = 0, EndsAt = 0;
        int32_t Pan = 0, Volume = 0;
    };
    bool Valid(int buffer) const { return buffer >= 0 && size_t(buffer) < Buffers.size(); }
    // The length of a RIFF WAVE image's samples (0 when it is not one).
    static uint64_t WaveLengthMs(const uint8_t* wave, size_t size)
    {
        // A little-endian 32-bit read; the callers check bounds before using it.
        const auto u32 = [&](size_t at) {
            return uint32_t(wave[at]) | uint32_t(wave[at + 1]) << 8 | uint32_t(wave[at + 2]) << 16 |
                   uint32_t(wave[at + 3]) << 24;
        };
        // Needs at least the RIFF tag, its size and the WAVE tag.
        if (!wave || size < 12 || std::memcmp(wave, "RIFF", 4) != 0 || std::memcmp(wave + 8, "WAVE", 4) != 0)
            return 0;
        uint32_t byteRate = 0;
        // Walks the chunks from offset 12, each a 4-byte tag and 4-byte length before its body;
        // the fmt chunk's byte rate sits 16 bytes into the chunk.
        for (size_t at = 12; at + 8 <= size;) {
            const uint32_t length = u32(at + 4);
            if (std::memcmp(wave + at, "fmt ", 4) == 0 && at + 20 <= size)
                byteRate = u32(at + 16);
            if (std::memcmp(wave + at, "data", 4) == 0)
                return byteRate ? uint64_t(std::min<size_t>(length, size - at - 8)) * 1000 / byteRate : 0;
            // Bodies are padded to even sizes; e.g. a 17-byte chunk moves on 8 + 17 + 1 = 26
            // bytes.
            at += 8 + size_t(length) + (length & 1);
        }
        return 0;
    }
    TWebClock& Clock;
    std::vector<TBuffer> Buffers;
    int Mains = 0;
};

// The modules as the page plays them: each is one pass of the module, which
// the page loops. The order the game asks for is 0 when a pass has just
// begun again, so the game restarts its module after each pass as on the
// desktop.
class TWebMusic : public IModulePlayer {
public:
    explicit TWebMusic(TWebClock& clock) : Clock(clock) {}
    uintptr_t SongLoadFromFile(const char* path) override
    {
        const std::string p = path ? path : "";
        const auto endsWith = [&](const char* tail) {
            const size_t n = std::strlen(tail);
            return p.size() >= n && p.compare(p.size() - n, n, tail) == 0;
        };
        // Only the path's ending picks the module: 1.xm is module 1, 2.xm module 2, anything else
        // returns 0 and leaves the current song as it was.
        const int module = endsWith("1.xm") ? 1 : endsWith("2.xm") ? 2
                                                                   : 0;
        if (module == 0)
            return 0;
        // Handles count up from 1, so 0 stays the failure value and a replaced or freed song's
        // handle never matches Current again.
        Current = ++LastHandle;
        Module = module;
        Playing = false;
        return Current;
    }
    void SongPlay(uintptr_t song) override
    {
        if (song == 0 || song != Current)
            return;
        Playing = true;
        Start = Clock.Elapsed();
        Passes = 0;
        // The page starts the module from its beginning and loops its one pass.
        WebHost::Post(R"({"type":"music","module":)" + std::to_string(Module) + "}");
    }
    void SongFree(uintptr_t song) override
    {
        if (song == 0 || song != Current)
            return;
        // The page is told to stop only when this song was playing.
        if (Playing)
            WebHost::Post(R"({"type":"music","module":0})");
        Playing = false;
        Current = 0;
    }
    int32_t SongGetOrder(uintptr_t song) override
    {
        // 0 when the handle is stale or nothing plays.
        if (song == 0 || song != Current || !Playing)
            return 0;
        // One pass in milliseconds; e.g. 2205000 frames at 44100 Hz is 50000 ms.
        const uint64_t pass = uint64_t(MusicPassFrames[Module - 1]) * 1000 / 44100;
        // Whole passes since SongPlay; a pass length of 0 holds this at 0, so the order is never
        // reset.
        const uint64_t passes = pass ? (Clock.Elapsed() - Start) / pass : 0;
        // Order 0 comes once, on the first call after a new pass begins, otherwise 1; with a 50000
        // ms pass, calls at 10 s, 55 s and 56 s give 1, 0, 1.
        if (passes != Passes) {
            Passes = passes;
            return 0;
        }
        return 1;
    }

private:
    TWebClock& Clock;
    uintptr_t LastHandle = 0, Current = 0;
    int Module = 0;
    bool Playing = false;
    uint64_t Start = 0, Passes = 0;
};

// ---- HTTP and the opener --------------------------------------------------

class TWebHttp : public IHttpClient {
public:
    bool Get(const std::string& url, std::string& body) override { return Send("GET", url, "", body); }
    bool Post(const std::string& url, const std::string& data, std::string& body) override
    {
        return Send("POST", url, data, body);
    }

private:
    static bool Send(const char* method, const std::string& url, const std::string& data, std::string& body)
    {
        std::string answer;
        // The request uses the desktop client's timeout.
        const int32_t status =
            WebHost::Request(method, url, data, static_cast<uint32_t>(CurlRequestTimeoutMs), answer);
        // A status outside 2xx or a body above the desktop client's size limit fails and leaves
        // body untouched.
        if (status < 200 || status > 299 || answer.size() > CurlMaxBodyBytes)
            return false;
        body = std::move(answer);
        return true;
    }
};

class TWebOpener : public IOpener {
public:
    void Open(const std::string& target) override
    {
        WebHost::Post(R"({"type":"open","url":)" + Quote(target) + "}");
        // Once any target has been opened, LastStatus reports Done from then on.
        Opened = true;
    }
    // The page opens it in a new tab: done as far as the game can know.
    TOpenStatus LastStatus() override { return Opened ? TOpenStatus::Done : TOpenStatus::None; }

private:
    bool Opened = false;
};

// ---- The files ------------------------------------------------------------

constexpr const char* PackName = "Data/Data.pp";

class TBytesFile : public IReadFile {
public:
    // The bytes are shared, so a file replaced or removed after opening stays readable through
    // this reader.
    explicit TBytesFile(std::shared_ptr<const std::vector<uint8_t>> bytes) : Bytes(std::move(bytes)) {}
    int64_t Size() const override { return static_cast<int64_t>(Bytes->size()); }
    bool ReadAt(void* to, size_t count, int64_t at) override
    {
        // at is bounded before count is compared with what remains, so no sum can overflow;
        // reading zero bytes at the very end succeeds.
        if (at < 0 || static_cast<uint64_t>(at) > Bytes->size() || count > Bytes->size() - static_cast<size_t>(at))
            return false;
        std::memcpy(to, Bytes->data() + at, count);
        return true;
    }

private:
    std::shared_ptr<const std::vector<uint8_t>> Bytes;
};

// The files the game keeps, in memory, each write handed to the browser's
// storage; folders are names only.
class TWebFiles : public IFiles {
public:
    // Not owned: the caller keeps the pack alive while it is read.
    const std::vector<uint8_t>* Pack = nullptr;
    std::map<std::string, std::shared_ptr<const std::vector<uint8_t>>> Stored;
    std::set<std::string> Folders;

    void Add(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // A fresh copy each time, so readers already open keep the old bytes.
        Stored[path] = std::make_shared<const std::vector<uint8_t>>(bytes);
        // Every prefix before a slash becomes a folder; e.g. Save/Slot/1.dat adds Save and
        // Save/Slot.
        for (size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1))
            Folders.insert(path.substr(0, slash));
    }
    std::unique_ptr<IReadFile> OpenRead(const std::string& path, std::string& error) override
    {
        if (path == PackName) {
            if (Pack)
                return std::make_unique<TBytesFile>(std::shared_ptr<const std::vector<uint8_t>>(Pack, [](auto*) {}));
            error = "No asset pack was given";
            return nullptr;
        }
        const auto it = Stored.find(path);
        if (it != Stored.end())
            return std::make_unique<TBytesFile>(it->second);
        // The error text tells a folder from an absent path.
        error = Folders.count(path) ? "Is a directory" : "No such file or directory";
        return nullptr;
    }
    bool ReadWhole(const std::string& path, std::vector<uint8_t>& data) override
    {
        // Stored files only: the pack is not read whole through here.
        const auto it = Stored.find(path);
        if (it == Stored.end())
            return false;
        data = *it->second;
        return true;
    }
    bool Missing(const std::string& path) override
    {
        return !(path == PackName && Pack) && !Stored.count(path) && !Folders.count(path);
    }
    bool WriteAtomically(const std::string& path, const std::vector<uint8_t>& data,
                         bool (*beforeReplace)(const std::string& tempPath)) override
    {
        // Writes cannot replace the pack or a folder, nor use an empty path.
        if (path.empty() || path == PackName || Folders.count(path))
            return false;
        // The callback gets a temporary name but nothing is written there; the write goes ahead
        // only if it returns true.
        if (beforeReplace && !beforeReplace(path + ".tmp"))
            return false;
        // The memory copy comes first, then the browser's storage; Add also records the path's
        // parent folders.
        Add(path, data);
        WebHost::Store(path, data.data(), data.size());
        return true;
    }
    bool MakeFolder(const std::string& path) override
    {
        // A name held as a file cannot become a folder; an existing folder is accepted again.
        if (path.empty() || Stored.count(path))
            return false;
        Folders.insert(path);
        return true;
    }
    bool Remove(const std::string& path) override
    {
        // Returns true even for an absent path; storage hears only of a file that was held, and
        // folders are never removed.
        if (Stored.erase(path))
            WebHost::Unstore(path);
        return true;
    }
    bool ListFolder(const std::string& path, std::vector<std::string>& names) override
    {
        if (!Folders.count(path))
            return false;
        names.clear();
        const std::string prefix = path + "/";
        // Lists only stored files directly inside: deeper paths and folders without a file of
        // their own do not appear.
        for (const auto& [name, bytes] : Stored)
            if (name.compare(0, prefix.size(), prefix) == 0 && name.find('/', prefix.size()) == std::string::npos)
                names.push_back(name.substr(prefix.size()));
        return true;
    }
};

// ---- The loop ---------------------------------------------------------------

struct TEvent {
    // Active carries gained or lost focus in Down; Restore and Deactivate carry nothing else.
    enum class TKind : uint8_t {
        Key,
        Pointer,
        Button,
        Pad,
        Active,
        Restore,
        Deactivate
    } Kind;
    // Which fields matter depends on Kind: Code, Repeat and Alt for keys, positions and deltas for
    // the pointer, Button for buttons, Bits for pointer buttons and pad.
    std::string Code;
    bool Down = false, Repeat = false, Alt = false;
    int32_t X = 0, Y = 0, DX = 0, DY = 0, Button = 0;
    uint32_t Bits = 0;
};

// Dispatch and the focus methods use Keyboard, Mouse, Gamepad and Handler unchecked, and only
// WebStep calls Dispatch, after checking for a handler.
struct TWebState {
    TWebFiles Files;
    ITextRenderer* Text = nullptr;
    std::unique_ptr<TWebClock> Clock;
    std::unique_ptr<TWebKeyboard> Keyboard;
    std::unique_ptr<TWebMouse> Mouse;
    std::unique_ptr<TWebDisplay> Display;
    std::unique_ptr<TWebMixer> Mixer;
    std::unique_ptr<TWebMusic> Music;
    std::unique_ptr<TWebHttp> Http;
    std::unique_ptr<TWebOpener> Opener;
    std::unique_ptr<TWebGamepad> Gamepad;
    IAppHandler* Handler = nullptr;
    std::deque<TEvent> Queue;
    // Active starts true, so the first lost focus deactivates the handler, and a gain with no loss
    // before it does nothing.
    bool Active = true, Minimized = false;
    bool PointerSeen = false;
    int32_t PointerX = 0, PointerY = 0;

    // Ended once the display has taken a quit request; the display outlives ClosePlatform, so this
    // still answers afterwards.
    bool Ended() const { return Display && Display->Quit; }
    void Dispatch(const TEvent& e);
    void LoseFocus()
    {
        // The page gets no key-up for keys let go elsewhere: none is held.
        std::memset(Keyboard->State, 0, sizeof Keyboard->State);
        // Only the three buttons the page reports are released; the fourth is left as it is.
        for (int32_t b = 0; b < 3; ++b)
            Mouse->SetButton(b, false);
        // Held input is cleared on every loss, even a repeated one, but the handler hears only of
        // the first.
        if (!Active)
            return;
        Active = false;
        Handler->OnDeactivate();
    }
    void GainFocus()
    {
        if (Active)
            return;
        Active = true;
        Handler->OnActivate();
        // The pointer may have moved while the page was away.
        if (PointerSeen)
            Handler->OnMouseMove(PointerX, PointerY);
    }
};

TWebState& State()
{
    // Built on first use, one instance holding every service, reached by the free functions below.
    static TWebState state;
    return state;
}

void TWebDisplay::Minimize()
{
    WebHost::Post(R"({"type":"minimize"})");
    // Minimized makes the next gain of focus or Restore call OnRestore first.
    State.Minimized = true;
    // The page stays in front under its cover, but the game is away as a
    // minimised window is.
    State.Queue.push_back(TEvent{TEvent::TKind::Deactivate});
}

void TWebState::Dispatch(const TEvent& e)
{
    switch (e.Kind) {
    case TEvent::TKind::Key: {
        // A code the table lacks is dropped before anything changes.
        const TWebKeyRow* row = FindKey(e.Code);
        if (!row)
            return;
        // A row with no scan code changes no state but can still reach the handler.
        if (row->Set1)
            Keyboard->State[row->Set1] = e.Down ? 0x80 : 0;
        if (!e.Down)
            return;
        // Held keys repeat, except the Alt combinations: a held Alt+Enter
        // switches the display mode once.
        const uint16_t vk = KeyDownCode(row->Vk);
        // A key whose code is 18 counts as an Alt combination itself; e.g. holding Alt+Enter calls
        // OnKeyDown once with alt set and drops the repeats that follow.
        const bool alt = e.Alt || vk == 18;
        // A key whose KeyDownCode is 0 changes only the state.
        if (vk && !(alt && e.Repeat))
            Handler->OnKeyDown(vk, alt);
        return;
    }
    case TEvent::TKind::Pointer:
        // Remembered so GainFocus can report where the pointer is.
        PointerSeen = true;
        PointerX = e.X;
        PointerY = e.Y;
        Mouse->AddMotion(e.DX, e.DY);
        for (int32_t b = 0; b < 3; ++b)
            Mouse->SetButton(b, (e.Bits >> b) & 1);
        Handler->OnMouseMove(e.X, e.Y);
        return;
    case TEvent::TKind::Button:
        // Only buttons 0 to 2; releases change the state, but the handler hears only presses.
        if (e.Button < 0 || e.Button > 2)
            return;
        Mouse->SetButton(e.Button, e.Down);
        if (e.Down)
            Handler->OnMouseDown(e.Button, e.X, e.Y);
        return;
    // The held bits replace the old ones; presses are found at the next Poll.
    case TEvent::TKind::Pad: Gamepad->Held = e.Bits; return;
    case TEvent::TKind::Active:
        if (!e.Down) {
            LoseFocus();
            return;
        }
        // Back from a minimise, the handler is restored before it is activated.
        if (Minimized) {
            Minimized = false;
            Handler->OnRestore();
        }
        GainFocus();
        return;
    // The same path as a gained focus: restore if minimised, then activate.
    case TEvent::TKind::Restore:
        if (Minimized) {
            Minimized = false;
            Handler->OnRestore();
        }
        GainFocus();
        return;
    case TEvent::TKind::Deactivate: LoseFocus(); return;
    }
}

void Queue(TEvent e) { State().Queue.push_back(std::move(e)); }

} // namespace

// Read only by OpenPlatform's first run, so a renderer set afterwards does not reach
// Platform.Text.
void WebUseText(ITextRenderer* text) { State().Text = text; }

void WebUsePack(const std::vector<uint8_t>* pack)
{
    State().Files.Pack = pack;
    // The files object is handed to SetFiles on every call, before or after OpenPlatform.
    SetFiles(&State().Files);
}

void WebAddStoredFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    State().Files.Add(path, bytes);
    SetFiles(&State().Files);
}

void WebKey(const std::string& code, bool down, bool repeat, bool alt)
{
    TEvent e{TEvent::TKind::Key};
    e.Code = code;
    e.Down = down;
    e.Repeat = repeat;
    e.Alt = alt;
    Queue(std::move(e));
}

void WebPointer(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t buttons)
{
    TEvent e{TEvent::TKind::Pointer};
    // Clamped so the handler never sees a position outside the frame; the deltas pass unclamped.
    e.X = std::clamp(x, 0, FrameWidth - 1);
    e.Y = std::clamp(y, 0, FrameHeight - 1);
    e.DX = dx;
    e.DY = dy;
    e.Bits = buttons;
    Queue(std::move(e));
}

void WebButton(int32_t button, bool down, int32_t x, int32_t y)
{
    TEvent e{TEvent::TKind::Button};
    e.Button = button;
    e.Down = down;
    e.X = std::clamp(x, 0, FrameWidth - 1);
    e.Y = std::clamp(y, 0, FrameHeight - 1);
    Queue(std::move(e));
}

void WebPad(uint32_t buttons)
{
    TEvent e{TEvent::TKind::Pad};
    // Bits from PadButtonCount up are dropped; e.g. with a count of 4 the mask is 0xF.
    e.Bits = buttons & ((1u << PadButtonCount) - 1);
    Queue(std::move(e));
}

void WebActive(bool active)
{
    TEvent e{TEvent::TKind::Active};
    e.Down = active;
    Queue(std::move(e));
}

void WebRestore() { Queue(TEvent{TEvent::TKind::Restore}); }

int32_t WebStep()
{
    TWebState& s = State();
    // -1 before RunMessageLoop has given a handler, and once the game has ended.
    if (!s.Handler || s.Ended())
        return -1;
    // Events queued while dispatching, as by Minimize, are drained in the same pass; after a quit
    // the rest stay queued, since every later step returns -1 first.
    while (!s.Queue.empty() && !s.Ended()) {
        const TEvent e = std::move(s.Queue.front());
        s.Queue.pop_front();
        s.Dispatch(e);
    }
    if (s.Ended())
        return -1;
    // OnIdle runs once a step after all input, and the game may end inside it.
    s.Handler->OnIdle();
    if (s.Ended())
        return -1;
    return static_cast<int32_t>(s.Clock->MsUntilNextTick());
}

bool WebEnded() { return State().Ended(); }

void WebSetClock(double ms)
{
    // Any value from 0 up selects the manual clock; an existing clock's Elapsed is then ManualMs
    // minus its Start, read as 0 below it.
    ManualClock = ms >= 0;
    ManualMs = ms;
}

uint8_t WebScanCode(const std::string& code)
{
    const TWebKeyRow* row = FindKey(code);
    return row ? row->Set1 : 0;
}

uint16_t WebKeyDownCode(const std::string& code)
{
    const TWebKeyRow* row = FindKey(code);
    return row ? KeyDownCode(row->Vk) : 0;
}

const std::vector<uint32_t>& WebLastFrame()
{
    static std::vector<uint32_t> frame;
    // The static buffer is refilled on each call, so a returned reference changes at the next
    // call.
    frame.clear();
    const TWebState& s = State();
    if (!s.Display || s.Display->Rgba.empty())
        return frame;
    const std::vector<uint8_t>& rgba = s.Display->Rgba;
    frame.resize(rgba.size() / 4);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    return frame;
}

uint32_t WebPresentCount() { return State().Display ? State().Display->Presents : 0; }

bool OpenPlatform()
{
    TWebState& s = State();
    // A second call keeps everything as it is and succeeds.
    if (s.Display)
        return true;
    SetFiles(&s.Files);
    // The mixer and music player hold references to the clock, so it is made first.
    s.Clock = std::make_unique<TWebClock>();
    s.Keyboard = std::make_unique<TWebKeyboard>();
    s.Mouse = std::make_unique<TWebMouse>();
    s.Display = std::make_unique<TWebDisplay>(s);
    s.Mixer = std::make_unique<TWebMixer>(*s.Clock);
    s.Music = std::make_unique<TWebMusic>(*s.Clock);
    s.Http = std::make_unique<TWebHttp>();
    s.Opener = std::make_unique<TWebOpener>();
    s.Gamepad = std::make_unique<TWebGamepad>();
    // Platform is filled only once every service exists.
    Platform.Clock = s.Clock.get();
    Platform.Keyboard = s.Keyboard.get();
    Platform.Mouse = s.Mouse.get();
    Platform.Display = s.Display.get();
    Platform.Mixer = s.Mixer.get();
    Platform.Music = s.Music.get();
    Platform.Http = s.Http.get();
    Platform.Opener = s.Opener.get();
    Platform.Text = s.Text;
    Platform.Gamepad = s.Gamepad.get();
    return true;
}

void ClosePlatform()
{
    TWebState& s = State();
    // Platform is cleared before the services it points at are destroyed.
    Platform = TPlatform{};
    s.Handler = nullptr;
    s.Queue.clear();
    s.Gamepad.reset();
    s.Opener.reset();
    s.Http.reset();
    s.Music.reset();
    // Mixer and music go before the clock they hold references to.
    s.Mixer.reset();
    s.Mouse.reset();
    s.Keyboard.reset();
    s.Clock.reset();
    // The display stays: it says the game has ended and keeps its last frame.
}

// Nothing runs here; until this is called WebStep returns -1.
void RunMessageLoop(IAppHandler& handler)
{
    // The worker runs the loop: WebStep at every tick.
    State().Handler = &handler;
}
