// The benchmarks' pilot: fire held, low on the screen, sweeping across and
// stepping aside from what comes down; now and then the special weapon.
#pragma once
#include <algorithm>
#include <cstring>

#include "game/Game.h"
#include "platform/InputState.h"

namespace bench {

// Objects whose box, moved down by up to 250 pixels, would cross the ship's
// column after a sideways move of dx steps.
inline int Danger(const TGame& g, int dx)
{
    const int left = std::clamp(g.Ship->X + 6 * dx * 4, 0, 734) - 12;
    const int right = left + ShipWidth + 24;
    const int top = g.Ship->Y - 250, bottom = g.Ship->Y + ShipHeight;
    int danger = 0;
    auto box = [&](int x, int y, int w, int h, int weight) {
        if (x < right && x + w > left && y < bottom && y + h > top)
            danger += weight;
    };
    auto shots = [&](const TGunner& gun) {
        for (const auto& s : gun.Shots)
            if (s)
                box(s->RoundX(), s->RoundY(), 16, 16, 3);
    };
    for (const auto& e : g.Engine->Enemies)
        if (e) {
            shots(*e->Gun);
            box(e->X, e->Y, EnemySize[e->Kind].W, EnemySize[e->Kind].H, 2);
        }
    if (g.Engine->Boss) {
        shots(*g.Engine->Boss->Gun);
        box(g.Engine->Boss->X, g.Engine->Boss->Y, BossSize[g.Engine->Boss->Kind].W,
            BossSize[g.Engine->Boss->Kind].H, 5);
    }
    for (const auto& a : g.Asteroids)
        if (a)
            box(a->X, a->Y, AsteroidSize[a->Kind].W, AsteroidSize[a->Kind].H, 4);
    return danger;
}

// The keys for frame f, into KeyboardState.
inline void PilotKeys(const TGame& g, int f)
{
    int best = 0, bestDanger = 1 << 30;
    const int sweep = (f / 300) % 2 ? 1 : -1;
    for (int dx : {0, sweep, -sweep}) {
        const int d = Danger(g, dx) * 10 + (dx == sweep ? 0 : 1);
        if (d < bestDanger) {
            bestDanger = d;
            best = dx;
        }
    }
    std::memset(KeyboardState, 0, sizeof KeyboardState);
    KeyboardState[DIK_LCONTROL] = 0x80;
    KeyboardState[DIK_DOWN] = 0x80;
    if (best < 0)
        KeyboardState[DIK_LEFT] = 0x80;
    if (best > 0)
        KeyboardState[DIK_RIGHT] = 0x80;
    if (f % 700 == 0)
        KeyboardState[DIK_SPACE] = 0x80;
}

} // namespace bench
