// Expressions: the conditions of a world, trees of logical operators whose
// leaves are script conditions (rows of the condition registry with their
// parameter blocks) or references to compound functions.
//
// An operator keeps its operands one after another in one array, each as
// long as its kind needs: a condition or compound reference holds its row
// and block, a nested operator lies inside its operand. Evaluation walks the
// array with a cursor and stops as soon as the operator's result is settled.
// Operators and operands carry a modifier (as is, not, rising edge, falling
// edge) and the last value it was applied to, which is what makes the edges
// work between evaluations.
#pragma once
#include <cstddef>
#include <cstdint>

class CFFunctionActionParms;
class CFMode_World;
class CFWorldFileParser;
struct TFCompoundFunctionEntry;
struct TFExpressionOperand;
// A row of the condition registry (frRegistries.h).
template <class Implementation, class Factory>
struct TFSimpleRegistryEntry;
using TFSimpleFunctionEntry = TFSimpleRegistryEntry<int (*)(CFFunctionActionParms*), CFFunctionActionParms* (*)()>;

enum EFExpressionKind : int32_t {
    FEXPRESSION_AND = 0,
    FEXPRESSION_OR = 1,
    FEXPRESSION_NONE = 2,
    FEXPRESSION_ONE = 3,
    FEXPRESSION_MORETHAN = 4,
    FEXPRESSION_FEWERTHAN = 5,
    FEXPRESSION_EXACTLY = 6,
};

enum EFExpressionModifier : int32_t {
    FMODIFIER_NONE = 0,
    FMODIFIER_NOT = 1,
    FMODIFIER_RISING = 2,    // became true since the last evaluation
    FMODIFIER_FALLING = 3,   // became false since the last evaluation
};

enum EFOperandKind : int32_t {
    FOPERAND_CONDITION = 0,
    FOPERAND_COMPOUND = 1,
    FOPERAND_OPERATOR = 2,
};

// Operators nested deeper than this are refused when parsed.
constexpr int FEXPRESSION_MAX_DEPTH = 32;
// An evaluation deeper than this (compound functions that refer to each
// other) gives false.
constexpr int FEXPRESSION_MAX_EVALUATIONDEPTH = 256;

struct TFExpressionOperator {
    int32_t kind;
    int32_t threshold;      // N of kinds 4 to 6
    int32_t operandCount;
    int32_t modifier;
    int32_t lastValue;      // the last result before the modifier
    TFExpressionOperand* operands;   // owned; null for none
};
using TFExpression = TFExpressionOperator;

struct TFExpressionOperand {
    int32_t kind;
    int32_t modifier;
    int32_t lastValue;
    union {
        struct {
            const TFSimpleFunctionEntry* entry;   // null: unknown
            CFFunctionActionParms* block;
        } condition;
        struct {
            TFCompoundFunctionEntry* entry;       // null: unknown
            CFFunctionActionParms* block;         // parsed, not passed on
        } compound;
        TFExpressionOperator nested;
    };
};

// The bytes an operand of the kind takes in its operator's array.
size_t fOperandSize(int32_t kind);

// Reads an operator record from the world's parser into op; 1, or 0 when the
// record was refused (op is then empty and the stream failed).
int fParseOperator(CFMode_World* world, TFExpressionOperator* op);
// fParseOperator from any parser.
int fParseOperatorFrom(CFWorldFileParser* parser, TFExpressionOperator* op);
// 1 when the expression holds now, else 0.
int frEvaluateExpression(TFExpression* expression);
// The operator's output, its last value updated.
int EvaluateOperator(TFExpressionOperator* op);
// The output of the operand at the cursor, which moves past it.
int EvaluateOperand(TFExpressionOperand** cursor);
// PostLoadFixup on every parameter block of the tree.
void fPostLoadFixupOperator(TFExpressionOperator* op, CFMode_World* world);
// RegisterResourceClients on every parameter block of the tree.
void frRegisterExpression(TFExpressionOperator* op, CFMode_World* world, unsigned int globalPackage,
                          unsigned int package);
// UnregisterResourceClients on every parameter block of the tree.
void frUnregisterExpression(TFExpressionOperator* op);
// Frees the blocks, nested operators and the operand array; the count stays.
void fFreeOperator(TFExpressionOperator* op);
