// The handlers of the generated test schema's conditions and actions: each
// notes its call in the schema log; the conditions answer true.
#include "TestSchema/fScriptBlocks.h"
#include "TestSchema/fScriptHandlers.h"
#include "frTestSchema.h"

#define TEST_CONDITION(handler, block)     \
    unsigned int handler(block*)           \
    {                                      \
        gSchemaLog.push_back(#handler);    \
        return 1;                          \
    }
#define TEST_ACTION(handler, block) \
    void handler(block*) { gSchemaLog.push_back(#handler); }

FSCRIPT_PLACEHOLDER_CONDITIONS_TEST(TEST_CONDITION)
FSCRIPT_PLACEHOLDER_ACTIONS_TEST(TEST_ACTION)
