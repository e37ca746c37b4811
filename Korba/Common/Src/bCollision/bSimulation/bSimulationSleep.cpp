// Putting resting bodies to sleep: the rest test that marks a body
// sleep-ready, and the two passes that put sleep-ready bodies to sleep, one
// body or one constraint group at a time.
#include <cmath>
#include <vector>

#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

namespace {

constexpr uint32_t BSLEEP_BITS = BBODYSTATE_READYTODISABLE | BBODYSTATE_RESTTIMER;
// How close to vertical an axis must be for a body to rest on a face.
constexpr float BSLEEP_UPRIGHT = 0.9998f;

// The plain four-component dot product of two quaternions.
float bQuatDot4(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

bool bReady(const _TBBody* body) { return body->state & BBODYSTATE_READYTODISABLE; }

bool bRestsOnFace(const _TBBody* body)
{
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(body->orientationMatrix[axis][1]) > BSLEEP_UPRIGHT)
            return true;
    return false;
}

// Sleep-ready, touching no dynamic body and in no joint group.
bool bMaySleepAlone(const _TBBody* body)
{
    return bReady(body) && !(body->state & BBODYSTATE_DYNAMICCONTACT) && !body->collisionExclusionId;
}

// Puts a biped to sleep when every body of it may sleep, the first last.
void bDisableBiped(_TBSimulationSystem* system)
{
    for (int i = 0; i < system->bodyCount; ++i) {
        const _TBBody* body = system->bodies[i];
        if (!body || (body->state & BBODYSTATE_DISABLED) || !bMaySleepAlone(body))
            return;
    }
    for (int i = system->bodyCount - 1; i >= 0; --i)
        bcBodyDisable(system->bodies[i], 1, 0, 0);
}

}   // namespace

void autoDisable(_TBSimulation* sim, _TBBody* body)
{
    uint32_t& state = body->state;
    if ((body->flags & BBODYFLAG_ONLYVERTICALDISABLE) && !bRestsOnFace(body)) {
        state &= ~BSLEEP_BITS;
        return;
    }
    if (bmVectorSquaredLen(body->velocity) >= sim->sleepSpeedSquared ||
        bmVectorSquaredLen(body->angularVelocity) >= sim->sleepAngularSpeedSquared) {
        state &= ~BSLEEP_BITS;
        return;
    }
    const bool restTest = sim->stepFlags & BSIMSTEP_RESTTEST;
    const bool recorded = state & BBODYSTATE_RESTTIMER;
    if (restTest && !recorded) {
        bmVectorCopy(body->restPosition, body->position);
        bmQuatCopy(body->restOrientation, body->orientation);
        body->restTime = float(sim->simulatedTime);
    }
    if (bmVectorSquaredLen(body->acceleration) < sim->sleepAccelerationSquared &&
        bmVectorSquaredLen(body->angularAcceleration) < sim->sleepAngularAccelerationSquared) {
        state |= BSLEEP_BITS;
        return;
    }
    state &= ~BBODYSTATE_READYTODISABLE;
    if (!restTest || !recorded || double(body->restTime) + double(sim->minRestTime) >= sim->simulatedTime) {
        state |= BBODYSTATE_RESTTIMER;
        return;
    }
    const bool still = bmVectorSquaredDistance(body->position, body->restPosition) < sim->restDistanceSquared &&
                       1.0f - bQuatDot4(body->orientation, body->restOrientation) < sim->restOrientationTolerance;
    if (still)
        state |= BSLEEP_BITS;
    else
        state &= ~BBODYSTATE_RESTTIMER;
}

void bDisableBodies(_TBSimulation* sim)
{
    bSetupConstraintGroups(sim, 3);
    bDisableGroupedBodies(sim);
}

void bDisableGroupedBodies(_TBSimulation* sim)
{
    _TBBody* sentinel = sim->activeSentinel;
    // Each group's bodies chained in their order through their links, and
    // its last body, in one walk.
    std::vector<_TBBody*> last;
    for (_TBBody* body = sentinel->nextActive; body != sentinel; body = body->nextActive) {
        body->state |= BBODYSTATE_SLEEPMARK;
        const uint32_t group = body->constraintGroup;
        if (!group)
            continue;
        if (group >= last.size())
            last.resize(size_t(group) + 1, nullptr);
        if (last[group])
            last[group]->linkedBody = body;
        last[group] = body;
    }
    for (_TBBody* body = sentinel->nextActive; body != sentinel;) {
        _TBBody* next = body->nextActive;
        if (!(body->state & BBODYSTATE_SLEEPMARK)) {
            body = next;
            continue;
        }
        body->state &= ~BBODYSTATE_SLEEPMARK;
        const uint32_t group = body->constraintGroup;
        if (!group) {
            if (bReady(body))
                bcBodyDisable(body, 0, 0, 0);
            body = next;
            continue;
        }
        // The group's first body: its later ones follow through the links.
        bool allReady = bReady(body);
        for (_TBBody* other = body; other != last[group];) {
            other = other->linkedBody;
            other->state &= ~BBODYSTATE_SLEEPMARK;
            allReady = allReady && bReady(other);
        }
        while (next != sentinel && next->constraintGroup == group)
            next = next->nextActive;
        if (allReady) {
            last[group]->linkedBody = body;   // closed: waking one wakes them all
            _TBBody* member = body;
            do {
                _TBBody* following = member->linkedBody;
                bcBodyDisable(member, 1, 0, 0);
                member = following;
            } while (member != body);
        }
        body = next;
    }
}

void bDisableBodiesQuick(_TBSimulation* sim)
{
    _TBSimulationSystem* systems = sim->systemSentinel;
    for (_TBSimulationSystem* system = systems->next; system != systems; system = system->next)
        if (system->kind == BSYSTEM_BIPED && system->animType == BSYSTEMANIM_RAGDOLL)
            bDisableBiped(system);
    bForEachAwake(sim, [](_TBBody* body) {
        if (bMaySleepAlone(body) && !body->systemType)
            bcBodyDisable(body, 0, 0, 0);
        return true;
    });
}
