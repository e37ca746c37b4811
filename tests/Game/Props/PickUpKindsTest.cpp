// The fruit, health, life, coin and power-pellet pick-ups made in code: who
// may take each and what it gives, the all-fruit mask, the fruit shadow's
// size and alpha by hand, the ghosted look at full health, the maze
// pick-ups' lifetimes, and the pellet's reach, pull, points and diamond.
#include <gtest/gtest.h>

#include <cmath>

#include "Characters/CPropGulpo.h"
#include "Framework/Player/CPlayer.h"
#include "Game/Props/PickUpTestEnv.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CFruitCollectible.h"
#include "Props/CHealthCollectible.h"
#include "Props/CPropPowerPellet.h"
#include "Props/CVexloCoinCollectible.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

struct PickUpKinds : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        hero->InitNode();
        hero->GetSafeTransform()->SetPosition(0.0f, 0.0f, 0.0f);
        characters->m_pMainCharacter = hero;
        game->m_player.SetInitialStartLives(3);
        game->m_player.SetMaxHealth();
        game->m_player.Score(0);
    }
    // A pick-up of the node class over an entity class of its kind, placed at the point, collectible.
    template <class Node, class Class>
    Node* Make(float x = 0.0f, float y = 0.0f, float z = 0.0f, bool body = false)
    {
        auto* node = MakeProp<Node>(NewClass<Class>(), body);
        node->InitNode();
        node->GetSafeTransform()->SetPosition(x, y, z);
        node->m_startPosition[0] = x, node->m_startPosition[1] = y, node->m_startPosition[2] = z;
        node->m_startPosition[3] = 1.0f;
        node->m_type = int32_t(static_cast<Class*>(node->fEntityClass)->fCollectibleType);
        node->m_enabled = 1;
        node->m_state = COLLECTIBLE_COLLECTIBLE;
        pickUps.push_back(node);
        return node;
    }
    CFruitCollectible* Fruit(int kind)
    {
        auto* fruit = Make<CFruitCollectible, CECFruitCollectible>();
        static_cast<CECFruitCollectible*>(fruit->fEntityClass)->fFruitKind = uint32_t(kind);
        fruit->m_fruitKind = kind;
        return fruit;
    }
    void HeroAt(float x, float y, float z) { hero->GetSafeTransform()->SetPosition(x, y, z); }
};

// The level's bits: r - 1 up to id 4, r - 2 above; above 12 also r - 3; bits below 0 set nothing.
TEST(AllFruitMask, TheLevelsBitsByRowAndId)
{
    const struct {
        int row, id;
        uint32_t bits;
    } cases[] = {
        {5, 3, 0x10}, {5, 4, 0x10}, {5, 5, 0x8}, {16, 12, 0x4000}, {16, 13, 0x6000}, {2, 13, 0x1}, {0, 2, 0}, {1, 13, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllFruitLevelBits(c.row, c.id), c.bits) << c.row << " " << c.id;
}

// The hero scores by kind (kinds 5, 6 and a bad one nothing); the rival and a ghost leave fruit where it is.
TEST_F(PickUpKinds, FruitScoresByKindForTheHeroOnly)
{
    manager->m_totals[COLLECTIBLETYPE_FRUIT] = 100;
    const int scores[] = {100, 300, 500, 700, 1000, 0, 0, 0};
    for (int kind = 0; kind < 8; kind++) {
        const int before = game->m_player.Score();
        Fruit(kind)->Collected(1);
        EXPECT_EQ(game->m_player.Score() - before, scores[kind]) << kind;
        EXPECT_EQ(game->m_player.GameScore(), game->m_player.Score());
    }
    for (EFEntityClassId other : {FENTITYCLASSID_MEKKOPLAYABLE, FENTITYCLASSID_GHOST}) {
        CurrentCharacterOfClass(other);
        CFruitCollectible* fruit = Fruit(0);
        fruit->Collected(1);
        EXPECT_EQ(fruit->m_state, COLLECTIBLE_COLLECTIBLE) << other;
        EXPECT_EQ(fruit->m_collected, 0) << other;
    }
}

// The last non-maze fruit of the level marks it; the fourteenth bit unlocks card 4.
TEST_F(PickUpKinds, TheLastFruitMarksTheLevelAndAllFourteenUnlockCardFour)
{
    game->m_currentLevel = 5;
    game->m_currentLevelInfo.m_levelId = ELevelNames(3);
    manager->m_totals[COLLECTIBLETYPE_FRUIT] = 3;
    manager->m_mazeFruit = 1;
    game->m_unlockables.SetU32(UNLOCK_WORD24, 0x3FEF);
    Fruit(1)->Collected(1);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_WORD24), 0x3FEFu) << "one of two taken";
    EXPECT_FALSE(game->m_unlockables.U32(UNLOCK_CARDS) & (1u << 4));
    Fruit(2)->Collected(1);
    EXPECT_EQ(game->m_unlockables.U32(UNLOCK_WORD24), 0x3FFFu);
    EXPECT_TRUE(game->m_unlockables.U32(UNLOCK_CARDS) & (1u << 4));
}

// Hand-worked: 250 above the ground the shadow is 80 x 0.5 + 10 x 0.5 = 45
// wide and its alpha 100 x (1 - 250 / 1000) = 75; 1000 above it fades to 0.
TEST_F(PickUpKinds, TheFruitShadowShrinksAndFadesWithHeight)
{
    CFruitCollectible* fruit = Fruit(0);
    fruit->GetSafeTransform()->SetPosition(0.0f, 300.0f, 0.0f);
    const float ground[4] = {0.0f, 50.0f, 0.0f, 1.0f}, up[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    fruit->ShadowFound(ground, up);
    EXPECT_EQ(fruit->m_shadowValid, 1);
    EXPECT_FLOAT_EQ(fruit->m_shadowSize, 45.0f);
    EXPECT_FLOAT_EQ(fruit->ShadowAlpha(), 75.0f);
    EXPECT_TRUE(fruit->fPollingFlags & 0x8000000u);
    EXPECT_FLOAT_EQ(fruit->fBounds.min[1], -250.0f) << "the bounds reach down to the shadow";
    fruit->GetSafeTransform()->SetPosition(0.0f, 1050.0f, 0.0f);
    EXPECT_FLOAT_EQ(fruit->ShadowAlpha(), 0.0f);
}

// Health by taker: the hero below his maximum gains (big health three,
// clamped), at it nothing; the rival's own record refuses (none here); the
// maze hero takes the small one only. A ghost, whom the pick-up base never
// lets take health, gains nothing either (it would gain on every touch).
TEST_F(PickUpKinds, HealthGoesOnlyToACharacterAllowedAndBelowItsMaximum)
{
    const struct {
        const char* what;
        bool big;
        EFEntityClassId taker;
        int before, after;
        bool taken;
    } cases[] = {
        {"hero hurt", false, FENTITYCLASSID_GULPO, 2, 3, true},
        {"hero full", false, FENTITYCLASSID_GULPO, 3, 3, false},
        {"big, clamped", true, FENTITYCLASSID_GULPO, 1, 3, true},
        {"big, full", true, FENTITYCLASSID_GULPO, 3, 3, false},
        {"rival", false, FENTITYCLASSID_MEKKOPLAYABLE, 2, 2, false},
        {"maze hero", false, FENTITYCLASSID_MAZEGULPO, 2, 2, true},
        {"maze hero, big", true, FENTITYCLASSID_MAZEGULPO, 2, 2, false},
        {"ghost", false, FENTITYCLASSID_GHOST, 2, 2, false},
    };
    for (const auto& c : cases) {
        CurrentCharacterOfClass(c.taker);
        game->m_player.Health(c.before);
        CCollectible* health = c.big ? static_cast<CCollectible*>(Make<CPropBigHealthCollectible, CECBigHealthCollectible>())
                                     : Make<CHealthCollectible, CECHealthCollectible>();
        health->Collected(1);
        EXPECT_EQ(game->m_player.Health(), c.after) << c.what;
        EXPECT_EQ(health->m_state, c.taken ? COLLECTIBLE_COLLECTED : COLLECTIBLE_COLLECTIBLE) << c.what;
    }
}

// An extra life below 99 for the hero; at 99, for the maze hero or for a ghost, nothing.
TEST_F(PickUpKinds, AnExtraLifeBelowNinetyNineForTheHeroOnly)
{
    const struct {
        EFEntityClassId taker;
        int before, after;
    } cases[] = {{FENTITYCLASSID_GULPO, 98, 99},
                 {FENTITYCLASSID_GULPO, 99, 99},
                 {FENTITYCLASSID_MAZEGULPO, 5, 5},
                 {FENTITYCLASSID_GHOST, 5, 5}};
    for (const auto& c : cases) {
        CurrentCharacterOfClass(c.taker);
        game->m_player.Lives(c.before);
        auto* life = Make<CPropExtraLifeCollectible, CECExtraLifeCollectible>();
        life->Collected(1);
        EXPECT_EQ(game->m_player.Lives(), c.after) << c.taker << " " << c.before;
        EXPECT_EQ(life->m_collected, c.after > c.before ? 1 : 0) << c.taker << " " << c.before;
    }
}

// At full health (or 99 lives) a pick-up within 175 units turns translucent; farther it stays.
TEST_F(PickUpKinds, AtTheMaximumANearbyHealthOrLifeTurnsTranslucent)
{
    game->m_player.Lives(99);
    const struct {
        float distance;
        bool ghosted;
    } cases[] = {{170.0f, true}, {180.0f, false}};
    for (const auto& c : cases) {
        HeroAt(c.distance, 0.0f, 0.0f);
        CCollectible* health = Make<CHealthCollectible, CECHealthCollectible>(0.0f, 0.0f, 0.0f, true);
        CCollectible* life = Make<CPropExtraLifeCollectible, CECExtraLifeCollectible>(0.0f, 0.0f, 0.0f, true);
        for (CCollectible* p : {health, life}) {
            p->Update();
            EXPECT_EQ(p->m_state, c.ghosted ? COLLECTIBLE_UNCOLLECTIBLE : COLLECTIBLE_COLLECTIBLE) << c.distance;
            if (c.ghosted) {
                EXPECT_FLOAT_EQ(p->m_ghostOpacity, 0.3f);
            }
        }
    }
}

// A maze fruit not eaten in time goes at once; a maze power-up fades over 0.35 s.
TEST_F(PickUpKinds, MazePickUpsRunOutOfTime)
{
    CurrentCharacterOfClass(FENTITYCLASSID_MAZEGULPO);
    HeroAt(1000.0f, 0.0f, 0.0f);
    auto* fruit = Make<CMazeFruitCollectible, CECMazeFruitCollectible>();
    auto* powerUp = Make<CMazePowerUp, CECMazePowerUp>();
    fruit->m_lifetime = powerUp->m_lifetime = 0.02f;
    fruit->Update();
    powerUp->Update();
    EXPECT_EQ(fruit->m_state, COLLECTIBLE_COLLECTIBLE);
    fruit->Update();
    powerUp->Update();
    EXPECT_EQ(fruit->m_state, COLLECTIBLE_COLLECTED);
    EXPECT_EQ(fruit->m_fadeTimer, 0.0f);
    EXPECT_EQ(powerUp->m_state, COLLECTIBLE_COLLECTED);
    EXPECT_EQ(powerUp->m_fadeTimer, 0.35f);
    EXPECT_EQ(powerUp->m_fadeLength, 0.35f);
    fruit->Update();
    EXPECT_EQ(fruit->m_state, COLLECTIBLE_HIDDEN);
}

// The maze hero eats a maze fruit or power-up within 50 units horizontally, whatever the height.
TEST_F(PickUpKinds, TheMazeHeroEatsWithinFiftyUnits)
{
    CurrentCharacterOfClass(FENTITYCLASSID_MAZEGULPO);
    CMazeManager* maze = game->m_pMazeManager;
    ASSERT_NE(maze, nullptr);
    maze->m_score = 0;
    for (float x : {49.0f, 51.0f}) {
        HeroAt(x, 300.0f, 0.0f);
        auto* fruit = Make<CMazeFruitCollectible, CECMazeFruitCollectible>();
        auto* powerUp = Make<CMazePowerUp, CECMazePowerUp>();
        fruit->m_lifetime = powerUp->m_lifetime = 10.0f;
        const ECollectibleState fruitBefore = fruit->m_state;
        const ECollectibleState powerUpBefore = powerUp->m_state;
        fruit->Update();
        powerUp->Update();
        EXPECT_EQ(fruit->m_state != fruitBefore, x < 50.0f) << x;
        EXPECT_EQ(powerUp->m_state != powerUpBefore, x < 50.0f) << x;
    }
    EXPECT_EQ(maze->m_score, 100) << "one fruit of kind 0 eaten";
    maze->m_score = 0;
}

// The coin counts as fruit of kind 6 and makes the hero celebrate (no state manager here: asked, refused).
TEST_F(PickUpKinds, TheCoinCountsAsFruitOfKindSix)
{
    auto* coin = Make<CVexloCoinCollectible, CECCoinCollectible>();
    coin->PostLoadFixup(level, 0);
    coin->PostLoadFixup(level, 1);
    EXPECT_EQ(manager->m_fruitTotals[6], 1);
    coin->m_enabled = 1;
    coin->m_state = COLLECTIBLE_COLLECTIBLE;
    coin->Collected(1);
    EXPECT_EQ(manager->m_collected[COLLECTIBLETYPE_COIN], 1);
}

// The hero takes a pellet 190 above or below and within 150 horizontally, not 200 above nor 150 away.
TEST_F(PickUpKinds, ThePelletsReach)
{
    const struct {
        float dx, dy;
        bool eats;
    } cases[] = {{0, 190, true}, {0, -190, true}, {149, 0, true}, {0, 200, false}, {150, 0, false}, {0, -200, false}};
    for (const auto& c : cases) {
        hero->m_chomping = 0;
        HeroAt(c.dx, -c.dy, 0.0f);
        auto* pellet = Make<CPropPowerPellet, CECPowerPellet_Classic>();
        pellet->Update();
        EXPECT_EQ(pellet->m_state, c.eats ? COLLECTIBLE_PELLET : COLLECTIBLE_COLLECTIBLE) << c.dx << " " << c.dy;
        EXPECT_EQ(hero->m_chomping, c.eats ? 1 : 0);
    }
}

// The pull reaches the mouth within 0.35 s (21 sixtieths); the classic
// pellet then gives the pill and 50 points and waits to respawn; the
// chrome one gives its pill, no points, and is taken for good.
TEST_F(PickUpKinds, ThePullEndsWithinAThirdOfASecondAndGivesThePill)
{
    const struct {
        bool chrome;
        int pill, points;
        ECollectibleState after;
    } cases[] = {{false, 0, 50, COLLECTIBLE_WAITING}, {true, 1, 0, COLLECTIBLE_COLLECTED}};
    for (const auto& c : cases) {
        HeroAt(0.0f, 0.0f, 100.0f);
        CPropPowerPellet* pellet = c.chrome ? static_cast<CPropPowerPellet*>(Make<CPropPowerPellet, CECPowerPellet_Chrome>())
                                            : Make<CPropPowerPellet, CECPowerPellet_Classic>();
        const int before = game->m_player.Score();
        hero->m_pillType = -1;
        int updates = 0;
        pellet->Update();
        ASSERT_EQ(pellet->m_state, COLLECTIBLE_PELLET);
        while (pellet->m_state == COLLECTIBLE_PELLET && updates < 100) {
            pellet->Update();
            updates++;
        }
        EXPECT_LE(updates, 21) << c.chrome;
        EXPECT_EQ(pellet->m_eatSoundPlayed, 1);
        EXPECT_EQ(hero->m_pillType, c.pill);
        EXPECT_EQ(game->m_player.Score() - before, c.points);
        EXPECT_EQ(pellet->m_state, c.after);
        EXPECT_EQ(pellet->m_followParent, 1);
        EXPECT_EQ(pellet->fNextTransform->fPosition[2], 0.0f) << "back where it started";
    }
}

// A script's collection while the current character is not the main one leaves the pellet alone.
TEST_F(PickUpKinds, APelletCollectedForSomeoneElseStaysUntouched)
{
    characters->m_pMainCharacter = nullptr;
    auto* pellet = Make<CPropPowerPellet, CECPowerPellet_Classic>();
    pellet->Collected(0);
    EXPECT_EQ(pellet->m_state, COLLECTIBLE_COLLECTIBLE);
    EXPECT_EQ(manager->m_collected[5], 0);
    EXPECT_EQ(game->m_player.Score(), 0);
}

// The alpha test's reference 127 - (int)(opacity x 64), and the diamond's
// corners by hand: the size 56.568542 along the camera's up and right, with
// texture coordinates reaching (1 +/- sqrt 2) / 2.
TEST_F(PickUpKinds, ThePelletsDiamondAndItsAlphaReference)
{
    const struct {
        float opacity;
        int reference;
    } cases[] = {{0.0f, 127}, {0.25f, 111}, {0.5f, 95}, {1.0f, 63}};
    for (const auto& c : cases)
        EXPECT_EQ(CPropPowerPellet::AlphaReference(c.opacity), c.reference) << c.opacity;
    CPropPowerPellet::GlobalInit();
    auto* pellet = Make<CPropPowerPellet, CECPowerPellet_Classic>();
    const float centre[4] = {10.0f, 20.0f, 30.0f, 1.0f}, right[4] = {1, 0, 0, 1}, up[4] = {0, 1, 0, 1};
    _TBPrimVertex v[4];
    pellet->DiamondVertices(centre, right, up, v);
    const float expect[4][5] = {{10.0f, 76.568542f, 30.0f, 0.5f, -0.20710677f},
                                {66.568542f, 20.0f, 30.0f, 1.2071068f, 0.5f},
                                {-46.568542f, 20.0f, 30.0f, -0.20710677f, 0.5f},
                                {10.0f, -36.568542f, 30.0f, 0.5f, 1.2071068f}};
    for (int k = 0; k < 4; k++) {
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(v[k].position[i], expect[k][i]) << k << " " << i;
        EXPECT_FLOAT_EQ(v[k].u, expect[k][3]) << k;
        EXPECT_FLOAT_EQ(v[k].v, expect[k][4]) << k;
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(v[k].colour[i], 127) << k;
    }
}

}   // namespace
