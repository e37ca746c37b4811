// The dots world of the demo disc, loaded headless in both forms: the dot
// splines lay their dots through both fix-up passes into the rooms they
// pass through, handing the walk over at each portal they cross, in every
// spacing mode, closed round a loop of four rooms and over segments of no
// length; the search for a dot from a room beside the loop ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Framework/Nodes/CRoom.h"
#include "Game/DemoClassWorldEnv.h"
#include "Props/CMunDotManager.h"
#include "Props/CMunDotSpline.h"

namespace {

using Place = std::pair<int, int>;   // a dot's x and z, rounded

struct DotsWorld : DemoClassWorld {
    void SetUp() override
    {
        DemoClassWorld::SetUp();
        world = Load();
        ASSERT_EQ(world->m_loaded, 1) << log;
    }
    void TearDown() override
    {
        if (world) {
            feModeStack->fExtractModeNow(world, nullptr);
            feClientShutdown();
        }
        DemoClassWorld::TearDown();
    }
    CMunDotManager* Dots(const char* room) const
    {
        auto* node = dynamic_cast<CRoom*>(world->FindNode(room, nullptr, 1));
        EXPECT_NE(node, nullptr) << room;
        return node ? node->m_pDotManager : nullptr;
    }
    // The places of the room's dots laid by the spline, sorted.
    std::vector<Place> Places(const char* room, const char* spline) const
    {
        std::vector<Place> places;
        const CFWorldNode* owner = world->FindNode(spline, nullptr, 1);
        CMunDotManager* dots = Dots(room);
        for (CMunDotManager::SMunDot* dot = dots ? dots->m_pAllDots : nullptr; dot; dot = dot->nextDot)
            if (dot->spline == owner)
                places.emplace_back(int(std::lround(dot->basePosition[0])), int(std::lround(dot->basePosition[2])));
        std::sort(places.begin(), places.end());
        return places;
    }
    CMunDotSpline* Spline(const char* name) const
    {
        return dynamic_cast<CMunDotSpline*>(world->FindNode(name, nullptr, 1));
    }

    CTestWorld* world = nullptr;
};

TEST_P(DotsWorld, SplinesLayTheirDotsIntoEachRoomTheyPassThrough)
{
    struct Case {
        const char* spline;
        int count;
        const char* room;
        std::vector<Place> places;
    } cases[] = {
        // Mode 0 through Low: a dot every 200 from x -500, three each side of x 0.
        {"Across", 6, "West", {{-500, -1800}, {-300, -1800}, {-100, -1800}}},
        {"Across", 6, "East", {{100, -1800}, {300, -1800}, {500, -1800}}},
        // Mode 2 back through High, then two steps of 150 down the 300 to z -1500.
        {"Back", 8, "East", {{100, -1200}, {300, -1200}, {500, -1200}}},
        {"Back", 8, "West", {{-500, -1500}, {-500, -1350}, {-500, -1200}, {-300, -1200}, {-100, -1200}}},
        // Mode 1 closed round the loop: the corner (1500, 500) once, five dots a room.
        {"Ring", 20, "LoopA", {{1500, 500}, {1500, 700}, {1500, 900}, {1700, 500}, {1900, 500}}},
        {"Ring", 20, "LoopB", {{2100, 500}, {2300, 500}, {2500, 500}, {2500, 700}, {2500, 900}}},
        {"Ring", 20, "LoopC", {{2100, 1500}, {2300, 1500}, {2500, 1100}, {2500, 1300}, {2500, 1500}}},
        {"Ring", 20, "LoopD", {{1500, 1100}, {1500, 1300}, {1500, 1500}, {1700, 1500}, {1900, 1500}}},
        // Mode 0 over a segment of no length at each end: the 600 alone.
        {"Stutter", 4, "Entry", {{200, 300}, {400, 300}, {600, 300}, {800, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.spline) + " in " + c.room);
        CMunDotSpline* spline = Spline(c.spline);
        ASSERT_NE(spline, nullptr);
        EXPECT_EQ(spline->m_dotCount, c.count);
        EXPECT_EQ(Places(c.room, c.spline), c.places);
    }
    const int perRoom[] = {Dots("West")->m_dotCount, Dots("East")->m_dotCount,  Dots("Entry")->m_dotCount,
                           Dots("LoopA")->m_dotCount, Dots("LoopB")->m_dotCount, Dots("LoopC")->m_dotCount,
                           Dots("LoopD")->m_dotCount};
    EXPECT_EQ(std::vector<int>(std::begin(perRoom), std::end(perRoom)), (std::vector<int>{8, 6, 4, 5, 5, 5, 5}));
}

TEST_P(DotsWorld, TheSearchFromBesideTheLoopFindsADotAcrossItOrEndsWithoutOne)
{
    CMunDotManager* entry = Dots("Entry");
    CMunDotManager* farRoom = Dots("LoopC");
    const CMunDotSpline* ring = Spline("Ring");
    ASSERT_TRUE(entry && farRoom && ring);
    // The eleventh dot of the ring lies in LoopC, two rooms round the loop from where the search enters it.
    const int id = ring->m_firstDotId + 10;
    ASSERT_NE(farRoom->GetDot(id), nullptr);
    ASSERT_TRUE(farRoom->IsDotInActiveList(id));
    EXPECT_EQ(entry->MoveToInactiveList(id, nullptr, nullptr), 1);
    EXPECT_TRUE(farRoom->IsDotInDisabledList(id));
    EXPECT_EQ(entry->MoveToActiveList(id, nullptr, nullptr), 1);
    EXPECT_TRUE(farRoom->IsDotInActiveList(id));
    // An id no room holds: every room of the loop asked once, and the answer no.
    EXPECT_EQ(entry->MoveToInactiveList(100000, nullptr, nullptr), 0);
    EXPECT_EQ(entry->MoveToActiveList(100000, nullptr, nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(BothForms, DotsWorld, testing::Values("dots", "dotstext"));

}   // namespace
