// The dot fountain's action: a burst of dots from a node, falling in a
// simulation, that settle into the rooms they land in.
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "Props/CMundotFountainManager.h"
#include "frRuntime/CFWorldNodeSimulation.h"

namespace {

constexpr float kFountainSpeed = 600.0f;

}   // namespace

void StartMundotFountain(CFStartMundotFountain* parms)
{
    const float* source = ScriptNodePosition(parms->fSource.node);
    auto* simulationNode = ScriptNode<CFWorldNodeSimulation>(parms->fSimulation);
    // A simulation named but not found is a missing node; naming none lets the manager refuse.
    if (!source || (parms->fSimulation.crc && !simulationNode))
        return;
    CGameMode_World* world = CGameMode_World::Current();
    CMundotFountainManager* fountains = world ? world->m_pMundotFountainManager : nullptr;
    if (!fountains)
        return;
    float position[4] = {source[0], source[1], source[2], 1.0f};
    fountains->AddFountain(simulationNode ? &simulationNode->fSimulation : nullptr, parms->fDots, position,
                           parms->fVelocity, kFountainSpeed);
}
