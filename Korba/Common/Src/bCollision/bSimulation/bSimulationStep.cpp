// The simulation step: the frame cut into sub-steps, the impact loop and the
// phases of one sub-step in their order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"

// When nonzero, each bSimulationSubStep prints the collision test counts as it ends.
int bSimCountCollisions = 0;
// Indexed by the two body types and cleared at the start of each bSimulationSubStep, so the counts
// cover one run of the impact loop, not a frame.
int bSimNoofCollisionTests[BBODYTYPE_COUNT][BBODYTYPE_COUNT];
float bSimTimeOfCollisionTests[BBODYTYPE_COUNT][BBODYTYPE_COUNT];

namespace {

// Sub-step runs of one impact loop: the last one advances whatever remains,
// impact or not, so that a sub-step that keeps stopping at an impact at time
// 0 cannot hold the loop.
constexpr int BSIM_MAXIMPACTRUNS = 16;

void bSetStepFlag(_TBSimulation* sim, uint32_t flag, bool on)
{
    sim->stepFlags = on ? sim->stepFlags | flag : sim->stepFlags & ~flag;
}

// A new frame time moves the adaptive sub-step length one increment.
void bAdaptSubStep(_TBSimulation* sim, float frameTime)
{
    // The sub-step grows only while frames are slow and getting slower, and shrinks only while
    // they are fast and getting faster, so a steady frame time leaves it alone. Longer sub-steps
    // mean fewer of them per frame.
    if (frameTime > sim->lastFrameTime && frameTime >= sim->slowFrameTime)
        sim->subStepLength += sim->subStepIncrement;
    else if (frameTime < sim->lastFrameTime && frameTime <= sim->fastFrameTime &&
             sim->subStepLength > sim->minSubStepLength)
        sim->subStepLength -= sim->subStepIncrement;
}

// Whether a body's geometry is a mesh on actor nodes, which stays awake.
bool bActorDrivenMesh(const _TBBody* body) { return bIsMeshOfKind(body->geometry, BCOLLMESH_HIERARCHY); }

void bPenetrationResponses(_TBSimulation* sim, float length)
{
    TBSimPhaseTimer timer(sim, BSIMWATCH_RESOLVER);
    // highestContact is an index, not a count, hence the inclusive bound; the capacity keeps the
    // walk inside the array.
    for (int i = 0; i <= sim->highestContact && i < sim->collisionCapacity; ++i) {
        _TBSimulationContact* contact = &sim->contacts[i];
        const auto responds = [](const _TBBody* body) {
            // A missing body does not block the response, but a present one must have the
            // penetration method.
            return !body || (body->methodFlags & BBODYMETHOD_PENETRATION);
        };
        if ((contact->flags & BSIMCONTACT_INUSE) && !(contact->collision.startedInside & BSIMCOLL_DUPLICATE) &&
            responds(contact->body1) && responds(contact->body2))
            sim->penetrationResponseCallback(sim, contact, length);
    }
}

// Integrates every awake dynamic body and gives it the rest test; a static
// body is put to sleep as soon as it is met.
void bIntegrateBodies(_TBSimulation* sim, float length)
{
    TBSimPhaseTimer timer(sim, BSIMWATCH_INTEGRATE);
    const bool neverSleep = sim->creationFlags & BSIMCREATE_NEVERSLEEP;
    bForEachAwake(sim, [&](_TBBody* body) {
        // Bodies marked for removal go before they are integrated.
        if (bMarkedForRemoval(body)) {
            bSimulationRemoveBodyNow(sim, body);
        } else if (body->flags & BBODYFLAG_MOVING) {
            sim->integrateCallback(sim, body, length, 1);
            // Runs after integration, so the rest test sees the new velocities. It only marks the
            // body; the sleep pass later in the sub-step does the disabling.
            if (!neverSleep && !(body->flags & BBODYFLAG_NODISABLE))
                autoDisable(sim, body);
        } else if (!neverSleep && !bActorDrivenMesh(body)) {
            bcBodyDisable(body, 0, 0, 0);
        }
        return true;
    });
}

void bPrintCollisionCounts()
{
    for (int a = 0; a < BBODYTYPE_COUNT; ++a) {
        bool any = false;
        for (int b = 0; b < BBODYTYPE_COUNT; ++b)
            any = any || bSimNoofCollisionTests[a][b] > 0;
        if (!any)
            continue;
        bkPrintf("%s vs:\n", bSimBodyNameType[a]);
        for (int b = 0; b < BBODYTYPE_COUNT; ++b)
            if (bSimNoofCollisionTests[a][b] > 0)
                bkPrintf("\t%s: %d tests = %f\n", bSimBodyNameType[b], bSimNoofCollisionTests[a][b],
                         double(bSimTimeOfCollisionTests[a][b]));
    }
}

}   // namespace

// Adds the frame time to the requested time and runs whole sub-steps until the simulated time
// catches up, or one step of the frame's length without sub-stepping. Returns the number of
// bSimulationSubStep runs, which impacts can raise above the number of sub-steps. Negative
// stepFlags keep the current flags.
int bcSimulationStep(_TBSimulation* sim, float frameTime, int stepFlags, int solverFlags, int integratorType)
{
    TBSimStepScope running(sim);
    // An infinite or NaN frame time would stay in requestedTime for good, as that is a running
    // sum.
    if (!std::isfinite(frameTime))
        return 0;
    if (stepFlags >= 0)
        sim->stepFlags = uint32_t(stepFlags);
    // Leaves before the frame time is added, so paused time is not caught up later.
    if (sim->stepFlags & BSIMSTEP_PAUSED)
        return 0;
    // A fixed sub-step wins over an adaptive one when both flags are set.
    const bool fixed = sim->stepFlags & BSIMSTEP_FIXED;
    if (!fixed && (sim->stepFlags & BSIMSTEP_ADAPTIVE))
        bAdaptSubStep(sim, frameTime);
    const bool subStepping = sim->stepFlags & (BSIMSTEP_FIXED | BSIMSTEP_ADAPTIVE);
    sim->frameTime = frameTime;
    sim->stepFlags |= BSIMSTEP_FIRSTSUBSTEP;
    // This path leaves requestedTime and simulatedTime unchanged; the frame is one step of its own
    // length.
    if (!subStepping)
        return bSimulationSubStepFull(sim, frameTime, -1, solverFlags, integratorType);
    // The surplus carries over between frames. With sub-steps of 0.25 and frames of 0.625, the
    // first frame runs three and ends at 0.75; the second asks for 1.25 and needs only two.
    sim->requestedTime += frameTime;
    int count = 0;
    while (sim->simulatedTime < sim->requestedTime) {
        const double next = sim->simulatedTime + sim->subStepLength;
        // Without this the loop would never end once the sub-step is zero or too small to change
        // the double.
        if (!(next > sim->simulatedTime))   // a sub-step that no longer advances the time
            break;
        bSetStepFlag(sim, BSIMSTEP_LASTSUBSTEP, next >= sim->requestedTime);
        count += bSimulationSubStepFull(sim, sim->subStepLength, -1, solverFlags, integratorType);
        // Cleared after the full sub-step, so all impact runs of the first sub-step still see the
        // flag.
        sim->stepFlags &= ~BSIMSTEP_FIRSTSUBSTEP;
        // Moved on only after the sub-step, so autoDisable reads the time at which the sub-step
        // began.
        sim->simulatedTime = next;
    }
    sim->lastFrameTime = frameTime;
    return count;
}

float bcSimulationTimeToRun(const _TBSimulation* sim)
{
    if (sim->stepDepth <= 0)
        return 0.0f;
    if (!(sim->stepFlags & (BSIMSTEP_FIXED | BSIMSTEP_ADAPTIVE)))
        return sim->frameTime;   // the frame in one step
    // The sub-step in progress still counts as time to run, since simulatedTime moves only after
    // it. The clamp covers a simulated time that is ahead of the requested one.
    return float(std::max(0.0, sim->requestedTime - sim->simulatedTime));
}

// Repeats bSimulationSubStep on what is left of the length until nothing remains or
// BSIM_MAXIMPACTRUNS is reached, and returns the number of runs.
int bSimulationSubStepFull(_TBSimulation* sim, float length, int stepFlags, int solverFlags, int integratorType)
{
    TBSimStepScope running(sim);
    if (stepFlags >= 0)
        sim->stepFlags = uint32_t(stepFlags);
    const bool stopAtImpact = (sim->stepFlags & BSIMSTEP_NOSWEEP) || sim->impactIterations == 1;
    bSetStepFlag(sim, BSIMSTEP_STOPATIMPACT, stopAtImpact);
    // With 4 impact iterations the limit is 3: three runs go without the stop flag, and later ones
    // have it. When the flag is set from the start, the limit merely sets it again.
    const int limit = stopAtImpact ? 2 : sim->impactIterations - 1;
    float remaining = length;
    int count = 0;
    do {
        ++count;
        // Must come before the last run, which then covers all that remains.
        if (count == BSIM_MAXIMPACTRUNS)
            sim->stepFlags &= ~BSIMSTEP_STOPATIMPACT;
        // A run may advance less than it was asked to: with 0.02 remaining and 0.005 advanced, the
        // next run gets 0.015.
        remaining -= bSimulationSubStep(sim, remaining, -1, solverFlags, integratorType);
        if (count == limit && remaining > 0.0f)   // the runs after the limit stop at impacts
            sim->stepFlags |= BSIMSTEP_STOPATIMPACT;
    } while (remaining > 0.0f && count < BSIM_MAXIMPACTRUNS);
    return count;
}

// Runs the phases once: forces are gathered, bodies integrated and put to sleep, then collisions
// detected and resolved. Returns the time advanced, which the impact loop subtracts from the
// remainder.
float bSimulationSubStep(_TBSimulation* sim, float length, int stepFlags, int solverFlags, int integratorType)
{
    TBSimStepScope running(sim);
    if (stepFlags >= 0)
        sim->stepFlags = uint32_t(stepFlags);
    TBSimPhaseTimer total(sim, BSIMWATCH_TOTAL);
    // This counter and the two test tables are globals, so they describe only the latest sub-step
    // of whichever simulation ran.
    noofForcesStored = 0;
    std::memset(bSimNoofCollisionTests, 0, sizeof bSimNoofCollisionTests);
    std::memset(bSimTimeOfCollisionTests, 0, sizeof bSimTimeOfCollisionTests);
    sim->currentSubStepLength = length;
    sim->solverFlags = uint32_t(solverFlags);
    sim->integratorType = integratorType;
    const bool contacts = !(sim->creationFlags & BSIMCREATE_NOCONTACTS);
    // Reads the flags afresh at each call, and is true if any one of several bits passed is set.
    const auto flag = [sim](uint32_t bit) { return (sim->stepFlags & bit) != 0; };
    const auto phase = [sim](uint32_t bit) { return (sim->phaseMask & bit) != 0; };
    const bool constraints = phase(BSIMPHASE_CONSTRAINTS);

    if (!flag(BSIMSTEP_NOACTORCOUPLING)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_ACTOR);
        if (!flag(BSIMSTEP_FROZEN | BSIMSTEP_NOANIMATION))
            bUpdateAnimation(sim);
        // Works with the whole frame time, so it is tied to the frame's first sub-step.
        if (!flag(BSIMSTEP_NOMESHVELOCITY) && flag(BSIMSTEP_FIRSTSUBSTEP))
            bSimulationBodyTraverseEnabledWithFlagCheck(sim, bUpdateAnimationVelocity, &sim->frameTime,
                                                        BBODYFLAG_NOTHIERARCHY, 0, 1);
    }
    {
        TBSimPhaseTimer timer(sim, BSIMWATCH_FORCES);
        bSimulationBodyTraverseEnabled(sim, bUpdateBody, &length);
    }
    if (contacts) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_OLDCONTACTS);
        bUpdateOldContacts(sim);
    }
    if (sim->jointCount) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_JOINTS);
        bUpdateJoints(sim);
    }
    if (contacts && phase(BSIMPHASE_PENETRATION) && sim->contactsInUse)
        bPenetrationResponses(sim, length);
    // BSIMPHASE_SOLVEFIRST picks the solver's place: here, before joint and spring forces, or
    // after them below. The two conditions exclude each other, so constraints are not solved
    // twice.
    if (phase(BSIMPHASE_SOLVEFIRST) && constraints)
        doConstraintSolving(sim);
    if (sim->jointCount && phase(BSIMPHASE_JOINTS)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_SOFTJOINTS);
        bApplyJointForces(sim, length);
    }
    // Depends on no phase bit. The springs of sticky contacts are counted here too, so they act
    // under every method.
    if (sim->fastSpringCount) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_SOFTJOINTS);
        bApplyFastSpringForces(sim, length);
    }
    if (!phase(BSIMPHASE_SOLVEFIRST) && constraints)
        doConstraintSolving(sim);
    if (!flag(BSIMSTEP_NOACTORCOUPLING)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_ACTOR);
        bSimulationActorForces(sim, length);
    }
    if (sim->systemCount) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_SYSTEMS);
        bSimulationUpdateSystems(sim, length);
    }
    // Comes after all the force phases, and before the sleep pass, which relies on the marks
    // autoDisable sets here.
    bIntegrateBodies(sim, length);
    if (!(sim->creationFlags & BSIMCREATE_NEVERSLEEP)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_DISABLE);
        // The quick pass handles single bodies and ragdoll bipeds; the other builds constraint
        // groups first and puts a group to sleep only when all its bodies are ready.
        if (sim->creationFlags & BSIMCREATE_QUICKSLEEP)
            bDisableBodiesQuick(sim);
        else
            bDisableBodies(sim);
    }
    {
        TBSimPhaseTimer timer(sim, BSIMWATCH_DETECTION);
        bCheckCollisions(sim);
    }
    float advanced;
    {
        TBSimPhaseTimer timer(sim, BSIMWATCH_RESOLVER);
        // Becomes the return value, and so decides whether bSimulationSubStepFull has to run
        // again.
        advanced = bResolveCollisions(sim, length);
    }
    if (contacts && phase(BSIMPHASE_CONTACTS)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_RESOLVER);
        bCheckContacts(sim);
    }
    if (sim->jointCount) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_JOINTS);
        bCheckJoints(sim);
    }
    {
        TBSimPhaseTimer timer(sim, BSIMWATCH_DETECTION);
        if (contacts)
            bAddNewContacts(sim);
        else
            bResolveNewContacts(sim);
    }
    if (!flag(BSIMSTEP_NOACTORCOUPLING)) {
        TBSimPhaseTimer timer(sim, BSIMWATCH_ACTOR);
        bSimulationActorUpdates(sim, length);
    }
    // Called after every run of the impact loop, so possibly several times per sub-step.
    if (sim->postStepCallback)
        sim->postStepCallback(sim);
    if (bSimCountCollisions)
        bPrintCollisionCounts();
    return advanced;
}
