// The advanced node's visibility test: the sphere, a portal's own frustum
// for a view seen through it alone, then the box, whose answer is kept.
#include "bMaths/bMathsVector.h"
#include "feCore/CFFrustum.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frWorldNodeTestEnv.h"

namespace {

class NodeVisibility : public WorldNodeTest {
protected:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        frustum.Setup(nullptr);   // 90 degrees each way from the origin along +Z
    }

    // A node at the position with a box of the half size around it.
    LoggingNode* Placed(const char* name, float x, float z, float half)
    {
        LoggingNode* node = MakeLogging(name);
        node->InitNode();
        node->fTransform->SetPosition(x, 0.0f, z);
        node->fBounds = {{-half, -half, -half, 1.0f}, {half, half, half, 1.0f}};
        node->fBoundingRadius = half * 1.8f;
        return node;
    }

    CFFrustum frustum;
};

TEST_F(NodeVisibility, TheSphereThenTheBoxWhoseAnswerIsKept)
{
    struct Case {
        const char* name;
        float x, z, half;
        int expected;
    };
    for (const Case& c : {Case{"ahead", 0.0f, 10.0f, 1.0f, FFRUSTUM_INSIDE},
                          Case{"behind", 0.0f, -10.0f, 1.0f, FFRUSTUM_OUTSIDE},
                          Case{"edge", 10.0f, 10.0f, 2.0f, FFRUSTUM_CROSSING},
                          Case{"aside", 30.0f, 10.0f, 1.0f, FFRUSTUM_OUTSIDE}}) {
        LoggingNode* node = Placed(c.name, c.x, c.z, c.half);
        node->fVisibilityResult = 5;
        EXPECT_EQ(node->TestVisibility(&frustum, nullptr), c.expected) << c.name;
        EXPECT_EQ(node->fVisibilityResult, c.expected) << c.name;
    }
    EXPECT_TRUE(gSchemaLog.empty()) << "bounds are not recomputed unless they change";
}

TEST_F(NodeVisibility, ChangingBoundsAreComputedBeforeEachTest)
{
    LoggingNode* node = Placed("changing", 0.0f, 10.0f, 1.0f);
    node->fFlags |= FWORLDNODE_BOUNDSCHANGE;
    node->TestVisibility(&frustum, nullptr);
    node->TestVisibility(&frustum, nullptr);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"bounds changing", "bounds changing"}));
}

TEST_F(NodeVisibility, ThroughOnePortalTheSphereMustPassThePortalsFrustumToo)
{
    LoggingNode* node = Placed("beyond", 0.0f, 10.0f, 1.0f);
    CFWorldNodePortal portal;
    // The portal's frustum holds only what lies beyond x = 100.
    portal.fClipFrustum.Setup(nullptr);
    for (TBVector& plane : portal.fClipFrustum.fPlanes)
        bmVectorSet(plane, 0.0f, 0.0f, 0.0f, -1.0f);
    portal.fClipFrustum.fPlanes[0][0] = 1.0f;
    portal.fClipFrustum.fPlanes[0][3] = 100.0f;
    TFRoomViewInfo view{};
    view.viaPortal = &portal;
    view.mergeCount = 1;
    node->fVisibilityResult = 5;
    EXPECT_EQ(node->TestVisibility(&frustum, &view), 0);
    EXPECT_EQ(node->fVisibilityResult, 0);
    view.mergeCount = 2;   // seen by other paths as well: the portal does not decide
    EXPECT_EQ(node->TestVisibility(&frustum, &view), FFRUSTUM_INSIDE);
    TFRoomViewInfo ownRoom{};
    ownRoom.mergeCount = 1;
    EXPECT_EQ(node->TestVisibility(&frustum, &ownRoom), FFRUSTUM_INSIDE);
}

TEST_F(NodeVisibility, ANodeWithoutATransformIsNeverSeen)
{
    LoggingNode* node = MakeLogging("nowhere");
    node->fVisibilityResult = 1;
    EXPECT_EQ(node->TestVisibility(&frustum, nullptr), 0);
    EXPECT_EQ(node->fVisibilityResult, 0);
}

}   // namespace
