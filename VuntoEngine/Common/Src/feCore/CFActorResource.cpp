// The actor resource: construction, loading and unloading, replication,
// transform, render parameters and the pass bits.
#include "feCore/CFActorResource.h"

#include "bActor/bActorShader.h"
#include "bActor/bMesh.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFTransform.h"

// Where the instances of actor resources say they were made.
static const char* const FACTOR_INSTANCE_TAG = "feCore/CFActorResource";
constexpr int FACTOR_INSTANCE_LINE = 381;

// Frames between animation updates on each level, by default.
static const int8_t fDefaultLevelIntervals[FACTOR_MAX_LEVELS] = {0, 1, 2, 3, 4};

CFActorResource::CFActorResource(unsigned int packageCrc, const char* name, int queueLength, int flags)
    : CFResourceClient(packageCrc, name, FRESOURCECLIENT_ACTOR)
{
    fConstruct(queueLength, flags);
}

CFActorResource::CFActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength, int flags)
    : CFResourceClient(packageCrc, nameCrc, FRESOURCECLIENT_ACTOR)
{
    fConstruct(queueLength, flags);
}

// Both constructors come through here after the base client is set up. It leaves the resource
// without an instance; Load makes one when the package arrives.
void CFActorResource::fConstruct(int queueLength, int flags)
{
    fLevelCallback = nullptr;
    fLevelCallbackContext = 0;
    fLevelChooser = nullptr;
    fLevelChooserContext = 0;
    fRenderParms = nullptr;
    fNodeHandles = nullptr;
    for (int level = 0; level < FACTOR_MAX_LEVELS; level++) {
        fLevelCrcs[level] = 0;
        fLevelActors[level] = nullptr;
        fLevelValues[level] = 0.0f;
        fLevelIntervals[level] = fDefaultLevelIntervals[level];
    }
    fLevelCount = 0;
    fCurrentLevel = 0;
    fFramesSinceUpdate = 99;
    fSkippedTime = 0.0f;
    // The largest finite float, so no finite distance compares above it.
    fLastLevelDistance = 3.4028235e38f;
    fQueueLength = queueLength;
    fActorFlags = uint32_t(flags) | FACTOR_FIRSTPREP;
    fAlpha = 1.0f;
    // Null first, for a resource without FACTOR_OWNTRANSFORM. A transform made here is stored
    // directly, and the destructor lets it go through SetTransform(nullptr).
    fTransform = nullptr;
    if (fActorFlags & FACTOR_OWNTRANSFORM) {
        fTransform = new ("File", 0, BALLOC_ENGINE) CFMovingTransform(FTRANSFORM_ORIENTED);
    }
    fInstance = nullptr;
    fTextureFrame = -1;
    fTextureFrameTime = 0.0f;
    fTextureFrameSpeed = 1.0f;
    fFollowers = nullptr;
    // With no instance yet this only clears the three pass bits, which the caller's word may
    // carry: ReplicateResourceClient passes the source's whole flag word.
    RefreshRenderPassFlags();
}

// Each SetActorInfo(nullptr, ...) unlinks the follower at the head of the list, which ends the
// loop. It must run while this object still exists, because unlinking walks fFollowers.
CFActorResource::~CFActorResource()
{
    // Node transforms that follow this resource keep their last placement.
    while (fFollowers)
        fFollowers->SetActorInfo(nullptr, fFollowers->fNodeCrc);
    if (fInstance) {
        baFreeActorInstance(fInstance);
        fInstance = nullptr;
    }
    // After the instance is freed and nulled: SetRenderParms ends in PrepareRenderModes, which
    // then returns at once instead of setting modes on it.
    SetRenderParms(nullptr);
    SetTransform(nullptr);
    DeleteNodeInstances();
}

uint32_t CFActorResource::fInstanceFlags() const
{
    uint32_t flags = 0;
    if (fActorFlags & FACTOR_ANIMTREE)
        flags |= BACTORINST_TREEMODE;
    if (fActorFlags & FACTOR_NOSCALE)
        flags |= BACTORINST_NOSCALE;
    return flags;
}

int CFActorResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    bool found = false;
    if (fLevelCount) {
        for (int level = 0; level < fLevelCount; level++) {
            fLevelActors[level] =
                bkFindActorByCRC(fLevelCrcs[level], package->packageId, BRESOURCEGROUP_DEFAULT, BFINDRESOURCE_THISPACKAGE);
            // One level found is enough to load. With three levels and only level 2 in the
            // package, Load returns 1 but makes no instance.
            found |= fLevelActors[level] != nullptr;
        }
    } else {
        // Without a level list the resource's own name is level 0, and the rest of Load treats
        // both cases alike.
        fLevelActors[0] = bkFindActorByCRC(fNameCRC, package->packageId, BRESOURCEGROUP_DEFAULT, BFINDRESOURCE_THISPACKAGE);
        fCurrentLevel = 0;
        found = fLevelActors[0] != nullptr;
    }
    if (!found)
        return 0;
    // Made from level 0's actor only: without it the resource loads without
    // an instance, and everything that uses the instance checks for it.
    if (_TBActor* actor = fLevelActors[0]) {
        fInstance = bInitActorInstance(nullptr, actor, fQueueLength, fInstanceFlags(), FACTOR_INSTANCE_TAG,
                                       FACTOR_INSTANCE_LINE);
        if (fInstance) {
            // Animation-event scripts find their node through this client.
            fInstance->userData = static_cast<CFResourceClient*>(this);
            // Invisible until the owner stores the result of its visibility test.
            fInstance->visibility = 0;
            PrepareRenderModes();
            // The level in use survives a reload.
            if (fCurrentLevel != 0) {
                // The new instance holds level 0's actor, so the recorded level must say 0 before
                // the switch. With level 2 in use, fCurrentLevel goes to 0 and SetLevelOfDetail(2)
                // then switches from there.
                const int level = fCurrentLevel;
                fCurrentLevel = 0;
                SetLevelOfDetail(level);
            }
        }
    }
    // The handles point at nodes of the instance, so they are resolved only once it is made and on
    // its level.
    LoadNodeInstances();
    RefreshRenderPassFlags();
    if (fInstance && (fLevelActors[0]->flags & BACTORFLAG_FADEDALPHA)) {
        // fLevelCount is 0 without a level list, yet slot 0 is in use.
        const int levels = fLevelCount ? fLevelCount : 1;
        for (int level = 0; level < levels; level++) {
            if (fLevelActors[level] && baSetActorTextureFrames(fLevelActors[level], 0)) {
                fActorFlags |= FACTOR_TEXTUREFRAMES;
                break;
            }
        }
    }
    if (fInstance && baCountMorphTargets(fInstance, nullptr))
        fActorFlags |= FACTOR_MORPHS;
    else
        fActorFlags &= ~FACTOR_MORPHS;
    // A new instance has neither matrix nor nodes prepared. The prepared bits must go too, or a
    // load in a frame already prepared would skip the work.
    fActorFlags |= FACTOR_FIRSTPREP | FACTOR_POSITIONDIRTY | FACTOR_NODESDIRTY;
    fActorFlags &= ~(FACTOR_POSITIONPREPARED | FACTOR_NODESPREPARED);
    return 1;
}

void CFActorResource::Unload()
{
    // Before the instance is freed, since the handles point into it.
    UnloadNodeInstances();
    if (fInstance) {
        baFreeActorInstance(fInstance);
        fInstance = nullptr;
    }
    for (_TBActor*& actor : fLevelActors)
        actor = nullptr;
    // The instance is gone, so this clears all the pass bits.
    RefreshRenderPassFlags();
    fActorFlags &= ~FACTOR_TEXTUREFRAMES;
    CFResourceClient::Unload();
}

CFResourceClient* CFActorResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    // A target passed in must already be a CFActorResource; the cast does not check.
    auto* copy = static_cast<CFActorResource*>(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFActorResource(0, 0u, fQueueLength, int(fActorFlags)));
    fActorFlags |= FACTOR_NODESDIRTY | FACTOR_POSITIONDIRTY;
    copy->fAlpha = fAlpha;
    for (int level = 0; level < FACTOR_MAX_LEVELS; level++) {
        // Only the CRCs are copied, not the actor pointers: the copy looks its actors up in its
        // own Load.
        copy->fLevelCrcs[level] = fLevelCrcs[level];
        copy->fLevelValues[level] = fLevelValues[level];
    }
    copy->fCurrentLevel = fCurrentLevel;
    copy->fLevelCount = fLevelCount;
    copy->SetRenderParms(fRenderParms);
    // The copy shares the source's transform. This replaces the one its constructor made if the
    // flags hold FACTOR_OWNTRANSFORM.
    copy->SetTransform(fTransform);
    return CFResourceClient::ReplicateResourceClient(copy, mode);
}

// Followers need no notice: their Evaluate compares the transform they hold with fTransform and
// takes the new one.
void CFActorResource::SetTransform(CFTransform* transform) { fHoldTransform(fTransform, transform); }

void CFActorResource::SetRenderParms(CFRenderParms* parms)
{
    // The new reference is taken before the old one is dropped. Setting the same object again with
    // a single reference goes 1, 2, 1 and never reaches 0.
    if (parms)
        parms->AddRef();
    if (fRenderParms)
        fRenderParms->Release();
    fRenderParms = parms;
    PrepareRenderModes();
}

void CFActorResource::PrepareRenderModes()
{
    if (!fInstance)
        return;
    if (fRenderParms) {
        fRenderParms->PrepareRenderModes(fInstance);
        // The result is not needed, as the modes have just been applied.
        fRenderParms->fValidationHandle.CheckValid(fRenderParmsHandle);
        return;
    }
    // All three slots are written, so nothing set by earlier render parameters stays behind.
    baSetActorRenderMode(fInstance, 0, BACTRENDERMODE_NORMAL, nullptr);
    baSetActorRenderMode(fInstance, 1, BACTRENDERMODE_NONE, nullptr);
    baSetActorRenderMode(fInstance, 2, BACTRENDERMODE_NONE, nullptr);
}

int CFActorResource::IsAnimPlaying() { return fInstance ? baIsActorAnimPlaying(fInstance, nullptr) : 0; }

void CFActorResource::PostUpdate(float) {}

void CFActorResource::RefreshRenderPassFlags()
{
    fActorFlags &= ~(FACTOR_SOLIDPASS | FACTOR_CKEYPASS | FACTOR_ALPHAPASS);
    if (!fInstance)
        return;
    const uint32_t actorFlags = fInstance->actor->flags;
    // A faded actor gets the alpha pass or none. Actor flags 0x2020 give only FACTOR_ALPHAPASS at
    // alpha 0.5 and only FACTOR_SOLIDPASS at 1.0; with 0x20 alone, alpha 0.5 leaves no pass.
    if (fAlpha < 1.0f) {
        if (actorFlags & BACTORFLAG_FADEDALPHA)
            fActorFlags |= FACTOR_ALPHAPASS;
        return;
    }
    if (actorFlags & BACTORFLAG_SOLID)
        fActorFlags |= FACTOR_SOLIDPASS;
    if (actorFlags & BACTORFLAG_CKEY)
        fActorFlags |= FACTOR_CKEYPASS;
    if (actorFlags & BACTORFLAG_ALPHA)
        fActorFlags |= FACTOR_ALPHAPASS;
}

void CFActorResource::SetActorAlpha(float alpha)
{
    fAlpha = alpha;
    // The pass bits depend on whether alpha is below 1, so they are worked out again with each
    // change.
    RefreshRenderPassFlags();
}

// Only stores the pair; the callback is not called for the level already in use.
void CFActorResource::SetLevelOfDetailCallback(TFLevelOfDetailCallback callback, unsigned int context)
{
    fLevelCallback = callback;
    fLevelCallbackContext = context;
}

void CFActorResource::SetLevelOfDetailChooser(TFLevelOfDetailChooser chooser, unsigned int context)
{
    fLevelChooser = chooser;
    fLevelChooserContext = context;
}
