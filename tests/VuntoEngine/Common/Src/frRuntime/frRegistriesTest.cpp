// The script registries' search, the node-factory table, the start of the
// runtime and the render-state block.
#include <string>
#include <vector>

#include "bDisplay/bRenderState.h"
#include "bKernel/bString.h"
#include "frRuntime/CECBaseRenderStateBlockPlaceholder.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRenderStateBlock.h"
#include "frRuntime/frRuntime.h"
#include "frTestSchema.h"

namespace {

using Registries = frRuntimeTest;

void NoAction(CFFunctionActionParms*) {}

TEST_F(Registries, BinarySearchFindsEveryRowAndNothingElse)
{
    // Rows with keys 10, 20, ..., 400 after the empty row 0.
    fSimpleActionRegistry.count = 1;
    for (uint32_t key = 10; key <= 400; key += 10)
        fSimpleActionRegistry.entries[fSimpleActionRegistry.count++] = {NoAction, key, nullptr, "row"};
    for (uint32_t key = 10; key <= 400; key += 10) {
        const TFSimpleActionEntry* row = fFindSimpleAction(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->key, key);
    }
    for (uint32_t key : {0u, 1u, 5u, 15u, 395u, 401u, 0xFFFFFFFFu})
        EXPECT_EQ(fFindSimpleAction(key), nullptr) << key;
    // Keys compare as unsigned numbers.
    fSimpleActionRegistry.entries[fSimpleActionRegistry.count++] = {NoAction, 0x80000000u, nullptr, "high"};
    EXPECT_NE(fFindSimpleAction(0x80000000u), nullptr);
    EXPECT_NE(fFindSimpleAction(10), nullptr);
    // A count past the room is held to it.
    fSimpleActionRegistry.count = 100000;
    EXPECT_EQ(fFindSimpleAction(7), nullptr);
}

TEST_F(Registries, TheEmptyRegistriesFindNothing)
{
    fSimpleFunctionRegistry.count = 1;
    fCompoundFunctionRegistry.count = 1;
    EXPECT_EQ(fFindSimpleFunction(kFlagKey()), nullptr);
    EXPECT_EQ(fFindSimpleFunction(0), nullptr);
    EXPECT_EQ(fFindCompoundFunction(0x1234), nullptr);
    fCompoundFunctionRegistry.count = 0;
    EXPECT_EQ(fFindCompoundFunction(0), nullptr);
    fClearCompoundFunctionRegistry();   // nothing to free
}

TEST_F(Registries, TheTestRowsAreFoundByTheirIdentifiers)
{
    ASSERT_NE(fFindSimpleAction(bkStringLwrCRC("LOG", 0)), nullptr);
    EXPECT_STREQ(fFindSimpleAction(kStrictKey())->name, "Strict");
    EXPECT_STREQ(fFindSimpleFunction(kFlagKey())->name, "Flag");
    EXPECT_EQ(fFindSimpleFunction(kLogKey()), nullptr);   // an action is no condition
}

CFWorldNode* NodeA() { return reinterpret_cast<CFWorldNode*>(uintptr_t(0xA)); }
CFWorldNode* NodeB() { return reinterpret_cast<CFWorldNode*>(uintptr_t(0xB)); }

TEST_F(Registries, NodeFactoriesByCaseSensitiveNameFirstOneWins)
{
    // The runtime registered the engine's fifteen, in order.
    ASSERT_EQ(fNoofRegisteredNodeFactories, 15);
    EXPECT_EQ(fRegisteredNodeFactories[0].nameCRC, bkStringCRC("CFWorldNodeFollowCamera", 0));
    EXPECT_EQ(fRegisteredNodeFactories[14].nameCRC, bkStringCRC("CFWorldNodeRollerBall", 0));
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CFWorldNodeSparkEffect", 0)), NodeFactory_CFWorldNodeSparkEffect);
    EXPECT_EQ(NodeFactory_CFWorldNodeSparkEffect(), nullptr);   // no node kind yet

    EXPECT_EQ(frRegisterNodeFactory("CPropPole", NodeA), 1);
    EXPECT_EQ(frRegisterNodeFactory("CPropPole", NodeB), 1);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CPropPole", 0)), NodeA);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("cproppole", 0)), nullptr);

    while (fNoofRegisteredNodeFactories < FNODEFACTORY_MAX)
        ASSERT_EQ(frRegisterNodeFactory("CFiller", NodeA), 1);
    EXPECT_EQ(frRegisterNodeFactory("CLast", NodeB), 0);
    EXPECT_EQ(fNoofRegisteredNodeFactories, FNODEFACTORY_MAX);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CLast", 0)), nullptr);
}

TEST_F(Registries, AStartAfterAStopBeginsAfresh)
{
    frShutdownRuntime();
    EXPECT_EQ(fNoofRegisteredNodeFactories, 0);
    EXPECT_EQ(fGlobalEntityClasses[kLightId], nullptr);
    EXPECT_EQ(frInitRuntimeEx(FENTITYCLASS_TABLESIZE), 1);
    EXPECT_EQ(fNoofRegisteredNodeFactories, 15);
    EXPECT_NE(fGlobalEntityClasses[kLightId], nullptr);
    // A table larger than the schema's is held to it.
    frShutdownRuntime();
    frInitRuntimeEx(100000);
    EXPECT_EQ(fNoofEntityClasses, FENTITYCLASS_TABLESIZE);
}

// ------------------------------------------------------------ render states
std::vector<std::string> gCalls;

int Record(unsigned int key, unsigned int value, unsigned int parameter)
{
    gCalls.push_back(std::to_string(key) + "=" + std::to_string(int(value)) + "/" + std::to_string(int(parameter)));
    return 0;
}

TEST_F(Registries, ARenderStateBlockSetsItsEnabledOverridesInOrder)
{
    CECBaseRenderStateBlock block;
    for (int i = 0; i < 6; i++)
        block.fWords[i] = 100 + i;
    for (int i = 0; i < 9; i++)
        block.fBytes[i] = int8_t(-1 - i);   // negative: sign-extended

    gCalls.clear();
    fApplyRenderStateBlock(&block, Record);
    EXPECT_TRUE(gCalls.empty());

    block.fOverrideFlags = 1u << 18;
    fApplyRenderStateBlock(&block, Record);
    EXPECT_EQ(gCalls, std::vector<std::string>{"13=0/-8"});

    gCalls.clear();
    block.fOverrideFlags = 0xFFFE0000;   // bits 31 to 17: all fifteen
    fApplyRenderStateBlock(&block, Record);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"10=104/0", "6=-5/0", "15=105/0", "0=-2/0", "4=102/0", "8=-6/0",
                                                "14=-9/0", "11=-4/0", "3=-1/0", "1=100/0", "2=101/0", "12=-7/0",
                                                "5=-3/0", "7=103/0", "13=0/-8"}));
}

TEST_F(Registries, ARenderStateBlockReachesTheDisplayLayer)
{
    CECBaseRenderStateBlock block;
    block.fOverrideFlags = 1u << 27 | 1u << 21;   // blend mode, alpha blending
    block.fWords[4] = BDBLEND_ADDITIVE;
    block.fBytes[4] = 1;
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, BDBLEND_NORMAL, 0);
    frSetRenderStateBlock(&block);
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_BLENDMODE].value, uint32_t(BDBLEND_ADDITIVE));
    EXPECT_EQ(bRenderState.current[BDRENDERSTATE_ALPHABLEND].value, 1u);
}

}   // namespace
