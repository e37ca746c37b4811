// The contact and collision rules of simulated props: the simulation's body
// callbacks route each event to both props; the base's own handling damages
// through harmful surfaces and harmful props, records what the prop stands
// on and how that surface moves, and PostUpdate times it all out.
#include "Framework/Nodes/SBodyOwner.h"
#include "Framework/Player/SDamage.h"
#include "Framework/Props/CPropObjectBase.h"
#include "bCollision/bCollisionMesh.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"

namespace {

constexpr uint32_t kSurfaceTableSide = 0x40000;   // the side's mesh has per-primitive vectors
constexpr uint32_t kCannotStandOn = 0x200000;     // collision-node group bit
constexpr uint32_t kCallbacksOnly = 0x20000000;   // method flag: no standing on it in collisions
// For a unit normal this is the cosine of 60 degrees, so a surface tilted less than that from
// level can be stood on. Exactly 0.5 does not count.
constexpr float kStandingNormalY = 0.5f;

// The body's owner record when it names a world node (kind 0), else null.
const SBodyOwner* NodeRecord(const _TBBody* body)
{
    // The user data is cast without a check of its type, so a body that reaches these callbacks
    // must carry either null or an SBodyOwner there.
    const auto* owner = body ? static_cast<const SBodyOwner*>(body->userData) : nullptr;
    return owner && owner->kind == BODYOWNER_BODY ? owner : nullptr;
}

CPropObjectBase* RecordProp(const SBodyOwner* record) { return dynamic_cast<CPropObjectBase*>(record->node); }

// Reads fEntityClass unchecked. Both Inform functions test it on the other prop before they call
// this.
EFEntityClassId ClassId(const CPropObjectBase* prop) { return prop->fEntityClass->fId; }

void Damage(CPropObjectBase* victim, EDamagedBy cause, const float* position, const float* direction,
            CPropObjectBase* source)
{
    SDamage damage{};
    damage.m_cause = cause;
    // The amount comes from the cause alone, so neither depth nor speed of the touch changes it.
    damage.m_amount = SDamage::GetDamage(cause);
    bmVectorCopy(damage.m_position, position);
    bmVectorCopy(damage.m_direction, direction);
    damage.m_pSource = source;
    victim->Damage(&damage);
}

}   // namespace

// Leaves the vector untouched when it returns false, so the caller must supply its own fallback.
bool PropSurfaceVector(const _TBCollisionSide& side, float* vector)
{
    const _TBCollisionMesh* mesh = side.mesh;
    // The signed test comes before the cast, since a negative index would turn into a huge
    // unsigned one. The flag bit alone is not enough: the mesh must also hold a normals table.
    if (!mesh || !(side.userWord & kSurfaceTableSide) || side.triangle < 0 ||
        uint32_t(side.triangle) >= mesh->triangleCount || !mesh->normals)
        return false;
    // Two lookups: the triangle names an entry in the normals table, and that entry is the vector.
    const float* entry = mesh->normals[mesh->triangles[side.triangle].normal];
    bmVectorSet(vector, entry[0], entry[1], entry[2], 1.0f);
    return true;
}

int CPropObjectBase::BodyContactCallback(_TBSimulation*, _TBBody* a, _TBBody* b, _TBSimulationContact* contact, int n)
{
    const SBodyOwner* recordA = NodeRecord(a);
    const SBodyOwner* recordB = NodeRecord(b);
    if (!recordA || !recordB || !recordA->node || !recordB->node)
        return 1;
    CPropObjectBase* propA = RecordProp(recordA);
    CPropObjectBase* propB = RecordProp(recordB);
    if (propA && propB) {
        // Each prop takes one turn as self, so both hear of the contact, each under its own report
        // flags.
        InformNodeOfContact(propA, propB, contact, n);
        InformNodeOfContact(propB, propA, contact, n);
    }
    return 1;
}

int CPropObjectBase::BodyCollisionCallback(_TBSimulation*, _TBBody* a, _TBBody* b, _TBSimulationCollision* collisions,
                                           int count)
{
    const SBodyOwner* recordA = NodeRecord(a);
    const SBodyOwner* recordB = NodeRecord(b);
    if (!recordA || !recordB)
        return 1;
    // A world-node record whose node is gone refuses the collision, whereas a body with no such
    // record, tested above, lets it through.
    if (!recordA->node || !recordB->node)
        return 0;
    CPropObjectBase* propA = RecordProp(recordA);
    CPropObjectBase* propB = RecordProp(recordB);
    if (!propA || !propB)
        return 1;
    // Both answers must be 1: 1 + 1 gives 2 and returns 1, while 1 + 0 returns 0. Adding them,
    // where a logical AND could stop early, makes sure both props are told even if one refuses.
    return InformNodeOfCollision(propA, propB, collisions, count) + InformNodeOfCollision(propB, propA, collisions, count) >= 2;
}

void CPropObjectBase::InformNodeOfContact(CPropObjectBase* self, CPropObjectBase* other, _TBSimulationContact* contact,
                                          int n)
{
    if ((self->m_reportFlags & PROPREPORT_CONTACTS) && other->fEntityClass)
        self->InContactWith(ClassId(other), other, contact, n);
}

int CPropObjectBase::InformNodeOfCollision(CPropObjectBase* self, CPropObjectBase* other,
                                           _TBSimulationCollision* collisions, int count)
{
    // A prop that does not report collisions answers 1, so its silence never blocks the other's
    // answer.
    if (!(self->m_reportFlags & PROPREPORT_COLLISIONS) || !other->fEntityClass)
        return 1;
    return self->CollidedWith(ClassId(other), other, collisions, count);
}

void CPropObjectBase::ReportRecord(EFEntityClassId otherClass, CPropObjectBase* other, const _TBCollision& record,
                                   _TBBody* first, _TBBody* second, bool contact)
{
    _TBBody* const mine = fGetBody();
    // The record is written from the first body's view. For the second body the normal is
    // reversed, so a positive y means support for this prop on either side: (0, -1, 0) becomes (0,
    // 1, 0) and passes the standing test.
    const bool firstSide = mine == first;
    TBVector normal;
    bmVectorCopy(normal, record.normal);
    if (!firstSide)
        normal[0] = -normal[0], normal[1] = -normal[1], normal[2] = -normal[2];
    TBVector position;
    // Moves the recorded point along this prop's own normal by the depth, so the two props of one
    // record get different positions.
    bmVectorCMulAdd(position, normal, record.depth, record.position);
    position[3] = 1.0f;

    TBVector surface;
    // Looks up this prop's own side, so it is this prop's harmful surface that hurts the other.
    // Both damage checks run for each record and before the standing test, so a touch that cannot
    // be stood on still does harm.
    if (PropSurfaceVector(record.side[firstSide ? 0 : 1], surface))
        ::Damage(other, DAMAGEDBY_HARMFULSURFACE, position, surface, this);
    if (other->m_reportFlags & PROPREPORT_HARMFUL)
        ::Damage(this, DAMAGEDBY_ELECTRICITY, position, record.normal, this);

    // The test is written as not greater, which also turns away a normal that is not a number. The
    // callbacks-only flag bars standing in collisions but not in contacts.
    const _TBBody* const otherBody = other->fGetBody();
    if (!otherBody || !otherBody->collisionNode || (otherBody->collisionNode->group & kCannotStandOn) ||
        !(normal[1] > kStandingNormalY) || (!contact && (otherBody->methodFlags & kCallbacksOnly)))
        return;
    // Each standing record refills the timer that PostUpdate runs down, so standing outlasts short
    // gaps between touches.
    m_standingTime = PROP_STANDING_TIME;
    m_standingOnClass = otherClass;
    g_pLastStandingOnNode = other;
    // The second side's surface, whichever side this prop is on.
    const _TBCollisionSide& below = record.side[1];
    m_standingSurfaceFlags = below.mesh ? below.userWord : 0;
    if (PropSurfaceVector(below, m_surfaceVector)) {
        // In a contact the table's vector is turned by the other body's orientation. The w of 0
        // keeps any translation out of the product and is put back to 1 afterwards.
        if (contact) {
            TBMatrix turn;
            bmQuatToMatrix(turn, otherBody->orientation);
            m_surfaceVector[3] = 0.0f;
            bmMatMultiplyVector(turn, m_surfaceVector);
            m_surfaceVector[3] = 1.0f;
        }
    } else {
        // With no table entry, the normal from this prop's view stands in for the surface vector.
        bmVectorCopy(m_surfaceVector, normal);
    }
    bmVectorCopy(m_contactPoint, position);
    bmVectorCopy(m_contactNormal, normal);
    // Only contacts go on to measure the surface's motion. A collision leaves the velocities from
    // the last contact as they were.
    if (!contact || (first != mine && second != mine))
        return;
    _TBBody* const carrier = first == mine ? second : first;
    TBVector here, there, offset, spin;
    bcBodyGetPosition(mine, here, BBODYPOSREF_ROTATION);
    bcBodyGetPosition(carrier, there, BBODYPOSREF_ROTATION);
    bmVectorSub(offset, here, there);
    // A carrier its owner places already stands where the frame ends while the simulation still steps this
    // body through the frame: the spin is taken at the offset from where the carrier stood at this instant.
    constexpr uint32_t placed = BBODYFLAG_FROZEN | BBODYFLAG_NOIMPULSES;
    // Both flag bits must be set, not just one. The carrier stood at there minus velocity times
    // the time left, so the offset grows by that product: a velocity of 3 with 0.01 left adds
    // 0.03.
    if ((carrier->flags & placed) == placed && mine->simulation)
        bmVectorCMulAdd(offset, carrier->velocity, bcSimulationTimeToRun(mine->simulation), offset);
    // Offset first, angular velocity second, as in CPropScenic::PostUpdate. Swapping them would
    // reverse the spin.
    bmVectorCross(spin, offset, carrier->angularVelocity);
    bmVectorAdd(m_surfaceVelocity, carrier->velocity, spin);
    m_surfaceVelocity[3] = 1.0f;
    bmVectorCopy(m_surfaceAngularVelocity, carrier->angularVelocity);
    m_surfaceAngularVelocity[3] = 1.0f;
    // Splits the velocity into a direction and a speed, so the three fields must be changed
    // together, as PostUpdate does when it resets them.
    m_surfaceSpeed = bmVectorNorm(m_surfaceDirection, m_surfaceVelocity);
    m_surfaceDirection[3] = 1.0f;
}

void CPropObjectBase::InContactWith(EFEntityClassId otherClass, CPropObjectBase* other, _TBSimulationContact* contact,
                                    int)
{
    _TBSimulationContact* record = contact;
    // The records may form a ring or end in null, and the loop stops at either. The first is read
    // before any test, so contact must not be null.
    do {
        ReportRecord(otherClass, other, record->collision, record->body1, record->body2, true);
        record = record->next;
    } while (record && record != contact);
    m_pLastContactProp = other;
    m_contactCountdown = PROP_CONTACT_COUNTDOWN;
}

int CPropObjectBase::CollidedWith(EFEntityClassId otherClass, CPropObjectBase* other,
                                  _TBSimulationCollision* collisions, int count)
{
    // A count of 0 reports no record, yet the prop is still noted as the last one touched and the
    // countdown restarts.
    for (int i = 0; i < count; i++)
        ReportRecord(otherClass, other, collisions[i].collision, collisions[i].body1, collisions[i].body2, false);
    m_pLastContactProp = other;
    m_contactCountdown = PROP_CONTACT_COUNTDOWN;
    return 1;
}

void CPropObjectBase::PostUpdate()
{
    CSimulationBody::PostUpdate();
    m_standingTime -= CFSystem::deltaT60ths;
    if (m_standingTime < 0.0f)
        m_standingTime = 0.0f;
    // Counts updates, not time, and rests at 0. From 2, the first update leaves 1 and returns, the
    // second reaches 0 and runs the reset once.
    if (m_contactCountdown == 0 || --m_contactCountdown != 0)
        return;
    m_pLastContactProp = nullptr;
    bmVectorSet(m_surfaceVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
    // The direction falls back to a unit vector along z, so it keeps its length even while the
    // speed is 0.
    bmVectorSet(m_surfaceDirection, 0.0f, 0.0f, 1.0f, 1.0f);
    bmVectorSet(m_surfaceAngularVelocity, 0.0f, 0.0f, 0.0f, 1.0f);
    m_surfaceSpeed = 0.0f;
}
