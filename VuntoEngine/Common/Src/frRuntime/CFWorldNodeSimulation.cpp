// The simulation node: its record, its step, its copies.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "bKernel/bDebug.h"
#include "feCore/CFSystem.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

namespace {

constexpr int FSIMCREATE_BASE = 0x400;
constexpr int FSIMCREATE_METHOD5 = 0x800;
constexpr int FSIMCREATE_PAIRS0 = 0x40;
constexpr int FSIMCREATE_PAIRS1 = 0x80;
constexpr int FSIMCREATE_FLAG10 = 0x10;
constexpr int FSIMCREATE_FLAG20 = 0x20;
// Added by ParseNode unless FLAG10 and FLAG20 are both set.
constexpr int FSIMCREATE_DEFAULTS = 0x04 | 0x08;
constexpr uint32_t FSIMSOLVER_FLAG10 = 0x10;
constexpr uint32_t FSIMSTEP_UNSCALED = 0x200000;
constexpr int FSIM_ROWSPERJOINT = 6;
constexpr int FSIM_MINROWS = 10;
// Sub-steps per second when the record gives none that can be used.
constexpr float FSIM_DEFAULT_SUBSTEPS = 240.0f;
// What a copy's simulation is made with.
constexpr int FSIMCOPY_CONTACTS = 100;
// In the bits above this is 0x400 + 0x80 + 0x10 + 0x04: BASE, PAIRS1, FLAG10 and the lower of the
// two DEFAULTS bits.
constexpr int FSIMCOPY_FLAGS = 0x494;
constexpr int FSIMCOPY_JOINTS = 20;
constexpr int FSIMCOPY_BODIES = 100;
constexpr float FSIMCOPY_MAXSTEP = 1.0f / 60;

}   // namespace

CFWorldNodeSimulation::CFWorldNodeSimulation() : CFWorldNode(FWORLDNODETYPE_SIMULATION, FWORLDNODESUBTYPE_DEFAULT)
{
    SetPollingFlags(0, FNODEPOLL_TESTVISIBILITY);
}

CFWorldNodeSimulation::~CFWorldNodeSimulation()
{
    if (fCreated && fSector) {
        // The simulation would delete the bodies and anchors its objects still hold.
        fReleaseObjects(fSector);
        // Objects of other sectors can be in this simulation too, since an object with no
        // simulation node above it joins the global sector's first one. The node's own sector is
        // done before the loop, so it is released even when there is no world.
        if (CFMode_World* world = fSector->fWorld)
            for (int i = 0; i < world->fSectorCount; i++)
                if (world->fSectors[i] != fSector)
                    fReleaseObjects(world->fSectors[i]);
        bcSimulationDelete(&fSimulation);
    }
    fCreated = false;
}

void CFWorldNodeSimulation::fReleaseObjects(CFWorldSector* sector)
{
    // The ring is circular and its head is null when the sector holds no simulation object, in
    // which case the loop below is not entered.
    CFWorldNode* const first = sector ? sector->fTypeRings[FWORLDNODETYPE_SIMULATIONOBJECT] : nullptr;
    CFWorldNode* node = first;
    while (node) {
        auto* object = static_cast<CFWorldNodeSimulationObject*>(node);
        // Either sign of membership is enough: the node the object recorded when it joined, or the
        // simulation its body or system is really in.
        if (object->fCurrentSimulationNode == this || object->fGetSimulation() == &fSimulation)
            object->fLeaveSimulation();
        node = node->fNextOfType;
        // Back at the head, every object has been visited once; without this test the circular
        // ring would be walked endlessly.
        if (node == first)
            break;
    }
}

// The fields are read strictly in record order into locals first, because creation needs values
// from the middle and the end of the record, and the setters can run only on a simulation that
// exists.
void CFWorldNodeSimulation::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    const float scale = world->fWorldScale;
    TBVector gravity;
    for (int axis = 0; axis < 3; axis++)
        gravity[axis] = parser.fGetNextFloat() * scale;
    gravity[3] = 1.0f;
    const float methodParameter = parser.fGetNextFloat();
    float subStepRate = parser.fGetNextFloat();
    const float minStepRate = parser.fGetNextFloat();
    const int method = parser.fGetNextInt();
    const int maxContacts = parser.fGetNextInt();
    const int pairs = parser.fGetNextInt();
    const int flag10 = parser.fGetNextInt();
    const int flag20 = parser.fGetNextInt();
    const int solverFlag = parser.fGetNextInt();
    const int maxBodies = parser.fGetNextInt();
    const int maxJoints = parser.fGetNextInt();
    const int pointsPerContact = parser.fGetNextInt();
    // Read and dropped, to bring the parser to the next field.
    parser.fGetNextFloat();
    const float maxSpeed = parser.fGetNextFloat();
    const float maxAngularSpeed = parser.fGetNextFloat();
    const float viscosity = parser.fGetNextFloat();
    const float springFactor = parser.fGetNextFloat();
    float threshold[4];
    for (float& t : threshold)
        t = parser.fGetNextFloat();
    const int restTest = parser.fGetNextInt();
    const int unscaled = parser.fGetNextInt();
    const float restTime = parser.fGetNextFloat();
    float restDistance = parser.fGetNextFloat();
    const float restAngle = parser.fGetNextFloat();
    parser.fGetNextInt();
    parser.fGetNextInt();
    const int jointsPerGroup = parser.fGetNextInt();
    int rows = parser.fGetNextInt();

    int flags = FSIMCREATE_BASE;
    if (method == BSIMMETHOD_IMPACTS)
        flags |= FSIMCREATE_METHOD5;
    // A value other than 0 or 1 sets neither pair bit.
    if (pairs == 0)
        flags |= FSIMCREATE_PAIRS0;
    else if (pairs == 1)
        flags |= FSIMCREATE_PAIRS1;
    if (flag10)
        flags |= FSIMCREATE_FLAG10;
    if (flag20)
        flags |= FSIMCREATE_FLAG20;
    // Only the two flags together keep the default bits out. With pairs 0 and just flag10 set, the
    // word becomes 0x400 + 0x40 + 0x10 + 0x0C = 0x45C.
    if ((flags & (FSIMCREATE_FLAG10 | FSIMCREATE_FLAG20)) != (FSIMCREATE_FLAG10 | FSIMCREATE_FLAG20))
        flags |= FSIMCREATE_DEFAULTS;
    // A row count below 1 asks for one worked out from the joints: six rows for each joint of a
    // group, or of the whole simulation when no group size is given. With 20 joints and no group
    // size that is 120.
    if (rows < 1) {
        // Counted wide: a damaged record's joint count would overflow the product.
        const int64_t wanted = int64_t(FSIM_ROWSPERJOINT) * (jointsPerGroup < 1 ? maxJoints : jointsPerGroup);
        rows = int(std::min<int64_t>(wanted, INT32_MAX));
        // A single joint gives 6 rows, which is raised to 10 unless FLAG10 is set.
        if (rows <= FSIM_MINROWS - 1 && !(flags & FSIMCREATE_FLAG10))
            rows = FSIM_MINROWS;
    }
    fCreated = bcSimulationCreate(&fSimulation, maxContacts, flags, nullptr, 0, pointsPerContact, maxJoints, nullptr,
                                  rows, maxBodies) != nullptr;
    // A rate of 0 would make an endless sub-step, and a minimum step rate of 0
    // would hold every frame at 0: the default rate, and no limit.
    if (!(subStepRate > 0.0f)) {
        bkPrintf("CFWorldNodeSimulation::ParseNode: '%s' has a sub-step rate of %g; %g steps a second are used\n",
                 fName, double(subStepRate), double(FSIM_DEFAULT_SUBSTEPS));
        subStepRate = FSIM_DEFAULT_SUBSTEPS;
    }
    // The record holds a rate and SimulationStep needs a length: 20 steps a second become at most
    // 0.05 seconds a frame.
    fMaxStep = minStepRate > 0.0f ? 1.0f / minStepRate : 0.0f;
    if (!fCreated) {
        bkPrintf("CFWorldNodeSimulation::ParseNode: '%s': the simulation could not be made\n", fName);
        return;
    }
    // Only these three take the world scale; the other two thresholds, the rest time and the rest
    // angle are used as read in either case.
    if (!unscaled) {
        threshold[0] *= scale;
        threshold[2] *= scale;
        restDistance *= scale;
    }
    bcSimulationSetMethod(&fSimulation, EBSimulationMethodType(method), scale, methodParameter, fMaxStep,
                          1.0f / subStepRate);
    bcSimulationSetGravity(&fSimulation, gravity);
    bcSimulationSetDisableParameters(&fSimulation, threshold[0], threshold[1], threshold[2], threshold[3], restTime,
                                     restDistance, restAngle);
    // The factor is relative to the constant the simulation already holds, so 1 leaves that
    // constant alone.
    if (springFactor != 1.0f)
        bSimulationSetContactSpringConstant(&fSimulation, springFactor * fSimulation.contactSpringConstant);
    fSimulation.stepFlags = restTest ? fSimulation.stepFlags | BSIMSTEP_RESTTEST : fSimulation.stepFlags & ~BSIMSTEP_RESTTEST;
    if (unscaled)
        fSimulation.stepFlags |= FSIMSTEP_UNSCALED;
    fSimulation.maxSpeed = maxSpeed * scale;
    fSimulation.maxAngularSpeed = maxAngularSpeed;
    fSimulation.airViscosity = viscosity;
    fSimulation.userData = this;
    // The sense is inverted: a 0 in the record sets the bit, and anything else clears it.
    fSimulation.solverFlags =
        solverFlag == 0 ? fSimulation.solverFlags | FSIMSOLVER_FLAG10 : fSimulation.solverFlags & ~FSIMSOLVER_FLAG10;
    SetPollingFlags(FNODEPOLL_POSTUPDATE, FNODEPOLL_POSTUPDATE);
}

void CFWorldNodeSimulation::SimulationStep()
{
    if (!fCreated)
        return;
    // A frame longer than the maximum step is cut and the excess is not carried over, so the
    // simulation falls behind the clock: with a limit of 0.05, a frame of 0.2 seconds advances it
    // by 0.05.
    float dt = CFSystem::deltaTSeconds;
    if (fMaxStep > 0.0f && dt > fMaxStep)
        dt = fMaxStep;
    bcSimulationStep(&fSimulation, dt, int(0x80000000), int(fSimulation.solverFlags), 0);
    // Keep the fixed sub-step clock from drifting against the frame clock.
    const double e = double(dt) * 0.01;
    // The tolerance is one hundredth of the step, about 0.00017 seconds at 60 frames a second, far
    // below a default sub-step of about 0.0042. Only rounding error is removed, never a real
    // sub-step.
    if (std::fabs(fSimulation.simulatedTime - fSimulation.requestedTime) < e)
        fSimulation.simulatedTime = fSimulation.requestedTime;
    // The simulated time may also rest one whole sub-step ahead of the requested time, so it is
    // snapped to that point in the same way.
    const double next = fSimulation.requestedTime + double(fSimulation.subStepLength);
    if (std::fabs(fSimulation.simulatedTime - next) < e)
        fSimulation.simulatedTime = next;
}

void CFWorldNodeSimulation::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* to = static_cast<CFWorldNodeSimulation*>(copy);
    // A copy that already has a simulation keeps it untouched; creating another in the same
    // storage would lose the first.
    if (to->fCreated)
        return;
    to->fCreated = bcSimulationCreate(&to->fSimulation, FSIMCOPY_CONTACTS, FSIMCOPY_FLAGS, nullptr, 0, -1,
                                      FSIMCOPY_JOINTS, nullptr, -1, FSIMCOPY_BODIES) != nullptr;
    if (!to->fCreated)
        return;
    // The owner must be the copy, not the source, as each node holds its own simulation.
    to->fSimulation.userData = to;
    CFMode_World* const world = copy->fGetWorld();
    to->fMaxStep = FSIMCOPY_MAXSTEP;
    // The method and step lengths are fixed rather than taken from the source: a full step of 1/60
    // second holds four sub-steps of 1/240. A copy outside any world uses a scale of 1.
    bcSimulationSetMethod(&to->fSimulation, BSIMMETHOD_SOLVED, world ? world->fWorldScale : 1.0f, 1.0f,
                          FSIMCOPY_MAXSTEP, 1.0f / FSIM_DEFAULT_SUBSTEPS);
    // A source whose own simulation was refused has no gravity or flags worth taking, so the copy
    // then keeps those it was created with.
    if (fCreated) {
        bcSimulationSetGravity(&to->fSimulation, fSimulation.gravity);
        to->fSimulation.stepFlags = fSimulation.stepFlags;
    }
}
