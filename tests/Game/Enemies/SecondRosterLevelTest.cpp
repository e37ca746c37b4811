// The demo disc's fixture level "levels\demo\roster2", loaded over the static
// world "S1": the masters of the crumpet monster, the lummox, the ancient
// defender and the henchman each fill their pool with enemies wearing the
// actors built from glTF, with the clips their classes play, the nodes they
// name and the events their attacks and the lummox's gun fire from.
#include <gtest/gtest.h>

#include <vector>

#include "Enemies/CAIBase.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"

namespace {

struct SecondRoster : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("roster2", "Yard", "FixtureCamera");
    }
};

TEST_F(SecondRoster, TheEnemiesWearTheirActorsWithTheClipsAndNodesTheirClassesName)
{
    Frames(1);
    struct Case {
        EEnemyType type;
        std::vector<const char*> clips;
        std::vector<const char*> nodes;
    };
    const Case cases[] = {
        {ENEMYTYPE_CRUMPET_T1,
         {"breathe", "idle", "idle1", "idle2", "idlelookaround", "walk", "run", "attack1", "sidestepleft",
          "sidestepright", "chargestart1", "chargerun1", "chargeskid", "chargeattack1", "dodgeback", "jumplaunch",
          "jumpland", "climb", "climboff", "gethit", "gethitbuttbounce", "death", "deathbuttbounce", "bowledover"},
         {"rwrist", "lwrist", "neck"}},
        {ENEMYTYPE_VIDOVI_T1,
         {"breathe", "idle", "walk", "run", "runattack", "attack1", "shoot", "shooleft", "shooright", "turnleft",
          "turnright", "sidestepleft", "sidestepright", "anger", "vulnerable", "vulnerable_end", "entrancefloor",
          "entrancewall", "gethit", "death"},
         {"gun", "spine1", "rwrist", "lwrist"}},
        {ENEMYTYPE_ANCIENTDEFENDER,
         {"awake", "walljumplaunch", "walljumpland", "alert", "alertbreathe", "alertrun", "walk", "attack1",
          "sidestepleft", "sidestepright", "stunned", "stunnedgethit", "stunnedrecover", "gethit", "death",
          "deathbuttbounce"},
         {"sting"}},
        {ENEMYTYPE_HENCHMAN,
         {"breathe", "idle", "walk", "run", "runattack", "punch1", "punch1end", "punch2", "punch2end", "punch3",
          "sidestepleft", "sidestepright", "possessed", "dispossessed", "groggy", "gethit", "gethitbuttbounce",
          "death", "deathbuttbounce"},
         {"relbow", "lelbow"}},
    };
    for (const Case& c : cases) {
        CAIBase* enemy = Pooled(c.type);
        ASSERT_NE(enemy, nullptr) << c.type;
        CFAnimationResource* set = Clips(enemy);
        ASSERT_TRUE(set && set->fSet) << "the set of enemy type " << c.type << " is loaded";
        for (const char* clip : c.clips)
            EXPECT_NE(set->FindSegment(bkStringCRC(clip, 0)), nullptr) << c.type << " " << clip;
        for (const char* node : c.nodes)
            EXPECT_NE(enemy->fActorResource->FindNode(bkStringCRC(node, 0)), nullptr) << c.type << " " << node;
    }
}

TEST_F(SecondRoster, AttacksAndTheLummoxGunFireTheirEventsInsideTheirClips)
{
    Frames(1);
    // Each event on the set's node, with its data word "1", at its frame of the clip that fires it.
    struct Case {
        EEnemyType type;
        const char* node;
        const char* clip;
        const char* event;
        int frame;   // into the clip
        int count;   // of that event on the node within the clip
    };
    const Case cases[] = {
        {ENEMYTYPE_VIDOVI_T1, "gun", "shoot", "animevent_firescruttergun", 4, 1},
        {ENEMYTYPE_VIDOVI_T1, "rwrist", "attack1", "animevent_attackstart", 4, 1},
        {ENEMYTYPE_CRUMPET_T1, "rwrist", "chargeattack1", "animevent_attackend", 14, 1},
        {ENEMYTYPE_ANCIENTDEFENDER, "sting", "attack1", "animevent_attackstart", 4, 1},
        {ENEMYTYPE_HENCHMAN, "lelbow", "punch2", "animevent_attackstart", 4, 1},
        {ENEMYTYPE_HENCHMAN, "lelbow", "punch1", "animevent_attackstart", 4, 0},
    };
    for (const Case& c : cases) {
        CAIBase* enemy = Pooled(c.type);
        ASSERT_NE(enemy, nullptr) << c.type;
        CFAnimationResource* set = Clips(enemy);
        ASSERT_TRUE(set && set->fSet) << c.type;
        const _TBActorNode* node = SetNode(set, c.node);
        ASSERT_NE(node, nullptr) << c.type << " " << c.node;
        const _TBActorAnimSegment* clip = set->FindSegment(bkStringCRC(c.clip, 0));
        ASSERT_NE(clip, nullptr) << c.clip;
        const std::vector<int> frames = EventFrames(node, clip, c.event);
        for (int frame : frames)
            EXPECT_EQ(frame, c.frame) << c.clip << " " << c.event << " (-1: not the data word 1)";
        EXPECT_EQ(int(frames.size()), c.count) << c.type << " " << c.clip << " " << c.event;
    }
}

}  // namespace
