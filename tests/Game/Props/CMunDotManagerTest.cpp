// The room dot manager on rooms made in code: eating by distance, counting
// once over the pull, chain dots, fountain records, the maze hero, the
// switch by id through a loop of rooms, the full dot array, and the vertex
// counts of a drawn frame.
#include <gtest/gtest.h>

#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Game/Props/PickUpTestEnv.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"
#include "feCore/CFSystem.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bDisplay/bVertexBuffer.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

namespace {

using SMunDot = CMunDotManager::SMunDot;

// Each test here builds its world by hand: the fixture supplies the hero, a fixed frame step and
// rooms with started dot managers, and the test adds dots, calls Update or the render calls
// itself, then reads the manager's lists and counters. The dot total lives in statics shared by
// the rooms, so a test that uses AddDot announces its total before the first dot. Rooms and
// portals made through the helpers belong to the fixture until TearDown.
struct MunDots : PickUpTest {
    void SetUp() override
    {
        PickUpTest::SetUp();
        CurrentCharacterOfClass(FENTITYCLASSID_GULPO);
        HeroAt(0.0f, 0.0f, 0.0f);
        // The frame step is a static that outlives the test, and some tests replace it with steps
        // as long as 9.95 seconds, so the old value is kept for TearDown.
        savedDt = CFSystem::deltaTSeconds;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        CFSystem::deltaTSeconds = savedDt;
        for (CRoom* room : rooms)
            delete room;   // its dot manager de-initialised with it
        // A joined portal stands in the arrays of two rooms, so it is deleted once from the
        // fixture's own list and not through either room.
        for (CFWorldNodePortal* portal : portals)
            delete portal;
        PickUpTest::TearDown();
    }
    void HeroAt(float x, float y, float z)
    {
        const float position[3] = {x, y, z};
        auto* transform = new ("File", 0, BALLOC_GAME) CFTransform(position, FTRANSFORM_ORIENTED);
        hero->SetTransform(transform);
        // The reference from new is given up once the hero has the transform, so a test may call
        // HeroAt again to move him.
        transform->Release();
    }
    // A room with a started dot manager.
    CRoom* Room()
    {
        auto* room = new ("File", 0, BALLOC_GAME) CRoom;
        room->m_pDotManager = new ("File", 0, BALLOC_GAME) CMunDotManager(room);
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns the room.
        EXPECT_EQ(room->m_pDotManager->Init(), 1);
        rooms.push_back(room);
        return room;
    }
    // A portal between the two rooms.
    void Join(CRoom* a, CRoom* b)
    {
        auto* portal = new ("File", 0, BALLOC_GAME) CFWorldNodePortal;
        portal->fFrontRoom = a;
        portal->fBackRoom = b;
        // The count is the next free slot. Both rooms list the portal, so a search can cross it
        // either way; the busiest room in these tests, the first of the loop, ends up with three.
        a->fPortals[a->fPortalCount++] = portal;
        b->fPortals[b->fPortalCount++] = portal;
        portals.push_back(portal);
    }
    // Returns the dot's id, counted up from 0 in the order of adding, or -1 when the array is
    // full. The two fixed zeros ask for no snapping to the ground and no maze restart; tests that
    // need either call AddMunDot directly.
    int AddDot(CMunDotManager* dots, float x, float y, float z, CMunDotSpline* spline = nullptr, int first = 0,
               int chain = 0)
    {
        float at[4] = {x, y, z, 1.0f};
        return dots->AddMunDot(at, 0, first, chain, spline, 0);
    }
    static int Length(const SMunDot* list)
    {
        int n = 0;
        for (; list; list = list->next)
            n++;
        return n;
    }
    int Collected() const { return manager->m_collected[COLLECTIBLETYPE_DOT]; }

    std::vector<CRoom*> rooms;
    std::vector<CFWorldNodePortal*> portals;
    float savedDt = 0.0f;
};

TEST_F(MunDots, EatsWithinThePickUpRadiusOnly)
{
    // The hero's test point is 50 above his feet; without a spline the squared radius is 10000.
    struct Case {
        // Height 50 puts the dots level with the test point, so x alone is the distance. 99.9
        // squared is 9980.01 and is eaten; 100 squared is exactly 10000 and is not, so the limit
        // itself is out of reach.
        float x;
        bool eaten;
    } cases[] = {{0.0f, true}, {99.9f, true}, {100.0f, false}, {150.0f, false}};
    CMunDotManager::RegisterDotCountFromSpline(int(std::size(cases)));
    CMunDotManager* dots = Room()->m_pDotManager;
    for (const Case& c : cases)
        AddDot(dots, c.x, 50.0f, 0.0f);
    dots->Update();
    int expected = 0;
    for (int i = 0; i < int(std::size(cases)); i++) {
        // The loop index serves as the id, because these dots are the first ones added and ids
        // start at 0.
        EXPECT_EQ(dots->IsDotInActiveList(i), cases[i].eaten ? 0 : 1) << "dot at x " << cases[i].x;
        expected += cases[i].eaten;
    }
    EXPECT_EQ(Collected(), expected);
}

TEST_F(MunDots, AnEatenDotCountsOnceWhileItFliesIn)
{
    CMunDotManager::RegisterDotCountFromSpline(1);
    CMunDotManager* dots = Room()->m_pDotManager;
    const int id = AddDot(dots, 90.0f, 50.0f, 0.0f);
    dots->Update();
    EXPECT_EQ(Length(dots->m_pPulled), 1) << "still flying after its first frame";
    // Ten more frames of 1/60 second are enough for the flight to end. The dot was counted when it
    // was eaten, so neither the flight nor its arrival may raise the count again.
    for (int frame = 0; frame < 10; frame++)
        dots->Update();
    EXPECT_EQ(Collected(), 1);
    EXPECT_EQ(dots->IsDotInDisabledList(id), 1);
    EXPECT_EQ(dots->m_pPulled, nullptr);
}

TEST_F(MunDots, ChainDotsFollowTheChainRules)
{
    CMunDotSpline spline;
    spline.m_pickupRadiusSquared = 10000.0f;
    CMunDotManager::RegisterDotCountFromSpline(3);
    CMunDotManager* dots = Room()->m_pDotManager;
    // This dot is 10 from the hero, well within the spline's radius of 100, so its staying active
    // comes from the chain rule and not from distance.
    const int later = AddDot(dots, 10.0f, 50.0f, 0.0f, &spline, 0, 1);
    const int first = AddDot(dots, 0.0f, 50.0f, 0.0f, &spline, 1, 1);
    dots->Update();
    EXPECT_EQ(dots->IsDotInActiveList(first), 0) << "the first chain dot is eaten (the machine is told)";
    EXPECT_EQ(dots->IsDotInActiveList(later), 1) << "the others wait for the hero to ride the chain";
    EXPECT_EQ(Collected(), 1);

    spline.m_spent = 1;
    const int spent = AddDot(dots, 0.0f, 50.0f, 0.0f, &spline, 1, 1);
    dots->Update();
    EXPECT_EQ(dots->IsDotInActiveList(spent), 0);
    EXPECT_EQ(Collected(), 1) << "a dot of a spent chain no longer counts";
}

TEST_F(MunDots, FountainDotsLiveTenSecondsInARingOfForty)
{
    CMunDotManager* dots = Room()->m_pDotManager;
    // The hero stands 5000 away from dots at x 0 to 40, so nothing is eaten and the lifetime alone
    // can end them.
    HeroAt(5000.0f, 0.0f, 0.0f);
    for (int i = 0; i <= MUNDOT_FOUNTAIN_RECORDS; i++) {
        float at[4] = {float(i), 0.0f, 0.0f, 1.0f};
        dots->AddMundotFountainDot(at);
    }
    EXPECT_EQ(Length(dots->m_pActive), MUNDOT_FOUNTAIN_RECORDS) << "the 41st is dropped";
    EXPECT_FLOAT_EQ(dots->m_pFountainDots[0].basePosition[1], 15.000001f);
    // 9.95 seconds leave 0.05 of the ten, so all forty remain; the next step of 0.1 passes the end
    // and must free all the records for reuse.
    CFSystem::deltaTSeconds = 9.95f;
    dots->Update();
    EXPECT_EQ(Length(dots->m_pActive), MUNDOT_FOUNTAIN_RECORDS);
    CFSystem::deltaTSeconds = 0.1f;
    dots->Update();
    EXPECT_EQ(dots->m_pActive, nullptr);
    for (int i = 0; i < MUNDOT_FOUNTAIN_RECORDS; i++)
        EXPECT_EQ(dots->m_pFountainDots[i].lifetime, MUNDOT_FOUNTAIN_FREE);
}

TEST_F(MunDots, AFountainDotEatenInItsLastTenthIsFreedOnceByThePull)
{
    CMunDotManager* dots = Room()->m_pDotManager;
    float at[4] = {60.0f, 50.0f, 0.0f, 1.0f};
    dots->AddMundotFountainDot(at);
    SMunDot* record = &dots->m_pFountainDots[0];
    // The first step of 0.01 is shorter than the 0.05 left, so the dot is still alive when it is
    // eaten. The second step of 0.1 is longer than what remains, so the lifetime ends during the
    // flight, when expiry and pull could both free the record.
    dots->m_pFountainDots[0].lifetime = 0.05f;
    CFSystem::deltaTSeconds = 0.01f;
    dots->Update();
    ASSERT_EQ(dots->m_pPulled, record);
    CFSystem::deltaTSeconds = 0.1f;
    dots->Update();   // its lifetime runs out in flight: the pull keeps it
    for (int frame = 0; frame < 10 && dots->m_pPulled; frame++)
        dots->Update();
    EXPECT_EQ(dots->m_pPulled, nullptr);
    EXPECT_EQ(dots->m_pActive, nullptr);
    EXPECT_EQ(dots->m_pInactive, nullptr) << "a fountain record goes back to the ring";
    EXPECT_EQ(dots->m_pFountainDots[0].lifetime, MUNDOT_FOUNTAIN_FREE);
    EXPECT_EQ(Collected(), 1);
}

TEST_F(MunDots, TheMazeHeroEatsWithinOneTileWithoutAFlight)
{
    auto* maze = new ("File", 0, BALLOC_GAME) CMazeManager;
    auto* grid = new ("File", 0, BALLOC_GAME) CMazeCellArray;
    // The tile size sets the maze hero's reach: the dot at 39 is within 40 and the one at 41 is
    // not. The usual radius of 100 would have taken both.
    grid->m_tileSize = 40.0f;
    grid->m_width = grid->m_height = 1;
    SMazeTile tile{{0.0f, 0.0f, 0.0f, 1.0f}, MAZETILE_DOT, -1, 0};
    grid->m_pTiles = &tile;
    maze->m_pCells = grid;
    maze->m_dotsAtStart = 10;
    CMazeManager* saved = game->m_pMazeManager;
    game->m_pMazeManager = maze;
    CurrentCharacterOfClass(FENTITYCLASSID_MAZEGULPO);
    CMunDotManager::RegisterDotCountFromSpline(2);
    CMunDotManager* dots = Room()->m_pDotManager;
    const int near = AddDot(dots, 39.0f, 50.0f, 0.0f);
    const int far = AddDot(dots, 41.0f, 50.0f, 0.0f);
    dots->Update();
    EXPECT_EQ(dots->IsDotInDisabledList(near), 1) << "eaten and at once inactive";
    EXPECT_EQ(dots->IsDotInActiveList(far), 1);
    EXPECT_EQ(maze->m_dotsEaten, 1);
    game->m_pMazeManager = saved;
    // The tile is a local variable and the grid is deleted separately below, so both pointers are
    // cleared before the objects holding them are destroyed.
    grid->m_pTiles = nullptr;
    maze->m_pCells = nullptr;
    delete grid;
    delete maze;
}

TEST_F(MunDots, SwitchingByIdSearchesEachRoomOnce)
{
    // A fifth room opens onto a loop of four.
    CRoom* fifth = Room();
    CRoom* loop[4] = {Room(), Room(), Room(), Room()};
    Join(fifth, loop[0]);
    // The portals run 0-1, 1-2, 2-3 and 3-0. Going round them never passes the fifth room, so a
    // search that stopped only on returning to its starting room would not end for an unknown id.
    for (int i = 0; i < 4; i++)
        Join(loop[i], loop[(i + 1) % 4]);
    // The rooms are already initialised here and the total still counts; what matters is that it
    // comes before the first dot.
    CMunDotManager::RegisterDotCountFromSpline(1);
    HeroAt(99999.0f, 0.0f, 0.0f);
    const int id = AddDot(loop[2]->m_pDotManager, 0.0f, 0.0f, 0.0f);

    EXPECT_EQ(fifth->m_pDotManager->MoveToInactiveList(id + 1, nullptr, nullptr), 0) << "an unknown id ends";
    EXPECT_EQ(fifth->m_pDotManager->MoveToActiveList(id + 1, nullptr, nullptr), 0);
    EXPECT_EQ(fifth->m_pDotManager->MoveToInactiveList(id, nullptr, nullptr), 1);
    EXPECT_EQ(loop[2]->m_pDotManager->IsDotInDisabledList(id), 1);
    EXPECT_EQ(fifth->m_pDotManager->MoveToActiveList(id, nullptr, nullptr), 1);
    EXPECT_EQ(loop[2]->m_pDotManager->IsDotInActiveList(id), 1);
    EXPECT_EQ(loop[2]->m_pDotManager->m_grounded, 0) << "a dot switched on is grounded again";
    EXPECT_EQ(fifth->m_pDotManager->MoveToActiveList(id, nullptr, nullptr), 1) << "already on: found";
}

TEST_F(MunDots, ADotPastTheAnnouncedTotalIsNotAdded)
{
    CMunDotManager::RegisterDotCountFromSpline(2);
    CMunDotManager* dots = Room()->m_pDotManager;
    EXPECT_EQ(AddDot(dots, 0, 0, 0), 0);
    // A sector streamed in later announces more, after the array was made.
    CMunDotManager::RegisterDotCountFromSpline(5);
    EXPECT_EQ(AddDot(dots, 0, 0, 0), 1);
    // The room for dots was settled at two, and the later announcement does not enlarge it. The
    // third add must fail with -1 and leave the count at two.
    EXPECT_EQ(AddDot(dots, 0, 0, 0), -1);
    EXPECT_EQ(dots->m_dotCount, 2);
    EXPECT_NE(log.find("CMunDotManager::AddMunDot - Could not add new mundot"), std::string::npos);
}

TEST_F(MunDots, TheMazeRestartsAfterTheLevelsDots)
{
    CMunDotManager::RegisterDotCountFromSpline(1);
    CMunDotManager::RegisterDotCountFromMaze(2);
    CMunDotManager::RegisterDotCountFromMaze(1);
    EXPECT_EQ(CMunDotManager::ms_TotalMunDotsInMaze, 2) << "the largest maze count is kept";
    CMunDotManager* dots = Room()->m_pDotManager;
    AddDot(dots, 0, 0, 0);
    float at[4] = {0, 0, 0, 1};
    dots->AddMunDot(at, 0, 0, 0, nullptr, 1);
    // The level's dot took id 0. The restart goes back to the first place after the level's dots,
    // 1, and its own dot takes it, so the next free place is 2.
    EXPECT_EQ(CMunDotManager::ms_currMunDot, 2);
    EXPECT_EQ(dots->m_dotCount, 1) << "the restart empties the room's lists";
    const int mazeSecond = dots->AddMunDot(at, 0, 0, 0, nullptr, 0);
    // A second restart returns to place 1 again, so the dot added after it must get id 2, the same
    // as mazeSecond.
    dots->AddMunDot(at, 0, 0, 0, nullptr, 1);
    // The record that was linked into the lists is reused with its id.
    EXPECT_EQ(dots->AddMunDot(at, 0, 0, 0, nullptr, 0), mazeSecond);
    EXPECT_EQ(dots->m_dotCount, 2);
}

TEST_F(MunDots, ASnappingRoomHasNoBoundsUntilGrounded)
{
    CMunDotManager::RegisterDotCountFromSpline(1);
    CMunDotManager* dots = Room()->m_pDotManager;
    float at[4] = {0.0f, 50.0f, 0.0f, 1.0f};
    // The second argument asks for snapping to the ground. The dot lies exactly on the hero's test
    // point, so it would be eaten at once if the missing grounding did not hold it back.
    dots->AddMunDot(at, 1, 0, 0, nullptr, 0);
    float inside[4] = {0.0f, 50.0f, 0.0f, 1.0f};
    EXPECT_EQ(dots->IsPointInsideBoundingBox(inside), 0);
    dots->Update();   // the room has no sector package: no grounding, nothing eaten
    EXPECT_EQ(Collected(), 0);
}

}   // namespace

namespace {

// A frame drawn from a view at the origin looking down +z, clipping far beyond the dots.
struct MunDotFrames : MunDots {
    void SetUp() override
    {
        MunDots::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so nothing is drawn without a
        // display.
        ASSERT_EQ(bdOpenDisplay(512, 448, 32, 32, 0), 1);
        bdSetViewIdentity();
        bdSetViewClipPlanes(10.0f, 20000.0f);
        bdSetupView();
    }
    void TearDown() override
    {
        // The shared buffers go with the last room, before the display.
        for (CRoom* room : rooms)
            delete room;
        // Emptying the list keeps the base TearDown from deleting the same rooms a second time;
        // the portals are still left to it.
        rooms.clear();
        bdCloseDisplay();
        MunDots::TearDown();
    }
    // A sprite takes four vertices, so sprite n starts at index 4n, and colour[3] is its alpha.
    // The buffer must be read after RenderAllDots and while a room still exists.
    const _TBPrimVertex2D* Sprites() const
    {
        return static_cast<const _TBPrimVertex2D*>(CMunDotManager::ms_pVertexBuffer->data);
    }
};

TEST_F(MunDotFrames, DotsAndShadowsFadeOutByCameraDistance)
{
    // Dots at 1000 (shadowed, full), 5250 (half faded, beyond the shadows) and 6000 (not drawn).
    CMunDotManager::RegisterDotCountFromSpline(3);
    CMunDotManager* dots = Room()->m_pDotManager;
    for (float z : {1000.0f, 5250.0f, 6000.0f})
        AddDot(dots, 0.0f, 50.0f, z);
    for (SMunDot* dot = dots->m_pActive; dot; dot = dot->next) {
        // These rooms have no ground to find, so the flag and an upward normal are set by hand to
        // let the near dot cast its shadow.
        dot->flags |= MUNDOT_GROUNDED;
        bmVectorSet(dot->groundNormal, 0.0f, 1.0f, 0.0f, 0.0f);
    }
    dots->RenderAlpha();
    // One shadow makes 4 vertices and two sprites make 8. The dot at 6000 lies beyond the fade's
    // end at 5500 and adds none, which is why the dot at 5250 comes first although 6000 heads the
    // list.
    EXPECT_EQ(CMunDotManager::ms_firstFreeShadowVert, 4);
    EXPECT_EQ(CMunDotManager::ms_firstFreeVert, 8);
    CMunDotManager::RenderAllDots();
    // Head of the list first: the dot at 5250, its base 50 up: d2 = 5250² + 50² = 27565000, alpha
    // 127 x (1 - (27565000 - 5000²) / (5500² - 5000²)) = 127 x 0.511429 = 64.95, truncated.
    EXPECT_EQ(Sprites()[0].colour[3], 64);
    EXPECT_EQ(Sprites()[4].colour[3], 127);
}

TEST_F(MunDotFrames, ALevelWithoutDotLinesDrawsEveryDotItsFountainsDrop)
{
    // No spline announced a dot: the buffers still hold a full ring of
    // fountain dots in each of two rooms, every one of them drawn.
    CMunDotManager* rooms[2] = {Room()->m_pDotManager, Room()->m_pDotManager};
    // This rooms is the local array of managers and hides the fixture's vector, which Room still
    // fills for TearDown.
    for (CMunDotManager* dots : rooms)
        for (int i = 0; i < MUNDOT_FOUNTAIN_RECORDS; i++) {
            // x runs from 0 to 390 at z 1000, so the farthest dot is about 1073 away, far short of
            // the fade that starts at 5000.
            float at[4] = {float(i) * 10.0f, 50.0f, 1000.0f, 1.0f};
            dots->AddMundotFountainDot(at);
        }
    for (CMunDotManager* dots : rooms)
        dots->RenderAlpha();
    CMunDotManager::RenderAllDots();
    // Two rooms of 40 dots with 4 vertices make 320, so the last vertex checked below is 319.
    EXPECT_EQ(CMunDotManager::ms_firstFreeVert, 2 * MUNDOT_FOUNTAIN_RECORDS * 4);
    // The last sprite written: the first dot of the second room, 10 s to live, unfaded.
    EXPECT_EQ(Sprites()[2 * MUNDOT_FOUNTAIN_RECORDS * 4 - 1].colour[3], 127);
}

TEST_F(MunDotFrames, EachFrameRefillsTheBuffersThoughTheClockStandsStill)
{
    CMunDotManager::RegisterDotCountFromSpline(1);
    CMunDotManager* dots = Room()->m_pDotManager;
    AddDot(dots, 0.0f, 50.0f, 1000.0f);
    // Compared at the end to prove that no time passed, so the refill cannot depend on a change of
    // the clock. Without a refill the count would grow 4, 8, 12.
    const float clock = CFSystem::timeRunningSeconds;
    for (int frame = 0; frame < 3; frame++) {
        dots->RenderAlpha();
        CMunDotManager::RenderAllDots();
        EXPECT_EQ(CMunDotManager::ms_firstFreeVert, 4) << "frame " << frame << ": one sprite, not one per frame";
        bdFlip(0, 0, 0, 127, 1);
    }
    EXPECT_EQ(CFSystem::timeRunningSeconds, clock);
}

TEST_F(MunDotFrames, ASpentChainIsDrawnAtAlpha64)
{
    CMunDotSpline spline;
    spline.m_spent = 1;
    CMunDotManager::RegisterDotCountFromSpline(2);
    CMunDotManager* dots = Room()->m_pDotManager;
    AddDot(dots, 0.0f, 50.0f, 1000.0f, &spline, 0, 1);
    // Both dots share one position well inside the fade distance, so the difference in alpha can
    // come only from the spent chain.
    AddDot(dots, 0.0f, 50.0f, 1000.0f, nullptr);
    dots->RenderAlpha();
    CMunDotManager::RenderAllDots();
    ASSERT_EQ(CMunDotManager::ms_firstFreeVert, 8);
    EXPECT_EQ(Sprites()[0].colour[3], 127) << "the plain dot in the normal pass";
    EXPECT_EQ(Sprites()[4].colour[3], 64) << "the spent chain dot in the spent pass";
}

}   // namespace
