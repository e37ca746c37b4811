/*
 * Builds world-script records, encodes them and has the node fixture's world read the result. The
 * record helpers nest upwards: a record goes into another record or a sector, and a sector into a
 * world. Both Parse overloads encode first and end in ParseBytes, which stores the bytes in the
 * fixture before the world sees them. After a parse, Node finds what was read by name.
 */
#include "frWorldTestEnv.h"

#include "bKernel/bString.h"

WsNodeRecord Record(const std::string& keyword, const std::string& name, WsTokens data,
                    std::vector<WsNodeRecord> children)
{
    WsNodeRecord record;
    record.keyword = keyword;
    record.name = name;
    record.data = std::move(data);
    record.children = std::move(children);
    return record;
}

WsNodeRecord PlainRecord(const std::string& name, std::vector<WsNodeRecord> children)
{
    WsTokens data;
    wsNode(&data, WsNode{});
    return Record("node", name, data, std::move(children));
}

WsNodeRecord RefPointRecord(const std::string& name, std::vector<WsNodeRecord> children)
{
    WsTokens data;
    wsAdvancedNode(&data, WsAdvancedNode{});
    return Record("refpoint", name, data, std::move(children));
}

WsNodeRecord ConditionRecord(const std::string& name, WsCondition condition)
{
    WsTokens data;
    wsCondition(&data, condition);
    return Record("condition", name, data);
}

WsAction LogAction(const char* tag, int amount)
{
    WsAction action;
    action.key = kLogKey();
    action.parameters = {wsString(tag), wsInt(amount)};
    return action;
}

WsSector NamedSector(const std::string& name, std::vector<WsNodeRecord> nodes)
{
    WsSector sector;
    sector.name = name;
    sector.nodes = std::move(nodes);
    return sector;
}

WsWorld OneSectorWorld(std::vector<WsNodeRecord> nodes)
{
    WsWorld world;
    world.label = "test";   // not a keyword, which tests look for
    world.sectors.push_back(NamedSector("World", std::move(nodes)));
    return world;
}

void WorldScriptTest::TearDown()
{
    world->Free();
    WorldNodeTest::TearDown();
}

std::vector<uint8_t> WorldScriptTest::Encode(const WsTokens& tokens, WsForm form)
{
    std::vector<uint8_t> bytes;
    std::string error;
    // An EXPECT, since an ASSERT cannot be used in a function that returns a value: a failed
    // encoding is reported with the writer's reason and the caller still gets the bytes.
    EXPECT_TRUE(wsEncode(tokens, form, &bytes, &error)) << error;
    return bytes;
}

std::vector<uint8_t> WorldScriptTest::Encode(const WsWorld& script, WsForm form)
{
    WsTokens tokens;
    wsWorldScript(&tokens, script);
    return Encode(tokens, form);
}

int WorldScriptTest::ParseBytes(std::vector<uint8_t> bytes)
{
    // The bytes move into the fixture before the world gets a pointer to them, so that pointer
    // stays good after this call, until the next parse replaces them.
    worldScript = std::move(bytes);
    return world->ParseFETData(reinterpret_cast<const char*>(worldScript.data()), worldScript.size());
}

int WorldScriptTest::Parse(const WsWorld& script, WsForm form) { return ParseBytes(Encode(script, form)); }

int WorldScriptTest::Parse(const WsTokens& tokens, WsForm form) { return ParseBytes(Encode(tokens, form)); }

CFWorldNode* WorldScriptTest::Node(const char* name) const
{
    // The search goes by the CRC of the lower-cased name, so the case of the name given does not
    // matter.
    return world->FindNodeByCrc(bkStringLwrCRC(name, 0), nullptr, 1);
}
