// The advanced node: construction, its record, fix-up, copies and teardown.
#include "frRuntime/CFWorldNodeAdvanced.h"

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frWorldNodeInternal.h"

// The longest node and actor-node name an attachment record holds.
constexpr int FATTACHMENT_NAME_SIZE = 64 + 1;

CFWorldNodeAdvanced::CFWorldNodeAdvanced(EFWorldNodeType type, EFWorldNodeSubType subType)
    : CFWorldNode(type, subType), fAttachmentFlags(0), fAttachmentSourceCRC(0), fAttachmentSource(nullptr),
      fActorNodeCRC(0), fAttachmentOffset(nullptr), fFirstDependant(nullptr), fNextDependant(nullptr),
      fAttachedTo(nullptr), fRenderPriority{-64, 0, 64, 96}, fVisibilityResult(0), fViewerDistance(0.0f),
      // A node made at run time reads no mask: every light may light it.
      fDrawDistance(0.0f), fLightMask(0xFFFFFFFF), fEndUpdateStamp(0)
{
    fFlags |= FWORLDNODE_ADVANCED;
}

CFWorldNodeAdvanced::~CFWorldNodeAdvanced()
{
    // Its followers would otherwise keep following a node that is gone.
    while (fFirstDependant)
        fFirstDependant->BreakAttachment();
    BreakAttachment();
    SetAttachmentOffset(nullptr);
}

void CFWorldNodeAdvanced::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    for (int8_t& priority : fRenderPriority) {
        const int given = parser.fGetNextInt();
        const int value = parser.fGetNextInt();
        if (given)
            priority = int8_t(value);
    }
    fLightMask = parser.fGetNextHex8(0);
    fViewMask = parser.fGetNextHex8(0);
    const int limited = parser.fGetNextInt();
    const float drawDistance = parser.fGetNextFloat();
    if (limited)
        fDrawDistance = drawDistance * drawDistance;
    if (fRenderStateClass)
        fRenderStateClass->Release();
    fRenderStateClass = parser.fGetNextEntityClass(1);
    if (!parser.fGetNextInt())
        return;
    char name[FATTACHMENT_NAME_SIZE];
    parser.fGetNextToken(name, sizeof name);
    fAttachmentSourceCRC = bkStringLwrCRC(name, 0);
    parser.fGetNextToken(name, sizeof name);
    fActorNodeCRC = bkStringLwrCRC(name, 0);
    fAttachmentFlags = fReadFlag(parser, FATTACHMENT_POSITION);
    fAttachmentFlags |= fReadFlag(parser, FATTACHMENT_ORIENTATION);
    fAttachmentFlags |= fReadFlag(parser, FATTACHMENT_SCALE);
    if (parser.fGetNextInt()) {
        CFTransform* offset = fReadPlacement(parser);
        SetAttachmentOffset(offset);
        if (offset)
            offset->Release();
    }
}

void CFWorldNodeAdvanced::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    if (pass != 0 || !fAttachmentSourceCRC || fAttachedTo)
        return;
    // A sector of the name is no node to follow: only nodes are looked for.
    CFMode_World* const own = fSector ? fGetWorld() : world;
    CFWorldNode* const target = own ? own->FindNodeByCrc(fAttachmentSourceCRC, nullptr, 1) : nullptr;
    // Asked of the object, not of flag 12, which a record's user flags can set.
    if (auto* advanced = dynamic_cast<CFWorldNodeAdvanced*>(target))
        MakeAttachment(advanced, fActorNodeCRC, fAttachmentFlags);
    else
        bkPrintf("CFWorldNodeAdvanced::PostLoadFixup: '%s' follows nothing: %s 0x%08x\n", fName,
                 target ? "no advanced node is named" : "no node is named", fAttachmentSourceCRC);
}

void CFWorldNodeAdvanced::PreShutdown(int pass)
{
    CFWorldNode::PreShutdown(pass);
    if (pass == 0 && fAttachedTo)
        BreakAttachment();
}

void CFWorldNodeAdvanced::EnableNode(int enable)
{
    CFWorldNode::EnableNode(enable);
    // Brought up to date now, not a frame late.
    if (enable & 1)
        UpdateAttachment();
}

void CFWorldNodeAdvanced::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    // A factory that made a plain node for an advanced one gets the common data only.
    auto* const twin = dynamic_cast<CFWorldNodeAdvanced*>(copy);
    if (!twin)
        return;
    for (int pass = 0; pass < FRENDERPASS_COUNT; pass++)
        twin->fRenderPriority[pass] = fRenderPriority[pass];
    if (fAttachedTo) {
        // The copy finds the same target on its pass-0 fix-up.
        twin->fAttachmentSourceCRC = fAttachedTo->fNameCRC;
        twin->fActorNodeCRC = fActorNodeCRC;
        twin->fAttachmentFlags = fAttachmentFlags;
    }
    if (fAttachmentOffset) {
        CFTransform* offset = fAttachmentOffset->ReplicateTransform(nullptr);
        twin->SetAttachmentOffset(offset);
        if (offset)
            offset->Release();
    }
    twin->fViewerDistance = fViewerDistance;
    twin->fDrawDistance = fDrawDistance;
    twin->fLightMask = fLightMask;
}

void CFWorldNodeAdvanced::Render_Background(TFRoomViewInfo*) {}
void CFWorldNodeAdvanced::Render_Midground(TFRoomViewInfo*) {}
void CFWorldNodeAdvanced::Render_Foreground(TFRoomViewInfo*) {}
void CFWorldNodeAdvanced::Render_Extra(TFRoomViewInfo*) {}
