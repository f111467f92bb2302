// Music: one XM module at a time from the "sound" folder.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// The game's two music modules.
enum class TMusicModule : uint8_t {
    Menus, // "1.xm": the intro and the menus
    Play,  // "2.xm": a running game
};

// The module's file name in the "sound" folder.
const char* MusicModuleFile(TMusicModule module);

extern uintptr_t MusicHandle;
extern int32_t LastMusicOrder;
extern std::string MusicFolder; // "sound/"

// With music on (`GameOptions.MusicOn`, the one place it is looked at): the
// module starts from its beginning. With music off: silence.
void PlayMusic(TMusicModule module);
void StopMusic();
// Once per drawn frame: a module that has run through is started again as
// `restartWith` (the current screen's own music; none: it plays on).
void WatchMusic(std::optional<TMusicModule> restartWith);
