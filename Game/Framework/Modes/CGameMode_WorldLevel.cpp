// What the level's characters ask of their world: the hint camera, the
// simulations' sub-step and the ghostly objects of a playable ghost.
#include "Cameras/CCameraManager.h"
#include "Cameras/FP_CCollisionSystem.h"
#include "Cameras/FP_CCameraManager.h"
#include "Cameras/FP_CHintCamera.h"
#include "Framework/Nodes/CMoxaPuzzle.h"
#include "Framework/Props/CPropCharacter.h"
#include "Framework/Managers/CCharacterManager.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "Props/EnergyFountain.h"
#include "Props/CElectrifiedTimedCollectibleManager.h"
#include "Props/CPropEnergyFountain.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"

// Makes a hint camera on demand, changes the physics sub-step and switches ghost-only objects on
// or off. The camera is made once and kept in the world's members, so a later call with another
// target changes nothing. Its collision system and camera manager are made first because its
// constructor takes both. The other two methods walk the sectors at the moment of the call and
// record nothing in the world, so anything added to a sector afterwards keeps its own settings
// until the next call.
void CGameMode_World::CreateHintCamera(FP_CCameraLookAtInfo* lookAt)
{
    if (m_pHintCamera)
        return;
    m_pCollisionSystem = new ("File", 0, BALLOC_GAME) FP_CCollisionSystem;
    m_pHintCameraManager = new ("File", 0, BALLOC_GAME) FP_CCameraManager;
    m_pHintCamera = new ("File", 0, BALLOC_GAME) FP_CHintCamera(m_pHintCameraManager, lookAt, m_pCollisionSystem);
    // The camera joins two managers: here it becomes the game's view with a cut, and below it is
    // the default of its own manager. Without a game mode or its camera manager only the second
    // happens.
    if (CMode_Game* game = CMode_Game::Get(); game && game->m_pCameraManager) {
        game->m_pCameraManager->AddCamera(m_pHintCamera);
        game->m_pCameraManager->PushCamera(m_pHintCamera, CAMERATRANSITION_CUT, 0.0f, 0, nullptr, 0.6f);
    }
    m_pHintCameraManager->SetDefaultCamera(m_pHintCamera);
    s_pHintCam = m_pHintCamera;
}

// Setting the method sets every constant of the simulation anew: only the
// sub-step and what follows from it change here, the rest is put back.
void CGameMode_World::SetSubStepForAllSimulations(float step)
{
    for (int i = 0; i < fSectorCount; i++) {
        // An empty ring gives null, which the cast passes on, and the sector is skipped.
        auto* node = dynamic_cast<CFWorldNodeSimulation*>(fSectors[i]->fTypeRings[FWORLDNODETYPE_SIMULATION]);
        if (!node || !node->fHasSimulation())
            continue;
        _TBSimulation& simulation = node->fSimulation;
        const _TBSimulation kept = simulation;
        bcSimulationSetMethod(&simulation, BSIMMETHOD_PENALTY, kept.worldScale, kept.methodParameter, 0.0f, step);
        if (simulation.subStepLength != step)
            continue;   // a step that is not positive and finite changed nothing
        // These must be read before the copy goes back, since the copy overwrites them with the
        // old values. The one damping value then serves contact damping, contact friction and
        // joint damping alike.
        const float velocityDeadZone = simulation.velocityDeadZone;
        const float damping = simulation.contactDamping;
        const float subStepIncrement = simulation.subStepIncrement;
        simulation = kept;
        simulation.velocityDeadZone = velocityDeadZone;
        simulation.contactDamping = simulation.contactFriction = simulation.jointDamping = damping;
        simulation.subStepLength = simulation.minSubStepLength = step;
        simulation.subStepIncrement = subStepIncrement;
    }
}

// Puzzles are switched whoever is being played, fountains only while the current character has the
// ghost's class. Passing 0 after the player has changed to another character therefore leaves the
// fountains as they were.
void CGameMode_World::ActivateGhostlyObjects(int activate)
{
    const CPropCharacter* current = CCharacterManager::CurrentCharacter();
    const bool ghost = current && current->fEntityClass && current->fEntityClass->HasClass(FENTITYCLASSID_DORRAN);
    for (int i = 0; i < fSectorCount; i++) {
        CFWorldSector* sector = fSectors[i];
        sector->fWalkType(FWORLDNODETYPE_REFPOINT, [activate](CFWorldNode* node) {
            if (node->fFirstChild && node->fEntityClass && node->fEntityClass->HasClass(FENTITYCLASSID_MOXAPUZZLE))
                if (auto* puzzle = dynamic_cast<CMoxaPuzzle*>(node))
                    puzzle->ActivateGhostlyObjects(activate);
        });
        if (!ghost)
            continue;
        sector->fWalkType(FWORLDNODETYPE_SIMULATIONOBJECT, [activate](CFWorldNode* node) {
            CFEntityClass* entityClass = node->fEntityClass;
            if (!entityClass || !entityClass->HasClass(FENTITYCLASSID_ENERGYFOUNTAIN) ||
                !EnergyFountainForGhosts(entityClass))
                return;
            auto* fountain = dynamic_cast<CPropEnergyFountain*>(node);
            if (!fountain)
                return;
            fountain->EnableNode(activate);
            fountain->ShowNode(activate);
            // Out of the collision space since its fix-up: the orange ghost must reach it to charge.
            if (_TBBody* body = fountain->GetMainBody())
                bcBodySetFlags(body, BBODYFLAG_NOCOLLISION, activate ? 0u : uint32_t(BBODYFLAG_NOCOLLISION));
        });
    }
}
