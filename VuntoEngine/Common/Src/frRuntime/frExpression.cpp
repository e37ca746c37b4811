// Evaluating expressions, and the walks over their parameter blocks.
#include "frRuntime/frExpression.h"

#include <cstddef>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFActionListEntry.h"

namespace {

// Evaluates operator trees recursively and walks the same trees to fix up, register, unregister
// and free their parameter blocks. EvaluateOperator counts true and false operands through
// EvaluateOperand, which calls back into it for nested operators and compound functions. Each
// result then passes through a modifier that remembers the previous value, so evaluating changes
// the tree. This counter is shared by all nested evaluations and bounds their depth.
int fEvaluationDepth;

// Operands differ in length, so the step is made in bytes; plain pointer arithmetic would use the
// size of the largest kind.
TFExpressionOperand* fNextOperand(TFExpressionOperand* operand)
{
    return reinterpret_cast<TFExpressionOperand*>(reinterpret_cast<uint8_t*>(operand) + fOperandSize(operand->kind));
}

// Calls visit on every operand of the operator, in array order.
template <class Visit>
void fForEachOperand(TFExpressionOperator* op, Visit visit)
{
    // fFreeOperator nulls the array but leaves the count, so the count alone cannot be trusted.
    if (!op->operands)
        return;
    TFExpressionOperand* operand = op->operands;
    for (int i = 0; i < op->operandCount; i++) {
        TFExpressionOperand* next = fNextOperand(operand);
        visit(operand);
        operand = next;
    }
}

// The parameter block of a condition or compound reference, or null.
CFFunctionActionParms* fBlockOf(const TFExpressionOperand* operand)
{
    switch (operand->kind) {
    case FOPERAND_CONDITION:
        return operand->condition.block;
    case FOPERAND_COMPOUND:
        return operand->compound.block;
    default:
        return nullptr;
    }
}

// Calls visit on every parameter block of the tree, depth first in array order.
template <class Visit>
void fForEachBlock(TFExpressionOperator* op, Visit visit)
{
    // A compound reference yields its own block only; the tree of the function it refers to is not
    // entered.
    fForEachOperand(op, [&visit](TFExpressionOperand* operand) {
        if (operand->kind == FOPERAND_OPERATOR)
            fForEachBlock(&operand->nested, visit);
        else if (CFFunctionActionParms* block = fBlockOf(operand))
            visit(block);
    });
}

// The modifier's output for the value; the value becomes the last one.
int fApplyModifier(int32_t modifier, int value, int32_t* last)
{
    int output;
    switch (modifier) {
    case FMODIFIER_NONE:
        output = value;
        break;
    case FMODIFIER_NOT:
        output = !value;
        break;
    // With a last value of 0, the values 0, 1, 1 give 0, 1, 0. The parser starts falling modifiers
    // with a last value of 1, so a first value of 0 already counts as a fall.
    case FMODIFIER_RISING:
        output = value && !*last;
        break;
    case FMODIFIER_FALLING:
        output = *last && !value;
        break;
    default:
        output = 0;
        break;
    }
    *last = value;
    return output;
}

// Whether more operands can no longer change the kind's result.
bool fSettled(int32_t kind, int32_t n, int trues, int falses)
{
    // Must agree with fResult: stopping is allowed only where further operands leave its answer
    // unchanged. For fewer than 2, the second true settles the result as false.
    switch (kind) {
    case FEXPRESSION_AND:
        return falses > 0;
    case FEXPRESSION_OR:
    case FEXPRESSION_NONE:
        return trues > 0;
    case FEXPRESSION_ONE:
        return trues > 1;
    case FEXPRESSION_FEWERTHAN:
        return trues >= n;
    default:   // more than N, exactly N: settled past N
        return trues > n;
    }
}

// Without operands, AND and NONE give 1 while OR and ONE give 0.
int fResult(int32_t kind, int32_t n, int trues, int falses)
{
    switch (kind) {
    case FEXPRESSION_AND:
        return falses == 0;
    case FEXPRESSION_OR:
        return trues > 0;
    case FEXPRESSION_NONE:
        return trues == 0;
    case FEXPRESSION_ONE:
        return trues == 1;
    case FEXPRESSION_MORETHAN:
        return trues > n;
    case FEXPRESSION_FEWERTHAN:
        return trues < n;
    default:
        return trues == n;
    }
}

}   // namespace

// The parser lays operands out with this same size, so both sides must keep using it. Conditions
// and compound references share one size, each being two pointers.
size_t fOperandSize(int32_t kind)
{
    if (kind == FOPERAND_OPERATOR)
        return offsetof(TFExpressionOperand, nested) + sizeof(TFExpressionOperator);
    return offsetof(TFExpressionOperand, condition) + sizeof(TFExpressionOperand::condition);
}

int EvaluateOperand(TFExpressionOperand** cursor)
{
    // The cursor moves on before any return, so an unknown operand cannot stall the loop in
    // EvaluateOperator.
    TFExpressionOperand* operand = *cursor;
    *cursor = fNextOperand(operand);
    int value;
    switch (operand->kind) {
    case FOPERAND_CONDITION: {
        // An unknown condition returns before the modifier is applied: even under NOT it gives 0,
        // and its last value stays as it was.
        const TFSimpleFunctionEntry* entry = operand->condition.entry;
        if (!entry || !entry->implementation)
            return 0;
        value = entry->implementation(operand->condition.block) != 0;
        break;
    }
    case FOPERAND_COMPOUND:
        if (!operand->compound.entry)
            return 0;
        // The root belongs to the function's entry, so references to the same entry share the edge
        // state inside it. The operand's modifier uses its own last value.
        value = EvaluateOperator(&operand->compound.entry->root);
        break;
    default:
        value = EvaluateOperator(&operand->nested);
        break;
    }
    return fApplyModifier(operand->modifier, value, &operand->lastValue);
}

int EvaluateOperator(TFExpressionOperator* op)
{
    // A refused operator gives 0 without its modifier. The depth is tested before it is raised, so
    // the count stays balanced.
    if (op->kind < FEXPRESSION_AND || op->kind > FEXPRESSION_EXACTLY || fEvaluationDepth >= FEXPRESSION_MAX_EVALUATIONDEPTH)
        return 0;
    fEvaluationDepth++;
    int trues = 0, falses = 0;
    TFExpressionOperand* cursor = op->operands;
    const int count = cursor ? op->operandCount : 0;
    // Operands after the settling one are not evaluated and keep their old last values; their
    // edges compare against the last time they were reached.
    for (int i = 0; i < count && !fSettled(op->kind, op->threshold, trues, falses); i++)
        (EvaluateOperand(&cursor) ? trues : falses)++;
    fEvaluationDepth--;
    return fApplyModifier(op->modifier, fResult(op->kind, op->threshold, trues, falses), &op->lastValue);
}

int frEvaluateExpression(TFExpression* expression) { return EvaluateOperator(expression); }

void fPostLoadFixupOperator(TFExpressionOperator* op, CFMode_World* world)
{
    fForEachBlock(op, [world](CFFunctionActionParms* block) { block->PostLoadFixup(world); });
}

void frRegisterExpression(TFExpressionOperator* op, CFMode_World* world, unsigned int globalPackage,
                          unsigned int package)
{
    fForEachBlock(op, [&](CFFunctionActionParms* block) { block->RegisterResourceClients(world, globalPackage, package); });
}

void frUnregisterExpression(TFExpressionOperator* op)
{
    fForEachBlock(op, [](CFFunctionActionParms* block) { block->UnregisterResourceClients(); });
}

void fFreeOperator(TFExpressionOperator* op)
{
    fForEachOperand(op, [](TFExpressionOperand* operand) {
        if (operand->kind == FOPERAND_OPERATOR) {
            // Frees only what the nested operator owns; the operator itself lies in this array and
            // goes with it.
            fFreeOperator(&operand->nested);
        } else if (CFFunctionActionParms* block = fBlockOf(operand)) {
            block->FreeData();
            delete block;
        }
    });
    // Freed after the walk, which still reads the operands. The null then makes a repeated call
    // visit nothing, as happens when a refused nested operator is freed again by its parent.
    bkHeapFree(op->operands);
    op->operands = nullptr;
}
