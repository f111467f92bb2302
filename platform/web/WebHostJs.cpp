// The browser's side of WebHost.h: each call goes to the host object the
// game's worker hands the module (Module.zgHost, web/game/game-worker.js).
#include <emscripten.h>

#include <cstdlib>

#include "platform/web/WebHost.h"

// clang-format off
EM_JS(double, zg_host_now, (), { return Module.zgHost.now(); });
// The host gets the parsed object rather than the text.
EM_JS(void, zg_host_post, (const char* json), { Module.zgHost.post(JSON.parse(UTF8ToString(json))); });
// Hands over a view of the module's memory rather than a copy: width * height * 4 bytes, so
// 1,920,000 for 800 x 600.
EM_JS(void, zg_host_present, (const uint8_t* rgba, int32_t width, int32_t height), {
    Module.zgHost.present(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
// The answer comes back through two out-pointers. The script mallocs at least one byte, so an
// empty body still gets a pointer, and copies the body in. It then writes the pointer and the
// length as 32-bit words at answer >> 2 and answerSize >> 2. A missing body reads as empty, and a
// missing status reads as 0.
EM_JS(int32_t, zg_host_request, (const char* method, const char* url, const uint8_t* body, uint32_t bodySize,
                                 uint32_t timeoutMs, uint8_t** answer, uint32_t* answerSize), {
    const got = Module.zgHost.request(UTF8ToString(method), UTF8ToString(url), HEAPU8.slice(body, body + bodySize),
                                      timeoutMs);
    const bytes = got.body || new Uint8Array(0);
    const p = _malloc(bytes.length || 1);
    HEAPU8.set(bytes, p);
    HEAPU32[answer >> 2] = p;
    HEAPU32[answerSize >> 2] = bytes.length;
    return got.status | 0;
});
// slice gives the host its own copy, so the caller's buffer may change once this returns.
EM_JS(void, zg_host_store, (const char* path, const uint8_t* data, uint32_t size), {
    Module.zgHost.store(UTF8ToString(path), HEAPU8.slice(data, data + size));
});
EM_JS(void, zg_host_unstore, (const char* path), { Module.zgHost.unstore(UTF8ToString(path)); });
EM_JS(void, zg_host_wait, (uint32_t ms), { Module.zgHost.wait(ms); });
// clang-format on

namespace WebHost {

double Now() { return zg_host_now(); }

void Post(const std::string& json) { zg_host_post(json.c_str()); }

void Present(const uint8_t* rgba, int32_t width, int32_t height) { zg_host_present(rgba, width, height); }

int32_t Request(const std::string& method, const std::string& url, const std::string& body, uint32_t timeoutMs,
                std::string& answer)
{
    uint8_t* got = nullptr;
    uint32_t size = 0;
    const int32_t status = zg_host_request(method.c_str(), url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                           static_cast<uint32_t>(body.size()), timeoutMs, &got, &size);
    // The bytes are copied out before free gives back the buffer the script's _malloc made.
    answer.assign(reinterpret_cast<const char*>(got), size);
    std::free(got);
    return status;
}

void Store(const std::string& path, const uint8_t* data, size_t size)
{
    zg_host_store(path.c_str(), data, static_cast<uint32_t>(size));
}

void Unstore(const std::string& path) { zg_host_unstore(path.c_str()); }

void Wait(uint32_t ms) { zg_host_wait(ms); }

} // namespace WebHost
