#include "game/Game.h"

#include <cstring>
#include <string>

#include "graphics/AssetPack.h"
#include "graphics/Draw.h"
#include "services/DXSounds.h"

TGame::TGame(const TWorldIo& io) : Io(io)
{
    if (Io.Output)
        Io.Output->ShowCursor(false);
    Stage = 1;
    SubStage = 1;
    Lives = 3;
    Phase = PhaseSettle;
    Score = 0;
    Energy = FullEnergy;
    Ship = std::make_unique<TMyShip>(this);
    FarLayer = std::make_unique<TRunBackground>(this, 0, 0, SheetBackgroundFar, 15);
    NearLayer = std::make_unique<TRunBackground>(this, 0, 0, static_cast<uint8_t>(SheetBackgroundNear + Io.Random(5)), 1);
    PhaseStart = Io.Ticks();
    Engine = std::make_unique<TEnemyEngine>(this);
    // The heads-up display's and the stage titles' text is ready before the
    // first frame of play: opening a font size and drawing its characters for
    // the first time would make that frame ten times slower than the others.
    PrepareText(Io.Text, 18, 10, "Level Score X -0123456789");
    PrepareText(Io.Text, 32, 20, "Level Game Over -0123456789");
}

TGame::~TGame()
{
    for (int i = 0; i < HitSlots; ++i) {
        Hits[i].reset();
        Asteroids[i].reset();
        Bonuses[i].reset();
    }
    Ship.reset();
    NearLayer.reset();
    FarLayer.reset();
    Engine.reset();
}

namespace {

void PointGunAt(TGunner& gun, TGame* game, int16_t& x, int16_t& y)
{
    gun.Game = game;
    gun.OwnerX = &x;
    gun.OwnerY = &y;
}

void PointLifeBarAt(TLineLive* bar, const int16_t& x, const int16_t& y, const int32_t& hitPoints)
{
    if (bar) {
        bar->XRef = &x;
        bar->YRef = &y;
        bar->HitPointsRef = &hitPoints;
    }
}

} // namespace

std::unique_ptr<TGame> CopyWorld(const TGame& game)
{
    // Every part is copied by its owner (TOwned); what points back into the
    // world (the game, the engine, a gun's and a life bar's owner, the
    // command ship's view of the warship) is pointed at the copy here.
    std::unique_ptr<TGame> copy(new TGame(game));
    TGame* g = copy.get();
    if (TMyShip* ship = g->Ship.get()) {
        ship->Game = g;
        if (ship->Gun)
            PointGunAt(*ship->Gun, g, ship->X, ship->Y);
    }
    if (TEnemyEngine* engine = g->Engine.get()) {
        engine->Game = g;
        for (auto& e : engine->Enemies)
            if (e) {
                e->Game = g;
                e->Engine = engine;
                if (e->Gun)
                    PointGunAt(*e->Gun, g, e->X, e->Y);
                PointLifeBarAt(e->LifeBar.get(), e->X, e->Y, e->HitPoints);
            }
        if (TBaseBoss* boss = engine->Boss.get()) {
            boss->Game = g;
            boss->ShipX = &g->Ship->X;
            boss->ShipY = &g->Ship->Y;
            if (boss->Gun)
                PointGunAt(*boss->Gun, g, boss->X, boss->Y);
            PointLifeBarAt(boss->LifeBar.get(), boss->X, boss->Y, boss->HitPoints);
        }
    }
    for (auto& a : g->Asteroids)
        if (a)
            a->Game = g;
    for (auto& b : g->Bonuses)
        if (b)
            b->Game = g;
    for (TRunBackground* layer : {g->NearLayer.get(), g->FarLayer.get()})
        if (layer)
            layer->Game = g;
    return copy;
}

void TGame::NextStage()
{
    Stage = static_cast<uint8_t>(Stage + 1);
    SubStage = static_cast<uint8_t>(Stage % 3 == 0 ? 3 : Stage % 3);
    Phase = PhaseSettle;
}

uint8_t TGame::StageCycle() const
{
    return static_cast<uint8_t>(Stage % 10 == 0 ? 10 : Stage % 10);
}

uint8_t TGame::BossKind() const
{
    // Cycles 3..5 bring the first command ship, 6..8 the second, 9 and 10 the
    // third. Stages 12, 21, 42, 51... (cycle 1 or 2) are boss stages too; they
    // bring the first command ship rather than one that does not exist.
    const int kind = StageCycle() / 3 - 1;
    return static_cast<uint8_t>(kind < 0 ? 0 : kind);
}

uint8_t TGame::RollEnemyKind(uint8_t a, uint8_t b)
{
    const int32_t r = Io.Random(100);
    if (r <= a)
        return static_cast<uint8_t>(Io.Random(3));
    if (r < a + b)
        return static_cast<uint8_t>(3 + Io.Random(3));
    return static_cast<uint8_t>(6 + Io.Random(3));
}

uint8_t TGame::PickEnemyKind()
{
    // Early stages of a cycle roll again until the kind is one they allow.
    for (;;) {
        const uint8_t kind = RollEnemyKind(70, 10);
        if (kind < StageCycle())
            return kind;
    }
}

void TGame::AddHit(int16_t x, int16_t y, int8_t startFrame, uint8_t hitType)
{
    for (int i = 0; i < HitSlots; ++i) {
        if (!Hits[i]) {
            Effect(x, y, Hit);
            Hits[i] = std::make_unique<THit>(hitType, startFrame, x, y, static_cast<uint8_t>(i));
            return;
        }
    }
    // every slot taken: no effect and no sound
}

void TGame::ReadMouse()
{
    std::memset(Io.MouseState, 0, 20);
    if (Io.Mouse)
        Io.Mouse->GetDeviceState(20, Io.MouseState);
    if (Io.Output)
        Io.Output->HoldCursor();
}

void TGame::UpdateHits(TSurface* target)
{
    for (auto& h : Hits)
        if (h && !h->UpdateAndDraw(target, Io))
            h.reset();
}

void TGame::UpdateAndDraw(TSurface* target)
{
    ReadMouse();
    switch (Phase) {
    case PhaseSettle: Settle(target); break;
    case PhaseStageTitle: StageTitle(target); break;
    case PhasePlay: Play(target); break;
    case PhaseGameOver: GameOver(target); break;
    default: break;
    }
}

void TGame::Settle(TSurface* target)
{
    FrameTick = Io.Ticks();
    FarLayer->ScrollAndDraw(target);
    NearLayer->ScrollAndDraw(target);
    Ship->UpdateAndDraw(target);
    UpdateHits(target);
    DrawHud(target);
    for (auto& h : Hits)
        if (h)
            return;
    // The last explosion has ended: the stage title comes up.
    Phase = PhaseStageTitle;
    Effect(400, 100, NewStage);
    PhaseStart = Io.Ticks();
}

void TGame::StageTitle(TSurface* target)
{
    FrameTick = Io.Ticks();
    Distance = 0;
    Ship->X = 390;
    Ship->Y = 500;
    FarLayer->ScrollAndDraw(target);
    NearLayer->ScrollAndDraw(target);
    Ship->UpdateAndDraw(target);
    DrawTextShadowed(Io.Text, target, 310, 300, "Level " + std::to_string(Level()) + "-" + std::to_string(SubStage), 32, 20,
                     ColorBrightGreen);
    if (FrameTick - PhaseStart > 2000) {
        Phase = PhasePlay;
        Engine->ResetEngine();
        Energy = FullEnergy;
        if (SubStage == 3)
            Engine->Boss = std::make_unique<TBaseBoss>(this, BossKind());
    }
    DrawHud(target);
}

void TGame::Play(TSurface* target)
{
    // A covered distance ends the stage; the rest of this frame still runs as play.
    if (Distance >= StageDistance())
        NextStage();
    FrameTick = Io.Ticks();
    FarLayer->ScrollAndDraw(target);
    NearLayer->ScrollAndDraw(target);
    Ship->UpdateAndDraw(target);
    Engine->UpdateEnemies(target);
    for (auto& b : Bonuses)
        if (b && !b->UpdateAndDraw(target))
            b.reset();
    for (auto& a : Asteroids)
        if (a && !a->UpdateAndDraw(target))
            a.reset();
    UpdateHits(target);
    DrawHud(target);
    if (Lives == 0) {
        if (Io.Output)
            Io.Output->StopMusic();
        Phase = PhaseGameOver;
        if (Io.Output)
            Io.Output->Wave(Laser_1);
        PhaseStart = Io.Ticks();
    }
}

void TGame::GameOver(TSurface* target)
{
    FrameTick = Io.Ticks();
    FarLayer->ScrollAndDraw(target);
    NearLayer->ScrollAndDraw(target);
    DrawTextShadowed(Io.Text, target, 310, 300, "Game Over", 32, 20, ColorBrightGreen);
    DrawHud(target);
    if (FrameTick - PhaseStart > 2000) {
        if (Io.Output)
            Io.Output->ShowCursor(true);
        // A result that beats the tenth of the table goes in under a name.
        Exit = Io.ScoreToBeat() < Score ? TGameExit::NameEntry : TGameExit::MainMenu;
        if (Io.Output)
            Io.Output->MenuMusic();
        PhaseStart = Io.Ticks();
    }
}
