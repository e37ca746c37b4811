// The demo disc's play level "levels\demo\roster2play", loaded over the
// static world "S1" and played headless with the hero walked by a pad
// script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CSpectralHunter.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "bKernel/bString.h"

namespace {

struct SecondRosterRoad : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("roster2play", "Road", "RoadCamera");
    }
};

TEST_F(SecondRosterRoad, TheSpectralCreatureWearsItsActorWithItsClipsNodesAndTheSpittersBeamEvent)
{
    Frames(1);
    CAIBase* creature = Pooled(ENEMYTYPE_SPECTRAL_HUNTER);
    ASSERT_NE(creature, nullptr);
    CFAnimationResource* set = Clips(creature);
    ASSERT_TRUE(set && set->fSet) << "the set \"Spectral_Enemy_animations\" is loaded";
    for (const char* clip : {"breathe", "walk", "run", "angryrun", "angrybreathe", "hunterattack", "angryattack",
                             "lookaround", "sneakerattackstart", "sneakerattackloop", "sneakerattackend",
                             "spitterattackstart", "spitterattackloop", "spitterattackend"})
        EXPECT_NE(set->FindSegment(bkStringCRC(clip, 0)), nullptr) << clip;
    // Every node the particle body is laid along, the four little fingers among them.
    for (const char* node : g_spectralNodeNames)
        EXPECT_NE(creature->fActorResource->FindNode(bkStringCRC(node, 0)), nullptr) << node;
    // The spitter's beam leaves the head once a loop of its spray, on the loop's fifth frame; no other clip fires it.
    const _TBActorNode* head = SetNode(set, "head");
    ASSERT_NE(head, nullptr);
    const struct {
        const char* clip;
        std::vector<int> frames;
    } events[] = {{"spitterattackloop", {4}}, {"spitterattackstart", {}}, {"hunterattack", {}}};
    for (const auto& e : events) {
        const _TBActorAnimSegment* clip = set->FindSegment(bkStringCRC(e.clip, 0));
        ASSERT_NE(clip, nullptr) << e.clip;
        EXPECT_EQ(EventFrames(head, clip, "animevent_projectilefromnode"), e.frames) << e.clip;
    }
}

}  // namespace
