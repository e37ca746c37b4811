// Damaged and hostile world-script streams: every reader stops at the end of
// the data, copies within its buffers and leaves nothing behind. Each stream
// lies in a heap block of exactly its size, so that the sanitizer build
// reports any read past it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "frRuntime/frExpression.h"
#include "frTestSchema.h"
#include "worldscript/worldscript.h"

namespace {

// A fragment with a class record, an action list, an expression and "end".
WsTokens Fragment()
{
    WsTokens tokens;
    wsEntityClass(&tokens, {"Test Spot", 1, 0x10, kSpotSignature, {wsInt(3), wsFloat(0.5f), wsHex(7), wsString("a b"),
                                                                    wsFloat(20.0f)}});
    WsAction log;
    log.key = kLogKey();
    log.parameters = {wsString("tag"), wsInt(2)};
    WsAction strict;
    strict.key = kStrictKey();
    strict.signature = kStrictSignature;
    strict.parameters = {wsInt(9)};
    // The count stands in front of the records, where ReadFragment takes it with fGetNextInt and
    // passes it to fParseActionList.
    tokens.push_back(wsInt(2));
    wsActionList(&tokens, {log, strict});
    WsOperand flag;
    flag.key = kFlagKey();
    flag.signature = kFlagSignature;
    flag.parameters = {wsInt(1)};
    WsOperand nested;
    // Kind 2 marks an operand that is itself an operator, so the fragment also takes the reader
    // through a second level.
    nested.kind = 2;
    nested.nested = {WsOperator{1, 0, 0, {flag, flag}}};
    wsExpression(&tokens, WsOperator{0, 0, 2, {flag, nested}});
    // The closing marker comes back from ReadFragment only if the readers before it consumed
    // exactly their own tokens.
    tokens.push_back(wsString("end"));
    return tokens;
}

std::vector<uint8_t> Encode(const WsTokens& tokens, WsForm form)
{
    std::vector<uint8_t> script;
    std::string error;
    EXPECT_TRUE(wsEncode(tokens, form, &script, &error)) << error;
    return script;
}

class DamagedInput : public frRuntimeTest {
protected:
    // Opens the parser over a copy of the bytes in a block of their size.
    CFWorldFileParser& Open(const std::vector<uint8_t>& data, size_t size, bool binary)
    {
        // A cut to 0 bytes still gets a block of one, while the parser is told the true size of 0.
        copy.reset(new uint8_t[size ? size : 1]);
        std::copy(data.begin(), data.begin() + ptrdiff_t(size), copy.get());
        parser.fOpen(copy.get(), size, binary, 1);
        // One parser serves all the streams, so the counts of the previous one are cleared.
        // fFailed is left to fOpen, and the tests depend on it starting at 0 for each stream.
        parser.fErrorCount = 0;
        parser.fStatus = 0;
        return parser;
    }

    // Reads the fragment as a world reader would, using what it builds; the last token.
    std::string ReadFragment()
    {
        // A cut stream may give no class. One that is built is released at once, so that nothing
        // is carried from one cut to the next.
        if (CFEntityClass* entityClass = parser.fGetNextEntityClass(1))
            entityClass->Release();
        // The count itself comes from the possibly cut stream. A list that does come back is run
        // as well as deleted, so an entry left half built would be used here.
        if (CFActionListEntry* list = parser.fParseActionList(parser.fGetNextInt())) {
            frExecCompleteActionList(list);
            list->DeleteActionList();
        }
        // Zeroed, and the parse result ignored on purpose: evaluating and freeing must cope with
        // whatever a failed parse leaves in op.
        TFExpressionOperator op{};
        fParseOperatorFrom(&parser, &op);
        frEvaluateExpression(&op);
        fFreeOperator(&op);
        char token[8];
        // Peeking must not consume the token, since the call below has to return the same one.
        parser.fPeekToken(token, sizeof token, 0);
        parser.fGetNextToken(token, sizeof token);
        return token;
    }

    // The parser reads straight from this block, so it has to stay until the next Open replaces
    // it.
    std::unique_ptr<uint8_t[]> copy;
};

TEST_F(DamagedInput, TheFragmentCutAtEveryLength)
{
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        const std::vector<uint8_t> script = Encode(Fragment(), form);
        Open(script, script.size(), form == WsForm::Binary);
        // The whole fragment has to read without errors first; otherwise the failures expected of
        // the cuts would prove nothing.
        ASSERT_EQ(ReadFragment(), "end");
        ASSERT_EQ(parser.fFailed, 0);
        ASSERT_EQ(parser.fErrorCount, 0);
        // The tag is logged when the action runs, so the list was really built and executed.
        ASSERT_NE(std::find(gSchemaLog.begin(), gSchemaLog.end(), "tag"), gSchemaLog.end());
        // Without its last byte (in text: the closing quote and the line feed)
        // the end is cut or gone.
        const size_t whole = form == WsForm::Text ? 2 : 1;
        // For a script of 100 bytes the cuts run from 0 to 97 in text and to 98 in binary. A text
        // cut at 98 would lack just the closing quote and line feed, and an open quote still
        // yields its word.
        for (size_t size = 0; size + whole < script.size(); size++) {
            Open(script, size, form == WsForm::Binary);
            const std::string last = ReadFragment();
            // A cut may show in either way: the parser reports that it failed, or the marker does
            // not come out whole.
            EXPECT_TRUE(parser.fFailed || last != "end") << size;
        }
    }
}

enum Reader { CLASS, LIST, EXPRESSION };

TEST_F(DamagedInput, HostileStreams)
{
    const std::string longWord(5000, 'x');
    const struct {
        const char* name;
        Reader reader;
        bool binary;
        // A std::string, because the binary rows contain zero bytes; they are built with an
        // explicit length, as a plain literal would end at the first zero.
        std::string bytes;
        // Set when the reader asks for more tokens than the data holds. An overlong word raises
        // the error count but not this, and the row with the open quote stays at 0 because that
        // word serves as the fourth of its four tokens.
        bool failed;
        int errors;
    } cases[] = {
        {"overlong class name", CLASS, false, "\"" + longWord + "\" 1 0x00000000 0x00000000 0", false, 2},
        {"overlong field", CLASS, false, "\"Test Light\" 1 0x00000000 0x11111111 4 " + longWord + " 1 2 3", false, 2},
        {"quote to the end", CLASS, false, "\"Test Light\" 1 0x00000000 0x11111111 4 1 2 0x00000000 \"open", false, 0},
        {"comment to the end", CLASS, false, "\"Test Light\" 2 # 1 0x00000000", true, 0},
        {"class with a huge token count", CLASS, false, "\"Nothing\" 0 0x00000000 0x00000000 2147483647 a b c", true, 1},
        {"class with a negative token count", CLASS, false, "\"Nothing\" 0 0x00000000 0x00000000 -5 2", false, 1},
        {"list with a huge count", LIST, false, "2147483647 0x00000000 0 0 0 0 1 0 0 0 1 0x00000000", true, 0},
        {"list skipping a huge count", LIST, false, "3 0x00000000 0 0 0 0 1 0 0 0 1000000 0x00000000", true, 0},
        {"list with a negative count", LIST, false, "-3 0x00000000", false, 0},
        {"expression with a huge count", EXPRESSION, false, "0 0 2147483647 0 0x00000000 1 0x00000000 0", true, 0},
        {"binary class of wrong types", CLASS, true, std::string("\x07Test Light\0\x06\0\0\0\0\x07x\0", 19), false, 0},
        {"binary list of wrong types", LIST, true, std::string("\x04\xff\xff\xff\x7f\x06\0\0\0\0\x06\0\0\0\0", 15),
         true, 0},
        {"binary string without its end", CLASS, true, std::string("\x07<noentclass>", 13), true, 0},
        {"binary huge operand count", EXPRESSION, true, std::string("\0\0\0\0\x04\0\0\0\x40", 9), true, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> data(c.bytes.begin(), c.bytes.end());
        Open(data, data.size(), c.binary);
        if (c.reader == CLASS) {
            // Whether a class comes back is not checked, only that it can be released; the lists
            // and expressions below must give nothing.
            if (CFEntityClass* entityClass = parser.fGetNextEntityClass(1))
                entityClass->Release();
        } else if (c.reader == LIST) {
            EXPECT_EQ(parser.fParseActionList(parser.fGetNextInt()), nullptr) << c.name;
        } else {
            TFExpressionOperator op{};
            EXPECT_EQ(fParseOperatorFrom(&parser, &op), 0) << c.name;
        }
        EXPECT_EQ(parser.fFailed, int(c.failed)) << c.name;
        EXPECT_EQ(parser.fErrorCount, c.errors) << c.name;
    }
}

TEST_F(DamagedInput, ExpressionsNestedPastTheBound)
{
    WsTokens tokens;
    // Every round opens one more operator inside the previous one, and no plain operand ever
    // closes the chain: 1000 rounds ask for 1000 levels.
    for (int depth = 0; depth < 1000; depth++)
        for (int value : {0, 0, 1, 2})   // and, no modifier, one operand, nested
            tokens.push_back(wsInt(value));
    for (WsForm form : {WsForm::Text, WsForm::Binary}) {
        const std::vector<uint8_t> script = Encode(tokens, form);
        Open(script, script.size(), form == WsForm::Binary);
        TFExpressionOperator op{};
        EXPECT_EQ(fParseOperatorFrom(&parser, &op), 0);
        // A failed parse leaves the root without operands, so no partly built level can be reached
        // through it.
        EXPECT_EQ(op.operands, nullptr);
        EXPECT_EQ(parser.fFailed, 1);
    }
}

}   // namespace
