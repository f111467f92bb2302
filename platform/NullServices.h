// Services that do nothing, for a machine without a sound device, network or
// desktop: the game runs on them without complaint.
#pragma once
#include "platform/Platform.h"

// Every call fails: CreateBuffer and DuplicateBuffer return -1 (no buffer), and the other calls
// answer false or DDERR_GENERIC whatever buffer they are given.
class TNullMixer : public IEffectMixer {
public:
    bool IsOpen() override { return false; }
    int CreateBuffer(const uint8_t*, size_t) override { return -1; }
    int DuplicateBuffer(int) override { return -1; }
    bool IsPlaying(int) override { return false; }
    HRESULT Stop(int) override { return DDERR_GENERIC; }
    HRESULT SetCurrentPosition(int, uint32_t) override { return DDERR_GENERIC; }
    HRESULT SetFrequency(int, uint32_t) override { return DDERR_GENERIC; }
    HRESULT SetPan(int, int32_t) override { return DDERR_GENERIC; }
    HRESULT SetVolume(int, int32_t) override { return DDERR_GENERIC; }
    HRESULT Play(int) override { return DDERR_GENERIC; }
};

// SongLoadFromFile returns 0, the failure handle, so there is never a song to play; the other
// calls ignore their handle.
class TNullModulePlayer : public IModulePlayer {
public:
    uintptr_t SongLoadFromFile(const char*) override { return 0; }
    void SongPlay(uintptr_t) override {}
    void SongFree(uintptr_t) override {}
    int32_t SongGetOrder(uintptr_t) override { return 0; }
};

// Get always fails, and Post keeps the interface's default, which fails too.
class TNullHttp : public IHttpClient {
public:
    bool Get(const std::string&, std::string&) override { return false; }
};

class TNullOpener : public IOpener {
public:
    void Open(const std::string&) override {}
    // Reports Failed even before any Open, not the None that means nothing has been opened yet.
    TOpenStatus LastStatus() override { return TOpenStatus::Failed; }
};
