/*
 * Flies, fires and draws the player's ship once a frame, reading keyboard scan-code bytes and the
 * frame's mouse state from the game's Io, and spends the two special weapons. UpdateAndDraw moves
 * the ship and pushes the near and far background layers the other way, runs the weapon timer that
 * returns the gun to the basic kind, fires and advances the gun's shots, clamps the ship to the
 * play area and then draws its bank-and-flame frame. Damage arrives through TakeDamage, which
 * lowers the game's Armor and Energy; UpdateAndDraw loses the ship once Energy reaches zero during
 * play.
 */
#include "game/MyShip.h"

#include <cstring>

#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "services/DXSounds.h"

namespace {

// A key or button byte counts as held when its top bit is set.
bool Down(uint8_t b) { return (b & 0x80) != 0; }

// Reads a signed 4-byte motion from the mouse state at offset 0 for x or 4 for y, copied bytewise
// so the offset need not be aligned.
int32_t MouseMotion(const uint8_t* mouse, int offset)
{
    int32_t v;
    std::memcpy(&v, mouse + offset, 4);
    return v;
}

} // namespace

TMyShip::TMyShip(TGame* game) : Game(game)
{
    // The gun holds the ship's X and Y by reference, so it always fires from where the ship is
    // now; rate kind 0 and pattern 0 are the basic gun.
    Gun = std::make_unique<TGunner>(game, 0, 0, true, X, Y);
    Gun->Angle = PlayerGunAngle;
}

TMyShip::~TMyShip() = default;

void TMyShip::TakeDamage(uint8_t amount)
{
    // Armor may go below zero here; UpdateAndDraw sets it back to 0 on the next frame.
    if (Game->Armor == 0) {
        Game->Energy = static_cast<int16_t>(Game->Energy - amount);
    } else {
        const int16_t half = amount / 2;
        Game->Armor = static_cast<int16_t>(Game->Armor - half);
        Game->Energy = static_cast<int16_t>(Game->Energy - half);
    }
}

void TMyShip::UpdateAndDraw(TSurface* target)
{
    auto playing = [this] { return Game->Phase == PhasePlay; };
    const uint8_t* keys = Game->Io.Keyboard;
    const uint8_t* mouse = Game->Io.MouseState;
    // Keys and mouse do not add up: any motion, however large, is one 6-pixel step.
    const bool left = Down(keys[ShipKeyLeft]) || MouseMotion(mouse, 0) < 0;
    const bool right = Down(keys[ShipKeyRight]) || MouseMotion(mouse, 0) > 0;
    const bool up = Down(keys[ShipKeyUp]) || MouseMotion(mouse, 4) < 0;
    const bool down = Down(keys[ShipKeyDown]) || MouseMotion(mouse, 4) > 0;
    const bool fire = Down(keys[ShipKeyFire]) || Down(keys[ShipKeyFire2]) || Down(mouse[12]);
    const bool special = Down(keys[ShipKeySpecial]) || Down(mouse[13]);

    if (Game->Armor < 0)
        Game->Armor = 0;

    // WeaponTimer drops by one per elapsed second; once it passes below 0 the gun returns to kind
    // 0, and while the gun is kind 0 the timer is held at 99.
    const uint32_t now = Game->Io.Ticks();
    if (now - LastTimerTick > 1000) {
        WeaponTimer = static_cast<int8_t>(WeaponTimer - 1);
        LastTimerTick = now;
    }
    if (WeaponTimer < 0)
        Gun->RateKind = Gun->Pattern = 0; // back to the basic gun
    if (Gun->RateKind == 0)
        WeaponTimer = 99;

    // Left wins over right; the layers move against the ship.
    if (left && playing()) {
        X = static_cast<int16_t>(X - 6);
        Bank = static_cast<int8_t>(Bank - 1);
        Game->NearLayer->OffsetX = static_cast<int16_t>(Game->NearLayer->OffsetX + 2);
        Game->FarLayer->OffsetX = static_cast<int16_t>(Game->FarLayer->OffsetX + 1);
    } else if (right && playing()) {
        X = static_cast<int16_t>(X + 6);
        Bank = static_cast<int8_t>(Bank + 1);
        Game->NearLayer->OffsetX = static_cast<int16_t>(Game->NearLayer->OffsetX - 2);
        Game->FarLayer->OffsetX = static_cast<int16_t>(Game->FarLayer->OffsetX - 1);
    } else {
        // Bank 2 is the level frame; each held frame tilts one step towards 0 or 4.
        Bank = 2;
    }
    if (up && playing())
        Y = static_cast<int16_t>(Y - 6);
    if (down && playing())
        Y = static_cast<int16_t>(Y + 6);
    if (Bank < 0)
        Bank = 0;
    if (Bank > 4)
        Bank = 4;

    NowTick = now;
    // Flame toggles between 0 and 1 once more than 60 ms have passed.
    if (NowTick - LastFlameTick > 60) {
        Flame = Flame == 1 ? 0 : 1;
        LastFlameTick = NowTick;
    }

    if (fire && playing())
        Gun->Fire();
    // Shots already in flight move and draw every frame, also outside play.
    Gun->UpdateShots(target);

    // The limits keep the 65-pixel-wide ship on the 800-pixel area: X at most 734, so its right
    // edge is pixel 799.
    if (Y > 500)
        Y = 500;
    if (Y < 40)
        Y = 40;
    // A blocked move gives the layers their shift back.
    if (X > 734) {
        X = 734;
        Game->FarLayer->OffsetX = static_cast<int16_t>(Game->FarLayer->OffsetX + 1);
        Game->NearLayer->OffsetX = static_cast<int16_t>(Game->NearLayer->OffsetX + 2);
    }
    if (X < 0) {
        X = 0;
        Game->FarLayer->OffsetX = static_cast<int16_t>(Game->FarLayer->OffsetX - 1);
        Game->NearLayer->OffsetX = static_cast<int16_t>(Game->NearLayer->OffsetX - 2);
    }

    if (TSurface* sheet = Game->Io.Sheets.GameSheet(SheetPlayerShip); sheet && target) {
        // Column 2 * Bank + Flame: Bank 2 with Flame 1 takes column 5, so the frame starts at x =
        // 325 in the sheet.
        const TRect frame = Bounds(ShipWidth * (2 * Bank + Flame), 0, ShipWidth, ShipHeight);
        target->BltFast(X, Y, sheet, &frame, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT);
    }

    if (playing() && Game->Energy <= 0)
        LoseShip();

    if (SpecialCooldown < 70)
        ++SpecialCooldown;
    // After a use, SpecialCooldown counts one per frame back up to 70, and only then does the
    // special key work again.
    if (SpecialCooldown == 70 && special && playing())
        UseSpecialWeapon();
}

void TMyShip::LoseShip()
{
    // Every hit slot is emptied first, so the five explosions have room.
    for (auto& h : Game->Hits)
        h.reset();
    Game->Phase = PhaseSettle;
    // Five explosions, one after another.
    for (int i = 0; i < 5; ++i) {
        const int16_t y = static_cast<int16_t>(Y + Game->Io.Random(20));
        const int16_t x = static_cast<int16_t>(X + Game->Io.Random(25));
        // Start frames -40, -30, -20, -10 and 0 space the explosions ten frame steps apart; hit
        // type 11 gives kind 3 + 11 mod 3 = 5, a 64 x 64 explosion.
        Game->AddHit(x, y, static_cast<int8_t>(i * 10 - 40), 11);
    }
    Game->Lives = static_cast<int16_t>(Game->Lives - 1);
}

void TMyShip::UseSpecialWeapon()
{
    // The Mega-skull salvo goes first; the mega-bomb waits for the next press.
    if (MegaSkullReady) {
        // Ten shots of kind 6 at x = 0, 80, ..., 720, just above the ship, all at the gun's own
        // angle.
        for (int i = 0; i < 10; ++i)
            Gun->AddShot(6, Skeel, static_cast<int16_t>(i * 80), static_cast<int16_t>(Y - 5), Gun->Angle);
        MegaSkullReady = false;
        SpecialCooldown = 0;
    } else if (MegaBombReady) {
        for (int i = 0; i < 10; ++i)
            Game->Effect(i * 80, Y - 5, Skeel);
        // Every enemy and asteroid is set to -1 hit points; the boss only loses 100.
        for (auto& e : Game->Engine->Enemies)
            if (e)
                e->HitPoints = -1;
        for (auto& a : Game->Asteroids)
            if (a)
                a->HitPoints = -1;
        if (Game->Engine->Boss)
            Game->Engine->Boss->HitPoints -= 100;
        MegaBombReady = false;
        SpecialCooldown = 0;
    }
}
