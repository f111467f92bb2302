// Every call of the maths library in the game's rules, on every input the
// rules can give it, written out as 32-bit words so that a build for one
// machine can be compared with a build for another (native against
// WebAssembly, tests/web/). Today the rules call:
//  - sin(Y / 70.0) for the weaving enemies (game/EnemyShip.cpp), Y any
//    16-bit value, and the game keeps RoundHalfEven of 70 times it;
//  - cos and sin of (angle + pi/2) for every shot (game/Shots.cpp), the angle
//    a gun's own (0 or the player's) plus the offsets of the volleys that gun
//    fires (game/Gunner.h, game/Bonus.h, game/Bosses.cpp).
// A new call in the rules belongs here.
//
// Words: "RMAT", the count of weave inputs, then per Y from -32768: the kept
// value, the low and high words of the sine; the count of shot angles, then
// per angle: its bits (2 words), the cosine's and the sine's (2 words each).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

size_t RulesMaths(std::vector<uint32_t>& out);
