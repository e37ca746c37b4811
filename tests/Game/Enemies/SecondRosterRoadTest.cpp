// The demo disc's play level "levels\demo\roster2play", loaded over the
// static world "S1" and played headless with the hero walked by a pad
// script: the crumpet monster charges him and skids at its yard's edge, the
// ancient defender wakes and drops from its pillar, the henchman punches in
// combination, and once the portal opens a spectral hunter rides out, turns
// blue after the classic pellet, flees, is eaten and its eyes go home.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Enemies/CAIBase.h"
#include "Enemies/CAncientDefender.h"
#include "Enemies/CCrumpetMonster.h"
#include "Enemies/CHenchman.h"
#include "Enemies/CSpectralEffect.h"
#include "Enemies/CSpectralHunter.h"
#include "Enemies/CSpectralHunterStates.h"
#include "Framework/Props/CPropAttachment.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"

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
    // A pixel of the hunter's particle body: its blue 120 at alpha 128 and the faint additive glow (0, 16, 32)
    // over the floor's green or the far wall's black; neither the floor nor black.
    static void ExpectSpectralBlue(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        EXPECT_GT(rgba[2], 80) << x << ", " << y;
        EXPECT_GT(rgba[2], 3 * rgba[0]) << x << ", " << y;
        EXPECT_GT(rgba[2], 3 * rgba[1]) << x << ", " << y;
    }
    // The open portal's disc at the far wall: its centre (1000, 150, 1990) is seen at (330, 113), above the
    // floor's far edge (row 124), where the closed wall is black.
    static void ExpectPortalOpen()
    {
        uint8_t rgba[4];
        plGXReadEFB(330, 113, 1, 1, rgba);
        EXPECT_GT(rgba[0] + rgba[1] + rgba[2], 60) << "the portal is drawn";
    }
    // The creature's eyes, a flat card on its head whose whites have a back as well, so that they show from
    // either side: the whites (242, 247, 255) under its light a neutral grey (about (56, 56, 60) as drawn),
    // neither the body's blue nor the floor's green nor black. Each white's centre, 9 to either side of the
    // card's middle, is projected by the road's camera; at the creature's 5000 or so from it a white covers
    // about two pixels, so the grey is looked for within one pixel of each centre.
    static void ExpectEyesAt(CFWorldNode* eyes)
    {
        float m[4][4];
        eyes->GetSafeTransform()->GetMatrix(m);
        for (float side : {-9.0f, 9.0f}) {
            const float centre[3] = {m[3][0] + side * m[0][0], m[3][1] + side * m[0][1], m[3][2] + side * m[0][2]};
            int x = 0, y = 0;
            RoadPixel(centre, &x, &y);
            bool grey = false;
            for (int dy = -1; dy <= 1 && !grey; dy++)
                for (int dx = -1; dx <= 1 && !grey; dx++) {
                    uint8_t rgba[4];
                    plGXReadEFB(x + dx, y + dy, 1, 1, rgba);
                    const int r = rgba[0], g = rgba[1], b = rgba[2];
                    grey = r >= 40 && r <= 130 && std::abs(r - g) <= 4 && b >= g && b - r <= 8;
                }
            EXPECT_TRUE(grey) << "the white " << side << " to the side, seen at " << x << ", " << y;
        }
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
    auto* hunter = Pooled<CSpectralHunter>(ENEMYTYPE_SPECTRAL_HUNTER);
    ASSERT_NE(hunter, nullptr);
    CFWorldNode* const tunnel = level->FindNode("Tunnel", nullptr, 1);
    ASSERT_NE(tunnel, nullptr);
    auto* blue = static_cast<CAISpectralHunterBlueState*>(hunter->m_pBlueState);
    FirstFrame portalOpens, rides, rodeOut, hunts, turnsBlue, eaten, leavesPlay;
    float fleeStart = 0.0f, fleeFarthest = 0.0f;
    int homeUpdates = 0, scoreAtPellet = -1, scoreAtBlue = -1;
    float lastHomeward[4] = {}, homePoint[4] = {};
    PlayPadFile("roster2play/walk.pad");
    for (int frame = 1; frame <= 2400; frame++) {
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
        // The spectral hunter: the portal switched on as he walks into its box, the ride out of the tunnel,
        // the chase, the blue state after the classic pellet, the flight, the eating and the way home.
        const float* hunterAt = hunter->fTransform->fPosition;
        const bool live = hunter->m_poolState == ENEMYPOOL_ACTIVE;
        portalOpens.Note((tunnel->fFlags & FWORLDNODE_ENABLED) != 0, frame);
        rides.Note(live && hunter->m_insidePortal == 1, frame);
        rodeOut.Note(rides.frame > 0 && live && !hunter->m_insidePortal, frame);
        hunts.Note(live && hunter->InState(hunter->m_pChaseState), frame);
        if (scoreAtPellet < 0 && hero->m_pillType == 0)
            scoreAtPellet = game->m_player.Score();
        if (turnsBlue.frame < 0 && hunter->InState(blue)) {
            fleeStart = Flat(hunterAt, heroAt);
            scoreAtBlue = game->m_player.Score();
        }
        turnsBlue.Note(hunter->InState(blue) && blue->m_subState == SPECTRALBLUE_FLEEING, frame);
        if (turnsBlue.frame > 0 && eaten.frame < 0)
            fleeFarthest = std::max(fleeFarthest, Flat(hunterAt, heroAt));
        eaten.Note(live && hunter->InState(blue) && blue->m_subState == SPECTRALBLUE_GOINGHOME, frame);
        if (live && hunter->InState(blue) && blue->m_subState == SPECTRALBLUE_GOINGHOME) {
            homeUpdates = std::max(homeUpdates, int(blue->m_goingHomeCount));
            bmVectorCopy(lastHomeward, hunterAt);
            bmVectorCopy(homePoint, blue->m_homePoint);
        }
        leavesPlay.Note(eaten.frame > 0 && !live, frame);

        if (frame == skids.frame) {
            // The monster skids at its yard's edge, the hero beside its path.
            Shoot("charge.png");
            ExpectRoad();
            ExpectPixelByHand(330, 113, 0, 0, 0);   // the portal still closed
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
            // The henchman's third punch, its right elbow out: his chest, 80 above his feet at
            // (-1423.4, -4.4, 1228.9), seen at (139, 149) (his punch's trail crosses his body lower down).
            Shoot("henchman.png");
            ExpectRoad();
            ExpectBodyAt(henchman->fTransform->fPosition, 80.0f);
        }
        if (frame == rodeOut.frame) {
            // The hunter leaves the open portal's mouth in the far wall, its particle body glowing.
            Shoot("portal.png");
            ExpectRoad();
            ExpectPortalOpen();
            // Its particle body in the hunter's colours rising out of the mouth, drawn where the creature is
            // now that it is out of the portal: the creature, just behind the wall at (1001, 151, 2085), is
            // seen at (329, 109) in the disc, and its body rises above it to (330, 96), where the far wall is
            // black.
            ExpectSpectralBlue(330, 96);
            // Its eyes on its head, facing the camera as it comes out: at (330, 93), just above its body's
            // blue.
            ExpectEyesAt(hunter->EyeAttachment());
        }
        if (turnsBlue.frame > 0 && frame == turnsBlue.frame + 20) {
            // The hunter, blue, flees from the hero, who has eaten the classic pellet; the portal stays open.
            Shoot("blue.png");
            ExpectRoad();
            ExpectPortalOpen();
            // Its particle body has left the portal's mouth with it: (330, 96), above the open disc, shows the
            // far wall's black again, and the body is drawn where the creature is, 150 above its root (at
            // (-80, -69, 1033) this frame: seen at (249, 158)).
            ExpectPixelByHand(330, 96, 0, 0, 0);
            const float* at = hunter->fTransform->fPosition;
            const float chest[3] = {at[0], at[1] + 150.0f, at[2]};
            int x = 0, y = 0;
            RoadPixel(chest, &x, &y);
            ExpectSpectralBlue(x, y);
            // Its eyes over the blue of its head, at (249, 149), their whites at (248, 148) and (250, 148).
            ExpectEyesAt(hunter->EyeAttachment());
        }
        // While it stands where it was eaten its eyes' card is turned nearly edge-on to the camera, the whites
        // under a pixel wide and half a pixel apart, so they may miss every pixel; once the eating's freeze is
        // over it runs home and the card turns across the view.
        if (eaten.frame > 0 && frame == eaten.frame + 40) {
            // Only its eyes are left: the particle body at alpha 0, the calm eyes' mesh; the portal stays open.
            Shoot("eyes.png");
            ExpectRoad();
            ExpectPortalOpen();
            EXPECT_EQ(hunter->m_pSpectralEffect->m_currentColours[3], 0);
            EXPECT_EQ(hunter->EyeAttachment()->fActorResource->fLevelCrcs[0], bkStringCRC("specenemy_eyes", 0));
            // It runs at (1607, -74, 1716) this frame; its eyes, 193 up its bones times its scale 1.295 and drawn
            // at the step it is taking, at (1609, 176, 1722) are seen at (380, 120), above the floor's far edge
            // (row 124), where nothing else is drawn: their whites at (379, 119) and (381, 119), 8 to their
            // right is black.
            ExpectEyesAt(hunter->EyeAttachment());
            ExpectPixelByHand(388, 120, 0, 0, 0);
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
    // The portal opens as he walks into its box (x from -300 on his way east along z = 1063); the hunter
    // rides out of its tunnel at once, inside its vortex for 2.5 s less the last 100 of the tunnel, with its
    // particle body in the hunter's colours and its eyes, and chases him.
    ASSERT_GT(portalOpens.frame, 900);
    EXPECT_LE(rides.frame, portalOpens.frame + 2);
    ASSERT_GT(rodeOut.frame, rides.frame);
    EXPECT_NEAR(rodeOut.frame - rides.frame, 150 - 6, 8);
    ASSERT_GT(hunts.frame, rodeOut.frame);
    ASSERT_NE(hunter->m_pSpectralEffect, nullptr);
    ASSERT_NE(hunter->EyeAttachment(), nullptr) << "the eyes copied from the level's own manager";
    // The classic pellet (50) turns it blue: it flees, farther from him than where it turned.
    EXPECT_EQ(scoreAtPellet, 50);
    ASSERT_GT(turnsBlue.frame, hunts.frame);
    EXPECT_GT(fleeFarthest, fleeStart + 100.0f);
    // He corners it and eats it: the first ghost of a chain scores 200; only its eyes go home, steering to
    // the home point (within 100 of it) well before their 360 updates are up, and it leaves play there (as
    // eyes, then angry again for its next spawn).
    ASSERT_GT(eaten.frame, turnsBlue.frame);
    EXPECT_EQ(scoreAtBlue, 50);
    EXPECT_EQ(game->m_player.Score(), 250);
    ASSERT_GT(leavesPlay.frame, eaten.frame);
    EXPECT_LT(homeUpdates, 360) << "home before the limit";
    EXPECT_LT(Flat(lastHomeward, homePoint), 100.0f + 10.0f) << "the last step ends within 100 of home";
    EXPECT_LE(leavesPlay.frame - eaten.frame, 361 + 30) << "the eating's freeze and the limit";
}

}  // namespace
