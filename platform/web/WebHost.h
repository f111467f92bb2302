// What the browser's platform asks of its host: the game's worker in a
// browser (WebHostJs.cpp, the only place that calls JavaScript), or a native
// program that plays the part in the tests. The services of WebGame.cpp are
// written on these few calls alone.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace WebHost {

// Milliseconds of a steady clock (the worker's performance.now()).
double Now();
// A message for the page: a JSON object with its "type" (the worker passes it
// on, or acts on it itself).
void Post(const std::string& json);
// An 800 x 600 frame as RGBA bytes, for the canvas.
void Present(const uint8_t* rgba, int32_t width, int32_t height);
// One HTTP request, waited for (a synchronous request in the worker), to the
// page's own origin for a path from the root. The answer's status (0: no
// answer at all: no connection, time-out, refused) and its body.
int32_t Request(const std::string& method, const std::string& url, const std::string& body, uint32_t timeoutMs,
                std::string& answer);
// Keeps a file's new bytes in the browser's storage (or takes it out), as one
// transaction each; a failure is the host's to tell the player.
void Store(const std::string& path, const uint8_t* data, size_t size);
void Unstore(const std::string& path);
// Waits without returning to the browser (the game's own short pauses).
void Wait(uint32_t ms);

} // namespace WebHost
