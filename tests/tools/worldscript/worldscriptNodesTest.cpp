// The writer's node records, token by token: the defaults a record is made
// of, and the fields that take a branch (transform, priorities, distance,
// render state, attachment, offset).
#include <gtest/gtest.h>

#include "bKernel/bString.h"
#include "worldscript/worldscriptNodes.h"

namespace {

// Checks the tokens that wsNode and wsAdvancedNode write, as whole lists or by index. A default
// common record is 25 tokens; a transform and each action lengthen it and shift what follows. The
// advanced record comes after the common one, so its test cuts the first 25 tokens off.
WsTokens Zeros(int count, WsToken (*make)(float))
{
    return WsTokens(size_t(count), make(0.0f));
}

TEST(WorldScriptNodes, TheCommonRecordWithItsDefaults)
{
    WsTokens tokens;
    wsNode(&tokens, {});
    WsTokens expected = {wsInt(0), wsInt(0)};
    const WsTokens bounds = Zeros(6, wsFloat);
    expected.insert(expected.end(), bounds.begin(), bounds.end());
    for (WsToken token : {wsInt(1), wsInt(1), wsInt(1), wsInt(0), wsHex(0), wsInt(0), wsFloat(0.0f), wsInt(0),
                          wsInt(0), wsHex(0), wsInt(0), wsInt(0), wsInt(0), wsInt(0), wsInt(0), wsInt(0), wsInt(0)})
        expected.push_back(token);
    EXPECT_EQ(tokens, expected);
    // Two leading ints, six zero floats and the 17 tokens of the loop.
    EXPECT_EQ(tokens.size(), 25u);
}

TEST(WorldScriptNodes, AGivenTransformTargetAndActionsTakeTheirPlaces)
{
    WsNode node;
    node.transform = WsPlacement{{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}, {0.0f, 0.0f, 0.6f, 0.8f}};
    node.target = "Big Door";
    node.pausedOutsideSector = true;
    WsAction action;
    action.key = 0x1234;
    node.actions = {action};
    WsTokens tokens;
    wsNode(&tokens, node);
    // The transform adds ten floats right after the leading flag, so later default positions move
    // up by 10: the target from 17 to 27, the action count from 24 to 34. The action's 11 tokens
    // follow that count.
    ASSERT_EQ(tokens.size(), 25u + 10u + 11u);
    EXPECT_EQ(tokens[0], wsInt(1));
    EXPECT_EQ(tokens[3], wsFloat(3.0f));
    EXPECT_EQ(tokens[6], wsFloat(6.0f));
    EXPECT_EQ(tokens[10], wsFloat(0.8f));
    // The expected hash is of the lower-case spelling, though the node says "Big Door".
    EXPECT_EQ(tokens[27], wsHex(bkStringLwrCRC("big door", 0)));
    EXPECT_EQ(tokens[32], wsInt(1));   // paused outside its sector, the fifth pause rule
    EXPECT_EQ(tokens[34], wsInt(1));   // one action
    EXPECT_EQ(tokens[35], wsHex(0x1234));
}

TEST(WorldScriptNodes, TheAdvancedRecordAfterTheCommonOne)
{
    WsAdvancedNode node;
    node.priorities[2] = -5;
    node.drawDistance = 10.0f;
    WsAttachment attachment;
    attachment.target = "Cage";
    attachment.copyOrientation = false;
    attachment.offset = WsPlacement{};
    node.attachment = attachment;
    // The 2 given here must come out as 1.
    node.renderState = WsEntityClass{"Glow", 2, 0, 0x77, {wsInt(9)}};
    WsTokens tokens;
    wsAdvancedNode(&tokens, node);
    // Cutting at 25 holds only while this node has no transform and no actions.
    const WsTokens advanced(tokens.begin() + 25, tokens.end());
    // A priority or distance that is set is written as a 1 and then its value. The default offset
    // ends the list as ten floats: three 0, three 1, then 0, 0, 0, 1.
    WsTokens expected = {wsInt(0), wsInt(0), wsInt(0), wsInt(0), wsInt(1), wsInt(-5), wsInt(0), wsInt(0),
                         wsHex(0xFFFFFFFF), wsHex(0xFFFFFFFF), wsInt(1), wsFloat(10.0f),
                         // the render state, always a private copy
                         wsString("Glow"), wsInt(1), wsHex(0), wsHex(0x77), wsInt(1), wsInt(9),
                         wsInt(1), wsString("Cage"), wsString(""), wsInt(1), wsInt(0), wsInt(1), wsInt(1),
                         wsFloat(0.0f), wsFloat(0.0f), wsFloat(0.0f), wsFloat(1.0f), wsFloat(1.0f), wsFloat(1.0f),
                         wsFloat(0.0f), wsFloat(0.0f), wsFloat(0.0f), wsFloat(1.0f)};
    EXPECT_EQ(advanced, expected);

    // Without a render state or attachment, one placeholder string and a single 0 close the
    // record.
    WsTokens bare;
    wsAdvancedNode(&bare, {});
    EXPECT_EQ(bare.back(), wsInt(0));
    EXPECT_EQ(bare[bare.size() - 2], wsString(WS_NOENTITYCLASS));
}

}   // namespace
