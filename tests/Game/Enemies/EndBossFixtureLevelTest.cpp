// The demo disc's fixture level "levels\demo\endbossfixture", loaded over
// the static world "S1" and run headless: two end bosses loaded from data
// that leaves things out. One misses its second ghost and has no cut
// camera, landing effect, patrol group, beam manager or first rocket, and
// fires 0 lasers a mode; the other's ghost is not attached to it, and its
// phases give every mode value from 0 to 8.
#include <gtest/gtest.h>

#include <algorithm>

#include "Characters/CPropPlayableCharacter.h"
#include "Enemies/CBossStates.h"
#include "Enemies/CEndBossStates.h"
#include "Enemies/CPropEndGameBoss.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Framework/States/CStateManager.h"
#include "Game/Enemies/BossArenaEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropDestructableObject.h"

namespace {

struct EndBossFixture : BossArenaEnv {
    void SetUp() override
    {
        BossArenaEnv::SetUp();
        LoadArena("endbossfixture", "Yard", "FixtureCamera");
        lacking = Get<CPropEndGameBoss>(level, "Lacking");
        loose = Get<CPropEndGameBoss>(level, "Loose");
        ASSERT_TRUE(lacking && loose);
    }
    // Whether the hero is held in his cutscene state.
    bool HeroHeld() const
    {
        auto* player = dynamic_cast<CPropPlayableCharacter*>(hero);
        return player && player->m_pStateManager && player->m_pStateManager->CurrentState() == player->m_pCutSceneState;
    }

    CPropEndGameBoss* lacking = nullptr;
    CPropEndGameBoss* loose = nullptr;
};

}   // namespace

TEST_F(EndBossFixture, EachBossLoadsWithoutWhatItsDataLeavesOut)
{
    auto* ghostX = Get<CSimpleAnimObject>(level, "GhostX");
    auto* looseGhost = Get<CSimpleAnimObject>(level, "LooseGhost");
    auto* cageX = Get<CPropDestructableObject>(level, "CageX");
    ASSERT_TRUE(ghostX && looseGhost && cageX);
    struct Case {
        const char* name;
        CPropEndGameBoss* boss;
        CSimpleAnimObject* ghosts[2];
        CPropDestructableObject* components[2];
    };
    const Case cases[] = {
        // A missing ghost is reported and its slot left empty; the other is matched to its cage.
        {"Lacking", lacking, {ghostX, nullptr}, {cageX, nullptr}},
        // A ghost not attached to its boss is reported and matched to no component.
        {"Loose", loose, {looseGhost, nullptr}, {nullptr, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < END_BOSS_GHOSTS; i++) {
            EXPECT_EQ(c.boss->m_ghosts[i], c.ghosts[i]) << i;
            EXPECT_EQ(c.boss->m_ghostComponents[i], c.components[i]) << i;
        }
        // Neither has a cut camera, a landing effect or a rocket camera; a target group without a first rocket
        // (or no group) gives no rack.
        EXPECT_EQ(c.boss->m_cutCamera, nullptr);
        EXPECT_EQ(c.boss->m_landingEffect, nullptr);
        EXPECT_EQ(c.boss->m_rocketCamera, nullptr);
        EXPECT_EQ(c.boss->m_rockets, nullptr);
        EXPECT_EQ(c.boss->m_rocketCount, 0);
    }
    // Both run their frames, the missing ghost's slot never touched.
    lacking->AnimateGhosts(bkStringCRC("help", 0));
    Run(30);
}

TEST_F(EndBossFixture, ModeValuesZeroToEightGiveTheirStates)
{
    struct Case {
        int phase, slot, value;
        CState* state;
        int doubleBeam;   // -1: not a laser mode
    };
    const Case cases[] = {
        {0, 0, 0, nullptr, -1},
        {0, 1, 1, loose->m_laserMode, 0},
        {0, 2, 2, nullptr, -1},
        {0, 3, 3, nullptr, -1},
        {0, 4, 4, nullptr, -1},
        {0, 5, 5, loose->m_launchMode, -1},
        {1, 0, 6, loose->m_laserMode, 1},
        {1, 1, 7, loose->m_pounceMode, -1},
        {1, 2, 8, nullptr, -1},
    };
    const auto* cls = loose->EndClass();
    ASSERT_NE(cls, nullptr);
    const TFNodeReference* phases[2] = {&cls->fPhase1, &cls->fPhase2};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_NE(phases[c.phase]->node, nullptr);
        loose->m_phaseClass = dynamic_cast<CECBossPhase*>(phases[c.phase]->node->fEntityClass);
        ASSERT_NE(loose->m_phaseClass, nullptr);
        ASSERT_EQ(loose->m_phaseClass->fPhaseValues[c.slot], c.value);
        loose->m_laserMode->m_doubleBeam = -1;
        EXPECT_EQ(loose->FindStateForMode(c.slot), c.state);
        if (c.doubleBeam >= 0) {
            EXPECT_EQ(loose->m_laserMode->m_doubleBeam, c.doubleBeam);
        }
    }
}

TEST_F(EndBossFixture, ABossLackingItsPartsStillRunsItsModes)
{
    Run(2);
    lacking->Start();
    ASSERT_TRUE(lacking->fFlags & FWORLDNODE_ENABLED);
    // Its laser mode: 0 lasers a mode count as 1; with no patrol point the standing walk's progress runs on
    // to the laser; with no beam manager no beam is fired, but the firing time is counted, so the laser
    // state ends and the pounce follows.
    ASSERT_EQ(lacking->Modes()->CurrentState(), lacking->m_laserMode);
    EXPECT_EQ(lacking->m_laserMode->m_lasersLeft, 1);
    FirstFrame laser, pounce, recovering, launch, back;
    bool beam = false;
    float light = 0.0f;
    float view = 0.0f;
    while (back.frame < 0 && frame < 1500) {
        Run(1);
        CState* const mode = lacking->Modes()->CurrentState();
        laser.Note(BodyState(lacking) == lacking->m_laserState, frame);
        beam = beam || lacking->m_laserState->m_projectile1 || lacking->m_laserState->m_projectile2;
        pounce.Note(mode == lacking->m_pounceMode, frame);
        // The pounce: with no landing effect to fade in over, the recovery light is at full intensity from the
        // frame after the landing on (with one, it would start at 0).
        if (recovering.frame >= 0 && frame == recovering.frame + 1)
            light = lacking->m_lightIntensity;
        recovering.Note(mode == lacking->m_pounceMode && lacking->m_pounceMode->m_phase == 4, frame);
        // The launch: no cut camera, no view; no rack, nothing launched.
        launch.Note(mode == lacking->m_launchMode, frame);
        if (mode == lacking->m_launchMode)
            view = std::max(view, lacking->m_cameraTimer);
        back.Note(launch.frame >= 0 && mode == lacking->m_laserMode, frame);
    }
    ASSERT_GE(laser.frame, 0) << "the walk goes on to the laser";
    EXPECT_FALSE(beam);
    ASSERT_GT(pounce.frame, laser.frame) << "the laser state ends";
    ASSERT_GT(recovering.frame, pounce.frame);
    // 1.0, less the frame's fade of the boss light (0.85 a sixtieth, read through the power table).
    EXPECT_NEAR(light, 0.85f, 0.02f);
    ASSERT_GT(launch.frame, recovering.frame);
    EXPECT_EQ(view, 0.0f);
    EXPECT_GT(back.frame, launch.frame) << "the launch ends and the modes go round";
}

TEST_F(EndBossFixture, AReleaseWithoutACutCameraLetsTheHeroGoAtOnce)
{
    Run(2);
    lacking->Start();
    Run(2);
    auto* ghostX = Get<CSimpleAnimObject>(level, "GhostX");
    auto* cageX = Get<CPropDestructableObject>(level, "CageX");
    lacking->m_shortenVulnerable = 1;
    SDamage blow = Blow(20, nullptr);
    EXPECT_EQ(cageX->Damage(&blow), 1);
    EXPECT_EQ(lacking->m_ghostComponents[0], nullptr);
    EXPECT_EQ(ghostX->fAttachedTo, nullptr) << "released";
    EXPECT_EQ(lacking->m_cameraTimer, 0.0f) << "no release view";
    EXPECT_EQ(lacking->m_shortenVulnerable, 1) << "the flag back at once";
    Run(2);
    EXPECT_FALSE(HeroHeld());
    // The unattached ghost's boss: its cage breaks and no ghost is released.
    auto* looseGhost = Get<CSimpleAnimObject>(level, "LooseGhost");
    auto* cageY = Get<CPropDestructableObject>(level, "CageY");
    loose->Start();
    Run(2);
    blow = Blow(20, nullptr);
    cageY->Damage(&blow);
    Run(2);
    EXPECT_FALSE(HeroHeld());
    EXPECT_EQ(loose->m_ghosts[0], looseGhost);
}
