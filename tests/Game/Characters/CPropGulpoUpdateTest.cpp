// The hero's own frame in the ledge fixture: the frame time while slow
// motion runs and eases back (divided once inside, the engine's own after
// Update and PostUpdate), the pill icon's flash, the shadow's colour
// changes and the tilt, with values worked by hand; the face's scripted
// animations ending, and the chrome pill's look coming and going.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Framework/Props/CAnimTreeActorResource.h"
#include "Game/Characters/HeroWorld.h"
#include "bActor/bActorShader.h"
#include "bActor/bAnimTree.h"
#include "bCollision/bSimulation/bBody.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

// An actor without an instance whose animation plays while the test says so.
struct PlayingActor : CFActorResource {
    PlayingActor() : CFActorResource(0u, "part", 0, 0) {}
    int IsAnimPlaying() override { return playing; }
    int playing = 1;
};

struct HeroFrame : HeroWorld {
    void SetUp() override
    {
        HeroWorld::SetUp();
        kept = feSystem;
        feSystem = &system;
        system.fTimeScale = 1.0f;
    }
    void TearDown() override
    {
        feSystem = kept;
        CFSystem::deltaT60ths = 1.0f;
        HeroWorld::TearDown();
    }
    CFSystem* kept = nullptr;
    CFSystem system;
};

// Easing back from 0.5 by 0.01 a frame, with the slow pill's flag still set:
// the hero's frame runs on 1 / 0.51 sixtieths (not 1 / 0.51^2), and the
// engine's frame is 1 again after each of his updates.
TEST_F(HeroFrame, SlowMotionDividesTheFrameOnceAndPutsItBack)
{
    const struct {
        const char* what;
        int ignore, restoring;
        float scaleAfter;
    } cases[] = {
        {"slow pill running", 1, 0, 0.5f},
        {"easing back after the pill", 1, 1, 0.51f},
        {"easing back", 0, 1, 0.51f},
        {"normal time", 0, 0, 1.0f},
    };
    for (const auto& c : cases) {
        system.fTimeScale = c.ignore || c.restoring ? 0.5f : 1.0f;
        gulpo->m_ignoreTimeScale = c.ignore;
        gulpo->m_timeScaleRestoring = c.restoring;
        gulpo->m_timeScaleTarget = 1.0f;
        gulpo->m_timeScaleRate = 0.01f;
        gulpo->m_hurtTimer = 10.0f;
        CFSystem::deltaT60ths = 1.0f;
        gulpo->Update();
        EXPECT_FLOAT_EQ(system.fTimeScale, c.scaleAfter) << c.what;
        EXPECT_NEAR(gulpo->m_hurtTimer, 10.0f - 1.0f / c.scaleAfter, 1e-4f) << c.what;
        EXPECT_EQ(CFSystem::deltaT60ths, 1.0f) << c.what;
        gulpo->PostUpdate();
        EXPECT_EQ(CFSystem::deltaT60ths, 1.0f) << c.what;
        const float gravity = c.ignore || c.restoring ? 1.0f / (c.scaleAfter * c.scaleAfter) : 1.0f;
        EXPECT_NEAR(body->gravityScale, gravity, 1e-4f) << c.what;
    }
    gulpo->m_hurtTimer = 0.0f;
    gulpo->m_ignoreTimeScale = gulpo->m_timeScaleRestoring = 0;
}

// No pill (-232323.23, type -1) never reaches the flash; a running pill of
// type 1 flashes on when (int)timer mod 12 >= 6.
TEST_F(HeroFrame, ThePillIconFlashesInItsLastTwoSecondsOnlyWhileAPillRuns)
{
    gulpo->Update();
    EXPECT_EQ(gulpo->m_pillTimer, -232323.23f);
    EXPECT_EQ(gulpo->m_pillFlashOn, 0);
    const struct {
        int type;
        float timer;
        int flash;
    } cases[] = {{1, 120.0f, 0}, {1, 119.0f, 1}, {1, 114.0f, 1}, {1, 113.0f, 0}, {1, 108.0f, 0}, {1, 103.0f, 1},
                 {0, 103.0f, 0}, {5, 6.0f, 1}, {5, 5.0f, 0}};
    for (const auto& c : cases) {
        gulpo->m_pillType = c.type;
        gulpo->m_pillTimer = c.timer + 1.0f;   // the frame takes one
        gulpo->m_pillFlashOn = 0;
        gulpo->Update();
        EXPECT_EQ(gulpo->m_pillTimer, c.timer) << c.type << " " << c.timer;
        EXPECT_EQ(gulpo->m_pillFlashOn, c.flash) << c.type << " " << c.timer;
    }
    gulpo->PillExpired();
}

// Over 0.3 s (18 frames): the same type blends in 16.16 fixed point; between
// types the colour goes through black and the type and size switch at the half.
TEST_F(HeroFrame, TheShadowBlendsOrPassesThroughBlack)
{
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    gulpo->m_shadowColour[0] = 80;
    gulpo->m_shadowBlend = 3;
    gulpo->m_shadowSize = 100.0f;
    gulpo->StartShadowTransition(200, 0, 0, 50.0f, 3);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 6 / 18 = 1/3: T = 21845; (200 x 21845 + 80 x 43691) >> 16 = 7864280 >> 16 = 119.
    EXPECT_EQ(gulpo->m_shadowColour[0], 119u);
    EXPECT_NEAR(gulpo->m_shadowSize, 100.0f - 50.0f / 3.0f, 1e-3f);
    for (int i = 0; i < 13; i++)
        gulpo->UpdateShadowTransition();
    EXPECT_EQ(gulpo->m_shadowColour[0], 200u) << "past the end: the end values";
    EXPECT_EQ(gulpo->m_shadowSize, 50.0f);

    gulpo->StartShadowTransition(90, 0, 0, 80.0f, 5);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 1/3: T = 65536 - 43690 = 21846; 200 x 21846 >> 16 = 66; the type holds.
    EXPECT_EQ(gulpo->m_shadowColour[0], 66u);
    EXPECT_EQ(gulpo->m_shadowBlend, 3u);
    for (int i = 0; i < 6; i++)
        gulpo->UpdateShadowTransition();
    // t = 2/3: T = 87381 - 65536 = 21845; 90 x 21845 >> 16 = 29; the type and size switched.
    EXPECT_EQ(gulpo->m_shadowColour[0], 29u);
    EXPECT_EQ(gulpo->m_shadowBlend, 5u);
    EXPECT_EQ(gulpo->m_shadowSize, 80.0f);
    gulpo->m_shadowTransitionActive = 0;
}

// Turned 1 radian from his heading, the hero leans toward the turn by 0.2
// more each frame up to 0.6 about z, his tilt easing 0.2746 of the way there
// each frame (1 - 0.7 ^ 0.9, the power table's row for one frame):
// half-angles 0.0275, 0.0748, 0.1367 after three frames. The lean is his
// own: the next level's hero, standing straight on his heading, is upright
// from his first frame (a lean left over from the last hero would decay to
// 0.24 and tilt him by 0.033 in z).
TEST_F(HeroFrame, TheLeanIsTheHerosOwnTheNextHeroStartsUpright)
{
    TurnAround();
    gulpo->m_heading = 1.0f;
    for (int frame = 0; frame < 3; frame++)
        gulpo->TiltGulpo(1);
    EXPECT_NEAR(std::fabs(gulpo->m_tiltQuat[2]), std::sin(0.1367f), 2e-4f);
    EXPECT_EQ(std::fabs(gulpo->m_tiltAngle), 0.6f);

    auto* next = new ("File", 0, BALLOC_GAME) CPropGulpo;
    next->InitNode();
    const float straight[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    next->GetSafeTransform()->SetOrientation(straight);
    next->m_heading = 0.0f;
    next->TiltGulpo(1);
    EXPECT_EQ(next->m_tiltAngle, 0.0f);
    EXPECT_EQ(next->m_tiltQuat[2], 0.0f);
    EXPECT_EQ(next->m_tiltQuat[3], 1.0f);
    delete next;
}

// The held dot goes (hidden, disabled) and the chomp and the head
// animation end with their morphs once the part's actor stops; the chomp's
// face node, flushed, is forgotten so that the next chomp makes a new one.
TEST_F(HeroFrame, TheFacesAnimationsEndWhenThePartsStop)
{
    GiveFace();
    auto* headPart = new ("File", 0, BALLOC_GAME) CPropAttachment;
    auto* headPlays = new ("File", 0, BALLOC_GAME) PlayingActor;
    headPart->fActorResource = headPlays;
    auto* dot = new ("File", 0, BALLOC_GAME) CPropAttachment;
    auto* dotPlays = new ("File", 0, BALLOC_GAME) PlayingActor;
    dot->fActorResource = dotPlays;
    dot->ShowNode(1);
    dot->EnableNode(1);
    CPropAttachment* const standIn = face->m_pParts[GULPOPART_HEAD];
    face->m_pParts[GULPOPART_HEAD] = headPart;
    face->m_pParts[GULPOPART_DOT] = dot;
    _TBAnimTreeNode faceNode{};
    faceNode.weight = faceNode.target = 1.0f;
    gulpo->m_pFaceAnimNode = &faceNode;
    gulpo->m_chomping = 1;
    gulpo->m_headAnimPlaying = 1;
    gulpo->m_dotAnimPlaying = 1;
    Force(gulpo->m_pCutSceneState);   // a state that leaves the face alone

    gulpo->Update();
    EXPECT_EQ(gulpo->m_chomping, 1);
    EXPECT_EQ(gulpo->m_headAnimPlaying, 1);
    EXPECT_EQ(gulpo->m_dotAnimPlaying, 1);
    EXPECT_TRUE(dot->fFlags & FWORLDNODE_SHOWN);

    dotPlays->playing = 0;
    headPlays->playing = 0;
    face->m_morphByCode = 0;
    face->m_mouthShape = GULPOMOUTH_BREATHE;
    gulpo->Update();
    EXPECT_EQ(gulpo->m_dotAnimPlaying, 0);
    EXPECT_FALSE(dot->fFlags & (FWORLDNODE_SHOWN | FWORLDNODE_ENABLED));
    EXPECT_EQ(gulpo->m_chomping, 0);
    EXPECT_EQ(faceNode.weight, 0.0f) << "blended out at once";
    EXPECT_EQ(gulpo->m_pFaceAnimNode, nullptr);
    EXPECT_EQ(gulpo->m_headAnimPlaying, 0);
    EXPECT_EQ(face->m_morphByCode, 1) << "the morphs go back to code";
    EXPECT_EQ(face->m_mouthShape, GULPOMOUTH_SMILE) << "the chomp's end smiles";

    face->m_pParts[GULPOPART_HEAD] = standIn;
    face->m_pParts[GULPOPART_DOT] = nullptr;
    delete headPart;
    delete dot;
    Force(gulpo->m_pBreatheState);
}

// The chrome pill's flash on: the map goes on the skin and the head, the
// matrix is the plain projection. Off again under a specular light: the
// normal look comes back and the matrix follows the light.
TEST_F(HeroFrame, TheChromeLookComesWithTheFlashAndGoesBackToTheSpecularLook)
{
    GiveFace();
    headActor->fInstance = nullptr;   // the stand-in instance takes no modes
    auto* actor = new ("File", 0, BALLOC_GAME) CAnimTreeActorResource(0u, "hero", 4);
    actor->m_specularLighting = 1;
    gulpo->fActorResource = actor;
    if (!gulpo->m_pRenderParms)
        gulpo->m_pRenderParms = new ("File", 0, BALLOC_GAME) CFRenderParms;
    auto* light = new ("File", 0, BALLOC_GAME) CWorldNodeLight;
    light->InitNode();
    const float down[4] = {0.7071068f, 0.0f, 0.0f, 0.7071068f};   // a quarter turn about x
    light->GetSafeTransform()->SetOrientation(down);
    CWorldNodeLight* const keptLight = CGameMode_World::s_pSpecularLight;
    CGameMode_World::s_pSpecularLight = light;

    gulpo->m_pillType = 1;
    gulpo->m_pillTimer = 101.0f;
    gulpo->m_pillFlashOn = 0;
    gulpo->Update();   // 100: (100 mod 12 = 4) < 6, the flash is off
    EXPECT_EQ(gulpo->m_chromeLookShown, 0);
    gulpo->m_pillTimer = 96.0f;
    gulpo->Update();   // 95: 95 mod 12 = 11, on
    ASSERT_EQ(gulpo->m_chromeLookShown, 1);
    const CFRenderParms* skin = gulpo->m_pRenderParms;
    EXPECT_EQ(actor->fRenderParms, skin);
    EXPECT_EQ(headActor->fRenderParms, skin);
    // The map over the normal pass, folded into one.
    EXPECT_EQ(skin->fModes[0], BACTRENDERMODE_ENVIRONMENT);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.blend, 4);
    EXPECT_EQ(skin->fBlocks[0].environmentMap.alpha, 127);
    float plain[4][4];
    baResetEnvTextureMatrix();
    std::memcpy(plain, bEnvTextureMatrix, sizeof plain);
    EXPECT_EQ(std::memcmp(gulpo->m_specularEnvMatrix, plain, sizeof plain), 0);

    gulpo->m_pillTimer = 90.0f;
    gulpo->Update();   // 89: 89 mod 12 = 5, off
    EXPECT_EQ(gulpo->m_chromeLookShown, 0);
    EXPECT_EQ(skin->fModes[0], BACTRENDERMODE_ENVIRONMENT) << "the normal look, folded";
    EXPECT_EQ(skin->fBlocks[0].environmentMap.blend, 1);
    EXPECT_NE(std::memcmp(gulpo->m_specularEnvMatrix, plain, sizeof plain), 0) << "turned to the light";
    EXPECT_EQ(std::memcmp(gulpo->m_specularEnvMatrix, bEnvTextureMatrix, sizeof plain), 0);

    baResetEnvTextureMatrix();   // the renderer's matrix as the next test expects it
    CGameMode_World::s_pSpecularLight = keptLight;
    delete light;
    gulpo->fActorResource = nullptr;
    delete actor;
    gulpo->m_pillType = -1;
    gulpo->m_pillTimer = -232323.23f;
    gulpo->m_pillFlashOn = 0;
}

}   // namespace
