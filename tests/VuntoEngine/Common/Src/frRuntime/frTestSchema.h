// Hand-written stand-ins for generated schema: two entity classes (a light
// and a spot light derived from it), three actions and a condition, placed
// in the class tables and registries for a test and taken out again; and a
// fixture with a started heap and the runtime running on them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bKernel/heap/bHeap.h"
#include "frRuntime/CFActionListEntry.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFWorldFileParser.h"
#include "worldscript/worldscript.h"

// What the test classes and blocks did, in order.
extern std::vector<std::string> gSchemaLog;

// ------------------------------------------------------------ entity classes
constexpr EFEntityClassId kLightId = EFEntityClassId(1);
constexpr EFEntityClassId kSpotId = EFEntityClassId(2);
constexpr uint32_t kLightSignature = 0x11111111;
constexpr uint32_t kSpotSignature = 0x22222222;

// Fields: brightness (int, 100), range (float, 2.5), colour (hex, 0xffffffff), label (string, "lamp").
class CECTestLight : public CFEntityClass {
public:
    CECTestLight();
    ~CECTestLight() override;
    int Parse(CFWorldFileParser* parser) override;
    CFEntityClass* ReplicateEntityClass() override;
    void UnregisterResourceClients() override;
    void InitEntityClass() override;
    void CopyEntityClass(CFEntityClass* source) override;
    void FreeData() override;

    int32_t fBrightness = 0;
    float fRange = 0.0f;
    uint32_t fColour = 0;
    char fLabel[16] = {};
};

// A light with a cone angle (float, 30) after the light's fields.
class CECTestSpot : public CECTestLight {
public:
    CECTestSpot();
    int Parse(CFWorldFileParser* parser) override;
    CFEntityClass* ReplicateEntityClass() override;
    int HasParentClass(EFEntityClassId id) override;
    void InitEntityClass() override;
    void CopyEntityClass(CFEntityClass* source) override;

    float fCone = 0.0f;
};

CFEntityClass* EntityClassFactory_TestLight();
CFEntityClass* EntityClassFactory_TestSpot();

// ------------------------------------------------------------ parameter blocks
constexpr uint32_t kStrictSignature = 0x5a5a0001;

// "Log": appends its tag and adds its amount to gSchemaTotal (any layout).
class CFTestLog : public CFActionListEntry {
public:
    void Parse(CFWorldFileParser* parser) override;
    void PostLoadFixup(CFMode_World* world) override;
    void FreeData() override;
    void CopyParms(CFFunctionActionParms* source) override;

    char fTag[16] = "log";
    int32_t fAmount = 1;
};

// "Strict": logs "strict N"; reads its one integer only with its own layout.
class CFTestStrict : public CFActionListEntry {
public:
    CFTestStrict() { fLayoutSignature = kStrictSignature; }
    void Parse(CFWorldFileParser* parser) override;
    void CopyParms(CFFunctionActionParms* source) override;

    int32_t fValue = -1;
};

constexpr uint32_t kFlagSignature = 0xf1a9f1a9;

// "Flag" (a condition): true while gSchemaFlags[index] is; logs "flag index",
// and its fix-up, registrations and freeing.
class CFTestFlag : public CFFunctionActionParms {
public:
    CFTestFlag() { fLayoutSignature = kFlagSignature; }
    void Parse(CFWorldFileParser* parser) override;
    void RegisterResourceClients(CFMode_World* world, unsigned int globalPackage, unsigned int package) override;
    void UnregisterResourceClients() override;
    void FreeData() override;
    void PostLoadFixup(CFMode_World* world) override;

    int32_t fIndex = 0;
};

extern int gSchemaTotal;
// The animation event's actor instance that "Log" last saw.
extern _TBActorInstance* gSchemaSeenInstance;
extern bool gSchemaFlags[8];

// The identifiers' keys.
uint32_t kLogKey();
uint32_t kStrictKey();
uint32_t kOtherKey();   // "Other": an action that logs "other", with a bare block
uint32_t kFlagKey();
// A "Flag" operand of an expression on gSchemaFlags[index], with the modifier.
WsOperand FlagOperand(int index, int modifier = 0);

// The heap pool that the pointer lies in, or null.
_TBHeapPool* PoolHolding(const void* pointer);

// ------------------------------------------------------------ fixture
// A heap with pooling on, the test schema placed, the runtime started on it
// and stopped again; the heap must end as it began.
class frRuntimeTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the heap (and what else a test needs) and stops it.
    virtual void StartKernel();
    virtual void StopKernel();

    // Places a key at or after its home slot, as the generator does.
    static void PlaceKey(uint32_t key, EFEntityClassId id);
    // A parser over a text stream (line 1), or over binary bytes.
    CFWorldFileParser& Text(const std::string& text);
    CFWorldFileParser& Binary(const std::vector<uint8_t>& bytes);

    CFWorldFileParser parser;
    std::string stream;
    std::vector<uint8_t> bytes;

private:
    uint32_t usedAtStart = 0;
};
