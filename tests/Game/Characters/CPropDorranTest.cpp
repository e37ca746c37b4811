// The orange ghost in the ledge fixture, its animations scripted: the boo
// while "Circle" is held and a chain once the reload time has passed, the
// three boo effects in turn, the air boo spent until the ground and the uber
// boo back to Breathe, the energy a fountain gives by the frame, the uber boo
// reported for one update, and the checkpoint record's level and distance
// rule; a static world without the boo effects after one with them.
#include <gtest/gtest.h>

#include <cstdio>

#include "Characters/PlayerStates.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Saves/CSaveableNode.h"
#include "Game/Characters/PlayablesWorld.h"
#include "Game/Characters/ScriptedTreeActor.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

struct OrangeGhost : PlayablesWorld {
    void SetUp() override
    {
        PlayablesWorld::SetUp();
        ghost = Make<CPropDorran, CECDorran>();
        actor = new ("File", 0, BALLOC_GAME) CScriptedTreeActor;
        ghost->fActorResource = actor;
        manager->m_pCurrentCharacter = ghost;
        for (CFWorldNodeEffect*& effect : effects) {
            effect = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
            effect->InitNode();
        }
        for (int i = 0; i < DORRAN_BOO_EFFECTS; i++)
            CPropDorran::ms_pBooEffect[i] = effects[i];
        boo = static_cast<CDorranStateBoo*>(ghost->m_pStateBoo);
        Force(ghost, ghost->m_pBreatheState);
    }
    void TearDown() override
    {
        for (CFWorldNodeEffect*& effect : CPropDorran::ms_pBooEffect)
            effect = nullptr;
        for (CFWorldNodeEffect* effect : effects)
            delete effect;
        PlayablesWorld::TearDown();
    }
    void Frame() { ghost->m_pStateManager->Update(); }

    CPropDorran* ghost = nullptr;
    CScriptedTreeActor* actor = nullptr;
    CDorranStateBoo* boo = nullptr;
    CFWorldNodeEffect* effects[DORRAN_BOO_EFFECTS] = {};
};

// "Circle" held from Breathe boos; each boo ends when its animation does, and while it is held the next
// starts from Breathe. Pressed again within an animation, it chains once the 0.25 s reload time has
// passed: three boos use the three effects, the fourth the first again.
TEST_F(OrangeGhost, HeldCircleRepeatsBoosAndAPressChainsThemAfterTheReload)
{
    Hold(CONTROLLERCHANNEL_BUTTONRIGHT);
    actor->m_playing = 1;
    ghost->CheckActions();
    ASSERT_EQ(Current(ghost), ghost->m_pStateBoo);
    EXPECT_EQ(boo->m_pEffect, effects[0]);
    EXPECT_FALSE(boo->m_bAirBoo);
    actor->m_playing = 0;
    Frame();
    EXPECT_EQ(Current(ghost), ghost->m_pBreatheState) << "the animation over";
    ghost->CheckActions();
    EXPECT_EQ(Current(ghost), ghost->m_pStateBoo) << "still held: again";
    EXPECT_EQ(boo->m_pEffect, effects[1]);
    Hold(CONTROLLERCHANNEL_BUTTONRIGHT, 0);

    actor->m_playing = 1;
    const CFWorldNodeEffect* expected[] = {effects[2], effects[0]};
    for (const CFWorldNodeEffect* next : expected) {
        Frame();
        EXPECT_FALSE(boo->m_bReleased) << "before its event";
        actor->m_validAction = 1;
        Frame();
        EXPECT_TRUE(boo->m_bReleased);
        EXPECT_FLOAT_EQ(boo->m_reloadTimer, 0.25f);
        actor->m_validAction = 0;
        // 15 updates of 1/60 s take the reload down to about 0, not yet below it.
        for (int frame = 1; frame <= 15; frame++) {
            Press(CONTROLLERCHANNEL_BUTTONRIGHT, frame == 10);
            Frame();
            ASSERT_TRUE(boo->m_bReleased) << "no chain within the reload, frame " << frame;
        }
        Press(CONTROLLERCHANNEL_BUTTONRIGHT);
        Frame();
        EXPECT_FALSE(boo->m_bReleased) << "chained";
        EXPECT_EQ(boo->m_pEffect, next);
        Press(CONTROLLERCHANNEL_BUTTONRIGHT, 0);
    }
}

// In the air the boo goes down once until the ground gives it back (a refused one ends the choice); an uber
// boo costs one unit of energy, is the ground kind even in the air, and ends in Breathe; it is reported until
// the state's next update.
TEST_F(OrangeGhost, AirBoosUberBoosAndTheirReport)
{
    actor->m_playing = 1;
    Force(ghost, ghost->m_pFallingState);
    ghost->m_bAirBooAvailable = 1;
    Hold(CONTROLLERCHANNEL_BUTTONRIGHT);
    ghost->CheckActions();
    ASSERT_EQ(Current(ghost), ghost->m_pStateBoo);
    EXPECT_TRUE(boo->m_bAirBoo);
    EXPECT_TRUE(ghost->m_pCurrentProperties->flags & PSF_NO_MOVE);
    EXPECT_EQ(ghost->m_bAirBooAvailable, 0);
    actor->m_playing = 0;
    Frame();
    EXPECT_EQ(Current(ghost), ghost->m_pFallingState) << "an air boo ends falling";
    ghost->CheckActions();
    EXPECT_EQ(Current(ghost), ghost->m_pFallingState) << "spent until the ground";
    Hold(CONTROLLERCHANNEL_BUTTONRIGHT, 0);

    ghost->m_uberBooEnergy = 0.9f;
    Hold(CONTROLLERCHANNEL_BUTTONLEFT);
    ghost->CheckActions();
    EXPECT_EQ(Current(ghost), ghost->m_pFallingState) << "below one unit";
    ghost->m_uberBooEnergy = 2.5f;
    actor->m_playing = 1;
    ghost->CheckActions();
    ASSERT_EQ(Current(ghost), ghost->m_pStateBoo);
    EXPECT_TRUE(boo->m_bUber);
    EXPECT_FALSE(boo->m_bAirBoo);
    EXPECT_FLOAT_EQ(ghost->m_uberBooEnergy, 1.5f);
    Hold(CONTROLLERCHANNEL_BUTTONLEFT, 0);
    EXPECT_EQ(ghost->UberBooedThisFrame(), 0);
    actor->m_validAction = 1;
    Frame();
    EXPECT_EQ(ghost->UberBooedThisFrame(), 1);
    actor->m_validAction = 0;
    Frame();
    EXPECT_EQ(ghost->UberBooedThisFrame(), 0) << "until the next update";
    for (int frame = 0; frame < 30; frame++)
        Frame();
    EXPECT_EQ(Current(ghost), ghost->m_pStateBoo) << "an uber boo runs to its animation's end";
    actor->m_playing = 0;
    Frame();
    EXPECT_EQ(Current(ghost), ghost->m_pBreatheState);
}

// A fountain gives energy by the frame time at 1 a second, up to 3, once a frame however many contact reports
// the frame brings; energy below 0 takes none.
TEST_F(OrangeGhost, AFountainChargesByTheFrameUpToThree)
{
    const auto frameInFountain = [this](int reports) {
        ghost->Update();
        for (int n = 0; n < reports; n++)
            ghost->FountainContacted(nullptr);
    };
    for (int frame = 0; frame < 60; frame++)
        frameInFountain(frame % 4 + 1);
    EXPECT_NEAR(ghost->m_uberBooEnergy, 1.0f, 1e-4f);
    EXPECT_EQ(ghost->m_bCharging, 1);
    ghost->Update();
    EXPECT_EQ(ghost->m_bCharging, 0) << "cleared by every update";
    for (int frame = 0; frame < 200; frame++)
        frameInFountain(1);
    EXPECT_FLOAT_EQ(ghost->m_uberBooEnergy, 3.0f);
    ghost->m_uberBooEnergy = -0.5f;
    frameInFountain(1);
    EXPECT_FLOAT_EQ(ghost->m_uberBooEnergy, -0.5f);
}

// The checkpoint record: the base record, the position and the state's CRC; read back, applied only in level 7
// within 100 of the start position.
TEST_F(OrangeGhost, TheRecordAppliesInLevelSevenNearTheStartOnly)
{
    bmVectorSet(ghost->m_startPosition, 0.0f, 500.0f, 300.0f, 1.0f);
    char buffer[512] = {};
    const struct {
        int level;
        float x;
        bool applied;
    } cases[] = {{7, 99.0f, true}, {7, 101.0f, false}, {6, 10.0f, false}};
    for (const auto& c : cases) {
        ghost->GetSafeTransform()->SetPosition(c.x, 500.0f, 300.0f);
        char* cursor = buffer;
        EXPECT_EQ(ghost->SaveNode(&cursor), 1);
        const ptrdiff_t written = cursor - buffer;
        ghost->fNextTransform->SetPosition(0.0f, 500.0f, 300.0f);
        game->m_currentLevelInfo.m_levelId = ELevelNames(c.level);
        cursor = buffer;
        const char* end = SetCheckpointRecordEnd(buffer + written);
        ghost->LoadNode(&cursor);
        SetCheckpointRecordEnd(end);
        EXPECT_EQ(cursor - buffer, written) << "every byte read";
        EXPECT_FLOAT_EQ(ghost->fNextTransform->fPosition[0], c.applied ? c.x : 0.0f) << c.level << " " << c.x;
    }
    game->m_currentLevelInfo = GetCurrentLevelStructAt(0);
}

// The boo effects are found again at each level start: a static world without them after one with them
// leaves no entry behind, so that no ghost wears the first world's effects once they have gone.
TEST_F(OrangeGhost, AStaticWorldWithoutTheBooEffectsClearsTheEntries)
{
    auto* booTemplate = new ("File", 0, BALLOC_GAME) CFWorldNodeEffect;
    booTemplate->InitNode();
    std::snprintf(booTemplate->fName, sizeof booTemplate->fName, "FX_DorranBoo");
    booTemplate->fNameCRC = bkStringLwrCRC("FX_DorranBoo", 0);
    Sector("Hall")->AttachSiblingNode(booTemplate, nullptr);
    world->fAddNodeToTree(booTemplate);
    CPropDorran::GlobalInitAtLevelStart(world);
    EXPECT_EQ(CPropDorran::ms_pBooEffect[0], booTemplate);
    for (int i = 1; i < DORRAN_BOO_EFFECTS; i++) {
        ASSERT_NE(CPropDorran::ms_pBooEffect[i], nullptr);
        EXPECT_STREQ(CPropDorran::ms_pBooEffect[i]->fName, "CopyOfFX_DorranBoo");
    }
    EXPECT_EQ(CPropDorran::ms_pUberBooEffect, nullptr);
    // The effects go with their world; the next static world has none.
    for (CFWorldNodeEffect* effect : CPropDorran::ms_pBooEffect) {
        effect->Detach();
        delete effect;
    }
    CPropDorran::GlobalInitAtLevelStart(world);
    for (CFWorldNodeEffect* effect : CPropDorran::ms_pBooEffect)
        EXPECT_EQ(effect, nullptr);
}

}   // namespace
