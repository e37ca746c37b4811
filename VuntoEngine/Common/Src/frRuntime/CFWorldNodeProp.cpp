// The prop: its record, its resource clients, its copies.
#include "frRuntime/CFWorldNodeProp.h"

#include <cstring>

#include "bKernel/bDebug.h"
#include "bKernel/bString.h"
#include "feCore/CFActorResource.h"
#include "feCore/CFAnimTreeActorResource.h"
#include "feCore/CFAnimationResource.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFRenderParms.h"
#include "feCore/CFResource.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frPropBounds.h"
#include "frRuntime/frRuntime.h"

namespace {

constexpr int FPROP_STATICACTOR_FLAGS = 0x28040020;
constexpr int FPROP_ANIMATEDACTOR_FLAGS = 0x10040020;
constexpr int FPROP_DEFAULT_LIGHTS = 3;
constexpr int FPROP_OWNRIG_MINLIGHTS = 2;
// Set on a shadow actor of its own: it follows a transform that moves.
constexpr uint32_t FPROP_SHADOWACTOR_FLAGS = FACTOR_POSITIONDIRTYALWAYS;
constexpr char FPROP_LIGHTMAPTAG[] = ".lmp";
constexpr int FPROP_LIGHTMAPTAG_LENGTH = 4;

// The mesh name that stands for nothing becomes CRC 0 in fNameCrc, and registration reads 0 as no
// name given.
bool fIsNone(const char* name) { return std::strcmp(name, FPROP_NOMESH) == 0; }

uint32_t fNameCrc(const char* name) { return fIsNone(name) ? 0 : bkStringLwrCRC(name, 0); }

// Releases the client a slot holds and empties the slot.
template <class Client>
void fReleaseClient(Client*& slot)
{
    // The slot is passed by reference, so it is null afterwards and releasing it twice does no
    // harm.
    if (slot)
        slot->Release();
    slot = nullptr;
}

}   // namespace

CFMode_World* frCurrentWorld(const CFWorldNode* node)
{
    // The mode on the stack wins over the node's own world, provided it is a world mode. The
    // result is null when neither is there.
    if (feModeStack)
        if (auto* world = dynamic_cast<CFMode_World*>(feModeStack->fCurrentMode))
            return world;
    return node ? node->fGetWorld() : nullptr;
}

// The owner of an actor resource, when it has one, is the world node that made it.
void frMarkOwnerPropBounds(void* owner)
{
    // The pointer arrives as void, so it must have been stored as a CFWorldNode pointer; this is
    // why the fOwner assignments in this class cast to that type first. The type check then allows
    // the second cast. Nodes built with another type through the protected style of constructor
    // are left alone.
    auto* node = static_cast<CFWorldNode*>(owner);
    if (node && node->fType == FWORLDNODETYPE_PROP)
        static_cast<CFWorldNodeProp*>(node)->fPropFlags |= FPROP_BOUNDSPENDING;
}

CFWorldNodeProp::CFWorldNodeProp() : CFWorldNodeProp(FWORLDNODETYPE_PROP) {}

CFWorldNodeProp::CFWorldNodeProp(EFWorldNodeType type)
    : CFWorldNodeAdvanced(type, FWORLDNODESUBTYPE_DEFAULT), fPropFlags(FPROP_SHAREANIMSET), fDefaultAnimation(0),
      fAnimationSet(0), fShadowActor(0), fAnimationCount(0), fLightCount(FPROP_DEFAULT_LIGHTS),
      fLightingRig(nullptr), fActorResource(nullptr), fAnimationResource(nullptr), fCollisionResource(nullptr),
      fShadowResource(nullptr), fActorDeploy(EFDeployLocation(0)), fAnimationDeploy(EFDeployLocation(0)),
      fCollisionDeploy(EFDeployLocation(0)), fShadowDeploy(EFDeployLocation(0)), fLightMapResource(nullptr)
{
    // The extra pass is left out here and joins only when the record asks for a shadow.
    SetPollingFlags(FNODEPOLL_UPDATE | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND,
                    FNODEPOLL_UPDATE | FNODEPOLL_MIDGROUND | FNODEPOLL_FOREGROUND);
}

CFWorldNodeProp::~CFWorldNodeProp()
{
    // Each slot holds a reference of its own. When the shadow is the actor itself, registration
    // took a second reference for it, so both releases are balanced.
    fReleaseClient(fActorResource);
    fReleaseClient(fAnimationResource);
    fReleaseClient(fLightMapResource);
    fReleaseClient(fCollisionResource);
    fReleaseClient(fShadowResource);
    DeleteLightingRig(fLightingRig);
    fLightingRig = nullptr;
}

CFActorResource* CFWorldNodeProp::CreateActorResource(unsigned int packageCrc, char* name)
{
    // An animation count of 0 gives a static actor even when the record asked for an animation
    // tree. The count and FPROP_ANIMTREE must therefore be set before the first level creates the
    // actor.
    if (fAnimationCount == 0)
        return new ("File", 0, FALLOC_RUNTIME) CFActorResource(packageCrc, name, 0, FPROP_STATICACTOR_FLAGS);
    if (fPropFlags & FPROP_ANIMTREE)
        return new ("File", 0, FALLOC_RUNTIME)
            CFAnimTreeActorResource(packageCrc, name, fAnimationCount, FPROP_ANIMATEDACTOR_FLAGS);
    return new ("File", 0, FALLOC_RUNTIME)
        CFAnimatingActorResource(packageCrc, name, fAnimationCount, FPROP_ANIMATEDACTOR_FLAGS);
}

CFResource* CFWorldNodeProp::CreateCollisionResource(unsigned int packageCrc, char* name)
{
    return new ("File", 0, FALLOC_RUNTIME) CFResource(packageCrc, name, EFResourceClientType(7));
}

CFActorResource* CFWorldNodeProp::CreateShadowResource(unsigned int packageCrc, unsigned int nameCrc)
{
    // A shadow actor is always built with no animations and the static flags, whatever the prop's
    // own actor is.
    return new ("File", 0, FALLOC_RUNTIME) CFActorResource(packageCrc, nameCrc, 0, FPROP_STATICACTOR_FLAGS);
}

void CFWorldNodeProp::ParseNode(CFMode_World* world)
{
    CFWorldNodeAdvanced::ParseNode(world);
    fParsePropRecord(world);
    // A plain prop's record ends with an int: 0, or an outline (below).
    if (fType == FWORLDNODETYPE_PROP)
        fSetOutline(uint32_t(world->fParser.fGetNextInt()));
}

// The word holds the outline's red, green and blue in bits 31 to 8 and its
// thickness in tenths of a unit in bits 7 to 0; a thickness of 0 draws none.
// The outline is drawn first, its back faces pushed out, and the actor
// normally over it.
void CFWorldNodeProp::fSetOutline(uint32_t word)
{
    // The word 0xFF800014 gives red 255, green 128, blue 0 and a thickness of 20 / 10 = 2.0.
    const float thickness = float(word & 0xFF) / 10.0f;
    if (thickness == 0.0f || !fActorResource)
        return;
    auto* parms = new ("File", 0, FALLOC_RUNTIME) CFRenderParms;
    parms->SetRenderMode_Outline(0, thickness, int(word >> 24), int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), 255);
    parms->SetRenderMode_Normal(1);
    fActorResource->SetRenderParms(parms);
    parms->Release();   // the actor holds it
}

CFActorResource* CFWorldNodeProp::fMakeActor(char* name)
{
    CFActorResource* actor = CreateActorResource(0, name);
    actor->SetTransform(GetSafeTransform());
    // The cast fixes which base address is stored, since frMarkOwnerPropBounds turns the void
    // pointer straight back into a CFWorldNode.
    actor->fOwner = static_cast<CFWorldNode*>(this);
    return actor;
}

void CFWorldNodeProp::fAddLevel(char* name, float distance, bool lightMapVariants)
{
    // A level without a mesh is skipped and does not use up one of the actor's levels.
    if (fIsNone(name))
        return;
    char lightMapName[FPROP_NAME_SIZE] = "";
    if (lightMapVariants)
        if (char* tag = std::strstr(name, FPROP_LIGHTMAPTAG)) {
            // The full name has to be saved before the tag is cut out of the caller's buffer. From
            // "wall.lmp01" the light map actor takes "wall.lmp01" and the main actor "wall01". The
            // move overlaps itself and includes the terminator, hence memmove and the + 1.
            std::strcpy(lightMapName, name);
            std::memmove(tag, tag + FPROP_LIGHTMAPTAG_LENGTH, std::strlen(tag + FPROP_LIGHTMAPTAG_LENGTH) + 1);
        }
    // The first level with a mesh creates the actor, and later levels add to it. A prop whose
    // levels are all empty keeps a null actor, which the rest of the class has to allow for.
    if (!fActorResource) {
        fActorResource = fMakeActor(name);
        fPropFlags |= FPROP_BOUNDSPENDING;
    }
    // The resource holds five levels; a longer list is read but adds nothing more.
    if (fActorResource->fLevelCount < FACTOR_MAX_LEVELS)
        fActorResource->AddLevelOfDetail(name, distance);
    if (!lightMapName[0])
        return;
    // The light map actor starts at the first level that has the tag, so it can hold fewer levels
    // than the main actor.
    if (!fLightMapResource)
        fLightMapResource = fMakeActor(lightMapName);
    if (fLightMapResource->fLevelCount < FACTOR_MAX_LEVELS)
        fLightMapResource->AddLevelOfDetail(lightMapName, distance);
}

void CFWorldNodeProp::fParsePropRecord(CFMode_World* world)
{
    CFWorldFileParser& parser = world->fParser;
    char name[FPROP_NAME_SIZE];
    const bool lightMapVariants = parser.fGetNextInt() != 0;
    if (parser.fGetNextInt())
        fPropFlags |= FPROP_ANIMTREE;
    fAnimationCount = uint8_t(parser.fGetNextInt());
    if (parser.fGetNextInt()) {
        const float drawDistance = parser.fGetNextFloat();
        // The draw distance is stored squared: 50 in the record becomes 2500. Without the leading
        // flag the value already in place stays.
        fDrawDistance = drawDistance * drawDistance;
    }
    const int levels = parser.fGetNextInt();
    fActorDeploy = EFDeployLocation(parser.fGetNextInt());
    // A count read from a damaged record stops with the record.
    for (int level = 0; level < levels && !parser.fFailed; level++) {
        parser.fGetNextToken(name, sizeof name);
        const float distance = parser.fGetNextFloat();
        fAddLevel(name, distance, lightMapVariants);
    }
    parser.fGetNextToken(name, sizeof name);
    fAnimationSet = fNameCrc(name);
    fAnimationDeploy = EFDeployLocation(parser.fGetNextInt());
    fDefaultAnimation = parser.fGetNextHex8(0);
    if (parser.fGetNextInt()) {
        fPropFlags |= FPROP_SHADOW;
        // The constructor left this pass out of the poll, so a prop without a shadow is not called
        // for it.
        SetPollingFlags(FNODEPOLL_EXTRA, FNODEPOLL_EXTRA);
    }
    parser.fGetNextToken(name, sizeof name);
    fShadowActor = fNameCrc(name);
    fShadowDeploy = EFDeployLocation(parser.fGetNextInt());
    fLightCount = int8_t(parser.fGetNextInt());
    // FPROP_LIT depends on the count before the rig below can raise it. A count of 0 with a rig of
    // its own ends as 2 lights with the flag still clear.
    if (fLightCount > 0)
        fPropFlags |= FPROP_LIT;
    if (parser.fGetNextInt()) {
        fPropFlags |= FPROP_OWNRIG;
        // The lit flag was decided by the count as given.
        if (fLightCount == 0)
            fLightCount = FPROP_OWNRIG_MINLIGHTS;
        // The rig held so far is deleted before its pointer is overwritten, as the prop owns it.
        DeleteLightingRig(fLightingRig);
        fLightingRig = CreateLightingRig(fLightCount, FLIGHTINGRIG_FADESTEP);
    }
    // The value is read even when there is no transform to set it on, so that the reads after it
    // stay in step with the record.
    const int rootMotion = parser.fGetNextInt();
    if (fTransform)
        fTransform->SetFlags(rootMotion ? uint32_t(FTRANSFORM_ROOTMOTION) : 0u, FTRANSFORM_ROOTMOTION);
    const int noScale = parser.fGetNextInt();
    if (fActorResource)
        fActorResource->fActorFlags = (fActorResource->fActorFlags & ~FACTOR_NOSCALE) | (noScale ? uint32_t(FACTOR_NOSCALE) : 0u);
    parser.fGetNextToken(name, sizeof name);
    // One reserved name marks the prop as merged and creates no collision resource. Any other real
    // name creates one, unless the prop already has it.
    if (std::strcmp(name, FPROP_MERGEDMESH) == 0) {
        fPropFlags |= FPROP_MERGED;
    } else if (!fIsNone(name) && !fCollisionResource) {
        fCollisionResource = CreateCollisionResource(0, name);
        fCollisionResource->fOwner = static_cast<CFWorldNode*>(this);
    }
    fCollisionDeploy = EFDeployLocation(parser.fGetNextInt());
}

void CFWorldNodeProp::RegisterResourceClients(CFMode_World* world, unsigned int globalPackageCrc,
                                              unsigned int sectorPackageCrc)
{
    CFWorldNodeAdvanced::RegisterResourceClients(world, globalPackageCrc, sectorPackageCrc);
    // The pointer that registration returns is stored back in the member, so later steps must use
    // the member and not a pointer taken before the call.
    const auto registerClient = [&](auto* client, EFDeployLocation location, int share) {
        using Client = std::remove_pointer_t<decltype(client)>;
        return static_cast<Client*>(
            fRegisterResourceClientEx(client, world, globalPackageCrc, sectorPackageCrc, location, share));
    };
    if (fActorResource)
        fActorResource = registerClient(fActorResource, fActorDeploy, 0);
    // The flag says whether the actor has an animation set, and only then is the cast to the
    // animated base class valid. For a static actor the animation steps below are skipped.
    auto* animated = fActorResource && (fActorResource->fActorFlags & FACTOR_HASANIMSET)
                         ? static_cast<CFBaseAnimActorResource*>(fActorResource)
                         : nullptr;
    // An actor that already has an animation resource keeps it, so registering again does not
    // replace it.
    if (animated && !animated->GetAnimationResource()) {
        if (!fAnimationSet) {
            // Without a set of its own name, the actor looks for its animations under its own
            // package and name.
            animated->SetAnimationResource(fActorResource->GetPackageCRC(), fActorResource->fNameCRC,
                                           (fPropFlags & FPROP_SHAREANIMSET) != 0);
        } else {
            CFResourceClient* found = nullptr;
            // With sharing on, a client already loaded for this set is looked up first; a new one
            // is made and registered only when none is found.
            if (fPropFlags & FPROP_SHAREANIMSET)
                found = feResourceHandler->FindResourceClientEx(fAnimationSet, FRESOURCECLIENT_ANIMATION, world,
                                                                globalPackageCrc, sectorPackageCrc, fAnimationDeploy,
                                                                1, 0);
            fReleaseClient(fAnimationResource);
            if (found) {
                // The found client belongs to others as well, so the prop takes its own reference,
                // which the destructor gives back.
                found->AddRef();
                fAnimationResource = static_cast<CFAnimationResource*>(found);
            } else {
                fAnimationResource = registerClient(
                    new ("File", 0, FALLOC_RUNTIME) CFAnimationResource(0, fAnimationSet), fAnimationDeploy, 0);
            }
            animated->SetAnimationResource(fAnimationResource);
        }
    }
    if (animated && fDefaultAnimation)
        animated->SetDefaultAnim(fDefaultAnimation, 1);
    if (fLightMapResource) {
        fLightMapResource = registerClient(fLightMapResource, fActorDeploy, 0);
        if (fLightMapResource->fActorFlags & FACTOR_HASANIMSET) {
            auto* lightMap = static_cast<CFBaseAnimActorResource*>(fLightMapResource);
            // The light map actor gets the same animation resource as the main actor, so both draw
            // from one set of animations.
            lightMap->SetAnimationResource(animated ? animated->GetAnimationResource() : fAnimationResource);
            if (!(fLightMapResource->fActorFlags & FACTOR_ANIMTREE))
                lightMap->SetDefaultAnim(fDefaultAnimation, 1);
        }
    }
    if (fCollisionResource)
        fCollisionResource = registerClient(fCollisionResource, fCollisionDeploy, 0);
    // The shadow is chosen afresh at each registration, after the actor has its final pointer,
    // because the actor itself may become the shadow.
    fReleaseClient(fShadowResource);
    if (!fShadowActor) {
        // With no shadow actor named, the prop's own actor casts the shadow if the record asked
        // for one. The early return keeps the shadow actor's flags off the main actor.
        if ((fPropFlags & FPROP_SHADOW) && fActorResource) {
            fActorResource->AddRef();
            fShadowResource = fActorResource;
        }
        return;
    }
    // A named shadow is first searched among the clients already present, and the one found gets a
    // reference for this prop. Otherwise a new client is registered with sharing on, unlike the
    // actor and collision clients.
    if (CFResourceClient* found =
            feResourceHandler->FindResourceClientEx(fShadowActor, FRESOURCECLIENT_ACTOR, world, globalPackageCrc,
                                                    sectorPackageCrc, fShadowDeploy, 1, 0)) {
        found->AddRef();
        fShadowResource = static_cast<CFActorResource*>(found);
    } else {
        fShadowResource = registerClient(CreateShadowResource(0, fShadowActor), fShadowDeploy, 1);
    }
    fShadowResource->fActorFlags |= FPROP_SHADOWACTOR_FLAGS;
    fShadowResource->SetTransform(GetSafeTransform());
}

void CFWorldNodeProp::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNodeAdvanced::fReplicateNodeData(copy);
    // The cast is unchecked, so the copy must be a CFWorldNodeProp or derived from it.
    auto* to = static_cast<CFWorldNodeProp*>(copy);
    to->fAnimationCount = fAnimationCount;
    to->fActorDeploy = fActorDeploy;
    to->fCollisionDeploy = fCollisionDeploy;
    to->fAnimationSet = fAnimationSet;
    to->fShadowActor = fShadowActor;
    to->fPropFlags = fPropFlags;
    to->fLightCount = fLightCount;
    // The copy's registration reads these too: without them a named set or
    // shadow would stay unregistered and the default animation unplayed.
    to->fDefaultAnimation = fDefaultAnimation;
    to->fAnimationDeploy = fAnimationDeploy;
    to->fShadowDeploy = fShadowDeploy;
    // The copy gets a new rig with the same light count, because each prop deletes its own rig in
    // its destructor.
    if (fLightingRig) {
        DeleteLightingRig(to->fLightingRig);
        to->fLightingRig = CreateLightingRig(fLightCount, FLIGHTINGRIG_FADESTEP);
    }
    // Each copied client answers to the copy as its owner. Actors also follow the copy's
    // transform; the constexpr test keeps that call from being compiled for client types that are
    // not actors, such as the collision resource.
    const auto clone = [copy](auto* source, bool followsCopy) {
        using Client = std::remove_pointer_t<decltype(source)>;
        auto* client = static_cast<Client*>(source->ReplicateResourceClient(nullptr, nullptr));
        client->fOwner = copy;
        if constexpr (std::is_base_of_v<CFActorResource, Client>)
            if (followsCopy)
                client->SetTransform(copy->fTransform);
        return client;
    };
    if (fActorResource) {
        // Whatever the copy already held in the slot is released before the clone replaces it. The
        // animation and shadow clients are not cloned here; the copy obtains them when it
        // registers.
        fReleaseClient(to->fActorResource);
        to->fActorResource = clone(fActorResource, true);
        // The bounds are marked as pending again after the flags were copied, since the copy now
        // has an actor of its own.
        to->fPropFlags |= FPROP_BOUNDSPENDING;
    }
    if (fLightMapResource) {
        fReleaseClient(to->fLightMapResource);
        to->fLightMapResource = clone(fLightMapResource, true);
    }
    if (fCollisionResource) {
        fReleaseClient(to->fCollisionResource);
        to->fCollisionResource = clone(fCollisionResource, false);
    }
}
