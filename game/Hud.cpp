// The heads-up display, drawn over every game frame.
#include <algorithm>
#include <string>
#include <vector>

#include "game/Game.h"
#include "graphics/AssetPack.h"
#include "graphics/Draw.h"
#include "platform/Platform.h"

namespace {

constexpr uint32_t Keyed = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT;

void Copy(TSurface* target, TSurface* sheet, int32_t x, int32_t y, uint32_t flags, const TRect* src = nullptr)
{
    if (sheet)
        target->BltFast(x, y, sheet, src, flags);
}

// A gauge strip shows its bottom rows, growing upwards from y = 454.
void Gauge(TSurface* target, TSurface* sheet, int32_t x, int32_t rows)
{
    if (rows <= 0)
        return;
    const TRect src = Bounds(0, 124 - rows, 10, rows);
    Copy(target, sheet, x, 454 - rows, DDBLTFAST_SRCCOLORKEY, &src);
}

// The weapon icon by the gun's rate kind: sheet and top edge (0: no icon).
struct TWeaponIcon {
    uint8_t RateKind;
    int Sheet;
    int32_t Y;
};
constexpr TWeaponIcon WeaponIcons[] = {{0, 59, 518}, {1, 56, 518}, {3, 57, 518}, {8, 55, 518}, {5, 58, 508}};

// The ship may fly under the right-hand column and the panels at the bottom:
// there the heads-up display is drawn half see-through over the ship's box,
// so the player still sees where the ship is. Only the picture changes.
class TSeeThrough {
public:
    TSeeThrough(TSurface* target, const TRect& ship) : Target(target)
    {
        Box = Rect(std::max(ship.Left, 0), std::max(ship.Top, 0), std::min(ship.Right, target->Width()),
                   std::min(ship.Bottom, target->Height()));
        if (Box.Left >= Box.Right || Box.Top >= Box.Bottom)
            return;
        ReadBox(Under);
    }
    // Every pixel of the box the display changed: half the display, half the
    // picture under it.
    void Blend()
    {
        if (Under.empty())
            return;
        DDSURFACEDESC2 desc;
        if (Failed(Target->Lock(&Box, &desc, DDLOCK_WAIT)))
            return;
        size_t i = 0;
        for (int32_t y = 0; y < Box.Height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            for (int32_t x = 0; x < Box.Width(); ++x, ++i) {
                const uint32_t over = row[x], under = Under[i];
                if (over != under)
                    row[x] = ((over >> 1) & 0x007F7F7F) + ((under >> 1) & 0x007F7F7F);
            }
        }
        Target->Unlock(nullptr);
    }

private:
    void ReadBox(std::vector<uint32_t>& out)
    {
        DDSURFACEDESC2 desc;
        if (Failed(Target->Lock(&Box, &desc, DDLOCK_WAIT)))
            return;
        out.reserve(static_cast<size_t>(Box.Width()) * Box.Height());
        for (int32_t y = 0; y < Box.Height(); ++y) {
            const auto* row =
                reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            out.insert(out.end(), row, row + Box.Width());
        }
        Target->Unlock(nullptr);
    }
    TSurface* Target;
    TRect Box;
    std::vector<uint32_t> Under;
};

} // namespace

void TGame::DrawHud(TSurface* target)
{
    if (!target)
        return;
    TSeeThrough seeThrough(target, Ship->GetRect());
    DrawPanels(target);
    seeThrough.Blend();
}

void TGame::DrawPanels(TSurface* target)
{
    const TSheetSet& sheets = Io.Sheets;
    Copy(target, sheets.MenuSheet(SheetHudFrame), 0, 0, Keyed);
    Copy(target, sheets.MenuSheet(SheetHudRight), 652, 37, Keyed);
    Copy(target, sheets.MenuSheet(SheetHudTop), 80, 4, Keyed);
    // The progress marker rises from y = 245 at the title to y = 55 when the
    // stage's distance is covered.
    const int32_t marker = 245 - RoundHalfEven(Distance * 0.038 / (Stage + 1));
    Copy(target, sheets.MenuSheet(SheetLevelMarker), 760, marker, Keyed);

    const std::string level = "Level " + std::to_string(Level()) + "-" + std::to_string(SubStage);
    DrawTextShadowed(Io.Text, target, 315, 5, level, 18, 10, ColorBrightGreen);
    DrawTextShadowed(Io.Text, target, 140, 5, std::to_string(Lives), 18, 10, ColorBrightGreen);
    DrawTextAligned(Io.Text, target, 533, 5, "Score", 18, 10, ColorBrightGreen, TA_LEFT | TA_TOP, false);
    DrawTextAligned(Io.Text, target, 720, 5, std::to_string(Score), 18, 10, ColorBrightGreen, TA_RIGHT | TA_TOP, false);

    Gauge(target, sheets.GameSheet(SheetEnergyBar), 780, Energy);
    Gauge(target, sheets.GameSheet(SheetArmorBar), 747, 2 * Armor);

    if (Ship->MegaSkullReady)
        Copy(target, sheets.MenuSheet(SheetMegaSkullIcon), 733, 545, DDBLTFAST_NOCOLORKEY);
    if (Ship->MegaBombReady)
        Copy(target, sheets.MenuSheet(SheetMegaBombIcon), 670, 545, DDBLTFAST_NOCOLORKEY);
    for (const TWeaponIcon& icon : WeaponIcons)
        if (icon.RateKind == Ship->Gun->RateKind)
            Copy(target, sheets.GameSheet(icon.Sheet), 663, icon.Y, Keyed);
    DrawTextShadowed(Io.Text, target, 721, 521, "X " + std::to_string(Ship->WeaponTimer), 18, 10, ColorBrightGreen);
}
