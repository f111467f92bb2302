/*
 * Tests the enemy engine: when waves come and how they are laid out, how ships move, sink, ram,
 * score and are removed, and how asteroids and bosses behave. Many tests search with TLcg, the
 * fixture's copy of the game's generator, for a seed whose first draws fit a case, then set
 * RandSeed to it so the engine makes exactly those draws. ModelWave replays the whole sequence of
 * draws a wave spawn makes to predict each ship. Table tests reset the engine or restart play
 * between rows so that ships, hits and timers from one row do not carry into the next.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "GameFixture.h"

using Enemies = GameTest;

namespace {

// First seed from `from` whose draws start as the predicate wants.
template <class F>
uint32_t FindSeed(F wanted, uint32_t from = 1)
{
    // Each candidate gets a fresh generator, so the predicate may draw as many values as it likes.
    // If no seed ever matches, the loop never ends.
    for (uint32_t s = from;; ++s) {
        TLcg g{s};
        if (wanted(g))
            return s;
    }
}

// One predicted ship, with the fields the tests compare against each spawned TEnemyShip.
struct TPlaced {
    uint8_t Kind, Pattern;
    int16_t X, Y;
};

// What a wave should look like for a seed: the engine's draws, modelled.
std::vector<TPlaced> ModelWave(uint32_t seed, int cycle, int* formationOut = nullptr)
{
    // Draws are made in the engine's order, so skipping or reordering any Next call here shifts
    // every later value.
    TLcg g{seed};
    int kind;
    // Each try costs two draws. A roll of 0..70 picks kinds 0..2, 71..79 picks 3..5 and 80..99
    // picks 6..8. Kinds at or above the cycle are redrawn, so with cycle 1 only kind 0 survives;
    // for example r = 75, k = 2 gives kind 5, which is rejected when the cycle is 3.
    do {
        const int r = g.Next(100);
        const int k = g.Next(3);
        kind = r <= 70  ? k
               : r < 80 ? 3 + k
                        : 6 + k;
    } while (kind >= cycle);
    const int pattern = g.Next(4);
    // Only kinds 0..2 draw a formation. Every other kind takes formation 5, a single ship, and
    // skips this draw, so the later draws come one step earlier.
    const int formation = kind <= 2 ? g.Next(6) : 5;
    int x = 0, y = 0;
    // Patterns 0 and 2 draw a start x, pattern 1 draws a start y, and pattern 3 draws neither and
    // starts at (0, 0).
    if (pattern == 0 || pattern == 2)
        x = g.Next(700);
    else if (pattern == 1)
        y = g.Next(400);
    const int w = EnemySize[kind].W, h = EnemySize[kind].H;
    // Neighbours sit one ship size plus 3 pixels from the middle. For kind 0 (59 wide) at x = 0
    // this gives l = -62 and r = 62.
    const int l = x - w - 3, r = x + w + 3, a = y - h - 3, b = y + h + 3;
    std::vector<std::pair<int, int>> at;
    // Positions are listed in the order the engine fills its slots. Formation 3 puts its fifth
    // ship at (x, 0), not at (x, y).
    switch (formation) {
    case 0: at = {{l, y}, {r, y}, {x, y}}; break;
    case 1: at = {{x, a}, {x, b}, {x, y}}; break;
    case 2: at = {{l, y}, {r, y}, {x, a}, {x, b}}; break;
    case 3: at = {{l, a}, {r, a}, {l, b}, {r, b}, {x, 0}}; break;
    case 4: at = {{l, a}, {r, a}, {x, y}}; break;
    default: at = {{x, y}}; break;
    }
    // The formation is reported so the caller can check that every formation turns up.
    if (formationOut)
        *formationOut = formation;
    std::vector<TPlaced> out;
    for (auto [px, py] : at)
        out.push_back({static_cast<uint8_t>(kind), static_cast<uint8_t>(pattern), static_cast<int16_t>(px),
                       static_cast<int16_t>(py)});
    return out;
}

} // namespace

// Each row gives a stage, how many ships already fly, and whether a wave must come on the chosen
// draw.
TEST_F(Enemies, WavesComeOnTheirDrawWhileFewShipsFly)
{
    struct Row {
        uint8_t Stage;
        int Flying;
        bool Comes;
    };
    // A seed whose first draw of 15 is 3. The rows show that this draw brings a wave only while
    // few enough ships fly for the stage.
    const uint32_t seed = FindSeed([](TLcg& g) { return g.Next(15) == 3; });
    for (const Row& r : {Row{1, 0, true}, Row{1, 1, false}, Row{2, 0, true}, Row{2, 4, true}, Row{2, 5, false},
                         Row{11, 1, true}}) {
        Game->Stage = r.Stage;
        Game->SubStage = 1;
        StartPlay();
        for (int i = 0; i < r.Flying; ++i)
            AddEnemy(0, 1, static_cast<int16_t>(10 + 70 * i), 50);
        // 201 ms since the last check: one past the 200 ms that the end of this test shows is too
        // soon.
        Game->Engine->LastSpawnCheck = P.Clock.Now - 201;
        RandSeed = seed;
        Game->Engine->UpdateEnemies(BackBuffer);
        // A wave came exactly when the slot count rose above the ships planted by hand.
        EXPECT_EQ(CountEnemies() > r.Flying, r.Comes) << "stage " << int(r.Stage) << " with " << r.Flying;
        // AliveCount must follow the slots whether or not a wave was added.
        EXPECT_EQ(Game->Engine->AliveCount, CountEnemies());
        // The check is stamped with the current time even when no wave comes.
        EXPECT_EQ(Game->Engine->LastSpawnCheck, P.Clock.Now);
    }
    // No decision within 200 ms of the last.
    Game->Engine->ResetEngine();
    // Exactly 200 ms after the last check: the unchanged RandSeed shows that no draw was made at
    // all.
    Game->Engine->LastSpawnCheck = P.Clock.Now - 200;
    RandSeed = seed;
    Game->Engine->UpdateEnemies(BackBuffer);
    EXPECT_EQ(RandSeed, seed);
}

// For cycles 1, 3 and 10 and seeds 1..150, SpawnWave must place every ship where ModelWave
// predicts. Cycle 10 is above every kind, so it never redraws.
TEST_F(Enemies, WavesFollowTheirDrawsExactly)
{
    struct Row {
        uint8_t Stage;
        int Cycle;
    };
    int seenFormations[6] = {};
    bool singleAbove2 = true;
    for (const Row& r : {Row{1, 1}, Row{3, 3}, Row{10, 10}}) {
        Game->Stage = r.Stage;
        // 150 seeds per stage are enough for every formation to appear, which the end of the test
        // asserts.
        for (uint32_t seed = 1; seed <= 150; ++seed) {
            Game->Engine->ResetEngine();
            int formation = 0;
            const auto expected = ModelWave(seed, r.Cycle, &formation);
            RandSeed = seed;
            Game->Engine->SpawnWave();
            ASSERT_EQ(CountEnemies(), static_cast<int>(expected.size())) << "seed " << seed;
            for (size_t i = 0; i < expected.size(); ++i) {
                // ResetEngine emptied every slot, so ships fill slots from 0 in the model's order.
                const TEnemyShip& e = *Game->Engine->Enemies[i];
                EXPECT_EQ(e.Kind, expected[i].Kind);
                EXPECT_EQ(e.Pattern, expected[i].Pattern);
                EXPECT_EQ(e.X, expected[i].X) << "seed " << seed << " ship " << i;
                EXPECT_EQ(e.Y, expected[i].Y) << "seed " << seed << " ship " << i;
                EXPECT_EQ(e.HitPoints, EnemyHitPoints[e.Kind]);
                EXPECT_LT(e.Kind, r.Cycle);
            }
            ++seenFormations[formation];
            // Kinds 3 and up must always come alone, because they skip the formation draw.
            if (expected[0].Kind >= 3 && expected.size() != 1)
                singleAbove2 = false;
        }
    }
    EXPECT_TRUE(singleAbove2);
    for (int f = 0; f < 6; ++f)
        EXPECT_GT(seenFormations[f], 0) << "formation " << f;
}

TEST_F(Enemies, FormationCornerCases)
{
    Game->Stage = 1;
    // Pattern 1 (start at x = 0), formation 0: the first ship at x = 0 - 59 - 3.
    const uint32_t seed = FindSeed([](TLcg& g) {
        // Kind 0 (roll of 70 or less, then 0 of 3), pattern 1 and formation 0.
        return g.Next(100) <= 70 && g.Next(3) == 0 && g.Next(4) == 1 && g.Next(6) == 0;
    });
    RandSeed = seed;
    Game->Engine->SpawnWave();
    // Skips the kind, pattern and formation draws to reach pattern 1's draw of the start y.
    TLcg g{seed};
    for (int i = 0; i < 4; ++i) g.Next(i == 0   ? 100
                                       : i == 1 ? 3
                                       : i == 2 ? 4
                                                : 6);
    const int16_t y = static_cast<int16_t>(g.Next(400));
    ASSERT_EQ(CountEnemies(), 3);
    EXPECT_EQ(Game->Engine->Enemies[0]->X, -62);
    EXPECT_EQ(Game->Engine->Enemies[0]->Y, y);
    // The right ship at 0 + 59 + 3; the middle one, last, keeps x = 0.
    EXPECT_EQ(Game->Engine->Enemies[1]->X, 62);
    EXPECT_EQ(Game->Engine->Enemies[2]->X, 0);

    // Pattern 1, formation 3: the fifth ship sits at (0, 0), not at (0, y).
    Game->Engine->ResetEngine();
    // Formation 3 with a start y above 50, so that a fifth ship at (0, 0) is clearly not at (0,
    // y).
    uint32_t s3 = 1;
    for (;; ++s3) {
        TLcg h{s3};
        const int r = h.Next(100);
        if (r <= 70 && h.Next(3) == 0 && h.Next(4) == 1 && h.Next(6) == 3 && h.Next(400) > 50)
            break;
    }
    RandSeed = s3;
    Game->Engine->SpawnWave();
    ASSERT_EQ(CountEnemies(), 5);
    EXPECT_EQ(Game->Engine->Enemies[4]->X, 0);
    EXPECT_EQ(Game->Engine->Enemies[4]->Y, 0);
    // The corners use the same offsets as formation 0: -62 on the left and 62 on the right.
    EXPECT_EQ(Game->Engine->Enemies[0]->X, -62);
    EXPECT_EQ(Game->Engine->Enemies[3]->X, 62);
}

// One Move from each row's start. Pattern 0 falls 2 pixels, pattern 1 flies across 2 pixels and
// turns back at the right edge, pattern 2 weaves around its start x, and pattern 3 moves 2 pixels
// both ways.
TEST_F(Enemies, MovementPatterns)
{
    StartPlay();
    // The player ship is parked in the bottom-left corner, out of the way of the test ships.
    Game->Ship->X = 0;
    Game->Ship->Y = 500;
    struct Row {
        uint8_t Pattern;
        int16_t X, Y;
        int16_t X1, Y1;
        int8_t DX1;
    };
    // clang-format off
    const Row rows[] = {
        {0, 300, 10, 300, 12, 2},
        {1, 300, 10, 302, 10, 2},
        {1, -62, 10, -60, 10, 2},
        {1, 741, 10, 743, 10, -2},   // 743 + 59 > 800: turns back
        {2, 400, 10, 412, 12, 2},    // round(sin(12/70) * 70) = 12: weaves around its start
        {3, 300, 10, 302, 12, 2},
    };
    // clang-format on
    for (const Row& r : rows) {
        TEnemyShip* e = AddEnemy(0, r.Pattern, r.X, r.Y);
        e->Move();
        EXPECT_EQ(e->X, r.X1) << int(r.Pattern) << " from " << r.X;
        EXPECT_EQ(e->Y, r.Y1);
        EXPECT_EQ(e->DX, r.DX1);
        // Emptying the engine lets the next row's ship take slot 0 again.
        Game->Engine->ResetEngine();
    }
    // A weaving ship stays within 70 pixels of its start.
    TEnemyShip* e = AddEnemy(0, 2, 400, 0);
    // 300 moves cover a full weave, so both extremes 400 - 70 and 400 + 70 are reached.
    int16_t lo = 400, hi = 400;
    for (int i = 0; i < 300; ++i) {
        e->Move();
        lo = std::min(lo, e->X);
        hi = std::max(hi, e->X);
    }
    EXPECT_EQ(lo, 330);
    EXPECT_EQ(hi, 470);
}

TEST_F(Enemies, AcrossShipsAboveTheTopSinkUntilTheyCanBeShot)
{
    // A formation flying across whose drawn height is 3 or less has ships
    // wholly above the top edge. They sink two pixels a frame until their
    // lowest 16 rows show, then fly across like the others; ships already
    // that far in view, and ships of the other patterns, move as before.
    StartPlay();
    // The player sits out of reach of every test ship.
    Game->Ship->X = 0;
    Game->Ship->Y = 500;
    struct Row {
        uint8_t Kind, Pattern;
        int16_t Y;
        int16_t YAfter;
    };
    // clang-format off
    const Row rows[] = {
        {0, 1, -31, -11}, // drawn y 0, one row above: 28 tall
        {0, 1, -28, -12},
        {2, 1, -105, -85}, // 102 tall, drawn y 3: sinks ten frames
        {0, 1, -12, -12},  // 16 rows show already
        {0, 1, -13, -11},
        {0, 1, 100, 100},
        {0, 0, -31, -11},  // straight down: two a frame anyway
        {0, 3, -31, -11},
    };
    // clang-format on
    for (const Row& r : rows) {
        TEnemyShip* e = AddEnemy(r.Kind, r.Pattern, 300, r.Y);
        const int16_t x0 = e->X;
        // Frames spent sinking at 2 pixels each. For example, -31 to -11 takes 10 frames and -13
        // to -11 takes 1; rows that do not move give 0.
        const int frames = (r.YAfter - r.Y) / 2 > 0 ? (r.YAfter - r.Y) / 2 : 0;
        // Pattern 1 ships get five extra moves to show that they stop sinking once enough rows
        // show.
        for (int i = 0; i < frames + (r.Pattern == 1 ? 5 : 0); ++i)
            e->Move();
        if (r.Pattern == 1) {
            EXPECT_EQ(e->Y, r.YAfter) << "kind " << int(r.Kind) << " from " << r.Y;
            // The across speed of 2 holds through the sinking frames and after them.
            EXPECT_EQ(e->X, x0 + 2 * (frames + 5)) << "it still flies across meanwhile";
        } else {
            EXPECT_EQ(e->Y, r.YAfter) << "pattern " << int(r.Pattern);
        }
        Game->Engine->ResetEngine();
    }

    // Once down, every shot of the player's guns that passes over it strikes
    // it, whatever the shot's height when it climbs past the top edge.
    for (uint8_t kind : {0, 1, 3, 5, 6, 8}) {
        for (int phase = 0; phase < ShotSpeed[kind]; ++phase) {
            // Ten moves take the ship from -31 down to -11, where its lowest 16 rows show.
            TEnemyShip* e = AddEnemy(0, 1, 400, -31);
            for (int i = 0; i < 10; ++i)
                e->Move();
            ASSERT_EQ(e->Y, -11);
            // 500 hit points keep the ship alive, so the damage of a single shot reads off
            // exactly.
            e->HitPoints = 500;
            TGunner& gun = *Game->Ship->Gun;
            // The shot is started below the ship and inside its width, at the 3.15 angle these
            // tests give player shots.
            gun.Shots[0] = std::make_unique<TPulya>(kind, 430, 200 + phase, 3.15, GetTickCount());
            // At most 100 updates; the loop stops as soon as the shot is gone.
            for (int f = 0; f < 100 && gun.Shots[0]; ++f)
                gun.UpdateShots(BackBuffer);
            EXPECT_EQ(e->HitPoints, 500 - ShotDamage[kind]) << "shot kind " << int(kind) << " phase " << phase;
            gun.Shots[0].reset();
            Game->Engine->ResetEngine();
            // Hits are cleared so that the many rows do not fill the hit slots.
            for (auto& h : Game->Hits) h.reset();
        }
    }
}

TEST_F(Enemies, FallenShipsAreRemovedBelow601)
{
    StartPlay();
    Game->Engine->LastSpawnCheck = P.Clock.Now;
    // 601 is the last Y kept; 602 and beyond are removed.
    AddEnemy(0, 0, 100, 601);
    AddEnemy(0, 0, 300, 602);
    AddEnemy(0, 1, 500, 700); // fallen too: the test is on Y alone
    Game->Engine->RemoveFallen();
    EXPECT_EQ(CountEnemies(), 1);
    EXPECT_EQ(Game->Engine->AliveCount, 1);
}

// A kind-0 enemy placed on the player: with no armor all 10 damage comes off energy (124 to 114);
// with armor it is split 5 and 5.
TEST_F(Enemies, RammingCostsTheLowBitsOfWhatTheEnemyHadLeft)
{
    struct Row {
        int16_t Armor;
        int16_t EnergyAfter, ArmorAfter;
    };
    for (const Row& r : {Row{0, 114, 0}, Row{62, 119, 57}}) {
        StartPlay();
        Game->Engine->LastSpawnCheck = P.Clock.Now;
        Game->Armor = r.Armor;
        Game->Score = 0;
        Game->Ship->X = 300;
        Game->Ship->Y = 300;
        AddEnemy(0, 0, 300, 300);
        // Any draw of 6 other than 1 drops no bonus, so the destroyed rammer leaves nothing
        // behind.
        RandSeed = FindSeed([](TLcg& g) { return g.Next(6) != 1; });
        Game->Engine->UpdateEnemies(BackBuffer);
        EXPECT_EQ(CountEnemies(), 0);
        EXPECT_EQ(Game->Engine->AliveCount, 0);
        // The rammer still scores as if shot down.
        EXPECT_EQ(Game->Score, 10);
        EXPECT_EQ(Game->Energy, r.EnergyAfter);
        EXPECT_EQ(Game->Armor, r.ArmorAfter);
    }
}

// A fighter or command ship whose hit points are already spent (shot down
// or bombed earlier in the frame) explodes without ramming: its spent hit
// points must not turn into up to 255 damage.
TEST_F(Enemies, DestroyedShipsDoNotRam)
{
    // Zero and negative hit points must all count as already destroyed.
    for (int32_t spent : {0, -1, -100}) {
        StartPlay();
        Game->Engine->LastSpawnCheck = P.Clock.Now;
        Game->Score = 0;
        Game->Ship->X = 300;
        Game->Ship->Y = 300;
        TEnemyShip* e = AddEnemy(0, 0, 300, 300);
        e->HitPoints = spent;
        Game->Engine->UpdateEnemies(BackBuffer);
        EXPECT_EQ(CountEnemies(), 0) << spent;
        EXPECT_EQ(Game->Score, 10) << spent;
        // 124 is the energy StartPlay leaves, so the ship took no ram damage.
        EXPECT_EQ(Game->Energy, 124) << spent;

        // At 380 the player overlaps a boss at (300, 200), as in the boss ram test.
        Game->Ship->X = 380;
        TBaseBoss boss(Game.get(), 2);
        boss.X = 300;
        boss.Y = 200;
        boss.HitPoints = spent;
        boss.Move();
        // Unchanged hit points show that no ram exchange took place.
        EXPECT_EQ(boss.HitPoints, spent);
        EXPECT_EQ(Game->Energy, 124) << spent;
    }
}

// Each row gives a kind, its score, the hit (explosion) kind it leaves and whether the bonus draw
// succeeds.
TEST_F(Enemies, DestroyedShipScoresExplodesAndMayDropABonus)
{
    struct Row {
        uint8_t Kind;
        int32_t Score;
        uint8_t HitKind;
        bool Bonus;
    };
    for (const Row& r : {Row{0, 10, 3, true}, Row{6, 50, 3, false}, Row{4, 50, 4, true}, Row{8, 30, 5, false},
                         Row{2, 30, 5, false}}) {
        StartPlay();
        Game->Engine->LastSpawnCheck = P.Clock.Now;
        Game->Score = 0;
        for (auto& h : Game->Hits) h.reset();
        TEnemyShip* e = AddEnemy(r.Kind, 1, 200, 100);
        e->HitPoints = 0;
        // A seed whose first draw of 6 is 1 exactly when the row wants a bonus.
        const uint32_t seed = FindSeed([&](TLcg& g) { return (g.Next(6) == 1) == r.Bonus; });
        RandSeed = seed;
        Game->Engine->UpdateEnemies(BackBuffer);
        EXPECT_EQ(Game->Score, r.Score) << int(r.Kind);
        ASSERT_TRUE(Game->Hits[0]);
        EXPECT_EQ(Game->Hits[0]->Kind, r.HitKind) << int(r.Kind);
        // 202 is the ship's x of 200 plus the one pattern-1 step it takes in this update.
        EXPECT_EQ(Game->Hits[0]->X, 202);
        EXPECT_EQ(CountEnemies(), 0);
        ASSERT_EQ(Game->Bonuses[0] != nullptr, r.Bonus) << int(r.Kind);
        if (r.Bonus) {
            // The bonus kind is the next draw after the bonus roll, out of 9.
            TLcg g{seed};
            g.Next(6);
            EXPECT_EQ(Game->Bonuses[0]->Kind, g.Next(9));
            EXPECT_EQ(Game->Bonuses[0]->X, 202);
            EXPECT_EQ(Game->Bonuses[0]->Y, 100);
        }
    }
}

// A spawned asteroid draws its kind of 2, then x as a draw of 700 plus 50 (50..749), then a speed
// of 1..2 across and 4..5 down. It drifts left from x 401 up and right from 400 down.
TEST_F(Enemies, AsteroidsDriftTowardsTheMiddle)
{
    struct Row {
        int16_t X;
        int Sign;
    };
    for (const Row& r : {Row{401, -1}, Row{400, 1}, Row{50, 1}, Row{749, -1}}) {
        // Skips the kind draw and matches the x draw to the row.
        const uint32_t seed = FindSeed([&](TLcg& g) { g.Next(2); return g.Next(700) + 50 == r.X; });
        TLcg g{seed};
        const int kind = g.Next(2);
        g.Next(700);
        const int dx = g.Next(2) + 1, dy = g.Next(2) + 4;
        RandSeed = seed;
        Game->Engine->SpawnAsteroid();
        ASSERT_TRUE(Game->Asteroids[0]);
        const TAsteroid& a = *Game->Asteroids[0];
        EXPECT_EQ(a.Kind, kind);
        EXPECT_EQ(a.X, r.X);
        EXPECT_EQ(a.Y, 0);
        EXPECT_EQ(a.DX, r.Sign * dx) << r.X;
        EXPECT_EQ(a.DY, dy);
        EXPECT_EQ(a.HitPoints, 5);
        Game->Asteroids[0].reset();
    }
}

TEST_F(Enemies, AsteroidTouchingTheShipIsGoneInTheSameUpdate)
{
    StartPlay();
    Game->Ship->X = 300;
    Game->Ship->Y = 300;
    Game->Asteroids[0] = std::make_unique<TAsteroid>(Game.get(), 0);
    TAsteroid& a = *Game->Asteroids[0];
    // The ship spans 300..365 across; the asteroid moves to (338, 284) and reaches 374 and 315, so
    // the two overlap.
    a.Kind = 0; // 36 x 31
    a.X = 340;
    a.Y = 280;
    a.DX = -2;
    a.DY = 4;
    // False tells the caller that the asteroid is done and can be dropped.
    EXPECT_FALSE(a.UpdateAndDraw(BackBuffer));
    // The asteroid is moved beyond the right edge as it is retired.
    EXPECT_EQ(a.X, 810);
    // The collision costs 10 energy and scores nothing.
    EXPECT_EQ(Game->Energy, 114);
    EXPECT_EQ(Game->Score, 0);
    ASSERT_TRUE(Game->Hits[0]);
    EXPECT_EQ(Game->Hits[0]->X, 365); // the intersection's right edge: ship's right
    EXPECT_EQ(Game->Hits[0]->Y, 315); // and bottom edge: the asteroid's bottom
}

TEST_F(Enemies, AsteroidsLeaveTheArea)
{
    StartPlay();
    Game->Ship->X = 0;
    Game->Ship->Y = 500;
    struct Row {
        int16_t X, Y, DX, DY;
        int8_t HitPoints;
        bool Stays;
    };
    // The starting states kept and removed: x 799 stays and 800 goes, -8 stays and -9 goes, y 596
    // stays and 597 goes, and 0 hit points always go.
    for (const Row& r : {Row{799, 100, 1, 4, 5, true}, Row{800, 100, 1, 4, 5, false}, Row{-8, 100, -2, 4, 5, true},
                         Row{-9, 100, -2, 4, 5, false}, Row{400, 596, 1, 4, 5, true}, Row{400, 597, 1, 4, 5, false},
                         Row{400, 100, 1, 4, 0, false}}) {
        TAsteroid a(Game.get(), 0);
        a.X = r.X;
        a.Y = r.Y;
        a.DX = r.DX;
        a.DY = r.DY;
        a.HitPoints = r.HitPoints;
        EXPECT_EQ(a.UpdateAndDraw(BackBuffer), r.Stays) << r.X << "," << r.Y;
    }
}

TEST_F(Enemies, BossRamCostsTheLowBitsOfItsHitPoints)
{
    struct Row {
        uint8_t Kind;
        int16_t Armor;
        int16_t EnergyAfter, ArmorAfter;
    };
    // Each row gives the player's energy and armor after the ram. With armor the damage is split
    // evenly: kind 2's 184 becomes 92 from each.
    for (const Row& r : {Row{2, 0, 124 - 184, 0}, Row{2, 62, 124 - 92, 62 - 92}, Row{0, 0, 124 - 232, 0},
                         Row{1, 62, 124 - 104, 62 - 104}}) {
        Game->Ship->X = 380;
        Game->Ship->Y = 300;
        Game->Energy = 124;
        Game->Armor = r.Armor;
        TBaseBoss boss(Game.get(), r.Kind);
        boss.X = 300;
        boss.Y = 200;
        boss.Move();
        // The boss loses the player's full energy of 124.
        EXPECT_EQ(boss.HitPoints, BossHitPoints[r.Kind] - 124);
        EXPECT_TRUE(boss.LifeBar->Visible);
        EXPECT_EQ(Game->Energy, r.EnergyAfter) << int(r.Kind);
        EXPECT_EQ(Game->Armor, r.ArmorAfter) << int(r.Kind);
    }
}

TEST_F(Enemies, BossWaitsAboveFollowsTheShipAndSwitchesGuns)
{
    Game->Ship->X = 390;
    TBaseBoss boss(Game.get(), 0);
    // A new boss waits above the top edge at y -180, armed with pattern 9.
    EXPECT_EQ(boss.X, 340);
    EXPECT_EQ(boss.Y, -180);
    EXPECT_EQ(boss.Gun->Pattern, 9);
    for (uint32_t seed = 1; seed < 400; ++seed) {
        TLcg g{seed};
        // The draw order per Move: a 1 in 200 chance to redraw the vertical speed (of 4), then a
        // draw of 20 that picks the second gun below 4.
        const bool speedDraw = g.Next(200) == 3;
        const int speed = speedDraw ? g.Next(4) : boss.VerticalSpeed;
        const bool second = g.Next(20) < 4;
        const int16_t y0 = boss.Y, x0 = boss.X;
        // The boss steps one pixel a frame toward this point, or stays when it is already there.
        const int aim = Game->Ship->X + 32 - 75;
        RandSeed = seed;
        boss.Move();
        EXPECT_EQ(boss.VerticalSpeed, speed);
        EXPECT_EQ(boss.Y, y0 + speed); // above the top it always sinks
        EXPECT_EQ(boss.X, x0 + (aim > x0   ? 1
                                : aim < x0 ? -1
                                           : 0));
        EXPECT_EQ(boss.Gun->Pattern, second ? 10 : 9);
        EXPECT_EQ(boss.Gun->RateKind, boss.Gun->Pattern);
        // The boss made exactly the modelled draws and no more.
        EXPECT_EQ(RandSeed, g.Seed);
        // Resetting y keeps the boss above the top; alternating the ship between the far left and
        // the far right makes it step both ways.
        boss.Y = -180;
        Game->Ship->X = static_cast<int16_t>(seed % 2 ? 0 : 734);
    }
}

TEST_F(Enemies, DestroyedBossAdvancesTheStageWithTheExplosionsThatFit)
{
    struct Row {
        int Taken;
        int Explosions;
    };
    // Each row gives the hit slots already taken and the boss explosions expected. These fit a
    // table of 20 slots: 10 explosions when all are free, 5 when 15 are taken, none when all 20
    // are.
    for (const Row& r : {Row{0, 10}, Row{15, 5}, Row{20, 0}}) {
        // Stage 3, sub-stage 3 starts play with a boss, which the next assert checks.
        Game->Stage = 3;
        Game->SubStage = 3;
        StartPlay();
        ASSERT_TRUE(Game->Engine->Boss);
        Game->Engine->LastSpawnCheck = P.Clock.Now;
        Game->Score = 0;
        for (auto& h : Game->Hits) h.reset();
        for (int i = 0; i < r.Taken; ++i)
            Game->AddHit(0, 0, -100, 0);
        TBaseBoss& boss = *Game->Engine->Boss;
        boss.Y = 100;
        boss.HitPoints = 0;
        Game->Engine->UpdateEnemies(BackBuffer);
        EXPECT_FALSE(Game->Engine->Boss);
        EXPECT_EQ(Game->Score, 1000);
        EXPECT_EQ(Game->Stage, 4);
        EXPECT_EQ(Game->Phase, PhaseSettle);
        int explosions = 0;
        for (auto& h : Game->Hits)
            if (h && h->Kind == 3) {
                ++explosions;
                // Explosions land inside the boss's rows, 10 pixels in from its top at 100 and
                // from its bottom at 280.
                EXPECT_GE(h->Y, 100 + 10);
                EXPECT_LT(h->Y, 100 + 180 - 10);
            }
        EXPECT_EQ(explosions, r.Explosions);
    }
}
