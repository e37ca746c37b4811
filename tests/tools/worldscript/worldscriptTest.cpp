// The world-script writer: tokens in both forms byte by byte, reading them
// back, conversion between the forms, and the records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bKernel/bString.h"
#include "worldscript/worldscript.h"

namespace {

// A failed encode is recorded with its error, but the test goes on with whatever the script then
// holds. Input meant to be refused therefore goes to wsEncode directly.
std::vector<uint8_t> Encode(const WsTokens& tokens, WsForm form)
{
    std::vector<uint8_t> script;
    std::string error;
    EXPECT_TRUE(wsEncode(tokens, form, &script, &error)) << error;
    return script;
}

std::string Text(const WsTokens& tokens)
{
    const std::vector<uint8_t> script = Encode(tokens, WsForm::Text);
    return std::string(script.begin(), script.end());
}

WsTokens Decode(const std::vector<uint8_t>& script)
{
    WsTokens tokens;
    std::string error;
    EXPECT_TRUE(wsDecode(script, &tokens, &error)) << error;
    return tokens;
}

// The order matters: BothFormsReadBackAsWritten replaces element 13, the 5 held as WS_INT32. Some
// strings would read as a comment or a hex number in text if they were not quoted.
WsTokens Mixed()
{
    return {wsInt(-2),        wsInt(200),        wsInt(-300),         wsInt(40000),           wsInt(-2147483647),
            wsHex(0x1f),      wsFloat(1.5f),     wsString("two words"), wsString("say \"hi\""), wsString("back\\"),
            wsString(""),     wsString("#hash"), wsFloat(-0.0f),     wsTyped(WS_INT32, 5),   wsString("0x1F")};
}

TEST(WorldScript, BinaryTokensByteByByte)
{
    // A type byte, then the value with its low byte first: 65534 is 0x03, 0xFE, 0xFF and 1.5f,
    // which is 0x3FC00000, is 0x06, 0x00, 0x00, 0xC0, 0x3F. A zero byte ends a string.
    EXPECT_EQ(Encode({wsInt(-2), wsInt(254), wsInt(-2), wsTyped(WS_UINT16, 65534), wsInt(-2147483647), wsHex(0x1f),
                      wsFloat(1.5f), wsString("hi")},
                     WsForm::Binary),
              (std::vector<uint8_t>{0x00, 0xFE, 0x01, 0xFE, 0x00, 0xFE, 0x03, 0xFE, 0xFF, 0x04, 0x01, 0x00, 0x00, 0x80,
                                    0x05, 0x1F, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0xC0, 0x3F, 0x07, 'h', 'i', 0x00}));
    // The narrowest type holds each integer.
    EXPECT_EQ(wsInt(127).type, WS_INT8);
    // The signed type is preferred, so 127 stays WS_INT8, and one past its range takes the
    // unsigned type of the same size.
    EXPECT_EQ(wsInt(128).type, WS_UINT8);
    EXPECT_EQ(wsInt(-129).type, WS_INT16);
    EXPECT_EQ(wsInt(32768).type, WS_UINT16);
    EXPECT_EQ(wsInt(65536).type, WS_INT32);
}

TEST(WorldScript, TextTokens)
{
    // A backslash before a quote makes the quote part of the string, so a string ending in a
    // backslash cannot be closed by one. The end of the line closes it instead, and the empty
    // string opens the next line.
    EXPECT_EQ(Text(Mixed()), "# world script\n"
                             "-2 200 -300 40000 -2147483647 0x0000001f 1.500000 \"two words\" \"say \\\"hi\\\"\" \"back\\\n"
                             "\"\" \"#hash\" -0.000000 5 \"0x1F\"\n");
    // Long scripts break their lines.
    const std::string text = Text(WsTokens(100, wsInt(1234567)));
    // The header's newline is at 14 and the search from 20 starts inside the first number, so the
    // difference is one line of at most 100 characters plus its newline.
    EXPECT_LE(text.find('\n', 20) - text.find('\n'), 101u);
}

TEST(WorldScript, BothFormsReadBackAsWritten)
{
    WsTokens expected = Mixed();
    expected[13] = wsInt(5);   // text and binary give integers their narrowest type
    const std::vector<uint8_t> binary = Encode(Mixed(), WsForm::Binary);
    // Binary stores the type with the value, so the WS_INT32 5 comes back as it was; text prints
    // just 5, which reads back as WS_INT8.
    EXPECT_EQ(Decode(binary), Mixed());
    EXPECT_EQ(Decode(Encode(Mixed(), WsForm::Text)), expected);
    // Binary to text and back gives the same bytes once the types are narrowest.
    const std::vector<uint8_t> narrow = Encode(expected, WsForm::Binary);
    EXPECT_EQ(Encode(Decode(Encode(Decode(narrow), WsForm::Text)), WsForm::Binary), narrow);
}

TEST(WorldScript, TextWordsAreTypedByHowTheyPrint)
{
    const std::string source = "# hand-written\n007 +5 1.5 1.500000 0x0000001F 0x0000001f word -0 12345678901\n";
    const WsTokens tokens = Decode(std::vector<uint8_t>(source.begin(), source.end()));
    // A bare word becomes a number only if that number would print as the same word: 007 would
    // print as 7, 1.5 as 1.500000, and 12345678901 does not fit in 32 bits.
    EXPECT_EQ(tokens, (WsTokens{wsString("007"), wsString("+5"), wsString("1.5"), wsFloat(1.5f), wsString("0x0000001F"),
                                wsHex(0x1f), wsString("word"), wsString("-0"), wsString("12345678901")}));
}

TEST(WorldScript, WhatAFormCannotHoldIsRefused)
{
    std::vector<uint8_t> script;
    std::string error;
    EXPECT_FALSE(wsEncode({wsString("caf\xc3\xa9")}, WsForm::Text, &script, &error));
    EXPECT_NE(error.find("text cannot hold"), std::string::npos) << error;
    // The length of 3 keeps the zero byte in the string; binary refuses it because a zero ends a
    // string there.
    EXPECT_FALSE(wsEncode({wsString(std::string("a\0b", 3))}, WsForm::Binary, &script, &error));
    EXPECT_FALSE(wsEncode({wsTyped(WS_INT8, 128)}, WsForm::Binary, &script, &error));
    EXPECT_FALSE(wsEncode({wsTyped(WS_UINT16, -1)}, WsForm::Text, &script, &error));
    EXPECT_FALSE(wsEncode({wsTyped(9, 0)}, WsForm::Binary, &script, &error));
    EXPECT_TRUE(wsEncode({wsString("caf\xc3\xa9")}, WsForm::Binary, &script, &error));
    // A binary token cut short cannot be read back.
    WsTokens tokens;
    EXPECT_FALSE(wsDecode({0x04, 0x01, 0x02}, &tokens, &error));
    EXPECT_TRUE(wsDecode({0x04, 0x01, 0x02, 0x03, 0x04, 0x20, 0x0A}, &tokens, &error));   // white space at the end
    EXPECT_EQ(tokens, WsTokens{wsInt(0x04030201)});
}

TEST(WorldScript, Records)
{
    WsTokens tokens;
    wsEntityClass(&tokens, {"Test Light", 2, 0xabc, 0x11111111, {wsInt(7), wsString("x")}});
    wsNoEntityClass(&tokens);
    EXPECT_EQ(Text(tokens), "# world script\n\"Test Light\" 2 0x00000abc 0x11111111 2 7 \"x\" \"<noentclass>\"\n");

    tokens.clear();
    WsAction action;
    action.key = wsKey("Unlock Level");
    action.delayInFrames = true;
    action.delay = 3;
    action.interval = 250;
    action.runCount = 2;
    action.wait = true;
    action.parameters = {wsFloat(0.5f)};
    wsActionList(&tokens, {action});
    EXPECT_EQ(action.key, bkStringLwrCRC("unlocklevel", 0));
    char expected[128];
    // The 2 before the signature counts the signature as well as the one parameter; with no
    // parameters, as in the event below, it is 1. The list writes no count of its actions.
    std::snprintf(expected, sizeof expected, "# world script\n0x%08x 1 3 0 250 2 0 1 0 2 0xffffffff 0.500000\n",
                  action.key);
    EXPECT_EQ(Text(tokens), expected);

    tokens.clear();
    WsOperand flag;
    flag.key = 0x12;
    flag.signature = 0x34;
    flag.parameters = {wsInt(1)};
    flag.modifier = 3;
    WsOperand nested;
    nested.kind = 2;
    nested.nested = {WsOperator{5, 2, 0, {flag}}};
    wsExpression(&tokens, WsOperator{1, 9, 1, {flag, nested}});
    // The outer operator writes 1 1 2, leaving out its 9, while the nested one writes all of 5 2 0
    // 1. Each flag is 0 0x12 2 0x34 1 3, and the last 0 is the nested operand's own modifier.
    EXPECT_EQ(Text(tokens), "# world script\n1 1 2 0 0x00000012 2 0x00000034 1 3 2 5 2 0 1 0 0x00000012 2 0x00000034 1 3 0\n");

    std::string event, error;
    action.parameters.clear();
    ASSERT_TRUE(wsAnimEventText({action, action}, &event, &error)) << error;
    std::snprintf(expected, sizeof expected, "105 2 0x%08x 1 3 0 250 2 0 1 0 1 0xffffffff 0x%08x 1 3 0 250 2 0 1 0 1 0xffffffff\n",
                  action.key, action.key);
    EXPECT_EQ(event, expected);
}

}   // namespace
