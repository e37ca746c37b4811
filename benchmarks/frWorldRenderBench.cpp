// A world's visibility pass and render passes, and lighting rigs.
//
// A grid of 8 by 8 rooms, each 100 across and joined to its neighbours by
// portals, holds 2,000 visibility-tested nodes, written by the world-script
// writer; the camera stands in a corner room looking across the grid. The
// pass through rooms and portals (TestVisibility and RenderNodes) is set
// against the same world drawn sector by sector (room visibility switched
// off). Rig selection for 200 nodes among 100 point lights is set against a
// plain partial sort of the same keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frBenchWorld.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bMaths/bDataArray.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFCamera.h"
#include "feCore/CFSystem.h"
#include "feCore/CFTransform.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptWorld.h"

namespace {

constexpr int kSide = 8;          // rooms along each axis
constexpr float kRoom = 100.0f;   // a room's width
constexpr int kNodes = 2000;
constexpr int kLights = 100;
constexpr int kLitNodes = 200;
constexpr int kRigLights = 4;

std::string RoomName(int i, int j) { return "room" + std::to_string(i) + "_" + std::to_string(j); }

WsPlacement Place(float x, float y, float z)
{
    WsPlacement placement;
    placement.position[0] = x, placement.position[1] = y, placement.position[2] = z;
    return placement;
}

// The grid's rooms with their portals and nodes, in the sector "Grid".
WsWorld GridScript()
{
    WsWorld script;
    script.sectors.resize(2);
    script.sectors[0].name = "World";
    script.sectors[1].name = "Grid";
    std::vector<std::vector<std::string>> portals(kSide * kSide);
    std::vector<WsNodeRecord> portalRecords;
    auto addPortal = [&](const std::string& name, float x, float z, int axis, int front, int back) {
        WsPortal portal;
        portal.node.node.transform = Place(x, 20.0f, z);
        portal.node.node.boundsGiven = true;
        for (float* area : {portal.view, portal.crossing}) {
            area[0] = area[1] = -20.0f;
            area[2] = area[3] = 20.0f;
        }
        portal.axis = axis;
        portal.frontRoom = RoomName(front % kSide, front / kSide);
        portal.backRoom = RoomName(back % kSide, back / kSide);
        WsTokens data;
        wsPortal(&data, portal);
        portalRecords.push_back({"portal", name, std::nullopt, "", data, {}});
        portals[size_t(front)].push_back(name);
        portals[size_t(back)].push_back(name);
    };
    for (int j = 0; j < kSide; j++)
        for (int i = 0; i < kSide; i++) {
            const int at = j * kSide + i;
            // Towards +Z: the normal -Z points back into this room, its front.
            if (j + 1 < kSide)
                addPortal("z" + std::to_string(at), float(i) * kRoom, float(j) * kRoom + kRoom / 2, 1, at, at + kSide);
            // Towards +X: the normal +X points into the next room, its front.
            if (i + 1 < kSide)
                addPortal("x" + std::to_string(at), float(i) * kRoom + kRoom / 2, float(j) * kRoom, 2, at + 1, at);
        }
    WsAdvancedNode drawn;
    drawn.node.boundsGiven = true;
    drawn.node.boundsMin[0] = drawn.node.boundsMin[1] = drawn.node.boundsMin[2] = -2.0f;
    drawn.node.boundsMax[0] = drawn.node.boundsMax[1] = drawn.node.boundsMax[2] = 2.0f;
    for (int r = 0; r < kSide * kSide; r++) {
        WsRoom room;
        room.portals = portals[size_t(r)];
        WsTokens data;
        wsRoom(&data, room);
        WsNodeRecord record{"room", RoomName(r % kSide, r / kSide), std::nullopt, "", data, {}};
        for (int n = r; n < kNodes; n += kSide * kSide) {
            // Spread over the room's floor.
            const float dx = float(n * 37 % 80) - 40.0f, dz = float(n * 53 % 80) - 40.0f;
            drawn.node.transform = Place(float(r % kSide) * kRoom + dx, 10.0f, float(r / kSide) * kRoom + dz);
            WsTokens nodeData;
            wsAdvancedNode(&nodeData, drawn);
            record.children.push_back({"refpoint", "node" + std::to_string(n), std::nullopt, "", nodeData, {}});
        }
        script.sectors[1].nodes.push_back(std::move(record));
    }
    for (WsNodeRecord& portal : portalRecords)
        script.sectors[1].nodes.push_back(std::move(portal));
    return script;
}

struct BenchRoomWorld : BenchDrawnWorld {
    BenchRoomWorld() : BenchDrawnWorld(GridScript(), 48 << 20)
    {
        world->SetState(FWORLDSTATE_MAIN);
        // Every node is drawn in the midground pass.
        for (int s = 0; s < world->fSectorCount; s++)
            world->fSectors[s]->fWalkType(FWORLDNODETYPE_REFPOINT, [](CFWorldNode* node) {
                node->SetPollingFlags(FNODEPOLL_MIDGROUND, FNODEPOLL_MIDGROUND);
            });
        // In the corner room, looking across the grid.
        const float eye[4] = {-30.0f, 20.0f, -30.0f, 1.0f}, target[4] = {700.0f, 20.0f, 700.0f, 1.0f};
        camera->GetTransform()->SetPosition(eye);
        camera->GetTransform()->SetLookAt(target, 0.0f);
        camera->SetClipPlanes(1.0f, 5000.0f);
        camera->SetupView(nullptr);
        bdSetupView();
        world->SetCurrentRoom(dynamic_cast<CFWorldNodeRoom*>(world->FindNode(RoomName(0, 0).c_str(), nullptr, 1)));
    }
};

void DrawWorld(benchmark::State& state, bool byRooms)
{
    BenchRoomWorld bench;
    if (!byRooms)
        bench.world->fWorldFlags &= ~FWORLDFLAG_ROOMS;
    int drawn = 0;
    for (auto _ : state) {
        bench.world->TestVisibility();
        bench.world->RenderNodes();
        drawn = bench.world->fVisibleNodes->count;
        benchmark::ClobberMemory();
    }
    if (drawn == 0)
        state.SkipWithError("nothing was found visible");
    state.counters["drawn"] = drawn;
    state.counters["records"] = bench.world->fRoomViewCount;
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void BM_DrawThroughRooms(benchmark::State& state) { DrawWorld(state, true); }
BENCHMARK(BM_DrawThroughRooms);

// The yardstick: the same world tested sector by sector against the camera's frustum.
void BM_DrawBySectors(benchmark::State& state) { DrawWorld(state, false); }
BENCHMARK(BM_DrawBySectors);

// 100 point lights scattered over 1,000 by 1,000 and 200 nodes among them, in the sector "Lit".
struct BenchLitWorld {
    BenchPlatform platform;
    CFMode_World* world = nullptr;
    TFLightingRig* rig = nullptr;
    std::vector<CFWorldNode*> nodes;
    std::vector<CFWorldNodeLight*> lights;

    BenchLitWorld()
    {
        bkInit(nullptr, 48 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        WsWorld script;
        script.sectors.resize(2);
        script.sectors[0].name = "World";
        script.sectors[1].name = "Lit";
        for (int i = 0; i < kLights; i++) {
            WsLight light;
            light.node.node.transform = Place(float(i * 397 % 1000), 0.0f, float(i * 631 % 1000));
            light.falloff = 0.005f;   // reaching 333
            light.colour[0] = uint8_t(100 + i), light.colour[1] = 200, light.colour[2] = 150;
            WsTokens data;
            wsLight(&data, light);
            script.sectors[1].nodes.push_back(
                {"dynamic_light", "light" + std::to_string(i), std::nullopt, "", data, {}});
        }
        for (int i = 0; i < kLitNodes; i++) {
            WsAdvancedNode node;
            node.node.transform = Place(float(i * 173 % 1000), 0.0f, float(i * 911 % 1000));
            WsTokens data;
            wsAdvancedNode(&data, node);
            script.sectors[1].nodes.push_back({"refpoint", "lit" + std::to_string(i), std::nullopt, "", data, {}});
        }
        const std::vector<uint8_t> bytes = BenchBinaryScript(script);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        world->ParseFETData(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
        CFWorldSector* lit = world->fSectors[1];
        lit->fWalkType(FWORLDNODETYPE_REFPOINT, [this](CFWorldNode* node) { nodes.push_back(node); });
        lit->fWalkType(FWORLDNODETYPE_DYNAMICLIGHT,
                       [this](CFWorldNode* node) { lights.push_back(static_cast<CFWorldNodeLight*>(node)); });
        rig = CreateLightingRig(kRigLights, FLIGHTINGRIG_FADESTEP);
    }

    ~BenchLitWorld()
    {
        DeleteLightingRig(rig);
        delete world;
        frShutdownRuntime();
        bkShutdown();
    }
};

void BM_RigSelection(benchmark::State& state)
{
    BenchLitWorld bench;
    if (bench.nodes.size() != size_t(kLitNodes) || bench.lights.size() != size_t(kLights))
        state.SkipWithError("the world did not load");
    int chosen = 0;
    for (auto _ : state) {
        for (CFWorldNode* node : bench.nodes)
            chosen += bench.world->GetMostInfluentialLights(node, bench.rig, 0xFFF, nullptr);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(chosen);
    state.SetItemsProcessed(state.iterations() * kLitNodes);
}
BENCHMARK(BM_RigSelection);

// The yardstick: the same keys of every light for every node, the nearest four by a partial sort.
void BM_PlainPartialSort(benchmark::State& state)
{
    BenchLitWorld bench;
    std::vector<std::pair<float, CFWorldNodeLight*>> keys(bench.lights.size());
    float sum = 0.0f;
    for (auto _ : state) {
        for (CFWorldNode* node : bench.nodes) {
            const float* at = node->fTransform->fPosition;
            for (size_t i = 0; i < bench.lights.size(); i++) {
                CFWorldNodeLight* light = bench.lights[i];
                const float brightness = light->fInverseBrightness;
                keys[i] = {bmVectorSquaredDistance(at, light->fTransform->fPosition) * brightness * brightness, light};
            }
            std::partial_sort(keys.begin(), keys.begin() + kRigLights, keys.end(),
                              [](const auto& a, const auto& b) { return a.first < b.first; });
            sum += keys[0].first;
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kLitNodes);
}
BENCHMARK(BM_PlainPartialSort);

}   // namespace
