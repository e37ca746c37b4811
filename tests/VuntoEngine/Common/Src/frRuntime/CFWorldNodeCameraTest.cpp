// Camera nodes: the record, the security sweep, the tracking camera on
// nodes and splines, and the follow camera's distance and missing target.
#include <gtest/gtest.h>

#include <cmath>

#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFSystem.h"
#include "feCore/fEngineClasses.h"
#include "frRoomTestEnv.h"
#include "frRuntime/CFWorldNodeCamera.h"
#include "frSchemaTestSupport.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

// A camera record of the class (none: the plain camera node) placed at the point.
WsNodeRecord CameraRecord(const std::string& name, const char* className, const WsValues& values, float x, float y,
                          float z)
{
    // The clip distances are set to values the record test reads back. The field of view is left
    // at its default.
    WsCamera camera;
    camera.node.node.transform = At(x, y, z);
    camera.nearClip = 5.0f;
    camera.farClip = 900.0f;
    WsTokens data;
    wsCamera(&data, camera);
    WsNodeRecord record = Record("camera", name, data);
    // Without a class name the record's entityClass stays unset, which gives the plain camera
    // node.
    if (className) {
        WsEntityClass entityClass;
        std::string error;
        // Builds the class record from the named values by the schema. A failure is reported with
        // its message here, rather than showing up later as a camera that misbehaves.
        EXPECT_TRUE(wsClassRecord(wsTestSchema, className, 1, values, &entityClass, &error)) << error;
        record.entityClass = entityClass;
    }
    return record;
}

WsNodeRecord PlacedAt(const std::string& name, float x, float y, float z, float yaw = 0.0f)
{
    WsAdvancedNode node;
    node.node.transform = At(x, y, z);
    // A turn about Y by half-angle sine and cosine. Yaw 0 gives 0 and 1, no turn; yaw 0.5 gives
    // about 0.247 and 0.969.
    node.node.transform->orientation[1] = std::sin(yaw / 2.0f);
    node.node.transform->orientation[3] = std::cos(yaw / 2.0f);
    WsTokens data;
    wsAdvancedNode(&data, node);
    return Record("refpoint", name, data);
}

// Fixture that gives the world a camera context before any record is parsed, so that camera nodes
// find it when they make their cameras.
class CameraNodes : public RoomWorldTest {
protected:
    void SetUp() override
    {
        // Has to come first: the lines below use the world that the base fixture provides.
        RoomWorldTest::SetUp();
        feRegisterEngineClasses();   // the follow camera's controller is made by class name
        cameras = new ("File", 0, BALLOC_ENGINE) CFCameraContext("CFCameraContext");
        world->SetCameraContext(cameras);
    }
    // Gives null both for a node of another kind and for a name that is not found, so tests assert
    // on the result before using it.
    template <class Kind>
    Kind* Camera(const char* name) const
    {
        return dynamic_cast<Kind*>(Node(name));
    }
    // Runs the node's updates for the seconds, a sixtieth at a time.
    static void Run(CFWorldNode* node, float seconds)
    {
        // The step is kept in two units that must agree: a sixtieth of a second is one sixtieth.
        // An update may read either.
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        CFSystem::deltaT60ths = 1.0f;
        // The added half rounds to the nearest frame. Without it a product that falls just under a
        // whole number, such as 5.9999, would lose a frame.
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); frame++)
            node->Update();
    }
    CFCameraContext* cameras = nullptr;
};

TEST_F(CameraNodes, ACameraNodeMakesItsCameraFromTheRecord)
{
    ASSERT_EQ(Parse(OneSectorWorld({CameraRecord("Eye", nullptr, {}, 1, 2, 3)})), 1);
    auto* node = Camera<CFWorldNodeCamera>("Eye");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->fCamera, nullptr);
    // The record did not set this, so 70 is the default.
    EXPECT_NEAR(node->fCamera->fFov[0], 70.0f, 1e-4f);
    EXPECT_EQ(node->fCamera->fNearClip, 5.0f);
    EXPECT_EQ(node->fCamera->fFarClip, 900.0f);
    EXPECT_EQ(node->fCamera->fContext, cameras);
    // The camera looks through the node's own transform, so it moves with the node without any
    // copying.
    EXPECT_EQ(node->fCamera->GetTransform(), node->GetSafeTransform());
    // A copy has a camera of its own, in no context.
    CFWorldNode* copy = node->ReplicateNode(node, world->fSectors[0], FATTACH_SIBLING, "%s2", 0);
    auto* other = dynamic_cast<CFWorldNodeCamera*>(copy);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->fCamera, node->fCamera);
    EXPECT_EQ(other->fCamera->fContext, nullptr);
}

TEST(SecurityTransform, HoldsSweepsHoldsAndSweepsBackEveryEightSeconds)
{
    CFSecurityTransform sweep;
    // Sweep 3, pause 1, angle 90: one round is 2 * (3 + 1) = 8 seconds. It holds at -45 until 1,
    // reaches 0 at 2.5 and 45 at 4, holds until 5, passes 0 at 6.5 and is back at -45 at 8. 10.5
    // is 2.5 in the second round, so 0 again.
    sweep.SetEvaluation(3.0f, 1.0f, 90.0f);
    const struct {
        float time;
        float degrees;
    } cases[] = {{0.0f, -45.0f}, {0.5f, -45.0f}, {2.5f, 0.0f}, {4.0f, 45.0f}, {4.5f, 45.0f},
                 {6.5f, 0.0f},   {8.0f, -45.0f}, {9.0f, -45.0f}, {10.5f, 0.0f}};
    for (const auto& c : cases) {
        sweep.Evaluate(c.time);
        TBMatrix got, expected;
        sweep.GetMatrix(got);
        bmMatYRotation(expected, c.degrees * BM_PI / 180.0f);
        // Compares the rotation part only.
        for (int r = 0; r < 3; r++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(got[r][k], expected[r][k], 1e-5f) << c.time;
    }
    // Zero times hold the view at one end: defined values, no NaN.
    sweep.SetEvaluation(0.0f, 0.0f, 90.0f);
    sweep.Evaluate(3.0f);
    TBMatrix got;
    sweep.GetMatrix(got);
    // The cosine is the same at -45 and 45 degrees, so either end passes.
    EXPECT_NEAR(got[0][0], std::cos(BM_PI / 4.0f), 1e-5f);
}

TEST_F(CameraNodes, ASecurityCameraSweepsAboutItsPlacement)
{
    // Pause 0.5 plus half of the 2 second sweep is 1.5 seconds, where the view crosses the middle
    // of its 60 degrees.
    ASSERT_EQ(Parse(OneSectorWorld({CameraRecord("Guard", "DefaultVuntoSecurityCamera",
                                                 {{"fSweepAngle", 60.0}, {"fSweepTime", 2.0}, {"fEndPause", 0.5}},
                                                 10, 0, 0)})),
              1);
    auto* node = Camera<CFWorldNodeSecurityCamera>("Guard");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->fSecurityTransform, nullptr);
    // The camera reads the sweeping transform here, not the node's own as a plain camera does.
    EXPECT_EQ(node->fCamera->GetTransform(), node->fSecurityTransform);
    Run(node, 1.5f);   // half way through the first sweep: straight ahead, where it was placed
    TBMatrix m;
    node->fSecurityTransform->GetMatrix(m);
    // A 1 here means no turn is left about Y; the 10 in row 3 is the placement, which the sweep
    // must keep.
    EXPECT_NEAR(m[0][0], 1.0f, 1e-4f);
    EXPECT_NEAR(m[3][0], 10.0f, 1e-4f);
}

TEST_F(CameraNodes, ATrackingCameraOnOneNodeCopiesIt)
{
    const float yaw = 0.5f;
    // Source and target are the same node, so there is no direction from one to the other to look
    // along. The camera takes the node's orientation instead.
    ASSERT_EQ(Parse(OneSectorWorld({PlacedAt("Post", 1, 2, 3, yaw),
                                    CameraRecord("Watch", "DefaultVuntoTrackingCamera",
                                                 {{"fSource", "Post"}, {"fTarget", "Post"}}, 0, 0, 0)})),
              1);
    auto* node = Camera<CFWorldNodeTrackingCamera>("Watch");
    ASSERT_NE(node, nullptr);
    Run(node, 0.1f);
    CFTransform* view = node->fCamera->GetTransform();
    EXPECT_EQ(view, node->fTracking);
    const CFTransform* post = Node("Post")->GetSafeTransform();
    for (int i = 0; i < 3; i++)
        EXPECT_FLOAT_EQ(view->fPosition[i], post->fPosition[i]) << i;
    // A quaternion and its negative are the same turn, so the sign of the dot product is dropped.
    EXPECT_NEAR(std::fabs(bmQuatDot(view->fOrientation, post->fOrientation)), 1.0f, 1e-5f);
}

TEST_F(CameraNodes, ATrackingCameraRunsAlongASplineLookingAtItsTarget)
{
    WsSpline path;
    path.node.node.transform = At(0, 0, 0);
    path.knots.resize(2);
    path.knots[1].position[0] = 20.0f;
    WsSegment along;
    along.start = 0;
    along.end = 1;
    along.controlA[0] = 20.0f;
    // The distance between the knots. At a speed of 10 the camera needs two seconds for the whole
    // path.
    along.length = 20.0f;
    path.segments = {along};
    WsTokens pathData;
    wsSpline(&pathData, path);
    ASSERT_EQ(Parse(OneSectorWorld({Record("spline", "Path", pathData), PlacedAt("Statue", 10, 0, 50),
                                    CameraRecord("Dolly", "DefaultVuntoTrackingCamera",
                                                 {{"fSource", "Path"},
                                                  {"fTarget", "Statue"},
                                                  {"fSplineSpeed", 10.0},
                                                  {"fSplinePositionMode", 0},
                                                  {"fSplineLoopMode", 1}},
                                                 0, 0, 0)})),
              1);
    auto* node = Camera<CFWorldNodeTrackingCamera>("Dolly");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->fSourceSpline, nullptr);
    Run(node, 1.0f);   // 10 along the 20 of the path
    CFTransform* view = node->fCamera->GetTransform();
    EXPECT_NEAR(view->fPosition[0], 10.0f, 1e-3f);
    EXPECT_NEAR(view->fPosition[2], 0.0f, 1e-3f);
    // It looks straight at the statue, 50 ahead along +Z.
    TBVector forward;
    // The statue is at x 10, just where the camera has arrived, so forward is pure +Z. From the
    // start of the path it would be slanted, with z about 0.98, and the check would fail.
    view->GetForwardVector(forward);
    EXPECT_NEAR(forward[2], 1.0f, 1e-4f);
}

TEST_F(CameraNodes, AFollowCameraClosesOnItsTargetHalvingTheExcessEachSecond)
{
    // Chase starts 2000 behind its target. Lost names a target that does not exist, and the world
    // must still parse.
    ASSERT_EQ(Parse(OneSectorWorld({PlacedAt("Hero", 0, 0, 0),
                                    CameraRecord("Chase", "DefaultVuntoFollowCamera", {{"fFollowed", "Hero"}}, 0, 0,
                                                 -2000),
                                    CameraRecord("Lost", "DefaultVuntoFollowCamera", {{"fFollowed", "Nobody"}}, 5,
                                                 6, 7)})),
              1);
    auto* chase = Camera<CFWorldNodeFollowCamera>("Chase");
    ASSERT_NE(chase, nullptr);
    ASSERT_NE(chase->fController, nullptr);
    Run(chase, 1.0f);
    // Points into the next transform, so the later check reads the new position after the second
    // run without fetching it again.
    const float* at = chase->fNextTransform->fPosition;
    // Distance on the ground plane: the height is left out, and the target stands at the origin.
    const float distance = std::sqrt(at[0] * at[0] + at[2] * at[2]);
    // 1000 over the maximum: 500 after a second.
    EXPECT_NEAR(distance, 1500.0f, 1.0f);
    Run(chase, 1.0f);
    // The excess of 500 is halved once more: 1000 + 250.
    EXPECT_NEAR(std::sqrt(at[0] * at[0] + at[2] * at[2]), 1250.0f, 1.0f);
    // Without its target a follow camera stays where it is.
    auto* lost = Camera<CFWorldNodeFollowCamera>("Lost");
    Run(lost, 1.0f);
    EXPECT_EQ(lost->fNextTransform->fPosition[0], 5.0f);
    EXPECT_EQ(lost->fNextTransform->fPosition[2], 7.0f);
}

}   // namespace
