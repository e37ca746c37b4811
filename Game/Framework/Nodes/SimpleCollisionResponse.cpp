/*
 * Turns a contact between two bodies into impulses at the contact point. The relative velocity is
 * measured once, split into a part along the normal and a tangential rest, and a share of each is
 * then taken out by an equal and opposite pair of impulses. The size of a pair comes from how
 * readily the moving bodies accelerate at that point. Both parts come from the velocity measured
 * before the first impulse.
 */
#include "Framework/Nodes/SimpleCollisionResponse.h"

#include <algorithm>
#include <cmath>

#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bMaths/bMathsVector.h"

namespace {

// A null body counts as one that does not move, so either side of a contact may be missing.
bool Moves(const _TBBody* body) { return body && (body->flags & BBODYFLAG_MOVING); }

// The point relative to the body's centre.
void Offset(float* out, const _TBBody* body, const float* point)
{
    for (int i = 0; i < 3; i++)
        out[i] = point[i] - body->position[i];
    out[3] = 1.0f;
}

}   // namespace

float accDueToForceAtPoint(_TBBody* a, _TBBody* b, const float* point, const float* direction)
{
    float sum = 0.0f;
    for (_TBBody* body : {a, b}) {
        if (!Moves(body))
            continue;
        float offset[4];
        Offset(offset, body, point);
        // Contributions add because the two bodies are pushed in opposite directions: 0.5 from one
        // and 0.25 from the other make their relative velocity change by 0.75 per unit of force.
        sum += bBodyGetAccDueToForceAtOffset(body, offset, direction);
    }
    return sum;
}

void bReduceRelativeVelocity2(_TBSimulation* simulation, _TBBody* a, _TBBody* b, const float* point, float factor,
                              const float* vector, float limit)
{
    if (limit == 0.0f)
        return;
    float along[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (vector) {
        for (int i = 0; i < 3; i++)
            along[i] = vector[i];
    } else {
        bGetRelativeVelocity(along, simulation, a, b, point, nullptr, nullptr);
    }
    const float length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    // A zero vector has no direction, and normalising it would divide by zero.
    if (length == 0.0f)
        return;
    const float direction[4] = {along[0] / length, along[1] / length, along[2] / length, 0.0f};
    const float acceleration = accDueToForceAtPoint(a, b, point, direction);
    // Zero when neither body moves; the impulse below divides by it.
    if (acceleration == 0.0f)
        return;
    // With a factor of 1.5, a length of 4 and an acceleration of 0.75 the impulse is 8, which
    // changes the relative velocity by 8 x 0.75 = 6, or 1.5 times 4.
    float impulse = factor * length / acceleration;
    if (limit >= 0.0f)
        impulse = std::clamp(impulse, -limit, limit);
    float offset[4];
    // The signs take velocity away when the vector is a's velocity relative to b's; swapping the
    // bodies without negating the vector would add to it instead.
    if (Moves(a)) {
        Offset(offset, a, point);
        bBodyApplyImpulse(a, -impulse, direction, offset);
    }
    if (Moves(b)) {
        Offset(offset, b, point);
        bBodyApplyImpulse(b, impulse, direction, offset);
    }
}

void simpleCollisionResponse(_TBSimulation* simulation, _TBBody* a, _TBBody* b, const float* point,
                             const float* normal, const float* velocity, float scale)
{
    float restitution = 0.0f, friction = 0.0f;
    // A missing body is looked up as material 0.
    bGetMaterialPairProperties(simulation, a ? a->material : 0, b ? b->material : 0, &restitution, &friction, nullptr,
                               nullptr, nullptr, nullptr);
    // The split relies on a unit normal: velocity (3, -4, 0) against normal (0, 1, 0) gives a dot
    // of -4, a normal part of (0, -4, 0) and a tangent of (3, 0, 0).
    const float dot = velocity[0] * normal[0] + velocity[1] * normal[1] + velocity[2] * normal[2];
    const float normalPart[4] = {normal[0] * dot, normal[1] * dot, normal[2] * dot, 0.0f};
    // A negative limit: the impulses are not clamped.
    bReduceRelativeVelocity2(simulation, a, b, point, (restitution + 1.0f) * scale, normalPart, -1.0f);
    if (simulation->stepFlags & BSIMSTEP_NOFRICTION)
        return;
    const float tangent[4] = {velocity[0] - normalPart[0], velocity[1] - normalPart[1], velocity[2] - normalPart[2],
                              0.0f};
    // Friction scales with the sliding speed, not with the normal impulse: a friction of 0.25 at
    // scale 1 takes out a quarter of the tangential velocity.
    bReduceRelativeVelocity2(simulation, a, b, point, friction * scale, tangent, -1.0f);
}

void bSimulationSimpleCollisionResponseNEW(_TBSimulation* simulation, _TBSimulationCollision* collision, float scale)
{
    const _TBCollision& hit = collision->collision;
    bGetRelativeVelocity(collision->relativeVelocity, simulation, collision->body1, collision->body2, hit.point,
                         hit.side[0].mesh, hit.side[1].mesh);
    simpleCollisionResponse(simulation, collision->body1, collision->body2, hit.point, hit.normal,
                            collision->relativeVelocity, scale);
}
