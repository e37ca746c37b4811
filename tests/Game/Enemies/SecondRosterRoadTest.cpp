// The demo disc's play level "levels\demo\roster2play", loaded over the
// static world "S1" and played headless with the hero walked by a pad
// script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CAncientDefender.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CHenchman.h"
#include "Enemies/CSpectralHunter.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bKernel/bString.h"

namespace {

struct SecondRosterRoad : RosterLevelEnv {
    void SetUp() override
    {
        RosterLevelEnv::SetUp();
        LoadRoster("roster2play", "Road", "RoadCamera");
    }
    // One frame drawn through the road's camera, checked against the stored picture under roster2play/.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("roster2play/") + stored, 2);
    }
    // Pixels worked out by hand through the road's camera (RoadPixel); the ambient of 60 alone lights a face
    // at 60 / 128 of its colour:
    //   - row 124 the floor's far edge (z = 2000): above it nothing, (256, 100) black;
    //   - (150, 380) the floor at (-749, 0, -1613), (90, 150, 80) -> (42, 70, 38);
    //   - (110, 195) the landing stone's top at (-1580, 10, 450), (110, 90, 130) -> (52, 42, 61);
    //   - (85, 185) the pillar's near face at (-1800, 150, 399), (150, 110, 80) -> (70, 52, 38).
    static void ExpectRoad()
    {
        ExpectPixelByHand(256, 100, 0, 0, 0);
        ExpectPixelByHand(150, 380, 42, 70, 38);
    }
    // An enemy's body, `rise` above its feet, projected by the road's camera: its dark reddish brown (the
    // crumpet monster's (140, 102, 64), the henchman's (153, 89, 89), darkened by the lighting; the exact
    // shade is the lighting's), neither the floor's green nor black.
    static void ExpectBodyAt(const float* feet, float rise)
    {
        const float body[3] = {feet[0], feet[1] + rise, feet[2]};
        int x = 0, y = 0;
        RoadPixel(body, &x, &y);
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        EXPECT_GT(rgba[0], 20) << x << ", " << y;
        EXPECT_GT(rgba[0], rgba[1]) << x << ", " << y;
        EXPECT_GT(rgba[0], rgba[2]) << x << ", " << y;
    }
    int henchmanPicture = -1;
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

TEST_F(SecondRosterRoad, TheHeroMeetsEachEnemyInTurn)
{
    auto* crumpet = Pooled<CCrumpetMonster>(ENEMYTYPE_CRUMPET_T2);
    auto* defender = Pooled<CAncientDefender>(ENEMYTYPE_ANCIENTDEFENDER);
    auto* henchman = Pooled<CHenchman>(ENEMYTYPE_HENCHMAN);
    ASSERT_TRUE(crumpet && defender && henchman);
    auto* charge = static_cast<CAICrumpetMonsterAttackState*>(crumpet->m_pAttackState);
    auto* combination = static_cast<CAIHenchmanAttackState*>(henchman->m_pAttackState);
    CAIState* const dormant = defender->m_startStates[1];

    FirstFrame chases, runs, skids, turnsAbout, wakes, falls, lands, defenderChases, henchmanAttacks;
    float skidZ = 0.0f, skidFromHero = 0.0f, wakeDistance = 0.0f, landedAt = 0.0f;
    std::vector<int> punches;
    PlayPadFile("roster2play/walk.pad");
    for (int frame = 1; frame <= 1000; frame++) {
        Frames(1);
        const float* heroAt = hero->fTransform->fPosition;
        const float* crumpetAt = crumpet->fTransform->fPosition;
        const float* defenderAt = defender->fTransform->fPosition;
        // The crumpet monster: its chase as he walks into its yard, its charge's run at him, the skid at the
        // yard's edge and the about-turn.
        chases.Note(crumpet->InState(crumpet->m_pChaseState), frame);
        const bool charging = crumpet->InState(charge) && charge->m_mode == CRUMPETATTACK_CHARGE;
        runs.Note(charging && charge->m_chargeStep == CRUMPETCHARGE_RUN, frame);
        if (skids.frame < 0 && charging && charge->m_chargeStep == CRUMPETCHARGE_SKID) {
            skidZ = crumpetAt[2];
            skidFromHero = Flat(crumpetAt, heroAt);
        }
        skids.Note(charging && charge->m_chargeStep == CRUMPETCHARGE_SKID, frame);
        turnsAbout.Note(charging && charge->m_chargeStep == CRUMPETCHARGE_ABOUTTURN, frame);
        // The defender: dormant on the pillar's face until he is near, its fall, its landing on the stone.
        if (wakes.frame < 0 && defender->IsAnimPlaying(bkStringCRC("awake", 0)))
            wakeDistance = Flat(defenderAt, heroAt);
        wakes.Note(defender->InState(dormant) && defender->IsAnimPlaying(bkStringCRC("awake", 0)), frame);
        falls.Note(defender->InState(dormant) && defenderAt[1] < 200.0f, frame);
        if (lands.frame < 0 && defender->IsAnimPlaying(bkStringCRC("walljumpland", 0)))
            landedAt = defenderAt[1];
        lands.Note(defender->IsAnimPlaying(bkStringCRC("walljumpland", 0)), frame);
        defenderChases.Note(defender->InState(defender->m_pChaseState), frame);
        // The henchman: each punch of his combination as it starts.
        henchmanAttacks.Note(henchman->InState(combination), frame);
        if (henchman->InState(combination) && combination->m_moveKind == HENCHMANMOVE_PUNCH &&
            (punches.empty() || punches.back() != combination->m_punchIndex))
            punches.push_back(combination->m_punchIndex);

        if (frame == skids.frame) {
            // The monster skids at its yard's edge, the hero beside its path.
            Shoot("charge.png");
            ExpectRoad();
            ExpectBodyAt(crumpetAt, 45.0f);
        }
        if (frame == lands.frame) {
            // The defender lands on the stone at the pillar's foot.
            Shoot("defender.png");
            ExpectRoad();
            ExpectPixelByHand(110, 195, 52, 42, 61);
            ExpectPixelByHand(85, 185, 70, 52, 38);
        }
        if (henchmanAttacks.frame > 0 && punches.size() == 3 && combination->m_punchIndex == 4 &&
            henchmanPicture < 0)
            henchmanPicture = frame + 8;
        if (frame == henchmanPicture) {
            // The henchman's third punch, its right elbow out.
            Shoot("henchman.png");
            ExpectRoad();
            ExpectBodyAt(henchman->fTransform->fPosition, 45.0f);
        }
    }
    // The type-13 monster chases him once he is in its yard and charges (he is more than 400 away and on
    // screen); its run does not turn (its class's charge turn rate is 0), so as he walks aside it runs past
    // him and skids where its probe, 200 ahead, leaves the yard (z = -1000), then turns about.
    EXPECT_EQ(crumpet->m_enemyType, ENEMYTYPE_CRUMPET_T2);
    ASSERT_GT(chases.frame, 100);
    ASSERT_GT(runs.frame, chases.frame);
    ASSERT_GT(skids.frame, runs.frame);
    EXPECT_LT(skids.frame - runs.frame, 120) << "before the run's 2 s are up";
    EXPECT_NEAR(skidZ, -800.0f, 40.0f);
    EXPECT_GT(skidFromHero, 150.0f) << "the run missed him";
    EXPECT_GT(turnsAbout.frame, skids.frame);
    // The defender wakes once he is within its class's 500 (at any height: it hangs 210 up), falls, lands
    // on the stone (its top at 10) and chases him.
    ASSERT_GT(wakes.frame, 370);
    EXPECT_LT(wakeDistance, 500.0f);
    EXPECT_GT(wakeDistance, 450.0f);
    ASSERT_GT(falls.frame, wakes.frame);
    ASSERT_GT(lands.frame, falls.frame);
    EXPECT_NEAR(landedAt, 10.0f, 5.0f);
    EXPECT_GT(defenderChases.frame, lands.frame);
    // The henchman attacks him in his yard with the combination's punches 1, 2 and 3 (rows 0, 2 and 4).
    ASSERT_GT(henchmanAttacks.frame, 700);
    ASSERT_GE(punches.size(), 3u);
    EXPECT_EQ(std::vector<int>(punches.begin(), punches.begin() + 3), (std::vector<int>{0, 2, 4}));
    EXPECT_GT(henchmanPicture, 0);
}

}  // namespace
