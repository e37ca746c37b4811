// Checkpoint blobs ("ZRK5"): the input is a whole checkpoint, padded with
// zeros or refused past the buffer's size, loaded header and all into a
// level of the checkpoint tests' names (rooms HallRoom and YardRoom joined
// by the portal Door, the conditions Gate of two actions and Bell, the
// death-drop plane Pit) under the root game mode, whose player and
// managers take what the blob holds.
#include <cstring>
#include <string>

#include "Framework/Main/GameNodeFactories.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Nodes/GameWorldNodes.h"
#include "Framework/Saves/CLoadSave.h"
#include "Framework/Worlds/CBaseWorld.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "fuzzSupport.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptWorld.h"

namespace {

using FuzzWorld = TGameNodeWorld<CBaseWorld>;

WsNodeRecord Record(const char* keyword, const char* name, WsTokens data, std::vector<WsNodeRecord> children = {},
                    const char* factory = "")
{
    return {keyword, name, std::nullopt, factory, std::move(data), std::move(children)};
}

WsNodeRecord Room(const char* name, std::vector<std::string> sectors, std::vector<WsNodeRecord> children = {})
{
    WsRoom room;
    room.node.node.transform = WsPlacement{};
    room.portals = {"Door"};
    room.sectors = std::move(sectors);
    WsTokens data;
    wsRoom(&data, room);
    return Record("room", name, data, std::move(children));
}

WsNodeRecord Condition(const char* name, int actions)
{
    WsCondition condition;
    WsAction echo;
    echo.key = wsKey("faDebugEcho");
    echo.signature = 0x45F0B0D3;
    echo.parameters = {wsString("echo")};
    condition.actions.assign(size_t(actions), echo);
    WsTokens data;
    wsCondition(&data, condition);
    return Record("condition", name, data);
}

WsWorld LevelScript()
{
    WsPortal portal;
    portal.node.node.transform = WsPlacement{};
    portal.backRoom = "HallRoom";
    portal.frontRoom = "YardRoom";
    WsTokens door, pit;
    wsPortal(&door, portal);
    wsTriggerPlane(&pit, WsTriggerPlane{});
    WsWorld level;
    level.sectors.resize(3);
    level.sectors[0].name = "World";
    level.sectors[1].name = "Hall";
    level.sectors[1].nodes = {Room("HallRoom", {"Hall", "Yard"},
                                   {Condition("Gate", 2), Record("trigger_plane", "Pit", pit, {}, "CDeathDropTriggerPlane")}),
                              Room("YardRoom", {"Yard"}), Record("portal", "Door", door)};
    level.sectors[2].name = "Yard";
    level.sectors[2].nodes = {Condition("Bell", 0)};
    return level;
}

struct Level {
    std::vector<uint8_t> script;
    CMode_Game* game;
    FuzzWorld* world;
    CLoadSave* saves;

    Level()
    {
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        frRegisterNodeFactory("CDeathDropTriggerPlane", NodeFactory_CDeathDropTriggerPlane);
        game = new ("File", 0, BALLOC_GAME) CMode_Game;
        world = new ("File", 0, BALLOC_GAME) FuzzWorld(nullptr, 0, "CFMode_World");
        world->SetWorld("testlevel", "", nullptr);
        game->m_pCurrentWorld = world;
        WsTokens tokens;
        wsWorldScript(&tokens, LevelScript());
        std::string error;
        wsEncode(tokens, WsForm::Binary, &script, &error);
        world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
        world->PostScriptParse();
        saves = new ("File", 0, BALLOC_GAME) CLoadSave;
    }
};

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fzStartKernel();
    if (size > size_t(CHECKPOINT_BUFFER_SIZE))
        return 0;
    static Level level;
    fzHeapCheck heapCheck;
    std::memset(level.saves->m_pCurrent, 0, CHECKPOINT_BUFFER_SIZE);
    std::memcpy(level.saves->m_pCurrent, data, size);
    level.saves->LoadCheckpoint(level.world, 0, 1, 0);
    // What was loaded saves again within the buffer.
    level.saves->SaveCheckpoint(level.world, 0, false, 0);
    return 0;
}
