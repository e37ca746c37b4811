// The effect node: construction, its record and keyframes, fix-up, copies and teardown.
#include "frRuntime/CFWorldNodeEffect.h"

#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "frRuntime/frWorldNodeInternal.h"

// Builds, loads, copies and tears down an effect node, and decides which class its settings are
// read from. For a node with a class, ParseNode and fReplicateNodeData choose between two set-ups:
// the node's own class with a keyframe count of 1, or a working copy beside an array of two or
// more keyframes. A failed allocation or class copy on the way to the second falls back to the
// first. fDropKeyframes goes by fKeyframeCount, so that count has to match the filled entries
// whenever the array is dropped.
int CFWorldNodeEffect::deleted = 0;
void (*CFWorldNodeEffect::fDestroyedHook)(CFWorldNodeEffect*) = nullptr;

CFWorldNodeEffect::CFWorldNodeEffect()
    : CFWorldNodeAdvanced(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT), fCallback(nullptr),
      fCallbackData(nullptr), fEffectFlags(FEFFECT_IDLE), fDuration(0.0f), fRepeatDelay(0.0f), fEffectTimer(0.0f),
      fKeyframeCount(0), fCurrentKeyframe(0), fCurrentClass(nullptr), fKeyframeTimer(0.0f), fKeyframes(nullptr)
{
    fPollingFlags |= FNODEPOLL_UPDATE;
}

CFWorldNodeEffect::~CFWorldNodeEffect()
{
    if (fDestroyedHook)
        fDestroyedHook(this);
    // Calls still running on this node further up the stack learn here that it is gone, and return
    // without touching it.
    fTellWatchers();
    fDropKeyframes();
    if (fCurrentClass)
        fCurrentClass->Release();
    fCurrentClass = nullptr;
}

void CFWorldNodeEffect::fDropKeyframes()
{
    if (!fKeyframes)
        return;
    // Starts at 1 because keyframe 0 borrows the node's class without a reference. Entries past
    // the filled ones hold no valid pointer, so the count must not exceed them.
    for (int i = 1; i < fKeyframeCount; i++) {
        if (fKeyframes[i].entityClass)
            fKeyframes[i].entityClass->Release();
        fKeyframes[i].entityClass = nullptr;
    }
    bkHeapFree(fKeyframes);
    fKeyframes = nullptr;
}

TFEffectKeyframe* CFWorldNodeEffect::fAllocateKeyframes(int count)
{
    unsigned int size;
    // The count may come straight from a record. With 8-byte entries, 0x20000001 of them would
    // wrap to a size of 8 bytes, and the reader would then write past the block.
    if (count < 1 || __builtin_mul_overflow(unsigned(count), unsigned(sizeof(TFEffectKeyframe)), &size))
        return nullptr;
    return static_cast<TFEffectKeyframe*>(bkHeapAlloc(size, "File", 0, FALLOC_RUNTIME_HEAP));
}

void CFWorldNodeEffect::fUseOwnClassOnly()
{
    // Must come before the count becomes 1, or the classes of the later keyframes would not be
    // released.
    fDropKeyframes();
    fKeyframeCount = 1;
    // The old class may be the node's own; the node's reference keeps it alive between this
    // Release and the AddRef below.
    if (fCurrentClass)
        fCurrentClass->Release();
    fCurrentClass = fEntityClass;
    if (fCurrentClass)
        fCurrentClass->AddRef();
}

// Needs a node class and no current class yet, since the pointer is overwritten without a release.
// The world may be null, in which case the global package CRC is 0.
void CFWorldNodeEffect::fSetUpCurrentClass(CFMode_World* world)
{
    CFEntityClass* const copy = fEntityClass->ReplicateEntityClass();
    if (!copy) {
        fUseOwnClassOnly();
        return;
    }
    copy->CopyEntityClass(fEntityClass);
    fCurrentClass = copy;
    fKeyframeTimer = 0.0f;
    // Its own clients: the node's class may let its own go while the copy lives on.
    copy->RegisterResourceClients(world, fGlobalPackageCrc(world), fSector ? fSector->fPackageNameCRC : 0);
}

CFEntityClass* CFWorldNodeEffect::fOwnCurrentClass()
{
    CFEntityClass* const source = fCurrentClass ? fCurrentClass : fEntityClass;
    if (!source)
        return nullptr;
    // Already a private copy: not the node's class, not shared, and with no other holder. Writing
    // to it affects nobody else, so no new copy is made.
    if (source == fCurrentClass && source != fEntityClass && !(source->fFlags & FENTITYCLASS_SHARED) &&
        source->fRefCount == 1)
        return source;
    CFEntityClass* const own = source->ReplicateEntityClass();
    if (!own)
        return nullptr;
    own->CopyEntityClass(source);
    // Clients of its own, as the copy may outlive the registration of the class it copied.
    if (source->fFlags & FENTITYCLASS_CLIENTSREGISTERED) {
        CFMode_World* const world = fGetWorld();
        own->RegisterResourceClients(world, fGlobalPackageCrc(world), fSector ? fSector->fPackageNameCRC : 0);
    } else {
        frNoteBorrowedClients(own, source);
    }
    // Released only now, because the source may be this very class and is read up to this point.
    if (fCurrentClass)
        fCurrentClass->Release();
    fCurrentClass = own;
    return own;
}

void CFWorldNodeEffect::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                                unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The node's own class is left to the base call above. The registered flag skips a working
    // copy that already has its clients, so they are not taken twice.
    if (fCurrentClass && fCurrentClass != fEntityClass && !(fCurrentClass->fFlags & FENTITYCLASS_SHARED) &&
        !(fCurrentClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED))
        fCurrentClass->RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
}

void CFWorldNodeEffect::UnregisterResourceClients()
{
    CFWorldNodeAdvanced::UnregisterResourceClients();
    if (fCurrentClass && fCurrentClass != fEntityClass && !(fCurrentClass->fFlags & FENTITYCLASS_SHARED) &&
        (fCurrentClass->fFlags & FENTITYCLASS_CLIENTSREGISTERED))
        fCurrentClass->UnregisterResourceClients();
}

void CFWorldNodeEffect::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    // Flags are added to the word, so the idle flag set by the constructor stays until Reset
    // clears it.
    fEffectFlags |= fReadFlag(parser, FEFFECT_NOTIMEOUT);
    fEffectFlags |= fReadFlag(parser, FEFFECT_REPEAT);
    fEffectFlags |= fReadFlag(parser, FEFFECT_DELETEWHENFINISHED);
    fDuration = parser.fGetNextFloat();
    fRepeatDelay = parser.fGetNextFloat();
    const int count = parser.fGetNextInt();
    if (parser.fFailed)
        return;
    if (!fEntityClass) {
        // With no class there is nothing to blend, but the records are still read past so that the
        // parser stands at whatever follows them.
        fReadKeyframes(parser, count, nullptr);
        fKeyframeCount = 1;
        return;
    }
    if (count == 1) {
        // A single keyframe record is only its blend time, as keyframe 0 takes its class from the
        // node.
        fKeyframeTimer = parser.fGetNextFloat();
        fUseOwnClassOnly();
        return;
    }
    // Null for a count below 1 or when memory runs out. The reader then keeps nothing but still
    // consumes the records, and the node's own class is used.
    fKeyframes = fAllocateKeyframes(count);
    fKeyframeCount = fReadKeyframes(parser, count, fKeyframes);
    // Fewer than two usable keyframes blend nothing: the node's class serves as it is.
    if (fKeyframeCount < 2)
        fUseOwnClassOnly();
    else
        fSetUpCurrentClass(world);
}

int CFWorldNodeEffect::fReadKeyframes(CFWorldFileParser& parser, int count, TFEffectKeyframe* keyframes)
{
    int kept = 0;
    // Once false it stays false, so kept entries are contiguous: if the third of four records has
    // another class, two are kept and the fourth is dropped even if it would match.
    bool keeping = keyframes != nullptr;
    // Every record is read, so that the stream goes on after them; a stream
    // that fails stops the reading.
    for (int i = 0; i < count && !parser.fFailed; i++) {
        const float blendTime = parser.fGetNextFloat();
        CFEntityClass* entityClass = i ? parser.fGetNextEntityClass(1) : fEntityClass;
        // A keyframe cut short, of no class or of another class than the
        // node's cannot be blended: the keyframes before it are kept.
        keeping = keeping && !parser.fFailed && entityClass && entityClass->fId == fEntityClass->fId;
        if (keeping) {
            keyframes[kept++] = {entityClass, blendTime};
        } else if (i && entityClass) {
            // Dropped classes are released here, as nothing else will hold them; keyframe 0's
            // belongs to the node and is left alone.
            entityClass->Release();
        }
    }
    return kept;
}

void CFWorldNodeEffect::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNodeAdvanced::PostLoadFixup(world, pass);
    if (pass != fLastFixupPassNumber || !(fFlags & FWORLDNODE_ENABLED))
        return;
    // So that Restart starts it, with its callback's reason 0.
    fFlags &= ~FWORLDNODE_ENABLED;
    // The started callback may delete the node, so nothing here touches it afterwards.
    Restart();
}

void CFWorldNodeEffect::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    auto* const target = dynamic_cast<CFWorldNodeEffect*>(copy);
    if (!target)
        return;
    // Without idle and with its timer at 0, the copy counts as running from the beginning,
    // whatever phase the source is in.
    target->fEffectFlags = fEffectFlags & ~(FEFFECT_IDLE | FEFFECT_STOPPING);
    target->fDuration = fDuration;
    target->fRepeatDelay = fRepeatDelay;
    target->fEffectTimer = 0.0f;
    target->fKeyframeCount = fKeyframeCount;
    if (!target->fEntityClass)
        return;
    if (fKeyframeCount < 2) {
        target->fKeyframeTimer = fKeyframeTimer;
        target->fUseOwnClassOnly();
        return;
    }
    target->fKeyframes = fAllocateKeyframes(fKeyframeCount);
    if (!target->fKeyframes) {
        target->fUseOwnClassOnly();
        return;
    }
    // The target's own class, not the source's, and uncounted as in a loaded effect.
    target->fKeyframes[0] = {target->fEntityClass, fKeyframes[0].blendTime};
    for (int i = 1; i < fKeyframeCount; i++) {
        CFEntityClass* const source = fKeyframes[i].entityClass;
        CFEntityClass* const twin = source->ReplicateEntityClass();
        if (twin)
            twin->CopyEntityClass(source);
        target->fKeyframes[i] = {twin, fKeyframes[i].blendTime};
        if (!twin) {
            // Only those made so far are the target's to release.
            target->fKeyframeCount = i;
            // If the copy fails at i = 2 of 4, the count is 2: keyframe 1 is released, and the
            // slots from 2 on are not read.
            target->fUseOwnClassOnly();
            return;
        }
    }
    CFMode_World* const world = target->fSector ? target->fGetWorld() : nullptr;
    target->fSetUpCurrentClass(world);
}
