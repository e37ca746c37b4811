// Making and deleting a simulation: its record's defaults, the one block of
// work space behind it, and the default materials.
#include <memory>
#include <new>

#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bCollision/bSimulation/bSimulationInternal.h"
#include "bCollision/bSimulation/bSystem.h"

// The table is not copied: simulations made without materials of their own all point at it, so a
// change here reaches each of them.
_TBMaterialPair bSimDefaultMaterialTable[BSIM_DEFAULTMATERIALS] = {
    {0.5f, 0.5f, 0.01f, 1.0f, 1.0f, 0.0f},  {0.1f, 0.4f, 0.04f, 1.0f, 1.0f, 0.0f},
    {0.2f, 0.3f, 0.03f, 1.0f, 1.0f, 0.0f},  {0.3f, 0.4f, 0.02f, 1.0f, 1.0f, 0.0f},
    {0.4f, 0.8f, 0.05f, 1.0f, 1.0f, 0.0f},  {0.5f, 0.5f, 0.01f, 1.0f, 1.0f, 0.0f},
    {0.6f, 0.1f, 0.0f, 1.0f, 1.0f, 0.0f},   {0.7f, 0.7f, 0.01f, 1.0f, 1.0f, 0.0f},
    {0.8f, 0.7f, 0.01f, 1.0f, 1.0f, 0.0f},  {0.9f, 0.1f, 0.0f, 1.0f, 1.0f, 0.0f},
    {1.0f, 0.5f, 0.01f, 1.0f, 1.0f, 0.0f},  {1.1f, 1.0f, 0.01f, 1.0f, 1.0f, 0.0f},
    {0.2f, 1.0f, 0.01f, 1.0f, 1.0f, 0.3f},  {0.1f, 1.0f, 0.01f, 1.0f, 1.0f, 1.0f},
    {0.1f, 1.0f, 0.01f, 100.0f, 5000.0f, 0.0f},
};

// Has as many entries as the default table and is handed out only together with it; a simulation
// given its own materials does not get this list.
const float bSimDefaultMaterialList[BSIM_DEFAULTMATERIALS] = {1000, 1000, 100, 500, 2000, 700, 920, 2400,
                                                              2500, 2500, 8000, 950, 1300, 600, 100};

// Stands in for a point count of 0 or less. It is read when a simulation is made, so a later
// change leaves existing ones as they are.
int bSimDefaultMaxPointsPerContact = 8;

// The names must stay in step with the BSIMWATCH_ values; a missing name would leave a null
// pointer at the end.
const char* const bSimStopwatchNames[BSIMWATCH_COUNT] = {
    "total step",           "cs forces",         "cs impulses",       "cs displacements",
    "collision detection",  "collision space",   "collision prim tests", "collision resolver",
    "update old contacts",  "actor update/prep", "update joints",     "soft joint forces",
    "integrate",            "disabling checking", "forces (gravity etc)", "update systems",
    "misc",
};

namespace {

// Each matrix holds rows times rows floats, so these dominate the block: 600 rows take 3 * 360000
// * 4 = 4320000 bytes, against 19200 for the eight vectors and 9600 for the four row lists.
constexpr int BSIM_MATRICES = 3;
constexpr int BSIM_VECTORS = 8;
constexpr int BSIM_ROWVECTORS = 4;

// Where the parts of the work block lie.
struct TBWorkLayout {
    // Byte offsets from the start of the block. The body sentinel has none because it lies at 0;
    // contactsAt and pairsAt are also 0 when no contacts are kept, and must not be used then.
    size_t activeAt, registerAt, jointAt, springAt, systemAt, scratchAt, collisionsAt, contactsAt, pairsAt;
    size_t matricesAt[BSIM_MATRICES], vectorsAt[BSIM_VECTORS], rowsAt[BSIM_ROWVECTORS];
    size_t size;
};

// The layout, or false when the block would pass the largest size.
bool bWorkLayout(TBWorkLayout* layout, int capacity, int points, int registerSize, bool contacts, int rows)
{
    size_t size = 0;
    // The first place taken is the body sentinel's, at offset 0, where bSetUpWork builds it and
    // bcSimulationDelete later finds the block's address.
    bool fits = bPlaceInBlock(&size, 1, sizeof(_TBBody), alignof(_TBBody)) != SIZE_MAX;
    auto place = [&](size_t* at, size_t count, size_t bytes, size_t align) {
        *at = bPlaceInBlock(&size, count, bytes, align);
        // One failed placement keeps fits false for good, so the calls below need no checks of
        // their own.
        fits = fits && *at != SIZE_MAX;
    };
    place(&layout->activeAt, 1, sizeof(_TBBody), alignof(_TBBody));
    place(&layout->registerAt, size_t(registerSize), sizeof(_TBSimulationBodyEntry), alignof(_TBSimulationBodyEntry));
    place(&layout->jointAt, 1, sizeof(_TBJoint), alignof(_TBJoint));
    place(&layout->springAt, 1, sizeof(_TBSpring), alignof(_TBSpring));
    place(&layout->systemAt, 1, sizeof(_TBSimulationSystem), alignof(_TBSimulationSystem));
    place(&layout->scratchAt, size_t(points), sizeof(_TBCollision), alignof(_TBCollision));
    place(&layout->collisionsAt, size_t(capacity), sizeof(_TBSimulationCollision), alignof(_TBSimulationCollision));
    layout->contactsAt = layout->pairsAt = 0;
    if (contacts) {
        place(&layout->contactsAt, size_t(capacity), sizeof(_TBSimulationContact), alignof(_TBSimulationContact));
        // The pair count is the capacity rounded up to even: 5 gives 6, 4 stays 4. bSetUpWork
        // constructs the same number, so both expressions must change together.
        place(&layout->pairsAt, (size_t(capacity) + 1) / 2 * 2, sizeof(_TBContactPair), alignof(_TBContactPair));
    }
    const size_t square = size_t(rows) * size_t(rows);   // rows fits 31 bits: no overflow
    // Without rows, the solver's parts are placed with a count of 0.
    for (size_t& at : layout->matricesAt)
        place(&at, rows > 0 ? square : 0, sizeof(float), alignof(float));
    for (size_t& at : layout->vectorsAt)
        place(&at, rows > 0 ? size_t(rows) : 0, sizeof(float), alignof(float));
    for (size_t& at : layout->rowsAt)
        place(&at, rows > 0 ? size_t(rows) : 0, sizeof(int32_t), alignof(int32_t));
    layout->size = size;
    return fits;
}

// The constraint rows reserved: the count given, or from the flags.
int64_t bRows(int rows, uint32_t flags, int capacity, int maxJoints)
{
    // A count from the caller wins over the flags, so an explicit 0 reserves nothing even with
    // AUTOROWS.
    if (rows >= 0)
        return rows;
    if (!(flags & BSIMCREATE_AUTOROWS))
        return 0;
    // Summed in 64 bits because six rows for each joint can pass the range of int;
    // bcSimulationCreate refuses a sum above INT32_MAX before narrowing it.
    int64_t count = 0;
    if (!(flags & BSIMCREATE_NOJOINTROWS))
        count += 6 * int64_t(maxJoints > 0 ? maxJoints : 0);
    // Two rows for each contact, or one with ONEROWPERCONTACT. With 10 joints and a capacity of
    // 256 the sum is 60 + 512 = 572, or 316 with that flag.
    if (!(flags & BSIMCREATE_NOCONTACTROWS))
        count += (flags & BSIMCREATE_ONEROWPERCONTACT) ? int64_t(capacity) : 2 * int64_t(capacity);
    return count;
}

// Only turns an offset into a typed pointer; the caller must still construct the objects there
// before they are used.
template <typename T> T* bAt(uint8_t* block, size_t offset) { return reinterpret_cast<T*>(block + offset); }

// Lays the work block out and links its sentinels and records.
void bSetUpWork(_TBSimulation* sim, uint8_t* block, const TBWorkLayout& layout, int capacity, int registerSize,
                bool contacts, int rows)
{
    // Must stay at the very start of the block, since bcSimulationDelete frees the whole block
    // through this pointer.
    sim->bodySentinel = new (block) _TBBody{};
    // An empty ring is a sentinel linked to itself, so walks stop at once and links need no null
    // checks. The other rings below start the same way.
    sim->bodySentinel->prevBody = sim->bodySentinel->nextBody = sim->bodySentinel;
    sim->activeSentinel = new (block + layout.activeAt) _TBBody{};
    sim->activeSentinel->prevActive = sim->activeSentinel->nextActive = sim->activeSentinel;
    sim->bodyRegister = bAt<_TBSimulationBodyEntry>(block, layout.registerAt);
    std::uninitialized_value_construct_n(sim->bodyRegister, registerSize);
    sim->registerSize = registerSize;
    sim->jointSentinel = new (block + layout.jointAt) _TBJoint{};
    sim->jointSentinel->prev = sim->jointSentinel->next = sim->jointSentinel;
    sim->fastSpringSentinel = new (block + layout.springAt) _TBSpring{};
    sim->fastSpringSentinel->prev = sim->fastSpringSentinel->next = sim->fastSpringSentinel;
    sim->systemSentinel = new (block + layout.systemAt) _TBSimulationSystem{};
    sim->systemSentinel->prev = sim->systemSentinel->next = sim->systemSentinel;
    sim->collisionScratch = bAt<_TBCollision>(block, layout.scratchAt);
    // Reads the count from the record, so pointsPerContact must be set before this call and equal
    // the count the layout was made with.
    std::uninitialized_value_construct_n(sim->collisionScratch, sim->pointsPerContact);
    sim->collisions = bAt<_TBSimulationCollision>(block, layout.collisionsAt);
    std::uninitialized_value_construct_n(sim->collisions, capacity);
    sim->collisionCapacity = capacity;
    if (contacts) {
        sim->contacts = bAt<_TBSimulationContact>(block, layout.contactsAt);
        std::uninitialized_value_construct_n(sim->contacts, capacity);
        // Each contact carries its own place in the array.
        for (int i = 0; i < capacity; ++i)
            sim->contacts[i].index = i;
        sim->contactPairs = bAt<_TBContactPair>(block, layout.pairsAt);
        std::uninitialized_value_construct_n(sim->contactPairs, (capacity + 1) / 2 * 2);
    }
    sim->rows = rows;
    // Without rows the solver's pointers stay as the new record had them.
    if (rows <= 0)
        return;
    for (int i = 0; i < BSIM_MATRICES; ++i) {
        sim->solverMatrices[i] = bAt<float>(block, layout.matricesAt[i]);
        // The product is taken in size_t, as in the layout, because rows squared can pass the
        // range of int.
        std::uninitialized_value_construct_n(sim->solverMatrices[i], size_t(rows) * size_t(rows));
    }
    for (int i = 0; i < BSIM_VECTORS; ++i) {
        sim->solverVectors[i] = bAt<float>(block, layout.vectorsAt[i]);
        std::uninitialized_value_construct_n(sim->solverVectors[i], rows);
    }
    for (int i = 0; i < BSIM_ROWVECTORS; ++i) {
        sim->solverRows[i] = bAt<int32_t>(block, layout.rowsAt[i]);
        std::uninitialized_value_construct_n(sim->solverRows[i], rows);
    }
}

// The values of a new simulation that no argument sets.
void bSetDefaults(_TBSimulation* sim)
{
    bmVectorSet(sim->gravity, 0.0f, -9.8f, 0.0f, 1.0f);
    sim->stepFlags = BSIMSTEP_PROFILE | BSIMSTEP_FIXED;
    sim->phaseMask = BSIMPHASE_PENETRATION | BSIMPHASE_JOINTS;
    sim->solverFlags = 8;
    // Index 0 is a real contact, so -1 marks that there is none yet.
    sim->highestContact = -1;
    sim->contactSpringConstant = sim->jointSpringConstant = 2000.0f;
    sim->contactDamping = sim->contactFriction = sim->jointDamping = 40.0f;
    // The sub-step starts at its smallest length: four make up a frame of 1/60 second and eight
    // one of 1/30. The increment is an eighth of it.
    sim->subStepLength = sim->minSubStepLength = 1.0f / 240.0f;
    sim->subStepIncrement = 1.0f / 1920.0f;
    sim->impactIterations = 4;
    sim->fastFrameTime = 1.0f / 60.0f;
    sim->slowFrameTime = 1.0f / 30.0f;
    sim->velocityDeadZone = 1e-10f;
    // These defaults put the library's own functions in the step's callbacks, so a new simulation
    // has them filled from the start.
    sim->forceCallback = bSimulationCalculateForces;
    sim->integrateCallback = bSimulationIntegrate;
    sim->penetrationResponseCallback = bSimulationSimplePenetrationResponse;
    sim->collisionResponseCallback = bSimulationSimpleCollisionResponse;
    sim->contactResponseCallback = bSimulationSimpleContactResponse;
    // The limits are kept squared, so compare them with squared lengths: 0.01 stands for a speed
    // of 0.1, 0.25 for a spin of 0.5, 25 for an acceleration of 5 and 1600 for an angular one of
    // 40.
    sim->sleepSpeedSquared = 0.01f;
    sim->sleepAngularSpeedSquared = 0.25f;
    sim->sleepAccelerationSquared = 25.0f;
    sim->sleepAngularAccelerationSquared = 1600.0f;
    sim->worldScale = 1.0f;
    // The viscosity of air in SI units; bDampBodies multiplies its force by it.
    sim->airViscosity = 1.81e-5f;
    sim->solverTolerances[0] = 1.0f;
    sim->solverTolerances[1] = 0.1f;
    sim->solverTolerances[2] = 1.0f;
    sim->minRestTime = 0.5f;
    // Squared as well: a distance of 0.1.
    sim->restDistanceSquared = 0.01f;
    sim->restOrientationTolerance = 0.1f;
    for (_TBStopwatch& watch : sim->stopwatches)
        watch.samplesPerAverage = 1;
}

// Takes a body out of a simulation that is being deleted, and deletes it
// when it was made to go with the simulation.
void bDropBody(_TBSimulation* sim, _TBBody* body, bool mayDelete)
{
    // The body leaves the simulation before it may be deleted. One with a keepCount above 0 is
    // only taken out and lives on, so callers must not touch the body afterwards without knowing
    // which happened.
    bcSimulationRemoveBody(sim, body);
    if (mayDelete && (body->flags & BBODYFLAG_DELETEWITHSIMULATION) && body->keepCount == 0)
        bcBodyDelete(body, 1);
}

}   // namespace

// Makes a simulation in the caller's record, or in a new one when sim is null. Sizes are checked
// and all memory is obtained before the record is written, so a failure returns null with the
// caller's record untouched and nothing left allocated.
_TBSimulation* bcSimulationCreate(_TBSimulation* sim, int collisionCapacity, int flags, _TBMaterialPair* materials,
                                  int materialCount, int pointsPerContact, int maxJoints, void* userData, int rows,
                                  int registerSize)
{
    if (collisionCapacity < 0 || registerSize < 0)
        return nullptr;
    uint32_t stored = uint32_t(flags);
    const int points = pointsPerContact > 0 ? pointsPerContact : bSimDefaultMaxPointsPerContact;
    const int64_t rowCount = bRows(rows, stored, collisionCapacity, maxJoints);
    const bool contacts = !(stored & BSIMCREATE_NOCONTACTS);
    TBWorkLayout layout;
    // The row count is tested first, so the narrowing to int happens only when it fits.
    if (rowCount > INT32_MAX || !bWorkLayout(&layout, collisionCapacity, points, registerSize, contacts, int(rowCount)))
        return nullptr;
    auto* block = static_cast<uint8_t*>(bSimAllocate(layout.size));
    if (!block)
        return nullptr;
    _TBCollisionSpace* space = bCollisionSpaceCreate(BCOLLSPACE_TREE);
    // Noted before sim is overwritten; afterwards a new record could not be told from the
    // caller's.
    const bool allocated = !sim;
    if (allocated && space)
        sim = static_cast<_TBSimulation*>(bSimAllocate(sizeof(_TBSimulation)));
    // Either the space or the record could not be made: what does exist is given back, the work
    // block included.
    if (!space || !sim) {
        if (space)
            bCollisionSpaceDelete(space);
        bkHeapFree(block);
        return nullptr;
    }
    // Tells bcSimulationDelete to leave the record's memory to the caller.
    if (!allocated)
        stored |= BSIMCREATE_CALLERMEMORY;
    // Clears the whole record, also one used before, so no field may be set above this line.
    new (sim) _TBSimulation{};
    bSetDefaults(sim);
    sim->creationFlags = stored;
    // Holds the count actually used, not the argument, and must be set before bSetUpWork, which
    // constructs the scratch collisions from it.
    sim->pointsPerContact = points;
    sim->jointCapacity = maxJoints;
    sim->userData = userData;
    sim->collisionSpace = space;
    bSetUpWork(sim, block, layout, collisionCapacity, registerSize, contacts, int(rowCount));
    if (materials) {
        // The caller's table is kept by pointer and not freed on deletion, so it must outlive the
        // simulation.
        sim->materials = materials;
        sim->materialCount = materialCount;
    } else {
        sim->materials = bSimDefaultMaterialTable;
        sim->densities = bSimDefaultMaterialList;
        sim->materialCount = BSIM_DEFAULTMATERIALS;
        // The pair flags describe a caller's table, so they are dropped when the default one is
        // used.
        sim->creationFlags &= ~(BSIMCREATE_ORDEREDPAIRS | BSIMCREATE_UNORDEREDPAIRS);
    }
    return sim;
}

// Takes the simulation apart in order: loose joints, the collision space, loose bodies, systems,
// then whatever the systems left in the rings. The work block goes after them because it holds the
// ring sentinels that the removals work on.
void bcSimulationDelete(_TBSimulation* sim)
{
    // The solver's current simulation outlives the step that set it.
    if (constraintSimulation == sim)
        constraintSimulation = nullptr;
    _TBJoint* joints = sim->jointSentinel;
    for (_TBJoint* joint = joints->next; joint != joints;) {
        // A system's joint is left for its system to take out below.
        if (joint->system) {
            joint = joint->next;
            continue;
        }
        // Removal hands back the following joint, which must be fetched before this one may be
        // deleted.
        _TBJoint* next = bcSimulationRemoveJoint(sim, joint);
        if (joint->flags & BJOINTFLAG_DELETEWITHSIMULATION)
            bcJointDelete(joint);
        joint = next;
    }
    bCollisionSpaceDelete(sim->collisionSpace);
    // Cleared so that the removals below cannot reach the deleted space through the record.
    sim->collisionSpace = nullptr;
    _TBBody* bodies = sim->bodySentinel;
    for (_TBBody *body = bodies->nextBody, *next; body != bodies; body = next) {
        // Read first, because bDropBody may delete the body and its links with it.
        next = body->nextBody;
        if (!body->system)
            bDropBody(sim, body, true);
    }
    _TBSimulationSystem* systems = sim->systemSentinel;
    for (_TBSimulationSystem *system = systems->next, *next; system != systems; system = next) {
        next = system->next;
        bcSimulationRemoveSystem(sim, system);
        // A system with an owner is only taken out, even when flagged; deleting it is left to the
        // owner.
        if ((system->flags & BSYSTEMFLAG_DELETEWITHSIMULATION) && !system->owner)
            bcSystemDelete(system);
    }
    // What the systems left behind must not point into the freed block.
    while (bodies->nextBody != bodies)
        bDropBody(sim, bodies->nextBody, false);
    // Takes the first joint again and again, and ends only because each removal unlinks it.
    while (joints->next != joints)
        bcSimulationRemoveJoint(sim, joints->next);
    bSimulationDeleteStickySprings(sim);
    // The body sentinel is the start of the work block, so this frees the registers, contacts and
    // solver space too.
    bkHeapFree(sim->bodySentinel);
    // A caller's record is marked as deleted instead of freed.
    if (sim->creationFlags & BSIMCREATE_CALLERMEMORY)
        sim->creationFlags |= BSIMCREATE_DELETED;
    else
        bkHeapFree(sim);
}
