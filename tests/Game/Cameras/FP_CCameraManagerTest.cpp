// The level's camera context: which hint box holds the target and the hints
// it gives the hint camera, boxes that go before or after the context, the
// camera shake's fall-off and duration, and the context overrides.
#include <gtest/gtest.h>

#include <vector>

#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCameraLookAtInfo.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Nodes/CTriggerBoxes.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "GameSchema/fEntityClasses.h"
#include "bMaths/bMathsScalar.h"
#include "feCore/CFSystem.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldSector.h"

namespace {

// Builds a level world with a hint camera and moves a point through boxes on the x axis. Box
// places a box and registers it with the level's camera context, and At has the context check a
// point, then reports and clears the pitch and yaw requests the check left on the hint camera. The
// tests compare those requests and the active box with what entering, staying in or leaving a box
// should give. Shakes reuses the same level and reads the wobble values that a camera shake writes
// into its camera context.
struct HintBoxes : LevelWorldTest {
    void SetUp() override
    {
        LevelWorldTest::SetUp();
        cameras = game->m_pCameraManager;
        // A context the manager already has is used as it is. One made here is remembered in made,
        // so that TearDown deletes that one alone.
        if (!cameras->m_pCameraContext) {
            cameras->m_pCameraContext = made = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
            // A level made now looks through it.
            delete level;
            level = new ("File", 0, BALLOC_GAME) CGameMode_World(staticWorld, 0, "CFModeStackEntry_World");
        }
        game->m_pCurrentWorld = level;
        level->CreateHintCamera(&hero);
        context = level->m_pHintCameraManager;
        camera = level->m_pHintCamera;
        visible.SetVisible(1);
        hidden.SetVisible(0);
    }
    void TearDown() override
    {
        // The boxes go while the level still stands. A test that deletes a box itself must also
        // take it out of this list, and one that deletes the level must null the pointer, or it
        // would be deleted twice.
        for (CHintCameraBox* box : boxes)
            delete box;
        game->m_pCurrentWorld = nullptr;
        delete level;
        level = nullptr;
        // Only after the level, which looks through this context, is gone; the manager's pointer
        // is cleared so that it does not outlive the object.
        if (made) {
            cameras->m_pCameraContext = nullptr;
            delete made;
        }
        LevelWorldTest::TearDown();
    }
    // A box of the hint class spanning x from x0 to x1 (y and z -100 to 100)
    // in the sector, enabled, registered as its last fix-up pass registers it.
    CHintCameraBox* Box(float x0, float x1, CFWorldSector* sector, CFWorldNode* spline, CFWorldNode* target)
    {
        auto* box = new ("File", 0, BALLOC_GAME) CHintCameraBox;
        box->InitNode();
        // The box's bounds are relative to its position, so x is split into a centre and half a
        // width: -300 to 50 gives the centre -125 and bounds of -175 and 175.
        box->GetSafeTransform()->SetPosition((x0 + x1) * 0.5f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; axis++)
            box->boxMin[axis] = -100.0f, box->boxMax[axis] = 100.0f;
        box->boxMin[0] = (x0 - x1) * 0.5f;
        box->boxMax[0] = (x1 - x0) * 0.5f;
        auto* settings = new ("File", 0, BALLOC_GAME) CECHintCameraBox;
        settings->InitEntityClass();
        settings->fHintNode1.node = spline;
        settings->fHintNode2.node = target;
        settings->fHintValue1 = HINTCAMELEVATION_HIGH;
        settings->fHintValue2 = HINTCAMSPEED_FAST;
        box->fEntityClass = settings;
        box->fSector = sector;
        box->fFlags |= FWORLDNODE_ENABLED;
        box->PostLoadFixup(level, fLastFixupPassNumber);
        boxes.push_back(box);
        return box;
    }
    // The point (x, 0, 0) checked; then the hint camera's two requests, cleared.
    void At(float x, bool* pitch = nullptr, bool* yaw = nullptr)
    {
        const float point[4] = {x, 0.0f, 0.0f, 1.0f};
        // The requests are read before they are cleared, so a flag reported by one call comes from
        // that call's check and not from an earlier one.
        context->CheckHintBoxes(point);
        if (pitch)
            *pitch = camera->m_pitchRequest.m_active;
        if (yaw)
            *yaw = camera->m_yawRequest.m_active;
        camera->m_pitchRequest.m_active = camera->m_yawRequest.m_active = 0;
    }
    CHintCameraBox* Active() const
    {
        // The cast holds because the boxes registered in these tests are all CHintCameraBox.
        return context->m_pActiveHintBox ? static_cast<CHintCameraBox*>(context->m_pActiveHintBox->m_pBox) : nullptr;
    }

    CCameraManager* cameras = nullptr;
    CFCameraContext* made = nullptr;
    // Declared before hero, whose initialiser takes its address.
    CFMovingTransform transform{0};
    FP_CCameraLookAtInfo hero{&transform};
    FP_CCameraManager* context = nullptr;
    FP_CHintCamera* camera = nullptr;
    CFWorldSector visible{"Seen", nullptr, nullptr};
    CFWorldSector hidden{"Unseen", nullptr, nullptr};
    std::vector<CHintCameraBox*> boxes;
};

TEST_F(HintBoxes, TheBoxEnteredFirstStaysActiveThroughTheOverlapFromEitherSide)
{
    // A from -300 to 50, B from -50 to 300: they overlap from -50 to 50.
    CHintCameraBox* a = Box(-300.0f, 50.0f, &visible, nullptr, nullptr);
    CHintCameraBox* b = Box(-50.0f, 300.0f, &visible, nullptr, nullptr);
    ASSERT_EQ(context->m_hintBoxes.m_count, 2);
    const struct {
        const char* side;
        float from, step;
        CHintCameraBox *first, *second;
    } walks[] = {{"from A's side", -200.0f, 20.0f, a, b}, {"from B's side", 200.0f, -20.0f, b, a}};
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.side);
        // 1000 lies outside both boxes and releases whatever was active. Without it the second
        // walk would begin at 200 with B still active from the end of the first, and its entry
        // hint would not be given.
        At(1000.0f);
        ASSERT_EQ(Active(), nullptr);
        bool pitch = false;
        At(walk.from, &pitch);
        EXPECT_EQ(Active(), walk.first);
        EXPECT_TRUE(pitch) << "the spline-or-elevation hint, on entry";
        float x = walk.from;
        for (int i = 0; i < 10; i++) {   // through the overlap to 0, and on to the far side of it
            // From -200 the steps visit -180 up to 0, and from -40 on B holds the point as well;
            // the other walk mirrors this, with A joining at 40.
            x += walk.step;
            At(x, &pitch);
            EXPECT_EQ(Active(), walk.first) << x;
            EXPECT_FALSE(pitch) << "given once only, at " << x;
        }
        // Out of the first box, into the second alone: entered, so hinted again.
        At(-walk.from, &pitch);
        EXPECT_EQ(Active(), walk.second);
        EXPECT_TRUE(pitch);
    }
}

TEST_F(HintBoxes, ABoxDisabledInsideReleasesTheCameraAndHintsAgainWhenEnabled)
{
    CHintCameraBox* box = Box(-100.0f, 100.0f, &visible, nullptr, nullptr);
    bool pitch = false;
    At(0.0f, &pitch);
    ASSERT_EQ(Active(), box);
    camera->m_yawRequest.m_active = camera->m_pitchRequest.m_active = 1;   // a running turn
    box->fFlags &= ~FWORLDNODE_ENABLED;
    const float point[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // Called directly and not through At, which clears both requests itself and would hide whether
    // the release cancelled them.
    context->CheckHintBoxes(point);
    EXPECT_EQ(Active(), nullptr);
    EXPECT_FALSE(camera->m_yawRequest.m_active) << "both requests cancelled";
    EXPECT_FALSE(camera->m_pitchRequest.m_active);
    box->fFlags |= FWORLDNODE_ENABLED;
    At(0.0f, &pitch);
    EXPECT_EQ(Active(), box);
    EXPECT_TRUE(pitch);
}

TEST_F(HintBoxes, ABoxOfAnUnseenSectorIsNotEnteredButOnceActiveItHolds)
{
    CHintCameraBox* box = Box(-100.0f, 100.0f, &hidden, nullptr, nullptr);
    At(0.0f);
    EXPECT_EQ(Active(), nullptr);
    hidden.SetVisible(1);
    At(0.0f);
    ASSERT_EQ(Active(), box);
    // The sector's visibility is asked for on entry alone, so hiding it now must not release the
    // box; leaving its span, as at 500, does.
    hidden.SetVisible(0);
    At(50.0f);
    EXPECT_EQ(Active(), box) << "only enabled and holding the point count now";
    At(500.0f);
    EXPECT_EQ(Active(), nullptr);
}

TEST_F(HintBoxes, ATargetBoxTurnsTheCameraTowardsItsTargetEveryFrameInside)
{
    CFWorldNode target(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
    target.InitNode();
    target.GetSafeTransform()->SetPosition(0.0f, 0.0f, 1000.0f);
    Box(-100.0f, 100.0f, &visible, nullptr, &target);
    // At clears the requests between the points, so each must be asked for anew, unlike the
    // elevation hint, which is given on entry only.
    for (float x : {0.0f, 20.0f, 40.0f}) {
        bool pitch = false, yaw = false;
        At(x, &pitch, &yaw);
        EXPECT_TRUE(yaw) << x;
        EXPECT_TRUE(pitch) << x;
    }
    // Starts true so that the false below must have been written by At.
    bool yaw = true;
    At(500.0f, nullptr, &yaw);
    EXPECT_FALSE(yaw);
}

TEST_F(HintBoxes, ABoxWithoutAClassOrNamingBothSplineAndTargetIsNotAdded)
{
    CFWorldNode node(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
    node.InitNode();
    CHintCameraBox* both = Box(-100.0f, 100.0f, &visible, &node, &node);
    EXPECT_EQ(both->m_pHintEntry, nullptr);
    // Has no entity class, so there are no hint settings to read; it is offered to the context
    // directly, without the fix-up pass.
    CHintCameraBox plain;
    plain.InitNode();
    EXPECT_EQ(context->AddHintBox(&plain), nullptr);
    EXPECT_EQ(context->m_hintBoxes.m_count, 0);
}

TEST_F(HintBoxes, ABoxDeletedWhileRegisteredOrActiveLeavesTheList)
{
    CHintCameraBox* box = Box(-100.0f, 100.0f, &visible, nullptr, nullptr);
    // Spans the same x as the first, so the point is in both and the box registered first is the
    // active one.
    Box(-100.0f, 100.0f, &visible, nullptr, nullptr);
    At(0.0f);
    ASSERT_EQ(Active(), box);
    // Taken out of the list before the delete, or TearDown would delete it again. The second box
    // is boxes[0] from here on.
    boxes.erase(boxes.begin());
    delete box;
    EXPECT_EQ(context->m_hintBoxes.m_count, 1);
    EXPECT_EQ(context->m_pActiveHintBox, nullptr);
    At(0.0f);
    EXPECT_EQ(Active(), boxes[0]);
    // The context goes first, with its world: the box forgets its entry.
    game->m_pCurrentWorld = nullptr;
    delete level;
    level = nullptr;
    // TearDown deletes this box after its context is gone, so it must not keep a pointer to an
    // entry that went with it.
    EXPECT_EQ(boxes[0]->m_pHintEntry, nullptr);
}

struct Shakes : HintBoxes {
    CFCameraContext* View() const { return level->fCameraContext; }
};

// The amplitude is violence x (1 - distance / range): at 600 of 800, 40 x 0.25 = 10. A range of 0
// sets no limit, so 5000 away still gives 40.
TEST_F(Shakes, TheViolenceFallsOffLinearlyWithTheActiveCamerasDistance)
{
    ASSERT_EQ(View(), cameras->m_pCameraContext);
    ASSERT_NE(View()->fActiveCamera, nullptr);
    const float* eye = View()->fActiveCamera->fTransform->fPosition;
    const struct {
        const char* what;
        bool position;
        float distance, range, amplitude;
    } rows[] = {{"no position", false, 0.0f, 800.0f, 40.0f},
                {"range 0", true, 5000.0f, 0.0f, 40.0f},
                {"at the camera", true, 0.0f, 800.0f, 40.0f},
                {"half the range", true, 400.0f, 800.0f, 20.0f},
                {"a quarter short", true, 600.0f, 800.0f, 10.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Stops the previous row's shake, so that the values checked come from this one.
        View()->Wobble(0.0f, 0.0f, FWOBBLE_NONE, 0.0f);
        const float at[4] = {eye[0] + row.distance, eye[1], eye[2], 1.0f};
        context->StartCameraShake(40.0f, 30.0f, row.position ? at : nullptr, row.range);
        EXPECT_EQ(View()->fWobbleType, int(FWOBBLE_SHAKE));
        EXPECT_NEAR(View()->fWobbleAmplitude, row.amplitude, 1e-3f);
        EXPECT_EQ(View()->fWobbleFrequency, 2.0f);
    }
    // Offset along z this time, where the rows above used x, so the distance cannot be taken from
    // one axis alone.
    for (float distance : {800.1f, 1200.0f}) {
        View()->Wobble(0.0f, 0.0f, FWOBBLE_NONE, 0.0f);
        const float at[4] = {eye[0], eye[1], eye[2] + distance, 1.0f};
        context->StartCameraShake(40.0f, 30.0f, at, 800.0f);
        EXPECT_EQ(View()->fWobbleType, int(FWOBBLE_NONE)) << "no shake at or beyond the range: " << distance;
    }
    // Without an active camera a shake from anywhere is at full violence.
    View()->SetActiveCamera(nullptr, FCHANGE_NONE, 1.0f);
    // Far beyond the range of 800, where an active camera would get no shake at all.
    const float far[4] = {1e6f, 0.0f, 0.0f, 1.0f};
    context->StartCameraShake(40.0f, 30.0f, far, 800.0f);
    EXPECT_EQ(View()->fWobbleAmplitude, 40.0f);
}

TEST_F(Shakes, SixtySixtiethsShakeForOneSecondAndTheViewMovesMeanwhile)
{
    context->StartCameraShake(12.0f, 60.0f, nullptr, 0.0f);
    EXPECT_EQ(View()->fWobbleDecay, 12.0f) << "12 a second over one second";
    // At 12 a second each frame takes off 12 / 60 = 0.2, so 60 frames bring 12 down to 0, or 61 if
    // rounding leaves a remainder.
    CFSystem::deltaTSeconds = 1.0f / 60.0f;
    int moved = 0, frames = 0;
    const uint32_t seed = bHoldRand;
    // The limit of 100 ends the loop should the shake never stop; the frame count checks then
    // fail.
    while (View()->fWobbleType != FWOBBLE_NONE && frames < 100) {
        View()->fUpdate(1.0f);
        frames++;
        moved += View()->fWobbleOffset[0] != 0.0f || View()->fWobbleOffset[1] != 0.0f;
    }
    // A second's frames, give or take the last step's rounding.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    EXPECT_GE(moved, frames - 2);
    // Two draws of the shared random sequence each frame it ran; the frame
    // that ends it draws none.
    const uint32_t after = bHoldRand;
    // Replays the sequence from the state saved before the shake: for 60 frames, 2 x 59 = 118
    // draws must lead to the same state.
    bHoldRand = seed;
    for (int i = 0; i < 2 * (frames - 1); i++)
        bmRand();
    EXPECT_EQ(after, bHoldRand);
}

TEST_F(HintBoxes, SwitchingCamerasKeepsThePreviousAndClearsTheForcedYaw)
{
    auto* first = new ("File", 0, BALLOC_GAME) CCamera("First", nullptr, FCAMERA_DEFAULTFLAGS);
    auto* other = new ("File", 0, BALLOC_GAME) CCamera("Other", nullptr, FCAMERA_DEFAULTFLAGS);
    context->AddCamera(first);
    context->AddCamera(other);
    context->SetActiveCamera(first, FCHANGE_NONE, 1.0f);
    // Set by hand between the two switches, so that only the second can have cleared it.
    context->m_forcedYawSet = 1;
    context->SetActiveCamera(other, FCHANGE_NONE, 1.0f);
    EXPECT_EQ(context->m_pPreviousCamera, first);
    EXPECT_EQ(context->fActiveCamera, other);
    EXPECT_EQ(context->m_forcedYawSet, 0);
    // A suspended view sets up nothing: the current camera stays.
    fCurrentCamera = nullptr;
    // The current camera was nulled just before, so it staying null shows that SetupView did
    // nothing, although the context has an active camera.
    context->m_viewSuspended = 1;
    context->SetupView();
    EXPECT_EQ(fCurrentCamera, nullptr);
    context->m_viewSuspended = 0;
    context->SetupView();
    EXPECT_EQ(fCurrentCamera, other);
    for (CCamera* c : {first, other}) {
        // Out of the context before the release, so that the context does not keep a camera that
        // may be gone.
        context->RemoveCamera(c);
        c->Release();
    }
}

}   // namespace
