// Animation sets and the binding of an actor resource to one.
#include "feCore/CFAnimationResource.h"

#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFMode.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/frPropBounds.h"

// The client name of animation sets made by CRC.
static const char* const FANIMATION_CLIENT_NAME = "animdata";

CFAnimationResource::CFAnimationResource(unsigned int packageCrc, const char* name)
    : CFResourceClient(packageCrc, name, FRESOURCECLIENT_ANIMATION), fSet(nullptr), fSegmentCount(0)
{
}

CFAnimationResource::CFAnimationResource(unsigned int packageCrc, unsigned int nameCrc)
    : CFResourceClient(packageCrc, FANIMATION_CLIENT_NAME, FRESOURCECLIENT_ANIMATION), fSet(nullptr),
      fSegmentCount(0)
{
    // Replaces the CRC of the fixed client name, as Load finds the set by fNameCRC.
    fNameCRC = nameCrc;
}

CFAnimationResource::~CFAnimationResource() = default;

// Looks for the set in the given package only. When it is not there, fSet stays null, both
// searches return null, and the result is 0.
int CFAnimationResource::Load(_TBPackageIndex* package)
{
    CFResourceClient::Load(package);
    fSet = bkFindActorByCRC(fNameCRC, package->packageId, BRESOURCEGROUP_DEFAULT, BFINDRESOURCE_THISPACKAGE);
    if (!fSet)
        return 0;
    fSegmentCount = fSet->segmentCount;
    return 1;
}

void CFAnimationResource::Unload()
{
    // The dependents are told while the set is still known, so that they can
    // tell its segments from those of other sets.
    CFResourceClient::Unload();
    fSet = nullptr;
}

CFResourceClient* CFAnimationResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    return CFResourceClient::ReplicateResourceClient(
        target ? target : new ("File", 0, BALLOC_ENGINE) CFAnimationResource(0, 0u), mode);
}

// Keeps fSegmentCount as the sum over this set and the sets it requires: 40 of its own and 25 of a
// required one make 65, and 40 again once that one goes. Requirements that are not animation sets
// are passed over.
void CFAnimationResource::RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason)
{
    CFResourceClient::RequirementNotification(requirement, reason);
    auto* set = dynamic_cast<CFAnimationResource*>(requirement);
    if (!set)
        return;
    if (reason == FRESOURCEREASON_LOADED) {
        fSegmentCount += set->fSegmentCount;
        return;
    }
    fSegmentCount -= set->fSegmentCount;
    // Actors bound to this set may have segments of the departing one in their queues, as
    // FindSegment hands those out too. They are not its direct dependents through this link, so
    // the news is passed on here.
    fForEachLinked(fDependents, [set](CFResourceClient* dependent) {
        auto* actor = dynamic_cast<CFBaseAnimActorResource*>(dependent);
        if (actor && (actor->fActorFlags & FACTOR_HASANIMSET))
            actor->AdditionalAnimsUnloaded(set);
    });
}

// The first required set that answers the search.
template <class Search>
static _TBActorAnimSegment* fSearchRequiredSets(_TFResourceLink* requirements, Search search)
{
    // The walk visits every link; once something is found, the remaining sets are skipped, so the
    // first in link order wins. The type check is what permits the static cast.
    _TBActorAnimSegment* found = nullptr;
    fForEachLinked(requirements, [&](CFResourceClient* required) {
        if (!found && required->fType == FRESOURCECLIENT_ANIMATION)
            found = search(static_cast<CFAnimationResource*>(required));
    });
    return found;
}

// The own set comes before the required ones, so a segment here hides one of the same name there.
// Required sets search their own requirements in turn. Without fSet nothing is searched, not even
// the required sets.
_TBActorAnimSegment* CFAnimationResource::FindSegment(unsigned int nameCrc)
{
    if (!fSet)
        return nullptr;
    if (_TBActorAnimSegment* segment = baFindAnimSegmentByCRC(fSet, nameCrc))
        return segment;
    return fSearchRequiredSets(fRequirements, [nameCrc](CFAnimationResource* set) { return set->FindSegment(nameCrc); });
}

// Tries the type, then a segment of that name, and only then the required sets. A name match in
// this set therefore wins over a type match in a required one, and callers must compare typeCrc if
// they need to know which it was.
_TBActorAnimSegment* CFAnimationResource::FindSegmentOfType(unsigned int typeCrc, int variant)
{
    if (!fSet)
        return nullptr;
    if (_TBActorAnimSegment* segment = baFindAnimSegmentOfTypeByCRC(fSet, typeCrc, variant))
        return segment;
    if (_TBActorAnimSegment* segment = baFindAnimSegmentByCRC(fSet, typeCrc))
        return segment;
    return fSearchRequiredSets(fRequirements, [typeCrc, variant](CFAnimationResource* set) {
        return set->FindSegmentOfType(typeCrc, variant);
    });
}

// ------------------------------------------------------------ the binding
CFBaseAnimActorResource::CFBaseAnimActorResource(unsigned int packageCrc, const char* name, int queueLength,
                                                 int flags)
    : CFActorResource(packageCrc, name, queueLength, int(uint32_t(flags) | FACTOR_HASANIMSET)),
      fAnimationResource(nullptr), fDefaultType(0)
{
    // The actor's own package and name also identify its set. Virtual calls made from here reach
    // this class's versions, not those of a class derived from it.
    if (fActorFlags & FACTOR_SETINACTOR)
        SetAnimationResource(packageCrc, fNameCRC, 1);
}

CFBaseAnimActorResource::CFBaseAnimActorResource(unsigned int packageCrc, unsigned int nameCrc, int queueLength,
                                                 int flags)
    : CFActorResource(packageCrc, nameCrc, queueLength, int(uint32_t(flags) | FACTOR_HASANIMSET)),
      fAnimationResource(nullptr), fDefaultType(0)
{
    if (fActorFlags & FACTOR_SETINACTOR)
        SetAnimationResource(packageCrc, nameCrc, 1);
}

CFBaseAnimActorResource::~CFBaseAnimActorResource()
{
    // Forgotten first: what derives from this class is gone, and must not hear the set go.
    CFAnimationResource* set = fAnimationResource;
    fAnimationResource = nullptr;
    if (set)
        feResourceHandler->BreakDependency(this, set);
}

void CFBaseAnimActorResource::SetAnimationResource(CFAnimationResource* set)
{
    // The old set is told to go while still bound (AnimationResourceUnloaded
    // runs); letting go of the requirement forgets it.
    if (fAnimationResource)
        feResourceHandler->BreakDependency(this, fAnimationResource);
    fAnimationResource = nullptr;
    if (!set)
        return;
    // Set before the dependency is made, because RequirementNotification ignores any requirement
    // other than fAnimationResource; a notice sent while linking would otherwise be missed. If no
    // link can be made, the pointer is taken back, so that a bound set is always one this resource
    // depends on.
    fAnimationResource = set;
    if (!feResourceHandler->CreateDependency(this, set))
        fAnimationResource = nullptr;
}

// A null name is looked up as CRC 0; it does not unbind. Passing a null set to the first overload
// does that.
void CFBaseAnimActorResource::SetAnimationResource(unsigned int packageCrc, const char* name, int shared)
{
    SetAnimationResource(packageCrc, name ? bkStringLwrCRC(name, 0) : 0u, shared);
}

// Lets go of the old set first, then reuses a shared set from the mode if this resource is
// registered there, and otherwise makes one.
void CFBaseAnimActorResource::SetAnimationResource(unsigned int packageCrc, unsigned int nameCrc, int shared)
{
    SetAnimationResource(nullptr);
    if (shared && fIsRegistered() && fMode) {
        CFResourceClient* found = fMode->FindResourceClient(nameCrc, packageCrc, FRESOURCECLIENT_ANIMATION);
        if (found && (found->fFlags & FRESOURCECLIENT_SHARED)) {
            SetAnimationResource(static_cast<CFAnimationResource*>(found));
            return;
        }
    }
    // A resource without a mode, as during construction, uses the current mode of the stack, or
    // null when there is no stack.
    CFMode* mode = fMode ? fMode : feModeStack ? feModeStack->fCurrentMode : nullptr;
    auto* made = new ("File", 0, BALLOC_ENGINE) CFAnimationResource(packageCrc, nameCrc);
    // The client that registration returns is the one to bind and release, not the one just made.
    auto* set = static_cast<CFAnimationResource*>(feResourceHandler->RegisterClient(made, mode, shared));
    // The dependency holds the set; without one (no link free) it goes with this reference.
    SetAnimationResource(set);
    set->Release();
}

// Clears the pointer whichever side ends the dependency, so that it does not outlive the
// requirement.
void CFBaseAnimActorResource::fRemoveRequirement(CFResourceClient* requirement)
{
    CFActorResource::fRemoveRequirement(requirement);
    if (requirement == fAnimationResource)
        fAnimationResource = nullptr;
}

// Other requirements of the actor also report here and must not be taken for the set. Every reason
// but loaded is handled as the set going away.
void CFBaseAnimActorResource::RequirementNotification(CFResourceClient* requirement, EFResourceClientReason reason)
{
    CFActorResource::RequirementNotification(requirement, reason);
    if (requirement != fAnimationResource)
        return;
    if (reason == FRESOURCEREASON_LOADED)
        AnimationResourceLoaded();
    else
        AnimationResourceUnloaded();
}

int CFBaseAnimActorResource::IsAnimPlaying() { return 0; }

int CFBaseAnimActorResource::IsAnimPlaying(unsigned int) { return 0; }

int CFBaseAnimActorResource::SetDefaultAnim(unsigned int type, int)
{
    fDefaultType = type;
    return 1;
}

void CFBaseAnimActorResource::AdditionalAnimsUnloaded(CFAnimationResource*) {}

// Needs both the instance and a loaded set, whichever came last. Derived classes call this first
// and go on only when it returns 1.
int CFBaseAnimActorResource::AnimationResourceLoaded()
{
    if (!fInstance || !fAnimationsLoaded())
        return 0;
    baRetargetActorAnimation(fAnimationResource->fSet, fInstance);
    frMarkOwnerPropBounds(fOwner);
    return 1;
}

// Points the instance back at its own actor, so that it no longer animates from the set that is
// leaving. The owner's bounds are marked because they may differ under the other animation data.
void CFBaseAnimActorResource::AnimationResourceUnloaded()
{
    if (!fInstance)
        return;
    baRetargetActorAnimation(fInstance->actor, fInstance);
    frMarkOwnerPropBounds(fOwner);
}

// Derived classes pass in a copy of their own type; one is made here only when target is null. The
// unsigned 0u picks the constructor that takes a name CRC, as a plain 0 would fit a name pointer
// just as well.
CFResourceClient* CFBaseAnimActorResource::ReplicateResourceClient(CFResourceClient* target, CFMode* mode)
{
    auto* copy = static_cast<CFBaseAnimActorResource*>(
        target ? target
               : new ("File", 0, BALLOC_ENGINE) CFBaseAnimActorResource(0, 0u, fQueueLength, int(fActorFlags)));
    // The copy was built without this actor's package and name, so its set is bound here from
    // those of the source's set, before the base class copies the rest.
    if ((fActorFlags & FACTOR_SETINACTOR) && fAnimationResource)
        copy->SetAnimationResource(fAnimationResource->fPackageCRC, fAnimationResource->fNameCRC, 1);
    return CFActorResource::ReplicateResourceClient(copy, mode);
}

// Compares the actor that the segment belongs to with the set's own. A set that is not loaded owns
// no segment, and a segment from a required set does not count as one of this set.
bool CFBaseAnimActorResource::fSegmentOf(const _TBActorAnimSegment* segment, const CFAnimationResource* set)
{
    return segment && set && set->fSet && segment->actor == set->fSet;
}
