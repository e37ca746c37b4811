// Copies of world nodes, with their subtrees.
#include <initializer_list>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNode.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frWorldNodeInternal.h"

// Makes a copy of a world node, with its subtree if asked, and brings it to the state of a loaded
// one. ReplicateNode creates the copy, attaches it, names it, fills it, copies what lies below,
// then runs the fixups and registers the resources; that order matters, as later steps use the
// sector, name and data set earlier. It recurses into the first child, and fReplicateSiblings then
// copies the rest of that child's ring. Derived classes extend fReplicateNodeData to copy their
// own fields. Names come from a format in which %s stands for the source's name.
void frFormatNodeName(char* out, int size, const char* format, const char* name)
{
    if (size <= 0)
        return;
    int length = 0;
    const auto put = [&](char c) {
        // One byte is kept for the terminator and the excess is dropped: with size 8, "%s_copy"
        // and "Door" give "Door_co".
        if (length < size - 1)
            out[length++] = c;
    };
    // Formats are built at run time: only the one argument there is may be read.
    for (const char* at = format ? format : ""; *at; at++) {
        if (at[0] == '%' && at[1] == 's') {
            for (const char* c = name; *c; c++)
                put(*c);
            at++;
        } else if (at[0] == '%' && at[1] == '%') {
            put('%');
            at++;
        } else {
            // Other percent sequences are copied as they stand, so "%d" stays "%d" and a lone
            // percent at the end is kept.
            put(*at);
        }
    }
    out[length] = '\0';
}

// Returns null before anything is attached if there is no sector, if the copy would land in its
// own subtree, or if no node can be made. A child that cannot be copied is left out without
// failing the whole call.
CFWorldNode* CFWorldNode::ReplicateNode(CFWorldNode* relative, CFWorldSector* sector, EFWorldNodeAttach attach,
                                        const char* nameFormat, int withChildren)
{
    if (!sector)
        return nullptr;
    // A child of nothing is a top-level node.
    const bool asSibling = attach == FATTACH_SIBLING || !relative;
    // A copy of a subtree placed inside that subtree would be copied again, without end.
    if (withChildren && fIsWithin(asSibling ? (relative ? relative->fParent : nullptr) : relative, this)) {
        bkPrintf("CFWorldNode::ReplicateNode: '%s' with its children cannot be copied into its own subtree\n", fName);
        return nullptr;
    }
    CFWorldNode* copy = nullptr;
    if (fFactoryCRC)
        if (TFNodeFactory factory = frFindNodeFactory(fFactoryCRC))
            copy = factory();
    // The fallback covers a node without a factory CRC, an unregistered factory and a factory that
    // returned null.
    if (!copy && sector->fWorld)
        copy = sector->fWorld->ReturnParseNode(fType, fSubType, fName, fEntityClass);
    if (!copy)
        return nullptr;
    // Kept on the copy so that replicating it later finds the same factory.
    copy->fFactoryCRC = fFactoryCRC;
    if (asSibling)
        sector->AttachSiblingNode(copy, relative);
    else
        sector->AttachChildNode(copy, relative);

    char formatted[FWORLDNODE_FORMAT_SIZE];
    frFormatNodeName(formatted, sizeof formatted, nameFormat, fName);
    // The name goes through "%s" because it may itself contain percent signs. The CRC below is
    // taken from the stored, possibly shortened name.
    bkStringNPrintf(copy->fName, sizeof copy->fName, "%s", formatted);
    copy->fNameCRC = bkStringLwrCRC(copy->fName, 0);
    fReplicateNodeData(copy);
    // It had no class yet when it joined the sector.
    copy->fJoinClassRing();
    if (sector->fWorld)
        sector->fWorld->fAddNodeToTree(copy);

    if (withChildren) {
        if (fFirstChild)
            fFirstChild->ReplicateNode(copy, sector, FATTACH_CHILD, nameFormat, 1);
        // Only the first node of a ring copies its siblings. With children A, B and C, A brings B
        // and C, while B and C copy just what is below them. This also applies to the outermost
        // call when it starts at a first node.
        if (fParent ? fParent->fFirstChild == this : fSector && fSector->fFirstNode == this)
            fReplicateSiblings(copy, sector, nameFormat);
    }

    CFMode_World* const world = fSector ? fGetWorld() : sector->fWorld;
    // The copy catches up on the passes already run: starting from 0 with the current number at 3,
    // it gets passes 0, 1 and 2. Its children are attached by then.
    for (int pass = copy->fFixupPass; pass < fCurrentFixupPassNumber; pass++)
        copy->PostLoadFixup(world, pass);
    copy->fFixupPass = int8_t(fCurrentFixupPassNumber);
    copy->RegisterResourceClients(world, fGlobalPackageCrc(world), fSector ? fSector->fPackageNameCRC : 0);
    return copy;
}

void CFWorldNode::fReplicateSiblings(CFWorldNode* copy, CFWorldSector* sector, const char* nameFormat)
{
    // Each sibling's copy goes right after the first copy. When that lies in
    // this same ring, the walk steps over the copies made so far.
    int copies = 0;
    for (CFWorldNode* sibling = fNextSibling; sibling != this;) {
        if (sibling == copy) {
            // Steps over the first copy and the ones placed after it: with two sibling copies
            // made, that is three steps.
            for (int i = 0; i <= copies; i++)
                sibling = sibling->fNextSibling;
            continue;
        }
        // A failed copy adds no node to the ring, so counting it would make the skip above pass
        // over an original.
        if (sibling->ReplicateNode(copy, sector, FATTACH_SIBLING, nameFormat, 1))
            copies++;
        sibling = sibling->fNextSibling;
    }
}

// Name, CRC and tree links are not copied here, as ReplicateNode sets them itself.
void CFWorldNode::fReplicateNodeData(CFWorldNode* copy)
{
    // What the copy's class is stays the copy's to say.
    copy->fFlags = (fFlags & ~(FWORLDNODE_REGISTERED | FWORLDNODE_ADVANCED)) | (copy->fFlags & FWORLDNODE_ADVANCED);
    copy->fPollingFlags = fPollingFlags;
    if (fTransform) {
        auto* plain = new ("File", 0, FALLOC_RUNTIME) CFTransform(FTRANSFORM_ORIENTED);
        copy->SetTransform(plain);
        // The copy starts with one transform as both current and next; the setters hold it, so it
        // outlives the Release below. A static node keeps this sharing. Others get a separate
        // current transform, and this one stays as the next.
        copy->SetNextTransform(plain);
        if (plain) {
            plain->Release();
            if (fFlags & FWORLDNODE_STATIC) {
                plain->fFlags = fTransform->fFlags;
                plain->CopyValuesFrom(fTransform);
            } else {
                CFTransform* committed = fTransform->ReplicateTransform(nullptr);
                copy->SetTransform(committed);
                if (committed)
                    committed->Release();
                if (fNextTransform) {
                    plain->fFlags = fNextTransform->fFlags;
                    plain->CopyValuesFrom(fNextTransform);
                }
            }
        }
    }
    copy->fTimer = fTimer;
    copy->fCounter = fCounter;
    copy->fBounds = fBounds;
    copy->fBoundingRadius = fBoundingRadius;
    copy->fUserWord = fUserWord;
    for (auto classes : {&CFWorldNode::fEntityClass, &CFWorldNode::fRenderStateClass}) {
        // The copy may already hold a class from its creation. It is released after the field has
        // its new value, so the field does not point at a released object.
        CFEntityClass* const held = copy->*classes;
        copy->*classes = frReplicateEntityClass(this->*classes);
        if (held)
            held->Release();
    }
}
