// Support of the tests of the game's entity classes: records written by field
// name with the game's schema and read in either form, and a fixture with the
// runtime started on the game's class table, a resource handler and a world.
// Every test ends with an empty leak report.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "bKernel/bString.h"
#include "frRuntime/CFMode_World.h"
#include "worldscript/worldscriptSchema.h"

// The field tokens of the class's record with the values, defaults elsewhere.
WsTokens GameClassFields(const std::string& display, const WsValues& values = {});
// Opens the parser over the tokens encoded in the form (into bytes), owned by the world.
CFWorldFileParser& OpenScript(CFWorldFileParser& parser, std::vector<uint8_t>& bytes, const WsTokens& tokens,
                              WsForm form, CFMode_World* world);
// The whole record (header and fields) of the class with the values, of the kind (1 private, 2 shared).
WsTokens GameClassRecord(const std::string& display, const WsValues& values = {}, int32_t kind = 1);

class GameClasses : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The parser over the tokens in the form.
    CFWorldFileParser& Stream(const WsTokens& tokens, WsForm form);
    // True when the parser holds no further token.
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

    CFMode_World* world = nullptr;
    std::string log;   // what the engine printed, the leak report included
    std::vector<uint8_t> bytes;
    CFWorldFileParser parser;
};
