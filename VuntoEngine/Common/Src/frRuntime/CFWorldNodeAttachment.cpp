// Attachments: an advanced node following another one, or an actor node of
// a prop, through an optional offset.
#include "bKernel/bDebug.h"
#include "bMaths/bMathsMatrix.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFWorldNodeAdvanced.h"
#include "frRuntime/CFWorldNodeProp.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/frRuntime.h"

namespace {

// The transform partial attachments take the offset matrix apart in; one
// serves every node, so following allocates nothing.
CFTransform& fScratchTransform()
{
    // Built on the first call and then shared, so it still holds whatever the previous node left
    // in it. UpdateAttachment sets its flags and its matrix before reading it back.
    static CFTransform scratch(FTRANSFORM_ORIENTED);
    return scratch;
}

// Copies the parts of `from` that the attachment flags name into `to`.
void fCopyParts(CFTransform* to, const CFTransform& from, uint32_t flags)
{
    if (flags & FATTACHMENT_POSITION)
        to->SetPosition(from.fPosition);
    if (flags & FATTACHMENT_ORIENTATION)
        to->SetOrientation(from.fOrientation);
    if (flags & FATTACHMENT_SCALE)
        bmVectorCopy(to->fScale, from.fScale);
}

bool fSamePosition(const CFTransform* a, const CFTransform* b)
{
    // Exact comparison with no tolerance, on the three axes only; the fourth component is ignored.
    return a->fPosition[0] == b->fPosition[0] && a->fPosition[1] == b->fPosition[1] &&
           a->fPosition[2] == b->fPosition[2];
}

}   // namespace

void CFWorldNodeAdvanced::MakeAttachment(CFWorldNodeAdvanced* target, unsigned int actorNodeCrc, unsigned int flags)
{
    // Tested before BreakAttachment, so a refused request leaves the current attachment as it was.
    if (!target || !target->GetSafeTransform() || !fNextTransform) {
        const char* why = !target ? "no target" : !fNextTransform ? "it has no transform" : "the target has no transform";
        bkPrintf("CFWorldNodeAdvanced::MakeAttachment: '%s' cannot follow '%s': %s\n", fName, target ? target->fName : "",
                 why);
        return;
    }
    // A node has a single fNextDependant link and can sit in one target's list only, so it leaves
    // the old list before joining another.
    BreakAttachment();
    fAttachmentFlags = flags;
    fAttachedTo = target;
    fAttachmentSourceCRC = 0;
    if (actorNodeCrc &&
        (target->fType == FWORLDNODETYPE_SIMULATIONOBJECT || target->fType == FWORLDNODETYPE_PROP)) {
        // Either branch leaves the node with one reference to its source, from creation here or
        // from AddRef below, for BreakAttachment to give up.
        fAttachmentSource = new ("File", 0, FALLOC_RUNTIME)
            CFActorNodeTransform(static_cast<CFWorldNodeProp*>(target)->fActorResource, actorNodeCrc, FTRANSFORM_ORIENTED);
        fActorNodeCRC = actorNodeCrc;
    } else {
        fAttachmentSource = target->GetSafeTransform();
        fAttachmentSource->AddRef();
    }
    // Appended at the tail, so dependants stay in the order they attached.
    CFWorldNodeAdvanced** link = &target->fFirstDependant;
    while (*link)
        link = &(*link)->fNextDependant;
    *link = this;
    fNextDependant = nullptr;
}

void CFWorldNodeAdvanced::BreakAttachment()
{
    // A nonzero CRC is what makes UpdateAttachment cast the source to CFActorNodeTransform, so it
    // must not outlive that source.
    fActorNodeCRC = 0;
    if (!fAttachedTo)
        return;
    fHoldTransform(fAttachmentSource, nullptr);
    // Walks the links rather than the nodes, so removing the head needs no case of its own.
    for (CFWorldNodeAdvanced** link = &fAttachedTo->fFirstDependant; *link; link = &(*link)->fNextDependant) {
        if (*link == this) {
            *link = fNextDependant;
            break;
        }
    }
    // The offset is not touched here: it stays in force for the next attachment until
    // SetAttachmentOffset replaces it.
    fNextDependant = nullptr;
    fAttachedTo = nullptr;
}

// With a null offset UpdateAttachment copies straight from the source.
void CFWorldNodeAdvanced::SetAttachmentOffset(CFTransform* offset) { fHoldTransform(fAttachmentOffset, offset); }

// Writes the followed placement into fNextTransform. fDoEndUpdate copies that into fTransform only
// afterwards, so `committed` still holds last frame's values, which the velocity and the moved
// test below depend on.
void CFWorldNodeAdvanced::UpdateAttachment()
{
    CFTransform* const source = fAttachmentSource;
    CFTransform* const next = fNextTransform;
    CFTransform* const committed = fTransform;
    if (!source || !next || !committed)
        return;
    if (fActorNodeCRC)
        static_cast<CFActorNodeTransform*>(source)->Evaluate();
    const uint32_t flags = fAttachmentFlags;
    const bool copyScale = flags & FATTACHMENT_SCALE;
    if (const CFTransform* offset = fAttachmentOffset) {
        // The offset in the source's space: the offset first, then the source.
        TBMatrix offsetMatrix, sourceMatrix, placed;
        offset->GetMatrix(offsetMatrix);
        source->GetMatrix(sourceMatrix);
        bmMatMultiply(placed, sourceMatrix, offsetMatrix);
        const uint32_t scaled = (offset->fFlags | source->fFlags) & FTRANSFORM_SCALED;
        if (copyScale)
            committed->fFlags |= scaled;
        // Only the exact full-matrix value takes the matrix whole; other flag sets go through the
        // scratch transform so that just the named parts reach `next`.
        if (flags == FATTACHMENT_MATRIX) {
            next->SetMatrix(placed);
        } else {
            CFTransform& scratch = fScratchTransform();
            const uint32_t oriented = flags & FATTACHMENT_ORIENTATION ? uint32_t(FTRANSFORM_ORIENTED) : 0u;
            // The second argument masks both bits, so a scale or orientation flag left by the
            // previous node does not carry over.
            scratch.SetFlags((copyScale ? scaled : 0u) | oriented, FTRANSFORM_SCALED | FTRANSFORM_ORIENTED);
            scratch.SetMatrix(placed);
            fCopyParts(next, scratch, flags);
        }
    } else {
        fCopyParts(next, *source, flags);
        if (copyScale)
            committed->SetFlags(source->fFlags, FTRANSFORM_SCALED);
    }
    // The velocity the jump implies, per sixtieth of a second; none while time stands still.
    if ((flags & FATTACHMENT_POSITION) && (committed->fFlags & FTRANSFORM_MOVING) && CFSystem::deltaT60ths > 0.0f) {
        // The MOVING flag is what makes this cast valid. A step of 3 units over a deltaT60ths of 2
        // gives a velocity of 1.5.
        auto* moving = static_cast<CFMovingTransform*>(committed);
        for (int axis = 0; axis < 3; axis++)
            moving->fVelocity[axis] = (next->fPosition[axis] - committed->fPosition[axis]) / CFSystem::deltaT60ths;
    }
    if (fType == FWORLDNODETYPE_SIMULATIONOBJECT) {
        // The simulation is told only of a real change, so a follower at rest causes no call.
        const int moved = !fSamePosition(next, committed);
        const int turned = !bmVectorEqual(next->fOrientation, committed->fOrientation);
        if (moved || turned)
            static_cast<CFWorldNodeSimulationObject*>(this)->UpdatePositionInSimulation(moved, turned);
    }
}
