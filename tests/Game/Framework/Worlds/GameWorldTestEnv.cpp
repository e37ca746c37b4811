/*
 * Builds world scripts in memory and runs them through the game's own parser. The node helpers
 * each fill a typed record, have the matching writer turn it into tokens, and wrap those in a node
 * record through NodeRecord; CheckpointWorld nests the results into sectors. Load encodes such a
 * world as text and hands the bytes to the level world. SetUp must have run first, since it
 * creates both worlds and registers the factory that the death-drop node names.
 */
#include "Game/Framework/Worlds/GameWorldTestEnv.h"

#include "Framework/Main/GameNodeFactories.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptSchema.h"

WsNodeRecord NodeRecord(const std::string& keyword, const std::string& name, WsTokens data,
                        std::vector<WsNodeRecord> children, const std::string& entityClass,
                        const std::string& factory)
{
    WsNodeRecord record;
    record.keyword = keyword;
    record.name = name;
    record.data = std::move(data);
    record.children = std::move(children);
    // With an empty class name the record keeps its default entityClass, so ClassRecord is never
    // asked for an empty name.
    if (!entityClass.empty())
        record.entityClass = ClassRecord(entityClass);
    record.factory = factory;
    return record;
}

namespace {

WsPlacement At(float x, float y, float z)
{
    WsPlacement placement;
    placement.position[0] = x, placement.position[1] = y, placement.position[2] = z;
    return placement;
}

}   // namespace

WsNodeRecord RoomNode(const std::string& name, std::vector<std::string> portals, std::vector<std::string> sectors,
                      std::vector<WsNodeRecord> children)
{
    WsRoom room;
    room.node.node.transform = At(0.0f, 0.0f, 0.0f);
    room.portals = std::move(portals);
    room.sectors = std::move(sectors);
    WsTokens data;
    wsRoom(&data, room);
    return NodeRecord("room", name, data, std::move(children));
}

WsNodeRecord PortalNode(const std::string& name, const std::string& back, const std::string& front, float z)
{
    WsPortal portal;
    portal.node.node.transform = At(0.0f, 0.0f, z);
    portal.backRoom = back;
    portal.frontRoom = front;
    WsTokens data;
    wsPortal(&data, portal);
    return NodeRecord("portal", name, data);
}

WsNodeRecord DeathDropNode(const std::string& name, float y, float size)
{
    WsTriggerPlane plane;
    plane.node.transform = At(0.0f, y, 0.0f);
    plane.width = plane.height = size;
    plane.axis = 0;
    WsTokens data;
    wsTriggerPlane(&data, plane);
    // The factory name must match the one SetUp registers, letter for letter.
    return NodeRecord("trigger_plane", name, data, {}, "WorldNode", "CDeathDropTriggerPlane");
}

WsAction Echo(const char* text, int delayFrames, int runs)
{
    WsAction action;
    std::string error;
    // A failed lookup marks the test as failed but does not stop it; the action is still returned
    // with its delay and run count set.
    EXPECT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", text}}, &action, &error)) << error;
    action.delayInFrames = true;
    action.delay = delayFrames;
    action.runCount = runs;
    return action;
}

WsNodeRecord ConditionNode(const std::string& name, std::vector<WsAction> actions, std::vector<WsOperand> operands)
{
    WsCondition condition;
    condition.actions = std::move(actions);
    condition.expression.operands = std::move(operands);
    WsTokens data;
    wsCondition(&data, condition);
    return NodeRecord("condition", name, data);
}

// Round-trips the operands through script text into a condition that is already loaded. The old
// expression is freed first because the parse writes over the same member. The parser and its byte
// buffer are locals, so they last just for this one parse.
void GameWorldTest::InstallExpression(CFWorldNodeCondition* condition, const std::vector<WsOperand>& operands)
{
    WsOperator op;
    op.operands = operands;
    WsTokens tokens;
    wsExpression(&tokens, op);
    CFWorldFileParser parser;
    std::vector<uint8_t> bytes;
    fFreeOperator(&condition->fExpression);
    ASSERT_EQ(fParseOperatorFrom(&OpenScript(parser, bytes, tokens, WsForm::Text, world), &condition->fExpression), 1);
}

WsOperand Operand(const char* identifier, const WsValues& values)
{
    WsOperand operand;
    std::string error;
    EXPECT_TRUE(wsConditionOperand(wsGameSchema, identifier, values, &operand, &error)) << error;
    return operand;
}

WsWorld CheckpointWorld()
{
    WsWorld script;
    script.label = "test";
    script.sectors.resize(3);
    script.sectors[0].name = "World";
    script.sectors[0].entityClass = ClassRecord("WorldSector");
    script.sectors[1].name = "Hall";
    // The order matters: HallAndYardWorld moves node 1 of this sector, YardRoom, into sector 2 by
    // index.
    script.sectors[1].nodes = {
        RoomNode("HallRoom", {"Door"}, {"Hall", "Yard"},
                 {ConditionNode("Gate", {Echo("first", 5), Echo("second", 0, 3)}),
                  DeathDropNode("Pit", -500.0f, 400.0f), NodeRecord("refpoint", "Marker", [] {
                      WsTokens data;
                      wsAdvancedNode(&data, WsAdvancedNode{});
                      return data;
                  }(), {}, "Counter")}),
        RoomNode("YardRoom", {"Door"}, {"Yard"}),
        PortalNode("Door", "HallRoom", "YardRoom", 100.0f),
    };
    script.sectors[2].name = "Yard";
    script.sectors[2].nodes = {ConditionNode("Bell", {})};
    return script;
}

void GameWorldTest::SetUp()
{
    GameModeTest::SetUp();
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
    frRegisterNodeFactory("CDeathDropTriggerPlane", NodeFactory_CDeathDropTriggerPlane);
    // The static world comes first because the level world takes it as a constructor argument;
    // TearDown deletes them in the opposite order.
    staticWorld = new ("File", 0, BALLOC_GAME) CTestWorld(nullptr, FWORLDFLAG_AUXILIARY);
    world = new ("File", 0, BALLOC_GAME) CTestWorld(staticWorld, 0);
    world->SetWorld("testlevel", "", nullptr);
}

void GameWorldTest::TearDown()
{
    // HallAndYardWorld has already called Free by the time it gets here, so Free has to bear a
    // second call.
    world->Free();
    delete world;
    delete staticWorld;
    frShutdownRuntime();
    GameModeTest::TearDown();
    // Searched after the base teardown, so that a leak report logged during it is caught too.
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
}

int GameWorldTest::Load(const WsWorld& written)
{
    WsTokens tokens;
    wsWorldScript(&tokens, written);
    std::string error;
    // The bytes live in a member that outlasts the call; clearing it keeps a second Load from
    // starting with the previous script.
    script.clear();
    EXPECT_TRUE(wsEncode(tokens, WsForm::Text, &script, &error)) << error;
    const int parsed = world->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
    // Runs whatever the parse returned, so callers must check the result themselves, as
    // HallAndYardWorld does by expecting 1.
    world->PostScriptParse();
    return parsed;
}

CFWorldSector* GameWorldTest::Sector(const char* name) const
{
    return world->FindSectorByCrc(bkStringLwrCRC(name, 0));
}
