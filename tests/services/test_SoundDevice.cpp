// The real effect mixer and module player on SDL's dummy audio driver (no
// sound card needed): buffers from the game's waves, refused settings,
// modules that load and ones that do not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/sdl/Services.h"
#include "services/Wave.h"

namespace {

class SoundDevice : public ::testing::Test {
protected:
    // The dummy driver is chosen before the mixer is created, so no sound card is needed. If SDL
    // cannot open the dummy driver, the test is skipped.
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        Mixer.reset(CreateSdlMixer());
        if (!Mixer->IsOpen())
            GTEST_SKIP() << "SDL has no dummy audio driver here";
        Music.reset(CreateXmpPlayer());
    }
    void TearDown() override
    {
        // Audio is shut down before the player and the mixer are destroyed.
        DestroySdlAudio();
        Music.reset();
        Mixer.reset();
    }
    std::unique_ptr<IEffectMixer> Mixer;
    std::unique_ptr<IModulePlayer> Music;
};

TEST_F(SoundDevice, BuffersFromEveryWavePlayOnTheirOwnChannels)
{
    // Each wave image gives a buffer. Two duplicates of it get distinct ids, accept a pan and a
    // volume, and sound at the same time; stopping one leaves the other playing.
    for (int i = 0; i < WaveImageCount; ++i) {
        int main = Mixer->CreateBuffer(WaveImages[i].Data, WaveImages[i].Size);
        ASSERT_GE(main, 0) << WaveImages[i].Name;
        int a = Mixer->DuplicateBuffer(main);
        int b = Mixer->DuplicateBuffer(main);
        ASSERT_GE(a, 0);
        ASSERT_NE(a, b);
        EXPECT_EQ(Mixer->SetPan(a, -4000), DD_OK);
        EXPECT_EQ(Mixer->SetVolume(a, -800), DD_OK);
        EXPECT_EQ(Mixer->Play(a), DD_OK);
        EXPECT_EQ(Mixer->Play(b), DD_OK);
        EXPECT_TRUE(Mixer->IsPlaying(a));
        EXPECT_TRUE(Mixer->IsPlaying(b)) << "copies sound together";
        EXPECT_EQ(Mixer->Stop(a), DD_OK);
        EXPECT_FALSE(Mixer->IsPlaying(a));
        EXPECT_TRUE(Mixer->IsPlaying(b));
    }
}

TEST_F(SoundDevice, RefusesSettingsOutsideTheRangesAndBadWaves)
{
    int buffer = Mixer->CreateBuffer(WaveImages[0].Data, WaveImages[0].Size);
    ASSERT_GE(buffer, 0);
    struct Case {
        int32_t Pan, Volume;
        HRESULT PanResult, VolumeResult;
    };
    // Pan is accepted from -10000 to 10000 and volume from -10000 to 0. One step beyond either
    // end, or a pan of 16000, gives DDERR_INVALIDPARAMS.
    const Case cases[] = {
        {-10000, -10000, DD_OK, DD_OK},
        {10000, 0, DD_OK, DD_OK},
        {-10001, 1, DDERR_INVALIDPARAMS, DDERR_INVALIDPARAMS},
        {16000, -10001, DDERR_INVALIDPARAMS, DDERR_INVALIDPARAMS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Mixer->SetPan(buffer, c.Pan), c.PanResult) << c.Pan;
        EXPECT_EQ(Mixer->SetVolume(buffer, c.Volume), c.VolumeResult) << c.Volume;
    }
    // A "RIFF" tag followed by zeros is refused, and so is a real wave cut to 40 bytes.
    const uint8_t junk[64] = {'R', 'I', 'F', 'F'};
    EXPECT_EQ(Mixer->CreateBuffer(junk, sizeof junk), -1);
    EXPECT_EQ(Mixer->CreateBuffer(WaveImages[1].Data, 40), -1) << "cut off in its header";
    // Unknown ids are refused: DuplicateBuffer gives -1, Play gives DDERR_INVALIDPARAMS, and
    // IsPlaying gives false.
    EXPECT_EQ(Mixer->DuplicateBuffer(99), -1);
    EXPECT_EQ(Mixer->Play(-1), DDERR_INVALIDPARAMS);
    EXPECT_FALSE(Mixer->IsPlaying(99));
}

TEST_F(SoundDevice, ModulesLoadPlayAndFree)
{
    // ZEPHYRION_BINARY_DIR comes from the build, where the game's modules are found.
    const std::string folder = std::string(ZEPHYRION_BINARY_DIR) + "/sound/";
    const std::string damaged = testing::TempDir() + "damaged.xm";
    std::ofstream(damaged, std::ios::binary) << "Extended Module: broken";
    // A missing or damaged module yields handle 0.
    EXPECT_EQ(Music->SongLoadFromFile((folder + "missing.xm").c_str()), 0u);
    EXPECT_EQ(Music->SongLoadFromFile(damaged.c_str()), 0u);
    std::remove(damaged.c_str());

    uintptr_t menus = Music->SongLoadFromFile((folder + "1.xm").c_str());
    uintptr_t play = Music->SongLoadFromFile((folder + "2.xm").c_str());
    ASSERT_NE(menus, 0u);
    ASSERT_NE(play, 0u);
    EXPECT_NE(menus, play);
    Music->SongPlay(menus);
    EXPECT_EQ(Music->SongGetOrder(menus), 0);
    Music->SongPlay(play);
    Music->SongFree(menus);
    Music->SongFree(play);
    // After the song is freed, its order reads as 0.
    EXPECT_EQ(Music->SongGetOrder(play), 0);
    Music->SongFree(play);  // twice: nothing happens
    Music->SongPlay(menus); // freed: nothing happens
}

} // namespace

// A machine without a sound card: ALSA finds no device ("Unknown PCM
// default", here from an empty configuration). The player reads one line
// saying the game runs without sound, not ALSA's own lines.
TEST(SoundDeviceMissing, SaysSoInOneLineWithoutTheSoundLibrarysMessages)
{
    // An ALSA configuration holding only a comment defines no default device.
    const std::string config = ::testing::TempDir() + "zephyrion-empty-asound.conf";
    std::ofstream(config) << "# no cards, no default device\n";
    setenv("ALSA_CONFIG_PATH", config.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::testing::internal::CaptureStderr();
    // Standard error is captured only around the mixer's creation.
    std::unique_ptr<IEffectMixer> mixer(CreateSdlMixer());
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Audio is shut down and the environment is set back to the dummy driver, so later tests in
    // the same process open the dummy driver again.
    DestroySdlAudio();
    unsetenv("ALSA_CONFIG_PATH");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::remove(config.c_str());
    if (mixer->IsOpen())
        GTEST_SKIP() << "ALSA opened a device with an empty configuration";
    // Exactly one newline means the game's own notice was printed and no line from ALSA.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("the game runs without sound"), std::string::npos) << said;
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
}
