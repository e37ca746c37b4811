// Expressions: records written by the world-script writer in both forms,
// the operator kinds with their early stops, modifiers and their last
// values, unknown conditions, the tree walks, freeing and refused records.
#include <string>
#include <vector>

#include "frRuntime/frExpression.h"
#include "frRuntime/frRegistries.h"
#include "frTestSchema.h"
#include "worldscript/worldscript.h"

namespace {

// Wraps the operator as an operand. The modifier given here belongs to the operand and is separate
// from the one op carries itself, so a nested operator can have two.
WsOperand Nested(const WsOperator& op, int modifier = 0)
{
    WsOperand operand;
    operand.kind = FOPERAND_OPERATOR;
    operand.nested = {op};
    operand.modifier = modifier;
    return operand;
}

// The operands are taken by value and moved into the record. Only the counting kinds (more than,
// fewer than, exactly) are given a threshold other than 0 in these tests.
WsOperator Op(int kind, std::vector<WsOperand> operands, int threshold = 0, int modifier = 0)
{
    return WsOperator{kind, threshold, modifier, std::move(operands)};
}

// The operand at the index: each takes the room its kind needs.
TFExpressionOperand* OperandAt(TFExpressionOperator& op, int index)
{
    // Operands are packed by size, so subscripting op.operands is right only for index 0. Later
    // ones are reached by stepping over each earlier operand by the size of its kind. The index is
    // not checked against operandCount.
    auto* place = reinterpret_cast<uint8_t*>(op.operands);
    for (int i = 0; i < index; i++)
        place += fOperandSize(reinterpret_cast<TFExpressionOperand*>(place)->kind);
    return reinterpret_cast<TFExpressionOperand*>(place);
}

void SetFlags(std::vector<bool> flags)
{
    // Sets flags from 0 upwards; those past the end of the list keep the values they had, as
    // gSchemaFlags is global.
    for (size_t i = 0; i < flags.size(); i++)
        gSchemaFlags[i] = flags[i];
}

// Each test builds op with Parse and runs it with Evaluate. The global gSchemaLog records what the
// test conditions were asked to do, and both helpers clear it so that a test sees only its own
// calls.
class Expression : public frRuntimeTest {
protected:
    void TearDown() override
    {
        // Frees whatever the test left in op before the base fixture is torn down. An operator
        // already freed or never filled holds nothing, so this also suits tests that free op
        // themselves.
        fFreeOperator(&op);
        frRuntimeTest::TearDown();
    }

    // Parses the record in the text form into op, and in binary form into a
    // second operator that must come out the same.
    int Parse(const WsOperator& record, const std::string& after = "")
    {
        // Drops the operator of the previous call, so one test can parse many records. A test that
        // wants to keep the old tree must copy op elsewhere and empty it first.
        fFreeOperator(&op);
        WsTokens tokens;
        wsExpression(&tokens, record);
        // A token behind the record lets the caller check that parsing stopped exactly at the
        // record's end.
        if (!after.empty())
            tokens.push_back(wsString(after));
        std::vector<uint8_t> text, binary;
        std::string error;
        EXPECT_TRUE(wsEncode(tokens, WsForm::Text, &text, &error)) << error;
        EXPECT_TRUE(wsEncode(tokens, WsForm::Binary, &binary, &error)) << error;
        TFExpressionOperator other{};
        // Binary is read first and text second, so the parser state a test looks at afterwards
        // (status, error count, next token) is that of the text form.
        Binary(binary);
        const int binaryResult = fParseOperatorFrom(&parser, &other);
        Text(std::string(text.begin(), text.end()));
        const int result = fParseOperatorFrom(&parser, &op);
        EXPECT_EQ(result, binaryResult);
        ExpectSame(&op, &other);
        fFreeOperator(&other);
        // Freeing the second operator has logged its conditions; the log is emptied so that those
        // lines do not mix with what the test does next.
        gSchemaLog.clear();
        return result;
    }

    // Walks both trees in step, including the starting last values that the edge modifiers depend
    // on.
    static void ExpectSame(TFExpressionOperator* a, TFExpressionOperator* b)
    {
        // Asserted, not merely expected: with differing counts the loop below would run past the
        // end of the shorter operand list.
        ASSERT_EQ(a->operandCount, b->operandCount);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->threshold, b->threshold);
        EXPECT_EQ(a->modifier, b->modifier);
        EXPECT_EQ(a->lastValue, b->lastValue);
        for (int i = 0; i < a->operandCount; i++) {
            const TFExpressionOperand* x = OperandAt(*a, i);
            const TFExpressionOperand* y = OperandAt(*b, i);
            // The kind decides both the operand's size and how its contents are read, so after a
            // mismatch neither the rest of this operand nor those behind it could be compared.
            ASSERT_EQ(x->kind, y->kind);
            EXPECT_EQ(x->modifier, y->modifier);
            EXPECT_EQ(x->lastValue, y->lastValue);
            if (x->kind == FOPERAND_OPERATOR) {
                ExpectSame(&OperandAt(*a, i)->nested, &OperandAt(*b, i)->nested);
            } else if (x->condition.block && y->condition.block) {
                // The two parses build separate blocks, so their addresses differ. The registry
                // row must be the same one, and the blocks are compared by the flag index they
                // read.
                EXPECT_EQ(x->condition.entry, y->condition.entry);
                EXPECT_EQ(static_cast<CFTestFlag*>(x->condition.block)->fIndex,
                          static_cast<CFTestFlag*>(y->condition.block)->fIndex);
            } else {
                // At least one block is null here, so this holds only if both are, as for an
                // unknown condition.
                EXPECT_EQ(x->condition.block, y->condition.block);
            }
        }
    }

    // Evaluates op; the flags it looked at come in `looked`.
    int Evaluate(std::vector<std::string>* looked = nullptr)
    {
        // Parsing, walking and freeing write to the same log, so it is emptied first and then
        // holds only the conditions this evaluation asked, in order.
        gSchemaLog.clear();
        const int result = frEvaluateExpression(&op);
        if (looked)
            *looked = gSchemaLog;
        return result;
    }

    // Starts empty, so the first Parse has nothing to free. It owns its operands until
    // fFreeOperator is called or they are handed to another owner.
    TFExpressionOperator op{};
};

// Each case gives the flags, the result and the exact flags looked at, so both a wrong result and
// a missed early stop show up. In "one stops at the second true", flag 0 makes one true, flag 1
// adds none, flag 2 makes two; the result is settled as 0 and flag 3 is not asked.
TEST_F(Expression, KindsStopAsSoonAsTheirResultIsSettled)
{
    using Looked = std::vector<std::string>;
    const struct {
        const char* name;
        int kind, threshold;
        std::vector<bool> flags;
        int result;
        Looked looked;
    } cases[] = {
        {"and stops at a false", FEXPRESSION_AND, 0, {false, true}, 0, {"flag 0"}},
        {"and of trues", FEXPRESSION_AND, 0, {true, true}, 1, {"flag 0", "flag 1"}},
        {"or stops at a true", FEXPRESSION_OR, 0, {true, false}, 1, {"flag 0"}},
        {"none stops at a true", FEXPRESSION_NONE, 0, {false, true, false}, 0, {"flag 0", "flag 1"}},
        {"one stops at the second true", FEXPRESSION_ONE, 0, {true, false, true, true}, 0,
         {"flag 0", "flag 1", "flag 2"}},
        {"exactly one", FEXPRESSION_ONE, 0, {false, true, false}, 1, {"flag 0", "flag 1", "flag 2"}},
        {"more than 1 stops at the second true", FEXPRESSION_MORETHAN, 1, {true, true, true}, 1, {"flag 0", "flag 1"}},
        {"exactly 1 stops at the second true", FEXPRESSION_EXACTLY, 1, {true, true, true}, 0, {"flag 0", "flag 1"}},
        {"exactly 2", FEXPRESSION_EXACTLY, 2, {true, false, true}, 1, {"flag 0", "flag 1", "flag 2"}},
        {"fewer than 0 looks at nothing", FEXPRESSION_FEWERTHAN, 0, {false, false}, 0, {}},
        {"fewer than 2", FEXPRESSION_FEWERTHAN, 2, {true, false, false}, 1, {"flag 0", "flag 1", "flag 2"}},
        {"fewer than 2 stops at the second true", FEXPRESSION_FEWERTHAN, 2, {true, true, false}, 0,
         {"flag 0", "flag 1"}},
    };
    for (const auto& c : cases) {
        std::vector<WsOperand> operands;
        // Operand i reads flag i, so the names in the log are also the positions of the operands.
        for (size_t i = 0; i < c.flags.size(); i++)
            operands.push_back(FlagOperand(int(i)));
        ASSERT_EQ(Parse(Op(c.kind, operands, c.threshold)), 1) << c.name;
        SetFlags(c.flags);
        Looked looked;
        EXPECT_EQ(Evaluate(&looked), c.result) << c.name;
        EXPECT_EQ(looked, c.looked) << c.name;
    }
}

// With no operands the number of trues is 0, and each kind follows from that: 0 is more than -1
// but not more than 0, fewer than 1 but not fewer than 0, and exactly 0 but not exactly 1. And is
// true because nothing was false, or is false because nothing was true.
TEST_F(Expression, OperatorsWithoutOperands)
{
    const struct {
        int kind, threshold, result;
    } cases[] = {{FEXPRESSION_AND, 0, 1},       {FEXPRESSION_OR, 0, 0},        {FEXPRESSION_NONE, 0, 1},
                 {FEXPRESSION_ONE, 0, 0},       {FEXPRESSION_MORETHAN, -1, 1}, {FEXPRESSION_MORETHAN, 0, 0},
                 {FEXPRESSION_FEWERTHAN, 1, 1}, {FEXPRESSION_FEWERTHAN, 0, 0}, {FEXPRESSION_EXACTLY, 0, 1},
                 {FEXPRESSION_EXACTLY, 1, 0}};
    for (const auto& c : cases) {
        ASSERT_EQ(Parse(Op(c.kind, {}, c.threshold)), 1);
        EXPECT_EQ(op.operands, nullptr);
        EXPECT_EQ(Evaluate(), c.result) << c.kind << " " << c.threshold;
    }
    // A kind outside 0 to 6 is false, its modifier not applied and its last value kept.
    ASSERT_EQ(Parse(Op(7, {}, 0, FMODIFIER_NOT)), 1);
    // 5 is neither 0 nor 1, so a result stored by the evaluation would show. Likewise the not
    // modifier would turn the false into 1 if it were applied.
    op.lastValue = 5;
    EXPECT_EQ(Evaluate(), 0);
    EXPECT_EQ(op.lastValue, 5);
}

TEST_F(Expression, EdgeModifiersRememberTheirLastValues)
{
    // Rising edge on the operator: true once per change to true.
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {FlagOperand(0)}, 0, FMODIFIER_RISING)), 1);
    // The remembered value starts at 0, so a condition that is true at the first look already
    // counts as a rising edge.
    EXPECT_EQ(op.lastValue, 0);
    std::vector<int> results;
    // Against the value remembered from the look before: 0 to 1 gives 1, 1 to 1 gives 0, 1 to 0
    // gives 0, 0 to 1 gives 1, 1 to 1 gives 0.
    for (bool flag : {true, true, false, true, true}) {
        gSchemaFlags[0] = flag;
        results.push_back(Evaluate());
    }
    EXPECT_EQ(results, (std::vector<int>{1, 0, 0, 1, 0}));

    // A falling edge starts from true: false at the first look is an edge.
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {FlagOperand(0, FMODIFIER_FALLING)})), 1);
    EXPECT_EQ(op.operands[0].lastValue, 1);
    gSchemaFlags[0] = false;
    EXPECT_EQ(Evaluate(), 1);
    // The first evaluation stored the false, so the same false again is no edge.
    EXPECT_EQ(Evaluate(), 0);
    gSchemaFlags[0] = true;
    // Turning true is no falling edge, but it is remembered, and that is what lets the next false
    // count again.
    EXPECT_EQ(Evaluate(), 0);
    gSchemaFlags[0] = false;
    EXPECT_EQ(Evaluate(), 1);

    // Not, and a modifier of no meaning.
    ASSERT_EQ(Parse(Op(FEXPRESSION_OR, {FlagOperand(0, FMODIFIER_NOT), FlagOperand(1, 9)})), 1);
    // Both flags are true, yet the or is 0: the not turns the first into false, so the operand
    // with modifier 9 must have counted as false as well.
    SetFlags({true, true});
    EXPECT_EQ(Evaluate(), 0);
}

TEST_F(Expression, OperandsAfterTheStopKeepTheirLastValues)
{
    // And over (flag 0, rising edge of flag 1): while flag 0 is false, flag 1
    // is not looked at, so its edge is still there when flag 0 turns true.
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {FlagOperand(0), FlagOperand(1, FMODIFIER_RISING)})), 1);
    SetFlags({false, true});
    std::vector<std::string> looked;
    EXPECT_EQ(Evaluate(&looked), 0);
    EXPECT_EQ(looked, std::vector<std::string>{"flag 0"});
    // The and stopped at flag 0, so the second operand still remembers 0 although flag 1 is
    // already true.
    EXPECT_EQ(OperandAt(op, 1)->lastValue, 0);
    gSchemaFlags[0] = true;
    // Flag 1 is looked at for the first time here, and the step from 0 to 1 is the edge. The next
    // evaluation finds 1 remembered and gives 0.
    EXPECT_EQ(Evaluate(), 1);
    EXPECT_EQ(Evaluate(), 0);
}

// Checks the memory layout by computing addresses by hand instead of through OperandAt, which
// relies on that layout.
TEST_F(Expression, NestedOperatorsLieInPlace)
{
    const WsOperator inner = Op(FEXPRESSION_OR, {FlagOperand(1), FlagOperand(2)});
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {Nested(inner, FMODIFIER_NOT), FlagOperand(3)})), 1);
    ASSERT_EQ(op.operandCount, 2);
    TFExpressionOperand* first = op.operands;
    EXPECT_EQ(first->kind, FOPERAND_OPERATOR);
    EXPECT_EQ(first->nested.operandCount, 2);
    // A nested operator is stored inside its operand, so the second operand begins right behind
    // it. The nested operator's own operands are not in this row; they are reached through its
    // operands pointer.
    auto* second = reinterpret_cast<TFExpressionOperand*>(reinterpret_cast<uint8_t*>(first) +
                                                          offsetof(TFExpressionOperand, nested) +
                                                          sizeof(TFExpressionOperator));
    EXPECT_EQ(second->kind, FOPERAND_CONDITION);
    EXPECT_EQ(static_cast<CFTestFlag*>(second->condition.block)->fIndex, 3);
    // The nested condition operands lie one after another, each as long as it needs.
    auto* nestedSecond = reinterpret_cast<TFExpressionOperand*>(reinterpret_cast<uint8_t*>(first->nested.operands) +
                                                                fOperandSize(FOPERAND_CONDITION));
    EXPECT_EQ(static_cast<CFTestFlag*>(nestedSecond->condition.block)->fIndex, 2);
    // The sizes really differ, so a step of sizeof(TFExpressionOperand) would not do for every
    // kind.
    EXPECT_LT(fOperandSize(FOPERAND_CONDITION), fOperandSize(FOPERAND_OPERATOR));

    // Only flag 3 is true. The inner or asks flags 1 and 2 and gives 0, the not on its operand
    // makes that 1, and the and goes on to flag 3.
    SetFlags({false, false, false, true});
    std::vector<std::string> looked;
    EXPECT_EQ(Evaluate(&looked), 1);   // not (1 or 2), and 3
    EXPECT_EQ(looked, (std::vector<std::string>{"flag 1", "flag 2", "flag 3"}));
}

TEST_F(Expression, UnknownConditionsAreFalseAndTheRestIsRead)
{
    WsOperand unknown = FlagOperand(5);
    // A key without a registry row. Its three parameters must be skipped in full, or the operands
    // behind it would be read from the wrong token.
    unknown.key = 0x12345678;
    unknown.parameters = {wsInt(5), wsString("extra tokens"), wsFloat(1.5f)};
    WsOperand mismatched = FlagOperand(6);
    // Here the key is known but the signature does not fit, so the arguments in the script cannot
    // be given to the block.
    mismatched.signature = 0x0badf00d;
    ASSERT_EQ(Parse(Op(FEXPRESSION_OR, {unknown, mismatched, FlagOperand(1)}), "after"), 1);
    // An unknown or mismatched condition is noted in the status only; the record still parses with
    // result 1 and no error is counted.
    EXPECT_EQ(parser.fStatus, FPARSER_STATUS_BADCONDITION);
    EXPECT_EQ(parser.fErrorCount, 0);
    char token[8];
    parser.fGetNextToken(token, sizeof token);
    EXPECT_STREQ(token, "after");
    EXPECT_EQ(op.operands[0].condition.entry, nullptr);
    EXPECT_EQ(op.operands[0].condition.block, nullptr);
    // The mismatched block keeps its own arguments.
    EXPECT_EQ(static_cast<CFTestFlag*>(OperandAt(op, 1)->condition.block)->fIndex, 0);

    SetFlags({false, true});
    std::vector<std::string> looked;
    EXPECT_EQ(Evaluate(&looked), 1);
    // The unknown condition logs nothing and counts as false, the mismatched one reads flag 0 as
    // false, and flag 1 settles the or.
    EXPECT_EQ(looked, (std::vector<std::string>{"flag 0", "flag 1"}));
}

TEST_F(Expression, WalksVisitEveryBlockDepthFirstAndFreeingFreesThem)
{
    // The nested operator stands between two plain conditions, so depth-first order gives 1, 2, 3,
    // 4, whereas leaving nested operators for last would give 1, 4, 2, 3.
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {FlagOperand(1), Nested(Op(FEXPRESSION_OR, {FlagOperand(2), FlagOperand(3)})), FlagOperand(4)})), 1);
    fPostLoadFixupOperator(&op, nullptr);
    frRegisterExpression(&op, nullptr, 1, 2);
    frUnregisterExpression(&op);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"fixup flag 1", "fixup flag 2", "fixup flag 3", "fixup flag 4",
                                                    "register flag 1", "register flag 2", "register flag 3",
                                                    "register flag 4", "unregister flag 1", "unregister flag 2",
                                                    "unregister flag 3", "unregister flag 4"}));
    gSchemaLog.clear();
    fFreeOperator(&op);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free flag 1", "free flag 2", "free flag 3", "free flag 4"}));
    EXPECT_EQ(op.operands, nullptr);
    EXPECT_EQ(op.operandCount, 3);   // left as it was
    // Freed twice, or evaluated after, it holds nothing.
    fFreeOperator(&op);
    // operandCount is still 3 but the operands pointer is null, so the evaluation must not go by
    // the count alone. It gives 1, as an and without operands does.
    EXPECT_EQ(Evaluate(), 1);
}

TEST_F(Expression, CompoundFunctionsEvaluateTheirRoots)
{
    TFCompoundFunctionEntry& row = fCompoundFunctionRegistry.entries[fCompoundFunctionRegistry.count++];
    row = {0x00c0ffee, nullptr, "Either", {}};
    ASSERT_EQ(Parse(Op(FEXPRESSION_OR, {FlagOperand(0), FlagOperand(1)})), 1);
    // The tree passes to the row by a plain copy of the operator. op is then emptied without being
    // freed, otherwise the next Parse would free operands the row now owns.
    row.root = op;
    op = {};
    WsOperand reference;
    reference.kind = FOPERAND_COMPOUND;
    reference.key = 0x00c0ffee;
    reference.parameters = {wsInt(1)};
    ASSERT_EQ(Parse(Op(FEXPRESSION_AND, {reference})), 1);
    EXPECT_EQ(op.operands[0].compound.entry, &row);
    // The reference's one parameter is read from the script although there is no block to take it.
    EXPECT_EQ(op.operands[0].compound.block, nullptr);   // the row has no factory
    SetFlags({false, true});
    EXPECT_EQ(Evaluate(), 1);
    // The reference reads the row's root anew at each evaluation, so a change of flag 1 reaches
    // the outer operator.
    gSchemaFlags[1] = false;
    EXPECT_EQ(Evaluate(), 0);

    // A compound function that refers to itself ends at the depth bound.
    fClearCompoundFunctionRegistry();
    EXPECT_EQ(row.root.operands, nullptr);
    // op refers to this same row, so putting it in as the root closes the circle.
    row.root = op;
    op = {};
    // Each level waits for the next until the bound ends the descent with a false, which every and
    // on the way back passes on as 0.
    EXPECT_EQ(EvaluateOperator(&row.root), 0);
    fClearCompoundFunctionRegistry();
}

// The tokens are written out by hand; the third is the operand count. In the first case it is 2: a
// complete condition on flag 1, then an operand of kind 3.
TEST_F(Expression, RecordsThatCannotBeBuiltAreRefused)
{
    const struct {
        const char* name;
        WsTokens tokens;
    } cases[] = {
        {"operand of kind 3", {wsInt(0), wsInt(0), wsInt(2), wsInt(0), wsHex(kFlagKey()), wsInt(2),
                               wsHex(kFlagSignature), wsInt(1), wsInt(0), wsInt(3), wsInt(0), wsInt(0)}},
        {"negative count", {wsInt(0), wsInt(0), wsInt(-1)}},
        {"count past the heap", {wsInt(1), wsInt(0), wsInt(0x7fffffff), wsInt(0)}},
        {"cut short", {wsInt(0), wsInt(0), wsInt(2), wsInt(0), wsHex(kFlagKey()), wsInt(2), wsHex(kFlagSignature)}},
    };
    for (const auto& c : cases) {
        for (WsForm form : {WsForm::Text, WsForm::Binary}) {
            std::vector<uint8_t> script;
            std::string error;
            ASSERT_TRUE(wsEncode(c.tokens, form, &script, &error));
            // The parser is given a pointer into the fixture's bytes, which outlive the local
            // script.
            bytes = script;
            parser.fOpen(bytes.data(), bytes.size(), form == WsForm::Binary, 1);
            gSchemaLog.clear();
            // op goes straight into the next case without being freed, which works because a
            // refused record leaves it with no operands and a count of 0.
            EXPECT_EQ(fParseOperatorFrom(&parser, &op), 0) << c.name;
            EXPECT_EQ(op.operands, nullptr) << c.name;
            EXPECT_EQ(op.operandCount, 0) << c.name;
            EXPECT_EQ(parser.fFailed, 1) << c.name;
            // The condition built before the refusal was freed.
            if (c.tokens.size() > 8) {
                // Only the first case has more than 8 tokens (12), and only there is a condition
                // complete before the refusal.
                EXPECT_EQ(gSchemaLog, std::vector<std::string>{"free flag 1"}) << c.name;
            }
        }
    }
}

TEST_F(Expression, NestingIsBounded)
{
    WsOperator deep = Op(FEXPRESSION_AND, {FlagOperand(0)});
    // Starts with one operator and wraps it FEXPRESSION_MAX_DEPTH - 1 times, which gives exactly
    // the permitted depth.
    for (int depth = 1; depth < FEXPRESSION_MAX_DEPTH; depth++)
        deep = Op(FEXPRESSION_AND, {Nested(deep)});
    ASSERT_EQ(Parse(deep), 1);   // 32 operators deep
    gSchemaFlags[0] = true;
    // The single flag lies in the innermost operator, so a 1 here shows that evaluation too
    // reaches the full depth.
    EXPECT_EQ(Evaluate(), 1);
    fFreeOperator(&op);
    // One more level is refused as a whole: nothing of the outer operators is kept.
    EXPECT_EQ(Parse(Op(FEXPRESSION_AND, {Nested(deep)})), 0);
    EXPECT_EQ(op.operandCount, 0);
}

}   // namespace
