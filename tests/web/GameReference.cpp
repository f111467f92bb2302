// The native side of the browser game's checks (tests/web/game_matches_native.js):
// the same game on the same browser platform (platform/web/WebGame.cpp), here
// compiled natively, with the native text renderer and a host that writes
// down what the worker would be asked, driven by the same script of the
// page's messages as the module under Node.
//   web-game-reference PACK SCRIPT RECORD_OUT [FILE=STORED...]
// prints what game_script_lines() prints under Node: the messages for the
// page, the stored files and, where the script asks, the frame's hash and
// where the game stands; writes the last finished game's record to RECORD_OUT.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/TickMath.h"
#include "platform/sdl/SdlText.h"
#include "platform/web/WebGame.h"
#include "platform/web/WebHost.h"
#include "web/FrameHash.h"
#include "web/GameSession.h"

namespace {

uint32_t Step = 0;
// Where the script's host answers requests: "down" (no answer) or a status.
int32_t ServerStatus = 0;

bool ReadFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    out.assign(std::istreambuf_iterator<char>(in), {});
    return static_cast<bool>(in) || in.eof();
}

} // namespace

namespace WebHost {

double Now() { return 0; }
void Post(const std::string& json) { std::printf("%u post %s\n", Step, json.c_str()); }
void Present(const uint8_t*, int32_t, int32_t) {}
int32_t Request(const std::string& method, const std::string& url, const std::string& body, uint32_t,
                std::string& answer)
{
    std::printf("%u request %s %s %zu\n", Step, method.c_str(), url.c_str(), body.size());
    answer.clear();
    return ServerStatus;
}
void Store(const std::string& path, const uint8_t* data, size_t size)
{
    // The bytes' FNV-1a hash (64 bits), as the Node side takes it.
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 0x100000001b3ull;
    std::printf("%u store %s %zu %016" PRIx64 "\n", Step, path.c_str(), size, h);
}
void Unstore(const std::string& path) { std::printf("%u unstore %s\n", Step, path.c_str()); }
void Wait(uint32_t) {}

} // namespace WebHost

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: web-game-reference PACK SCRIPT RECORD_OUT [FILE=STORED...]\n");
        return 2;
    }
    std::vector<uint8_t> pack;
    ReadFile(argv[1], pack);
    for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const size_t eq = arg.find('=');
        std::vector<uint8_t> bytes;
        if (eq == std::string::npos || !ReadFile(arg.substr(eq + 1), bytes)) {
            std::fprintf(stderr, "cannot read %s\n", arg.c_str());
            return 2;
        }
        WebAddStoredFile(arg.substr(0, eq), bytes);
    }
    // The script's lines "STEP WHAT ARGS...", taken in the order of their
    // steps (lines of one step in the order written); "#" starts a comment.
    std::ifstream script(argv[2]);
    std::vector<std::pair<uint32_t, std::string>> lines;
    for (std::string line; std::getline(script, line);) {
        uint32_t step = 0;
        if (!line.empty() && line[0] != '#' && std::sscanf(line.c_str(), "%u", &step) == 1)
            lines.emplace_back(step, line);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    WebSetClock(0);
    TSdlText text;
    std::string error;
    if (!StartWebGame(pack, &text, error)) {
        std::printf("0 error %s\n", error.c_str());
        return 0;
    }
    size_t at = 0;
    for (Step = 1;; ++Step) {
        bool end = false;
        // The script's lines for this step: "STEP WHAT ARGS..." in order.
        while (at < lines.size() && lines[at].first <= Step) {
            std::istringstream in(lines[at++].second);
            uint32_t step = 0;
            std::string what;
            in >> step >> what;
            if (what == "key") {
                std::string code, down, flag;
                in >> code >> down;
                bool repeat = false, alt = false;
                while (in >> flag) {
                    repeat = repeat || flag == "repeat";
                    alt = alt || flag == "alt";
                }
                WebKey(code, down == "down", repeat, alt);
            } else if (what == "pointer") {
                int32_t x = 0, y = 0, dx = 0, dy = 0;
                uint32_t buttons = 0;
                in >> x >> y >> dx >> dy >> buttons;
                WebPointer(x, y, dx, dy, buttons);
            } else if (what == "button") {
                int32_t button = 0, x = 0, y = 0;
                std::string down;
                in >> button >> down >> x >> y;
                WebButton(button, down == "down", x, y);
            } else if (what == "pad") {
                uint32_t bits = 0;
                in >> bits;
                WebPad(bits);
            } else if (what == "active") {
                int active = 1;
                in >> active;
                WebActive(active != 0);
            } else if (what == "restore") {
                WebRestore();
            } else if (what == "server") {
                in >> ServerStatus;
            } else if (what == "hash") {
                const std::vector<uint32_t>& frame = WebLastFrame();
                std::printf("%u hash %016" PRIx64 " %s\n", Step, frame.empty() ? 0 : FrameHash(frame.data(), frame.size()),
                            WebGameFacts().c_str());
            } else if (what == "facts") {
                std::printf("%u facts %s\n", Step, WebGameFacts().c_str());
            } else if (what == "end") {
                end = true;
            }
        }
        // The script's last line ends the run.
        if (end || at >= lines.size())
            break;
        WebSetClock(static_cast<double>(TickMath::TickStart(Step)));
        if (StepWebGame() < 0) {
            std::printf("%u ended\n", Step);
            break;
        }
    }
    const std::vector<uint8_t>& record = WebGameRecord();
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    out.close();
    std::fflush(stdout);
    // A game the script leaves running stays as in a browser, whose worker
    // simply goes with the page: nothing is torn down behind it.
    std::_Exit(out ? 0 : 1);
}
