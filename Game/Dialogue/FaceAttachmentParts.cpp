/*
 * Ties a face part to its wearer and undoes it again: attaching makes it follow an actor node, and
 * taking the lighting makes it share the wearer's rig. FPROP_OWNRIG links the two lighting
 * helpers: when it is clear the rig is borrowed, so it is dropped and not freed.
 */
#include "Dialogue/FaceAttachmentParts.h"

#include "Framework/Props/CPropAttachment.h"
#include "Framework/Props/CPropCharacter.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "frRuntime/frLightingRig.h"

namespace {

// The node flag of a face part.
constexpr uint32_t kFacePartNodeFlag = 0x20000000;

}   // namespace

void FacePartPrepare(CPropAttachment* part)
{
    if (!part)
        return;
    part->fFlags |= kFacePartNodeFlag;
    // A part moves with its wearer: one read without a placement, or placed
    // as still (a still node never ends its update), could not follow him.
    if (!part->GetSafeTransform() || (part->fFlags & FWORLDNODE_STATIC)) {
        // The static flag is cleared before InitNode, so that the node is set up as one that
        // moves.
        part->fFlags &= ~FWORLDNODE_STATIC;
        part->InitNode();
        // The actor drew where the transform it was given at load stood: it follows the new one.
        if (part->fActorResource)
            part->fActorResource->SetTransform(part->GetSafeTransform());
    }
    if (part->fActorResource)
        part->fActorResource->fActorFlags |= FACTOR_NODESDIRTYALWAYS | FACTOR_POSITIONDIRTYALWAYS;
}

void FacePartAttach(CPropAttachment* part, CPropCharacter* wearer, unsigned int nodeCrc)
{
    if (!part || !wearer)
        return;
    part->MakeAttachment(wearer, nodeCrc, FATTACHMENT_MATRIX);
    part->ReattachNode(wearer, nullptr);
}

void FacePartDetach(CPropAttachment* part)
{
    if (part)
        part->BreakAttachment();
}

void FacePartTakeLighting(CPropAttachment* part, const CPropCharacter* wearer, bool ownerLit)
{
    if (!part || !wearer)
        return;
    // The part's own rig is freed before its pointer is overwritten, or it would leak. Clearing
    // the flag marks the rig taken below as borrowed, which is what FacePartReleaseLighting tests.
    if (part->fPropFlags & FPROP_OWNRIG) {
        DeleteLightingRig(part->fLightingRig);
        part->fPropFlags &= ~FPROP_OWNRIG;
    }
    part->fLightCount = wearer->fLightCount;
    part->fLightingRig = wearer->fLightingRig;
    // Just the FPROP_LIT bit is copied from the wearer; the part's other flags stay.
    if (ownerLit)
        part->fPropFlags = (part->fPropFlags & ~FPROP_LIT) | (wearer->fPropFlags & FPROP_LIT);
}

void FacePartReleaseLighting(CPropAttachment* part)
{
    if (part && !(part->fPropFlags & FPROP_OWNRIG))
        part->fLightingRig = nullptr;
}

void FacePartReturn(CPropAttachment* part, CFWorldNode* manager)
{
    FacePartDetach(part);
    FacePartReleaseLighting(part);
    // A part that already has the manager's parent, or whose manager is in no sector, keeps its
    // place in the tree.
    if (part && manager && manager->fSector && part->fParent != manager->fParent)
        part->ReattachNode(nullptr, manager);
}

void FacePartSetMesh(CPropAttachment* part, const char* mesh)
{
    if (part && part->fActorResource)
        part->fActorResource->SetMesh(bkStringLwrCRC(mesh, 0), part->fActorResource->fCurrentLevel);
}

void FacePartSetHidden(CPropAttachment* part, bool hidden)
{
    if (!part || !part->fActorResource)
        return;
    if (hidden)
        part->fActorResource->fActorFlags |= FACTOR_HIDDEN;
    else
        part->fActorResource->fActorFlags &= ~FACTOR_HIDDEN;
}

bool FacePartHidden(const CPropAttachment* part)
{
    return !part || !part->fActorResource || (part->fActorResource->fActorFlags & FACTOR_HIDDEN);
}
