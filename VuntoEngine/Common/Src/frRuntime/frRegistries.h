// The tables world files are resolved against: node factories by class name,
// and the script registries of conditions, actions and compound functions.
//
// The script registries are the schema generator's: a count (row 0, all zero,
// included) and room for FREGISTRY_ROOM rows sorted by key as unsigned
// numbers. A key is the lower-case CRC of an identifier written without
// blanks; a row's factory makes the identifier's parameter block.
#pragma once
#include <cstdint>

#include "frRuntime/frExpression.h"

class CFActionListEntry;
class CFFunctionActionParms;
class CFWorldNode;

constexpr int FREGISTRY_ROOM = 512;
constexpr int FNODEFACTORY_MAX = 256;

using TFConditionFunction = int (*)(CFFunctionActionParms* parms);
using TFActionFunction = void (*)(CFFunctionActionParms* parms);
// A condition's parameter block comes straight from CFFunctionActionParms, an action's from CFActionListEntry.
using TFConditionFactory = CFFunctionActionParms* (*)();
using TFActionFactory = CFActionListEntry* (*)();
using TFNodeFactory = CFWorldNode* (*)();

// A row of the condition or the action registry.
template <class Implementation, class Factory>
struct TFSimpleRegistryEntry {
    Implementation implementation;
    uint32_t key;
    Factory factory;
    const char* name;   // the identifier as shown
};
using TFSimpleFunctionEntry = TFSimpleRegistryEntry<TFConditionFunction, TFConditionFactory>;
using TFSimpleActionEntry = TFSimpleRegistryEntry<TFActionFunction, TFActionFactory>;

// A row of the compound-function registry: a named condition whose root
// operator the world script's "compoundfunctions" block fills.
struct TFCompoundFunctionEntry {
    uint32_t key;
    TFConditionFactory factory;
    const char* name;
    TFExpressionOperator root;
};

// A row's call of a handler that takes its own block class; a condition's answer as it is.
template <class Block, unsigned int (*Handler)(Block*)>
int frCallCondition(CFFunctionActionParms* parms)
{
    return int(Handler(static_cast<Block*>(parms)));
}
template <class Block, void (*Handler)(Block*)>
void frCallAction(CFFunctionActionParms* parms)
{
    Handler(static_cast<Block*>(parms));
}

template <class Entry>
struct TFRegistry {
    int32_t count;
    Entry entries[FREGISTRY_ROOM];
};

// ------------------------------------------------ the generated registries
extern TFRegistry<TFSimpleFunctionEntry> fSimpleFunctionRegistry;
extern TFRegistry<TFSimpleActionEntry> fSimpleActionRegistry;
extern TFRegistry<TFCompoundFunctionEntry> fCompoundFunctionRegistry;

// The row of the key, or null (also for key 0).
const TFSimpleFunctionEntry* fFindSimpleFunction(unsigned int key);
const TFSimpleActionEntry* fFindSimpleAction(unsigned int key);
TFCompoundFunctionEntry* fFindCompoundFunction(unsigned int key);
// Frees the root operator of every compound function.
void fClearCompoundFunctionRegistry();

// ------------------------------------------------ node factories
struct TFRegisteredNodeFactory {
    TFNodeFactory factory;
    uint32_t nameCRC;   // bkStringCRC of the class name: case-sensitive
};
extern TFRegisteredNodeFactory fRegisteredNodeFactories[FNODEFACTORY_MAX];
extern int fNoofRegisteredNodeFactories;

// Registers a node factory under a class name; 0 when the table is full, else 1.
int frRegisterNodeFactory(const char* className, TFNodeFactory factory);
// The factory first registered under the case-sensitive name CRC, or null.
TFNodeFactory frFindNodeFactory(unsigned int nameCRC);
