// Reading expression records.
#include <new>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldFileParser.h"
#include "frRuntime/frExpression.h"
#include "frRuntime/frRuntime.h"

namespace {

int fParseOperatorAt(CFWorldFileParser* parser, TFExpressionOperator* op, int depth);

// A record the operator cannot be built from: what was built is freed, the
// operator is left empty and the stream failed.
int fRefuse(CFWorldFileParser* parser, TFExpressionOperator* op)
{
    fFreeOperator(op);
    op->operandCount = 0;
    parser->fFail();
    return 0;
}

// A reference's parameter block, made by the row's factory, with its tokens
// read or skipped; null (its tokens skipped) when there is no row or no block.
template <class Row>
CFFunctionActionParms* fParseReference(CFWorldFileParser* parser, Row* row, int tokens)
{
    CFFunctionActionParms* block = row && row->factory ? row->factory() : nullptr;
    if (!row)
        parser->fStatus = FPARSER_STATUS_BADCONDITION;
    if (!block)
        parser->fSkipTokens(tokens);
    else if (!parser->fParseParms(block, tokens))
        parser->fStatus = FPARSER_STATUS_BADCONDITION;
    return block;
}

// Reads an operand's kind and body into the operand; false when the record must be refused.
bool fParseOperand(CFWorldFileParser* parser, TFExpressionOperand* operand, int depth)
{
    operand->kind = parser->fGetNextInt();
    if (operand->kind == FOPERAND_OPERATOR)
        return depth + 1 < FEXPRESSION_MAX_DEPTH && fParseOperatorAt(parser, &operand->nested, depth + 1);
    if (operand->kind != FOPERAND_CONDITION && operand->kind != FOPERAND_COMPOUND)
        return false;
    const uint32_t key = parser->fGetNextHex8(0);
    const int tokens = parser->fGetNextInt();
    if (operand->kind == FOPERAND_CONDITION) {
        const TFSimpleFunctionEntry* row = fFindSimpleFunction(key);
        operand->condition.block = fParseReference(parser, row, tokens);
        // A condition is only called with its block.
        operand->condition.entry = operand->condition.block ? row : nullptr;
    } else {
        TFCompoundFunctionEntry* row = fFindCompoundFunction(key);
        operand->compound.block = fParseReference(parser, row, tokens);
        operand->compound.entry = row;
    }
    return true;
}

int fParseOperatorAt(CFWorldFileParser* parser, TFExpressionOperator* op, int depth)
{
    *op = TFExpressionOperator{};
    op->kind = parser->fGetNextInt();
    if (op->kind >= FEXPRESSION_MORETHAN && op->kind <= FEXPRESSION_EXACTLY)
        op->threshold = parser->fGetNextInt();
    op->modifier = parser->fGetNextInt();
    op->lastValue = op->modifier == FMODIFIER_FALLING;
    const int count = parser->fGetNextInt();
    if (count < 0 || parser->fFailed)
        return fRefuse(parser, op);
    if (count == 0)
        return 1;
    // Room for every operand as the largest kind, whatever the kinds turn out to be.
    size_t room;
    if (__builtin_mul_overflow(size_t(count), sizeof(TFExpressionOperand), &room) || room > UINT32_MAX)
        return fRefuse(parser, op);
    op->operands = static_cast<TFExpressionOperand*>(bkHeapCalloc(unsigned(room), 0, "File", 0, FALLOC_RUNTIME_HEAP));
    if (!op->operands)
        return fRefuse(parser, op);
    auto* place = reinterpret_cast<uint8_t*>(op->operands);
    for (int i = 0; i < count; i++) {
        auto* operand = new (place) TFExpressionOperand{};
        // Counted once laid out, so that a refusal frees it.
        op->operandCount = i + 1;
        if (!fParseOperand(parser, operand, depth)) {
            // An operand of no kind took no room.
            if (operand->kind != FOPERAND_OPERATOR)
                op->operandCount = i;
            return fRefuse(parser, op);
        }
        operand->modifier = parser->fGetNextInt();
        operand->lastValue = operand->modifier == FMODIFIER_FALLING;
        if (parser->fFailed)
            return fRefuse(parser, op);
        place += fOperandSize(operand->kind);
    }
    return 1;
}

}   // namespace

int fParseOperatorFrom(CFWorldFileParser* parser, TFExpressionOperator* op) { return fParseOperatorAt(parser, op, 0); }

int fParseOperator(CFMode_World* world, TFExpressionOperator* op)
{
    return world ? fParseOperatorFrom(&world->fParser, op) : 0;
}
