// The ghosts' level played by its pad script (tests/data/ghosts/play.pad), in
// one run whose record the checks share: the hero calls the orange ghost from
// its switch, which hangs from the plateau, drops, boos three times over the
// three boo effects in turn (each going off where the ghost wears it, its
// discs drawn there, the first shot close up), charges in its fountain,
// uber-boos and goes in the suck-down's glows; then the pink ghost, which
// drains both fountains into the puzzle's slots, makes the ghostly platforms
// over the gap real one after the other, crosses and possesses the henchman;
// the playable henchman punches his combination, raises the henchman switch
// and lets go; the pink ghost goes and the hero runs over the gap on the
// platforms made real. Three pictures are checked by pixels worked out by
// hand, each drawn twice to the same bytes. The static world's boos and the
// orange ghost's copies of its boo leave the program's random sequence where
// it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cameras/FP_CCameraManager.h"
#include "Characters/CPropDorran.h"
#include "Characters/CPropGulpo.h"
#include "Characters/CPropHenchMan.h"
#include "Characters/CPropMoxa.h"
#include "Dialogue/CGhostAttachmentManager.h"
#include "Effects/CBooEffect.h"
#include "Effects/CEffectManager.h"
#include "Enemies/CEnemyManager.h"
#include "Enemies/CHenchman.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Props/CGhostObject.h"
#include "Framework/Util/CLoopArray.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Platform/plGraphics.h"
#include "Platform/plVideo.h"
#include "Framework/Player/SDamage.h"
#include "Props/CCollectible.h"
#include "Props/CPropEnergyFountain.h"
#include "Props/CPropSwitch.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "bKernel/bString.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeEffect.h"
#include "frRuntime/CFWorldNodeRoom.h"

namespace {

struct GhostsLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("ghosts", "levels\\demo", "Room", "RoomCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        game->m_controllers.Enable(true);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    void Frames(int frames) { PadFramesThrough(camera->fCamera, frames); }
    // One frame drawn through the camera with the worlds' updates held (the static world, the level and the
    // ghosts' assets are world modes of one class), so that drawing moves nothing: the level's view context
    // looks through the camera for the frame.
    void DrawHeld(CFCamera* through)
    {
        const uint32_t held = feModeStack->fSuppressionMask;
        CFCameraContext* const context = level->fCameraContext;
        CFCamera* const active = context ? context->fActiveCamera : nullptr;
        if (context)
            context->fActiveCamera = through;
        feModeStack->fSuppressionMask |= level->fSuppressionClass;
        DrawThrough(through);
        feModeStack->fSuppressionMask = held;
        if (context)
            context->fActiveCamera = active;
    }
    // The frame drawn twice through the camera, the same bytes each time, and checked against the stored
    // picture under ghosts/.
    void ShootThrough(CFCamera* through, const char* stored)
    {
        std::vector<uint8_t> first(512 * 448 * 4), second(first.size());
        DrawHeld(through);
        plGXReadEFB(0, 0, 512, 448, first.data());
        DrawHeld(through);
        plGXReadEFB(0, 0, 512, 448, second.data());
        int changed = 0;
        for (size_t i = 0; i < first.size(); i++)
            changed += first[i] != second[i];
        EXPECT_EQ(changed, 0) << stored << ": channel values that a second draw of the frame changed";
        bCheckPicture(std::string("ghosts/") + stored, 2);
    }
    void Shoot(const char* stored) { ShootThrough(camera->fCamera, stored); }
    // The same through a view of the room camera's settings from the point, looking along +z tilted down by the
    // angle (radians).
    void ShootFrom(const float* from, float down, const char* stored)
    {
        CFCamera* const close = camera->fCamera->ReplicateCamera(nullptr);
        close->GetTransform()->SetPosition(from[0], from[1], from[2]);
        close->GetTransform()->SetOrientation_YXZ(-down, 0.0f, 0.0f);
        ShootThrough(close, stored);
        delete close;
    }
    // The pixel at which a view of the room camera's 60 degrees from the point, looking along +z tilted down by
    // the angle, sees a point: its forward is (0, -sin down, cos down), its up (0, cos down, sin down); a tangent
    // of 1 is 443 pixels across the 4:3 view and 517 up and down from the middle (256, 224).
    static void ViewPixel(const float* from, float down, const float* at, int* x, int* y)
    {
        const float v[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
        const float s = std::sin(down), c = std::cos(down);
        const float depth = -s * v[1] + c * v[2];
        *x = int(std::lround(256.0f + 443.0f * v[0] / depth));
        *y = int(std::lround(224.0f - 517.0f * (c * v[1] + s * v[2]) / depth));
    }
    // The room's camera stands at (0, 3200, -3400) looking at (0, 0, -200): 45 degrees down.
    static void RoomPixel(const float* at, int* x, int* y)
    {
        const float from[3] = {0.0f, 3200.0f, -3400.0f};
        ViewPixel(from, 0.78539816f, at, x, y);
    }
    // A point `rise` above a node's feet.
    static void Above(const CFWorldNode* node, float rise, float* at)
    {
        const float* feet = node->fTransform->fPosition;
        at[0] = feet[0];
        at[1] = feet[1] + rise;
        at[2] = feet[2];
    }
    // Pixels worked out by hand through the room's camera; the ambient of 60 alone lights a face at 60 / 128
    // of its colour: (158, 356) the floor at (-800, 0, -1500), (90, 150, 80) -> (42, 70, 38); (172, 284) the
    // plateau's top at (-700, 300, -1100), (120, 110, 90) -> (56, 52, 42).
    static void ExpectFloorAndPlateau()
    {
        ExpectPixelByHand(158, 356, 42, 70, 38);
        ExpectPixelByHand(172, 284, 56, 52, 42);
    }
    // A ghost's face at the pixel: its model's colour (bytes of which 128 is full) under the ghost's own ambient
    // light of 100 (199 of 255), plus its shine, a texel of the environment map (from (80, 90, 60) to
    // (200, 180, 180)) at the model's alpha of a quarter; within 4 more either way for the EFB's six bits.
    static void ExpectLitAt(int x, int y, const int model[3])
    {
        const int darkest[3] = {80, 90, 60}, brightest[3] = {200, 180, 180};
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        for (int k = 0; k < 3; k++) {
            const int lit = model[k] * 199 / 255;
            EXPECT_GE(rgba[k], lit + darkest[k] / 4 - 4) << "pixel " << x << ", " << y << " channel " << k;
            EXPECT_LE(rgba[k], lit + brightest[k] / 4 + 4) << "pixel " << x << ", " << y << " channel " << k;
        }
    }
    // A ghost's body, `rise` above its feet, through the room's camera.
    static void ExpectLit(const CFWorldNode* ghost, float rise, const int model[3])
    {
        float body[3];
        Above(ghost, rise, body);
        int x = 0, y = 0;
        RoomPixel(body, &x, &y);
        ExpectLitAt(x, y, model);
    }
    // The models' colours as bytes: the orange ghost's (0.95, 0.55, 0.15) and the pink ghost's (0.95, 0.45, 0.75).
    static constexpr int kOrange[3] = {122, 70, 19};
    static constexpr int kPink[3] = {122, 58, 96};
    // The hero calling, inside his white bubble: its middle, 40 above his feet, white.
    static void ExpectBubble(CFWorldNode* hero)
    {
        float middle[3];
        Above(hero, 40.0f, middle);
        int x = 0, y = 0;
        RoomPixel(middle, &x, &y);
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        for (int k = 0; k < 3; k++)
            EXPECT_GT(rgba[k], 240) << x << ", " << y << " channel " << k;
    }
    // The pixels of a picture (bytes R, G, B, A) within `reach` of (x, y) for which the test holds.
    template <class Test>
    static int CountNear(const uint8_t* rgba, int width, int height, int x, int y, int reach, Test test)
    {
        int count = 0;
        for (int v = std::max(0, y - reach); v <= std::min(height - 1, y + reach); v++)
            for (int u = std::max(0, x - reach); u <= std::min(width - 1, x + reach); u++)
                count += test(rgba + (v * width + u) * 4) ? 1 : 0;
        return count;
    }
    static bool NearWhite(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] > 230; }
    // The middle of the boo's oldest disc, where the cone carries it; false without a disc.
    static bool OldestDisc(const CBooEffect* boo, float* middle)
    {
        if (!boo || !boo->m_pDiscs || boo->m_pDiscs->m_count == 0)
            return false;
        const float t = static_cast<const SBooDisc*>(boo->m_pDiscs->GetOldest(0))->t;
        for (int i = 0; i < 3; i++)
            middle[i] = boo->m_effectMatrix[3][i] + t * boo->m_effectMatrix[2][i];
        return true;
    }
    // Whether the frame shown has the boo's oldest disc where the cone carries it: a pixel near white (the
    // floor there is (42, 70, 38)) within 6 of the middle's pixel.
    static bool BooDiscShown(const CBooEffect* boo)
    {
        int width = 0, height = 0, x = 0, y = 0;
        const uint8_t* shown = nullptr;
        float middle[3];
        if (!OldestDisc(boo, middle) || !plVideoLastFrame(&width, &height, &shown))
            return false;
        RoomPixel(middle, &x, &y);
        return CountNear(shown, width, height, x, y, 6, NearWhite) > 0;
    }
    // The suck-down's pale glows in the frame shown within 24 pixels of a ghost's middle (60 above its feet):
    // pixels bluer than red, green above 110 and blue above 90, as neither the floor (42, 70, 38), the ghost's
    // orange nor the boo's white discs are.
    static int SuckDownGlows(const CFWorldNode* ghost)
    {
        int width = 0, height = 0, x = 0, y = 0;
        const uint8_t* shown = nullptr;
        if (!plVideoLastFrame(&width, &height, &shown))
            return 0;
        float middle[3];
        Above(ghost, 60.0f, middle);
        RoomPixel(middle, &x, &y);
        return CountNear(shown, width, height, x, y, 24,
                         [](const uint8_t* p) { return p[2] > p[0] && p[1] > 110 && p[2] > 90; });
    }
    // The orange ghost's first boo close up, from 700 before the ghost's feet (towards -z, where the room's camera
    // stands) and 350 above them, 25 degrees down: checked against the stored picture, the ghost's body 60
    // above its feet lit as ExpectLitAt says and the boo's oldest disc near white within 8 pixels of its middle.
    void ShootBoo(const CFWorldNode* ghost, const CBooEffect* boo)
    {
        float from[3];
        Above(ghost, 350.0f, from);
        from[2] -= 700.0f;
        const float down = 25.0f * 3.14159265f / 180.0f;
        ShootFrom(from, down, "orange-boo.png");
        float body[3], middle[3];
        Above(ghost, 60.0f, body);
        int x = 0, y = 0;
        ViewPixel(from, down, body, &x, &y);
        ExpectLitAt(x, y, kOrange);
        ASSERT_TRUE(OldestDisc(boo, middle));
        ViewPixel(from, down, middle, &x, &y);
        std::vector<uint8_t> efb(512 * 448 * 4);
        plGXReadEFB(0, 0, 512, 448, efb.data());
        EXPECT_GT(CountNear(efb.data(), 512, 448, x, y, 8, NearWhite), 0) << "the disc about " << x << ", " << y;
    }
    static bool In(CPropPlayableCharacter* c, const char* state) { return c->CurrentStateCRC() == bkStringLwrCRC(state, 0); }
    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};

// What the run saw of the orange ghost.
struct OrangeRecord {
    FirstFrame pressed, called, breathes, hangs, drops, lands, charged, goes, back;
    float calledAt[3] = {}, breathesAt[3] = {}, hangsAt[3] = {};
    std::vector<CFWorldNodeEffect*> effects;   // each boo's effect, as it starts
    // Each boo's cone apex as it goes off, from the ghost's feet: its height above them and its reach across.
    std::vector<float> apexRise, apexReach;
    FirstFrame booed;        // the first boo goes off
    bool discShown = false;  // five frames on, its first disc white over the floor where the ghost sent it
    int glowsBefore = -1, glowsVanishing = -1;   // the suck-down's glows a frame before it goes and 12 frames in
    float uberAxis = 0.0f;   // the uber boo's cone axis, five frames after it goes off, as it follows the ghost
    std::vector<int> uberFrames;
    float chargeStep = 0.0f;   // the energy's rise over a frame while charging
    bool heroCallsWhileOut = true, coinsGoneWhileOut = true;
};

// What the run saw of the pink ghost and the henchman.
struct PinkRecord {
    FirstFrame pressed, called, drainsA, drainsB, platformA, platformB, possesses, rises, ends, goes, heroOver;
    float calledAt[3] = {};
    float heroLowestOverGap = 1e9f;
    std::vector<int32_t> punchKinds;   // each hit's damage kind, as it starts
    float endsAt[3] = {}, henchmanAt[3] = {}, enemyAt[3] = {};
    bool enemyShownAtEnd = false;
    bool enemyHiddenWhilePossessed = true;
};

TEST_F(GhostsLevel, TheOrangeGhostBoosAndThePinkGhostCrossesAndPossesses)
{
    auto* orange = Get<CPropDorran>(level, "Dorran");
    auto* pink = Get<CPropMoxa>(level, "Moxa");
    auto* possessed = Get<CPropHenchMan>(level, "Possessed");
    auto* puzzle = Get<CMoxaPuzzle>(level, "GhostPuzzle");
    auto* callOrange = Get<CPropSwitch>(level, "CallOrange");
    auto* callPink = Get<CPropSwitch>(level, "CallPink");
    auto* henchSwitch = Get<CPropSwitch>(level, "HenchSwitch");
    auto* fountainA = Get<CPropEnergyFountain>(level, "FountainA");
    auto* fountainB = Get<CPropEnergyFountain>(level, "FountainB");
    auto* coin = Get<CCollectible>(level, "CoinA");
    CPropObjectBase* platform[2] = {Get<CPropObjectBase>(level, "PlatformA"), Get<CPropObjectBase>(level, "PlatformB")};
    ASSERT_TRUE(orange && pink && possessed && puzzle && callOrange && callPink && henchSwitch && fountainA &&
                fountainB && coin)
        << log;
    for (CPropObjectBase* p : platform)
        ASSERT_TRUE(p && p->m_pGhostObject);
    ASSERT_NE(level->m_pHintCameraManager, nullptr);
    auto* enemy = dynamic_cast<CHenchman*>(level->m_pEnemyManager->m_pools[ENEMYTYPE_HENCHMAN].enemies[0]);
    ASSERT_NE(enemy, nullptr);
    auto* boo = static_cast<CDorranStateBoo*>(orange->m_pStateBoo);
    auto* punch = static_cast<CHenchManStatePunch*>(possessed->m_pStatePunch);
    const auto real = [](CPropObjectBase* p) { return p->m_pGhostObject->m_state == GHOSTSTATE_REAL; };
    const auto copy = [](float* to, CFWorldNode* n) {
        for (int i = 0; i < 3; i++)
            to[i] = n->fTransform->fPosition[i];
    };

    PlayPadFile("ghosts/play.pad");
    OrangeRecord o;
    PinkRecord p;
    // The shakes the level's view starts: a wobble of the shake kind begun afresh (its time back at 0).
    // What the level looks through (its own, deleted with it).
    level->SetCameraContext(new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext"));
    const CFCameraContext* view = level->fCameraContext;
    int shakes = 0;
    bool wasShaking = false;
    float lastWobbleTime = 0.0f;
    bool wasBooing = false, wasReleased = false, wasPunching = false;
    int32_t lastPhase = -1;
    float lastEnergy = 0.0f;
    for (int frame = 1; frame <= 2700; frame++) {
        Frames(1);
        const bool shaking = view->fWobbleType == FWOBBLE_SHAKE;
        if (shaking && (!wasShaking || view->fWobbleTime < lastWobbleTime))
            shakes++;
        wasShaking = shaking;
        lastWobbleTime = view->fWobbleTime;
        CPropCharacter* current = CCharacterManager::CurrentCharacter();
        // The orange ghost.
        o.pressed.Note(callOrange->m_state == SWITCH_PRESSED, frame);
        if (o.called.frame < 0 && current == orange)
            copy(o.calledAt, orange);
        o.called.Note(current == orange, frame);
        if (o.breathes.frame < 0 && o.called.frame > 0 && In(orange, "GenericBreathe"))
            copy(o.breathesAt, orange);
        o.breathes.Note(o.called.frame > 0 && In(orange, "GenericBreathe"), frame);
        if (o.hangs.frame < 0 && In(orange, "GenericLedgeGrab"))
            copy(o.hangsAt, orange);
        o.hangs.Note(In(orange, "GenericLedgeGrab"), frame);
        o.drops.Note(o.hangs.frame > 0 && In(orange, "FallingState"), frame);
        o.lands.Note(o.drops.frame > 0 && In(orange, "GenericStateLanding"), frame);
        const bool booing = orange->InState(orange->m_pStateBoo);
        if (booing && !wasBooing)
            o.effects.push_back(boo->m_pEffect);
        wasBooing = booing;
        const bool released = booing && boo->m_bReleased;
        if (released && !wasReleased)
            if (const auto* effect = dynamic_cast<const CBooEffect*>(boo->m_pEffect)) {
                const float* apex = effect->m_effectMatrix[3];
                const float* feet = orange->fTransform->fPosition;
                o.apexRise.push_back(apex[1] - feet[1]);
                o.apexReach.push_back(std::hypot(apex[0] - feet[0], apex[2] - feet[2]));
            }
        wasReleased = released;
        o.booed.Note(!o.apexRise.empty(), frame);
        if (o.booed.frame > 0 && frame == o.booed.frame + 5) {
            o.discShown = BooDiscShown(dynamic_cast<CBooEffect*>(o.effects[0]));
            ShootBoo(orange, dynamic_cast<CBooEffect*>(o.effects[0]));
        }
        if (orange->UberBooedThisFrame())
            o.uberFrames.push_back(frame);
        if (!o.uberFrames.empty() && frame == o.uberFrames[0] + 5)
            if (const auto* uber = dynamic_cast<const CBooEffect*>(CPropDorran::ms_pUberBooEffect))
                o.uberAxis = std::hypot(uber->m_effectMatrix[2][0], uber->m_effectMatrix[2][1], uber->m_effectMatrix[2][2]);
        if (orange->m_uberBooEnergy > lastEnergy && lastEnergy > 0.5f && o.chargeStep == 0.0f)
            o.chargeStep = orange->m_uberBooEnergy - lastEnergy;
        lastEnergy = orange->m_uberBooEnergy;
        o.charged.Note(orange->m_uberBooEnergy >= float(g_DORRAN_UBER_BOO_MAX_AMMO), frame);
        o.goes.Note(o.called.frame > 0 && In(orange, "GhostStateDisappear"), frame);
        if (o.goes.frame < 0 && o.called.frame > 0)
            o.glowsBefore = SuckDownGlows(orange);
        if (o.goes.frame > 0 && frame == o.goes.frame + 12)
            o.glowsVanishing = SuckDownGlows(orange);
        o.back.Note(o.goes.frame > 0 && current == hero, frame);
        if (current == orange && o.breathes.frame > 0) {
            o.heroCallsWhileOut = o.heroCallsWhileOut && In(hero, "GulpoCallGhost");
            o.coinsGoneWhileOut = o.coinsGoneWhileOut && coin->m_state == COLLECTIBLE_UNCOLLECTIBLE;
        }
        // The pink ghost.
        p.pressed.Note(o.back.frame > 0 && callPink->m_state == SWITCH_PRESSED, frame);
        if (p.called.frame < 0 && current == pink)
            copy(p.calledAt, pink);
        p.called.Note(current == pink, frame);
        p.drainsA.Note(puzzle->m_pSlots[0] == fountainA && fountainA->m_state != FOUNTAIN_FULL, frame);
        p.drainsB.Note(puzzle->m_pSlots[1] == fountainB && fountainB->m_state != FOUNTAIN_FULL, frame);
        p.platformA.Note(real(platform[0]), frame);
        p.platformB.Note(real(platform[1]), frame);
        p.possesses.Note(current == possessed, frame);
        if (current == possessed)
            p.enemyHiddenWhilePossessed =
                p.enemyHiddenWhilePossessed && !(enemy->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
        const bool punching = In(possessed, "CHenchManStatePunch");
        if (punching && (!wasPunching || punch->m_phase != lastPhase) && possessed->m_attackDamageKind)
            p.punchKinds.push_back(possessed->m_attackDamageKind);
        wasPunching = punching;
        lastPhase = punch->m_phase;
        p.rises.Note(henchSwitch->m_state == SWITCH_RISING, frame);
        if (p.ends.frame < 0 && p.possesses.frame > 0 && current == pink) {
            copy(p.endsAt, pink);
            copy(p.henchmanAt, possessed);
            copy(p.enemyAt, enemy);
            p.enemyShownAtEnd = enemy->fFlags & FWORLDNODE_SHOWN;
        }
        p.ends.Note(p.possesses.frame > 0 && current == pink, frame);
        p.goes.Note(p.ends.frame > 0 && current == hero, frame);
        // The hero over the gap (x 600 to 1200, z -200 to 200) and beyond it.
        const float* at = hero->fTransform->fPosition;
        if (at[0] > 600.0f && at[0] < 1200.0f && at[2] > -200.0f && at[2] < 200.0f)
            p.heroLowestOverGap = std::fmin(p.heroLowestOverGap, at[1]);
        p.heroOver.Note(at[2] > 250.0f, frame);

        // The orange ghost just out on the plateau; the pink ghost on the first platform made real.
        if (frame == 172) {
            Shoot("orange.png");
            ExpectFloorAndPlateau();
            ExpectLit(orange, 60.0f, kOrange);
            ExpectBubble(hero);
        }
        if (frame == 1400) {
            Shoot("platforms.png");
            ExpectFloorAndPlateau();
            ExpectLit(pink, 60.0f, kPink);
            ExpectBubble(hero);
            // The real platform's own lilac shows between the pattern's stripes over it: its top at x = 780
            // runs from row 209 (z = 0) to 223 (z = -200) in column 332.
            bool lilac = false;
            for (int y = 209; y <= 223 && !lilac; y++) {
                uint8_t rgba[4];
                plGXReadEFB(332, y, 1, 1, rgba);
                lilac = std::abs(rgba[0] - 94) <= 2 && std::abs(rgba[1] - 75) <= 2 && std::abs(rgba[2] - 112) <= 2;
            }
            EXPECT_TRUE(lilac) << "the first platform drawn solid";
        }
    }

    // The orange ghost: called 1.5 s after the hero's press, 200 above its caller point on the plateau.
    ASSERT_GT(o.pressed.frame, 0);
    ASSERT_GT(o.called.frame, 0);
    EXPECT_NEAR(o.called.frame - o.pressed.frame, 90, 1);
    EXPECT_NEAR(o.calledAt[0], -600.0f, 1.0f);
    EXPECT_NEAR(o.calledAt[2], -1000.0f, 1.0f);
    EXPECT_GT(o.calledAt[1], 300.0f);
    EXPECT_LE(o.calledAt[1], 500.0f);
    EXPECT_NEAR(o.breathesAt[1], 300.0f, 6.0f) << "standing on the plateau";
    EXPECT_TRUE(o.heroCallsWhileOut) << "the hero stands calling while it is out";
    EXPECT_TRUE(o.coinsGoneWhileOut) << "coins cannot be had while a ghost is out";
    // Off the south edge (z = -1200) it hangs below the top, drops and lands.
    ASSERT_GT(o.hangs.frame, o.breathes.frame);
    EXPECT_LT(o.hangsAt[2], -1200.0f);
    EXPECT_GT(o.hangsAt[2], -1300.0f);
    EXPECT_LT(o.hangsAt[1], 300.0f);
    EXPECT_GT(o.drops.frame, 300) << "not before the pad lets go";
    EXPECT_GT(o.lands.frame, o.drops.frame);
    // Three boos over the three effects in turn, then the uber boo over its own, with one camera shake.
    ASSERT_EQ(o.effects.size(), 4u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(o.effects[i], CPropDorran::ms_pBooEffect[i]) << i;
    EXPECT_EQ(o.effects[3], CPropDorran::ms_pUberBooEffect);
    // Each goes off where the ghost wears it, not where the effect was loaded: a boo 50 up and 50 ahead plus a
    // fifth of the ghost's velocity (none upwards on level ground), the uber boo 180 up and 80 ahead.
    ASSERT_EQ(o.apexRise.size(), 4u);
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(o.apexRise[i], i < 3 ? 50.0f : 180.0f, 1.0f) << i;
        EXPECT_GT(o.apexReach[i], i < 3 ? 40.0f : 70.0f) << i;
        EXPECT_LT(o.apexReach[i], 150.0f) << i;
    }
    EXPECT_TRUE(o.discShown) << "the first boo's disc in the picture, at frame " << o.booed.frame + 5;
    EXPECT_NEAR(o.uberAxis, 400.0f, 1.0f) << "the uber boo keeps its cone's length while it follows the ghost";
    EXPECT_NE(CPropDorran::ms_pBooEffect[0], CPropDorran::ms_pBooEffect[1]);
    ASSERT_EQ(o.uberFrames.size(), 1u);
    EXPECT_GT(o.uberFrames[0], o.charged.frame);
    EXPECT_EQ(shakes, 1);
    // In the fountain the energy rises at the charge speed a second, a sixtieth of it a frame, to the full 3.
    EXPECT_NEAR(o.chargeStep, g_DORRAN_UBER_BOO_CHARGE_SPEED / 60.0f, 1e-4f);
    EXPECT_GT(o.charged.frame, o.lands.frame);
    // It goes, in the suck-down's glows around it; the hero is current again and the coins can be had.
    ASSERT_GT(o.goes.frame, o.uberFrames[0]);
    EXPECT_EQ(o.glowsBefore, 0) << "the frame before it goes";
    EXPECT_GE(o.glowsVanishing, 20) << "at frame " << o.goes.frame + 12;
    ASSERT_GT(o.back.frame, o.goes.frame);
    EXPECT_FALSE(orange->fFlags & FWORLDNODE_SHOWN);
    ASSERT_NE(orange->m_pAttachmentManager, nullptr);
    EXPECT_STREQ(orange->m_pAttachmentManager->fName, "DorranEyes");

    // The pink ghost: called 1.5 s after the press, 200 above its caller point.
    ASSERT_GT(p.called.frame, o.back.frame);
    EXPECT_NEAR(p.called.frame - p.pressed.frame, 90, 1);
    EXPECT_NEAR(p.calledAt[0], 900.0f, 1.0f);
    EXPECT_NEAR(p.calledAt[2], -1300.0f, 1.0f);
    ASSERT_NE(pink->m_pAttachmentManager, nullptr);
    EXPECT_STREQ(pink->m_pAttachmentManager->fName, "MoxaEyes");
    // Both fountains drained into the slots in the order walked, then spent on the platforms in turn.
    ASSERT_GT(p.drainsA.frame, p.called.frame);
    ASSERT_GT(p.drainsB.frame, p.drainsA.frame);
    ASSERT_GT(p.platformA.frame, p.drainsB.frame);
    ASSERT_GT(p.platformB.frame, p.platformA.frame);
    EXPECT_EQ(puzzle->m_pSlots[0], platform[0]);
    EXPECT_EQ(puzzle->m_pSlots[1], platform[1]);
    EXPECT_EQ(fountainA->m_state, FOUNTAIN_EMPTY);
    EXPECT_EQ(fountainB->m_state, FOUNTAIN_EMPTY);
    // The possession: the enemy hidden, the combination's three hits, the switch raised.
    ASSERT_GT(p.possesses.frame, p.platformB.frame);
    EXPECT_TRUE(p.enemyHiddenWhilePossessed);
    EXPECT_EQ(p.punchKinds, (std::vector<int32_t>{DAMAGEDBY_BITE, DAMAGEDBY_SCRATCH, DAMAGEDBY_SHOCK}));
    ASSERT_GT(p.rises.frame, p.possesses.frame);
    EXPECT_EQ(henchSwitch->m_state, SWITCH_UP);
    // Let go: the ghost 200 behind him (at the switch he faces as it does, +x), the enemy where he stood.
    ASSERT_GT(p.ends.frame, p.rises.frame);
    EXPECT_NEAR(p.endsAt[0], p.henchmanAt[0] - 200.0f, 1.0f);
    EXPECT_NEAR(p.endsAt[2], p.henchmanAt[2], 1.0f);
    EXPECT_TRUE(p.enemyShownAtEnd);
    for (int i : {0, 2})
        EXPECT_NEAR(p.enemyAt[i], p.henchmanAt[i], 1.0f) << i;
    EXPECT_FALSE(possessed->fFlags & FWORLDNODE_SHOWN);
    ASSERT_GT(p.goes.frame, p.ends.frame);
    EXPECT_FALSE(pink->fFlags & FWORLDNODE_SHOWN);
    EXPECT_EQ(CCharacterManager::CurrentCharacter(), hero);
    // The ghost gone, the real platforms stay shown and solid: the hero runs over the gap on them.
    for (CPropObjectBase* q : platform)
        EXPECT_TRUE(q->fFlags & FWORLDNODE_SHOWN) << q->fName;
    ASSERT_GT(p.heroOver.frame, p.goes.frame);
    EXPECT_GT(p.heroLowestOverGap, -10.0f) << "not into the pit";
    for (const char* warning : {"no transform", "cannot follow", "still holds", "refused"})
        EXPECT_EQ(log.find(warning), std::string::npos) << warning << "\n" << log;
}

// The static world's boos (the orange ghost's, its uber boo and the rival's gun blast) take their discs' spins
// from the program's random sequence and leave it where it was, and so do the orange ghost's two copies of its
// boo made at each level start: every level draws the same numbers over the static world whatever that holds.
using StaticWorldBoos = DemoLevelEnv;

TEST_F(StaticWorldBoos, CopiedAtALevelStartTheyLeaveTheRandomSequenceWhereItWas)
{
    auto* s1 = new ("File", 0, BALLOC_GAME) CGameMode_World(nullptr, FWORLDFLAG_AUXILIARY, "StaticWorld");
    PushAndLoad(s1, "S1");
    ASSERT_EQ(s1->m_loaded, 1) << log;
    const uint32_t before = bHoldRand;
    CPropDorran::GlobalInitAtLevelStart(s1);
    EXPECT_EQ(bHoldRand, before);
    std::vector<CBooEffect*> boos;
    for (CFWorldNodeEffect* effect : CPropDorran::ms_pBooEffect)
        boos.push_back(dynamic_cast<CBooEffect*>(effect));
    for (const char* name : {"FX_DorranUberBoo", "FX_MekkoBoo"})
        boos.push_back(dynamic_cast<CBooEffect*>(s1->FindNode(name, nullptr, 1)));
    // The spins are drawn nonetheless: the first two discs' differ.
    for (CBooEffect* boo : boos) {
        ASSERT_NE(boo, nullptr);
        ASSERT_NE(boo->m_pDiscs, nullptr);
        ASSERT_GE(boo->m_pDiscs->m_capacity, 2) << boo->fName;
        const auto* discs = reinterpret_cast<const SBooDisc*>(boo->m_pDiscs->m_pBlock);
        EXPECT_NE(discs[0].spin, discs[1].spin) << boo->fName;
    }
    CPropDorran::GlobalInitAtLevelStart(nullptr);
}

}   // namespace
