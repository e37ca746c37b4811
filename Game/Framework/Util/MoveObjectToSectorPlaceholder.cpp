// Placeholder until the playable-character work builds the move of a node into another sector.
#include "Framework/Util/MoveObjectToSectorPlaceholder.h"

#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"

void MoveObjectToSector(CFWorldNode* node, CFWorldSector* sector, CFWorldNodeRoom*, CFTransform* transform)
{
    if (!node || !sector)
        return;
    // The engine re-attaches next to a node of the sector: one without top-level nodes takes nothing yet.
    if (node->fSector != sector && sector->fFirstNode)
        node->ReattachNode(nullptr, sector->fFirstNode->fPrevSibling);
    if (!transform || !node->fNextTransform)
        return;
    node->fNextTransform->SetPosition(transform->fPosition);
    node->fNextTransform->SetOrientation(transform->fOrientation);
    node->Teleport();
}
