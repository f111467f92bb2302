/*
 * Writes out the table that web/RulesMaths.h describes. First come the sine and its rounded kept
 * value for every 16-bit weave input. Then come the distinct shot angles of all guns and volleys,
 * with the cosine and sine of each angle plus a quarter turn. Doubles are stored as raw bits, so
 * builds compare bit for bit.
 */
#include "web/RulesMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/Bonus.h"
#include "game/Bosses.h"
#include "game/Gunner.h"
#include "game/MyShip.h"
#include "game/Shots.h"

namespace {

// Stores the low word first and then the high word, so the word order is the same on every
// machine.
void PutDouble(std::vector<uint32_t>& out, double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    out.push_back(uint32_t(bits));
    out.push_back(uint32_t(bits >> 32));
}

} // namespace

size_t RulesMaths(std::vector<uint32_t>& out)
{
    out.clear();
    out.push_back(0x54414D52); // "RMAT"
    out.push_back(65536);
    // An int counter is needed because an int16_t could never pass 32767 to end the loop.
    for (int32_t y = -32768; y <= 32767; ++y) {
        const int16_t Y = static_cast<int16_t>(y);
        const double s = std::sin(Y / 70.0);
        out.push_back(static_cast<uint32_t>(RoundHalfEven(s * 70)));
        PutDouble(out, s);
    }
    // The guns and the volley patterns they fire: the player's (angle
    // PlayerGunAngle) the basic gun's and each bonus gun's; an enemy's (angle
    // 0) its kind's; a command ship's (angle 0) its two (game/Bosses.cpp).
    std::vector<double> angles;
    const auto fire = [&](double gun, int pattern) {
        const TVolley& v = Volleys[pattern];
        // Takes at most the first three shots of a volley.
        for (int i = 0; i < v.Count && i < 3; ++i)
            angles.push_back(gun + v.Shots[i].AngleOffset);
    };
    fire(PlayerGunAngle, 0);
    for (const uint8_t pattern : BonusGun)
        fire(PlayerGunAngle, pattern);
    for (int kind = 0; kind < EnemyKindCount; ++kind)
        fire(0.0, kind);
    for (int kind = 0; kind < BossKindCount; ++kind) {
        // Each command ship kind has two patterns next to each other; kind 1 uses 11 and 12.
        fire(0.0, 9 + 2 * kind);
        fire(0.0, 9 + 2 * kind + 1);
    }
    // Sorting puts equal angles from different guns side by side, so unique keeps one copy of
    // each.
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    out.push_back(static_cast<uint32_t>(angles.size()));
    for (const double a : angles) {
        PutDouble(out, a);
        PutDouble(out, std::cos(a + std::numbers::pi / 2));
        PutDouble(out, std::sin(a + std::numbers::pi / 2));
    }
    // Returns the word count: 2 + 65536 × 3 + 1 + 6 per distinct angle.
    return out.size();
}
