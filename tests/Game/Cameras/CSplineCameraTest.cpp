// The spline camera and its splines, on splines made in code: the near
// list's order, the blend of near splines by distance (worked by hand), the
// knots' limits, the segment switches, the framing offset only for a
// character, the room manager's filters, the stick, and the forced spline.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Cameras/CCameraManager.h"
#include "Cameras/CCameraSplineManager.h"
#include "Cameras/CSplineCamera.h"
#include "Framework/Player/CControllers.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "Game/Props/SplineFixtures.h"
#include "GameSchema/fEntityClasses.h"
#include "bInput/bInput.h"
#include "feCore/CFCameraContext.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

// Each test drives one stage of the spline camera directly and compares the result with numbers
// worked out by hand. The fixture holds a camera and a focus node pushed on the camera manager;
// tests then build target and position splines linked as partners, put records into the camera's
// near list themselves, and call the insertion, blend, limit evaluation, search, offset or input
// they are about. The near list, with its count and the states kept beside it, is what these
// stages share, so tests that run several cases reset the count in between. Splines belong to the
// fixture until its teardown.
constexpr float kUnset = -1.0f;

// Limits that Pair copies into a knot: -1 leaves a limit unset, and elevations are in degrees. The
// tables below fill this by position, so the field order matters: {kUnset, kUnset, 0.0f, kUnset,
// 20.0f} sets a maximum elevation of 20 and nothing else.
struct KnotLimits {
    float minDistance = kUnset, maxDistance = kUnset, blend = 0.0f, minElevation = kUnset, maxElevation = kUnset;
};

struct SplineCamera : LevelWorldTest {
    void SetUp() override
    {
        // The base comes first because the game and its camera manager, used a few lines down, are
        // its work.
        LevelWorldTest::SetUp();
        camera = new ("File", 0, BALLOC_GAME) CSplineCamera("Spline", nullptr);
        focus = new ("File", 0, BALLOC_GAME) CFWorldNode(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT);
        focus->InitNode();   // no class: not a character
        // The camera is never handed the focus directly; it finds it through the manager, so a
        // later change to this node's class or orientation shows up in the camera's results.
        game->m_pCameraManager->PushFocus(focus, CAMERATRANSITION_CUT, 0.0f, 1, 0.6f);
    }
    void TearDown() override
    {
        // The vector owns both halves of every pair. A test that deletes a spline itself must take
        // it out of the vector first, or it would be deleted a second time here.
        for (CCameraSpline* spline : splines)
            delete spline;
        camera->Release();
        delete focus;
        LevelWorldTest::TearDown();
    }
    // A target spline along x at (y, z) from x -1000 to 1000 (two segments),
    // with its position spline along x at (eyeY, eyeZ), its knots' limits as given.
    CCameraTargetSpline* Pair(float y, float z, float eyeY, float eyeZ, KnotLimits limits = {},
                              const KnotLimits* middle = nullptr)
    {
        // Three knots give a parameter from 0 to 2, one unit a segment, so t 0.5 is x -500 and t 1
        // is the middle knot at x 0.
        auto* target = LinearSplineThrough<CCameraTargetSpline>({{-1000, y, z}, {0, y, z}, {1000, y, z}});
        auto* eye = LinearSplineThrough<CCameraPositionSpline>({{-1000, eyeY, eyeZ}, {0, eyeY, eyeZ}, {1000, eyeY, eyeZ}});
        for (int i = 0; i < eye->knotCount; i++) {
            // Only the middle knot can differ from the two ends, so on the first segment a limit
            // runs from the value in limits at t 0 to the one in middle at t 1.
            const KnotLimits& own = i == 1 && middle ? *middle : limits;
            auto* knot = new ("File", 0, BALLOC_GAME) CECCameraPositionSplineKnot;
            knot->InitEntityClass();
            // The limits are written after InitEntityClass, so the values given by the test are
            // the ones that stand.
            knot->fMinDistance = own.minDistance;
            knot->fMaxDistance = own.maxDistance;
            knot->fTargetBlend = own.blend;
            knot->fMinElevation = own.minElevation;
            knot->fMaxElevation = own.maxElevation;
            eye->knots[i].entityClass = knot;
        }
        // The casts give the braced list a single element type; the two spline classes alone would
        // not let the loop deduce one. Both splines are fixed up before they are linked.
        for (CCameraSpline* spline : {static_cast<CCameraSpline*>(target), static_cast<CCameraSpline*>(eye)}) {
            spline->PostLoadFixup(nullptr, 0);
            splines.push_back(spline);
        }
        // The link has to run both ways: the camera gets from a target spline to its eye, and a
        // forced position spline has to lead back to its target.
        target->m_pPartner = eye;
        eye->m_pPartner = target;
        return target;
    }
    // Enters a record with a distance of the test's choosing, which need not agree with where the
    // spline really lies. The default t is the middle of the first segment, clear of both ends,
    // where a spline would not pull the eye.
    void Near(CCameraTargetSpline* spline, float distance, float t = 0.5f)
    {
        SCameraSplineInfo info{spline, {0.0f, 0.0f, 0.0f, 1.0f}, distance, t};
        camera->AddCameraSplineInfoToNearSplineList(&info);
    }
    // The blend of the near list about the origin: the eye.
    const float* Blend()
    {
        // Static so that the returned pointer outlives the call. The next call overwrites it, so a
        // result has to be read before blending again.
        static float position[4];
        float target[4], targetOffset[4] = {0, 0, 0, 1}, positionOffset[4] = {0, 0, 0, 1};
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        camera->CalcCameraPositionAndTargetFromSplineInfo(position, target, targetOffset, positionOffset, origin);
        return position;
    }

    CSplineCamera* camera = nullptr;
    CFWorldNode* focus = nullptr;
    std::vector<CCameraSpline*> splines;
};

// The first ten entries, at 100 to 1000, fill the list exactly; each later one then tests a
// different rule of insertion. The two splines serve only to tell old entries from new ones.
TEST_F(SplineCamera, TheNearListKeepsTenByDistanceNewestFirstAmongEquals)
{
    CCameraTargetSpline* a = Pair(0, 0, 0, 0);
    CCameraTargetSpline* b = Pair(0, 10, 0, 0);
    for (int i = 0; i < SPLINECAMERA_NEARSPLINES; i++)
        Near(a, 100.0f * float(i + 1));
    EXPECT_EQ(camera->m_nearCount, 10);
    Near(b, 1500.0f);   // farther than the tenth: dropped
    EXPECT_EQ(camera->m_nearSplines[9].m_distance, 1000.0f);
    Near(b, 950.0f);    // nearer: the tenth goes
    EXPECT_EQ(camera->m_nearCount, 10);
    EXPECT_EQ(camera->m_nearSplines[9].m_distance, 950.0f);
    EXPECT_EQ(camera->m_nearSplines[9].m_pSpline, b);
    // The list now runs 100, 200, 300 (b), 300 (a), 400 and so on to 900: one more entry among ten
    // pushes the 950 off the end.
    Near(b, 300.0f);    // equal to the third: before it
    EXPECT_EQ(camera->m_nearSplines[2].m_pSpline, b);
    EXPECT_EQ(camera->m_nearSplines[3].m_pSpline, a);
    EXPECT_EQ(camera->m_nearSplines[3].m_distance, 300.0f);
}

// The nearer pair's eye sits at (0, 300, 600), the other's at (0, 300, -1000):
// a second spline 500 away (the first 100) weighs 1 - 400 / 700 = 0.4286
// and pulls the eye 0.2143 of the way, to z = 600 - 1600 x 0.2143 = 257.14.
TEST_F(SplineCamera, ASecondSplineFourHundredFartherPullsTwentyOnePercent)
{
    CCameraTargetSpline* nearer = Pair(0, 100, 300, 600);
    CCameraTargetSpline* farther = Pair(0, -500, 300, -1000);
    // The weight is 1 - (distance - 100) / 700. At 800 that is exactly 0, and at 900 it would be
    // negative, yet the eye stays at 600, so it stops at 0. In the last two rows the distance is
    // 500 again, but t sits on an end of the spline and the pull vanishes.
    const struct {
        const char* what;
        float distance, t, z;
    } rows[] = {{"at 500", 500.0f, 0.5f, 600.0f - 1600.0f * (1.0f - 400.0f / 700.0f) * 0.5f},
                {"at 800", 800.0f, 0.5f, 600.0f},
                {"at 900", 900.0f, 0.5f, 600.0f},
                {"at its start", 500.0f, 0.0f, 600.0f},
                {"at its end", 500.0f, 2.0f, 600.0f}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Setting the count to 0 is enough to empty the list, since the count bounds its entries;
        // without this the rows would pile up on each other.
        camera->m_nearCount = 0;
        Near(nearer, 100.0f, 0.5f);
        Near(farther, row.distance, row.t);
        const float* eye = Blend();
        // Both eyes are 300 high, so no weight can change y; only z tells how far the second
        // spline pulled.
        EXPECT_NEAR(eye[1], 300.0f, 1e-3f);
        EXPECT_NEAR(eye[2], row.z, 1e-2f);
    }
}

// Halfway along the first segment, each limit is the two knots' lerped:
// both unset (and no spline default) leaves it off; one unset takes the
// fallback (0, 10000, -90 or 90 degrees); an elevation that comes out at
// exactly -1 degree is off.
TEST_F(SplineCamera, KnotLimitsAreLerpedAndAMinusOneDegreeElevationIsOff)
{
    const uint32_t distances = CAMERACONSTRAINT_MINDISTANCE | CAMERACONSTRAINT_MAXDISTANCE;
    // At t 0.5 each value is the mean of two knots: 200 and 400 give 300, an unset minimum
    // distance counts as 0 and gives 200 with 400, and an unset maximum elevation counts as 90 and
    // gives 65 with 40. Elevations of 0 and -2 meet at -1, the unset mark itself, so no flag is
    // raised.
    const struct {
        const char* what;
        KnotLimits first, middle;
        uint32_t inForce;
        float minDistance, maxElevationDegrees;
    } rows[] = {
        {"all unset", {}, {}, 0u, 0.0f, 0.0f},
        {"distances", {200.0f, 900.0f}, {400.0f, 900.0f}, distances, 300.0f, 0.0f},
        {"one distance unset", {kUnset, 900.0f}, {400.0f, 900.0f}, distances, 200.0f, 0.0f},
        {"0 and -2 degrees", {kUnset, kUnset, 0.0f, kUnset, 0.0f}, {kUnset, kUnset, 0.0f, kUnset, -2.0f}, 0u, 0.0f,
         -1.0f},
        {"20 and 40 degrees", {kUnset, kUnset, 0.0f, kUnset, 20.0f}, {kUnset, kUnset, 0.0f, kUnset, 40.0f},
         CAMERACONSTRAINT_MAXELEVATION, 0.0f, 30.0f},
        {"unset and 40 degrees", {}, {kUnset, kUnset, 0.0f, kUnset, 40.0f}, CAMERACONSTRAINT_MAXELEVATION, 0.0f,
         65.0f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CCameraTargetSpline* target = Pair(0, 100, 300, 600, row.first, &row.middle);
        auto* eye = static_cast<CCameraPositionSpline*>(target->GetPositionSpline());
        // The record agrees with the geometry here: t 0.5 on a target spline at z 100 is the point
        // (-500, 0, 100).
        SCameraSplineInfo info{target, {-500.0f, 0.0f, 100.0f, 1.0f}, 100.0f, 0.5f};
        CCameraState state;
        CCameraStateConstraints limits;
        const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        eye->EvalCameraState(state, &info, origin, camera, &limits);
        EXPECT_EQ(limits.m_flags, row.inForce);
        // A minimum distance is compared only when its flag is up; otherwise the row's 0 is just a
        // filler.
        if (row.inForce & CAMERACONSTRAINT_MINDISTANCE) {
            EXPECT_NEAR(limits.m_minDistance, row.minDistance, 1e-3f);
        }
        // A 0 in the row means there is nothing to compare. The -1 row is compared although its
        // flag is down: the lerped value is still stored, in radians like the others.
        if (row.maxElevationDegrees != 0.0f) {
            EXPECT_NEAR(limits.m_maxElevation, row.maxElevationDegrees * 0.017453292f, 1e-6f);
        }
        EXPECT_NEAR(state.m_position[0], -500.0f, 1e-3f) << "the eye at the same parameter";
        EXPECT_NEAR(state.m_position[2], 600.0f, 1e-3f);
        EXPECT_EQ(state.m_mode, uint32_t(CAMERASTATE_LOOKAT));
    }
}

TEST_F(SplineCamera, AKnotWithoutDataOrASplineWithoutPartnerKeepsItsLastRecords)
{
    CCameraTargetSpline* nearer = Pair(0, 100, 300, 600);
    CCameraTargetSpline* alone = Pair(0, -500, 300, -1000);
    // The partner's back pointer has to be cut first, as it is reached through the pointer cleared
    // on the next line. Both halves stay in the fixture's vector and are still deleted.
    alone->m_pPartner->m_pPartner = nullptr;   // cut both ways
    alone->m_pPartner = nullptr;
    // State 1 goes with the second entry of the near list. It is filled by hand with the eye the
    // cut spline would have had, so the blend must come to the same 257.14 as with a whole pair;
    // were the entry left out, z would be 600.
    camera->m_nearStates[1].m_position[2] = -1000.0f;   // what the record held
    camera->m_nearStates[1].m_position[1] = 300.0f;
    Near(nearer, 100.0f);
    Near(alone, 500.0f);
    EXPECT_NEAR(Blend()[2], 600.0f - 1600.0f * (1.0f - 400.0f / 700.0f) * 0.5f, 1e-2f) << "the record still blends";
}

TEST_F(SplineCamera, StayKeepsTheSplineAndKeepSearchesOnlyAboutItsSegment)
{
    // 5000 away, beyond any search; three segments from x -1500 to 1500.
    auto* target = LinearSplineThrough<CCameraTargetSpline>({{-1500, 0, 5000}, {-500, 0, 5000}, {500, 0, 5000},
                                                             {1500, 0, 5000}});
    // This spline is made without Pair and has no eye, as only the search for its closest point
    // matters; it still has to join the vector to be deleted.
    splines.push_back(target);
    auto* settings = new ("File", 0, BALLOC_GAME) CECCameraTargetSpline;
    settings->InitEntityClass();
    target->fEntityClass = settings;
    const float origin[4] = {0.0f, 100.0f, 0.0f, 1.0f};
    // The search itself finds nothing, so whether the old entry survives depends on the stay
    // switch alone, and the expected count equals it.
    for (int stay : {0, 1}) {
        settings->fStayOnSpline = uint8_t(stay);
        camera->m_nearCount = 0;
        Near(target, 5000.0f);
        camera->CalcNearTargetSplineInfo(origin, SPLINECAMERA_RADIUS, 0, 0);
        EXPECT_EQ(camera->m_nearCount, stay) << "stay " << stay;
    }
    // A segment's own switch: 2 turns the spline's stay off.
    auto* segmentClass = new ("File", 0, BALLOC_GAME) CECCameraTargetSplineSegment;
    segmentClass->InitEntityClass();
    segmentClass->fStayOverride = 2;
    // Segment 0 is the one that t 0.5 lies on, so its switches apply. The spline's own stay is
    // still 1 from the last pass of the loop, which is what the 2 has to overrule.
    target->segments[0].entityClass = segmentClass;
    camera->m_nearCount = 0;
    Near(target, 5000.0f, 0.5f);
    camera->CalcNearTargetSplineInfo(origin, SPLINECAMERA_RADIUS, 0, 0);
    EXPECT_EQ(camera->m_nearCount, 0);
    // Staying, with keep the closest point is looked for about segment 0
    // (itself and segment 1), without it over the whole spline.
    const float beyond[4] = {1400.0f, 0.0f, 5000.0f, 1.0f};
    segmentClass->fStayOverride = 1;
    // The focus at x 1400 is nearest to t = 2 + (1400 - 500) / 1000 = 2.9, on the last segment.
    // With keep at 1 only segments 0 and 1 are searched, which end at t 2; with 2 the true closest
    // point is found.
    for (int keep : {1, 2}) {
        segmentClass->fKeepOverride = keep;
        camera->m_nearCount = 0;
        // The entry goes back to t 0.5 on each pass, because the search starts from the segment
        // the last record was on.
        Near(target, 5000.0f, 0.5f);
        camera->CalcNearTargetSplineInfo(beyond, SPLINECAMERA_RADIUS, 0, 0);
        ASSERT_EQ(camera->m_nearCount, 1);
        if (keep == 1) {
            EXPECT_LT(camera->m_nearSplines[0].m_t, 2.5f) << "short of the point by the focus";
        } else {
            EXPECT_NEAR(camera->m_nearSplines[0].m_t, 2.9f, 1e-2f);
        }
    }
}

TEST_F(SplineCamera, OnlyACharacterFocusGetsTheFramingOffset)
{
    CCameraTargetSpline* target = Pair(0, 100, 300, 600);
    CCameraState state;
    // The eye is 200 above and 600 away from the look-at point, hence the hypot of the two in the
    // expected value.
    bmVectorSet(state.m_position, 0.0f, 300.0f, 600.0f, 1.0f);
    bmVectorSet(state.m_target, 0.0f, 100.0f, 0.0f, 1.0f);
    target->CalcCameraOffset(&state, camera, 0.5f);
    EXPECT_EQ(state.m_targetOffset[0], 0.0f) << "a node of no class is no character";
    auto* hero = new ("File", 0, BALLOC_GAME) CECGulpo;
    hero->InitEntityClass();
    // The same node turns into a character merely by getting this class; nothing is pushed again.
    focus->fEntityClass = hero;
    // Facing +x (turned a quarter about y): behind him is -x, across the view, scaled by side 1.
    float turn[4];
    bmQuatYRotation(turn, -1.5707964f);
    focus->GetSafeTransform()->SetOrientation(turn);
    target->CalcCameraOffset(&state, camera, 0.5f);
    // The tangent of 35 degrees times the distance 632.46 is 442.9, and half of that, 221.4, is
    // the offset's size.
    const float half = std::tan(70.0f * 0.017453292f * 0.5f) * std::hypot(200.0f, 600.0f) * 0.5f;
    // Only the size of the shift is checked, not to which side it goes; z must stay 0 because the
    // shift runs across the view.
    EXPECT_NEAR(std::fabs(state.m_targetOffset[0]), half, 1e-2f);
    EXPECT_NEAR(state.m_targetOffset[2], 0.0f, 1e-2f);
    // The class is taken off the node before it is released, so the node is not left pointing at
    // it when the teardown deletes the node.
    focus->fEntityClass = nullptr;
    hero->Release();
}

TEST_F(SplineCamera, TheRoomManagerSkipsAnotherCamerasSplineAndOtherCharacters)
{
    CCameraSplineManager manager(nullptr);
    CCameraTargetSpline* mine = Pair(0, 100, 300, 600);
    CCameraTargetSpline* theirs = Pair(0, 200, 300, 600);
    CCameraTargetSpline* ghosts = Pair(0, 300, 300, 600);
    auto* other = new ("File", 0, BALLOC_GAME) CSplineCamera("Other", nullptr);
    theirs->m_pOwnerCamera = other;
    auto* settings = new ("File", 0, BALLOC_GAME) CECCameraTargetSpline;
    settings->InitEntityClass();
    settings->fCharacterType = 2;
    ghosts->fEntityClass = settings;
    for (CCameraTargetSpline* spline : {mine, theirs, ghosts})
        manager.AddTargetSpline(spline);
    manager.AddTargetSpline(mine);
    EXPECT_EQ(manager.m_targetSplines.m_count, 3) << "once each";
    // The bounds cover every spline added, filtered later or not: the three lie at z 100, 200 and
    // 300.
    EXPECT_EQ(manager.m_targetMin[2], 100.0f);
    EXPECT_EQ(manager.m_targetMax[2], 300.0f);
    const float origin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const TFBoundingBox box{{-3000, -3000, -3000, 1}, {3000, 3000, 3000, 1}};
    // The last argument is the character type asked for. Type 1 does not match the 2 of the
    // ghost's spline, while a spline without settings passes for either type; the one owned by
    // another camera is left out in both searches.
    manager.CalcNearTargetSplineInfo(camera, origin, &box, 3000.0f, nullptr, -1, 1);
    ASSERT_EQ(camera->m_nearCount, 1);
    EXPECT_EQ(camera->m_nearSplines[0].m_pSpline, mine);
    EXPECT_NEAR(camera->m_nearSplines[0].m_distance, 100.0f, 0.5f);
    camera->m_nearCount = 0;
    manager.CalcNearTargetSplineInfo(camera, origin, &box, 3000.0f, nullptr, -1, 2);
    EXPECT_EQ(camera->m_nearCount, 2) << "the ghost's spline too";
    other->Release();
}

TEST_F(SplineCamera, TheStickTurnsTheViewSmoothedAndInvertedAsTheOptionsSay)
{
    CControllers controllers;
    // 32760 acts as a full push and -16380 as half a push the other way, so pitch moves half as
    // far as yaw and with the opposite sign.
    controllers.m_controller.fChannels[CONTROLLERCHANNEL_STICK2X]->value = 32760;
    controllers.m_controller.fChannels[CONTROLLERCHANNEL_STICK2Y]->value = -16380;
    const struct {
        uint8_t invertYaw, invertPitch;
        float yaw, pitch;
    } rows[] = {{0, 0, 0.05f * 0.25132743f, -0.025f * 0.25132743f}, {1, 1, -0.05f * 0.25132743f, 0.025f * 0.25132743f}};
    for (const auto& row : rows) {
        game->m_invertCameraYaw = row.invertYaw;
        game->m_invertCameraPitch = row.invertPitch;
        // Input builds on the offsets of the last call, so each row has to start from 0.
        camera->m_wantedState.m_yawOffset = camera->m_wantedState.m_pitchOffset = 0.0f;
        camera->Input(1.0f);
        EXPECT_NEAR(camera->m_wantedState.m_yawOffset, row.yaw, 1e-7f);
        EXPECT_NEAR(camera->m_wantedState.m_pitchOffset, row.pitch, 1e-7f);
        camera->Input(1.0f);   // 0.95 of the last plus 0.05 of the stick again
        // The second call gives 0.95 y + y = 1.95 y: for the first row 0.01257 grows to 0.02450.
        EXPECT_NEAR(camera->m_wantedState.m_yawOffset, row.yaw * 1.95f, 1e-7f);
    }
    game->m_pCameraManager->m_cameraStickEnabled = 0;
    camera->Input(1.0f);
    // With the stick off the offset keeps the value of the last row; it neither grows nor falls
    // back to 0.
    EXPECT_NEAR(camera->m_wantedState.m_yawOffset, rows[1].yaw * 1.95f, 1e-7f) << "the stick switched off";
}

TEST_F(SplineCamera, APushedPositionSplineHoldsForOneActivation)
{
    // Beyond a search here, which has no rooms; its segments keep the camera on it.
    CCameraTargetSpline* far = Pair(0, 2000, 300, 2500);
    auto* settings = new ("File", 0, BALLOC_GAME) CECCameraTargetSpline;
    settings->InitEntityClass();
    settings->fStayOnSpline = 1;
    far->fEntityClass = settings;
    // A position spline is what gets forced, yet the near list below holds its target: the camera
    // goes there by the partner link.
    camera->m_pForcedPositionSpline = static_cast<CCameraPositionSpline*>(far->GetPositionSpline());
    camera->Activate();
    EXPECT_EQ(camera->m_pForcedPositionSpline, nullptr) << "used by the activation";
    ASSERT_EQ(camera->m_nearCount, 1);
    EXPECT_EQ(camera->m_nearSplines[0].m_pSpline, far);
    EXPECT_NEAR(camera->m_currentState.m_position[2], 2500.0f, 1e-2f) << "on its goal without easing";
    EXPECT_EQ(camera->m_rates.m_positionRate, 0.075f);
    camera->Deactivate();
    camera->Activate();
    // The forced spline was used up and this activation has none, so the camera falls back on the
    // search, which finds nothing without rooms.
    EXPECT_EQ(camera->m_nearCount, 0) << "searched again";
    camera->Deactivate();
    // The camera manager hands a pushed spline camera its spline.
    CCameraManager* cameras = game->m_pCameraManager;
    cameras->PushCamera(camera, CAMERATRANSITION_CUT, 0.0f, 1, far->GetPositionSpline(), 0.6f);
    // With a camera context the push activates the camera at once and so uses up the spline;
    // without one the pointer still waits for an activation.
    EXPECT_EQ(camera->m_pForcedPositionSpline, cameras->m_pCameraContext ? nullptr : far->GetPositionSpline());
    // The stack is emptied before the teardown releases the camera, so the manager is not left
    // holding it.
    cameras->m_cameraStack.Clear();
}

TEST_F(SplineCamera, ASplineThatGoesLeavesTheNearListAndItsManager)
{
    CCameraSplineManager manager(nullptr);
    CCameraTargetSpline* target = Pair(0, 100, 300, 600);
    manager.AddTargetSpline(target);
    auto* cameras = game->m_pCameraManager;
    // The spline is deleted without being told of any camera, so the camera must be on the
    // manager's list for its near list to be reached.
    cameras->m_cameraList.Append(camera);
    Near(target, 100.0f);
    // Pair stores the target before its eye, so the first element is the right one. It has to
    // leave the vector before the delete, or the teardown would delete it again.
    splines.erase(splines.begin());   // the target spline, made first
    delete target;
    EXPECT_EQ(camera->m_nearCount, 0);
    EXPECT_EQ(manager.m_targetSplines.m_count, 0);
    cameras->m_cameraList.Clear();
}

}   // namespace
