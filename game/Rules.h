// The version of the game's rules: every record names the rules it was
// played under, and a build plays again only records of its own rules.
//
// Raise it with every change that makes a game play differently (timing,
// random draws and their order, damage, 8- and 16-bit arithmetic): the
// records of tests/record/corpus then stop ending as recorded, and each is
// answered "made by rules N, this build plays rules M" instead of being taken
// for an altered record. Re-record the corpus in the same commit
// (DEVELOPERS.md, "Re-recording the replay").
#pragma once
#include <cstdint>

constexpr uint32_t GameRulesVersion = 1;
