// The script registries' search, the node-factory table and the start of the
// runtime.
#include "bKernel/bString.h"
#include "frRuntime/frNodeFactories.h"
#include "frRuntime/frRegistries.h"
#include "frRuntime/frRuntime.h"
#include "frTestSchema.h"

namespace {

using Registries = frRuntimeTest;

// Fills the function field of the rows made here; the tests look rows up and do not call it.
void NoAction(CFFunctionActionParms*) {}

TEST_F(Registries, BinarySearchFindsEveryRowAndNothingElse)
{
    // Rows with keys 10, 20, ..., 400 after the empty row 0.
    fSimpleActionRegistry.count = 1;
    // The rows are added in ascending order of key, which a binary search depends on. Setting the
    // count to 1 first drops the fixture's own rows but keeps row 0.
    for (uint32_t key = 10; key <= 400; key += 10)
        fSimpleActionRegistry.entries[fSimpleActionRegistry.count++] = {NoAction, key, nullptr, "row"};
    for (uint32_t key = 10; key <= 400; key += 10) {
        const TFSimpleActionEntry* row = fFindSimpleAction(key);
        ASSERT_NE(row, nullptr) << key;
        EXPECT_EQ(row->key, key);
    }
    // Covers 0, which must not match the empty row 0, then keys below the first row, between two
    // rows, and above the last one.
    for (uint32_t key : {0u, 1u, 5u, 15u, 395u, 401u, 0xFFFFFFFFu})
        EXPECT_EQ(fFindSimpleAction(key), nullptr) << key;
    // Keys compare as unsigned numbers.
    fSimpleActionRegistry.entries[fSimpleActionRegistry.count++] = {NoAction, 0x80000000u, nullptr, "high"};
    // Taken as a signed number this key would be negative and belong before 10, and the search
    // would turn the wrong way.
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
    // With a count of 0 there is not even the empty row to look at.
    fCompoundFunctionRegistry.count = 0;
    EXPECT_EQ(fFindCompoundFunction(0), nullptr);
    fClearCompoundFunctionRegistry();   // nothing to free
}

TEST_F(Registries, TheTestRowsAreFoundByTheirIdentifiers)
{
    // The key is made from the lower-cased name, so capitals find the row too; node factories
    // below are matched with their case.
    ASSERT_NE(fFindSimpleAction(bkStringLwrCRC("LOG", 0)), nullptr);
    EXPECT_STREQ(fFindSimpleAction(kStrictKey())->name, "Strict");
    EXPECT_STREQ(fFindSimpleFunction(kFlagKey())->name, "Flag");
    EXPECT_EQ(fFindSimpleFunction(kLogKey()), nullptr);   // an action is no condition
}

// The addresses are made up and must not be dereferenced. The two functions return different
// values, so they cannot be merged into one and remain distinct when compared.
CFWorldNode* NodeA() { return reinterpret_cast<CFWorldNode*>(uintptr_t(0xA)); }
CFWorldNode* NodeB() { return reinterpret_cast<CFWorldNode*>(uintptr_t(0xB)); }

TEST_F(Registries, NodeFactoriesByCaseSensitiveNameFirstOneWins)
{
    // The runtime registered the engine's fifteen, in order.
    ASSERT_EQ(fNoofRegisteredNodeFactories, 15);
    EXPECT_EQ(fRegisteredNodeFactories[0].nameCRC, bkStringCRC("CFWorldNodeFollowCamera", 0));
    EXPECT_EQ(fRegisteredNodeFactories[14].nameCRC, bkStringCRC("CFWorldNodeRollerBall", 0));
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CFWorldNodeRollerBall", 0)), NodeFactory_CFWorldNodeRollerBall);

    EXPECT_EQ(frRegisterNodeFactory("CPropPole", NodeA), 1);
    // A second registration of a name succeeds and takes a row of its own, but the search returns
    // the earlier one.
    EXPECT_EQ(frRegisterNodeFactory("CPropPole", NodeB), 1);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CPropPole", 0)), NodeA);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("cproppole", 0)), nullptr);

    // Repeated names take up rows as well, so one name is enough to fill the table.
    while (fNoofRegisteredNodeFactories < FNODEFACTORY_MAX)
        ASSERT_EQ(frRegisterNodeFactory("CFiller", NodeA), 1);
    EXPECT_EQ(frRegisterNodeFactory("CLast", NodeB), 0);
    EXPECT_EQ(fNoofRegisteredNodeFactories, FNODEFACTORY_MAX);
    EXPECT_EQ(frFindNodeFactory(bkStringCRC("CLast", 0)), nullptr);
}

TEST_F(Registries, AStartAfterAStopBeginsAfresh)
{
    // The fixture has already started the runtime, so it is stopped here before being started
    // again. The count of 15 afterwards shows that the factories were not added twice.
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

}   // namespace
