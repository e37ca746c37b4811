// The explosion's damage front in the hall-and-yard world (HallRoom at z
// above 100, YardRoom below, joined by the Door): who is hit, when, how
// hard, through the portal, and how the manager shares its frames.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "Effects/CExplosionManager.h"
#include "Game/Framework/Props/PropTestEnv.h"
#include "Game/Framework/Worlds/HallAndYardWorld.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"

namespace {

struct Explosions : HallAndYardWorld {
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(HallAndYardWorld::SetUp());
        CFSystem::deltaT60ths = 1.0f;
        CFSystem::deltaTSeconds = 1.0f / 60.0f;
        auto* door = Get<CFWorldNodePortal>("Door");
        ASSERT_NE(door, nullptr);
        for (int i = 0; i < 2; i++) {
            door->fArea[1][i] = -1000.0f;
            door->fArea[1][i + 2] = 1000.0f;
        }
        yardRoom = Get<CFWorldNodeRoom>("YardRoom");
        manager = new ("File", 0, BALLOC_GAME) CExplosionManager;
    }
    void TearDown() override
    {
        delete manager;
        for (CHurtProp* prop : props) {
            prop->Detach();
            delete prop;
        }
        HallAndYardWorld::TearDown();
    }
    // A prop of the class at the point, in the room.
    template <class Class = CECPropBodyBase> CHurtProp* Prop(float x, float y, float z, CFWorldNodeRoom* room = nullptr)
    {
        CFEntityClass* entityClass = PropTest::NewClass<Class>();   // the prop releases it
        auto* prop = new ("File", 0, BALLOC_GAME) CHurtProp;
        prop->InitNode();
        prop->GetSafeTransform()->SetPosition(x, y, z);
        prop->fEntityClass = entityClass;
        prop->fFlags |= FWORLDNODE_ENABLED;
        room = room ? room : hallRoom;
        room->fSector->AttachChildNode(prop, room);
        props.push_back(prop);
        return prop;
    }
    // Starts an explosion in HallRoom at (0, 0, 500).
    void Start(float radius, EExplosionType type, float growth, float band = 0.0f, CPropObjectBase* owner = nullptr)
    {
        float at[4] = {0.0f, 0.0f, 500.0f, 0.0f};
        manager->StartExplosion(owner, at, hallRoom, radius, type, growth, band, 0, 1);
    }

    CFWorldNodeRoom* yardRoom = nullptr;
    CExplosionManager* manager = nullptr;
    std::vector<CHurtProp*> props;
};

TEST_F(Explosions, TheShellHitsEachPropOnceInTheFrameItTakesItIn)
{
    // Growth 100 a frame: the shell is (0, 100], then (100, 200], then (200, 250].
    CHurtProp* centre = Prop(0.0f, 0.0f, 500.0f);
    CHurtProp* atFirst = Prop(100.0f, 0.0f, 500.0f);   // exactly at the first current radius
    CHurtProp* atSecond = Prop(0.0f, 200.0f, 500.0f);
    CHurtProp* atEdge = Prop(0.0f, 0.0f, 750.0f);   // at the final radius
    CHurtProp* beyond = Prop(0.0f, 0.0f, 751.0f);
    Start(250.0f, EXPLOSIONTYPE_FIXED, 100.0f);
    const struct {
        float radius;
        int hits[4];   // centre, at 100, at 200, at 250
        int active;
    } frames[] = {
        {100.0f, {1, 1, 0, 0}, 1},
        {200.0f, {1, 1, 1, 0}, 1},
        {250.0f, {1, 1, 1, 1}, 0},   // past the radius: clamped, swept once more, freed
        {250.0f, {1, 1, 1, 1}, 0},
    };
    for (const auto& frame : frames) {
        manager->Update();
        EXPECT_EQ(manager->m_pExplosions[0].m_currentRadius, frame.radius);
        EXPECT_EQ(manager->m_pExplosions[0].m_active, frame.active);
        const CHurtProp* const seen[4] = {centre, atFirst, atSecond, atEdge};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(int(seen[i]->damages.size()), frame.hits[i]) << "prop " << i << " at radius " << frame.radius;
    }
    EXPECT_TRUE(beyond->damages.empty());
    EXPECT_EQ(manager->m_activeCount, 0);
    EXPECT_EQ(centre->damages[0].m_cause, DAMAGEDBY_EXPLOSION);
    EXPECT_EQ(centre->damages[0].m_amount, 1);
}

TEST_F(Explosions, AmountsOfEachTypeWorkedByHand)
{
    const int full = SDamage::GetDamage(DAMAGEDBY_EXPLOSION) * 20;
    CHurtProp* centre = Prop(0.0f, 0.0f, 500.0f);
    CHurtProp* quarter = Prop(0.0f, 0.0f, 600.0f);   // 100 of 400: three quarters left
    CHurtProp* edge = Prop(400.0f, 0.0f, 500.0f);    // at the radius: hit, for nothing
    CHurtProp* hero = Prop<CECGulpo>(0.0f, 50.0f, 500.0f);
    CHurtProp* rival = Prop<CECMekkoPlayable>(0.0f, -50.0f, 500.0f);
    const struct {
        EExplosionType type;
        int amounts[5];   // centre, at 100, at the edge, the hero, the rival
    } cases[] = {
        {EXPLOSIONTYPE_FALLOFF,
         {full, int(float(full) / 400.0f * 300.0f), 0, int(float(full) / 400.0f * 350.0f),
          int(float(full) / 400.0f * 350.0f)}},
        {EXPLOSIONTYPE_FIXED, {1, 1, 1, 1, 1}},
        {EXPLOSIONTYPE_BYTARGET, {20, 20, 20, 1, 10}},
    };
    CHurtProp* const all[5] = {centre, quarter, edge, hero, rival};
    for (const auto& c : cases) {
        for (CHurtProp* prop : all)
            prop->damages.clear();
        Start(400.0f, c.type, 1000.0f);
        manager->Update();
        for (int i = 0; i < 5; i++) {
            ASSERT_EQ(all[i]->damages.size(), 1u) << "type " << c.type << " prop " << i;
            EXPECT_EQ(all[i]->damages[0].m_amount, c.amounts[i]) << "type " << c.type << " prop " << i;
        }
    }
    // Worked by hand for the falloff: the table's explosion amount × 20 at
    // the centre, × 20 × 300 / 400 a quarter of the way out.
    EXPECT_EQ(cases[0].amounts[1], full * 3 / 4);
}

TEST_F(Explosions, TheHeightBandTheOwnerAndTheRoomsReached)
{
    CHurtProp* above = Prop(0.0f, 120.0f, 500.0f);     // beyond a band of 100
    CHurtProp* within = Prop(150.0f, 90.0f, 500.0f);   // within it, 150 away flat
    CHurtProp* owner = Prop(0.0f, 0.0f, 520.0f);
    CHurtProp* yard = Prop(0.0f, 0.0f, 50.0f, yardRoom);   // through the door, 450 away
    CHurtProp* disabled = Prop(10.0f, 0.0f, 500.0f);
    disabled->fFlags &= ~FWORLDNODE_ENABLED;
    Start(600.0f, EXPLOSIONTYPE_FALLOFF, 1000.0f, 100.0f, owner);
    const CExplosion& slot = manager->m_pExplosions[0];
    ASSERT_EQ(slot.m_roomCount, 2);
    EXPECT_EQ(slot.m_rooms[1], yardRoom);
    manager->Update();
    EXPECT_TRUE(above->damages.empty());
    ASSERT_EQ(within->damages.size(), 1u);
    // Measured flat: 150 of 600 gone.
    EXPECT_EQ(within->damages[0].m_amount, int(float(SDamage::GetDamage(DAMAGEDBY_EXPLOSION) * 20) / 600.0f * 450.0f));
    EXPECT_TRUE(owner->damages.empty());
    EXPECT_EQ(yard->damages.size(), 1u);
    EXPECT_TRUE(disabled->damages.empty());

    // A front too short to reach the door keeps to its own room.
    Start(300.0f, EXPLOSIONTYPE_FIXED, 1000.0f);
    EXPECT_EQ(manager->m_pExplosions[1].m_roomCount, 1);
}

// The rooms a blast reaches: a line from its centre straight across each
// portal of its room, as long as its radius, that passes through the
// portal's crossing rectangle. The door joins HallRoom (z above 100) and
// YardRoom; its rectangle here spans x and y from -1000 to 1000. The
// door's size plays no part in how far a blast reaches through it.
TEST_F(Explosions, ABlastReachesTheRoomBeyondAPortalWithinItsRadius)
{
    const struct {
        const char* what;
        float at[3];
        bool fromYard;
        float radius;
        int rooms;
    } cases[] = {
        {"400 before the door, radius 600", {0.0f, 0.0f, 500.0f}, false, 600.0f, 2},
        {"400 before the door, radius 300", {0.0f, 0.0f, 500.0f}, false, 300.0f, 1},
        {"just short of the door", {0.0f, 0.0f, 160.0f}, false, 59.0f, 1},
        {"just past the door", {0.0f, 0.0f, 160.0f}, false, 61.0f, 2},
        {"beside the door's rectangle", {1500.0f, 0.0f, 150.0f}, false, 600.0f, 1},
        {"above it", {0.0f, 1200.0f, 150.0f}, false, 600.0f, 1},
        {"from the yard", {0.0f, 0.0f, 50.0f}, true, 60.0f, 2},
        {"from the yard, short", {0.0f, 0.0f, 50.0f}, true, 40.0f, 1},
    };
    int slot = 0;
    for (const auto& c : cases) {
        float at[4] = {c.at[0], c.at[1], c.at[2], 1.0f};
        CFWorldNodeRoom* room = c.fromYard ? yardRoom : hallRoom;
        manager->StartExplosion(nullptr, at, room, c.radius, EXPLOSIONTYPE_FIXED, 1000.0f, 0.0f, 0, 1);
        const CExplosion& started = manager->m_pExplosions[slot++];
        ASSERT_EQ(started.m_roomCount, c.rooms) << c.what;
        EXPECT_EQ(started.m_rooms[0], room) << c.what;
        if (c.rooms == 2) {
            EXPECT_EQ(started.m_rooms[1], c.fromYard ? hallRoom : yardRoom) << c.what;
        }
    }
}

TEST_F(Explosions, ActiveExplosionsShareTheFramesAndKeepTheirSpeed)
{
    Start(1000.0f, EXPLOSIONTYPE_FIXED, 10.0f);
    Start(1000.0f, EXPLOSIONTYPE_FIXED, 10.0f);
    EXPECT_EQ(manager->m_activeCount, 2);
    // Each is updated every other frame and grows by twice its growth; the
    // cursor moves on before it looks, so slot 1 comes first.
    const float expected[4][2] = {{0.0f, 20.0f}, {20.0f, 20.0f}, {20.0f, 40.0f}, {40.0f, 40.0f}};
    for (const auto& radii : expected) {
        manager->Update();
        EXPECT_EQ(manager->m_pExplosions[0].m_currentRadius, radii[0]);
        EXPECT_EQ(manager->m_pExplosions[1].m_currentRadius, radii[1]);
    }
}

TEST_F(Explosions, ASeventeenthReusesTheSlotAtTheStartCursorAndTheCountDrains)
{
    for (int i = 0; i < EXPLOSION_SLOTS + 1; i++)
        Start(50.0f, EXPLOSIONTYPE_FIXED, 100.0f);
    EXPECT_EQ(manager->m_startCursor, 1);
    EXPECT_EQ(manager->m_activeCount, EXPLOSION_SLOTS + 1);   // one more than the active slots
    // Each update ends one slot; the last finds none active, takes the one at
    // its cursor, whose front is already at its radius, and the count drains.
    for (int i = 0; i < EXPLOSION_SLOTS; i++)
        manager->Update();
    EXPECT_EQ(manager->m_activeCount, 1);
    for (int i = 0; i < EXPLOSION_SLOTS; i++)
        EXPECT_EQ(manager->m_pExplosions[i].m_active, 0);
    manager->Update();
    EXPECT_EQ(manager->m_activeCount, 0);
    manager->Update();   // nothing left to do
    EXPECT_EQ(manager->m_activeCount, 0);
}

TEST_F(Explosions, NoGrowthOrNoRadius)
{
    CHurtProp* centre = Prop(0.0f, 0.0f, 500.0f);
    // A radius of 0 hits nothing and frees its slot at the first update.
    Start(0.0f, EXPLOSIONTYPE_FALLOFF, 10.0f);
    manager->Update();
    EXPECT_EQ(manager->m_activeCount, 0);
    EXPECT_TRUE(centre->damages.empty());
    // A growth of 0 never reaches its radius: the slot stays, and a front
    // without extent hits nothing, not even the centre.
    Start(100.0f, EXPLOSIONTYPE_FIXED, 0.0f);
    for (int i = 0; i < 3; i++)
        manager->Update();
    EXPECT_EQ(manager->m_activeCount, 1);
    EXPECT_EQ(manager->m_pExplosions[1].m_active, 1);
    EXPECT_TRUE(centre->damages.empty());
}

}   // namespace
