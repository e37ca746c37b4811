// The world-script writer's records from values by name, with the game's schema.
#include <gtest/gtest.h>

#include <algorithm>

#include "bKernel/bString.h"
#include "worldscript/worldscriptSchema.h"

namespace {

TEST(WorldScriptSchema, AnActionTakesItsKeySignatureAndDefaultsFromTheSchema)
{
    WsAction action;
    std::string error;
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "ShowNode", {{"fNode", "Door"}, {"fShow", 1}}, &action, &error)) << error;
    EXPECT_EQ(action.key, bkStringLwrCRC("ShowNode", 0));
    EXPECT_EQ(action.signature, 0x2CC3E663u);
    EXPECT_EQ(action.parameters, (WsTokens{wsHex(bkStringLwrCRC("Door", 0)), wsInt(1), wsInt(0)}));

    // A spaced name, a resource's deploy location after a token, a raw CRC.
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "Unlock Level", {{"fLevelBit", 17}}, &action, &error)) << error;
    EXPECT_EQ(action.key, 0x256F6826u);
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faLoadWorld", {{"fData", {0x1234u, 2}}, {"fWorldName", "castle"}},
                               &action, &error))
        << error;
    EXPECT_EQ(action.parameters, (WsTokens{wsHex(0x1234), wsString("castle"), wsInt(2)}));
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faLoadWorld", {}, &action, &error)) << error;
    EXPECT_EQ(action.parameters, (WsTokens{wsHex(0), wsString(""), wsInt(4)}));   // any package
}

TEST(WorldScriptSchema, ConditionsAndNestedListsCountTheirTokens)
{
    WsOperand operand;
    std::string error;
    ASSERT_TRUE(wsConditionOperand(wsGameSchema, "AreCollectiblesCollected",
                                   {{"fCollectibleType", 9}, {"fNumberRequired", 3}}, &operand, &error))
        << error;
    EXPECT_EQ(operand.signature, 0xA098D6B2u);
    EXPECT_EQ(operand.parameters, (WsTokens{wsInt(9), wsInt(3)}));

    WsAction echo, callback;
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faDebugEcho", {{"fText", "hi"}}, &echo, &error)) << error;
    ASSERT_TRUE(wsActionRecord(wsGameSchema, "faAddRenderCallback", {{"fActions", std::vector<WsAction>{echo}}},
                               &callback, &error))
        << error;
    // The id, priority and placement, the count, and the nested record's twelve tokens.
    EXPECT_EQ(callback.parameters.size(), 3u + 1u + 12u);
    EXPECT_EQ(callback.parameters[3], wsInt(1));
}

TEST(WorldScriptSchema, ValuesOfFieldsTheRowLacksOrOfTheWrongFormAreRefused)
{
    WsAction action;
    WsOperand operand;
    std::string error;
    EXPECT_FALSE(wsActionRecord(wsGameSchema, "ShowNode", {{"fNodes", "Door"}}, &action, &error));
    EXPECT_EQ(error, "no field fNodes");
    EXPECT_FALSE(wsActionRecord(wsGameSchema, "SetAnimRate", {{"fSpeed", "fast"}}, &action, &error));
    EXPECT_FALSE(wsActionRecord(wsGameSchema, "faMoveNode", {{"fOffset", {1, 2}}}, &action, &error));
    EXPECT_FALSE(wsActionRecord(wsGameSchema, "IsSwitchOn", {}, &action, &error));   // a condition
    EXPECT_FALSE(wsConditionOperand(wsGameSchema, "ShowNode", {}, &operand, &error));
    EXPECT_FALSE(wsActionRecord(wsGameSchema, "NoSuchAction", {}, &action, &error));
}

// The reader takes a record's fields only for a copy of the class's own (1)
// or the shared class's data (2): a record of the shared class as it is
// carries none, else the fields would be read as the next node.
TEST(WorldScriptSchema, AClassAsItIsCarriesNoFields)
{
    WsEntityClass record;
    std::string error;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "WorldSector", 0, {}, &record, &error)) << error;
    EXPECT_EQ(record.kind, 0);
    EXPECT_EQ(record.signature, 0x195FFAEEu);
    EXPECT_TRUE(record.fields.empty());
    WsTokens tokens;
    wsEntityClass(&tokens, record);
    EXPECT_EQ(tokens, (WsTokens{wsString("WorldSector"), wsInt(0), wsHex(0), wsHex(0x195FFAEE), wsInt(0)}));
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "WorldSector", 1, {}, &record, &error)) << error;
    EXPECT_EQ(record.fields.size(), 8u) << "a copy of its own carries them all";
    EXPECT_FALSE(wsClassRecord(wsGameSchema, "WorldSector", 0, {{"fSectorByte", 1}}, &record, &error));
    EXPECT_NE(error.find("a copy of its own"), std::string::npos) << error;
}

// An array of names takes one name or number per element, separated by
// commas, an empty one 0; another count is refused.
TEST(WorldScriptSchema, AnArrayOfNamesTakesThemSeparatedByCommas)
{
    WsEntityClass record;
    std::string error;
    ASSERT_TRUE(wsClassRecord(wsGameSchema, "FrontEnd_MultiString", 1, {{"fTexts", ",opt_on,,7,,"}}, &record, &error))
        << error;
    const WsTokens texts{wsHex(0), wsHex(wsKey("opt_on")), wsHex(0), wsHex(7), wsHex(0), wsHex(0)};
    EXPECT_NE(std::search(record.fields.begin(), record.fields.end(), texts.begin(), texts.end()), record.fields.end());
    for (const char* wrong : {"opt_on", ",opt_on,,,,,"}) {
        EXPECT_FALSE(wsClassRecord(wsGameSchema, "FrontEnd_MultiString", 1, {{"fTexts", wrong}}, &record, &error))
            << wrong;
        EXPECT_EQ(error, "fTexts: takes a name or a number for each element") << wrong;
    }
}

}   // namespace
