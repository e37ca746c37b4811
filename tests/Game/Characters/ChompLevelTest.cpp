// The demo disc's level "levels\demo\chomp", loaded over the static world
// "S1" and run frame by frame: the hero hit, recoiling and blinking; dying
// and restarting at the checkpoint with a life fewer, or ending the game;
// eating four spectral creatures in a chain; and taking each pick-up once
// for its points.
#include <gtest/gtest.h>

#include <string>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesHandOver.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CAIBase.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CSpawnerBase.h"
#include "Enemies/CSpectralHunter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Player/SDamage.h"
#include "FrontEnd/CComponent_Confirm.h"
#include "FrontEnd/CFrontEnd_Manager.h"
#include "FrontEnd/CGameMode_FrontEndWorld.h"
#include "Game/DemoLevelEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CCollectible.h"
#include "bCollision/bSimulation/bBody.h"
#include "bMaths/bMathsVector.h"
#include "bKernel/heap/bHeap.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimTreeActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldSector.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFProperty.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "feCore/CFSystem.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frRegistries.h"

namespace {

constexpr uint32_t kHiddenActor = 0x20000;
const float kStill[4] = {0.0f, 0.0f, 0.0f, 1.0f};

// The level's test enemy: it stands, never chases or attacks.
class CChompTestEnemy : public CAIBase {
public:
    int EnterChaseCondition() override { return 0; }
    int ExitChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
    int FinishAttackCondition() override { return 0; }
    int FinishHurtCondition() override { return 1; }
    void CopyAttributesFromSpawner(CFWorldNode*) override {}
};

// A spectral creature of the level that never chases or attacks.
class CChompTestCreature : public CSpectralHunter {
public:
    int EnterChaseCondition() override { return 0; }
    int AttackCondition() override { return 0; }
};

CFWorldNode* MakeChompTestEnemy() { return new ("File", 0, BALLOC_GAME) CChompTestEnemy; }
CFWorldNode* MakeChompTestCreature() { return new ("File", 0, BALLOC_GAME) CChompTestCreature; }

struct ChompLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CChompTestEnemy", MakeChompTestEnemy);
        frRegisterNodeFactory("CChompTestCreature", MakeChompTestCreature);
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("chomp", "levels\\demo", "Floor", "HeroCamera", &gulpo, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(gulpo, nullptr);
        ASSERT_NE(camera, nullptr);
        Frames(30);   // he lands
    }
    void TearDown() override
    {
        bkHeapFree(spawner.m_enemies);
        spawner.m_enemies = nullptr;
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames of the level, with the root mode's fade and checkpoint steps.
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++)
            CheckpointFrameThrough(camera->fCamera);
    }
    // The hero put down standing at the point, as a warp puts him.
    void PlaceHero(float x, float z, float y = 0.0f) { PlaceStanding(gulpo, x, z, y); }

    bool Hidden() const { return gulpo->fActorResource->fActorFlags & kHiddenActor; }
    // A hit of one from a point 100 east of him.
    int HitFromTheEast()
    {
        const float* at = gulpo->fTransform->fPosition;
        const float from[4] = {at[0] + 100.0f, at[1], at[2], 1.0f};
        SDamage damage = SDamage::Of(DAMAGEDBY_HIT, from, kStill);
        return gulpo->Damage(&damage);
    }
    // A creature of the pool taken out at the node, as a spawner places it.
    CAIBase* Spawn(const char* node)
    {
        CFWorldNode* at = level->FindNode(node, nullptr, 1);
        CAIBase* enemy = at ? spawner.SpawnEnemy(ENEMYTYPE_SPECTRAL_HUNTER, at) : nullptr;
        if (!enemy)
            return nullptr;
        enemy->TeleportToNode(at, false, false);
        enemy->Teleport();
        bmVectorCopy(enemy->m_lastValidPosition, at->fTransform->fPosition);
        enemy->RestoreEnemy();
        return enemy;
    }

    // Spawns the pool's four creatures, eats the classic pellet and eats each
    // creature in turn, checking the score after each.
    void EatFourCreatures(const int* totals)
    {
    spawner.SetupSpawner(4);
    CAIBase* creatures[4] = {};
    for (int i = 0; i < 4; i++) {
        creatures[i] = Spawn(("GhostSpot" + std::to_string(i + 1)).c_str());
        ASSERT_NE(creatures[i], nullptr) << i;
    }
    game->m_player.Score(0);
    PlaceHero(600.0f, -700.0f);
    Frames(60);
    ASSERT_EQ(gulpo->m_pillType, 0) << "the classic pellet eaten";
    ASSERT_EQ(game->m_player.Score(), 50);
    for (int i = 0; i < 4; i++) {
        auto* creature = dynamic_cast<CSpectralHunter*>(creatures[i]);
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(creature->m_chompable, 1) << i;
        PlaceHero(creatures[i]->fTransform->fPosition[0] + 70.0f, creatures[i]->fTransform->fPosition[2]);
        bool ate = false, eaten = false;
        for (int f = 0; f < 90; f++) {
            Frames(1);
            ate |= gulpo->InState(gulpo->m_pStateEatGhost);
            eaten |= creature->m_pBlueState->m_eaten == 1 || creature->m_pBlueState->m_subState >= SPECTRALBLUE_EATEN;
        }
        EXPECT_TRUE(ate) << i;
        EXPECT_TRUE(eaten) << i;
        EXPECT_EQ(game->m_player.Score(), totals[i]) << i;
        EXPECT_EQ(gulpo->m_ghostComboCount, i + 1);
        PlaceHero(0.0f, 0.0f);
        Frames(5);
    }
    }

    CSpawnerBase spawner;
    CGameMode_World* level = nullptr;
    CPropGulpo* gulpo = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

// Landing on the spawner hurts him once: he blinks (his actor hidden every
// other frame), immune, for 240 sixtieths. A grounded hit does not knock him
// back; one in the air does, away and upward.
TEST_F(ChompLevel, ASpawnersTouchHurtsOnceAndBlinksAndAHitInTheAirRecoils)
{
    game->m_player.Health(3);
    PlaceHero(-900.0f, -600.0f, 200.0f);
    int hurtAt = -1;
    for (int f = 0; f < 30 && hurtAt < 0; f++) {
        Frames(1);
        if (game->m_player.Health() == 2)
            hurtAt = f;
    }
    ASSERT_GE(hurtAt, 0) << "the spawner hurts on touching it";
    EXPECT_EQ(gulpo->m_hurtTimer, 240.0f);
    EXPECT_FALSE(gulpo->InState(gulpo->m_pRecoilState)) << "landed: no recoil";
    bool hiddenSeen = false, shownSeen = false;
    for (int f = 0; f < 120; f++) {
        Frames(1);
        (Hidden() ? hiddenSeen : shownSeen) = true;
    }
    EXPECT_TRUE(hiddenSeen && shownSeen) << "the blink";
    EXPECT_EQ(game->m_player.Health(), 2) << "immune on the spawner while blinking";
    Frames(121);
    EXPECT_EQ(game->m_player.Health(), 1) << "standing on it, hurt again once the blink is over";

    // In the air, hit by the enemy from the west.
    game->m_player.Health(3);
    gulpo->m_hurtTimer = 0.0f;
    PlaceHero(0.0f, 0.0f, 300.0f);
    gulpo->m_standingTime = 0.0f;
    auto* grunt = Get<CPropObjectBase>(level, "Grunt");
    SDamage damage = SDamage::Of(DAMAGEDBY_HIT, grunt->fTransform->fPosition, kStill);
    damage.m_pSource = grunt;
    EXPECT_EQ(gulpo->Damage(&damage), 1);
    EXPECT_EQ(game->m_player.Health(), 1) << "a hit takes 2";
    EXPECT_TRUE(gulpo->InState(gulpo->m_pRecoilState));
    Frames(1);
    EXPECT_GT(gulpo->fGetBody()->velocity[1], 0.0f) << "launched upward";
}

// At one health a hit kills him: a life is taken, and after the death and
// 60 sixtieths the checkpoint is reloaded (asked once), putting him back at
// the reset point, out of the death state and at full health.
TEST_F(ChompLevel, ADeathRestartsAtTheCheckpointWithALifeFewer)
{
    game->SetupCheckPointData(false);
    Frames(1);   // the level-start checkpoint is saved
    game->m_player.Lives(3);
    game->m_player.Health(1);
    PlaceHero(300.0f, 300.0f);
    Frames(5);
    EXPECT_EQ(HitFromTheEast(), 1);
    EXPECT_TRUE(gulpo->InState(gulpo->m_pStateDie));
    EXPECT_EQ(game->m_player.Lives(), 2);
    int asked = 0, frames = 0;
    for (; frames < 400 && gulpo->InState(gulpo->m_pStateDie); frames++) {
        const int before = game->m_checkpointRequest;
        Frames(1);
        asked += before == CHECKPOINT_NONE && game->m_checkpointRequest == CHECKPOINT_LOADNOHEADER;
    }
    EXPECT_EQ(asked, 1);
    EXPECT_GT(frames, 60) << "the death plays out first";
    ASSERT_FALSE(gulpo->InState(gulpo->m_pStateDie)) << "the checkpoint's load ends the death";
    EXPECT_NEAR(gulpo->fTransform->fPosition[0], 0.0f, 1.0f) << "at StartPoint";
    EXPECT_NEAR(gulpo->fTransform->fPosition[2], 0.0f, 1.0f);
    EXPECT_EQ(game->m_player.Lives(), 2);
    EXPECT_EQ(game->m_player.Health(), game->m_player.MaxHealth());
    Frames(60);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE) << "not asked again";
    EXPECT_EQ(game->m_player.Lives(), 2);
}

// The level with the demo's front-end world loaded beside it, as the game
// holds it in play: its screens made, the confirm screen's high-score
// resources ready. Frames run the front end's manager too.
struct ChompLevelWithMenus : ChompLevel {
    void SetUp() override
    {
        ChompLevel::SetUp();
        if (HasFatalFailure())
            return;
        feInitPropertyHandler(256);
        feSystem->f3DVertexBuffer.Create(BVERTTYPE_SINGLE, FSYSVAR_VERTS3D_VAL);
        frontEnd = new ("File", 0, BALLOC_GAME) CGameMode_FrontEndWorld("FrontEndWorld");
        PushAndLoad(frontEnd, "FrontEndWorld");
        ASSERT_EQ(frontEnd->m_loaded, 1) << log;
        game->m_pFrontEndWorld = frontEnd;
        manager = game->m_pFrontEndManager;
        manager->SetAssociatedWorld(frontEnd);
        manager->LoadPanels(true);
        feModeStack->fRunActionQueue();
        confirm = dynamic_cast<CComponent_Confirm*>(manager->GetComponent(FRONTEND_CONFIRM));
        ASSERT_NE(confirm, nullptr);
        confirm->InitHighscoreResources();
    }
    void TearDown() override
    {
        // The worlds go first, then what the front end's widgets used, then the rest as the level's tests end.
        game->m_pCurrentWorld = game->m_pLevelWorld = nullptr;
        feModeStack->fFlushNow(1, nullptr);
        game->m_pFrontEndWorld = nullptr;
        if (frontEnd) {
            feShutdownPropertyHandler();
            feSystem->f3DVertexBuffer.Destroy();
        }
        ChompLevel::TearDown();
    }
    // Frames of the level (see ChompLevel::Frames), the front end's manager updated after each.
    void MenuFrames(int frames)
    {
        for (int i = 0; i < frames; i++) {
            Frames(1);
            manager->Update();
            feModeStack->fRunActionQueue();
            feSystem->f3DVertexBuffer.Flip();
        }
    }

    CGameMode_FrontEndWorld* frontEnd = nullptr;
    CFrontEnd_Manager* manager = nullptr;
    CComponent_Confirm* confirm = nullptr;
};

// The last life lost in the level: after the death and its 60 sixtieths the
// game-over screen opens, once, though the death keeps running; no
// checkpoint reload is asked.
TEST_F(ChompLevelWithMenus, TheLastLifeLostOpensTheGameOverScreenOnce)
{
    game->m_player.Lives(1);
    game->m_player.Health(1);
    PlaceHero(300.0f, 300.0f);
    MenuFrames(5);
    EXPECT_EQ(HitFromTheEast(), 1);
    ASSERT_TRUE(gulpo->InState(gulpo->m_pStateDie));
    EXPECT_EQ(game->m_player.Lives(), 0);
    int frames = 0;
    for (; frames < 400 && !manager->IsActive(FRONTEND_CONFIRM); frames++)
        MenuFrames(1);
    ASSERT_TRUE(manager->IsActive(FRONTEND_CONFIRM)) << "the game-over screen";
    EXPECT_GT(frames, 60) << "the death plays out first";
    // Opening it again would clear the entered flag.
    confirm->m_highscoreEntered = 1;
    MenuFrames(120);
    EXPECT_TRUE(gulpo->InState(gulpo->m_pStateDie));
    EXPECT_TRUE(manager->IsActive(FRONTEND_CONFIRM));
    EXPECT_EQ(confirm->m_highscoreEntered, 1) << "opened once";
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_NONE);
    EXPECT_EQ(game->m_player.Lives(), 0);
}

// The classic pellet (50 points) makes the pool's creatures edible; touching
// each in turn he eats it, and the "chompghost" bite scores 200, 400, 800
// and 1,600.
TEST_F(ChompLevel, FourCreaturesEatenInAChainScore3000)
{
    const int totals[] = {250, 650, 1450, 3050};
    EatFourCreatures(totals);
}

// Each pick-up is taken once, with its points or its effect; going back to
// where it was takes nothing more.
TEST_F(ChompLevel, EachPickUpIsTakenOnceWithItsPoints)
{
    game->m_player.Score(0);
    game->m_player.Health(1);
    game->m_player.Lives(3);
    const struct {
        const char* name;
        int score, health, lives, pill;
    } rows[] = {
        {"ClassicPellet", 50, 1, 3, 0},  // 50 points and the classic pill
        {"ChromePellet", 50, 1, 3, 1},   // the chrome pill, no points
        {"Cherry", 150, 1, 3, 1},        // fruit kind 0: 100
        {"Melon", 650, 1, 3, 1},         // fruit kind 2: 500
        {"Heart", 650, 2, 3, 1},         // one health
        {"BigHeart", 650, 3, 3, 1},      // three, up to the maximum of 3
        {"Life", 650, 3, 4, 1},          // an extra life
        {"Coin", 650, 3, 4, 1},          // the celebration
    };
    for (const auto& row : rows) {
        auto* c = Get<CCollectible>(level, row.name);
        ASSERT_NE(c, nullptr) << row.name;
        PlaceHero(c->m_startPosition[0], c->m_startPosition[2]);
        Frames(40);
        EXPECT_EQ(c->m_collected, 1) << row.name;
        EXPECT_EQ(c->m_state, COLLECTIBLE_HIDDEN) << row.name;
        EXPECT_EQ(game->m_player.Score(), row.score) << row.name;
        EXPECT_EQ(game->m_player.Health(), row.health) << row.name;
        EXPECT_EQ(game->m_player.Lives(), row.lives) << row.name;
        EXPECT_EQ(gulpo->m_pillType, row.pill) << row.name;
        PlaceHero(300.0f, 0.0f);
        Frames(5);
    }
    EXPECT_TRUE(gulpo->InState(gulpo->m_pStateCelebrate)) << "the coin";
    Frames(400);
    // Back over each: nothing more.
    const int score = game->m_player.Score(), health = game->m_player.Health(), lives = game->m_player.Lives();
    for (const auto& row : rows) {
        PlaceHero(Get<CCollectible>(level, row.name)->m_startPosition[0],
                  Get<CCollectible>(level, row.name)->m_startPosition[2]);
        Frames(40);
    }
    EXPECT_EQ(game->m_player.Score(), score);
    EXPECT_EQ(game->m_player.Health(), health);
    EXPECT_EQ(game->m_player.Lives(), lives);
}

// The coin brings the celebration with him walking away from the camera (it
// looks down from the south, he faces north): he turns round to it, his body
// with him, and goes on to show the coin and end; before, the character's
// own turn took him back each frame and the celebration never left its turn.
TEST_F(ChompLevel, TheCelebrationTurnsHimRoundToTheCameraAndShowsTheCoin)
{
    auto* celebrate = dynamic_cast<CGulpoStateCelebrate*>(gulpo->m_pStateCelebrate);
    auto* coin = Get<CCollectible>(level, "Coin");
    ASSERT_TRUE(celebrate && coin);
    PlaceHero(coin->m_startPosition[0], coin->m_startPosition[2] - 300.0f);
    gulpo->m_heading = 3.14159265f;   // facing +z
    Frames(30);
    PlaceHero(coin->m_startPosition[0], coin->m_startPosition[2]);
    std::vector<int> phases;
    bool prizeSeen = false;
    for (int f = 0; f < 400; f++) {
        Frames(1);
        const int phase = gulpo->InState(celebrate) ? celebrate->m_phase : -1;
        if (phases.empty() || phases.back() != phase)
            phases.push_back(phase);
        // The coin is no world node: only its own box test, as it is drawn, makes it visible to its passes.
        const CFActorResource* prize = celebrate->m_pPrizeActor;
        if (phase == CELEBRATE_SHOWING && prize && prize->fInstance)
            prizeSeen |= prize->fInstance->visibility != 0;
    }
    EXPECT_EQ(phases,
              (std::vector<int>{CELEBRATE_TURNING, CELEBRATE_STARTING, CELEBRATE_SHOWING, CELEBRATE_ENDING, -1}));
    EXPECT_TRUE(prizeSeen) << "the spinning coin drawn over his hand";
}

// The celebration's glow comes from the package "effects", which the level
// holding the hero asks for: it is loaded with the level, and given up with it.
TEST_F(ChompLevel, TheCelebrationsGlowLoadsWithTheLevel)
{
    auto* celebrate = dynamic_cast<CGulpoStateCelebrate*>(gulpo->m_pStateCelebrate);
    ASSERT_NE(celebrate, nullptr);
    ASSERT_NE(celebrate->m_pGlowTexture, nullptr);
    EXPECT_TRUE(fePackageHandler->IsPackageLoaded("effects", 0));
    EXPECT_NE(celebrate->m_pGlowTexture->fTexture, nullptr);
}

// The hero's clips of this level's moves are in his animation set.
TEST_F(ChompLevel, TheHerosAnimationSetHoldsHisDeathCheersBiteAndRibbonRun)
{
    auto* actor = dynamic_cast<CFAnimTreeActorResource*>(gulpo->fActorResource);
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->GetAnimationResource(), nullptr);
    for (const char* clip : {"death", "ghostcall", "celebration_start", "celebration_middle", "celebration_end",
                             "chompghost", "ribbonrun"})
        EXPECT_NE(actor->GetAnimationResource()->FindSegment(bkStringCRC(clip, 0)), nullptr) << clip;
}

// The static world holds both sets of blows and the three impact flashes.
// A heavy blow's flash is a copy with a class of its own, without the ground
// glow; the template's class keeps it.
TEST_F(ChompLevel, TheImpactTemplatesStartAndAFlashCopyLeavesItsTemplateAlone)
{
    const float at[4] = {0.0f, 100.0f, 0.0f, 1.0f}, facing[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (const char* name : {"FX_PunchImpactSparks", "FX_PunchImpactRay", "FX_PunchImpactGlow",
                             "FX_PunchImpactSparksBig", "FX_PunchImpactRayBig", "FX_PunchImpactGlowBig",
                             "FX_PunchImpactTeleportSmall", "FX_PunchImpactTeleport", "FX_PunchImpactTeleportBig"}) {
        EXPECT_NE(Get<CFWorldNodeEffect>(game->m_pStaticWorld, name), nullptr) << name;
        EXPECT_NE(game->m_pEffectManager->StartEffect(name, at, facing, nullptr, gulpo->fSector), nullptr) << name;
    }

    auto* flash = Get<CFWorldNodeEffect>(game->m_pStaticWorld, "FX_PunchImpactTeleportBig");
    ASSERT_NE(flash, nullptr);
    auto* shared = dynamic_cast<CECTeleportEffect*>(flash->fEntityClass);
    ASSERT_NE(shared, nullptr);
    ASSERT_EQ(shared->fGroundGlow, 1);
    SDamage slam = SDamage::Of(DAMAGEDBY_LIGHTHIT, at, kStill);
    slam.m_amount = 2;
    gulpo->StartAttackImpactEffects(5.0f, -30.0f, &slam, 0);
    EXPECT_EQ(shared->fGroundGlow, 1);
    int copies = 0;
    CFWorldNode* const first = gulpo->fSector->fFirstNode;   // the sector's nodes are a ring
    CFWorldNode* node = first;
    do {
        auto* copy = dynamic_cast<CFWorldNodeEffect*>(node);
        if (copy && std::string(node->fName).rfind("FX_PunchImpactTeleportBig", 0) == 0) {
            auto* own = dynamic_cast<CECTeleportEffect*>(copy->fCurrentClass);
            ASSERT_NE(own, nullptr);
            if (own->fGroundGlow == 0) {
                EXPECT_NE(own, shared);
                copies++;
            }
        }
        node = node->fNextSibling;
    } while (node && node != first);
    EXPECT_EQ(copies, 1) << "the blow's flash, without its ground glow";
}

// A blow of one starts the small set with the middle flash; a blow of two the
// big set with the big flash.
TEST_F(ChompLevel, ABlowStartsTheImpactSetOfItsSize)
{
    // The copies in the hero's sector whose names begin with the template's.
    const auto copiesOf = [&](const std::string& name) {
        int count = 0;
        CFWorldNode* const first = gulpo->fSector->fFirstNode;
        CFWorldNode* node = first;
        do {
            if (dynamic_cast<CFWorldNodeEffect*>(node) && std::string(node->fName).rfind(name, 0) == 0 &&
                std::string(node->fName).rfind(name + "Big", 0) != 0)
                count++;
            node = node->fNextSibling;
        } while (node && node != first);
        return count;
    };
    const char* const kinds[] = {"FX_PunchImpactSparks", "FX_PunchImpactRay", "FX_PunchImpactGlow"};
    const float at[4] = {0.0f, 100.0f, 0.0f, 1.0f};
    SDamage blow = SDamage::Of(DAMAGEDBY_HIT, at, kStill);
    blow.m_amount = 1;
    gulpo->StartAttackImpactEffects(5.0f, -30.0f, &blow, 0);
    for (const char* kind : kinds) {
        EXPECT_EQ(copiesOf(kind), 1) << kind;
        EXPECT_EQ(copiesOf(std::string(kind) + "Big"), 0) << kind;
    }
    EXPECT_EQ(copiesOf("FX_PunchImpactTeleport"), 1);
    EXPECT_EQ(copiesOf("FX_PunchImpactTeleportSmall"), 0);
    blow.m_amount = 2;
    gulpo->StartAttackImpactEffects(5.0f, -30.0f, &blow, 0);
    for (const char* kind : kinds) {
        EXPECT_EQ(copiesOf(kind), 1) << kind;
        EXPECT_EQ(copiesOf(std::string(kind) + "Big"), 1) << kind;
    }
    EXPECT_EQ(copiesOf("FX_PunchImpactTeleportBig"), 1);
}

}   // namespace
