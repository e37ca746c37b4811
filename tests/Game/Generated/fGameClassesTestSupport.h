// Support of the tests of the game's entity classes: the kernel, the
// resource handler, a world and the runtime on the game's class table, and
// class records written by field name and read back as the world loader
// reads them. The heap must end as it began, and the leak report be empty.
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

// A class record of the game's schema: kind 1 a private copy, 2 the shared instance.
WsEntityClass ClassRecord(const std::string& display, const WsValues& values = {}, int32_t kind = 1);
// The whole record's tokens: its header and its fields.
WsTokens ClassRecordTokens(const std::string& display, const WsValues& values = {}, int32_t kind = 1);
// Opens the parser over the tokens encoded in the form (into bytes), owned by
// the world, its status and error count cleared.
CFWorldFileParser& OpenScript(CFWorldFileParser& parser, std::vector<uint8_t>& bytes, const WsTokens& tokens,
                              WsForm form, CFMode_World* world);

class GameClasses : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A parser over the tokens in the form, its status and error count cleared.
    CFWorldFileParser& Stream(const WsTokens& tokens, WsForm form = WsForm::Text);
    // True when the stream holds no further token and has not failed.
    bool AtEnd();
    // The class of the record, read as the world loader reads it; the stream must end with it.
    template <class Class>
    Class* Read(const std::string& display, const WsValues& values = {}, WsForm form = WsForm::Text)
    {
        auto* instance = static_cast<Class*>(Stream(ClassRecordTokens(display, values), form).fGetNextEntityClass(1));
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
    // A new private instance of the class found by its display name, initialised.
    template <class Class>
    static Class* Fresh(const std::string& display)
    {
        CFEntityClass* made = frGetEntityClass(bkStringLwrCRC(display.c_str(), 0), 1);
        EXPECT_NE(made, nullptr) << display;
        return static_cast<Class*>(made);
    }
    // Fix-up pass 1 of the classes leaves the references' nodes alone; pass 0
    // nulls them, with the world (which has none of their nodes) and without one.
    void ExpectNodesFixedUpOnPassZeroOnly(const std::vector<CFEntityClass*>& classes,
                                          const std::vector<TFNodeReference*>& references);

    CFMode_World* world = nullptr;
    CFWorldFileParser parser;
    std::vector<uint8_t> bytes;
    std::string log;   // what the engine printed, the leak report included

private:
    uint32_t usedAtStart = 0;
};
