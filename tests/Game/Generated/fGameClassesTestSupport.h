// Support of the tests of the game's entity classes: records written by field
// name with the game's schema and read in either form, and a fixture with the
// runtime started on the game's class table (shared classes in their pool, as
// the program starts), a resource handler and a world. Every test ends with
// the heap as it began and an empty leak report.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "frRuntime/CFMode_World.h"
#include "worldscript/worldscriptSchema.h"

// The display names of the world's and the engine's classes, by area.
extern const std::vector<std::string> kEngineClassDisplays;

// The record of the class with the values, defaults elsewhere, of the kind (1 private, 2 shared).
WsEntityClass ClassRecord(const std::string& display, const WsValues& values = {}, int32_t kind = 1);
// The field tokens of the class's record with the values, defaults elsewhere.
WsTokens GameClassFields(const std::string& display, const WsValues& values = {});
// Opens the parser over the tokens encoded in the form (into bytes), owned by the world.
CFWorldFileParser& OpenScript(CFWorldFileParser& parser, std::vector<uint8_t>& bytes, const WsTokens& tokens,
                              WsForm form, CFMode_World* world);
// The whole record (header and fields) of the class with the values, of the kind (1 private, 2 shared).
WsTokens GameClassRecord(const std::string& display, const WsValues& values = {}, int32_t kind = 1);
// The shared record (kind 2) of the class with the values, under a layout signature no class has.
WsTokens ForeignSharedRecord(const std::string& display, const WsValues& values);

class GameClasses : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The parser over the tokens in the form, its status and error count cleared.
    CFWorldFileParser& Stream(const WsTokens& tokens, WsForm form = WsForm::Text);
    // True when the parser holds no further token and has not failed.
    bool AtEnd();

    // A new private instance of the class found by its display name, initialised.
    template <class Class>
    Class* Made(const std::string& display)
    {
        CFEntityClass* made = frGetEntityClass(bkStringLwrCRC(display.c_str(), 0), 1);
        EXPECT_NE(made, nullptr) << display;
        return static_cast<Class*>(made);
    }

    // A new private instance of the class, its fields read from a record of the values.
    template <class Class>
    Class* Parsed(const std::string& display, const WsValues& values = {}, WsForm form = WsForm::Text)
    {
        Class* instance = Made<Class>(display);
        if (instance) {
            EXPECT_EQ(instance->Parse(&Stream(GameClassFields(display, values), form)), 0) << display;
            EXPECT_TRUE(AtEnd()) << display;
        }
        return instance;
    }

    // A class by its display name and the ids of its ancestors.
    struct AncestorCase {
        const char* display;
        std::vector<int> ancestors;
    };
    // Each class answers for exactly its listed ancestors among the probes and the cases' own classes.
    void ExpectAncestorsAmong(const std::vector<AncestorCase>& cases, std::vector<int> probes);

    // Fix-up pass 1 of the classes leaves the references' nodes alone; pass 0
    // nulls them, with the world (which has none of their nodes) and without one.
    void ExpectNodesFixedUpOnPassZeroOnly(const std::vector<CFEntityClass*>& classes,
                                          const std::vector<TFNodeReference*>& references);

    // The class of a whole private record, read as the world loader reads it; the stream must end with it.
    template <class Class>
    Class* Read(const std::string& display, const WsValues& values = {}, WsForm form = WsForm::Text)
    {
        auto* instance = static_cast<Class*>(Stream(GameClassRecord(display, values), form).fGetNextEntityClass(1));
        EXPECT_NE(instance, nullptr) << display;
        EXPECT_TRUE(AtEnd()) << display;
        return instance;
    }

    // The shared instance of the id.
    template <class Class>
    static Class* Shared(EFEntityClassId id)
    {
        return static_cast<Class*>(fGlobalEntityClasses[id]);
    }

    CFMode_World* world = nullptr;
    std::string log;   // what the engine printed, the leak report included
    std::vector<uint8_t> bytes;
    CFWorldFileParser parser;

private:
    uint32_t usedAtStart = 0;
};
