// Simulation objects of kind 1: building the system when its data arrives
// (a data-made system or rag doll, or a buoyancy volume of one shape),
// tuning it from its class, hanging its collision nodes, pulling it back
// into the node each frame and taking it down when the data goes.
#include <cmath>
#include <cstdint>
#include <utility>

#include "GameSchema/fEntityClasses.h"
#include "bCollision/bCollisionSpace.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bBuoyancy.h"
#include "bCollision/bSimulation/bCollisionGeometry.h"
#include "bCollision/bSimulation/bFastConstraint.h"
#include "bCollision/bSimulation/bJoint.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFEnvironmentVars.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "feCore/fSystemVars.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frCollisionNodes.h"

namespace {

// Creation flags every system object starts from: bodies tied to actor
// nodes get their coupling flag, and an ownerless system goes with its
// simulation.
constexpr uint32_t FSYSTEM_BASEFLAGS = BSYSTEMFLAG_STOREDRATE | BSYSTEMFLAG_DELETEWITHSIMULATION;
// The first three method options, cleared on asking.
constexpr unsigned FSYSTEM_METHODOPTIONS = 7;
// What the fluid's linear drag is per unit of the class's viscosity factor.
constexpr float FBUOYANCY_VISCOSITY = 0.001005f;
// Bounds refresh modes of the collision space, passed as the pointer's value.
constexpr uintptr_t FSYSTEM_GROUPBOUNDS = 3;
constexpr uintptr_t FSYSTEM_NODEBOUNDS = 7;

// Every shape a buoyancy class gives the fluid, in one record.
union TFBuoyancyShape {
    _TBCollisionPlane plane;
    _TBCollisionSphere sphere;
    _TBCollisionCylinder cylinder;
    _TBCollisionBox box;
    _TBCollisionCapsule capsule;
    _TBCollisionCone cone;
};

// The system flags the class's body mode adds.
uint32_t fBodyModeFlags(int mode)
{
    switch (mode) {
    case 1: return BSYSTEMFLAG_ADJACENTAPART;
    case 2: return BSYSTEMFLAG_NOSELFCOLLISION;
    case 3: return BSYSTEMFLAG_NOSAMEKIND;
    case 4: return BSYSTEMFLAG_NOCOLLISION;
    default: return 0;
    }
}

// A round buoyancy shape's base at the origin, upright.
template <class Record>
void fUprightAtOrigin(Record* record, float radius)
{
    bmVectorSet(record->base, 0.0f, 0.0f, 0.0f, 1.0f);
    bmQuatCopy(record->orientation, bIdentityQuaternion);
    record->radius = radius;
}

// Fills the fluid's shape from a buoyancy shape class; the body kind, or
// the count of kinds for a class that gives none.
EBBodyType fBuoyancyShape(const CECSimSystem* c, TFBuoyancyShape* shape)
{
    switch (int(c->fId)) {
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYPLANE: {
        const auto* plane = static_cast<const CECSimSystemBuoyancyPlane*>(c);
        shape->plane = {{plane->fNormalX, plane->fNormalY, plane->fNormalZ}, 0.0f};
        return BBODYTYPE_PLANE;
    }
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYSPHERE:
        bmVectorSet(shape->sphere.centre, 0.0f, 0.0f, 0.0f, 1.0f);
        shape->sphere.radius = static_cast<const CECSimSystemBuoyancySphere*>(c)->fRadius;
        return BBODYTYPE_SPHERE;
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYCYLINDER: {
        const auto* cls = static_cast<const CECSimSystemBuoyancyCylinder*>(c);
        fUprightAtOrigin(&shape->cylinder, cls->fRadius);
        shape->cylinder.height = cls->fLength;
        return BBODYTYPE_CYLINDER;
    }
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYBOX: {
        const auto* box = static_cast<const CECSimSystemBuoyancyBox*>(c);
        bmVectorSet(shape->box.centre, 0.0f, 0.0f, 0.0f, 1.0f);
        bmQuatCopy(shape->box.orientation, bIdentityQuaternion);
        bmVectorSet(shape->box.halfExtents, box->fSize[0] / 2, box->fSize[1] / 2, box->fSize[2] / 2, 1.0f);
        return BBODYTYPE_BOX;
    }
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYCAPSULE: {
        const auto* cls = static_cast<const CECSimSystemBuoyancyCapsule*>(c);
        fUprightAtOrigin(&shape->capsule, cls->fRadius);
        shape->capsule.length = cls->fLength;
        return BBODYTYPE_CAPSULE;
    }
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYCONE: {
        const auto* cls = static_cast<const CECSimSystemBuoyancyCone*>(c);
        fUprightAtOrigin(&shape->cone, cls->fRadius);
        shape->cone.height = cls->fLength;
        return BBODYTYPE_CONE;
    }
    case FENTITYCLASSID_SIMSYSTEMBUOYANCYMESH: return BBODYTYPE_MESH;
    default: return EBBodyType(BBODYTYPE_COUNT);
    }
}

// Whether the node's chain of parents reaches the object before any
// collision node, simulation node or system object.
bool fHangsUnder(const CFWorldNode* node, const CFWorldNode* object)
{
    for (const CFWorldNode* up = node->fParent; up; up = up->fParent) {
        if (up == object)
            return true;
        if (up->fType == FWORLDNODETYPE_COLLISIONNODE || up->fType == FWORLDNODETYPE_SIMULATION)
            return false;
        if (up->fType == FWORLDNODETYPE_SIMULATIONOBJECT &&
            static_cast<const CFWorldNodeSimulationObject*>(up)->fKind == FSIMOBJKIND_SYSTEM)
            return false;
    }
    return false;
}

bool fInSpace(const _TBCollisionNode* node) { return node && node->space; }

// The system of a ring entry that is a system object holding one, or null.
_TBSimulationSystem* fSystemOfEntry(CFWorldNode* node)
{
    auto* object = static_cast<CFWorldNodeSimulationObject*>(node);
    return object->fKind == FSIMOBJKIND_SYSTEM ? object->fGetSystem() : nullptr;
}

// Calls the operation on each node of the sector's ring of the type.
template <class Operation>
void fEachOfType(CFWorldSector* sector, int type, Operation operation)
{
    CFWorldNode* const first = sector ? sector->fTypeRings[type] : nullptr;
    for (CFWorldNode* node = first; node;) {
        CFWorldNode* const next = node->fNextOfType;
        if (!operation(node))
            return;
        node = next == first ? nullptr : next;
    }
}

// The system's tunables, set for one build and put back whatever happens.
class TFSystemTunables {
public:
    explicit TFSystemTunables(float jointSize)
        : fJointSize(bJointSize), fAnimType(bSimSystemDefaultAnimType)
    {
        if (jointSize != 0.0f)
            bJointSize = jointSize;
    }
    ~TFSystemTunables()
    {
        bJointSize = fJointSize;
        bSimSystemDefaultAnimType = fAnimType;
    }
    TFSystemTunables(const TFSystemTunables&) = delete;
    TFSystemTunables& operator=(const TFSystemTunables&) = delete;

private:
    float fJointSize;
    EBSimulationSystemAnimType fAnimType;
};

}   // namespace

int CFWorldNodeSimulationObject::LoadSystem(_TBPackageIndex*)
{
    if (!fSystemClass || fGetSystem())
        return 1;
    const auto* c = static_cast<const CECSimSystem*>(fSystemClass);
    // What the system is built from has not arrived (a client that may load
    // from any package is offered each package in turn, and the data's own
    // one may come later): the object stays unloaded, to try again with the
    // next package rather than never.
    const bool fromData = c->fId == FENTITYCLASSID_SIMSYSTEM || c->fId == FENTITYCLASSID_SIMSYSTEMRAGDOLL;
    const CFResource* input = fSystemSource();
    if ((fromData || input) && !(input && input->fResource))
        return 0;
    CFWorldNode* simulationNode = fParent;
    while (simulationNode && simulationNode->fType != FWORLDNODETYPE_SIMULATION)
        simulationNode = simulationNode->fParent;
    uint32_t flags = FSYSTEM_BASEFLAGS | fBodyModeFlags(c->fBodyMode) | (c->fJointFlag ? uint32_t(BSYSTEMFLAG_RIGIDLINKS) : 0u);
    if (feEnvVarInt(FSYSVAR_SIMSHAPES_STR, FSYSVAR_SIMSHAPES_SHORTSTR, FSYSVAR_SIMSHAPES_VAL))
        flags |= BSYSTEMFLAG_RENDERSHAPES;
    const TFSystemTunables tunables(c->fJointSize);
    fCollisionParent = frClassCollisionNodeRoot(fGetWorld(), c->fCollisionNode);

    _TBSimulationSystem* system = nullptr;
    if (fromData)
        system = fBuildDataSystem(c, flags);
    else
        system = fBuildBuoyancy(c);
    // No system (a class outside the table, data of a kind the creator
    // refuses): nothing more is done until the next load.
    if (!system)
        return 1;

    bcSystemSetJointSpringFactors(system, c->fSpringFactor2, c->fSpringFactor1, c->fSpringFactor3, c->fSpringFactor1,
                                  c->fSpringFactor3, c->fSpringFactor1);
    system->userData = static_cast<CFWorldNode*>(this);
    fBody = system;
    fSwitchSimulation(simulationNode);
    CFWorldNode* const attachTo = c->fAttachTo.node;
    if (attachTo && attachTo->fType == FWORLDNODETYPE_SIMULATIONOBJECT)
        if (_TBBody* body = static_cast<CFWorldNodeSimulationObject*>(attachTo)->GetMainBody())
            bcSystemAttachToBody(system, body, nullptr, nullptr);
    if (c->fFastSolver)
        bcSystemSetupFastConstraintSolver(system, 1);
    else if (system->solver)
        bFastConstraintInitConstraintMatrix(system->solver);
    if (c->fStartsAsleep)
        bcSystemDisable(system, 0, 0);
    if (c->fJointFriction != 0.0f)
        bcSystemSetJointFriction(system, c->fJointFriction);
    fMainBody = &system->rootBody;
    fHangSystemNodes(system);
    return 1;
}

_TBSimulationSystem* CFWorldNodeSimulationObject::fBuildDataSystem(const CECSimSystem* c, uint32_t flags)
{
    auto* data = static_cast<_TBSimulationData*>(fSystemData->fResource);
    const uint32_t torso = BSYSTEMFLAG_TORSOINSIM, bodies = BSYSTEMFLAG_BODIESINSIM;
    flags |= BSYSTEMFLAG_KEEPJOINTS | (c->fTorsoStandsIn ? torso : bodies) | (c->fBodiesInSimulation ? bodies : torso);
    bSimSystemDefaultAnimType = EBSimulationSystemAnimType(c->fAnimationKind);
    const float scale = c->fScaleWithNode && fTransform ? fTransform->fScale[0] : 1.0f;
    _TBActorInstance* const actor = fActorResource ? fActorResource->fInstance : nullptr;
    _TBSimulationSystem* system =
        bcSystemCreate(nullptr, data, int(flags), c->fMassScale, actor, c->fMaterial, nullptr, scale);
    if (!system) {
        bkPrintf("CFWorldNodeSimulationObject::LoadSystem: '%s' made no system from its data\n", fName);
        return nullptr;
    }
    fPlaceSystem(system);
    if (c->fId == FENTITYCLASSID_SIMSYSTEMRAGDOLL) {
        const auto* doll = static_cast<const CECSimSystemRagDoll*>(c);
        const TBVector centre = {doll->fTorsoX * scale, doll->fTorsoY * scale, doll->fTorsoZ * scale, 1.0f};
        bcSystemReplaceTorso(system, doll->fTorsoRadius * scale, doll->fTorsoLength * scale, centre);
    }

    const std::pair<uint8_t, uint32_t> flagBytes[] = {
        {c->fNeverSleeps, BBODYFLAG_NODISABLE}, {c->fBodyFlag100, BBODYFLAG_NOGRAVITY},
        {c->fBodyFlag100000, BBODYFLAG_FROZEN}, {c->fNoRotation, BBODYFLAG_NOROTATION},
        {c->fBodyFlag40000, BBODYFLAG_NODEFLAG1}};
    uint32_t bodyFlags = 0;
    for (const auto& [on, bit] : flagBytes)
        if (on)
            bodyFlags |= bit;
    // A class that is not dynamic clears the dynamic bit with the rest.
    const uint32_t mask = bodyFlags | (c->fDynamic ? 0u : uint32_t(BBODYFLAG_MOVING));
    float inertiaScale[4] = {c->fInertiaScale, c->fInertiaScale, c->fInertiaScale, 1.0f};
    const auto tune = [&](_TBBody* body) {
        bcBodySetFlags(body, mask, bodyFlags);
        if (c->fGravityScale != 1.0f)
            body->gravityScale = c->fGravityScale;
        if (c->fInertiaScale != 1.0f)
            bcBodyScaleMomentOfInertia(body, inertiaScale);
        fApplyCollisionGroups(body);
    };
    for (int i = 0; i < system->bodyCount; i++) {
        _TBBody* body = system->bodies[i];
        if (!body)
            continue;
        tune(body);
        if (c->fClearMethodOptions)
            bcBodySetMethodFlags(body, FSYSTEM_METHODOPTIONS, 0);
        if (c->fIsotropicInertia)
            frMakeInertiaIsotropic(body);
    }
    if (_TBBody* torso = system->torsoBody) {
        tune(torso);
        if (c->fTorsoOffset[0] != 0.0f || c->fTorsoOffset[1] != 0.0f || c->fTorsoOffset[2] != 0.0f) {
            float offset[4] = {c->fTorsoOffset[0], c->fTorsoOffset[1], c->fTorsoOffset[2], 1.0f};
            bcBodyOffsetCollision(torso, offset, 0, EBBodySpaceRefType(0));
        }
    }
    if (c->fAnimBodyMassMultiplier != 1.0f)
        bcSystemSetAnimBodyMassMultiplier(system, c->fAnimBodyMassMultiplier);
    return system;
}

_TBSimulationSystem* CFWorldNodeSimulationObject::fBuildBuoyancy(const CECSimSystem* c)
{
    TFBuoyancyShape shape{};
    const EBBodyType kind = fBuoyancyShape(c, &shape);
    void* primitive = &shape;
    if (kind == BBODYTYPE_MESH)
        primitive = fCollisionResource ? fCollisionResource->fResource : nullptr;
    if (kind == BBODYTYPE_COUNT || !primitive) {
        bkPrintf("CFWorldNodeSimulationObject::LoadSystem: '%s' has a system class of id %d, which builds nothing\n",
                 fName, int(c->fId));
        return nullptr;
    }
    const auto* fluid = static_cast<const CECSimSystemBuoyancy*>(c);
    const float worldScale = fSector && fSector->fWorld ? fSector->fWorld->fWorldScale : 1.0f;
    // A scale of 0 or less would divide by nothing or turn the fluid inside out.
    const float s = worldScale > 0.0f ? worldScale : 1.0f;
    _TBSimulationSystem* system = bcBuoyancyCreate(
        nullptr, kind, primitive, fluid->fFluidLevel, fluid->fArea, fluid->fFluidDensity / (s * s * s),
        fluid->fViscosity * FBUOYANCY_VISCOSITY / s, fluid->fQuadraticDrag, BBUOYANCY_FIXEDSURFACE, nullptr);
    // The fluid is made about the origin: it is placed where its node stands.
    if (system)
        fPlaceSystem(system);
    return system;
}

void CFWorldNodeSimulationObject::fPlaceSystem(_TBSimulationSystem* system)
{
    if (!fTransform)
        return;
    bcSystemSetPosition(system, fTransform->fPosition, BSYSTEMPOS_ORIGIN, 0, 0);
    bcSystemSetOrientation(system, fTransform->fOrientation, BSYSTEMPOS_ORIGIN, 0);
}

void CFWorldNodeSimulationObject::fHangSystemNodes(_TBSimulationSystem* system)
{
    _TBCollisionNode* const systemNode = fInSpace(system->systemNode) ? system->systemNode : nullptr;
    if (systemNode) {
        fEachOfType(fSector, FWORLDNODETYPE_COLLISIONNODE, [&](CFWorldNode* node) {
            _TBCollisionNode* root = frCollisionNodeRoot(node);
            if (root && fHangsUnder(node, this))
                bcCollisionNodeMove(root, systemNode);
            return true;
        });
        // The walk ends at the first entry that is not a system object holding a system.
        fEachOfType(fSector, FWORLDNODETYPE_SIMULATIONOBJECT, [&](CFWorldNode* node) {
            _TBSimulationSystem* other = fSystemOfEntry(node);
            if (!other)
                return false;
            if (node != this && fInSpace(other->systemNode) && fHangsUnder(node, this))
                bcCollisionNodeMove(other->systemNode, systemNode);
            return true;
        });
    }
    _TBBody* const torso = system->torsoBody;
    _TBCollisionNode* const torsoNode = torso && fInSpace(torso->collisionNode) ? torso->collisionNode : nullptr;
    _TBCollisionNode* const own = systemNode ? systemNode : torsoNode;
    if (own) {
        _TBCollisionNode* parent = fCollisionParent;
        for (CFWorldNode* up = fParent; up && !parent && up->fType != FWORLDNODETYPE_SIMULATION; up = up->fParent) {
            if (up->fType == FWORLDNODETYPE_COLLISIONNODE)
                parent = frCollisionNodeRoot(up);
            else if (up->fType == FWORLDNODETYPE_SIMULATIONOBJECT)
                if (_TBSimulationSystem* above = fSystemOfEntry(up); above && fInSpace(above->systemNode))
                    parent = above->systemNode;
        }
        if (parent)
            bcCollisionNodeMove(own, parent);
    }
    if (systemNode) {
        for (_TBCollisionNode* group : {system->simulatedNode, system->animatedNode})
            if (fInSpace(group))
                bCollisionNodeAutoUpdate(group->space, group, reinterpret_cast<void*>(FSYSTEM_GROUPBOUNDS));
        bCollisionNodeAutoUpdate(systemNode->space, systemNode, reinterpret_cast<void*>(FSYSTEM_NODEBOUNDS));
    } else if (torsoNode) {
        bCollisionNodeAutoUpdate(torsoNode->space, torsoNode, reinterpret_cast<void*>(FSYSTEM_NODEBOUNDS));
    }
}

void CFWorldNodeSimulationObject::fPostSimulationSystem()
{
    _TBSimulationSystem* const system = fGetSystem();
    if (!system || !fNextTransform)
        return;
    if (system->animType != BSYSTEMANIM_FOLLOW && system->actor) {
        fNextTransform->SetPosition(system->actor->position);
        fNextTransform->SetOrientation(system->actor->orientation);
        if (fTransform && (fTransform->fFlags & FTRANSFORM_TELEPORTED)) {
            fTransform->SetPosition(system->actor->position);
            fTransform->SetOrientation(system->actor->orientation);
        }
    }
    const _TBBody* const torso = system->torsoBody;
    TBVector centre;
    float radius = 0.0f;
    if (!(system->flags & BSYSTEMFLAG_TORSOINSIM) || !torso) {
        if (!system->systemNode)
            return;
        bmVectorCopy(centre, system->systemNode->endPosition);
        radius = system->systemNode->radius;
    } else {
        bmVectorCopy(centre, torso->position);
        radius = torso->geometry ? torso->geometry->radius : 0.0f;
    }
    TBVector relative;
    bmVectorSub(relative, centre, fNextTransform->fPosition);
    TBVector local;
    bmQuatInvRotateVector2(local, fNextTransform->fOrientation, relative);
    bmVectorSet(fBounds.min, local[0] - radius, local[1] - radius, local[2] - radius, 1.0f);
    bmVectorSet(fBounds.max, local[0] + radius, local[1] + radius, local[2] + radius, 1.0f);
}

void CFWorldNodeSimulationObject::fUnloadSystem()
{
    _TBSimulationSystem* const system = fGetSystem();
    if (!system)
        return;
    if (fCurrentSimulationNode)
        fLeaveSimulation();
    bcSystemDelete(system);
    fBody = nullptr;
    fMainBody = nullptr;
}
