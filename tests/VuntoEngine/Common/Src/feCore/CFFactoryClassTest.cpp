// Registration and creation by class name or key, reference counts, and the
// limit of the class table.
#include <string>
#include <vector>

#include "bKernel/bString.h"
#include "feCore/CFFactoryClass.h"
#include "feCoreTestEnv.h"

namespace {

// Drives feRegisterClass and feCreateClass and reads the outcome from the table's globals, the
// public fields of the created objects and this count, which the test destructor raises. Two small
// classes, each with a factory function, supply the objects. The fixture empties the table and
// zeroes the count around every test, so expected totals such as one class or four deletions start
// from nothing.
int destroyed;

class CTestClass : public CFFactoryClass {
public:
    explicit CTestClass(const char* name) : CFFactoryClass(name) {}
    ~CTestClass() override { destroyed++; }
};

class COtherClass : public CTestClass {
public:
    COtherClass() : CTestClass("COtherClass") {}
};

// The object is named "CFController" whatever name the factory was registered under, so fClassName
// tells which factory ran, not which name was asked for.
CFFactoryClass* ClassFactory_CTestClass() { return new ("File", 0, BALLOC_ENGINE) CTestClass("CFController"); }
CFFactoryClass* ClassFactory_COtherClass() { return new ("File", 0, BALLOC_ENGINE) COtherClass; }

struct FactoryClass : feCoreTestEnv {
    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        noofRegisteredClasses = 0;
        destroyed = 0;
    }
    void TearDown() override
    {
        // The table keeps the caller's name pointers, and some tests pass strings that die with
        // the test body, so no entry may stay in use afterwards.
        noofRegisteredClasses = 0;
        feCoreTestEnv::TearDown();
    }
    static bool TableIsSorted()
    {
        // Equal neighbours count as unsorted too, so this also catches a key entered twice; a
        // table of none or one passes.
        for (int i = 1; i < noofRegisteredClasses; i++)
            if (registeredClasses[i - 1].key >= registeredClasses[i].key)
                return false;
        return true;
    }
};

TEST_F(FactoryClass, CreatesByNameInAnyCaseOrByKey)
{
    EXPECT_EQ(feCreateClass("CFController"), nullptr);   // empty table
    ASSERT_EQ(feRegisterClass("CFController", ClassFactory_CTestClass), 1);
    for (const char* name : {"CFController", "cfcontroller", "CFCONTROLLER"}) {
        CFFactoryClass* object = feCreateClass(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->fClassName, "CFController");
        EXPECT_EQ(object->fNameKey, bkStringLwrCRC("cfcontroller", 0));
        EXPECT_EQ(object->fRefCount, 1);
        object->Release();
    }
    CFFactoryClass* byKey = feCreateClass(bkStringLwrCRC("CFController", 0));
    ASSERT_NE(byKey, nullptr);
    byKey->Release();
    EXPECT_EQ(feCreateClass("CFCamera"), nullptr);
    // Three objects made by name and one by key; the two failed lookups made nothing.
    EXPECT_EQ(destroyed, 4);
}

TEST_F(FactoryClass, RegisteringANameAgainReplacesItsFactory)
{
    static const char first[] = "CMode_Game";
    feRegisterClass(first, ClassFactory_CTestClass);
    feRegisterClass("cmode_GAME", ClassFactory_COtherClass);
    ASSERT_EQ(noofRegisteredClasses, 1);
    // Compares addresses, not text: the entry keeps the first caller's pointer and only its
    // factory is replaced.
    EXPECT_EQ(registeredClasses[0].name, first);
    CFFactoryClass* object = feCreateClass("CMode_Game");
    EXPECT_STREQ(object->fClassName, "COtherClass");
    object->Release();
}

TEST_F(FactoryClass, TheTableStaysSortedByUnsignedKey)
{
    std::vector<std::string> names;
    for (int i = 0; i < 40; i++)
        names.push_back("Class" + std::to_string(i * 7919));
    bool topBitSet = false, topBitClear = false;
    for (const std::string& name : names) {
        feRegisterClass(name.c_str(), ClassFactory_CTestClass);
        (bkStringLwrCRC(name.c_str(), 0) & 0x80000000u ? topBitSet : topBitClear) = true;
        ASSERT_TRUE(TableIsSorted());
    }
    // Guards the test itself: a signed comparison would misplace keys with the top bit set, which
    // shows only if both kinds of key occur.
    ASSERT_TRUE(topBitSet && topBitClear);
    for (const std::string& name : names) {
        CFFactoryClass* object = feCreateClass(name.c_str());
        ASSERT_NE(object, nullptr) << name;
        object->Release();
    }
}

TEST_F(FactoryClass, ReleaseDeletesAtZeroThroughTheVirtualDestructor)
{
    feRegisterClass("COtherClass", ClassFactory_COtherClass);
    CFFactoryClass* object = feCreateClass("COtherClass");
    object->AddRef();
    EXPECT_EQ(object->fRefCount, 2);
    EXPECT_EQ(object->Release(), 1);
    EXPECT_EQ(destroyed, 0);
    // Read after the first Release, so the drop below comes from the deletion alone.
    const uint32_t used = bHeap.usedBytes;
    EXPECT_EQ(object->Release(), 0);
    EXPECT_EQ(destroyed, 1);
    EXPECT_LT(bHeap.usedBytes, used);
}

TEST_F(FactoryClass, A257thClassIsRefusedWithAMessage)
{
    // All names are built before the first registration, because a growing vector moves its
    // strings and would leave the pointers held by the table dangling.
    std::vector<std::string> names;
    for (int i = 0; i < FMAX_REGISTERED_CLASSES + 1; i++)
        names.push_back("CFClass" + std::to_string(i));
    for (int i = 0; i < FMAX_REGISTERED_CLASSES; i++)
        ASSERT_EQ(feRegisterClass(names[i].c_str(), ClassFactory_CTestClass), 1);
    EXPECT_EQ(feRegisterClass(names.back().c_str(), ClassFactory_CTestClass), 0);
    EXPECT_EQ(noofRegisteredClasses, FMAX_REGISTERED_CLASSES);
    EXPECT_NE(log.find("feRegisterClass: Class table full (256 classes), 'CFClass256' not registered"),
              std::string::npos);
    EXPECT_EQ(feCreateClass(names.back().c_str()), nullptr);
    EXPECT_TRUE(TableIsSorted());
    // A full table still replaces the factory of a registered name.
    EXPECT_EQ(feRegisterClass(names[0].c_str(), ClassFactory_COtherClass), 1);
    CFFactoryClass* object = feCreateClass(names[0].c_str());
    EXPECT_STREQ(object->fClassName, "COtherClass");
    object->Release();
}

}   // namespace
