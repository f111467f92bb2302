#include "web/RulesMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "game/Gunner.h"
#include "game/MyShip.h"
#include "game/Shots.h"

namespace {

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
    for (int32_t y = -32768; y <= 32767; ++y) {
        const int16_t Y = static_cast<int16_t>(y);
        const double s = std::sin(Y / 70.0);
        out.push_back(static_cast<uint32_t>(RoundHalfEven(s * 70)));
        PutDouble(out, s);
    }
    std::vector<double> angles;
    for (const double base : {0.0, PlayerGunAngle})
        for (const TVolley& v : Volleys)
            for (int i = 0; i < v.Count && i < 3; ++i)
                angles.push_back(base + v.Shots[i].AngleOffset);
    angles.push_back(0.0);
    angles.push_back(PlayerGunAngle);
    std::sort(angles.begin(), angles.end());
    angles.erase(std::unique(angles.begin(), angles.end()), angles.end());
    out.push_back(static_cast<uint32_t>(angles.size()));
    for (const double a : angles) {
        PutDouble(out, a);
        PutDouble(out, std::cos(a + std::numbers::pi / 2));
        PutDouble(out, std::sin(a + std::numbers::pi / 2));
    }
    return out.size();
}
