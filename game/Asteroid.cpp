/*
 * Moves an asteroid down the screen from the top edge, drifting sideways, and cycles its
 * eight-frame sprite strip every 200 ticks. Each update moves it, then tests its box against the
 * ship's. A touch places a hit effect at the overlap's bottom-right corner, costs the ship 10 and
 * pushes X past 800. The return value is then false, so the game empties the slot without adding
 * score.
 */
#include "game/Collision.h"
#include "game/Enemies.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/Draw.h"

TAsteroid::TAsteroid(TGame* game, uint8_t slot) : Game(game), Slot(slot)
{
    // Draws in this order: kind, x, dx, dy.
    Kind = static_cast<uint8_t>(Game->Io.Random(2));
    Y = 0;
    X = static_cast<int16_t>(Game->Io.Random(700) + 50);
    DX = static_cast<int16_t>(Game->Io.Random(2) + 1);
    DY = static_cast<int16_t>(Game->Io.Random(2) + 4);
    if (X > 400)
        DX = static_cast<int16_t>(-DX); // drift towards the middle
}

bool TAsteroid::UpdateAndDraw(TSurface* target)
{
    X = static_cast<int16_t>(X + DX);
    Y = static_cast<int16_t>(Y + DY);
    const int16_t w = AsteroidSize[Kind].W, h = AsteroidSize[Kind].H;
    // The source rectangle is taken before Frame advances, and the wrap below resets 8 to 0 first,
    // so it reads only frames 0 to 7; with a width of 40, for example, frame 3 starts at x 120.
    const TRect src = Bounds(w * Frame, 0, w, h);
    NowTick = Game->Io.Ticks();
    if (NowTick - LastFrameTick > 200) {
        ++Frame;
        LastFrameTick = NowTick;
    }
    const TRect ship = Game->Ship->GetRect();
    if (Collide(GetRect(), ship)) {
        const TRect cut = Intersection(GetRect(), ship);
        Game->AddHit(static_cast<int16_t>(cut.Right), static_cast<int16_t>(cut.Bottom), 0, 0);
        X = 810; // gone at the end of this update, without score
        Game->Ship->TakeDamage(10);
    }
    if (Frame > 7)
        Frame = 0;
    if (TSurface* sheet = Game->Io.Sheets.GameSheet(SheetAsteroid + Kind))
        BlitClipped(sheet, target, src, X, Y);
    // HitPoints starts at 5 and is lowered only by the player's shots.
    return !(X > 800 || Y > 600 || X < -10 || Y < -10 || HitPoints < 1);
}
