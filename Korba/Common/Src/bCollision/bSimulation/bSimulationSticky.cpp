// Sticky contacts: a pool of fast-spring sets, one set lent to each contact
// between awake bodies of sticky materials, its springs holding the contact
// points together until the contact is freed.
#include <cmath>
#include <new>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// A new spring's constant and greatest force per unit of stickiness, its
// damping, and how near an acting spring's anchors must be to the contact's
// points to serve it.
constexpr float BSTICKY_SPRING = 250.0f;
constexpr float BSTICKY_MAXFORCE = 125.0f;
constexpr float BSTICKY_DAMPING = 10.0f;
constexpr float BSTICKY_NEAR = 0.05f;

_TBSpring* bSet(const _TBStickySpringPool* pool, int set) { return pool->springs + set * pool->springsPerSet; }

bool bLinked(const _TBSpring* spring) { return spring->next != nullptr; }

bool bNear(const float* a, const float* b)
{
    return bmVectorSquaredDistance(a, b) <= BSTICKY_NEAR * BSTICKY_NEAR;
}

// The set the contact takes: the first free one, else the first.
_TBSpring* bTakeSet(_TBStickySpringPool* pool)
{
    for (int set = 0; set < pool->setCount; ++set) {
        _TBSpring* first = bSet(pool, set);
        if (first->flags & BSPRINGFLAG_FREESET) {
            first->flags &= ~BSPRINGFLAG_FREESET;
            return first;
        }
    }
    return bSet(pool, 0);
}

void bLinkFront(_TBSimulation* sim, _TBSpring* spring)
{
    _TBSpring* sentinel = sim->fastSpringSentinel;
    spring->prev = sentinel;
    spring->next = sentinel->next;
    sentinel->next->prev = spring;
    sentinel->next = spring;
    ++sim->fastSpringCount;
}

}   // namespace

_TBStickySpringPool* bSimulationCreateStickySprings(_TBSimulation* sim, int springsPerSet, int setCount)
{
    size_t springs = 0;
    if (springsPerSet < 1 || setCount < 1 ||
        __builtin_mul_overflow(size_t(springsPerSet), size_t(setCount), &springs) ||
        springs > SIZE_MAX / sizeof(_TBSpring))
        return nullptr;
    auto* pool = static_cast<_TBStickySpringPool*>(bSimAllocate(sizeof(_TBStickySpringPool)));
    auto* buffer = static_cast<_TBSpring*>(bSimAllocate(springs * sizeof(_TBSpring)));
    if (!pool || !buffer) {
        bkHeapFree(pool);
        bkHeapFree(buffer);
        return nullptr;
    }
    for (size_t i = 0; i < springs; ++i)
        new (&buffer[i]) _TBSpring{};
    *pool = {springsPerSet, setCount, buffer};
    for (int set = 0; set < setCount; ++set)
        bSet(pool, set)->flags = BSPRINGFLAG_FREESET;
    bSimulationDeleteStickySprings(sim);
    sim->stickySpringPool = pool;
    return pool;
}

void bSimulationDeleteStickySprings(_TBSimulation* sim)
{
    _TBStickySpringPool* pool = sim->stickySpringPool;
    if (!pool)
        return;
    // Springs still acting leave the ring before their memory goes.
    for (int i = 0; i < pool->springsPerSet * pool->setCount; ++i) {
        _TBSpring* spring = &pool->springs[i];
        if (bLinked(spring)) {
            spring->prev->next = spring->next;
            spring->next->prev = spring->prev;
            --sim->fastSpringCount;
        }
    }
    for (int i = 0; i <= sim->highestContact && sim->contacts && i < sim->collisionCapacity; ++i)
        sim->contacts[i].stickySet = nullptr;
    bkHeapFree(pool->springs);
    bkHeapFree(pool);
    sim->stickySpringPool = nullptr;
}

void bSimulationReleaseStickySet(_TBSimulation* sim, _TBSimulationContact* contact)
{
    _TBSpring* set = contact->stickySet;
    contact->stickySet = nullptr;
    const _TBStickySpringPool* pool = sim->stickySpringPool;
    if (!set || !pool)
        return;
    for (int i = 0; i < pool->springsPerSet; ++i) {
        _TBSpring* spring = &set[i];
        if (bLinked(spring)) {
            spring->prev->next = spring->next;
            spring->next->prev = spring->prev;
            spring->prev = spring->next = nullptr;
            --sim->fastSpringCount;
            for (_TBBody* body : {spring->body1, spring->body2})
                if (body)
                    bcBodyEnable(body, 0);
        }
        spring->flags = 0;
    }
    set->flags = BSPRINGFLAG_FREESET;
}

void bDoStickyContact(_TBSimulation* sim, _TBSimulationContact* contact, float stickiness)
{
    _TBStickySpringPool* pool = sim->stickySpringPool;
    if (!pool)
        return;
    if (!contact->stickySet)
        contact->stickySet = bTakeSet(pool);
    _TBSpring* set = contact->stickySet;
    _TBSpring* free = nullptr;
    for (int i = 0; i < pool->springsPerSet; ++i) {
        _TBSpring* spring = &set[i];
        if (!(spring->flags & BSPRINGFLAG_INTACT)) {
            free = spring;
            continue;
        }
        if (bNear(spring->offset1, contact->offset1) && bNear(spring->offset2, contact->offset2))
            return;
    }
    _TBBody *a = contact->body1, *b = contact->body2;
    // Two bodies that cannot be moved get no spring.
    const float inverseMass = a->geometry->inverseMass + b->geometry->inverseMass;
    if (!free || inverseMass <= 0.0f)
        return;
    const float maxForce = BSTICKY_MAXFORCE * stickiness;
    *free = _TBSpring{};
    free->body1 = a;
    free->body2 = b;
    free->flags = BSPRINGFLAG_INTACT | BSPRINGFLAG_BREAKABLE;
    free->type = BJOINTTYPE_FASTSPRING;
    bmVectorCopy(free->offset1, contact->offset1);
    bmVectorCopy(free->offset2, contact->offset2);
    free->offset1[3] = free->offset2[3] = 1.0f;
    free->springConstant = BSTICKY_SPRING * stickiness;
    free->dampingConstant = BSTICKY_DAMPING;
    free->restLength = 0.0f;
    free->maxForceSquared = maxForce * maxForce;
    // As for any fast spring: the constant per reduced mass, the simulation's
    // damping unless the spring has its own.
    if (free->springConstant == 0.0f)
        free->springConstant = sim->jointSpringConstant;
    free->springConstant /= inverseMass;
    if (!(free->flags & BSPRINGFLAG_OWNDAMPING))
        free->dampingConstant = sim->jointDamping;
    bLinkFront(sim, free);
}
