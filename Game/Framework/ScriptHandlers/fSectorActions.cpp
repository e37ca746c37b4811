// The actions on sectors: visibility, preloading, a room's needed sectors
// and moving a node into another sector.
#include "Framework/ScriptHandlers/fNodeActions.h"
#include "Framework/ScriptHandlers/fScriptNodes.h"
#include "Framework/Util/MoveObjectToSector.h"
#include "GameSchema/fScriptBlocks.h"
#include "GameSchema/fScriptHandlers.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"

void SetSectorVisibility(CFSetSectorVisibility* parms)
{
    CFWorldSector* sector = parms->fSector.sector;
    if (!sector)
        return;
    const bool visible = sector->fSectorFlags & FSECTOR_VISIBLE;
    // SetVisible runs only when the sector's flag differs from the wanted state, so repeating the
    // action with 1 on a visible sector does nothing.
    if (visible != (parms->fVisible == 1))
        sector->SetVisible(parms->fVisible);
}

void MoveToSector(CFMoveToSector* parms)
{
    CFWorldNode* node = parms->fNode.node;
    CFWorldSector* sector = parms->fSector.sector;
    if (node && sector)
        MoveObjectToSector(node, sector, nullptr, node->GetSafeTransform());
}

void PreLoadSector(CFPreLoadSector*) {}

void SetSectorsForRoom(CFSetSectorsForRoom* parms)
{
    auto* room = ScriptNode<CFWorldNodeRoom>(parms->fRoom);
    if (!room)
        return;
    const TFSectorReference* given[] = {&parms->fFirstSector, &parms->fSecondSector, &parms->fThirdSector};
    int count = 0;
    // Packs the resolved sectors to the front in their given order: with the second missing, the
    // first and third fill slots 0 and 1 and the count is 2. Both arrays use the same index, since
    // count rises only in the second assignment.
    for (const TFSectorReference* reference : given)
        if (reference->sector) {
            room->fSectorCRCs[count] = reference->crc;
            room->fSectors[count++] = reference->sector;
        }
    room->fSectorCount = count;
    // Clears the slots past the count, so no sector from the room's earlier list stays behind.
    for (int i = count; i < FROOM_MAX_SECTORS; i++) {
        room->fSectorCRCs[i] = 0;
        room->fSectors[i] = nullptr;
    }
    // Entered again, the room asks for its new sectors at once.
    CFMode_World* level = ScriptLevelWorld();
    if (level && level->fCurrentRoom == room) {
        // Nulled first, so that SetCurrentRoom receives a room that is not already the current
        // one.
        level->fCurrentRoom = nullptr;
        level->SetCurrentRoom(room);
    }
}
