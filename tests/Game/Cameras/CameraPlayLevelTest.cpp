// The demo disc's play level "levels\demo\cameras", loaded over the static
// world "S1" and played headless with the hero walked by a pad script: the
// hint camera follows him through its hint boxes; the test pushes and pops
// the spline, fixed, slide, intro and follow cameras, shakes the view and
// plays cutscene 2 twice over its speech stream (music\cutscenes.gcp), once
// to the stream's end and once skipped with "Cross"; last, the spline camera
// follows him into a segment that stays on its spline. One run serves every
// check; chosen frames match stored pictures under cameras/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Audio/CMusicManager.h"
#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSpline.h"
#include "Cameras/CFixedCamera.h"
#include "Cameras/CFollowCamera.h"
#include "Cameras/CIntroCamera.h"
#include "Cameras/CSlideCamera.h"
#include "Cameras/CSplineCamera.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Dialogue/CCutsceneLocator.h"
#include "Dialogue/CCutsceneManager.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Props/CSimpleAnimObject.h"
#include "Game/Cameras/CameraViewEnv.h"
#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "GameSchema/fEntityClasses.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plOS.h"
#include "bKernel/bString.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFStreamHandler.h"

namespace {

struct CameraPlayLevel : SpeakingHeroLevel {
    // The world played: the binary script's.
    virtual const char* WorldName() const { return "cameras"; }
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSpeakingLevel(WorldName(), "Yard", "SplineCam", &splineNode));
        ASSERT_NE(splineNode, nullptr);
    }
    // Frames as the game runs them (see GameFrame).
    void Frames(int frames)
    {
        for (int i = 0; i < frames; i++)
            GameFrame(game, [] {});
    }
    void Shoot(const char* stored) { CameraView::Shoot(std::string("cameras/") + stored); }

    CFWorldNodeCamera* splineNode = nullptr;
};

// The colours of the posts and the floor as the ambient of 60 alone lights them, each channel x 60 / 128
// rounded, and the frame's black where nothing is drawn.
constexpr int kFloor[3] = {42, 70, 38}, kRed[3] = {94, 19, 19}, kBeacon[3] = {80, 28, 94}, kBlack[3] = {};
void ExpectSeen(int x, int y, const int* colour) { ExpectPixelByHand(x, y, colour[0], colour[1], colour[2]); }
// The yellow post, (220, 200, 40) lit to about (103, 94, 19), within the frame buffer's six-bit steps.
void ExpectYellow(int x, int y)
{
    uint8_t rgba[4];
    plGXReadEFB(x, y, 1, 1, rgba);
    EXPECT_NEAR(rgba[0], 103, 4) << x << ", " << y;
    EXPECT_NEAR(rgba[1], 94, 4) << x << ", " << y;
    EXPECT_NEAR(rgba[2], 19, 4) << x << ", " << y;
}

TEST_F(CameraPlayLevel, TheHeroWalksThroughTheHintBoxesAndEveryCameraTakesItsTurn)
{
    FP_CCameraManager* context = level->m_pHintCameraManager;
    FP_CHintCamera* hint = level->m_pHintCamera;
    ASSERT_TRUE(context && hint);
    EXPECT_EQ(context->m_hintBoxes.m_count, 3);
    EXPECT_EQ(cameras->TopCamera(), hint);
    hint->ResetCamera();
    PlayPadFile("cameras/play.pad");
    int frame = 0;
    const auto run = [&](int frames) {
        Frames(frames);
        frame += frames;
    };

    // The walk: the spline hint turns the camera (and with it the way the stick walks him) north-east on
    // entry and holds while he is inside it, though the target box overlaps it; then the target hint keeps
    // the camera on the beacon; the box of the invisible sector, where he stops, never holds him.
    std::vector<std::string> boxes;
    while (frame < 360) {
        run(1);
        const char* box = context->m_pActiveHintBox ? context->m_pActiveHintBox->m_pBox->fName : "-";
        if (boxes.empty() || boxes.back() != box)
            boxes.push_back(box);
    }
    EXPECT_EQ(boxes, (std::vector<std::string>{"-", "SplineHint", "TargetHint", "-"}));
    const float* at = hero->fTransform->fPosition;
    auto* unseen = Get<FP_CTriggerBoxBase>(level, "Unseen");
    ASSERT_NE(unseen, nullptr);
    EXPECT_TRUE(unseen->ContainsPointRecursive(at, true)) << "he stands in the invisible sector's box";
    EXPECT_GT(at[0], 500.0f) << "turned north-east";
    EXPECT_LT(at[2], 200.0f);
    EXPECT_EQ(Active(), hint);
    Shoot("play_hint.png");
    // Behind him, looking at the beacon: the beacon straight ahead, above the floor; the floor below.
    ExpectSeen(256, 100, kBeacon);
    ExpectSeen(60, 420, kFloor);

    // The spline camera: its eye on the position splines (both at z -1200) level with the hero, blended
    // between the first pair's 600 and the second's 1000 by their target splines' distances from him.
    auto* spline = CameraOf<CSplineCamera>("SplineCam");
    ASSERT_NE(spline, nullptr);
    cameras->PushCamera(spline, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(90);
    EXPECT_EQ(Active(), spline);
    EXPECT_EQ(spline->m_nearCount, 2);
    EXPECT_NEAR(Eye()[0], at[0], 1.0f);
    EXPECT_NEAR(Eye()[2], -1200.0f, 1.0f);
    EXPECT_GT(Eye()[1], 650.0f);
    EXPECT_LT(Eye()[1], 950.0f);
    Shoot("play_spline.png");
    ExpectSeen(256, 420, kFloor);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);
    run(1);
    EXPECT_EQ(Active(), hint);

    // The fixed camera at its placement, tracking the hero: him (his shadow at his feet, the focus, with
    // the focus reference's height 0) in the middle, the floor all round.
    CCamera* fixed = CameraOf("FixedCam");
    ASSERT_NE(fixed, nullptr);
    cameras->PushCamera(fixed, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(30);
    EXPECT_EQ(Active(), fixed);
    EXPECT_NEAR(Eye()[0], 1200.0f, 0.01f);
    EXPECT_NEAR(Eye()[1], 500.0f, 0.01f);
    EXPECT_NEAR(Eye()[2], -600.0f, 0.01f);
    Shoot("play_fixed.png");
    uint8_t middle[4];
    plGXReadEFB(256, 224, 1, 1, middle);
    EXPECT_NE(middle[1], kFloor[1]) << "the hero, not the floor";
    ExpectSeen(40, 40, kFloor);
    ExpectSeen(470, 420, kFloor);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The slide camera: the hero stands, so it stays where it was placed.
    CCamera* slide = CameraOf("SlideCam");
    ASSERT_NE(slide, nullptr);
    cameras->PushCamera(slide, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(90);
    EXPECT_EQ(Active(), slide);
    EXPECT_NEAR(Eye()[0], -1200.0f, 0.5f);
    EXPECT_NEAR(Eye()[1], 400.0f, 0.5f);
    EXPECT_NEAR(Eye()[2], -300.0f, 0.5f);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The intro camera at the rig's "camerabox" (turned back to look along +z) as its clip plays, the rig
    // hidden. The camera reads the pose its actor was last prepared in, so after 60 frames it stands at the
    // clip's frame 58: (0.3 + 0.2 x 58 / 120, 300 + 100 x 58 / 120, -1800 + 600 x 58 / 120)
    // = (0.3967, 348.33, -1510). Looking level
    // across 70 degrees (365.6 pixels across for a tangent of 1, 426.5 up and down from (256, 224)): the
    // yellow post's near face 3260 ahead spans rows 217 to 270 at columns 251 to 261; the red post's (x -800,
    // 2360 ahead) columns 124 to 140, rows 215 to 287; above the horizon black; the floor below.
    auto* intro = CameraOf<CIntroCamera>("IntroCam");
    auto* rig = Get<CSimpleAnimObject>(level, "Rig");
    ASSERT_TRUE(intro && rig);
    intro->AssociateObject(rig);
    EXPECT_EQ(intro->PlayAnim(bkStringCRC("move", 0), FANIMLOOP_ONCE, 0, 0.0f, 1.0f), 1);
    cameras->PushCamera(intro, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(60);
    EXPECT_EQ(Active(), intro);
    EXPECT_EQ(rig->fFlags & FWORLDNODE_SHOWN, 0u);
    EXPECT_NEAR(Eye()[0], 0.3967f, 0.01f);
    EXPECT_NEAR(Eye()[1], 348.33f, 0.01f);
    EXPECT_NEAR(Eye()[2], -1510.0f, 0.01f);
    Shoot("play_intro.png");
    ExpectYellow(256, 240);
    ExpectSeen(132, 250, kRed);
    ExpectSeen(256, 150, kBlack);
    ExpectSeen(100, 400, kFloor);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);

    // The follow camera, which the camera stick (full right from frame 645 to 700) turns about him.
    CCamera* follow = cameras->m_pDefaultCamera;
    ASSERT_NE(dynamic_cast<CFollowCamera*>(follow), nullptr);
    cameras->PushCamera(follow, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(10);
    const float before = Bearing();
    run(80);
    EXPECT_EQ(Active(), follow);
    EXPECT_GT(std::fabs(Bearing() - before), 0.5f) << "turned by the stick";
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);
    run(1);
    EXPECT_EQ(Active(), hint);

    // A shake at no position wobbles the view the level looks through, at full violence, for a second.
    CFCameraContext* view = cameras->m_pCameraContext;
    context->StartCameraShake(20.0f, 60.0f, nullptr, 0.0f);
    float wobbled = 0.0f;
    for (int i = 0; i < 30; i++) {
        run(1);
        wobbled = std::max(wobbled, std::fabs(view->fWobbleOffset[0]) + std::fabs(view->fWobbleOffset[1]));
    }
    EXPECT_GT(wobbled, 1.0f);
    run(60);
    EXPECT_EQ(view->fWobbleAmplitude, 0.0f) << "over after its second";

    // Cutscene 2, twice: it fades down, loads, settles and plays its speech stream with the cutscene camera at
    // the rig's camera box as the rig plays its clip from the start, at the field of view the box's x gives;
    // the first run ends with the stream (the rig's clip, ten seconds, still playing), the second is skipped
    // with "Cross" (the pad's frame 1350); both fade up, leave and hand the view back to the hint camera.
    CCutsceneManager* cutscenes = game->m_pCutsceneManager;
    auto* sceneCamera = Get<CCutsceneCamera>(level, "CutsceneCamera");
    ASSERT_NE(sceneCamera, nullptr);
    ASSERT_NE(rig->fActorResource, nullptr);
    int played[2] = {};
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        cutscenes->Start(2);
        EXPECT_EQ(game->m_fadeState, 3) << "fading down";
        std::vector<int> states = {cutscenes->GetCurrentState()};
        bool streamed = false;
        for (int i = 0; i < 900 && cutscenes->GetCurrentState() != CUTSCENESTATE_IDLE; i++) {
            run(1);
            if (states.back() != cutscenes->GetCurrentState())
                states.push_back(cutscenes->GetCurrentState());
            if (cutscenes->GetCurrentState() != CUTSCENESTATE_PLAYING) {
                if (states.back() == CUTSCENESTATE_STOPPED && states.size() == 6 && pass == 0) {
                    EXPECT_TRUE(rig->fActorResource->IsAnimPlaying()) << "stopped by the stream, not the members";
                }
                continue;
            }
            streamed = streamed || cutscenes->m_pSpeechStream;
            if (played[pass]++ != 20)
                continue;
            // The rig, without root motion, stands at the world's origin for the cutscene (the locator's
            // turn, none here, applies; its place does not), and is at its clip's frame 20: the camera box at
            // (0.3 + 0.2 x 20 / 120, 300 + 100 x 20 / 120, 600 x 20 / 120) = (0.3333, 316.67, 100), the field
            // of view 50 x 0.3333 + 20 = 36.67 degrees, not the 35 the start set.
            EXPECT_EQ(Active(), sceneCamera->m_pCamera);
            EXPECT_NEAR(Active()->fFov[0], 36.667f, 1e-2f);
            EXPECT_NEAR(Eye()[0], 0.3333f, 0.01f);
            EXPECT_NEAR(Eye()[1], 316.67f, 0.01f);
            EXPECT_NEAR(Eye()[2], 100.0f, 0.01f);
            if (pass > 0)
                continue;
            // Looking level across 36.67 degrees (772.6 pixels across for a tangent of 1, 901.3 up and down
            // from (256, 224)): the yellow post's near face 1650 ahead spans columns 233 to 279 and rows 179
            // (its top, 83.3 above the eye) to 397; the floor's far edge (1900 ahead) on row 374, black
            // between it and the horizon; the red and blue posts (750 ahead, 750 to either side) out of
            // sight. The floor is checked above row 392: below it, in this state, the player sees the
            // bottom widescreen bar (60 of the screen's 480 units, 56 rows), which the overlay mode draws
            // and this level's views do not.
            Shoot("play_cutscene.png");
            ExpectYellow(256, 290);
            ExpectYellow(240, 190);
            ExpectYellow(272, 390);
            ExpectSeen(256, 150, kBlack);
            ExpectSeen(226, 290, kBlack);
            ExpectSeen(100, 330, kBlack);
            ExpectSeen(100, 383, kFloor);
            ExpectSeen(480, 383, kFloor);
        }
        EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 5, 7, 8, 9, 0}));
        EXPECT_TRUE(streamed) << "the speech stream played";
        EXPECT_EQ(game->m_gameFlags & GAMEFLAG_CUTSCENE, 0u);
        EXPECT_EQ(cameras->TopCamera(), hint);
        EXPECT_NEAR(rig->fTransform->fPosition[2], -1800.0f, 0.01f) << "the rig back in its place";
    }
    EXPECT_GT(played[0], 300) << "the stream's end";
    EXPECT_LT(played[1], 60) << "skipped";

    // The spline camera again as the stick walks him west into TrackA's first segment (x below 0), which
    // stays on its spline: the near list holds TrackA alone, and the eye settles on EyeA's 600.
    cameras->PushCamera(spline, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    run(2100 - frame);
    EXPECT_LT(at[0], -100.0f);
    ASSERT_EQ(spline->m_nearCount, 1);
    EXPECT_EQ(spline->m_nearSplines[0].m_pSpline, Get<CCameraTargetSpline>(level, "TrackA"));
    EXPECT_LT(spline->m_nearSplines[0].m_t, 1.0f) << "in the first segment";
    EXPECT_NEAR(Eye()[0], at[0], 1.0f);
    EXPECT_NEAR(Eye()[1], 600.0f, 0.5f);
    EXPECT_NEAR(Eye()[2], -1200.0f, 0.5f);
    cameras->PopCamera(CAMERATRANSITION_CUT, 0.0f, 0.6f, 0);
    run(1);
    EXPECT_EQ(Active(), hint);
}

// The level's text twin: each node is of its class, and the level's lists hold what it places.
struct CameraPlayLevelText : CameraPlayLevel {
    const char* WorldName() const override { return "camerastext"; }
};

TEST_F(CameraPlayLevelText, EveryCameraNodeIsOfItsClassAndJoinsItsList)
{
    EXPECT_EQ(level->m_pHintCameraManager->m_hintBoxes.m_count, 3);
    EXPECT_GE(game->m_pCutsceneManager->FindCutsceneByID(2), 0);
    auto* locator = Get<CCutsceneLocator>(level, "Scene");
    ASSERT_NE(locator, nullptr);
    EXPECT_EQ(locator->GetDestinationPos()[2], 600.0f);
    EXPECT_NE(CameraOf<CSplineCamera>("SplineCam"), nullptr);
    EXPECT_NE(CameraOf<CFixedCamera>("FixedCam"), nullptr);
    EXPECT_NE(CameraOf<CSlideCamera>("SlideCam"), nullptr);
    EXPECT_NE(CameraOf<CIntroCamera>("IntroCam"), nullptr);
    EXPECT_NE(Get<CCutsceneCamera>(level, "CutsceneCamera"), nullptr);
    EXPECT_NE(Get<CCameraFocusRef>(level, "FocusRef"), nullptr);
    auto* cinema = Get<CCinematicCamera>(level, "Cinema");
    ASSERT_NE(cinema, nullptr);
    EXPECT_EQ(cinema->m_pSpline, Get<CFWorldNode>(level, "TrackA"));
    EXPECT_NEAR(cinema->m_length, 3500.0f, 1.0f);
    // The pairs: the first owned by the spline camera, the second by none; each target spline's partner its
    // position spline, whose knots carry their limits.
    auto* trackA = Get<CCameraTargetSpline>(level, "TrackA");
    auto* trackB = Get<CCameraTargetSpline>(level, "TrackB");
    ASSERT_TRUE(trackA && trackB);
    EXPECT_EQ(trackA->m_pOwnerCamera, CameraOf<CSplineCamera>("SplineCam"));
    EXPECT_EQ(trackB->m_pOwnerCamera, nullptr);
    EXPECT_EQ(trackA->GetPositionSpline(), Get<CCameraPositionSpline>(level, "EyeA"));
    EXPECT_EQ(trackB->GetPositionSpline(), Get<CCameraPositionSpline>(level, "EyeB"));
    const auto* knot = static_cast<const CECCameraPositionSplineKnot*>(trackA->GetPositionSpline()->knots[1].entityClass);
    ASSERT_NE(knot, nullptr);
    EXPECT_EQ(knot->fMaxDistance, 3000.0f);
    EXPECT_EQ(knot->fMinElevation, 5.0f);
}

}   // namespace
