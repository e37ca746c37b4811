// The cutscene locator: its fix-up, registration and node factory.
#include "Dialogue/CCutsceneLocator.h"

#include <cstring>

#include "Dialogue/CCutsceneManager.h"
#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"

namespace {

// Ties a cutscene's placement in a level to the game's cutscene manager. The first fix-up pass
// copies the id, subtitle key and player flag from the entity class and then registers the node;
// other passes resolve the destination into a sector, room and position. The manager is looked up
// through the game mode at each use, because either may be absent.
CCutsceneManager* Cutscenes()
{
    CMode_Game* game = CMode_Game::Get();
    return game ? game->m_pCutsceneManager : nullptr;
}

}   // namespace

CCutsceneLocator::CCutsceneLocator() = default;

CCutsceneLocator::~CCutsceneLocator()
{
    if (CCutsceneManager* cutscenes = Cutscenes())
        cutscenes->Remove(this);
}

CFStringTableResource* CCutsceneLocator::GetStringTable() const
{
    // Only an exact class id permits the static_cast; another class, or none, gives null.
    const auto* settings = fEntityClass && fEntityClass->fId == FENTITYCLASSID_CUTSCENELOCATOR
                               ? static_cast<const CECCutsceneLocator*>(fEntityClass)
                               : nullptr;
    return settings ? dynamic_cast<CFStringTableResource*>(settings->fStringTable.client) : nullptr;
}

void CCutsceneLocator::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    const auto* settings = fEntityClass && fEntityClass->fId == FENTITYCLASSID_CUTSCENELOCATOR
                               ? static_cast<const CECCutsceneLocator*>(fEntityClass)
                               : nullptr;
    if (!settings)
        return;
    if (pass == fFirstFixupPassNumber) {
        // The id must be set before Add, which picks the record's speech file from it.
        m_id = settings->fCutsceneValue;
        bkStringNPrintf(m_stringID, sizeof m_stringID, "%s", settings->fCutsceneName);
        m_deactivatePlayer = settings->fCutsceneByte;
        if (CCutsceneManager* cutscenes = Cutscenes())
            cutscenes->Add(this);
        return;
    }
    CFWorldNode* destination = settings->fCutsceneNode.node;
    // A null node pointer falls back to a search by name CRC, which needs a non-zero CRC and a
    // world.
    if (!destination && settings->fCutsceneNode.crc && world)
        destination = world->FindNodeByCrc(settings->fCutsceneNode.crc, nullptr, 1);
    // Without a destination the fields stay cleared.
    if (!destination)
        return;
    m_pDestinationSector = destination->fSector;
    m_pDestinationRoom = destination->fRoom;
    if (const CFTransform* placed = destination->GetSafeTransform())
        bmVectorCopy(m_destinationPosition, placed->fPosition);
}

CFWorldNode* NodeFactory_CCutsceneLocator() { return new ("File", 0, BALLOC_GAME) CCutsceneLocator; }
