// Simulation objects of kind 1: the system record, pausing a system, copying
// and taking one down. Building a system from its data is in LoadSystem.
#include "GameSchema/fEntityClasses.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/bDebug.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFResource.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRuntime.h"

namespace {

// The actor of a system object is tied to the system's bodies.
constexpr uint32_t FSIMSYSTEM_ACTORFLAGS = 0x4000;
constexpr EFResourceClientType FRESOURCECLIENT_SIMULATIONDATA = EFResourceClientType(15);
constexpr int FSIMSYSTEM_NAME_SIZE = 256;

}   // namespace

void CFWorldNodeSimulationObject::fParseSystem(CFMode_World* world)
{
    // The fields are read in file order: class, group, exclusion, data name, deploy location. All
    // are consumed even when the class is refused, so the parser stands at the same place either
    // way.
    CFWorldFileParser& parser = world->fParser;
    if (fActorResource)
        fActorResource->fActorFlags |= FSIMSYSTEM_ACTORFLAGS;
    CFEntityClass* entityClass = parser.fGetNextEntityClass(1);
    // Without a system class (or with one of another family) no system is built.
    if (entityClass && entityClass->fId != FENTITYCLASSID_SIMSYSTEM &&
        !entityClass->HasParentClass(FENTITYCLASSID_SIMSYSTEM)) {
        // The refused class is released here because fSystemClass, which fDestroySystem releases,
        // never receives it.
        entityClass->Release();
        entityClass = nullptr;
    }
    fSystemClass = entityClass;
    // Only the lowest bit counts. Set this early, the flag makes the switch in LoadSystem keep the
    // new system out of any simulation.
    if (fSystemClass && (static_cast<const CECSimSystem*>(fSystemClass)->fExcludedAtStart & 1))
        fStateFlags |= FSIMOBJ_EXCLUDED;
    fCollisionGroup = parser.fGetNextHex8(0);
    fCollisionExclusion = parser.fGetNextHex8(0);
    char name[FSIMSYSTEM_NAME_SIZE];
    parser.fGetNextToken(name, sizeof name);
    fSystemDeploy = EFDeployLocation(parser.fGetNextInt());
    if (!fSystemClass) {
        bkPrintf("CFWorldNodeSimulationObject::ParseNode: '%s' names no system class; it gets no system\n", fName);
        return;
    }
    fSystemData = new ("File", 0, FALLOC_RUNTIME) CFResource(0, name, FRESOURCECLIENT_SIMULATIONDATA);
}

void CFWorldNodeSimulationObject::fDestroySystem()
{
    // The joints are told first, while the system still exists.
    fTellJoints(FRESOURCEREASON_UNLOADING);
    // The loop takes the head of the list each time, so it relies on BreakDependency removing that
    // entry.
    while (fClient.fRequirements && feResourceHandler)
        feResourceHandler->BreakDependency(&fClient, fClient.fRequirements->client);
    if (fSystemData) {
        fSystemData->Release();
        fSystemData = nullptr;
    }
    // Clearing fBody keeps later calls from reaching the deleted system.
    if (_TBSimulationSystem* system = fGetSystem()) {
        frDeleteSimulationSystem(system);
        fBody = nullptr;
    }
    if (fSystemClass) {
        fSystemClass->Release();
        fSystemClass = nullptr;
    }
}

void CFWorldNodeSimulationObject::fReplicateSystem(CFWorldNodeSimulationObject* copy)
{
    // What the copy already has is kept. The built system is not shared: the copy gets the class
    // and data, from which LoadSystem can build its own.
    if (fSystemClass && !copy->fSystemClass)
        copy->fSystemClass = frReplicateEntityClass(fSystemClass);
    copy->fSystemDeploy = fSystemDeploy;
    fClient.ReplicateResourceClient(&copy->fClient, nullptr);
    if (fSystemData && !copy->fSystemData)
        copy->fSystemData = static_cast<CFResource*>(fSystemData->ReplicateResourceClient(nullptr, nullptr));
}
