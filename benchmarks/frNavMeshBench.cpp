// Navigation meshes: reading and fixing up a mesh of 1,000 quadrilateral
// zones (a grid of 40 by 25, its inner sides connected edges, its outline
// hard edges), written by the world writer in binary form, against
// tokenizing the same record: each token read by the reader's call of its
// type (integer, hex word, float or text). The ratio of the two is what
// building the mesh's topology costs over reading its numbers. And the route
// finder the meshes of a world share: eight such meshes fixed up (the first
// counts the meshes and edges of the world and makes the state, each enters
// the list) and destroyed (the last frees the state), their reading untimed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeNavMesh.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscript.h"
#include "worldscript/worldscriptNodeKinds.h"

namespace {

constexpr int kColumns = 40, kRows = 25;

// The grid's record: points (x, y) at index y * (columns + 1) + x; the
// vertical inner sides, then the horizontal ones, are the connected edges;
// the outline follows.
WsNavMesh Grid()
{
    WsNavMesh mesh;
    auto point = [](int x, int y) { return y * (kColumns + 1) + x; };
    for (int y = 0; y <= kRows; y++)
        for (int x = 0; x <= kColumns; x++)
            mesh.points.push_back({float(x) * 100.0f, float(y) * 100.0f});
    // vertical[y][x]: the side from (x, y) up to (x, y + 1); horizontal[y][x]: from (x, y) to (x + 1, y).
    std::vector<std::vector<int32_t>> vertical(kRows, std::vector<int32_t>(kColumns + 1));
    std::vector<std::vector<int32_t>> horizontal(kRows + 1, std::vector<int32_t>(kColumns));
    auto edge = [&mesh](int a, int b, int type) {
        WsNavEdge e;
        e.points[0] = a, e.points[1] = b, e.type = type;
        mesh.edges.push_back(e);
        return int32_t(mesh.edges.size() - 1);
    };
    for (int pass = 0; pass < 2; pass++) {
        const bool inner = pass == 0;
        for (int y = 0; y < kRows; y++)
            for (int x = 0; x <= kColumns; x++)
                if ((x > 0 && x < kColumns) == inner)
                    vertical[y][x] = edge(point(x, y), point(x, y + 1), inner ? 0 : 3);
        for (int y = 0; y <= kRows; y++)
            for (int x = 0; x < kColumns; x++)
                if ((y > 0 && y < kRows) == inner)
                    horizontal[y][x] = edge(point(x, y), point(x + 1, y), inner ? 0 : 3);
        if (inner)
            mesh.connectedEdges = int32_t(mesh.edges.size());
    }
    for (int y = 0; y < kRows; y++)
        for (int x = 0; x < kColumns; x++)
            mesh.zones.push_back({{point(x, y), point(x + 1, y), point(x + 1, y + 1), point(x, y + 1)},
                                  {0, 0},
                                  {{horizontal[y][x]}, {vertical[y][x + 1]}, {horizontal[y + 1][x]}, {vertical[y][x]}},
                                  {}});
    return mesh;
}

struct NavMeshBench {
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    CFWorldSector* sector = nullptr;
    CFWorldSector* sectors[1] = {};
    std::vector<uint8_t> record;
    std::vector<uint8_t> types;   // each token's type, in order
    int edgesPerMesh = 0;

    NavMeshBench()
    {
        bkInit(nullptr, 48 << 20, 0);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        sector = new ("File", 0, FALLOC_RUNTIME) CFWorldSector("World", nullptr, world);
        sectors[0] = sector;
        world->fGlobalSector = world->fCurrentSector = sector;
        world->fSectors = sectors;
        world->fSectorCount = 1;
        WsTokens tokens;
        const WsNavMesh grid = Grid();
        edgesPerMesh = int(grid.edges.size());
        wsNavMesh(&tokens, grid);
        for (const WsToken& token : tokens)
            types.push_back(token.type);
        std::string error;
        wsEncode(tokens, WsForm::Binary, &record, &error);
    }

    ~NavMeshBench()
    {
        world->fSectors = nullptr;
        world->fSectorCount = 0;
        delete sector;
        delete world;
        bkShutdown();
    }
};

void BM_NavMeshParseAndFixUp(benchmark::State& state)
{
    NavMeshBench bench;
    int zones = 0;
    for (auto _ : state) {
        CFWorldNode* node = NodeFactory_CFWorldNodeNavMesh();
        bench.sector->AttachSiblingNode(node, nullptr);
        bench.world->fParser.fOpen(bench.record.data(), bench.record.size(), 1, 1);
        node->ParseNode(bench.world);
        for (int pass = 0; pass <= fLastFixupPassNumber; pass++)
            node->PostLoadFixup(bench.world, pass);
        zones = static_cast<CFWorldNodeNavMesh*>(node)->zoneCount;
        bench.sector->fFirstNode->fDeleteNodeList();
    }
    if (zones != kColumns * kRows)
        state.SkipWithError("the mesh did not read whole");
    state.counters["zones"] = double(zones);
}

void BM_NavMeshRecordTokenized(benchmark::State& state)
{
    NavMeshBench bench;
    char text[64];
    for (auto _ : state) {
        bench.world->fParser.fOpen(bench.record.data(), bench.record.size(), 1, 1);
        CFWorldFileParser& parser = bench.world->fParser;
        uint64_t sum = 0;
        for (uint8_t type : bench.types) {
            switch (type) {
            case WS_HEX:
                sum += parser.fGetNextHex8(0);
                break;
            case WS_FLOAT:
                sum += uint64_t(parser.fGetNextFloat());
                break;
            case WS_STRING:
                parser.fGetNextToken(text, sizeof text);
                sum += uint8_t(text[0]);
                break;
            default:
                sum += uint32_t(parser.fGetNextInt());
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}

void BM_NavMeshRouteFinder(benchmark::State& state)
{
    constexpr int kMeshes = 8;
    NavMeshBench bench;
    int listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        CFWorldNodeNavMesh* meshes[kMeshes];
        for (CFWorldNodeNavMesh*& mesh : meshes) {
            mesh = static_cast<CFWorldNodeNavMesh*>(NodeFactory_CFWorldNodeNavMesh());
            bench.sector->AttachSiblingNode(mesh, nullptr);
            bench.world->fParser.fOpen(bench.record.data(), bench.record.size(), 1, 1);
            mesh->ParseNode(bench.world);
        }
        state.ResumeTiming();
        for (int pass = 0; pass <= fLastFixupPassNumber; pass++)
            for (CFWorldNodeNavMesh* mesh : meshes)
                mesh->PostLoadFixup(bench.world, pass);
        listed = meshes[0]->routeFinder ? meshes[0]->routeFinder->meshCount : 0;
        bench.sector->fFirstNode->fDeleteNodeList();
    }
    if (listed != kMeshes)
        state.SkipWithError("the meshes did not share one route finder");
    state.counters["edges"] = double(kMeshes * bench.edgesPerMesh);
}

}   // namespace

BENCHMARK(BM_NavMeshParseAndFixUp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshRecordTokenized)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshRouteFinder)->Unit(benchmark::kMillisecond);
