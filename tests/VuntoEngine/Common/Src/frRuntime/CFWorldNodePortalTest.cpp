// Portals: their record, sides, line tests, the distance fade and the
// status of a portal seen through a view.
#include <gtest/gtest.h>

#include <cmath>

#include "bDisplay/bView.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "frRoomTestEnv.h"

namespace {

using PortalTest = RoomWorldTest;

// A world of two rooms, Hall (in front) and Cellar (behind), and the portal
// Door between them at z = 10.
WsWorld TwoRooms(const WsPortal& door)
{
    return OneSectorWorld({RoomRecord("Hall", {"Door"}), RoomRecord("Cellar", {"Door"}), PortalRecord("Door", door)});
}

TEST_F(PortalTest, TheRecordSetsItsFlagsRoomsAndFillAndMarksTheWorld)
{
    WsPortal door = PortalAt(0, 0, 10, "Hall", "Cellar", 2.0f);
    door.crossing[2] = 5.0f;
    door.passFromBack = false;
    door.frontChains = false;
    door.endsChain = true;
    door.fadeDistance = 100.0f;
    door.fillColour[0] = 10, door.fillColour[1] = 20, door.fillColour[2] = 30;
    ASSERT_EQ(Parse(TwoRooms(door)), 1);
    CFWorldNodePortal* p = Portal("Door");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->fFrontRoom, Room("Hall"));
    EXPECT_EQ(p->fBackRoom, Room("Cellar"));
    const uint32_t expected = FPORTAL_FRONTLOOK | FPORTAL_BACKLOOK | FPORTAL_FRONTPASS | FPORTAL_BACKCHAIN |
                              FPORTAL_PLANEVALID | FPORTAL_ENDCHAIN | FPORTAL_CLOSEDISTANCE | FPORTAL_FILL;
    EXPECT_EQ(p->fPortalFlags, expected);
    // A fade without a closing distance closes at the fade distance.
    EXPECT_EQ(p->fCloseDistance, 100.0f);
    EXPECT_EQ(p->fArea[FPORTALAREA_CROSSING][2], 5.0f);
    EXPECT_TRUE(world->fWorldFlags & FWORLDFLAG_ROOMS);
    EXPECT_TRUE(world->fWorldFlags & FWORLDFLAG_FOLLOWPORTALS);
    EXPECT_TRUE(p->fPollingFlags & FNODEPOLL_UPDATE);
    // The fill quad in strip order 0, 1, 3, 2: (-2,-2), (-2,2), (2,-2), (2,2) at z = 10, alpha 0.
    ASSERT_NE(p->fFillVertices, nullptr);
    const float strip[4][2] = {{-2, -2}, {-2, 2}, {2, -2}, {2, 2}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(p->fFillVertices[i].position[0], strip[i][0]) << i;
        EXPECT_EQ(p->fFillVertices[i].position[1], strip[i][1]) << i;
        EXPECT_EQ(p->fFillVertices[i].position[2], 10.0f) << i;
        EXPECT_EQ(p->fFillVertices[i].colour[2], 30) << i;
        EXPECT_EQ(p->fFillVertices[i].colour[3], 0) << i;
    }
}

TEST_F(PortalTest, ThePlaneOfEachAxisTurnedByTheNode)
{
    const struct {
        int axis;
        float normal[3];
    } cases[] = {{0, {0, 1, 0}}, {1, {0, 0, -1}}, {2, {1, 0, 0}}};
    for (const auto& c : cases) {
        CFWorldNodePortal portal;
        portal.fAxis = c.axis;
        CFTransform* at = new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED);
        at->SetPosition(1.0f, 2.0f, 3.0f);
        portal.fTransform = portal.fNextTransform = at;
        portal.UpdateNormal();
        for (int i = 0; i < 3; i++)
            EXPECT_FLOAT_EQ(portal.fPlane[i], c.normal[i]) << c.axis;
        EXPECT_FLOAT_EQ(portal.fPlane[3], c.normal[0] * 1 + c.normal[1] * 2 + c.normal[2] * 3) << c.axis;
        // Turned a quarter about Y, the X-Y plane's -Z normal becomes -X.
        if (c.axis == 1) {
            bmQuatYRotation(at->fOrientation, BM_PI / 2.0f);
            portal.UpdateNormal();
            TBVector expected = {0, 0, -1, 0};
            bmQuatRotateVector(at->fOrientation, expected);
            EXPECT_NEAR(portal.fPlane[0], expected[0], 1e-6f);
            EXPECT_NEAR(std::fabs(portal.fPlane[0]), 1.0f, 1e-6f);
        }
        const float front[3] = {1.0f + c.normal[0], 2.0f + c.normal[1], 3.0f + c.normal[2]};
        if (c.axis != 1) {
            EXPECT_GT(portal.TestPoint(front), 0.0f) << c.axis;
        }
        at->Release();
        portal.fTransform = portal.fNextTransform = nullptr;
    }
}

TEST_F(PortalTest, CrossingsAreOneWayThroughTheCrossingRectangle)
{
    WsPortal door = PortalAt(0, 0, 10, "Hall", "Cellar", 1.0f);
    door.crossing[0] = -5.0f;   // the crossing rectangle runs wider than the drawn one, to the left
    ASSERT_EQ(Parse(TwoRooms(door)), 1);
    CFWorldNodePortal* p = Portal("Door");
    CFWorldNodeRoom *hall = Room("Hall"), *cellar = Room("Cellar");
    const struct {
        float from[3], to[3];
        CFWorldNodeRoom* room;
        CFWorldNodeRoom* expected;
        const char* what;
    } cases[] = {
        {{0, 0, 5}, {0, 0, 15}, hall, cellar, "from the front room, back through the middle"},
        {{0, 0, 15}, {0, 0, 5}, cellar, hall, "back again"},
        {{0, 0, 15}, {0, 0, 5}, hall, nullptr, "the wrong way for the room it starts in"},
        {{0, 0, 15}, {0, 0, 10}, cellar, hall, "from behind to exactly on the plane: crosses"},
        {{0, 0, 10}, {0, 0, 15}, hall, cellar, "from the plane backwards: the plane is the front side"},
        {{-4, 0, 15}, {-4, 0, 5}, cellar, hall, "beside the drawn quad, inside the crossing rectangle"},
        {{6, 0, 15}, {6, 0, 5}, cellar, nullptr, "beside both rectangles"},
        {{0, 0, 15}, {0, 0, 12}, cellar, nullptr, "not reaching the plane"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->TestLine(c.from, c.to, c.room), c.expected) << c.what;
    // The room's search takes the passable portals only.
    float a[3] = {0, 0, 5}, b[3] = {0, 0, 15};
    CFWorldNodePortal* crossed = nullptr;
    EXPECT_EQ(hall->TestPortals(a, b, &crossed), cellar);
    EXPECT_EQ(crossed, p);
    p->MakePassable(0);
    EXPECT_EQ(hall->TestPortals(a, b, nullptr), nullptr);
    // Closing by distance is not passability: a closed portal is still passed.
    p->MakePassable(1);
    p->fPortalFlags |= FPORTAL_CLOSED;
    EXPECT_EQ(hall->TestPortals(a, b, nullptr), cellar);
}

TEST_F(PortalTest, ARoomMissingFromTheScriptLetsNothingThrough)
{
    ASSERT_EQ(Parse(OneSectorWorld({RoomRecord("Hall", {"Door", "Nowhere"}),
                                    PortalRecord("Door", PortalAt(0, 0, 10, "Hall", "Cellar")),
                                    RefPointRecord("Nowhere")})),
              1);
    CFWorldNodeRoom* hall = Room("Hall");
    EXPECT_EQ(Portal("Door")->fBackRoom, nullptr);
    // A listed name of another kind counts as missing too.
    EXPECT_EQ(hall->fPortals[1], nullptr);
    float a[3] = {0, 0, 5}, b[3] = {0, 0, 15};
    EXPECT_EQ(hall->TestPortals(a, b, nullptr), nullptr);
    EXPECT_EQ(Walk(hall), 1);
}

TEST_F(PortalTest, TheFillFadesInWithDistanceAndClosesThePortal)
{
    WsPortal door = PortalAt(0, 0, 0, "Hall", "Cellar");
    door.closeDistance = 200.0f;
    door.fadeDistance = 100.0f;
    WsPortal gateRecord = PortalAt(0, 0, 0, "Hall", "Cellar");
    gateRecord.closeDistance = 200.0f;
    WsWorld script = TwoRooms(door);
    script.sectors[0].nodes.push_back(PortalRecord("Gate", gateRecord));
    ASSERT_EQ(Parse(script), 1);
    CFWorldNodePortal* p = Portal("Door");
    CFCamera camera("CFCamera", 0);
    fCurrentCamera = &camera;
    const uint32_t passes = FNODEPOLL_BACKGROUND | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND | FNODEPOLL_EXTRA;
    const struct {
        float distance;
        bool closed;
        int alpha;
        uint32_t pass;
    } cases[] = {
        // (128 - 100) / 100 x 127, truncated; the approximate root is exact at 128.
        {128.0f, false, 35, FNODEPOLL_FOREGROUND},
        {250.0f, true, 127, FNODEPOLL_MIDGROUND},
        {50.0f, false, 0, 0},
        {100.0f, false, 0, 0},
    };
    for (const auto& c : cases) {
        camera.GetTransform()->SetPosition(0.0f, 0.0f, -c.distance);
        p->Update();
        EXPECT_EQ(bool(p->fPortalFlags & FPORTAL_CLOSED), c.closed) << c.distance;
        EXPECT_EQ(p->fPollingFlags & passes, c.pass) << c.distance;
        // Alpha 0 switches the passes off and leaves the vertices as they were.
        if (c.alpha) {
            EXPECT_EQ(p->fFillVertices[0].colour[3], c.alpha) << c.distance;
        }
    }
    // Without a fill, the closing distance alone closes it, never fading.
    CFWorldNodePortal* gate = Portal("Gate");
    const struct {
        float distance;
        bool closed;
    } plain[] = {{250.0f, true}, {150.0f, false}, {199.0f, false}};
    for (const auto& c : plain) {
        camera.GetTransform()->SetPosition(0.0f, 0.0f, -c.distance);
        gate->Update();
        EXPECT_EQ(bool(gate->fPortalFlags & FPORTAL_CLOSED), c.closed) << c.distance;
        EXPECT_EQ(gate->fPollingFlags & passes, 0u) << c.distance;
    }
    fCurrentCamera = nullptr;
}

TEST_F(PortalTest, ACopyFadesAndClosesAtTheDistancesOfItsSource)
{
    WsPortal door = PortalAt(0, 0, 0, "Hall", "Cellar");
    door.closeDistance = 200.0f;
    door.fadeDistance = 100.0f;
    door.fillColour[1] = 99;
    ASSERT_EQ(Parse(TwoRooms(door)), 1);
    CFWorldNodePortal* p = Portal("Door");
    auto* copy = dynamic_cast<CFWorldNodePortal*>(p->ReplicateNode(p, world->fSectors[0], FATTACH_SIBLING, "%s2", 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->fPortalFlags, p->fPortalFlags);
    EXPECT_EQ(copy->fBackRoom, Room("Cellar"));
    ASSERT_NE(copy->fFillVertices, nullptr);
    EXPECT_NE(copy->fFillVertices, p->fFillVertices);
    EXPECT_EQ(copy->fFillVertices[0].colour[1], 99);
    CFCamera camera("CFCamera", 0);
    fCurrentCamera = &camera;
    // 128 from the camera: between the fade and the closing distances.
    camera.GetTransform()->SetPosition(0.0f, 0.0f, -128.0f);
    copy->Update();
    EXPECT_FALSE(copy->fPortalFlags & FPORTAL_CLOSED);
    EXPECT_EQ(copy->fFillAlpha, 35);
    fCurrentCamera = nullptr;
}

// Status of Door at z = 10, half size 1, from the eye at the origin looking along +Z.
class PortalStatus : public PortalTest {
protected:
    void SetUp() override
    {
        PortalTest::SetUp();
        ASSERT_EQ(Parse(TwoRooms(PortalAt(0, 0, 10, "Hall", "Cellar"))), 1);
        p = Portal("Door");
        frInitRoomView(&view, bViewInfo.viewportHalfWidth, bViewInfo.viewportHalfHeight);
    }
    int Status()
    {
        bmVectorCopy(rectMin, view.rectMin);
        bmVectorCopy(rectMax, view.rectMax);
        p->fPortalFlags &= ~FPORTAL_STATUSDONE;
        return p->UpdateStatus(rectMin, rectMax, &view, nullptr);
    }
    CFWorldNodePortal* p = nullptr;
    TFRoomViewInfo view{};
    TBVector rectMin, rectMax;
};

TEST_F(PortalStatus, ASeenPortalNarrowsTheRectangleToItsProjection)
{
    ASSERT_EQ(Status(), 0);
    EXPECT_TRUE(p->fPortalFlags & FPORTAL_EYEFRONT);
    // A 90-degree view 512 by 448 pixels: one unit at distance 10 is 25.6
    // pixels across and 22.4 up.
    EXPECT_NEAR(rectMin[0], -25.6f, 0.01f);
    EXPECT_NEAR(rectMax[0], 25.6f, 0.01f);
    EXPECT_NEAR(rectMin[1], -22.4f, 0.01f);
    EXPECT_NEAR(rectMax[1], 22.4f, 0.01f);
    EXPECT_GT(rectMin[3], 0.0f);
    // A rectangle already narrower keeps its own bounds.
    view.rectMax[0] = 10.0f;
    ASSERT_EQ(Status(), 0);
    EXPECT_EQ(rectMax[0], 10.0f);
    // One that misses the portal culls it.
    view.rectMin[0] = 30.0f;
    view.rectMax[0] = 60.0f;
    EXPECT_EQ(Status(), 1);
}

TEST_F(PortalStatus, ClosedFacingAwayAndCachedPortalsAreCulled)
{
    p->fPortalFlags |= FPORTAL_CLOSED;
    EXPECT_EQ(Status(), 1);
    p->fPortalFlags &= ~FPORTAL_CLOSED;
    // Looking along the plane's normal side, away from the portal: the whole view faces away.
    Look(0, 0, 0, 0, 0, -100);
    EXPECT_EQ(Status(), 1);
    EXPECT_TRUE(p->fPortalFlags & FPORTAL_FACINGAWAY);
    // The facing-away answer is kept for the frame for unwarped views.
    Look(0, 0, 0);
    EXPECT_EQ(p->UpdateStatus(rectMin, rectMax, &view, nullptr), 1);
    EXPECT_EQ(Status(), 0);
}

TEST_F(PortalStatus, OnThePlaneTheSideComesFromTheViewDirection)
{
    Look(0, 0, 10, 0, 0, 100);
    Status();
    // Looking along +Z, against the -Z normal: the back side.
    EXPECT_FALSE(p->fPortalFlags & FPORTAL_EYEFRONT);
    Look(0, 0, 10, 0, 0, -100);
    Status();
    EXPECT_TRUE(p->fPortalFlags & FPORTAL_EYEFRONT);
}

TEST_F(PortalStatus, APortalStraddlingTheEyePlaneKeepsTheRectangle)
{
    // Beside the portal and level with it, looking across it: some corners lie behind the eye.
    Look(-0.5f, 0, 10.5f, 100, 0, 10.5f);
    view.rectMin[0] = -100.0f;
    const int status = Status();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(rectMin[0], -100.0f);
    EXPECT_EQ(rectMax[0], view.rectMax[0]);
}

}   // namespace
