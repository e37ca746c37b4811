// The demo disc's play level "levels\demo\courtyard", loaded over the static
// world "S1" and played headless in one run with the hero walked up its
// middle by data/courtyard.pads: the backdrop ring and the sky dome turn
// round the camera, the hint prop bobs, the two fungi spore in their own
// rhythms, "Cross" at the save point by his
// start opens the pause screen's save mode, the pool hurts him as its
// bubbles move about, the blinker wall blinks out when he runs into it, lets
// him through and comes back once he has left its space, the gust pushes him
// on the ledge but not in its shelter, the shop prompts him, and standing
// before it he starts the lite scene, whose camera rig plays both its
// animations and whose prop plays all three before its action list runs;
// chosen frames match stored pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Characters/CPropGulpo.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Nodes/CChallengeManager.h"
#include "Effects/CEffectManager.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CComponent_Zovudezorez.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Framework/Player/CPlayer.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plGraphics.h"
#include "Props/CPropBlinker.h"
#include "Props/CPropFungusEmitter.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/CPropSimpleRotatingPlatform.h"
#include "Props/CPropSimpleRotatingSkybox.h"
#include "Props/CPropWithHazardPlane.h"
#include "Props/CProphint.h"
#include "Props/MovedTransform.h"
#include "Props/PromptProps.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frRuntime/CFWorldNodeEffect.h"

namespace {

// Where a point shows through the yard camera (pixels worked out by hand): it stands at (0, 1600, -2400)
// looking at (0, 0, -400), 38.66 degrees down (forward (0, -0.6247, 0.7809), up (0, 0.7809, 0.6247)); its 60
// degrees across are 443 pixels a unit of tangent across and 517 up and down, from the middle (256, 224).
std::array<int, 2> OnScreen(float x, float y, float z)
{
    const float dy = y - 1600.0f, dz = z + 2400.0f;
    const float depth = -0.6247f * dy + 0.7809f * dz, up = 0.7809f * dy + 0.6247f * dz;
    return {int(std::lround(256.0f + 443.0f * x / depth)), int(std::lround(224.0f - 517.0f * up / depth))};
}
// A face's colour channel lit by the ambient of 60 alone: 60 / 128 of it, rounded.
int Ambient(int channel) { return (channel * 60 + 64) / 128; }
// The face at the point is seen in its colour lit by the ambient alone.
void ExpectLit(float x, float y, float z, int r, int g, int b)
{
    const auto at = OnScreen(x, y, z);
    ExpectPixelByHand(at[0], at[1], Ambient(r), Ambient(g), Ambient(b));
}

struct CourtyardLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("courtyard", "levels\\demo", "Yard", "YardCamera", &hero, &camera);
        ASSERT_NE(level, nullptr) << log;
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(camera, nullptr);
        status = new ("File", 0, BALLOC_GAME) CComponent_Zovudezorez;
        game->m_pStatusScreen = status;
        game->m_pHud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        game->m_controllers.Enable(true);
    }
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        game->m_pStatusScreen = nullptr;
        delete status;
        delete game->m_pHud;
        game->m_pHud = nullptr;
        game->m_pStaticWorld = nullptr;
        delete game->m_pEffectManager;
        game->m_pEffectManager = nullptr;
        DemoLevelEnv::TearDown();
    }
    // One frame drawn through the yard camera and checked against the stored picture under courtyard/; the
    // sky dome round the camera fills the top row's middle, lit by the ambient alone (60 / 128 of its
    // colour), above the ring of hills.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("courtyard/") + stored, 2);
        ExpectPixelByHand(256, 4, Ambient(120), Ambient(160), Ambient(230));
    }

    CGameMode_World* level = nullptr;
    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* camera = nullptr;
    CComponent_Zovudezorez* status = nullptr;
};

TEST_F(CourtyardLevel, TheHeroWalksPastTheCourtyardsProps)
{
    auto* ring = Get<CPropSimpleRotatingPlatform>(level, "Ring");
    auto* dome = Get<CPropSimpleRotatingSkybox>(level, "Dome");
    auto* hint = Get<CProphint>(level, "Hint");
    auto* save = Get<CPropSavePoint>(level, "SavePoint");
    auto* pool = Get<CPropWithHazardPlane>(level, "Pool");
    auto* wall = Get<CPropBlinker>(level, "Wall");
    auto* shop = Get<CPropMunShop>(level, "Shop");
    ASSERT_TRUE(ring && dome && hint && save && pool && wall && shop);
    ASSERT_EQ(pool->m_effectCount, 3) << "the bubble and two copies";
    // The small dome is drawn three times larger; the shop has its three items in stock.
    EXPECT_FLOAT_EQ(dome->fTransform->fScale[0], 3.0f);
    int stocked = 0;
    for (const SShopItem& item : shop->m_stock)
        stocked += item.stock;
    EXPECT_EQ(stocked, 3);

    CPropFungusEmitter* fungi[2] = {Get<CPropFungusEmitter>(level, "FungusA"), Get<CPropFungusEmitter>(level, "FungusB")};
    ASSERT_TRUE(fungi[0] && fungi[1]);
    std::vector<int> attacks[2];
    int wasAttacking[2] = {};
    PlayPadFile("../../data/courtyard.pads");
    const int health = hero->m_pPlayer->Health();
    std::vector<int> wallStates;
    FirstFrame saveMode, hurt, blinking, gone, back, prompted;
    float ringTurn[2] = {}, domeTurn[2] = {}, hintLow = 1e9f, hintHigh = -1e9f, heroZWhenBack = 0.0f;
    float windyDrift = 0.0f, shelteredDrift = 0.0f, lastX = 0.0f;
    std::vector<std::array<float, 2>> bubbles;
    CCutsceneManager* cutscenes = game->m_pCutsceneManager;
    CFWorldNode* liteDone = level->FindNode("LiteDone", nullptr, 1);
    ASSERT_NE(liteDone, nullptr);
    FirstFrame liteStarted, liteEnded;
    int cameraAnims = 0, propAnims = 0;
    for (int frame = 1; frame <= 410; frame++) {
        PadFramesThrough(camera->fCamera, 1);
        cutscenes->Update(CFSystem::deltaT60ths);   // as the game's managers run it
        liteStarted.Note(cutscenes->m_pLiteController != nullptr, frame);
        liteEnded.Note(liteStarted.frame > 0 && !cutscenes->m_pLiteController, frame);
        if (cutscenes->m_pLiteController) {
            cameraAnims = std::max(cameraAnims, cutscenes->m_liteCameraCounter + 1);
            propAnims = std::max(propAnims, cutscenes->m_liteCounters[0] + 1);
        }
        const float* at = hero->fTransform->fPosition;
        saveMode.Note(status->m_saveMode == 1 && status->m_pSavePoint == save, frame);
        hurt.Note(hero->m_pPlayer->Health() < health, frame);
        blinking.Note(wall->m_blinkState == BLINKER_BLINKINGOUT, frame);
        gone.Note(wall->m_blinkState == BLINKER_GONEFORNOW, frame);
        back.Note(gone.frame > 0 && wall->m_blinkState == BLINKER_FADINGIN, frame);
        if (back.frame == frame)
            heroZWhenBack = at[2];
        prompted.Note(hero->m_pShop == shop, frame);
        if (wallStates.empty() || wallStates.back() != wall->m_blinkState)
            wallStates.push_back(wall->m_blinkState);
        // The ring stands at the camera every frame; the dome is put at the view as it draws.
        EXPECT_FLOAT_EQ(MovedTransform(ring)->fPosition[1], 1600.0f) << frame;
        EXPECT_FLOAT_EQ(MovedTransform(ring)->fPosition[2], -2400.0f) << frame;
        if (frame == 60 || frame == 300) {
            ringTurn[frame == 300] = MovedTransform(ring)->fOrientation[1];
            domeTurn[frame == 300] = MovedTransform(dome)->fOrientation[1];
        }
        hintLow = std::fmin(hintLow, MovedTransform(hint)->fPosition[1]);
        hintHigh = std::fmax(hintHigh, MovedTransform(hint)->fPosition[1]);
        if (frame % 20 == 0)
            bubbles.push_back({pool->m_pEffects[1]->fTransform->fPosition[0], pool->m_pEffects[2]->fTransform->fPosition[2]});
        // The gust's box runs from z = 0 to 320, its shelter from 200.
        if (at[2] > 0.0f && at[2] < 190.0f)
            windyDrift += at[0] - lastX;
        if (at[2] > 230.0f && at[2] < 320.0f)
            shelteredDrift += at[0] - lastX;
        lastX = at[0];
        for (int f = 0; f < 2; f++) {
            if (fungi[f]->m_state == FUNGUS_ATTACKING && wasAttacking[f] == 0)
                attacks[f].push_back(frame);
            wasAttacking[f] = fungi[f]->m_state == FUNGUS_ATTACKING;
        }
        if (frame == 61) {
            // In the pool: the pool's blue beside him, a bubble on it.
            Shoot("pool.png");
            ExpectLit(-200.0f, 2.0f, -830.0f, 40, 90, 200);
        }
        if (frame == 335) {
            // The wall back, brown either side of the middle; the shop's purple beside the hero.
            Shoot("shop.png");
            for (float x : {-150.0f, 150.0f})
                ExpectLit(x, 100.0f, -450.0f, 200, 120, 60);
            ExpectLit(60.0f, 60.0f, 520.0f, 180, 60, 160);
        }
        if (frame == 166) {
            // The wall gone: the floor shows where it stood, either side of the hero pressing on.
            Shoot("wallgone.png");
            for (float x : {-150.0f, 150.0f})
                ExpectLit(x, 100.0f, -450.0f, 90, 150, 80);
        }
    }

    // Each fungus attacks half a second in, then once every puff interval (1.5 s and 2 s) after its wind-up,
    // and its attack puffs its own spore cloud 50 above it.
    EXPECT_EQ(attacks[0], (std::vector<int>{30, 120, 210, 301, 391}));
    EXPECT_EQ(attacks[1], (std::vector<int>{30, 150, 270, 390}));
    for (int f = 0; f < 2; f++) {
        const CFWorldNodeEffect* cloud = game->m_pEffectManager->Resolve(fungi[f]->m_spores[0]);
        ASSERT_NE(cloud, nullptr) << f;
        EXPECT_EQ(cloud->fTransform->fPosition[0], fungi[f]->fTransform->fPosition[0]) << f;
        EXPECT_EQ(cloud->fTransform->fPosition[1], 50.0f) << f;
        EXPECT_EQ(cloud->fTransform->fPosition[2], fungi[f]->fTransform->fPosition[2]) << f;
    }
    // "Cross" by the save point opens the pause screen's save mode, the point its save point; the game is
    // asked for a save.
    EXPECT_GT(saveMode.frame, 0);
    EXPECT_LT(saveMode.frame, 15);
    EXPECT_EQ(game->m_checkpointRequest, CHECKPOINT_SAVE);
    // Both turners turn round the camera; the hint prop bobs 25 up and down.
    EXPECT_GT(std::fabs(ringTurn[1] - ringTurn[0]), 0.1f);
    EXPECT_GT(std::fabs(domeTurn[1] - domeTurn[0]), 0.5f);
    EXPECT_NEAR(hintHigh - hintLow, 50.0f, 2.0f);
    // The pool hurts him as he wades in (z from -900), its bubbles moving meanwhile.
    EXPECT_GT(hurt.frame, 40);
    EXPECT_LT(hurt.frame, 70);
    std::sort(bubbles.begin(), bubbles.end());
    EXPECT_GT(std::unique(bubbles.begin(), bubbles.end()) - bubbles.begin(), 5);
    // The wall blinks out when he runs into it, lets him through, and comes back only once he is clear of its
    // space (its back face at z = -430, his radius 40).
    EXPECT_EQ(wallStates, (std::vector<int>{BLINKER_SOLID, BLINKER_BLINKINGOUT, BLINKER_GONEFORNOW, BLINKER_FADINGIN,
                                            BLINKER_SOLID}));
    EXPECT_GT(blinking.frame, 70);
    EXPECT_GT(gone.frame, blinking.frame);
    EXPECT_GT(heroZWhenBack, -390.0f);
    EXPECT_GT(back.frame, gone.frame + 6) << "it waited for him to leave";
    // The gust's glow takes its phases (calm and rising, blowing, falling) as its keyframes' times; the reed
    // sways through its one animation.
    auto* dust = Get<CFWorldNodeEffect>(level, "GustDust");
    auto* reed = Get<CFWorldNodeProp>(level, "Reed");
    ASSERT_TRUE(dust && reed);
    ASSERT_GE(dust->fKeyframeCount, 3);
    EXPECT_FLOAT_EQ(dust->fKeyframes[0].blendTime, 0.25f);
    EXPECT_FLOAT_EQ(dust->fKeyframes[1].blendTime, 30.0f);
    EXPECT_FLOAT_EQ(dust->fKeyframes[2].blendTime, 0.5f);
    auto* sway = dynamic_cast<CFAnimatingActorResource*>(reed->fActorResource);
    EXPECT_TRUE(sway && sway->IsAnimPlaying(bkStringCRC("default", 0)));
    // The gust pushes him along -x on the ledge, not in the shelter.
    EXPECT_LT(windyDrift, -30.0f);
    EXPECT_GT(shelteredDrift, -6.0f);
    // The shop prompts him once he stands before it.
    EXPECT_GT(prompted.frame, 300);
    EXPECT_LT(prompted.frame, liteStarted.frame);
    // There the lite scene starts: the camera rig plays both its animations, the prop all three, and at the
    // rig's end the scene ends and its action list runs.
    EXPECT_EQ(cameraAnims, 2);
    EXPECT_EQ(propAnims, 3);
    // The rig's two animations of 40 sixtieths each, give or take the frame each next one starts on.
    EXPECT_NEAR(liteEnded.frame - liteStarted.frame, 80, 2);
    EXPECT_EQ(liteDone->fCounter, 1) << "the action list ran";
    // The challenge manager stays at rest over its switches and coins: nothing starts a challenge.
    auto* challenge = Get<CChallengeManager>(level, "Challenge");
    ASSERT_NE(challenge, nullptr);
    EXPECT_EQ(challenge->m_state, CHALLENGE_WAITING);
}

}   // namespace
