// The checkpoint blob of a level of 40 sectors and 3,000 nodes (in each
// sector 15 conditions, 15 rooms, 15 portals between them and 30 reference
// points, which save nothing): SaveCheckpoint and LoadCheckpoint against
// writing and reading the same values, big-endian, in a plain loop.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Framework/Nodes/CCondition.h"
#include "Framework/Nodes/CRoom.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bBenchPlatform.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptWorld.h"

namespace {

// A world script is generated in memory, encoded to binary and parsed into a live world, from
// which the fixture also collects a flat list of values. One benchmark saves and reloads the world
// itself; the other packs and unpacks the collected list without touching a node. The list is
// taken once at construction, so later changes to the nodes do not reach it. Both count items in
// records, which makes their rates comparable.
constexpr int kSectors = 40;
constexpr int kEach = 15;   // conditions, rooms and portals per sector; twice as many reference points

using BenchWorld = TGameNodeWorld<CBaseWorld>;

// Takes the tokens by value, so Level() can clear and refill its own copy for the next node.
WsNodeRecord Record(const std::string& keyword, const std::string& name, WsTokens data)
{
    WsNodeRecord record;
    record.keyword = keyword;
    record.name = name;
    record.data = std::move(data);
    return record;
}

// Sector 0 is the extra "World" sector and stays empty; the generated nodes go into sectors 1 to
// 40. Names start with the sector's name, such as S3_R0, which keeps them distinct across the
// level.
WsWorld Level()
{
    WsWorld level;
    level.sectors.resize(kSectors + 1);
    level.sectors[0].name = "World";
    for (int s = 1; s <= kSectors; s++) {
        WsSector& sector = level.sectors[s];
        sector.name = "S" + std::to_string(s);
        const std::string prefix = sector.name + "_";
        for (int i = 0; i < kEach; i++) {
            WsTokens data;
            WsRoom room;
            room.node.node.transform = WsPlacement{};
            room.sectors = {sector.name};
            room.portals = {prefix + "P" + std::to_string(i)};
            wsRoom(&data, room);
            sector.nodes.push_back(Record("room", prefix + "R" + std::to_string(i), data));
            WsPortal portal;
            portal.node.node.transform = WsPlacement{};
            portal.backRoom = prefix + "R" + std::to_string(i);
            // The portals close a ring: portal 0 joins rooms 0 and 1, and portal 14 joins room 14
            // back to room 0.
            portal.frontRoom = prefix + "R" + std::to_string((i + 1) % kEach);
            data.clear();
            wsPortal(&data, portal);
            sector.nodes.push_back(Record("portal", prefix + "P" + std::to_string(i), data));
            data.clear();
            wsCondition(&data, WsCondition{});
            sector.nodes.push_back(Record("condition", prefix + "C" + std::to_string(i), data));
            for (int r = 0; r < 2; r++) {
                data.clear();
                wsAdvancedNode(&data, WsAdvancedNode{});
                // Two names per step without a clash: i = 0 gives F0 and F1, i = 14 gives F28 and
                // F29.
                sector.nodes.push_back(Record("refpoint", prefix + "F" + std::to_string(2 * i + r), data));
            }
        }
    }
    return level;
}

// One value of the plain loop: its width in bytes (1, 2 or 4) and the value.
struct SValue {
    int width;
    uint32_t value;
};

struct BenchCheckpoint {
    BenchPlatform platform;
    BenchWorld* world = nullptr;
    CLoadSave* saves = nullptr;
    std::vector<uint8_t> script;
    // The values the checkpoint writes, record by record, for the plain loop.
    std::vector<std::vector<SValue>> records;

    BenchCheckpoint()
    {
        // The kernel comes up before the runtime, and both before the world; the destructor takes
        // them down in reverse.
        bkInit(nullptr, 32 << 20, 0);
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        world = new ("File", 0, BALLOC_GAME) BenchWorld(nullptr, 0, "CFMode_World");
        WsTokens tokens;
        wsWorldScript(&tokens, Level());
        std::string error;
        wsEncode(tokens, WsForm::Binary, &script, &error);
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        saves = new ("File", 0, BALLOC_GAME) CLoadSave;
        for (int s = 0; s < world->fSectorCount; s++)
            for (CFWorldNode* node = world->fSectors[s]->fFirstNode; node; node = node->fNextSibling) {
                Collect(node);
                // The sibling list may close on its first node. Testing after Collect lets the
                // last node be recorded before the loop stops.
                if (node->fNextSibling == world->fSectors[s]->fFirstNode)
                    break;
            }
    }
    ~BenchCheckpoint()
    {
        delete saves;
        world->Free();
        delete world;
        frShutdownRuntime();
        bkShutdown();
    }
    // Lists a node's values in the order the plain loop writes them: the name's CRC, the fields of
    // its kind, then the node flags. Other kinds, such as the reference points, return early and
    // leave no record.
    void Collect(CFWorldNode* node)
    {
        std::vector<SValue> values = {{4, node->fNameCRC}};
        if (auto* condition = dynamic_cast<CCondition*>(node)) {
            values.push_back({2, uint32_t(condition->fState)});
            values.insert(values.end(), {{4, uint32_t(condition->fRepeatsLeft)}, {4, condition->fWaitCounter.frames},
                                         {4, uint32_t(condition->fExpression.lastValue)}});
        } else if (auto* room = dynamic_cast<CRoom*>(node)) {
            values.push_back({1, uint32_t(room->fSectorCount)});
            for (int i = 0; i < room->fSectorCount; i++)
                values.push_back({4, room->fSectors[i]->fNameCRC});
        } else if (auto* portal = dynamic_cast<CPortal*>(node)) {
            values.push_back({4, portal->fPortalFlags});
        } else {
            return;
        }
        values.push_back({4, node->fFlags});
        records.push_back(values);
    }
};

void BM_CheckpointSaveAndLoad(benchmark::State& state)
{
    BenchCheckpoint bench;
    for (auto _ : state) {
        bench.saves->SaveCheckpoint(bench.world, 0, false, 0);
        bench.saves->LoadCheckpoint(bench.world, 0, 0, 0);
        benchmark::ClobberMemory();
    }
    // An iteration is one save and the load after it, yet a record counts once for the pair.
    state.counters["records"] = double(bench.records.size());
    state.SetItemsProcessed(state.iterations() * int64_t(bench.records.size()));
}
BENCHMARK(BM_CheckpointSaveAndLoad);

// The yardstick: the same values written big-endian into a buffer (aligned
// as the stream is, with a size word per record) and read back.
void BM_CheckpointPlainLoop(benchmark::State& state)
{
    BenchCheckpoint bench;
    // The loop writes without a bounds check of its own, so the records must fit. With one sector
    // per room a condition takes 28 bytes, a room 20 and a portal 16: 960 per sector, 38,400 for
    // the level, after the header.
    std::vector<uint8_t> buffer(CHECKPOINT_BUFFER_SIZE);
    std::vector<uint32_t> read;
    for (auto _ : state) {
        size_t at = CHECKPOINT_HEADER_SIZE;
        // Rounds up to a multiple of four: 10 becomes 12, and 12 stays.
        const auto align = [&at] { at = (at + 3) & ~size_t(3); };
        for (const std::vector<SValue>& record : bench.records) {
            size_t sizeAt = 0;
            for (size_t v = 0; v < record.size(); v++) {
                const SValue& value = record[v];
                // Two-byte values go in unpadded, and the next wider value makes up the gap. A
                // condition's state fills bytes 8 and 9 of its record, so the repeat count starts
                // at 12.
                if (value.width != 2)
                    align();
                for (int b = value.width - 1; b >= 0; b--)
                    buffer[at++] = uint8_t(value.value >> (8 * b));
                // The size word follows the CRC, but its value is known only at the record's end,
                // so four bytes are left open here.
                if (v == 0) {
                    sizeAt = at;
                    at += 4;
                }
            }
            // The size includes its own four bytes: for a condition 28 - 4 = 24.
            const uint32_t size = uint32_t(at - sizeAt);
            for (int b = 0; b < 4; b++)
                buffer[sizeAt + b] = uint8_t(size >> (24 - 8 * b));
        }
        // Clearing keeps the vector's capacity, so later iterations need not allocate again.
        read.clear();
        at = CHECKPOINT_HEADER_SIZE;
        for (const std::vector<SValue>& record : bench.records) {
            // Widths come from the collected records, not from the buffer, so this pass must align
            // and step exactly as the writing pass did.
            for (size_t v = 0; v < record.size(); v++) {
                const int width = record[v].width;
                if (width != 2)
                    align();
                uint32_t value = 0;
                for (int b = 0; b < width; b++)
                    value = value << 8 | buffer[at++];
                read.push_back(value);
                // The size word is stepped over, not read.
                if (v == 0)
                    at += 4;
            }
        }
        benchmark::DoNotOptimize(read.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bench.records.size()));
}
BENCHMARK(BM_CheckpointPlainLoop);

}   // namespace
