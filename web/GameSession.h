// The whole game on the browser's platform (platform/web/WebGame.h): started
// once from the asset pack and the stored files, then run a step at a time.
// Shared by the module's exports (web/GameModule.cpp) and the native program
// that checks them (tests/web/).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// Starts the game: the pack checked (false with the player's message when it
// is damaged), the platform opened with the text renderer given, every game
// written down by the recorder as on the desktop, the main window created.
// A damaged stored "Config.cfg" is told to the page (the game starts with its
// defaults and the file is kept until the settings are saved).
bool StartWebGame(const std::vector<uint8_t>& pack, ITextRenderer* text, std::string& error);
// One step of the loop: ms until the next tick, or -1 once the game has ended
// (the window is then gone).
int32_t StepWebGame();

// Where the game stands, for the tests: "state S game G score N stage N
// lives N frame N presents N" (game 0: no game; frame: the recorder's).
std::string WebGameFacts();
// The record of the last finished game (empty: none).
const std::vector<uint8_t>& WebGameRecord();
