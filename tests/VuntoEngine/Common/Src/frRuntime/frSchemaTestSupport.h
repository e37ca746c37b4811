// Support of the tests of the generated test schema: records written by
// field name, parsed from either form, and a fixture with the resource
// handler and a world to register with.
#pragma once
#include <string>
#include <vector>

#include "TestSchema/fEntityClasses.h"
#include "TestSchema/fScriptBlocks.h"
#include "frRuntime/CFMode_World.h"
#include "frTestSchema.h"
#include "worldscript/worldscriptSchema.h"

extern const WsSchema wsTestSchema;

// The tokens in the form, as the parser reads them.
struct ScriptStream {
    ScriptStream(const WsTokens& tokens, WsForm form);
    std::vector<uint8_t> bytes;
    CFWorldFileParser parser;
};

// True when the stream holds no further token.
bool AtEnd(CFWorldFileParser& parser);

// The field tokens of the class's record with the values, defaults elsewhere.
WsTokens ClassFields(const std::string& display, const WsValues& values = {});
// An action record of the test schema with the values.
WsAction Action(const std::string& identifier, const WsValues& values = {});

// The runtime on the test schema, with the resource handler (no packages) and a world.
class frSchemaTest : public frRuntimeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new instance of the class, parsed from a record with the values in the form.
    template <class Class>
    Class* Parsed(const std::string& display, const WsValues& values, WsForm form = WsForm::Text)
    {
        ScriptStream stream(ClassFields(display, values), form);
        auto* instance = static_cast<Class*>(fGlobalEntityClassFactories[IdOf(display)]());
        instance->Parse(&stream.parser);
        EXPECT_TRUE(AtEnd(stream.parser)) << display;
        return instance;
    }
    static EFEntityClassId IdOf(const std::string& display);

    CFMode_World* world = nullptr;
    std::string log;   // what the engine printed
};
