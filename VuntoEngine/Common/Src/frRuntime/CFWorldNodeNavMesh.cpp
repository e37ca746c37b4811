// Navigation meshes: the record, the topology built from it, links between
// meshes and the shared route-finder state (see CFWorldNodeNavMesh.h).
#include "frRuntime/CFWorldNodeNavMesh.h"

#include <new>

#include "bKernel/bDebug.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeRoom.h"
#include "frRuntime/frElementClass.h"
#include "frRuntime/frRuntime.h"

namespace {

// Also keeps a byte count within the unsigned that bkHeapCalloc is given.
constexpr size_t kMaxBlock = size_t(1) << 30;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays.
size_t fAlignUp(size_t size) { return (size + 7) & ~size_t(7); }

// The block comes back zeroed, and the parsing relies on it: zone edge counts, zone flags and the
// edges' zone pointers start from zero without being set. Null means either no bytes or too many,
// so a caller for whom zero is valid must test for it first.
void* fNavAlloc(uint64_t bytes)
{
    if (bytes == 0 || bytes > kMaxBlock)
        return nullptr;
    return bkHeapCalloc(unsigned(bytes), 0, "File", 0, FALLOC_RUNTIME_HEAP);
}

// Type 2 carries the bits of both 0 and 1. An unknown type yields no type bits and is not an
// error.
uint32_t fEdgeTypeBits(int type)
{
    switch (type) {
    case 0: return FNAVEDGE_TYPE0;
    case 1: return FNAVEDGE_TYPE1;
    case 2: return FNAVEDGE_TYPE0 | FNAVEDGE_TYPE1;
    case 5: return FNAVEDGE_TYPE5;
    default: return 0;
    }
}

// The orientation code of a triangle's three points (bits 30 and 29).
uint32_t fTriangleCode(float* const points[3])
{
    float minX = points[0][0], minY = points[0][1];
    for (int i = 1; i < 3; i++) {
        minX = points[i][0] < minX ? points[i][0] : minX;
        minY = points[i][1] < minY ? points[i][1] : minY;
    }
    if (points[0][1] != minY)
        return FNAVZONE_ORIENT30;
    if (points[1][0] != minX)
        return 0;
    if (points[2][1] == minY)
        return FNAVZONE_ORIENT29;
    return FNAVZONE_ORIENT30 | FNAVZONE_ORIENT29;
}

}   // namespace

// --------------------------------------------------------------- topology
_TFNavMeshZone* _TFNavMeshZone::GetNextZone()
{
    // Zones vary in size: each is followed directly by its edge pointers, and the next zone starts
    // behind the last of them. The result is therefore right only once this zone's edgeCount is
    // final.
    return reinterpret_cast<_TFNavMeshZone*>(Edges() + edgeCount);
}

// Zones can only be reached by walking from the first. The index is not checked against a count
// here, so the caller must do that, as PostLoadFixup does.
_TFNavMeshZone* getZone(_TFNavMeshZone* first, int index)
{
    _TFNavMeshZone* zone = first;
    for (int i = 0; zone && i < index; i++)
        zone = zone->GetNextZone();
    return zone;
}

_TFNavMeshZone* _TFNavMeshEdge::GetOtherZone(_TFNavMeshZone* zone)
{
    if (!(flags & FNAVEDGE_CONNECTED))
        return nullptr;
    // A zone on neither side of the edge gets zones[0], so the caller should pass one of the
    // edge's own zones.
    return zones[0] != zone ? zones[0] : zones[1];
}

int _TFNavMeshEdge::GetIndexInZone(_TFNavMeshZone* zone)
{
    if (!zone)
        return -1;
    _TFNavMeshEdge** list = zone->Edges();
    for (int i = 0; i < zone->edgeCount; i++)
        if (list[i] == this)
            return i;
    return -1;
}

// Turns about one end of the edge, starting in zones[0]: it takes the neighbouring edge in the
// zone's list and, while that one is connected, crosses it into the next zone and repeats. The
// first hard edge met is the result. Null means that four steps met none or that a zone does not
// list the edge.
_TFNavMeshEdge* _TFNavMeshEdge::GetConnectedHardEdge(int forward)
{
    _TFNavMeshEdge* edge = this;
    _TFNavMeshZone* zone = zones[0];
    for (int step = 0; step < 4; step++) {
        const int i = edge->GetIndexInZone(zone);
        if (i < 0)
            return nullptr;
        const int n = zone->edgeCount;
        // The list is treated as a ring. With four edges, index 0 leads forward to 1 and back to
        // (0 + 4 - 1) % 4 = 3.
        _TFNavMeshEdge* neighbour = zone->Edges()[forward ? (i + 1) % n : (i + n - 1) % n];
        if (!(neighbour->flags & FNAVEDGE_CONNECTED))
            return neighbour;
        edge = neighbour;
        zone = edge->GetOtherZone(zone);
    }
    return nullptr;
}

// ------------------------------------------------------------------- node
CFWorldNodeNavMesh::CFWorldNodeNavMesh() : CFWorldNode(FWORLDNODETYPE_NAVMESH, FWORLDNODESUBTYPE_DEFAULT)
{
    fPollingFlags |= FNODEPOLL_UPDATE;
}

CFWorldNodeNavMesh::~CFWorldNodeNavMesh()
{
    // The element classes must be released before fBlock goes, since the edges and zones holding
    // them lie inside it. After a parse that failed midway the unread elements are still zero, so
    // both loops pass over them.
    for (int i = 0; edges && i < edgeCount; i++)
        if (edges[i].entityClass)
            edges[i].entityClass->Release();
    _TFNavMeshZone* zone = zones;
    for (int i = 0; zone && i < zoneCount; i++, zone = zone->GetNextZone())
        if (zone->entityClass)
            zone->entityClass->Release();
    bkHeapFree(fBlock);
    fLetGoOfRouteFinder();
    bkHeapFree(links);
}

// Gives up this mesh's share of the finder; the last holder frees it. A listed mesh empties its
// slot instead of closing the gap, so a reader of the finder's mesh list must expect null entries.
// A replicated mesh is a holder without a slot and skips that part.
void CFWorldNodeNavMesh::fLetGoOfRouteFinder()
{
    TFNavRouteFinder* finder = routeFinder;
    routeFinder = nullptr;
    if (!finder)
        return;
    if (fInRouteList) {
        for (int i = 0; i < finder->meshCount; i++)
            if (finder->meshes[i] == this)
                finder->meshes[i] = nullptr;
        finder->destroyed++;
        fInRouteList = false;
    }
    if (--finder->holders <= 0)
        bkHeapFree(finder);
}

// The five counts come first because they fix the size of the single block that holds points,
// edges and zones. Edges are read before zones, as zones refer to them by index, and the corner
// flags come last because they need every zone's edge list.
void CFWorldNodeNavMesh::ParseNode(CFMode_World* world)
{
    CFWorldNode::ParseNode(world);
    CFWorldFileParser& parser = world->fParser;
    const int points = parser.fGetNextCount();
    const int connected = parser.fGetNextCount();
    const int hard = parser.fGetNextCount();
    const int quads = parser.fGetNextCount();
    const int triangles = parser.fGetNextCount();
    if (parser.fFailed)
        return;
    // Room for the points, the edges, every zone's fixed fields, and one
    // edge pointer per listing: one for a hard edge, two for a connected one.
    const uint64_t edgeTotal = uint64_t(connected) + uint64_t(hard);
    const uint64_t zoneTotal = uint64_t(quads) + uint64_t(triangles);
    // Two quads sharing one side have 6 hard edges and 1 connected one: 6 + 2 = 8 pointers, four
    // for each quad.
    const uint64_t pointerRoom = uint64_t(hard) + 2 * uint64_t(connected);
    const uint64_t pointBytes = fAlignUp(uint64_t(points) * sizeof(float[2]));
    const uint64_t edgeBytes = edgeTotal * sizeof(_TFNavMeshEdge);
    const uint64_t zoneBytes = zoneTotal * sizeof(_TFNavMeshZone) + pointerRoom * sizeof(_TFNavMeshEdge*);
    const uint64_t total = pointBytes + edgeBytes + zoneBytes;
    // The sums are made in 64 bits so that large counts cannot wrap round before the test. A mesh
    // with nothing in it has a total of zero and is accepted without a block.
    if (edgeTotal > INT32_MAX || zoneTotal > INT32_MAX || (total && !(fBlock = fNavAlloc(total)))) {
        bkPrintf("CFWorldNodeNavMesh::ParseNode: '%s': a mesh of %d points, %llu edges and %llu zones is too big\n",
                 fName, points, static_cast<unsigned long long>(edgeTotal),
                 static_cast<unsigned long long>(zoneTotal));
        parser.fFail();
        return;
    }
    fBlockSize = size_t(total);
    fPointerRoom = size_t(pointerRoom);
    auto* base = static_cast<uint8_t*>(fBlock);
    vertexCount = points;
    edgeCount = int32_t(edgeTotal);
    zoneCount = int32_t(zoneTotal);
    vertices = points ? reinterpret_cast<float(*)[2]>(base) : nullptr;
    edges = edgeTotal ? reinterpret_cast<_TFNavMeshEdge*>(base + pointBytes) : nullptr;
    zones = zoneTotal ? reinterpret_cast<_TFNavMeshZone*>(base + pointBytes + edgeBytes) : nullptr;

    for (float& value : values)
        value = parser.fGetNextFloat();
    if (parser.fGetNextInt()) {
        meshFlags |= 0x80000000u;
        const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        // Current and next transform are both reset, so the two agree.
        for (CFTransform* transform : {fTransform, fNextTransform}) {
            if (transform) {
                transform->SetPosition(0.0f, 0.0f, 0.0f);
                transform->SetOrientation(identity);
            }
        }
    }
    // The headers stand in the order zones, edges, although the edges' own data is read first.
    // Their template classes are needed until the last element is read and are released below on
    // failure too.
    const TFElementClassHeader zoneHeader = fReadElementClassHeader(parser);
    const TFElementClassHeader edgeHeader = fReadElementClassHeader(parser);
    if (!parser.fFailed) {
        for (int i = 0; i < vertexCount; i++) {
            vertices[i][0] = parser.fGetNextFloat();
            vertices[i][1] = parser.fGetNextFloat();
        }
        // Connected edges precede the hard ones in the record, so the index alone tells them
        // apart.
        for (int i = 0; i < edgeCount && !parser.fFailed; i++) {
            _TFNavMeshEdge& edge = edges[i];
            for (float*& point : edge.points) {
                const int index = parser.fGetNextInt();
                // A bad index leaves a null point and the edge remains, so users of the points
                // must allow for null.
                point = index >= 0 && index < vertexCount ? vertices[index] : nullptr;
            }
            edge.flags = fEdgeTypeBits(parser.fGetNextInt()) | (i < connected ? FNAVEDGE_CONNECTED : 0u);
            edge.value = parser.fGetNextFloat();
            edge.entityClass = fReadElementClass(parser, edgeHeader.templateClass, edgeHeader.unknownWithData);
        }
        _TFNavMeshZone* zone = zones;
        // Quads come first, then triangles. The step to the next zone must follow fReadZone, which
        // settles how many edge pointers lie in between.
        for (int i = 0; i < zoneCount && !parser.fFailed; i++) {
            fReadZone(parser, zone, i < quads ? 4 : 3, zoneHeader.templateClass, zoneHeader.unknownWithData);
            zone = zone->GetNextZone();
        }
    }
    if (zoneHeader.templateClass)
        zoneHeader.templateClass->Release();
    if (edgeHeader.templateClass)
        edgeHeader.templateClass->Release();
    if (parser.fFailed)
        return;

    const int count = parser.fGetNextCount();
    // The array has room for every link of the record, while linkCount counts only those kept.
    if (count && !(links = static_cast<TFNavMeshLink*>(fNavAlloc(uint64_t(count) * sizeof(TFNavMeshLink)))))
        parser.fFail();
    for (int i = 0; i < count && !parser.fFailed; i++) {
        // All three fields are read before the edge is tested, so that a dropped link does not
        // shift the ones after it.
        const int edge = parser.fGetNextInt();
        const int zoneIndex = parser.fGetNextInt();
        const uint32_t crc = parser.fGetNextHex8(0);
        // A link from no edge of this mesh is dropped.
        if (edge < 0 || edge >= edgeCount)
            continue;
        edges[edge].flags |= FNAVEDGE_LINKED;
        // The target is known only by its crc here; PostLoadFixup fills in the mesh and zone
        // pointers once it can look the node up.
        links[linkCount++] = TFNavMeshLink{crc, nullptr, zoneIndex, nullptr, &edges[edge]};
    }

    for (int i = 0; i < edgeCount; i++) {
        _TFNavMeshEdge& edge = edges[i];
        if (!(edge.flags & FNAVEDGE_CONNECTED)) {
            // A hard edge gets both corner flags without a search. A connected one gets a flag for
            // each direction in which GetConnectedHardEdge finds a hard edge.
            edge.flags |= FNAVEDGE_CORNERBACK | FNAVEDGE_CORNERFORWARD;
            continue;
        }
        if (edge.GetConnectedHardEdge(0))
            edge.flags |= FNAVEDGE_CORNERBACK;
        if (edge.GetConnectedHardEdge(1))
            edge.flags |= FNAVEDGE_CORNERFORWARD;
    }
}

// Fills one zone in place. Its edge pointers are written where the next zone will begin, so zones
// have to be read one after another, in order.
void CFWorldNodeNavMesh::fReadZone(CFWorldFileParser& parser, _TFNavMeshZone* zone, int corners,
                                   CFEntityClass* templateClass, bool unknownWithData)
{
    zone->mesh = this;
    bool allPoints = true;
    for (int c = 0; c < corners; c++) {
        const int index = parser.fGetNextInt();
        zone->points[c] = index >= 0 && index < vertexCount ? vertices[index] : nullptr;
        allPoints = allPoints && zone->points[c];
    }
    zone->value1 = parser.fGetNextFloat();
    zone->value2 = parser.fGetNextFloat();
    // The code compares coordinates of all three points, so a triangle with a missing point goes
    // without it.
    if (corners == 3 && allPoints)
        zone->flags |= fTriangleCode(zone->points);
    // The edges of all sides end up in one list, in side order; which side an edge came from is
    // not kept.
    for (int side = 0; side < corners && !parser.fFailed; side++) {
        const int listed = parser.fGetNextCount();
        for (int k = 0; k < listed && !parser.fFailed; k++) {
            const int index = parser.fGetNextInt();
            // An index out of range is passed over and uses up no pointer room.
            if (index < 0 || index >= edgeCount)
                continue;
            // More listings than the counts give room for: the listing stops.
            if (fPointerRoom == 0) {
                bkPrintf("CFWorldNodeNavMesh::ParseNode: '%s': the zones list more edges than the mesh has room for\n",
                         fName);
                parser.fFail();
                break;
            }
            fPointerRoom--;
            _TFNavMeshEdge& edge = edges[index];
            zone->Edges()[zone->edgeCount++] = &edge;
            // The first zone to list an edge becomes zones[0], the side from which
            // GetConnectedHardEdge sets out.
            edge.zones[edge.zones[0] ? 1 : 0] = zone;
            if (!(edge.flags & FNAVEDGE_CONNECTED))
                zone->flags |= FNAVZONE_HARD;
        }
    }
    if (!parser.fFailed)
        zone->entityClass = fReadElementClass(parser, templateClass, unknownWithData);
}

// The finder and its three arrays share one block, so a single free releases them all. For 100
// edges and 3 meshes that is 3200 bytes of scratch, 5 list entries and 3 mesh slots. The caller
// has to enter the meshes and count the holders.
TFNavRouteFinder* CFWorldNodeNavMesh::CreateRouteFinder(int edgeTotal, int meshTotal)
{
    if (edgeTotal < 0 || meshTotal < 0)
        return nullptr;
    const uint64_t scratch = uint64_t(edgeTotal) * sizeof(uint32_t[8]);
    const uint64_t list = (uint64_t(meshTotal) + 2) * sizeof(CFWorldNodeNavMesh*);
    const uint64_t meshes = uint64_t(meshTotal) * sizeof(CFWorldNodeNavMesh*);
    auto* block = static_cast<uint8_t*>(fNavAlloc(sizeof(TFNavRouteFinder) + scratch + list + meshes));
    if (!block)
        return nullptr;
    auto* finder = new (block) TFNavRouteFinder{};
    finder->edgeTotal = edgeTotal;
    finder->scratch = reinterpret_cast<uint32_t(*)[8]>(block + sizeof(TFNavRouteFinder));
    finder->listCapacity = meshTotal + 2;
    finder->list = reinterpret_cast<CFWorldNodeNavMesh**>(block + sizeof(TFNavRouteFinder) + scratch);
    finder->meshes = reinterpret_cast<CFWorldNodeNavMesh**>(block + sizeof(TFNavRouteFinder) + scratch + list);
    finder->one = 1.0f;
    finder->two = 2.0f;
    return finder;
}

void CFWorldNodeNavMesh::PostLoadFixup(CFMode_World* world, int pass)
{
    CFWorldNode::PostLoadFixup(world, pass);
    if (pass != fFirstFixupPassNumber || !world)
        return;
    // Links naming no mesh, or a zone past the target's count, are dropped.
    int kept = 0;
    // Kept links are moved down over dropped ones in the same array; kept cannot overtake i, so no
    // unread link is overwritten.
    for (int i = 0; i < linkCount; i++) {
        TFNavMeshLink link = links[i];
        // The cast yields null both when no node has the crc and when the node is not a navigation
        // mesh.
        link.target = dynamic_cast<CFWorldNodeNavMesh*>(world->FindNodeByCrc(link.targetCrc, nullptr, 1));
        if (!link.target || link.zoneIndex < 0 || link.zoneIndex >= link.target->zoneCount) {
            bkPrintf("CFWorldNodeNavMesh::PostLoadFixup: '%s': link to mesh %08x zone %d dropped\n", fName,
                     link.targetCrc, link.zoneIndex);
            link.edge->flags &= ~FNAVEDGE_LINKED;
            continue;
        }
        link.zone = getZone(link.target->zones, link.zoneIndex);
        links[kept++] = link;
    }
    // Links dropped here may have left an edge linked by another one.
    for (int i = 0; i < kept; i++)
        links[i].edge->flags |= FNAVEDGE_LINKED;
    linkCount = kept;

    // A mesh served by an earlier mesh's fixup already has its finder and stops here.
    if (routeFinder || fSubType != FWORLDNODESUBTYPE_DEFAULT)
        return;
    // The first mesh fixed up shares one state among every mesh of subtype 0
    // that has none yet.
    int meshTotal = 0;
    int64_t edgeTotal = 0;
    // Run twice: once to count meshes and edges for the allocation, once to hand the finder out. A
    // mesh drops out of the selection only when its own turn gives it the finder, so both runs
    // meet the same meshes.
    auto each = [&](const auto& operation) {
        frForEachNodeOfType(world, FWORLDNODETYPE_NAVMESH, [&](CFWorldNode* node) {
            auto* mesh = dynamic_cast<CFWorldNodeNavMesh*>(node);
            if (mesh && mesh->fSubType == FWORLDNODESUBTYPE_DEFAULT && !mesh->routeFinder)
                operation(mesh);
        });
    };
    each([&](CFWorldNodeNavMesh* mesh) {
        meshTotal++;
        edgeTotal += mesh->edgeCount;
    });
    // When the finder cannot be made, the meshes stay without one, and the next mesh to be fixed
    // up tries again.
    TFNavRouteFinder* finder = edgeTotal <= INT32_MAX ? CreateRouteFinder(int(edgeTotal), meshTotal) : nullptr;
    if (!finder)
        return;
    each([&](CFWorldNodeNavMesh* mesh) {
        if (finder->meshCount >= meshTotal)
            return;
        finder->meshes[finder->meshCount++] = mesh;
        // One holder per mesh, matched by the decrement in fLetGoOfRouteFinder.
        finder->holders++;
        mesh->routeFinder = finder;
        mesh->fInRouteList = true;
    });
}

void CFWorldNodeNavMesh::Update() { CFWorldNode::Update(); }

// The copy gets a share in the finder and none of the points, edges, zones or links. It is not
// entered in the finder's mesh list, so fInRouteList is left alone and its destructor only gives
// the share back.
void CFWorldNodeNavMesh::fReplicateNodeData(CFWorldNode* copy)
{
    CFWorldNode::fReplicateNodeData(copy);
    auto* twin = dynamic_cast<CFWorldNodeNavMesh*>(copy);
    if (!twin || twin == this || twin->routeFinder || !routeFinder)
        return;
    twin->routeFinder = routeFinder;
    routeFinder->holders++;
}
