/*
 * Moves a bonus that drops three pixels a frame from where it was created, with its kind drawn at
 * random on construction, and animates it like an asteroid. When its box meets the ship's, Apply
 * changes the game or ship state by kind and the update returns false so the game empties the
 * slot. Falling past 600 also returns false. Gun kinds set the ship's gun through BonusGun and
 * start a 30-step weapon timer.
 */
#include "game/Bonus.h"

#include "game/Collision.h"
#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/Draw.h"

TBonus::TBonus(TGame* game, uint8_t slot, int16_t x, int16_t y)
    : Game(game), Kind(static_cast<uint8_t>(game->Io.Random(BonusKindCount))), Slot(slot), X(x), Y(y)
{
}

void TBonus::Apply()
{
    TMyShip& ship = *Game->Ship;
    switch (Kind) {
    case BonusArmor: Game->Armor = 62; break;
    case BonusLive: Game->Lives = static_cast<int16_t>(Game->Lives + 1); break;
    case BonusEnergy: Game->Energy = 124; break;
    case BonusIonicGun:
    case BonusLaserGun:
    case BonusPlasmaGun:
    case BonusMissiles:
        // A second weapon replaces the first and restarts the timer.
        ship.Gun->RateKind = ship.Gun->Pattern = BonusGun[Kind];
        ship.WeaponTimer = 30;
        break;
    case BonusMegaSkull: ship.MegaSkullReady = true; break;
    case BonusMegaBomb: ship.MegaBombReady = true; break;
    default: break;
    }
}

bool TBonus::UpdateAndDraw(TSurface* target)
{
    Y = static_cast<int16_t>(Y + 3);
    const int16_t w = BonusSize[Kind].W, h = BonusSize[Kind].H;
    const TRect src = Bounds(w * Frame, 0, w, h);
    NowTick = Game->Io.Ticks();
    if (NowTick - LastFrameTick > 200) {
        ++Frame;
        LastFrameTick = NowTick;
    }
    // The pickup test comes before the frame wrap and the draw, so a collected bonus is not drawn
    // on the frame it is taken.
    if (Collide(Bounds(X, Y, w, h), Game->Ship->GetRect())) {
        Apply();
        return false;
    }
    if (Frame > 7)
        Frame = 0;
    if (Game->Io.Sheets.GameSheet(SheetBonus + Kind))
        BlitClipped(Game->Io.Sheets.GameSheet(SheetBonus + Kind), target, src, X, Y);
    return Y <= 600;
}
