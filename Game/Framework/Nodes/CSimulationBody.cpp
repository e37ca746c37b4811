/*
 * Ties a physics body or system to its node through an owner record. PostLoadFixup allocates the
 * record and writes it to the userData of the body and system, LoadSystem writes it to a system
 * that loads, and FreeOwner clears those pointers before deleting it. ChangeSimulation moves the
 * body or system between simulations and flags the transforms to match. The simulation node sets
 * gravity, collision response and contact settings, and reports itself to the level's fountain
 * manager.
 */
#include "Framework/Nodes/CSimulationBody.h"

#include "Framework/Nodes/SimpleCollisionResponse.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Props/CMundotFountainManager.h"
#include "bCollision/bSimulation/bBody.h"
#include "bCollision/bSimulation/bSystem.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

namespace {

// The level world's dot-fountain manager, when the world is a level world that has one.
CMundotFountainManager* LevelFountains(CFMode_World* world)
{
    // A null world and a world of another kind both give null here, so callers need one test only.
    auto* level = dynamic_cast<CGameMode_World*>(world);
    return level ? level->m_pMundotFountainManager : nullptr;
}

}   // namespace

// Runs before the base destructor, while fGetBody and fGetSystem can still be asked for the
// pointers to clear.
CSimulationBody::~CSimulationBody() { FreeOwner(); }

void CSimulationBody::FreeOwner()
{
    if (!m_pOwner)
        return;
    // userData is cleared only if it still names this record, so a value set by other code
    // survives. It must happen before the delete, or the body would point at freed memory.
    if (_TBBody* body = fGetBody(); body && body->userData == m_pOwner)
        body->userData = nullptr;
    if (_TBSimulationSystem* system = fGetSystem(); system && system->userData == m_pOwner)
        system->userData = nullptr;
    delete m_pOwner;
    // Null makes later calls, from further shutdown passes or the destructor, return at once.
    m_pOwner = nullptr;
}

void CSimulationBody::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                              unsigned int sectorPackageCrc)
{
    CFWorldNodeSimulationObject::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // A package CRC of 0 marks a client not yet set up; one that has a package keeps it and its
    // name.
    if (fClient.GetPackageCRC() == 0) {
        fClient.SetPackageCRC(globalPackageCrc);
        fClient.SetClientName(fName);
    }
    if (!fClient.fIsRegistered() && feResourceHandler)
        feResourceHandler->RegisterClient(&fClient, world, 0);
}

void CSimulationBody::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeSimulationObject::PostLoadFixup(world, pass);
    // The m_pOwner test keeps a repeated first pass from replacing, and so leaking, the record.
    if (pass != fFirstFixupPassNumber || m_pOwner)
        return;
    m_pOwner = new ("File", 0, BALLOC_GAME) SBodyOwner{uint32_t(fKind == FSIMOBJKIND_SYSTEM ? 1 : 0), this};
    if (_TBBody* body = fGetBody())
        body->userData = m_pOwner;
    if (_TBSimulationSystem* system = fGetSystem())
        system->userData = m_pOwner;
}

void CSimulationBody::PreShutdown(int pass)
{
    CFWorldNodeSimulationObject::PreShutdown(pass);
    FreeOwner();
    if (pass == fLastShutdownPassNumber && fClient.fIsRegistered() && feResourceHandler)
        feResourceHandler->UnregisterClient(&fClient);
}

void CSimulationBody::Update()
{
    CFWorldNodeProp::Update();
    // The cast below relies on the FTRANSFORM_MOVING test, which must stay ahead of it.
    if (fGetSimulation() && fTransform && (fTransform->fFlags & FTRANSFORM_MOVING)) {
        float* spin = static_cast<CFMovingTransform*>(fTransform)->fSpin;
        spin[0] = spin[1] = spin[2] = 0.0f;
        spin[3] = 1.0f;
    }
}

void CSimulationBody::PostSimulation()
{
    const _TBBody* body = GetMainBody();
    if (body && body->simulation)
        CFWorldNodeSimulationObject::PostSimulation();
}

int CSimulationBody::LoadSystem(_TBPackageIndex* package)
{
    const int result = CFWorldNodeSimulationObject::LoadSystem(package);
    // If the system loads before the fix-up, m_pOwner is still null and PostLoadFixup fills the
    // pointer in; if it loads afterwards, this line does.
    if (_TBSimulationSystem* system = fGetSystem())
        system->userData = m_pOwner;
    return result;
}

int CSimulationBody::Load(_TBPackageIndex* package)
{
    // A nonzero result is reduced to 1, for the caller too.
    m_loaded = CFWorldNodeSimulationObject::Load(package) ? 1 : 0;
    return m_loaded;
}

void CSimulationBody::Unload()
{
    CFWorldNodeSimulationObject::Unload();
    m_loaded = 0;
}

void CSimulationBody::ChangeSimulation(_TBSimulation* simulation)
{
    _TBBody* const body = fGetBody();
    _TBSimulationSystem* const system = fGetSystem();
    _TBSimulation* const current = fGetSimulation();
    if ((!body && !system) || current == simulation)
        return;
    // A body takes precedence over a system. Removal comes before adding, so the object is not in
    // two simulations at once.
    if (current) {
        if (body)
            bcSimulationRemoveBody(current, body);
        else
            bcSimulationRemoveSystem(current, system);
    }
    if (simulation) {
        if (body)
            bcSimulationAddBody(simulation, body, nullptr, nullptr);
        else
            bcSimulationAddSystem(simulation, system, nullptr, nullptr);
    }
    const uint32_t simulated = simulation ? uint32_t(FTRANSFORM_EXTERNAL) : 0u;
    for (CFTransform* transform : {fTransform, fNextTransform})
        if (transform)
            transform->SetFlags(simulated, FTRANSFORM_EXTERNAL);
}

void CWorldNodeSimulation::ParseNode(CFMode_World* world)
{
    CFWorldNodeSimulation::ParseNode(world);
    if (!fHasSimulation())
        return;
    const float gravity[4] = {0.0f, g_GRAVITY_Y * 100.0f, 0.0f, 1.0f};
    bcSimulationSetGravity(&fSimulation, gravity);
    bcSimulationSetCollisionResponseCallback(&fSimulation, bSimulationSimpleCollisionResponseNEW);
}

void CWorldNodeSimulation::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeSimulation::PostLoadFixup(world, pass);
    // Set on one pass only; the OR leaves the other step flags as they were.
    if (pass == fFirstFixupPassNumber && fHasSimulation()) {
        fSimulation.stepFlags |= BSIMSTEP_KEEPAPPROACH;
        fSimulation.contactSpringConstant = 1000.0f;
        fSimulation.contactDamping = 30.0f;
    }
    if (CMundotFountainManager* fountains = LevelFountains(world))
        fountains->AddSimulation(this, pass);
}

void CWorldNodeSimulation::PreShutdown(int pass)
{
    // The fountain bodies still in flight here leave before the simulation goes.
    if (CMundotFountainManager* fountains = LevelFountains(fGetWorld()))
        fountains->RemoveSimulation(this);
    CFWorldNodeSimulation::PreShutdown(pass);
}

CWorldNodeSimulation::~CWorldNodeSimulation()
{
    // Covers a node destroyed without PreShutdown; after a PreShutdown the manager is simply asked
    // again.
    if (CMundotFountainManager* fountains = LevelFountains(fGetWorld()))
        fountains->RemoveSimulation(this);
}
