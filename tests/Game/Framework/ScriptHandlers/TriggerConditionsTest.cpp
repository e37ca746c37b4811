// The trigger conditions over the fixture level's boxes, spheres and
// planes: a node and the camera inside and outside, in front and behind,
// crossings of a plane of each axis inside and beside its rectangle, to
// the front and to the back, the first evaluation, a crossing point worked
// by hand, and the modifiers "rising" and "falling" through the engine's
// evaluator.
#include <gtest/gtest.h>

#include "Cameras/CCamera.h"
#include "Framework/ScriptHandlers/fScriptConditions.h"
#include "Game/Framework/ScriptHandlers/ScriptHandlerTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeTrigger.h"
#include "frRuntime/frExpression.h"

namespace {

struct TriggerConditions : ScriptHandlerTest {
    // A camera of the game's kind at the point, made the current one.
    CCamera* camera = nullptr;

    void TearDown() override
    {
        delete camera;
        ScriptHandlerTest::TearDown();
    }
    void CameraAt(float x, float y, float z)
    {
        if (!camera) {
            camera = new ("File", 0, BALLOC_GAME) CCamera("CCamera", nullptr, FCAMERA_DEFAULTFLAGS);
            camera->m_kind = CAMERAKIND_HINT;
        }
        camera->GetTransform()->SetPosition(x, y, z);
        fCurrentCamera = camera;
    }
};

TEST_F(TriggerConditions, BoxesAndSpheresHoldTheCameraAndNodesStrictlyInside)
{
    struct Case {
        const char* what;
        float at[3];
        unsigned int inBox, inBall;
    };
    const Case cases[] = {
        {"the box's centre", {0, 0, 0}, 1, 0},
        {"just inside the box", {99.9f, -99.9f, 0}, 1, 0},
        {"on the box's face", {100, 0, 0}, 0, 0},
        {"the ball's centre", {1000, 0, 0}, 0, 1},
        {"on the ball's surface", {1100, 0, 0}, 0, 0},
        {"just inside the ball", {1000, 99.9f, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place("Walker", c.at[0], c.at[1], c.at[2]);
        CFIsNodeInsideTriggerBox box;
        box.fTriggerBox = Ref("Box"), box.fNode = Ref("Walker");
        EXPECT_EQ(IsNodeInsideTriggerBox(&box), c.inBox);
        CFIsNodeInsideTriggerSphere ball;
        ball.fTriggerSphere = Ref("Ball"), ball.fNode = Ref("Walker");
        EXPECT_EQ(IsNodeInsideTriggerSphere(&ball), c.inBall);

        CFIsCameraInsideTriggerBox cameraBox;
        cameraBox.fTriggerBox = Ref("Box");
        CFIsCameraInsideTriggerSphere cameraBall;
        cameraBall.fTriggerSphere = Ref("Ball");
        fCurrentCamera = nullptr;
        EXPECT_EQ(IsCameraInsideTriggerBox(&cameraBox), 0u) << "no camera";
        EXPECT_EQ(IsCameraInsideTriggerSphere(&cameraBall), 0u) << "no camera";
        CameraAt(c.at[0], c.at[1], c.at[2]);
        EXPECT_EQ(IsCameraInsideTriggerBox(&cameraBox), c.inBox);
        EXPECT_EQ(IsCameraInsideTriggerSphere(&cameraBall), c.inBall);
    }
}

TEST_F(TriggerConditions, InFrontAndBehindByTheSignOfTheDistanceAndNeitherOnThePlane)
{
    struct Case {
        const char* plane;
        float at[3];
        unsigned int front, behind;
    };
    const Case cases[] = {
        {"Floor", {0, 301, 0}, 1, 0},   {"Floor", {0, 299, 0}, 0, 1},   {"Floor", {0, 300, 0}, 0, 0},
        {"Wall", {0, 0, 501}, 1, 0},    {"Wall", {5000, 0, 499}, 0, 1}, {"Side", {-499, 0, 0}, 1, 0},
        {"Side", {-501, 0, 0}, 0, 1},   {"Askew", {0, 50, 50}, 0, 0},   {"Askew", {0, -50, -50}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plane) + " at " + std::to_string(c.at[0]) + " " + std::to_string(c.at[1]) + " " +
                     std::to_string(c.at[2]));
        Place("Walker", c.at[0], c.at[1], c.at[2]);
        CFIsNodeInFrontOfTriggerPlane front;
        front.fTriggerPlane = Ref(c.plane), front.fNode = Ref("Walker");
        CFIsNodeBehindTriggerPlane behind;
        behind.fTriggerPlane = Ref(c.plane), behind.fNode = Ref("Walker");
        EXPECT_EQ(IsNodeInFrontOfTriggerPlane(&front), c.front);
        EXPECT_EQ(IsNodeBehindTriggerPlane(&behind), c.behind);
        CameraAt(c.at[0], c.at[1], c.at[2]);
        CFIsCameraInFrontOfTriggerPlane cameraFront;
        cameraFront.fTriggerPlane = Ref(c.plane);
        CFIsCameraBehindTriggerPlane cameraBehind;
        cameraBehind.fTriggerPlane = Ref(c.plane);
        EXPECT_EQ(IsCameraInFrontOfTriggerPlane(&cameraFront), c.front);
        EXPECT_EQ(IsCameraBehindTriggerPlane(&cameraBehind), c.behind);
    }
}

TEST_F(TriggerConditions, AMissingTargetIsInFrontEvenOfAMissingPlaneAndBehindNothing)
{
    CFIsNodeInFrontOfTriggerPlane front;
    CFIsNodeBehindTriggerPlane behind;
    front.fTriggerPlane = behind.fTriggerPlane = Ref("Floor");
    EXPECT_EQ(IsNodeInFrontOfTriggerPlane(&front), 1u);
    EXPECT_EQ(IsNodeBehindTriggerPlane(&behind), 0u);
    front.fTriggerPlane = behind.fTriggerPlane = Ref("NoSuchPlane");
    EXPECT_EQ(IsNodeInFrontOfTriggerPlane(&front), 1u);
    EXPECT_EQ(IsNodeBehindTriggerPlane(&behind), 0u);
    // With a target and no plane, neither.
    Place("Walker", 0, 0, 0);
    front.fNode = behind.fNode = Ref("Walker");
    EXPECT_EQ(IsNodeInFrontOfTriggerPlane(&front), 0u);
    EXPECT_EQ(IsNodeBehindTriggerPlane(&behind), 0u);
    fCurrentCamera = nullptr;
    CFIsCameraInFrontOfTriggerPlane cameraFront;
    cameraFront.fTriggerPlane = Ref("Floor");
    EXPECT_EQ(IsCameraInFrontOfTriggerPlane(&cameraFront), 0u) << "no camera";
}

// One crossing condition of each form over the fixture's node Walker.
struct Crossings {
    CFDidNodeCrossTriggerPlane either;
    CFDidNodeCrossTriggerPlaneToFront toFront;
    CFDidNodeCrossTriggerPlaneToBack toBack;

    Crossings(const TFNodeReference& plane, const TFNodeReference& node)
    {
        either.fTriggerPlane = toFront.fTriggerPlane = toBack.fTriggerPlane = plane;
        either.fNode = toFront.fNode = toBack.fNode = node;
    }
    // The answers of the three, in order.
    std::vector<unsigned int> Evaluate()
    {
        return {DidNodeCrossTriggerPlane(&either), DidNodeCrossTriggerPlaneToFront(&toFront),
                DidNodeCrossTriggerPlaneToBack(&toBack)};
    }
};

TEST_F(TriggerConditions, CrossingsOfEachAxisInsideAndBesideTheRectangleToTheFrontAndToTheBack)
{
    using Answers = std::vector<unsigned int>;
    struct Case {
        const char* what;
        const char* plane;
        float from[3], to[3];
        Answers answers;   // either, to the front, to the back
    };
    const Case cases[] = {
        {"down through the floor", "Floor", {50, 400, 150}, {50, 200, 150}, {1, 0, 1}},
        {"up through the floor", "Floor", {-50, 200, -150}, {-50, 400, -150}, {1, 1, 0}},
        {"down beside the floor's width", "Floor", {101, 400, 0}, {101, 200, 0}, {0, 0, 0}},
        {"down beside the floor's height", "Floor", {0, 400, 201}, {0, 200, 201}, {0, 0, 0}},
        {"down onto the floor: the plane is its front", "Floor", {0, 400, 0}, {0, 300, 0}, {0, 0, 0}},
        {"up from the floor's plane", "Floor", {0, 300, 0}, {0, 200, 0}, {1, 0, 1}},
        {"along the floor, below it", "Floor", {0, 200, 0}, {90, 200, 0}, {0, 0, 0}},
        {"back through the wall", "Wall", {100, 200, 600}, {100, 200, 400}, {1, 0, 1}},
        {"out through the wall", "Wall", {-100, -200, 400}, {-100, -200, 600}, {1, 1, 0}},
        {"beside the wall", "Wall", {0, 201, 400}, {0, 201, 600}, {0, 0, 0}},
        {"back through the side", "Side", {-400, 150, 90}, {-600, 150, 90}, {1, 0, 1}},
        {"out through the side", "Side", {-600, -150, -90}, {-400, -150, -90}, {1, 1, 0}},
        {"beside the side", "Side", {-600, 0, 101}, {-400, 0, 101}, {0, 0, 0}},
        {"through a plane of no axis", "Askew", {0, 100, 100}, {0, -100, -100}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Crossings crossings(Ref(c.plane), Ref("Walker"));
        Place("Walker", c.from[0], c.from[1], c.from[2]);
        EXPECT_EQ(crossings.Evaluate(), (Answers{0, 0, 0})) << "the first evaluation only records";
        EXPECT_EQ(crossings.either.fLastPositionValid, 1);
        EXPECT_EQ(crossings.either.fLastPosition[1], c.from[1]);
        Place("Walker", c.to[0], c.to[1], c.to[2]);
        EXPECT_EQ(crossings.Evaluate(), c.answers);
        for (const float* last : {crossings.either.fLastPosition, crossings.toFront.fLastPosition,
                                  crossings.toBack.fLastPosition})
            EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{c.to[0], c.to[1], c.to[2], 1.0f}))
                << "every evaluation with a point stores it";
        EXPECT_EQ(crossings.Evaluate(), (Answers{0, 0, 0})) << "standing still crosses nothing";
    }
}

TEST_F(TriggerConditions, ACrossingPointWorkedByHand)
{
    // From (0, 400, 0) to (180, 100, 360): distances 100 and -200 from the
    // floor, t = -200 / (-200 - 100) = 2/3, so the point is (0, 400, 0) x 2/3
    // + (180, 100, 360) x 1/3 = (60, 300, 120): within 100 and 200, crossed.
    // Twice as far along z it lands at z 240, beyond 200.
    const float from[] = {0, 400, 0, 1};
    const float inside[] = {180, 100, 360, 1};
    const float beyond[] = {180, 100, 720, 1};
    auto* floor = Get<CFWorldNodeTriggerPlane>("Floor");
    EXPECT_EQ(CollideLine(from, inside, floor), 1);
    EXPECT_EQ(CollideLine(from, beyond, floor), 0);
    // The plane turned a quarter about y swaps its rectangle's axes: the
    // crossing 60 along x and 120 along z from its centre is 120 along its
    // width of 200, beside it, while a way landing at (60, 300, 60) is inside.
    CFTransform* placed = floor->GetSafeTransform();
    placed->SetFlags(FTRANSFORM_ORIENTED, FTRANSFORM_ORIENTED);
    placed->SetOrientation_YXZ(0.0f, 1.5707964f, 0.0f);
    EXPECT_EQ(CollideLine(from, inside, floor), 0);
    const float turned[] = {180, 100, 180, 1};
    EXPECT_EQ(CollideLine(from, turned, floor), 1);
}

TEST_F(TriggerConditions, TheCameraCrossesAsANodeDoesAndWithoutACameraTheBlockStays)
{
    CFDidCameraCrossTriggerPlane block;
    block.fTriggerPlane = Ref("Floor");
    fCurrentCamera = nullptr;
    EXPECT_EQ(DidCameraCrossTriggerPlane(&block), 0u);
    EXPECT_EQ(block.fLastPositionValid, 0) << "no camera: nothing recorded";
    CameraAt(0, 400, 0);
    EXPECT_EQ(DidCameraCrossTriggerPlane(&block), 0u);
    EXPECT_EQ(block.fLastPositionValid, 1);
    CameraAt(0, 200, 0);
    EXPECT_EQ(DidCameraCrossTriggerPlane(&block), 1u);
    fCurrentCamera = nullptr;
    EXPECT_EQ(DidCameraCrossTriggerPlane(&block), 0u);
    EXPECT_EQ(block.fLastPosition[1], 200.0f) << "kept while there is no camera";
    // A valid byte read from the world file uses the stored position at once.
    CFDidNodeCrossTriggerPlane given;
    given.fTriggerPlane = Ref("Floor"), given.fNode = Ref("Walker");
    given.fLastPositionValid = 1;
    bmVectorSet(given.fLastPosition, 0, 400, 0, 1);
    Place("Walker", 0, 100, 0);
    EXPECT_EQ(DidNodeCrossTriggerPlane(&given), 1u);
    // A missing node leaves the block as it was; a missing plane still records.
    CFDidNodeCrossTriggerPlane orphan;
    orphan.fTriggerPlane = Ref("Floor");
    EXPECT_EQ(DidNodeCrossTriggerPlane(&orphan), 0u);
    EXPECT_EQ(orphan.fLastPositionValid, 0);
    CFDidNodeCrossTriggerPlane planeless;
    planeless.fNode = Ref("Walker");
    planeless.fLastPositionValid = 1;
    EXPECT_EQ(DidNodeCrossTriggerPlane(&planeless), 0u);
    EXPECT_EQ(planeless.fLastPosition[1], 100.0f);
}

TEST_F(TriggerConditions, RisingAndFallingThroughTheEnginesEvaluator)
{
    // Walker goes into the box, stays, and leaves: "rising" holds on the
    // evaluation of entry and "falling" on that of leaving, once each.
    const float path[][3] = {{500, 0, 0}, {0, 0, 0}, {10, 0, 0}, {500, 0, 0}, {600, 0, 0}};
    const std::vector<int> expected[] = {{0, 1, 0, 0, 0}, {0, 0, 0, 1, 0}};   // rising, falling
    for (int modifier : {2, 3}) {
        SCOPED_TRACE(modifier == 2 ? "rising" : "falling");
        WsOperator op;
        op.operands = {Operand("IsNodeInsideTriggerBox", {{"fTriggerBox", "Box"}, {"fNode", "Walker"}})};
        op.operands[0].modifier = modifier;
        WsTokens tokens;
        wsExpression(&tokens, op);
        std::vector<uint8_t> bytes;
        CFWorldFileParser parser;
        TFExpressionOperator expression;
        ASSERT_EQ(fParseOperatorFrom(&OpenScript(parser, bytes, tokens, WsForm::Text, level), &expression), 1);
        fPostLoadFixupOperator(&expression, level);
        // The first evaluation sets the operand's last answer.
        Place("Walker", path[0][0], path[0][1], path[0][2]);
        frEvaluateExpression(&expression);
        std::vector<int> seen;
        for (const auto& at : path) {
            Place("Walker", at[0], at[1], at[2]);
            seen.push_back(frEvaluateExpression(&expression));
        }
        fFreeOperator(&expression);
        EXPECT_EQ(seen, expected[modifier - 2]);
    }
}

}   // namespace
