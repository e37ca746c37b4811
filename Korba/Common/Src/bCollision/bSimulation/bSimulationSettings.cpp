// A simulation's settings: the method with the constants that follow from
// the world scale and the sub-step, gravity, callbacks, the sleep thresholds
// and the material lookup.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

namespace {

// What each method has the sub-step run: its phase mask and extra step flags.
struct TBSimMethod {
    // Copied to the simulation's phaseMask, whose bits bSimulationSubStep tests to decide which
    // phases run and whether constraints are solved before or after the joint forces.
    uint32_t phaseMask;
    uint32_t stepFlags;
};

// Indexed directly by the method's value, so the order of the entries must follow
// EBSimulationMethodType.
constexpr TBSimMethod bSimMethods[] = {
    {0x240, 0}, {0x258, 0}, {0x3d8, BSIMSTEP_KEEPAPPROACH}, {0x399, 0}, {0x21b, 0x1280}, {0x318, 0},
};

bool bPositiveFinite(float value) { return std::isfinite(value) && value > 0.0f; }

// Skips a null output, which lets bBodyDefaultDragCoefficient ask for just two of the six material
// values.
void bPut(float* out, float value)
{
    if (out)
        *out = value;
}

}   // namespace

// Resets gravity, sleep thresholds and step flags together, so a caller's own gravity or disable
// parameters have to be set after this call, not before. The unnamed float is ignored.
void bcSimulationSetMethod(_TBSimulation* sim, EBSimulationMethodType method, float scale, float parameter, float,
                           float subStep)
{
    // A bad scale or sub-step leaves every setting as it was; h is a divisor below, so zero must
    // not get through.
    if (!bPositiveFinite(scale) || !bPositiveFinite(subStep))
        return;
    const float s = scale, h = subStep;
    bmVectorSet(sim->gravity, 0.0f, -9.8f * s, 0.0f, 1.0f);
    // Not a member of the simulation: the latest call sets it for all simulations.
    bJointSize = 0.25f * s;
    sim->worldScale = s;
    sim->methodParameter = parameter;
    // Kept squared because autoDisable compares it with a squared length. With s = 2 this is 0.04,
    // a speed of 0.2.
    sim->sleepSpeedSquared = 0.01f * s * s;
    // Angular limits do not grow with the world scale; 0.25 is an angular speed of 0.5.
    sim->sleepAngularSpeedSquared = 0.25f;
    sim->sleepAccelerationSquared = 25.0f * s * s;
    sim->sleepAngularAccelerationSquared = 1600.0f;
    sim->restDistanceSquared = 0.01f * s * s;
    sim->restOrientationTolerance = 0.1f;
    // The speed that covers bcMinimumMotion in one sub-step.
    sim->velocityDeadZone = bcMinimumMotion / h;
    sim->maxSpeed = 100.0f * s;
    sim->maxAngularSpeed = 100.0f;
    sim->contactSpringConstant = sim->jointSpringConstant = 2000.0f;
    // Divided by the sub-step so that the constant times h stays 0.75 whatever the length; h =
    // 0.01 gives 75.
    sim->contactDamping = sim->contactFriction = sim->jointDamping = 0.75f / h;
    sim->subStepLength = sim->minSubStepLength = h;
    sim->subStepIncrement = h / 8.0f;
    sim->solverTolerances[0] = 0.001f * s * s;
    sim->solverTolerances[1] = 0.001f * s;
    sim->solverTolerances[2] = 0.001f;
    // An unknown method gets an empty phase mask, which turns off every phase that depends on a
    // bit of it.
    const bool known = method >= 0 && size_t(method) < std::size(bSimMethods);
    const TBSimMethod chosen = known ? bSimMethods[method] : TBSimMethod{0, 0};
    // Replaces the flags instead of adding to them, so earlier ones such as BSIMSTEP_RESTTEST last
    // only if the method's entry holds them.
    sim->stepFlags = BSIMSTEP_FIXED | chosen.stepFlags;
    sim->phaseMask = chosen.phaseMask;
    // The impact method has no resting-contact response of its own: a body
    // that stopped bouncing is held by being pushed apart, as without
    // contacts.
    bSimulationSetContactsOff(sim, method == BSIMMETHOD_IMPACTS);
}

void bcSimulationSetGravity(_TBSimulation* sim, const float* gravity)
{
    bmVectorCopy(sim->gravity, gravity);
    if (gravity[0] == 0.0f && gravity[1] == 0.0f && gravity[2] == 0.0f)
        sim->stepFlags |= BSIMSTEP_NOGRAVITY;
    else
        sim->stepFlags &= ~BSIMSTEP_NOGRAVITY;
}

void bSimulationSetContactSpringConstant(_TBSimulation* sim, float k) { sim->contactSpringConstant = k; }

void bcSimulationSetCollisionCheckCallback(_TBSimulation* sim, TBSimCollisionCheckCallback check)
{
    sim->collisionCheckCallback = check;
}

void bcSimulationSetCollisionResponseCallback(_TBSimulation* sim, TBSimCollisionCallback respond)
{
    // Null brings back the simple response, so the stored pointer is not cleared by passing null.
    sim->collisionResponseCallback = respond ? respond : bSimulationSimpleCollisionResponse;
}

void bcSimulationSetDisableParameters(_TBSimulation* sim, float speed, float angularSpeed, float acceleration,
                                      float angularAcceleration, float restTime, float restDistance,
                                      float restOrientation)
{
    // The limits arrive as plain magnitudes and are squared here to suit the comparisons in
    // autoDisable.
    sim->sleepSpeedSquared = speed * speed;
    sim->sleepAngularSpeedSquared = angularSpeed * angularSpeed;
    sim->sleepAccelerationSquared = acceleration * acceleration;
    sim->sleepAngularAccelerationSquared = angularAcceleration * angularAcceleration;
    sim->restDistanceSquared = restDistance * restDistance;
    // Not squared: it is compared with 1 minus the dot product of two quaternions. A tolerance of
    // 0.1 needs a dot product above 0.9, a turn of less than about 52 degrees.
    sim->restOrientationTolerance = restOrientation;
    // A rest time of zero or less keeps the previous time and flag; it does not switch the rest
    // test off.
    if (restTime > 0.0f) {
        sim->minRestTime = restTime;
        sim->stepFlags |= BSIMSTEP_RESTTEST;
    }
}

void bGetMaterialPairProperties(_TBSimulation* sim, int material1, int material2, float* restitution,
                                float* friction, float* rollingDamping, float* linearDrag, float* angularDrag,
                                float* stickiness)
{
    // Only the low byte of a material counts, so 256 is looked up as 0.
    const int first = material1 & 0xFF, second = material2 & 0xFF, count = sim->materialCount;
    // Materials beyond the table get fixed values and the table is not read. The order matters:
    // with 4 materials, (7, 2) gives friction 0.6 and (2, 7) gives 0.5.
    if (first >= count || second >= count) {
        const bool firstOut = first >= count;
        bPut(restitution, firstOut ? 0.6f : 0.5f);
        bPut(friction, firstOut ? 0.6f : 0.5f);
        bPut(rollingDamping, firstOut ? 0.99f : 0.01f);
        bPut(linearDrag, 0.6f);
        bPut(angularDrag, 500.0f);
        bPut(stickiness, 0.0f);
        return;
    }
    const _TBMaterialPair* table = sim->materials;
    const _TBMaterialPair* pair = nullptr;
    if (sim->creationFlags & BSIMCREATE_UNORDEREDPAIRS) {
        const int lo = std::min(first, second), hi = std::max(first, second);
        // The table holds the upper triangle only, row after row, so swapped materials share an
        // entry. With 4 materials, (2, 1) becomes lo 1, hi 2 and index 4 + 2 - 1 = 5; the last
        // pair, (3, 3), is at 12 + 3 - 6 = 9.
        pair = &table[lo * count + hi - (lo * lo + lo) / 2];
    } else if (sim->creationFlags & BSIMCREATE_ORDEREDPAIRS) {
        // A full square table with the second material as the row: with 4 materials, (1, 2) is at
        // 9 and (2, 1) at 6.
        pair = &table[second * count + first];
    }
    if (pair) {
        bPut(restitution, pair->restitution);
        bPut(friction, pair->friction);
        bPut(rollingDamping, pair->rollingDamping);
        bPut(linearDrag, pair->linearDrag);
        bPut(angularDrag, pair->angularDrag);
        bPut(stickiness, pair->stickiness);
        return;
    }
    // With neither pair flag the table has one entry per material, and the two are combined below.
    const _TBMaterialPair& a = table[first];
    const _TBMaterialPair& b = table[second];
    bPut(restitution, a.restitution * b.restitution);
    bPut(friction, a.friction * b.friction);
    // Combines what each damping leaves over: 0.1 and 0.2 give 1 - 0.9 * 0.8 = 0.28, so values
    // within 0 to 1 stay there.
    bPut(rollingDamping, 1.0f - (1.0f - a.rollingDamping) * (1.0f - b.rollingDamping));
    // Drag comes from the first material alone, which suits bBodyDefaultDragCoefficient, as it
    // passes the same material twice.
    bPut(linearDrag, a.linearDrag);
    bPut(angularDrag, a.angularDrag);
    // A sum, so one sticky material is enough to make the pair sticky.
    bPut(stickiness, a.stickiness + b.stickiness);
}

void bBodyDefaultDragCoefficient(_TBSimulation* sim, _TBBody* body, float*, float*, float* linear, float* angular)
{
    const float k = body->geometry->radius * 18.849556f;   // 6 pi r, Stokes' law
    // These factors stand when there is no simulation to look the material up in.
    float linearFactor = 1.0f, angularFactor = 1.0f;
    if (sim)
        bGetMaterialPairProperties(sim, body->material, body->material, nullptr, nullptr, nullptr, &linearFactor,
                                   &angularFactor, nullptr);
    bPut(linear, k * linearFactor);
    bPut(angular, k * angularFactor);
}
