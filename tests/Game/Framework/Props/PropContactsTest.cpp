// The contact and collision rules of simulated props on records made by
// hand: routing by the bodies' owner records, the veto of a collision
// response, harm through a harmful surface and a harmful prop, standing
// (the threshold, the second side's surface with or without its table, the
// carrier's velocity worked out by hand) and the timers of PostUpdate.
#include "Game/Framework/Props/PropTestEnv.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

// A mesh of one triangle whose surface vector is (0, 0, 1).
struct SOneTriangleMesh {
    _TBCollisionMeshTri triangle = {{0, 0, 0}, 0, 0, 0};
    float normals[1][3] = {{0.0f, 0.0f, 1.0f}};
    _TBCollisionMesh mesh = {};
    SOneTriangleMesh()
    {
        mesh.triangles = &triangle;
        mesh.normals = normals;
        mesh.triangleCount = 1;
    }
};

// A record between a's body (first) and b's (second) whose normal, pointing
// out of b, is the given one.
_TBCollision Record(float nx, float ny, float nz, float depth = 2.0f)
{
    _TBCollision record{};
    record.normal[0] = nx, record.normal[1] = ny, record.normal[2] = nz, record.normal[3] = 1.0f;
    record.position[0] = 10.0f, record.position[1] = 20.0f, record.position[2] = 30.0f, record.position[3] = 1.0f;
    record.depth = depth;
    return record;
}

struct PropContacts : PropTest {
    CHurtProp* a = nullptr;
    CHurtProp* b = nullptr;

    void SetUp() override
    {
        PropTest::SetUp();
        a = MakeProp(NewClass());
        b = MakeProp(NewClass());
        a->m_reportFlags = b->m_reportFlags = PROPREPORT_CONTACTS | PROPREPORT_COLLISIONS;
    }
    void TearDown() override
    {
        delete a;
        delete b;
        PropTest::TearDown();
    }
    _TBBody* A() const { return a->fGetBody(); }
    _TBBody* B() const { return b->fGetBody(); }
    // One contact ring of the records.
    std::vector<_TBSimulationContact> Ring(const std::vector<_TBCollision>& records)
    {
        std::vector<_TBSimulationContact> ring(records.size());
        for (size_t i = 0; i < records.size(); i++) {
            ring[i].collision = records[i];
            ring[i].body1 = A(), ring[i].body2 = B();
            ring[i].next = &ring[(i + 1) % records.size()];
        }
        return ring;
    }
    _TBSimulationCollision Collision(const _TBCollision& record)
    {
        _TBSimulationCollision collision{};
        collision.collision = record;
        collision.body1 = A(), collision.body2 = B();
        return collision;
    }
};

TEST_F(PropContacts, TheCallbacksRouteByTheOwnerRecords)
{
    _TBSimulationCollision collision = Collision(Record(0, 1, 0));
    auto ring = Ring({Record(0, 1, 0)});
    void* const recordOfA = A()->userData;
    SBodyOwner noNode{BODYOWNER_BODY, nullptr};
    SBodyOwner system{BODYOWNER_SYSTEM, a};
    const struct {
        const char* what;
        void* userData;
        int contactAnswer, collisionAnswer;
        bool reported;
    } cases[] = {
        {"both bodies of props", recordOfA, 1, 1, true},
        {"no record on one body", nullptr, 1, 1, false},
        {"a record of a system", &system, 1, 1, false},
        {"a record of kind 0 without a node", &noNode, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        A()->userData = c.userData;
        a->m_contactCountdown = b->m_contactCountdown = 0;
        EXPECT_EQ(CPropObjectBase::BodyContactCallback(nullptr, A(), B(), ring.data(), 1), c.contactAnswer);
        EXPECT_EQ(CPropObjectBase::BodyCollisionCallback(nullptr, A(), B(), &collision, 1), c.collisionAnswer);
        EXPECT_EQ(a->m_contactCountdown == PROP_CONTACT_COUNTDOWN, c.reported);
        EXPECT_EQ(b->m_contactCountdown == PROP_CONTACT_COUNTDOWN, c.reported);
    }
    A()->userData = recordOfA;
}

// A prop that vetoes every collision response.
class CVetoProp : public CHurtProp {
public:
    int CollidedWith(EFEntityClassId, CPropObjectBase*, _TBSimulationCollision*, int) override { return 0; }
};

TEST_F(PropContacts, EitherPropMayVetoTheCollisionResponse)
{
    auto* veto = MakeProp<CVetoProp>(NewClass());
    _TBSimulationCollision collision = Collision(Record(0, 1, 0));
    collision.body2 = veto->fGetBody();
    const struct {
        const char* what;
        uint32_t vetoReports;
        int kept;
    } cases[] = {{"it reports collisions", PROPREPORT_COLLISIONS, 0}, {"it does not report them", 0, 1}};
    for (const auto& c : cases) {
        veto->m_reportFlags = c.vetoReports;
        EXPECT_EQ(CPropObjectBase::BodyCollisionCallback(nullptr, A(), veto->fGetBody(), &collision, 1), c.kept)
            << c.what;
    }
    // A prop that does not report collisions, or another without a class, keeps them.
    a->m_reportFlags = 0;
    EXPECT_EQ(CPropObjectBase::InformNodeOfCollision(a, b, &collision, 1), 1);
    a->m_reportFlags = PROPREPORT_COLLISIONS;
    CFEntityClass* kept = b->fEntityClass;
    b->fEntityClass = nullptr;
    EXPECT_EQ(CPropObjectBase::InformNodeOfCollision(a, b, &collision, 1), 1);
    b->fEntityClass = kept;
    delete veto;
}

TEST_F(PropContacts, StandingNeedsANormalAboveHalfUpAndASurfaceThatCanBeStoodOn)
{
    const struct {
        const char* what;
        float ny;
        uint32_t otherGroup;
        bool callbacksOnly;
        bool contact, standing;
    } cases[] = {
        {"a normal y of 0.6", 0.6f, 0, false, true, true},
        {"a normal y of exactly 0.5", 0.5f, 0, false, true, false},
        {"a surface that cannot be stood on", 1.0f, 0x200000, false, true, false},
        {"a callbacks-only body, collided with", 1.0f, 0, true, false, false},
        {"a callbacks-only body, in contact", 1.0f, 0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        a->m_standingTime = 0.0f;
        g_pLastStandingOnNode = nullptr;
        B()->collisionNode->group = c.otherGroup;
        B()->methodFlags = c.callbacksOnly ? uint32_t(BBODYMETHOD_CALLBACKSONLY) : 0u;
        const float nx = std::sqrt(1.0f - c.ny * c.ny);
        if (c.contact) {
            auto ring = Ring({Record(nx, c.ny, 0)});
            a->InContactWith(b->fEntityClass->fId, b, ring.data(), 1);
        } else {
            _TBSimulationCollision collision = Collision(Record(nx, c.ny, 0));
            EXPECT_EQ(a->CollidedWith(b->fEntityClass->fId, b, &collision, 1), 1) << "the base never vetoes";
        }
        EXPECT_EQ(a->m_standingTime == PROP_STANDING_TIME, c.standing);
        EXPECT_EQ(g_pLastStandingOnNode == b, c.standing);
        EXPECT_EQ(a->m_pLastContactProp, b) << "every report";
    }
    B()->collisionNode->group = 0;
    B()->methodFlags = 0;
}

TEST_F(PropContacts, TheNormalPointsFromTheOtherPropTowardsThisOne)
{
    // b is the record's second body: the normal as stored; a the first: negated.
    auto ring = Ring({Record(0, -1, 0, 4.0f)});
    b->InContactWith(a->fEntityClass->fId, a, ring.data(), 1);
    EXPECT_EQ(b->m_contactNormal[1], 1.0f);
    EXPECT_EQ(b->m_standingTime, PROP_STANDING_TIME);
    // The contact point: the record's position moved along that normal by the depth.
    EXPECT_EQ(b->m_contactPoint[0], 10.0f);
    EXPECT_EQ(b->m_contactPoint[1], 24.0f);
    EXPECT_EQ(b->m_contactPoint[2], 30.0f);
    a->InContactWith(b->fEntityClass->fId, b, ring.data(), 1);
    EXPECT_EQ(a->m_standingTime, 0.0f) << "for a, the normal points down";
}

TEST_F(PropContacts, TheSecondSidesSurfaceIsReadOnlyWhereItHasATable)
{
    SOneTriangleMesh mesh;
    const struct {
        const char* what;
        bool geometry;
        uint32_t flags;
        int32_t triangle;
        float vectorZ;          // of the surface vector kept
        uint32_t surfaceFlags;  // kept
    } cases[] = {
        {"no geometry: the normal, flags 0", false, 0x40000, 0, 0.0f, 0},
        {"a side with its table", true, 0x40000 | 0x5, 0, 1.0f, 0x40005},
        {"a side without the table: the normal, its flags", true, 0x5, 0, 0.0f, 0x5},
        {"a triangle past the table: the normal", true, 0x40000, 1, 0.0f, 0x40000},
        {"a negative triangle: the normal", true, 0x40000, -1, 0.0f, 0x40000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        _TBCollision record = Record(0, 1, 0);
        record.side[1] = {c.geometry ? &mesh.mesh : nullptr, c.triangle, c.flags};
        _TBSimulationCollision collision = Collision(record);
        a->CollidedWith(b->fEntityClass->fId, b, &collision, 1);
        EXPECT_EQ(a->m_surfaceVector[2], c.vectorZ);
        EXPECT_EQ(a->m_surfaceVector[1], c.vectorZ == 0.0f ? 1.0f : 0.0f);
        EXPECT_EQ(a->m_standingSurfaceFlags, c.surfaceFlags);
    }
}

TEST_F(PropContacts, TheSecondSideIsReadWhicheverSideThePropIsOn)
{
    SOneTriangleMesh mesh;
    // a is the second body here, standing on b, the first; the second side is a's own.
    _TBCollision record = Record(0, 1, 0);
    record.side[1] = {&mesh.mesh, 0, 0x40000};
    _TBSimulationCollision collision{};
    collision.collision = record;
    collision.body1 = B(), collision.body2 = A();
    record.normal[1] = -1.0f;
    collision.collision.normal[1] = -1.0f;
    a->CollidedWith(b->fEntityClass->fId, b, &collision, 1);
    EXPECT_EQ(a->m_standingTime, PROP_STANDING_TIME);
    EXPECT_EQ(a->m_surfaceVector[2], 1.0f) << "the second side's table, though it is a's own side";
}

TEST_F(PropContacts, InContactTheCarriersVelocityAddsItsTurnAtTheProp)
{
    // a stands on b, which moves at (1, 0, 0) turning at (0, 2, 0) about its
    // position; a's position is 3 units along x from b's: r = (3, 0, 0), and
    // r x w = (0*0 - 0*2, 0*0 - 3*0, 3*2 - 0*0) = (0, 0, 6): (1, 0, 6) in all.
    const float here[4] = {3, 0, 0, 1}, there[4] = {0, 0, 0, 1};
    bBodySetPosition(A(), here, BBODYPOSREF_ROTATION, 1);
    bBodySetPosition(B(), there, BBODYPOSREF_ROTATION, 1);
    bmVectorSet(B()->velocity, 1, 0, 0, 0);
    bmVectorSet(B()->angularVelocity, 0, 2, 0, 0);
    auto ring = Ring({Record(0, 1, 0)});
    a->InContactWith(b->fEntityClass->fId, b, ring.data(), 1);
    EXPECT_FLOAT_EQ(a->m_surfaceVelocity[0], 1.0f);
    EXPECT_FLOAT_EQ(a->m_surfaceVelocity[1], 0.0f);
    EXPECT_FLOAT_EQ(a->m_surfaceVelocity[2], 6.0f);
    EXPECT_FLOAT_EQ(a->m_surfaceSpeed, std::sqrt(37.0f));
    EXPECT_FLOAT_EQ(a->m_surfaceDirection[2], 6.0f / std::sqrt(37.0f));
    EXPECT_EQ(a->m_surfaceAngularVelocity[1], 2.0f);
    // A collision records no carrier motion.
    a->m_surfaceSpeed = 0.0f;
    _TBSimulationCollision collision = Collision(Record(0, 1, 0));
    a->CollidedWith(b->fEntityClass->fId, b, &collision, 1);
    EXPECT_EQ(a->m_surfaceSpeed, 0.0f);
}

TEST_F(PropContacts, HarmIsDoneOnceForEveryRecord)
{
    SOneTriangleMesh mesh;
    // b is harmful to touch: a, reporting, takes cause 20 for every record.
    b->m_reportFlags |= PROPREPORT_HARMFUL;
    auto ring = Ring({Record(0, 1, 0), Record(0, 1, 0), Record(0, 1, 0)});
    a->InContactWith(b->fEntityClass->fId, b, ring.data(), 1);
    ASSERT_EQ(a->damages.size(), 3u);
    EXPECT_EQ(a->damages[0].m_cause, DAMAGEDBY_ELECTRICITY);
    EXPECT_EQ(a->damages[0].m_amount, SDamage::GetDamage(DAMAGEDBY_ELECTRICITY));
    EXPECT_EQ(a->damages[0].m_pSource, a);
    EXPECT_EQ(a->damages[0].m_direction[1], 1.0f) << "the normal as stored";
    EXPECT_TRUE(b->damages.empty());
    // a's own side is a harmful surface with its table: b takes cause 14, along the surface vector.
    b->m_reportFlags &= ~PROPREPORT_HARMFUL;
    _TBCollision record = Record(0, 1, 0);
    record.side[0] = {&mesh.mesh, 0, 0x40000};
    _TBSimulationCollision collisions[2] = {Collision(record), Collision(record)};
    a->CollidedWith(b->fEntityClass->fId, b, collisions, 2);
    ASSERT_EQ(b->damages.size(), 2u);
    EXPECT_EQ(b->damages[0].m_cause, DAMAGEDBY_HARMFULSURFACE);
    EXPECT_EQ(b->damages[0].m_direction[2], 1.0f);
    EXPECT_EQ(b->damages[0].m_position[1], 20.0f + 2.0f) << "moved by the depth along a's normal";
    // Without the table's flag, or past the table, the side is no surface.
    b->damages.clear();
    for (const _TBCollisionSide& side : {_TBCollisionSide{&mesh.mesh, 0, 0}, _TBCollisionSide{&mesh.mesh, 5, 0x40000}}) {
        collisions[0].collision.side[0] = side;
        a->CollidedWith(b->fEntityClass->fId, b, collisions, 1);
    }
    EXPECT_TRUE(b->damages.empty());
}

TEST_F(PropContacts, PostUpdateRunsTheTimersDown)
{
    CFSystem::deltaT60ths = 6.0f;
    a->m_standingTime = 4.0f;
    a->PostUpdate();
    EXPECT_EQ(a->m_standingTime, 0.0f) << "not -2";
    CFSystem::deltaT60ths = 1.0f;
    auto ring = Ring({Record(0, 1, 0)});
    bmVectorSet(B()->velocity, 5, 0, 0, 0);
    a->InContactWith(b->fEntityClass->fId, b, ring.data(), 1);
    ASSERT_EQ(a->m_surfaceSpeed, 5.0f);
    for (int i = 1; i <= PROP_CONTACT_COUNTDOWN; i++) {
        a->PostUpdate();
        EXPECT_EQ(a->m_pLastContactProp == nullptr, i == PROP_CONTACT_COUNTDOWN) << i;
    }
    EXPECT_EQ(a->m_surfaceSpeed, 0.0f);
    EXPECT_EQ(a->m_surfaceDirection[2], 1.0f);
    EXPECT_EQ(a->m_surfaceVelocity[0], 0.0f);
}

}   // namespace
