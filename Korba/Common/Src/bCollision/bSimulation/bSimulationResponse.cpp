// Answering collisions and contacts: impact resolution (stopping at the
// earliest impact when the step asks), the default impact, contact and
// penetration responses, and the relative velocity and acceleration of two
// bodies at a point with the impulse pair that removes part of it.
#include <cmath>

#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// Tangential velocity components this small are none.
constexpr float BSIMTANGENT_ZERO = 1e-10f;
// The force recorded for a debug view of penetration responses.
constexpr int BSIMFORCE_COLOUR[4] = {255, 0, 0, 127};

// False for null, so callers can pass a missing second body.
bool bDynamic(const _TBBody* body) { return body && (body->flags & BBODYFLAG_MOVING); }
bool bAwake(const _TBBody* body) { return !(body->state & BBODYSTATE_DISABLED); }
// A body its owner places (never integrated, refusing impulses): immovable to every response.
bool bPlaced(const _TBBody* body)
{
    // Both flags are required; a body with just one of them is not treated as placed.
    constexpr uint32_t placed = BBODYFLAG_FROZEN | BBODYFLAG_NOIMPULSES;
    return body && (body->flags & placed) == placed;
}
// Zero acts as infinite mass, so the other body takes the whole correction. A body that is not
// placed must have geometry.
float bYieldingInverseMass(const _TBBody* body) { return bPlaced(body) ? 0.0f : body->geometry->inverseMass; }

// A null simulation counts as having no step flags, so the velocity helpers also work without one.
bool bStepFlag(const _TBSimulation* sim, uint32_t flag) { return sim && (sim->stepFlags & flag); }

// The velocity of the body's point p: v + (p - x) x w.
void bPointVelocity(const _TBSimulation* sim, const _TBBody* body, const float* p, float* out)
{
    // Starts from the linear velocity and adds the turning part only when both the step and the
    // body allow rotation. The order of the cross product's operands sets the sign of the spin and
    // must match the other point formulas below.
    bmVectorCopy(out, body->velocity);
    if (bStepFlag(sim, BSIMSTEP_NOANGULAR) || (body->flags & BBODYFLAG_NOROTATION))
        return;
    TBVector r = {0.0f, 0.0f, 0.0f, 1.0f}, turn = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorSub(r, p, body->position);
    bmVectorCross(turn, r, body->angularVelocity);
    bmVectorAdd(out, turn);
}

// Whether a part of the body's mesh moves with an actor's node.
bool bMovingPart(const _TBBody* body, const _TBCollisionMesh* part)
{
    return part && body && bIsMeshOfKind(body->geometry, BCOLLMESH_HIERARCHY) &&
           !(body->flags & BBODYFLAG_NOTHIERARCHY);
}

// The body's acceleration at the point, from its accumulators or its
// stored accelerations.
void bPointAcceleration(const _TBSimulation* sim, const _TBBody* body, const float* p, bool fromForces, float* out)
{
    // Without geometry the force path yields zero, both linear and angular, since there is no mass
    // to divide by.
    const _TBCollisionGeometry* geom = body->geometry;
    if (fromForces)
        bmVectorCMul(out, body->force, geom ? geom->inverseMass : 0.0f);
    else
        bmVectorCopy(out, body->acceleration);
    if (bStepFlag(sim, BSIMSTEP_NOANGULAR) || (body->flags & BBODYFLAG_NOROTATION))
        return;
    TBVector alpha = {0.0f, 0.0f, 0.0f, 1.0f}, r = {0.0f, 0.0f, 0.0f, 1.0f}, turn = {0.0f, 0.0f, 0.0f, 1.0f};
    if (fromForces && geom)
        bApplyWorldInverseInertia(body, alpha, body->torque);
    else if (!fromForces)
        bmVectorCopy(alpha, body->angularAcceleration);
    // The arm runs from the body's position to the point, as in bPointVelocity.
    bmVectorSub(r, p, body->position);
    bmVectorCross(turn, r, alpha);
    bmVectorAdd(out, turn);
}

// The material a side touches: the hit triangle's on a mesh, else the
// body's own.
int bSideMaterial(const _TBBody* body, const _TBCollisionSide& side)
{
    const _TBCollisionMesh* mesh = side.mesh;
    // The sign is tested before the cast to unsigned, and an index outside the mesh falls back to
    // the body's material.
    if (mesh && side.triangle >= 0 && uint32_t(side.triangle) < mesh->triangleCount)
        return mesh->triangles[side.triangle].material;
    return body->material;
}

// The impulse answer shared by impacts and approaching contacts: the normal
// part of the relative velocity removed with restitution, the tangential
// part with friction.
void bRespond(_TBSimulation* sim, _TBBody* a, _TBBody* b, const _TBCollision& collision, const float* relative,
              float weight)
{
    // Looks up the materials of the bodies, not of the triangles hit; bSideMaterial is used only
    // for penetration.
    float restitution = 0.0f, friction = 0.0f;
    bGetMaterialPairProperties(sim, a->material, b->material, &restitution, &friction, nullptr, nullptr, nullptr,
                               nullptr);
    const float* n = collision.normal;
    const float vn = bmVectorDot(n, relative);
    TBVector normal = {0.0f, 0.0f, 0.0f, 1.0f}, tangent = {0.0f, 0.0f, 0.0f, 1.0f};
    bmVectorCMul(normal, n, vn);
    // The fraction 1 + restitution first cancels the approach and then adds the bounce. With vn =
    // -4, restitution 0.5 and weight 1, a change of 6 along the normal leaves the pair parting at
    // 2. The -1 means the impulse has no cap.
    bReduceRelativeVelocity(sim, a, b, collision.point, (1.0f + restitution) * weight, normal, -1.0f, 1);
    if (sim->stepFlags & BSIMSTEP_NOFRICTION)
        return;
    // The tangential part comes from the velocity passed in, before the normal impulse. Friction
    // here is the share of sliding removed, not a limit tied to the normal impulse.
    bmVectorSub(tangent, relative, normal);
    bReduceRelativeVelocity(sim, a, b, collision.point, friction * weight, tangent, -1.0f, 1);
}

// The earliest impact of the sub-step's records: its time (2 when there is
// none) and the first and last record at it.
struct TBEarliest {
    float time;
    int first;
    int last;
};

TBEarliest bEarliest(const _TBSimulation* sim)
{
    // Without sweeping there are no impact times to compare, so all records count as being at the
    // end of the step. A time of 1 also keeps bResolveCollisions from stopping early.
    if (sim->stepFlags & BSIMSTEP_NOSWEEP)
        return {1.0f, 0, sim->collisionCount - 1};
    TBEarliest earliest = {2.0f, -1, -1};
    // Records at other times may lie between first and last. Times 0.5, 0.3, 0.7, 0.3 give time
    // 0.3, first 1 and last 3, and the caller has to skip record 2.
    for (int i = 0; i < sim->collisionCount; ++i) {
        const float t = sim->collisions[i].collision.time;
        if (t < earliest.time)
            earliest = {t, i, i};
        else if (t == earliest.time)
            earliest.last = i;
    }
    return earliest;
}

// Answers one run of records of the same pair.
void bAnswerRun(_TBSimulation* sim, _TBSimulationCollision* run, int count)
{
    _TBBody *a = run[0].body1, *b = run[0].body2;
    // Normally the step's phase mask and both bodies must ask for impacts, but one persistent body
    // is enough to have them answered anyway.
    const bool impacts = (sim->phaseMask & a->methodFlags & b->methodFlags & BSIMPHASE_IMPACTS) ||
                         ((a->flags | b->flags) & BBODYFLAG_PERSISTENT);
    if (!impacts)
        return;
    // Skips duplicates and points already separating, yet the weight still divides by the full
    // run: with one duplicate among 4 records, the other three get 0.25 each.
    for (int i = 0; i < count; ++i) {
        _TBSimulationCollision& record = run[i];
        if (!(record.collision.startedInside & BSIMCOLL_DUPLICATE) &&
            bmVectorDot(record.relativeVelocity, record.collision.normal) < 0.0f)
            sim->collisionResponseCallback(sim, &record, 1.0f / float(count));
    }
}

void bMoveAwakeBodies(_TBSimulation* sim, uint32_t unlessFlag)
{
    bForEachAwake(sim, [unlessFlag](_TBBody* body) {
        if (!(body->flags & unlessFlag))
            bBodyMove(body);
        return true;
    });
}

}   // namespace

// Answers the sub-step's impacts, moves the awake bodies and returns how much of length was
// covered. With length 0.02 and a stop at time 0.25, the bodies advance by 0.005 and 0.005 is
// returned.
float bResolveCollisions(_TBSimulation* sim, float length)
{
    const TBEarliest earliest = sim->collisionCount ? bEarliest(sim) : TBEarliest{2.0f, -1, -1};
    // An impact at exactly 1 is no early stop, since the whole length is covered anyway.
    const bool stopped = earliest.time < 1.0f && (sim->stepFlags & BSIMSTEP_STOPATIMPACT);
    if (earliest.time < 2.0f) {
        int first = 0, last = sim->collisionCount - 1;
        if (stopped) {
            // Brings the bodies to the moment of impact before any response, so that the impulses
            // act on the velocities and positions they have there.
            bForEachAwake(sim, [sim, length, &earliest](_TBBody* body) {
                if (body->flags & BBODYFLAG_MOVING)
                    sim->integrateCallback(sim, body, length * earliest.time, 0);
                bBodyMove(body);
                return true;
            });
            first = earliest.first;
            last = earliest.last;
        }
        // In a step without sweeping each record forms a run of its own and is answered with
        // weight 1.
        const bool single = sim->stepFlags & BSIMSTEP_NOSWEEP;
        _TBSimulationCollision* records = sim->collisions;
        for (int i = first; i <= last;) {
            if (stopped && records[i].collision.time != earliest.time) {
                ++i;
                continue;
            }
            int end = i + 1;
            // Only neighbouring records of the same pair, in the same body order, join a run; a
            // pair whose records are scattered gets several runs, each with its own weights.
            while (!single && end <= last && records[end].body1 == records[i].body1 &&
                   records[end].body2 == records[i].body2 && (!stopped || records[end].collision.time == earliest.time))
                ++end;
            // Marked even when bAnswerRun then decides to give no response.
            for (int k = i; k < end; ++k)
                records[k].flags |= BSIMCOLLFLAG_RESOLVED;
            bAnswerRun(sim, &records[i], end - i);
            i = end;
        }
    }
    // The bodies were already moved to the impact above; falling through would move them a second
    // time.
    if (stopped)
        return length * earliest.time;
    bMoveAwakeBodies(sim, BBODYFLAG_NOIMPACTMOVE);
    return length;
}

void bCheckContacts(_TBSimulation* sim)
{
    // Cleared in a pass of its own because the loop below marks whole chains ahead of its index;
    // clearing there would have later members answered again. highestContact is itself a valid
    // index, hence the <=.
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i)
        sim->contacts[i].flags &= ~BSIMCONTACT_RESPONDED;
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
        _TBSimulationContact* contact = &sim->contacts[i];
        const uint32_t flags = contact->flags;
        // Both bodies must ask for contact responses; the RESPONDED test lets each chain be
        // answered once, from the first suitable member met.
        if (!(flags & BSIMCONTACT_INUSE) || (flags & BSIMCONTACT_RESPONDED) ||
            (contact->collision.startedInside & BSIMCOLL_DUPLICATE) ||
            !(contact->body1->methodFlags & contact->body2->methodFlags & BBODYMETHOD_CONTACT))
            continue;
        const int count = contact->count;
        _TBSimulationContact* c = contact;
        // The walk is bounded by count and not by a null link, so count members must be reachable
        // through next from whichever one is met first.
        for (int k = 0; k < count; ++k, c = c->next) {
            c->flags |= BSIMCONTACT_RESPONDED;
            // A separating contact is marked as responded but gets no impulse; its share of the
            // weight is not passed on to the others.
            if (bmVectorDot(c->relativeVelocity, c->collision.normal) < 0.0f)
                sim->contactResponseCallback(sim, c, 1.0f / float(count));
        }
    }
}

void bSimulationSimpleCollisionResponse(_TBSimulation* sim, _TBSimulationCollision* record, float weight)
{
    const _TBCollision& collision = record->collision;
    // Measured afresh because responses to earlier records may have changed these bodies'
    // velocities; the record keeps the new value.
    bGetRelativeVelocity(record->relativeVelocity, sim, record->body1, record->body2, collision.point,
                         collision.side[0].mesh, collision.side[1].mesh);
    bRespond(sim, record->body1, record->body2, collision, record->relativeVelocity, weight);
}

void bSimulationSimpleContactResponse(_TBSimulation* sim, _TBSimulationContact* contact, float weight)
{
    // Unlike the impact response, this uses the relative velocity already stored in the contact.
    bRespond(sim, contact->body1, contact->body2, contact->collision, contact->relativeVelocity, weight);
}

void bSimulationSimplePenetrationResponse(_TBSimulation* sim, _TBSimulationContact* contact, float length)
{
    // Handles one contact in order: stickiness, penalty size, approach damping, friction, the
    // penalty force itself, then rolling damping. Friction needs the penalty first because its
    // limit is derived from it. Both bodies must be non-null.
    _TBBody *a = contact->body1, *b = contact->body2;
    const _TBCollision& collision = contact->collision;
    const float* n = collision.normal;
    const int materialA = bSideMaterial(a, collision.side[0]), materialB = bSideMaterial(b, collision.side[1]);
    float friction = 0.0f, stickiness = 0.0f;
    bGetMaterialPairProperties(sim, materialA, materialB, nullptr, &friction, nullptr, nullptr, nullptr,
                               &stickiness);
    if (!(sim->stepFlags & BSIMSTEP_NOSTICKY) && bAwake(a) && bAwake(b) && stickiness > 0.0f)
        bDoStickyContact(sim, contact, stickiness);

    // Two bodies that cannot be moved get no penalty force.
    const float inverseMass = bYieldingInverseMass(a) + bYieldingInverseMass(b);
    float penalty = 0.0f;
    if (inverseMass > 0.0f) {
        // Dividing by the summed inverse masses makes the push grow with the mass to be moved.
        // Depth 0.1, spring constant 50 and two inverse masses of 1 give 2.5; against a placed
        // body the sum is 1 and the result 5.
        penalty = collision.depth * sim->contactSpringConstant / inverseMass;
        // Contacts share the penalty so that more points do not push harder: 2.5 over 5 contacts
        // is 0.5 each. The flag on either body gives every contact the full amount.
        if (!((a->methodFlags | b->methodFlags) & BBODYMETHOD_UNSHAREDPENALTY))
            penalty /= float(contact->count);
    }

    const bool noFriction = sim->stepFlags & BSIMSTEP_NOFRICTION;
    const bool keepApproach = sim->stepFlags & BSIMSTEP_KEEPAPPROACH;
    float vn = 0.0f, vt = 0.0f;
    TBVector tangent = {0.0f, 0.0f, 0.0f, 1.0f};
    // The relative velocity is needed by damping and friction alone, so it is skipped when both
    // are off.
    if (!(keepApproach && noFriction)) {
        TBVector relative = {0.0f, 0.0f, 0.0f, 1.0f};
        bGetRelativeVelocity(relative, sim, a, b, collision.point, collision.side[0].mesh, collision.side[1].mesh);
        vn = bmVectorDot(n, relative);
        if (!noFriction) {
            // Subtracts the normal part, which leaves the sliding only if the normal has unit
            // length.
            bmVectorCMulAdd(tangent, n, -vn, relative);
            // Rounding noise must go before normalising, which would otherwise blow a component of
            // 1e-12 up into a full sliding direction.
            for (int k = 0; k < 3; ++k)
                if (std::fabs(tangent[k]) < BSIMTANGENT_ZERO)
                    tangent[k] = 0.0f;
            vt = bmVectorNorm(tangent, tangent);
            bmVectorCopy(contact->tangent, tangent);
            contact->tangent[3] = 1.0f;
            contact->flags |= BSIMCONTACT_TANGENT;
        }
    }
    // Only approach is damped; separating bodies are left alone. The fraction grows with the step:
    // damping 10 and length 0.01 remove a tenth of the approach.
    if (!keepApproach && vn < 0.0f) {
        TBVector approach = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorCMul(approach, n, vn);
        bReduceRelativeVelocity(sim, a, b, collision.point, sim->contactDamping * length, approach, -1.0f, 0);
    }
    if (!noFriction && friction != 0.0f) {
        TBVector sliding = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorCMul(sliding, tangent, vt);
        // Asks for all sliding to be removed but caps the impulse at friction times the penalty
        // force over the step. Friction 0.5, penalty 20 and length 0.01 allow at most 0.1. A zero
        // penalty gives a zero cap and so no friction.
        bReduceRelativeVelocity(sim, a, b, collision.point, 1.0f, sliding, friction * penalty * length, 0);
    }

    TBVector force = {0.0f, 0.0f, 0.0f, 1.0f}, offset = {0.0f, 0.0f, 0.0f, 1.0f};
    // The normal points towards body a, so a is pushed along it and b against it. Body a is first
    // asked to wake, whereas b is pushed only if it is awake already.
    if (!(a->flags & BBODYFLAG_NOIMPULSES)) {
        bcBodyEnable(a, 0);
        if (bAwake(a)) {
            bmVectorCMul(force, n, penalty);
            bmVectorSub(offset, collision.point, a->position);
            bBodyApplyForce(a, 1.0f, force, offset);
            if (bForceStore)
                bForceRecordNow(a, offset, force, BSIMFORCE_COLOUR[0], BSIMFORCE_COLOUR[1], BSIMFORCE_COLOUR[2],
                                BSIMFORCE_COLOUR[3]);
        }
    }
    if (bAwake(b) && bDynamic(b) && !(b->flags & BBODYFLAG_NOIMPULSES)) {
        bmVectorCMul(force, n, -penalty);
        bmVectorSub(offset, collision.point, b->position);
        bBodyApplyForce(b, 1.0f, force, offset);
        if (bForceStore)
            bForceRecordNow(b, offset, force, BSIMFORCE_COLOUR[0], BSIMFORCE_COLOUR[1], BSIMFORCE_COLOUR[2],
                            BSIMFORCE_COLOUR[3]);
    }

    if (sim->stepFlags & (BSIMSTEP_NOROLLINGDAMPING | BSIMSTEP_FROZEN))
        return;
    float rolling = 0.0f;
    bGetMaterialPairProperties(sim, a->material, b->material, nullptr, nullptr, &rolling, nullptr, nullptr, nullptr);
    // Each contact takes its share of the spin. Rolling 0.2 over 4 contacts keeps 0.95 per call,
    // so four calls leave about 0.81.
    const float keep = 1.0f - rolling / float(contact->count);
    for (_TBBody* body : {a, b})   // a placed body keeps the spin its owner gives it
        if (!bPlaced(body) && (!body->actorData || !(body->actorData->flags & BACTORFLAG_FOLLOW)))
            bmVectorCMul(body->angularVelocity, keep);
}

// Gives the velocity of body1 minus that of body2, so a negative dot product with the normal means
// approach. A null body2 counts as standing still. Of the two mesh parts only body2's adds motion.
void bGetRelativeVelocity(float* out, _TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point,
                          const _TBCollisionMesh*, const _TBCollisionMesh* part2)
{
    TBVector v2 = {0.0f, 0.0f, 0.0f, 1.0f};
    bPointVelocity(sim, body1, point, out);
    if (body2)
        bPointVelocity(sim, body2, point, v2);
    bmVectorSub(out, v2);
    out[3] = 1.0f;
    if (!bMovingPart(body2, part2))
        return;
    // Tested ahead of BSIMSTEP_NOMESHVELOCITY, so with rotation off the part's linear velocity is
    // taken off even if that flag is set.
    if (bStepFlag(sim, BSIMSTEP_NOANGULAR)) {
        bmVectorSub(out, part2->linearVelocity);
        return;
    }
    if (bStepFlag(sim, BSIMSTEP_NOMESHVELOCITY))
        return;
    TBVector r = {0.0f, 0.0f, 0.0f, 1.0f}, turn = {0.0f, 0.0f, 0.0f, 1.0f};
    // The part turns about its own origin, so the arm starts there and not at the body's position.
    bmVectorSub(r, point, part2->matrix[3]);
    bmVectorCross(turn, r, part2->angularVelocity);
    bmVectorSub(out, part2->linearVelocity);
    bmVectorSub(out, turn);
}

void bGetRelativeAcceleration(float* out, _TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point,
                              bool fromForces)
{
    // Bodies that are missing, not moving or refusing impulses count as having no acceleration.
    const auto counts = [](const _TBBody* body) { return bDynamic(body) && !(body->flags & BBODYFLAG_NOIMPULSES); };
    bmVectorSet(out, 0.0f, 0.0f, 0.0f, 1.0f);
    TBVector other = {0.0f, 0.0f, 0.0f, 1.0f};
    if (counts(body1)) {
        bPointAcceleration(sim, body1, point, fromForces, out);
        if (counts(body2)) {
            bPointAcceleration(sim, body2, point, fromForces, other);
            bmVectorSub(out, other);
        }
    } else if (counts(body2)) {
        bPointAcceleration(sim, body2, point, fromForces, other);
        // Negated to keep the sense of body1 minus body2 when only body2 counts.
        bmVectorNegate(out, other);
    }
    out[3] = 1.0f;
}

// Applies equal and opposite impulses that take away the given fraction of dv, a velocity of body1
// relative to body2. A negative maxImpulse means no limit, a positive one caps the size and zero
// does nothing.
void bReduceRelativeVelocity(_TBSimulation* sim, _TBBody* body1, _TBBody* body2, const float* point, float fraction,
                             const float* dv, float maxImpulse, int)
{
    if (maxImpulse == 0.0f)
        return;
    TBVector u = {0.0f, 0.0f, 0.0f, 1.0f};
    if (dv) {
        bmVectorCopy(u, dv);
    } else if (bDynamic(body1)) {
        bGetRelativeVelocity(u, sim, body1, body2, point, nullptr, nullptr);
    } else if (body2) {
        // Measured from body2's side and then negated, so u has the same sense as in the other
        // branches.
        bGetRelativeVelocity(u, sim, body2, body1, point, nullptr, nullptr);
        bmVectorNegate(u);
    }
    // Splits u into a unit direction and its length; with no length there is no direction to push
    // along.
    const float speed = bmVectorNorm(u, u);
    if (speed == 0.0f)
        return;
    _TBBody* const bodies[2] = {body1, body2};
    TBVector offsets[2];
    float k = 0.0f;
    // Sums in k how much the relative speed along u changes per unit of impulse, including the
    // turning caused by the offset. A placed body adds nothing, as if its mass were infinite.
    for (int i = 0; i < 2; ++i) {
        if (!bDynamic(bodies[i]) || bPlaced(bodies[i]))
            continue;
        TBVector a = {0.0f, 0.0f, 0.0f, 1.0f};
        bmVectorSub(offsets[i], point, bodies[i]->position);
        offsets[i][3] = 1.0f;
        bBodyGetAccDueToForceAtOffset(bodies[i], a, offsets[i], u);
        k += bmVectorDot(u, a);
    }
    // Written as a negated test so that NaN is refused too. When neither body can be moved k stays
    // 0, and this return prevents the division by it.
    if (!(k > 0.0f) || !std::isfinite(k))
        return;
    // For two bodies of inverse mass 1 met through their centres k is 2; speed 4 and fraction 1.5
    // give j = 3, so each body changes by 3 and the relative speed by 6.
    float j = fraction * speed / k;
    if (maxImpulse > 0.0f)
        j = std::fmin(std::fmax(j, -maxImpulse), maxImpulse);
    if (bDynamic(body1))
        bBodyApplyImpulse(body1, -j, u, offsets[0]);
    if (bDynamic(body2))
        bBodyApplyImpulse(body2, j, u, offsets[1]);
}
