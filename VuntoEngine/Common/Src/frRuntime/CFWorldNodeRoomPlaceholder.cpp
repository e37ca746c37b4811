// Placeholder until rooms and portals are built: rooms with no portals.
#include "frRuntime/CFWorldNodeRoom.h"

#include <cstring>

#include "bMaths/bMathsMatrix.h"

CFWorldNodePortal::CFWorldNodePortal() : CFWorldNodeAdvanced(FWORLDNODETYPE_PORTAL, FWORLDNODESUBTYPE_DEFAULT)
{
    // With the identity here, a portal that has no linked partner carries a point to the same
    // place.
    std::memcpy(fWarpMatrix, bIdentityMatrix, sizeof fWarpMatrix);
    fClipFrustum.Setup(nullptr);
}

CFWorldNodeRoom::CFWorldNodeRoom() : CFWorldNodeAdvanced(FWORLDNODETYPE_ROOM, FWORLDNODESUBTYPE_DEFAULT) {}

// Null means that no movement crosses into another room; `portal` is left unwritten, so a caller
// may read it only after a non-null result.
CFWorldNodeRoom* CFWorldNodeRoom::TestPortals(const float*, const float*, CFWorldNodePortal**) { return nullptr; }

bool CFWorldNodeRoom::ListsSector(const CFWorldSector* sector) const
{
    for (int i = 0; i < fSectorCount && i < FROOM_MAX_SECTORS; i++)
        if (fSectors[i] == sector)
            return true;
    return false;
}
