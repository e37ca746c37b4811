// The hazards world of the demo disc, loaded headless in both forms as a
// level over the static world and run frame by frame: the fence post's bolt runs between adjacent "lecky" nodes
// of its actor, each grid pattern keeps its bolts on its lines through whole
// cycles, the bad layouts are disabled with their texts, and the layouts cut
// to the record's limits run with what is left. Every run ends: a draw that
// could not differ would hang here. The fence's crackle and bolt show in
// their phases, its record brings its phase back across a checkpoint, and it
// crackles through a sample of the level's package.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "Framework/Managers/CCharacterManager.h"
#include "Game/Audio/TestSamples.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Props/CElectrifiedProp.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFSoundContext.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeElectricityEffect.h"
#include "frRuntime/CFWorldNodeProp.h"

namespace {

struct HazardsWorld : DemoLevelEnv, testing::WithParamInterface<const char*> {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);   // a level sound context, as in the program
        world = LoadLevel(GetParam(), "levels\\demo");
        ASSERT_NE(world, nullptr);
    }
    CElectrifiedObject* Hazard(const char* name)
    {
        auto* hazard = dynamic_cast<CElectrifiedObject*>(world->FindNode(name, nullptr, 1));
        EXPECT_NE(hazard, nullptr) << name;
        return hazard;
    }
    // The named hazards, in order; false when one is missing.
    template <size_t N>
    bool Hazards(const char* const (&names)[N], std::vector<CElectrifiedObject*>& out)
    {
        for (const char* name : names)
            out.push_back(Hazard(name));
        return std::find(out.begin(), out.end(), nullptr) == out.end();
    }
    // Frames of the level, which updates the enabled hazards.
    static void Run(int frames)
    {
        for (int frame = 0; frame < frames; frame++)
            Frame();
    }
    CGameMode_World* world = nullptr;
};

TEST_P(HazardsWorld, TheFencePostsBoltRunsBetweenAdjacentLeckyNodes)
{
    CElectrifiedObject* fence = Hazard("Fence");
    ASSERT_TRUE(fence && fence->m_numChildren == 1);
    auto* post = dynamic_cast<CFWorldNodeProp*>(world->FindNode("FencePost", nullptr, 1));
    ASSERT_TRUE(post && post->fActorResource);
    // The record waits for the post's actor, which comes with the sector's package.
    for (int frame = 0; frame < 100 && !post->fActorResource->fInstance; frame++) {
        EXPECT_FALSE(fence->m_pProps[0]->m_initialised);
        Run(1);
    }
    ASSERT_NE(post->fActorResource->fInstance, nullptr) << log;
    Run(1);
    CElectrifiedProp* record = fence->m_pProps[0];
    ASSERT_TRUE(record->m_initialised) << log;
    EXPECT_FALSE(record->m_triggerPlaneMode);
    EXPECT_EQ(record->m_numActorNodes, 4);
    EXPECT_TRUE(fence->fFlags & FWORLDNODE_ENABLED);
    // At home with its actor's nodes, the post without trigger planes is no matter for the log.
    EXPECT_EQ(log.find("No trigger planes"), std::string::npos) << log;
    auto* bolt = dynamic_cast<CFWorldNodeElectricityEffect*>(world->FindNode("FenceBolt", nullptr, 1));
    ASSERT_NE(bolt, nullptr);
    std::set<int> firsts;
    for (int frame = 0; frame < 14 * 60; frame++) {
        Run(1);
        if (fence->m_phase != ELECTRIFIED_DANGEROUS)
            continue;
        const int a = record->m_planes[0].boltNodes[0][0];
        ASSERT_TRUE(a == 0 || a == 2) << a;
        EXPECT_EQ(record->m_planes[0].boltNodes[0][1], a + 1);
        firsts.insert(a);
        auto* start = dynamic_cast<CFActorNodeTransform*>(bolt->fStartTransform);
        ASSERT_NE(start, nullptr);
        EXPECT_EQ(start->fNodeCrc, record->m_actorNodeCRCs[a]);
        EXPECT_NE(start->fNode, nullptr) << "the node is found in the loaded actor";
        // The post stands at the origin: lecky1 (-20, 55) to lecky2 (20, 55), or lecky3 (-20, 5) to lecky4 (20, 5).
        const float y = a == 0 ? 55.0f : 5.0f;
        EXPECT_NEAR(bolt->fStartTransform->fPosition[0], -20.0f, 1e-3f);
        EXPECT_NEAR(bolt->fStartTransform->fPosition[1], y, 1e-3f);
        EXPECT_NEAR(bolt->fEndTransform->fPosition[0], 20.0f, 1e-3f);
        EXPECT_NEAR(bolt->fEndTransform->fPosition[1], y, 1e-3f);
    }
    EXPECT_EQ(firsts.size(), 2u);
}

TEST_P(HazardsWorld, EveryGridPatternKeepsItsBoltsOnItsLines)
{
    const char* names[] = {"Quadrants", "EdgeToEdge", "Across", "TopToBottom", "Down"};
    std::vector<CElectrifiedObject*> hazards;
    ASSERT_TRUE(Hazards(names, hazards));
    Run(1);
    for (int frame = 0; frame < 14 * 60; frame++) {
        Run(1);
        for (int pattern = 0; pattern < 5; pattern++) {
            CElectrifiedObject* hazard = hazards[size_t(pattern)];
            const SElectrifiedPlane& plane = hazard->m_pProps[0]->m_planes[0];
            ASSERT_EQ(plane.pattern, pattern);
            if (hazard->m_phase != ELECTRIFIED_DANGEROUS)
                continue;
            // Both bolts are set and differ; on a 3 x 3 grid: columns a % 3, rows a / 3.
            const int a0 = plane.boltNodes[0][0], b0 = plane.boltNodes[0][1];
            const int a1 = plane.boltNodes[1][0], b1 = plane.boltNodes[1][1];
            ASSERT_TRUE(a0 >= 0 && a1 >= 0) << names[pattern];
            EXPECT_FALSE((a0 == a1 && b0 == b1) || (a0 == b1 && b0 == a1)) << names[pattern];
            for (int s = 0; s < 2; s++) {
                const int a = plane.boltNodes[s][0], b = plane.boltNodes[s][1];
                switch (pattern) {
                case 0: EXPECT_NE(a, b); break;
                case 1: EXPECT_TRUE(a % 3 == 0 && b % 3 == 2); break;
                case 2: {
                    EXPECT_TRUE(a % 3 == 0 && b == a + 2);
                    // Across's plane is 300 wide about x 3000: its bolts run from x 2850 to x 3150, on a
                    // row (y 0, 100 or 200) give or take half a row (200 / 3 / 2).
                    auto* bolt = dynamic_cast<CFWorldNodeElectricityEffect*>(plane.dangerous[s]);
                    ASSERT_TRUE(bolt && bolt->fStartTransform && bolt->fEndTransform);
                    EXPECT_NEAR(bolt->fStartTransform->fPosition[0], 2850.0f, 1e-2f);
                    EXPECT_NEAR(bolt->fEndTransform->fPosition[0], 3150.0f, 1e-2f);
                    EXPECT_NEAR(bolt->fStartTransform->fPosition[1], 100.0f * float(a / 3), 200.0f / 6.0f + 1e-2f);
                    break;
                }
                case 3: EXPECT_TRUE(a < 3 && b >= 6); break;
                case 4: EXPECT_TRUE(a < 3 && b == a + 6); break;
                }
            }
        }
    }
    // The copies of each template were made beside it in the world.
    EXPECT_NE(world->FindNode("QuadrantsBolt1", nullptr, 1), nullptr);
    EXPECT_NE(world->FindNode("QuadrantsCrackle1", nullptr, 1), nullptr);
}

TEST_P(HazardsWorld, BadLayoutsAreDisabledOrCutWithTheirTexts)
{
    const char* names[] = {"Pairs", "Narrow", "Crowded", "Layered", "Busy"};
    std::vector<CElectrifiedObject*> hazards;
    ASSERT_TRUE(Hazards(names, hazards));
    log.clear();
    Run(1);
    const char* texts[] = {
        "node PairsBox has node pattern 5 on the PairsPlane trigger plane",
        "node NarrowBox has a 1 x 3 grid on the NarrowPlane trigger plane",
        "node CrowdedBox has too many dangerous effects set for the CrowdedPlane trigger plane, its needs a max of 2",
    };
    for (int i = 0; i < 3; i++) {
        EXPECT_NE(log.find(texts[i]), std::string::npos) << texts[i] << "\n" << log;
        EXPECT_FALSE(hazards[size_t(i)]->fFlags & FWORLDNODE_ENABLED) << names[i];
    }
    // Cut at the fix-up, reported there; these two run on.
    EXPECT_EQ(hazards[3]->m_pProps[0]->m_numPlanes, 5);
    EXPECT_EQ(hazards[4]->m_pProps[0]->m_planes[0].bolts, 10);
    EXPECT_TRUE(hazards[3]->fFlags & FWORLDNODE_ENABLED);
    EXPECT_TRUE(hazards[4]->fFlags & FWORLDNODE_ENABLED);
    // Enabled again, as a script or checkpoint may: whole cycles run and end.
    for (CElectrifiedObject* h : hazards)
        h->fFlags |= FWORLDNODE_ENABLED;
    Run(14 * 60);
    const SElectrifiedPlane& busy = hazards[4]->m_pProps[0]->m_planes[0];
    std::set<std::pair<int, int>> pairs;
    for (int s = 0; s < 10; s++)
        pairs.insert({std::min(busy.boltNodes[s][0], busy.boltNodes[s][1]),
                      std::max(busy.boltNodes[s][0], busy.boltNodes[s][1])});
    EXPECT_EQ(pairs.size(), 10u);
    EXPECT_FALSE(pairs.count({-1, -1}));
}

TEST_P(HazardsWorld, TheQuadrantsBoxShocksACharacterInItOnlyWhileDangerous)
{
    CElectrifiedObject* hazard = Hazard("Quadrants");
    ASSERT_NE(hazard, nullptr);
    auto* characters = new ("File", 0, BALLOC_GAME) CCharacterManager;
    auto* walker = new ("File", 0, BALLOC_GAME) CHurtCharacter;
    walker->InitNode();
    walker->fTransform->SetPosition(1100.0f, 100.0f, 0.0f);   // 100 right of the box's centre, inside it
    characters->m_pCurrentCharacter = walker;
    int shocks[3] = {};
    for (int frame = 0; frame < 7 * 60; frame++) {
        const EElectrifiedObjectStates phase = hazard->m_phase;
        walker->taken.clear();
        Run(1);
        shocks[phase] += int(walker->taken.size());
        for (const SDamage& d : walker->taken) {
            EXPECT_EQ(d.m_cause, DAMAGEDBY_ELECTRICITY);
            EXPECT_FLOAT_EQ(d.m_direction[0], 1.0f) << "away from the box's centre";
            EXPECT_FLOAT_EQ(d.m_position[0], 1099.0f);
        }
    }
    EXPECT_EQ(shocks[ELECTRIFIED_WARNING], 0);
    EXPECT_EQ(shocks[ELECTRIFIED_OFF], 0);
    // Every update of the 3 s dangerous phase (its first one is the warning phase's last).
    EXPECT_NEAR(shocks[ELECTRIFIED_DANGEROUS], 3 * 60, 2);
    characters->m_pCurrentCharacter = nullptr;
    delete walker;
    delete characters;
}

// The emitter by the fence post plays the looping crackle of the level's package s_demohazards once its
// first 20 updates are over, and goes on playing.
TEST_P(HazardsWorld, TheFenceCracklesWithTheLevelsLoopingSample)
{
    const char* const crackle = "s_demo_fence_crackle_loop.wav";
    Run(21);
    ASSERT_TRUE(SampleLoaded(crackle));
    const std::vector<int> channels = ChannelsNamed(crackle);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_TRUE(bSoundChannel[channels[0]].sample->flags & BSAMPLEFLAG_LOOP) << "a \"_loop\" name loops";
    Run(60);   // past the sample's 0.24 s: still sounding
    EXPECT_EQ(ChannelsNamed(crackle), channels);
}

// Whole cycles of the fence in the level, its effects updated as the level updates them: its crackle shows
// through each warning phase, its bolt through each dangerous one, neither while off.
TEST_P(HazardsWorld, TheFencesCrackleShowsWhileWarningAndItsBoltWhileDangerous)
{
    CElectrifiedObject* fence = Hazard("Fence");
    CFWorldNode* bolt = world->FindNode("FenceBolt", nullptr, 1);
    CFWorldNode* crackle = world->FindNode("FenceCrackle", nullptr, 1);
    ASSERT_TRUE(fence && bolt && crackle);
    for (int frame = 0; frame < 100 && !fence->m_pProps[0]->m_initialised; frame++)
        Run(1);
    ASSERT_TRUE(fence->m_pProps[0]->m_initialised);
    const auto lit = [](const CFWorldNode* node) {
        return (node->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) == (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    };
    // Frames of each phase in which the bolt and the crackle are lit.
    int frames[3] = {}, bolts[3] = {}, crackles[3] = {};
    for (int frame = 0; frame < 2 * 7 * 60; frame++) {
        Run(1);
        frames[fence->m_phase]++;
        bolts[fence->m_phase] += lit(bolt);
        crackles[fence->m_phase] += lit(crackle);
    }
    EXPECT_EQ(bolts[ELECTRIFIED_DANGEROUS], frames[ELECTRIFIED_DANGEROUS]);
    EXPECT_EQ(bolts[ELECTRIFIED_WARNING] + bolts[ELECTRIFIED_OFF], 0);
    EXPECT_EQ(crackles[ELECTRIFIED_WARNING], frames[ELECTRIFIED_WARNING]);
    EXPECT_EQ(crackles[ELECTRIFIED_DANGEROUS] + crackles[ELECTRIFIED_OFF], 0);
}

// The fence's cycle: warning from 0 to 2 s, dangerous to 5 s, off to 7 s. Its record, saved 3 s in (the bolt
// shown, the post hurting), is loaded in the off phase: the dangerous phase, its bolt and the post's harm come
// back at once, and the clock runs on from 3 s: off after 2 s more, warning again 2 s after that.
TEST_P(HazardsWorld, TheFencesRecordBringsBackItsPhaseAndEffectsAndTheCycleRunsOnFromIt)
{
    CElectrifiedObject* fence = Hazard("Fence");
    auto* post = dynamic_cast<CPropObjectBase*>(world->FindNode("FencePost", nullptr, 1));
    CFWorldNode* bolt = world->FindNode("FenceBolt", nullptr, 1);
    CFWorldNode* crackle = world->FindNode("FenceCrackle", nullptr, 1);
    ASSERT_TRUE(fence && post && bolt && crackle);
    for (int frame = 0; frame < 100 && !fence->m_pProps[0]->m_initialised; frame++)
        Run(1);
    ASSERT_TRUE(fence->m_pProps[0]->m_initialised);
    const auto lit = [](const CFWorldNode* node) {
        return (node->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED)) == (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED);
    };
    const auto hurts = [&] { return bool(post->m_reportFlags & PROPREPORT_HARMFUL); };
    for (int frame = 0; frame < 7 * 60 && !(fence->m_phase == ELECTRIFIED_DANGEROUS && fence->m_time >= 3.0f);
         frame++)
        Run(1);
    ASSERT_EQ(fence->m_phase, ELECTRIFIED_DANGEROUS);
    const float saved = fence->m_time;
    ASSERT_NEAR(saved, 3.0f, 1.0f / 60.0f + 1e-4f);
    EXPECT_TRUE(lit(bolt) && hurts());
    EXPECT_FALSE(lit(crackle));
    alignas(4) char record[32] = {};
    char* cursor = record;
    ASSERT_EQ(fence->SaveNode(&cursor), 1);

    Run(int(std::lround((5.5f - saved) * 60.0f)));
    ASSERT_EQ(fence->m_phase, ELECTRIFIED_OFF);
    EXPECT_FALSE(lit(bolt) || hurts());
    cursor = record;
    fence->LoadNode(&cursor);
    EXPECT_EQ(fence->m_phase, ELECTRIFIED_DANGEROUS);
    EXPECT_FLOAT_EQ(fence->m_time, saved);
    EXPECT_TRUE(lit(bolt) && hurts());
    EXPECT_FALSE(lit(crackle));

    FirstFrame off, warning;
    for (int frame = 1; frame <= 5 * 60 && warning.frame < 0; frame++) {
        Run(1);
        off.Note(fence->m_phase == ELECTRIFIED_OFF, frame);
        warning.Note(fence->m_phase == ELECTRIFIED_WARNING, frame);
    }
    const int toOff = int(std::lround((5.0f - saved) * 60.0f));
    EXPECT_NEAR(off.frame, toOff, 1);
    EXPECT_NEAR(warning.frame - off.frame, 2 * 60, 1);
    EXPECT_FALSE(hurts()) << "safe again as it warns";
}

INSTANTIATE_TEST_SUITE_P(BothForms, HazardsWorld, testing::Values("hazards", "hazardstext"));

}   // namespace
