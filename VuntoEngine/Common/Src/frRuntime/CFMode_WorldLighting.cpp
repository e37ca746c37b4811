// A world's lighting rigs: choosing the lights that matter most for a node
// or the view, putting a rig into force, and the ambient colour.
#include <algorithm>

#include "bActor/bLight.h"
#include "bKernel/heap/bHeap.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"

namespace {

// How many candidates a selection keeps on the stack.
constexpr int FLIGHTCANDIDATES_LOCAL = 128;

// A light that may enter a rig, and its rank.
struct TFLightCandidate {
    // Squared distance to the query point times the squared inverse brightness, so lower ranks
    // first. At distance 10 with inverse brightness 0.5 it is 100 * 0.25 = 25, which a bounding
    // radius above 5 covers.
    float key;
    CFWorldNodeLight* light;
};

// Where a query stands: a node's room, sector and position, or the camera's.
struct TFLightQuery {
    CFWorldNodeRoom* room;
    CFWorldSector* sector;
    // False when the node or camera has no transform; the position is then still zero and must not
    // be used.
    bool hasPosition;
    TBVector position;
};

// A null node means the current camera, with the world's current room and sector standing in for
// the node's. Room and sector may come back null, so callers test them.
TFLightQuery fQueryOf(CFMode_World* world, CFWorldNode* node)
{
    TFLightQuery query{};
    if (node) {
        query.room = node->fRoom;
        query.sector = node->fSector;
        query.hasPosition = node->fTransform != nullptr;
        if (query.hasPosition)
            bmVectorCopy(query.position, node->fTransform->fPosition);
        return query;
    }
    query.room = world->fCurrentRoom;
    query.sector = world->fCurrentSector;
    CFCamera* const camera = world->GetCurrentCamera();
    query.hasPosition = camera && camera->GetTransform();
    if (query.hasPosition)
        bmVectorCopy(query.position, camera->GetTransform()->fPosition);
    return query;
}

// Whether the query room lies beside the light's room and the light reaches it.
bool fLitThroughPortal(const CFWorldNodeRoom* queryRoom, const CFWorldNodeLight* light)
{
    // Only rooms one portal apart are considered. The caller has already ruled out a light without
    // a room, otherwise a portal with an empty side would match it.
    for (int i = 0; i < queryRoom->fPortalCount; i++) {
        const CFWorldNodePortal* const portal = queryRoom->fPortals[i];
        if (!portal || (portal->fFrontRoom != light->fRoom && portal->fBackRoom != light->fRoom))
            continue;
        // The first portal to the light's room decides.
        for (int r = 0; r < light->fAffectedRoomCount; r++)
            if (light->fAffectedRooms[r] == queryRoom)
                return true;
        return false;
    }
    return false;
}

// The colour's ambient from a light matrix (halved) when it has one for the point.
bool fMatrixAmbient(CFWorldNodeLightMatrix* matrix, const TFLightQuery& query, TFColour* colour)
{
    // The matrix writes the colour itself, so the halving below works in place, 200 becoming 100,
    // and runs only after a successful lookup.
    if (!matrix || !query.hasPosition || !matrix->GetLightValue(query.position, colour))
        return false;
    colour->red >>= 1;
    colour->green >>= 1;
    colour->blue >>= 1;
    return true;
}

// Copies three bytes and leaves any other channel of the destination as the caller had it.
void fCopyAmbient(TFColour* colour, const uint8_t* source)
{
    colour->red = source[0];
    colour->green = source[1];
    colour->blue = source[2];
}

}   // namespace

// Compares instead of subtracting, since a difference such as 0.4 would be cut to 0 as an int and
// read as a tie.
int fSortLightCallback(const void* a, const void* b)
{
    const float first = static_cast<const TFLightCandidate*>(a)->key;
    const float second = static_cast<const TFLightCandidate*>(b)->key;
    return first > second ? 1 : first < second ? -1 : 0;
}

// The old entries stay in the array but are out of reach once the count is 0.
void CFMode_World::ClearLightingRig(TFLightingRig* rig)
{
    if (!rig)
        return;
    rig->count = 0;
    rig->firstUse = 1;
}

// Works in two stages: it gathers and ranks the enabled lights that match the mask, then merges
// the best of them into what the rig held after the last call. The rig therefore carries the fade
// from call to call, and each call advances it by one step.
int CFMode_World::GetMostInfluentialLights(CFWorldNode* node, TFLightingRig* rig, unsigned int lightMask, char*)
{
    if (!rig)
        return 0;
    const TFLightQuery query = fQueryOf(this, node);
    if (!query.sector || !query.hasPosition) {
        rig->count = 0;
        return 0;
    }
    // Counts the dynamic lights of every sector, visible or not, which gives an upper bound for
    // the candidate array.
    int lightCount = 0;
    for (int s = 0; s < fSectorCount; s++)
        lightCount += fSectors[s]->fTypeCounts[FWORLDNODETYPE_DYNAMICLIGHT];
    // The candidates of a usual world fit on the stack; a larger one takes them from the heap.
    TFLightCandidate local[FLIGHTCANDIDATES_LOCAL];
    TFLightCandidate* candidates = local;
    if (lightCount > FLIGHTCANDIDATES_LOCAL)
        candidates = static_cast<TFLightCandidate*>(
            bkHeapAlloc(unsigned(lightCount) * sizeof(TFLightCandidate), "File", 0, FALLOC_RUNTIME_HEAP));
    int count = 0;
    for (int s = 0; s < fSectorCount && candidates; s++) {
        CFWorldSector* const sector = fSectors[s];
        const bool outside = sector->fSectorFlags & FSECTOR_OUTSIDEROOMS;
        if (!sector->fTypeRings[FWORLDNODETYPE_DYNAMICLIGHT] || (!(sector->fSectorFlags & FSECTOR_VISIBLE) && !outside))
            continue;
        sector->fWalkType(FWORLDNODETYPE_DYNAMICLIGHT, [&](CFWorldNode* plain) {
            // The ring of dynamic lights holds light nodes only.
            auto* light = static_cast<CFWorldNodeLight*>(plain);
            if (!(light->fFlags & FWORLDNODE_ENABLED) || !(light->fLightMask & lightMask) || !light->fTransform ||
                count >= lightCount)
                return;
            const float brightness = light->fInverseBrightness;
            const float key =
                bmVectorSquaredDistance(query.position, light->fTransform->fPosition) * (brightness * brightness);
            // The default rig and directional lights ignore range; for others the key is compared
            // with the squared radius, as both are squared.
            const bool inRange = rig == fDefaultLightingRig || light->fLightType == FLIGHTTYPE_DIRECTIONAL ||
                                 key < light->fBoundingRadius * light->fBoundingRadius;
            bool candidate;
            // Lights of a sector outside the rooms skip both the range and the room tests.
            if (outside)
                candidate = true;
            else if (!light->fRoom || !query.room || light->fRoom == query.room)
                candidate = inRange;
            else
                candidate = inRange && fLitThroughPortal(query.room, light);
            if (candidate)
                candidates[count++] = {key, light};
        });
    }
    // Only the first places are taken in order: the rest need not be sorted.
    const int ranked = count < rig->capacity ? count : rig->capacity;
    std::partial_sort(candidates, candidates + ranked, candidates + count,
                      [](const TFLightCandidate& a, const TFLightCandidate& b) { return fSortLightCallback(&a, &b) < 0; });
    // The slot lives on the light and may be left over from another rig, so it is reset before the
    // merge. It means something only within this call.
    for (int i = 0; i < count; i++)
        candidates[i].light->fRigSlot = FLIGHT_NORIGSLOT;
    // The lights kept fade by a step; those still among the most influential gain two.
    const int step = rig->fadeStep;
    int kept = 0;
    // Survivors are packed towards the front in place, which is safe because the write index never
    // passes the read index. A disabled light drops out at once, without fading.
    for (int i = 0; i < rig->count; i++) {
        TFRigLight entry = rig->lights[i];
        if (!entry.light || !(entry.light->fFlags & FWORLDNODE_ENABLED))
            continue;
        entry.weight -= step;
        if (entry.weight <= 0)
            continue;
        entry.light->fRigSlot = uint8_t(kept);
        rig->lights[kept++] = entry;
    }
    // Each chosen light already in the rig gains two steps against the one just taken. With a step
    // of 8, a weight of 100 goes to 92 and then 108, while an unchosen light stays at 92. A
    // newcomer gets in only if there is room, so an outranked light holds its place until it has
    // faded out.
    for (int i = 0; i < count && i < rig->capacity; i++) {
        CFWorldNodeLight* const light = candidates[i].light;
        if (light->fRigSlot != FLIGHT_NORIGSLOT) {
            int32_t& weight = rig->lights[light->fRigSlot].weight;
            weight = weight > FLIGHTINGRIG_FULLWEIGHT - 2 * step ? FLIGHTINGRIG_FULLWEIGHT : weight + 2 * step;
        } else if (kept < rig->capacity) {
            light->fRigSlot = uint8_t(kept);
            // Starts at step + 1 because the next call takes a step off first: with a step of 8, 9
            // becomes 1 and survives, where 8 would become 0 and be dropped.
            rig->lights[kept++] = {light, rig->firstUse ? FLIGHTINGRIG_FULLWEIGHT : step + 1};
        }
    }
    if (candidates != local)
        bkHeapFree(candidates);
    rig->count = kept;
    // Cleared even when no light entered, so lights that turn up later fade in.
    rig->firstUse = 0;
    return kept;
}

void CFMode_World::SetLightingRig(TFLightingRig* rig)
{
    // Cleared before the early returns, so that a later SetDefaultLightingRig does its work again.
    fWorldFlags &= ~FWORLDFLAG_DEFAULTRIG;
    if (!fLightingContext)
        return;
    fLightingContext->DisableAllLights();
    if (!rig)
        return;
    for (int i = 0; i < rig->count; i++) {
        const TFRigLight& entry = rig->lights[i];
        CFLightsource* const source = entry.light ? entry.light->fLightSource : nullptr;
        if (!source)
            continue;
        const uint8_t* colour = entry.light->fColour;
        // Scaled afresh from the node's own colour each time, so fades never compound. A channel
        // of 200 at weight 128 gives 200 * 128 >> 8 = 100.
        baSetLightColour(&source->fLight, (colour[0] * entry.weight) >> 8, (colour[1] * entry.weight) >> 8,
                         (colour[2] * entry.weight) >> 8);
        fLightingContext->Enable(source, 1);
    }
}

void CFMode_World::SetDefaultLightingRig()
{
    if (fWorldFlags & FWORLDFLAG_DEFAULTRIG)
        return;
    SetLightingRig(fDefaultLightingRig);
    // Must follow the call above, which clears this flag.
    fWorldFlags |= FWORLDFLAG_DEFAULTRIG;
}

// Goes from the most specific source to the least, and the first that answers wins: at each level
// the light matrix comes before the fixed colour, and the room before the sector.
void CFMode_World::GetAmbientLight(CFWorldNode* node, TFColour* colour, char*)
{
    if (!colour)
        return;
    const TFLightQuery query = fQueryOf(this, node);
    if (CFWorldNodeRoom* room = query.room) {
        if (fMatrixAmbient(room->fLightMatrix, query, colour))
            return;
        if (room->fRoomFlags & FROOM_OWNAMBIENT) {
            fCopyAmbient(colour, room->fAmbientColour);
            return;
        }
    }
    if (CFWorldSector* sector = query.sector) {
        if (fMatrixAmbient(sector->fLightMatrix, query, colour))
            return;
        if (sector->fSectorFlags & FSECTOR_OWNAMBIENT) {
            fCopyAmbient(colour, sector->fAmbientColour);
            return;
        }
    }
    // Without a global sector nothing is copied here, so the caller should pass in a colour that
    // already holds a usable value.
    if (fGlobalSector)
        fCopyAmbient(colour, fGlobalSector->fAmbientColour);
}
