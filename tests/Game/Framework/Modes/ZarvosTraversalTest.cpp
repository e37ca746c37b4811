// Zarvos Pit's traversal stretch south of the gauntlet, loaded over "S1" and
// played headless with the hero walked south along it by a pad script: the
// spikes rise and fall and hurt him once; he jumps into the bar, swings round
// it and jumps off across it; jumps against the fireman's pole, slides down
// it into the pit and drops; climbs the pit's far wall to its ledge and pulls
// up; and butt-bounces onto the bounce pad, which throws him along its
// journey into a butt bounce on the raised block. The stretch sleeps until he
// steps into the gate at its north end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Characters/GulpoStatesPoles.h"
#include "Framework/Player/SDamage.h"
#include "Framework/States/CStateManager.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Props/CPropAnimatingSpikes.h"
#include "Props/CPropBDoing.h"
#include "Props/CPropPole.h"
#include "Props/CWorldNodeSpline.h"
#include "bCollision/bSimulation/bBody.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/frRegistries.h"

namespace {

CFWorldNode* TrvMakeSpline() { return new ("File", 0, BALLOC_GAME) CWorldNodeSpline; }

// What the run notes of a frame.
struct TrvFrame {
    CState* state = nullptr;
    float at[3] = {};
    int health = 0;
    int32_t spikes = 0;
    float spikesY = 0.0f;   // the strip's body
};

struct ZarvosTraversal : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        frRegisterNodeFactory("CWorldNodeSpline", TrvMakeSpline);
        level = LoadHeroLevel("Zarvos_Pit", "", "Pit", "TrvCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        spikes = Get<CPropAnimatingSpikes>(level, "TrvSpikes");
        ASSERT_NE(spikes, nullptr);
        ASSERT_NE(spikes->fGetBody(), nullptr);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // The first frame at or after `from` in the state, -1 when none.
    int First(const CState* state, int from = 0) const
    {
        for (int i = from; i < int(run.size()); i++)
            if (run[i].state == state)
                return i;
        return -1;
    }
    // The pixel at which TrvCamera sees a point: it stands at (-100, 1900, -6100) looking at (-100, -300,
    // -7700), its forward (0, -2200, -1600) / 2720.3 = (0, -0.8087, -0.5882), its up (0, 0.5882, -0.8087) and
    // its right -x; the 60 degrees across the 4:3 view are 443 pixels for a tangent of 1 across and 517 up
    // and down from the middle (256, 224).
    static void TrvPixel(const float* p, int* x, int* y)
    {
        const float v[3] = {p[0] + 100.0f, p[1] - 1900.0f, p[2] + 6100.0f};
        const float depth = -0.8087f * v[1] - 0.5882f * v[2];
        *x = int(std::lround(256.0f + 443.0f * -v[0] / depth));
        *y = int(std::lround(224.0f - 517.0f * (0.5882f * v[1] - 0.8087f * v[2]) / depth));
    }
    static void Read(int x, int y, uint8_t* rgba) { plGXReadEFB(x, y, 1, 1, rgba); }
    static int Sum(const uint8_t* rgba) { return rgba[0] + rgba[1] + rgba[2]; }
    // Every stored picture, through TrvPixel: the far floor's far edge at (-300, 0, -8800) is seen at (284.4,
    // 47.6), nothing drawn above it at (284, 42); across z -7000 the near floor runs from x 200 at column 191.7
    // to x -400 at 320.3 (row 321.5), nothing east of it at (186, 322). The floors' tops face up, away from the
    // sun: each is lit by the level's ambient (40, 36, 44) / 128 of its box's colour, and faintly by the Pit's
    // lamp (160, 170, 255) at (0, 500, -400), some 7,000 away: n.l / (0.002 d) of the lamp's colour, / 128 of
    // the box's, about a unit a channel. The far floor's (120, 130, 150) at (-300, 0, -8700), seen at (285, 58):
    // (37.5, 36.6, 51.6) and the lamp's 0.0041 (0.6, 0.7, 1.2); the near floor's (130, 120, 100) at (-250, 0,
    // -7300), at (286, 258): (40.6, 33.8, 34.4) and 0.0052 (0.9, 0.8, 1.0); the pit's floor's (90, 80, 70) at
    // (-250, -400, -7860), at (279, 211): (28.1, 22.5, 24.1) and 0.0080 (0.9, 0.9, 1.1).
    static void ExpectStretch()
    {
        const float edge[3] = {-300.0f, 0.0f, -8800.0f};
        int x = 0, y = 0;
        TrvPixel(edge, &x, &y);
        EXPECT_EQ(x, 284);
        EXPECT_EQ(y, 48);
        ExpectPixelByHand(284, 42, 0, 0, 0);
        ExpectPixelByHand(186, 322, 0, 0, 0);
        ExpectPixelByHand(285, 58, 38, 37, 53);
        ExpectPixelByHand(197, 322, 41, 35, 35);
        ExpectPixelByHand(286, 258, 41, 35, 35);
        ExpectPixelByHand(279, 211, 29, 23, 25);
    }
    // The hero drawn where TrvPixel puts the point `rise` above his placement: his light skin, brighter than
    // anything of the dim stretch (none of whose pixels sums to 150), within 6 pixels across and from 6 above
    // to `below` pixels below it.
    static void ExpectHeroDrawn(const float* at, float rise, int below)
    {
        const float body[3] = {at[0], at[1] + rise, at[2]};
        int x = 0, y = 0;
        TrvPixel(body, &x, &y);
        int brightest = 0;
        for (int dy = -6; dy <= below; dy++)
            for (int dx = -6; dx <= 6; dx++) {
                uint8_t seen[4];
                Read(x + dx, y + dy, seen);
                brightest = std::max(brightest, Sum(seen));
            }
        EXPECT_GT(brightest, 300) << x << ", " << y;
    }
    // Off the ground the hero's blob shadow, a black disc, lies straight below him on the surface under him
    // (its top at `ground`): the dark disc of the climb and journey pictures. Its middle, through TrvPixel,
    // is black.
    static void ExpectShadowUnder(const float* at, float ground)
    {
        const float below[3] = {at[0], ground, at[2]};
        int x = 0, y = 0;
        TrvPixel(below, &x, &y);
        uint8_t seen[4];
        Read(x, y, seen);
        EXPECT_EQ(Sum(seen), 0) << x << ", " << y;
    }
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("traversal/") + stored, 2);
        ExpectStretch();
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CPropAnimatingSpikes* spikes = nullptr;
    std::vector<TrvFrame> run;
};

// The stretch's nodes with a look: each waits hidden and disabled until the hero steps into the gate
// (x -400 to 200, z -6400 to -6200), so that nothing of it runs, draws or takes a number of the shared
// random sequence before he comes to it.
TEST_F(ZarvosTraversal, TheStretchSleepsUntilTheHeroStepsIntoItsGate)
{
    const char* const sleepers[] = {"TrvFloor", "TrvPitFloor", "TrvWallLook", "TrvSpikes",
                                    "TrvBar",   "TrvPole",     "TrvPad",      "TrvBlock"};
    const auto expectAwake = [&](bool awake) {
        for (const char* name : sleepers) {
            auto* node = Get<CFWorldNode>(level, name);
            ASSERT_NE(node, nullptr) << name;
            EXPECT_EQ(bool(node->fFlags & FWORLDNODE_ENABLED), awake) << name;
            EXPECT_EQ(bool(node->fFlags & FWORLDNODE_SHOWN), awake) << name;
        }
    };
    // On the gauntlet's floor 200 short of the gate (put down there, he drifts some 70 south as he settles);
    // then just inside the gate's south-east corner.
    PlaceStanding(hero, -100.0f, -6000.0f);
    PadFramesThrough(camera->fCamera, 20);
    ASSERT_GT(hero->fTransform->fPosition[2], -6200.0f);
    expectAwake(false);
    PlaceStanding(hero, 190.0f, -6395.0f);
    PadFramesThrough(camera->fCamera, 1);
    expectAwake(true);
}

TEST_F(ZarvosTraversal, TheHeroTakesEachPropOfTheStretchInTurn)
{
    // Put down inside the gate, he wakes the stretch in the first frame.
    PlaceStanding(hero, -100.0f, -6350.0f);
    PlayPadFile("traversal/stretch.pad");
    const int health = game->m_player.Health();
    auto* poleJump = static_cast<CGulpoStatePoleJump*>(hero->m_pStatePoleJump);
    float jumpDir[4] = {};
    std::vector<std::string> shots;
    for (int frame = 0; frame < 900; frame++) {
        PadFramesThrough(camera->fCamera, 1);
        TrvFrame f;
        f.state = hero->m_pStateManager->CurrentState();
        for (int k = 0; k < 3; k++)
            f.at[k] = hero->fTransform->fPosition[k];
        f.health = game->m_player.Health();
        f.spikes = spikes->m_state;
        float body[4];
        bcBodyGetPosition(spikes->fGetBody(), body, BBODYPOSREF_ORIGIN);
        f.spikesY = body[1];
        if (f.state == poleJump && First(poleJump) < 0)
            bmVectorCopy(jumpDir, poleJump->m_jumpDir);
        run.push_back(f);

        // The stored pictures, at fixed times into the moves they show.
        const int swing = First(hero->m_pStatePoleSwing), slide = First(hero->m_pStatePoleSlide);
        const int climb = First(hero->m_pStateClimbShuffle), journey = First(hero->m_pStateBDoingJourney);
        // On the bar, half a turn into his spin (0.2 radians a frame), he hangs head down from it: his placement
        // the bar at (-100, 220, -6800), seen at (256, 347), his body below it; hurt by the spikes, he flickers,
        // drawn on this frame and hidden on the one before. Elsewhere his body's middle is 40 above his feet.
        const struct {
            int first, after;
            const char* picture;
            float rise;
            int below;
            float ground;   // under him, where his shadow lies; 1 where it is not looked at
        } shootings[] = {{swing, 16, "swing.png", 0.0f, 40, 1.0f},
                         {slide, 30, "slide.png", 40.0f, 6, 1.0f},
                         {climb, 120, "climb.png", 40.0f, 6, -400.0f},
                         {journey, 30, "journey.png", 40.0f, 6, 0.0f}};
        for (const auto& s : shootings)
            if (s.first >= 0 && frame == s.first + s.after) {
                SCOPED_TRACE(s.picture);
                Shoot(s.picture);
                ExpectHeroDrawn(f.at, s.rise, s.below);
                if (s.ground < 1.0f)
                    ExpectShadowUnder(f.at, s.ground);
                shots.push_back(s.picture);
            }
    }
    EXPECT_EQ(shots.size(), 4u);

    // The spikes: placed extended, they run their 3 s cycle throughout, the strip's body travelling the 60 of
    // its clips' root motion between out and in.
    std::vector<int32_t> cycle;
    float lowest = 1e9f, highest = -1e9f;
    for (const TrvFrame& f : run) {
        if (cycle.empty() || cycle.back() != f.spikes)
            cycle.push_back(f.spikes);
        lowest = std::fmin(lowest, f.spikesY);
        highest = std::fmax(highest, f.spikesY);
    }
    ASSERT_GE(cycle.size(), 8u);
    for (size_t i = 1; i < cycle.size(); i++)
        EXPECT_EQ(cycle[i], (cycle[i - 1] + 1) % 4) << "extending, extended, retracting, retracted, in turn";
    EXPECT_NEAR(highest - lowest, 60.0f, 1.0f);

    // Hurt once, by the spikes' amount, as he runs into the strip while it is not retracted.
    int hurt = -1;
    for (size_t i = 1; i < run.size(); i++)
        if (run[i].health != run[i - 1].health) {
            ASSERT_EQ(hurt, -1) << "hurt again at " << i;
            hurt = int(i);
        }
    ASSERT_GT(hurt, 0);
    EXPECT_EQ(run[hurt].health, health - SDamage::GetDamage(DAMAGEDBY_SPIKES));
    EXPECT_NE(run[hurt].spikes, SPIKES_RETRACTED);
    EXPECT_NEAR(run[hurt].at[2], -6500.0f, 20.0f + 40.0f + 10.0f) << "against the strip (40 deep) at z -6500";

    // The moves in their order.
    const int swing = First(hero->m_pStatePoleSwing);
    const int jumpOff = First(poleJump, swing);
    const int slide = First(hero->m_pStatePoleSlide, jumpOff);
    const int drop = First(hero->m_pStateFiremanPoleDrop, slide);
    const int grab = First(hero->m_pStateClimbBreathe, drop);
    const int climb = First(hero->m_pStateClimbShuffle, grab);
    const int ledge = First(hero->m_pStateLedgeGrab, climb);
    const int launch = First(hero->m_pStateBDoingJump, ledge);
    const int journey = First(hero->m_pStateBDoingJourney, launch);
    const int bounce = First(hero->m_pStateButtBounce, journey);
    for (int at : {swing, jumpOff, slide, drop, grab, climb, ledge, launch, journey, bounce})
        ASSERT_GT(at, hurt);

    // The bar (along +x from x -250, 220 up) takes him 150 along it, at its height; he jumps off across it
    // (the stick pushed south, across the bar), and lands beyond it on the near floor before the pit.
    EXPECT_NEAR(run[swing + 10].at[0], -100.0f, 6.0f);
    EXPECT_NEAR(run[swing + 10].at[1], 220.0f, 15.0f);
    EXPECT_NEAR(jumpDir[2], -1.0f, 1e-4f);
    EXPECT_NEAR(jumpDir[0], 0.0f, 1e-4f);
    EXPECT_LT(run[slide - 20].at[2], -7300.0f) << "carried across";
    // The pole (x -100, z -7600, from the pit's floor at -400 up to 200): he slides down it and lets go
    // below 200 above its foot.
    for (int i = slide + 2; i < drop; i++)
        EXPECT_LE(run[i].at[1], run[i - 1].at[1]) << "down the pole at " << i;
    EXPECT_LT(run[drop].at[1], -200.0f);
    EXPECT_GT(run[drop].at[1], -260.0f);
    // The wall: from the pit's floor up its face (z -7900) to the ledge, and over it onto the far floor. He
    // climbs held 49 out from the contact the wall test found, which lies within a few of the face by where
    // his grab met it, and keeps that distance all the way up.
    EXPECT_NEAR(run[grab].at[1], -400.0f, 10.0f);
    EXPECT_NEAR(run[climb + 100].at[2], -7851.0f, 8.0f);
    EXPECT_NEAR(run[climb + 100].at[2], run[climb + 20].at[2], 0.5f);
    EXPECT_GT(run[ledge].at[1], -80.0f);
    EXPECT_LT(run[launch - 1].at[2], -7900.0f);
    EXPECT_NEAR(run[launch - 1].at[1], 0.0f, 30.0f) << "off the far floor's top";
    // The pad (x -40, z -8260) throws him along its journey to the raised block's middle (x -40, z -8600,
    // its top at 100), where he butt-bounces.
    float top = -1e9f;
    for (int i = journey; i < bounce; i++)
        top = std::fmax(top, run[i].at[1]);
    EXPECT_GT(top, 250.0f) << "the arch rises to 265 above the floor";
    EXPECT_NEAR(run[bounce].at[0], -40.0f, 5.0f);
    EXPECT_NEAR(run[bounce].at[2], -8600.0f, 100.0f);
    float landed = 1e9f;
    for (int i = bounce; i < bounce + 5; i++)
        landed = std::fmin(landed, run[i].at[1]);
    EXPECT_NEAR(landed, 100.0f, 10.0f) << "on the block's top";
}

}   // namespace
