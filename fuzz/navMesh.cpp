// Navigation meshes: the input's first byte chooses the form (bit 0: binary);
// the rest is the stream of up to three navigation-mesh records, each a class
// record and a node record, read as the world's script reader reads them and
// named as the demo's meshes so that their links find one another. The
// meshes are fixed up (links resolved, the route finder shared), updated,
// and their topology walked as a route search walks it: every zone after
// the one before, each of its edges' places in it, the zone across it and
// the hard edges met turning round its ends both ways, and each link's zone
// and edge. Then a mesh is copied and all are deleted.
#include <memory>
#include <vector>

#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeNavMesh.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "fuzzRuntime.h"
#include "fuzzSupport.h"

namespace {

constexpr const char* FZ_NAVMESH_NAMES[] = {"WalkWest", "WalkEast", "WalkNorth"};

uint32_t fzWalkMesh(CFWorldNodeNavMesh* mesh)
{
    uint32_t sum = 0;
    _TFNavMeshZone* zone = mesh->zones;
    for (int z = 0; zone && z < mesh->zoneCount; ++z, zone = zone->GetNextZone()) {
        sum += uint32_t(getZone(mesh->zones, z) == zone);
        for (int e = 0; e < zone->edgeCount; ++e) {
            _TFNavMeshEdge* edge = zone->Edges()[e];
            sum += uint32_t(edge->GetIndexInZone(zone));
            sum += edge->GetOtherZone(zone) ? 1u : 0u;
            for (int forward : {0, 1})
                if (_TFNavMeshEdge* hard = edge->GetConnectedHardEdge(forward))
                    sum += hard->flags;
        }
    }
    for (int l = 0; mesh->links && l < mesh->linkCount; ++l) {
        const TFNavMeshLink& link = mesh->links[l];
        if (link.zone)
            sum += uint32_t(link.zone->edgeCount);
        if (link.edge)
            sum += link.edge->flags;
    }
    return sum;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    fzStartRuntime();
    if (size == 0)
        return 0;
    fzHeapCheck heap;
    const size_t length = size - 1;
    const std::unique_ptr<uint8_t[]> stream = fzStreamAfterFirstByte(data, size);

    auto* world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    auto* sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
    // The world's one sector, where the route finder looks for the meshes; the world deletes it.
    world->fSectors = static_cast<CFWorldSector**>(bkHeapAlloc(sizeof(CFWorldSector*), "File", 0, BALLOC_ENGINE));
    world->fSectors[0] = sector;
    world->fSectorCount = 1;
    CFWorldFileParser& parser = world->fParser;
    parser.fOpen(stream.get(), length, data[0] & 1, 1);
    std::vector<CFWorldNodeNavMesh*> meshes;
    for (const char* name : FZ_NAVMESH_NAMES) {
        if (parser.fFailed)
            break;
        auto* mesh = static_cast<CFWorldNodeNavMesh*>(world->ReturnParseNode(FWORLDNODETYPE_NAVMESH, 0, name, nullptr));
        if (!mesh)
            break;
        mesh->fEntityClass = parser.fGetNextEntityClass(1);
        sector->AttachSiblingNode(mesh, nullptr);
        bkStringNPrintf(mesh->fName, sizeof mesh->fName, "%s", name);
        mesh->fNameCRC = bkStringLwrCRC(mesh->fName, 0);
        world->fAddNodeToTree(mesh);
        mesh->ParseNode(world);
        meshes.push_back(mesh);
    }
    if (!meshes.empty()) {
        fzFixUp(world, meshes);
        uint32_t sum = 0;
        for (CFWorldNodeNavMesh* mesh : meshes) {
            mesh->Update();
            sum += fzWalkMesh(mesh);
        }
        (void)sum;
        sector->fFirstNode->ReplicateNode(nullptr, sector, FATTACH_SIBLING, "c%s", 1);
        sector->fFirstNode->fDeleteNodeList();
    }
    delete world;
    return 0;
}
