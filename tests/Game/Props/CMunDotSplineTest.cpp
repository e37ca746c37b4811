// Dot splines made in code, laying into a room's dot manager through both
// fix-up passes: the spacing modes worked by hand, closed and open, with a
// segment of no length, and the count announced to the collectibles manager.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Platform/plOS.h"
#include "Game/Props/PickUpTestEnv.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"

namespace {

struct DotSplines : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        room = new ("File", 0, BALLOC_GAME) CRoom;
        room->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(room);
        ASSERT_EQ(room->m_pDotManager->Init(), 1);
    }
    void TearDown() override
    {
        for (CMunDotSpline* spline : splines)
            delete spline;
        delete room;
        PickUpTest::TearDown();
    }
    // A spline of straight segments along x through the knots (closed when the last knot is the first).
    CMunDotSpline* Spline(const std::vector<float>& xs, int mode, bool closed = false)
    {
        auto* spline = new ("File", 0, BALLOC_GAME) CMunDotSpline;
        splines.push_back(spline);
        auto* ec = NewClass<CECMunDotSpline>();
        ec->fSnapToGround = 0;
        ec->fSpacingMode = mode;
        spline->fEntityClass = ec;
        spline->fRoom = room;
        const int knots = int(xs.size()) - (closed ? 1 : 0);
        spline->knots = static_cast<TFSplineKnot*>(
            bkHeapCalloc(unsigned(knots * sizeof(TFSplineKnot)), 0, "File", 0, BALLOC_GAME));
        spline->knotCount = knots;
        for (int i = 0; i < knots; i++)
            spline->knots[i].position[0] = xs[i];
        const int segments = int(xs.size()) - 1;
        spline->segments = static_cast<TFSplineSegment*>(
            bkHeapCalloc(unsigned(segments * sizeof(TFSplineSegment)), 0, "File", 0, BALLOC_GAME));
        spline->segmentCount = segments;
        for (int i = 0; i < segments; i++) {
            TFSplineSegment& segment = spline->segments[i];
            segment.kind = FSPLINESEGMENT_LINEAR;
            segment.start = &spline->knots[i];
            segment.end = &spline->knots[(i + 1) % knots];
            segment.controlA[0] = segment.end->position[0] - segment.start->position[0];
            // A closed spline comes back the way it went, so each segment keeps its own length.
            segment.segmentLength = xs[i + 1] > xs[i] ? xs[i + 1] - xs[i] : xs[i] - xs[i + 1];
            segment.speed = 1.0f;
            spline->length += segment.segmentLength;
        }
        return spline;
    }
    // Both passes; the x of every dot laid, in order.
    std::vector<float> Lay(CMunDotSpline* spline)
    {
        spline->PostLoadFixup(nullptr, 0);
        spline->PostLoadFixup(nullptr, 1);
        std::vector<float> xs;
        for (int i = 0; i < spline->m_dotCount; i++)
            if (CMunDotManager::SMunDot* dot = room->m_pDotManager->GetDot(spline->m_firstDotId + i))
                xs.push_back(dot->basePosition[0]);
        return xs;
    }

    CRoom* room = nullptr;
    std::vector<CMunDotSpline*> splines;
};

void ExpectXs(const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(got[i], want[i], 0.05f) << "dot " << i;
}

TEST_F(DotSplines, EvenSpacingOverTheWholeSpline)
{
    ExpectXs(Lay(Spline({0, 1000}, 1)), {0, 200, 400, 600, 800, 1000});
    EXPECT_EQ(manager->m_totals[COLLECTIBLETYPE_DOT], 6);
    EXPECT_EQ(CMunDotManager::ms_TotalMunDotsInLevel, 6);
}

TEST_F(DotSplines, AClosedSplineDropsThePointThatRepeatsItsFirst)
{
    // Out 500 and back 500: knot 0 both starts and ends the walk.
    CMunDotSpline* spline = Spline({0, 500, 0}, 1, true);
    spline->PostLoadFixup(nullptr, 0);
    ASSERT_EQ(spline->m_closed, 1);
    EXPECT_EQ(spline->m_dotCount, 5);
}

TEST_F(DotSplines, FixedStepsCarryOverAndPerSegmentStepsStartAfresh)
{
    struct Case {
        int mode;
        std::vector<float> knots;
        std::vector<float> dots;
    } cases[] = {
        // 200 units: the remainder of the first segment carries into the second.
        {0, {0, 300, 800}, {0, 200, 400, 600, 800}},
        // Per segment: 300 in 2 steps of 150, 500 in 3 of 166.67, the shared knot laid once.
        {2, {0, 300, 800}, {0, 150, 300, 466.67f, 633.33f, 800}},
        // A segment of no length lays nothing and the walk goes on.
        {0, {0, 300, 300, 600}, {0, 200, 400, 600}},
        {2, {0, 300, 300, 600}, {0, 150, 300, 450, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CMunDotManager::RegisterDotCountFromSpline(16);   // room in the array for every case
        ExpectXs(Lay(Spline(c.knots, c.mode)), c.dots);
    }
}

TEST_F(DotSplines, ASplineOfNoLengthLaysNothing)
{
    CMunDotSpline* spline = Spline({100, 100}, 1);
    EXPECT_TRUE(Lay(spline).empty());
    EXPECT_EQ(spline->m_dotCount, 0);
    EXPECT_TRUE(Lay(Spline({100, 100}, 0)).empty());
}

// A walk of tiny steps along long segments (an even spacing over a spline
// length of 1, or 200 along 2^24) stops at the most dots a spline lays.
TEST_F(DotSplines, AWalkStopsAtTheMostDotsASplineLays)
{
    std::string log;
    plSetDebugSink([](const char* text, void* out) { static_cast<std::string*>(out)->append(text); }, &log);
    CMunDotSpline* even = Spline({0, 1e6f}, 1);
    even->length = 1.0f;
    even->PostLoadFixup(nullptr, 0);
    plSetDebugSink(nullptr, nullptr);
    EXPECT_EQ(even->m_dotCount, 4096);
    EXPECT_NE(log.find("would lay more than 4096 dots"), std::string::npos) << log;
    CMunDotSpline* fixed = Spline({0, FSPLINE_MAX_SEGMENT_LENGTH}, 0);
    fixed->PostLoadFixup(nullptr, 0);
    EXPECT_EQ(fixed->m_dotCount, 4096);
}

TEST_F(DotSplines, DotsPastTheArrayAreNotCounted)
{
    CMunDotSpline* spline = Spline({0, 1000}, 1);
    spline->PostLoadFixup(nullptr, 0);
    CMunDotManager::ms_TotalMunDotsInLevel = 4;   // fewer than the spline announced
    spline->PostLoadFixup(nullptr, 1);
    EXPECT_EQ(spline->m_dotCount, 4);
}

}   // namespace

namespace {

TEST_F(DotSplines, DotsPastAPortalGoToTheNextRoom)
{
    // The plane x = 500 between the spline's room (behind) and the next (in front), passable both ways.
    CRoom* next = new ("File", 0, BALLOC_GAME) CRoom;
    next->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(next);
    ASSERT_EQ(next->m_pDotManager->Init(), 1);
    CFWorldNodePortal portal;
    portal.fPortalFlags = FPORTAL_FRONTPASS | FPORTAL_BACKPASS;
    portal.fAxis = 2;
    bmVectorSet(portal.fPlane, 1.0f, 0.0f, 0.0f, 500.0f);
    const float area[4] = {-1000.0f, -1000.0f, 1000.0f, 1000.0f};
    for (int i = 0; i < 4; i++)
        portal.fArea[1][i] = area[i];
    portal.fBackRoom = room;
    portal.fFrontRoom = next;
    room->fPortals[room->fPortalCount++] = &portal;

    CMunDotSpline* spline = Spline({0, 1000}, 1);
    spline->PostLoadFixup(nullptr, 0);
    spline->PostLoadFixup(nullptr, 1);
    ASSERT_EQ(spline->m_dotCount, 6);
    for (int i = 0; i < 6; i++) {
        CMunDotManager* expected = i < 3 ? room->m_pDotManager : next->m_pDotManager;
        CMunDotManager* other = i < 3 ? next->m_pDotManager : room->m_pDotManager;
        EXPECT_NE(expected->GetDot(spline->m_firstDotId + i), nullptr) << "dot " << i;
        EXPECT_EQ(other->GetDot(spline->m_firstDotId + i), nullptr) << "dot " << i;
    }
    room->fPortals[--room->fPortalCount] = nullptr;
    delete next;
}

}   // namespace
