// Support of the tests of the game's entity classes: the kernel, the
// resource handler, a world and the runtime on the game's class table, and
// class records written by field name and read back as the world loader
// reads them. The heap must end as it began.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameSchema/fEntityClasses.h"
#include "frRuntime/CFMode_World.h"
#include "worldscript/worldscriptSchema.h"

// The display names of the world's and the engine's classes, by area.
extern const std::vector<std::string> kEngineClassDisplays;

// A class record of the game's schema: kind 1 a private copy, 2 the shared instance.
WsEntityClass ClassRecord(const std::string& display, const WsValues& values = {}, int32_t kind = 1);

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
        WsTokens tokens;
        wsEntityClass(&tokens, ClassRecord(display, values));
        auto* instance = static_cast<Class*>(Stream(tokens, form).fGetNextEntityClass(1));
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
    CFWorldFileParser parser;
    std::vector<uint8_t> bytes;

private:
    uint32_t usedAtStart = 0;
};
