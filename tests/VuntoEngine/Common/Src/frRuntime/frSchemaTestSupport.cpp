/*
 * Writes records from named values through the test schema and adds a resource handler and a world
 * to the base runtime fixture. ScriptStream encodes tokens, such as those from ClassFields, and
 * opens its parser on the bytes it keeps, so the stream must outlive the reading. AtEnd then tells
 * whether the reading used up every token.
 */
#include "frSchemaTestSupport.h"

#include "Platform/plOS.h"
#include "bKernel/bDebug.h"
#include "feCore/CFResourceHandler.h"

ScriptStream::ScriptStream(const WsTokens& tokens, WsForm form)
{
    std::string error;
    EXPECT_TRUE(wsEncode(tokens, form, &bytes, &error)) << error;
    parser.fOpen(bytes.data(), bytes.size(), form == WsForm::Binary, 1);
}

// The check itself skips a token if there is one, so it belongs after the last read. A failed
// parser is never at its end.
bool AtEnd(CFWorldFileParser& parser) { return !parser.fFailed && !parser.fSkipNextToken(); }

WsTokens ClassFields(const std::string& display, const WsValues& values)
{
    WsEntityClass record;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsTestSchema, display, 1, values, &record, &error)) << error;
    return record.fields;
}

WsAction Action(const std::string& identifier, const WsValues& values)
{
    WsAction action;
    std::string error;
    EXPECT_TRUE(wsActionRecord(wsTestSchema, identifier, values, &action, &error)) << error;
    return action;
}

void frSchemaTest::SetUp()
{
    frRuntimeTest::SetUp();
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    // The log, before the kernel has made its streams, goes nowhere but here.
    plSetDebugSink([](const char* text, void* log) { static_cast<std::string*>(log)->append(text); }, &log);
    bDefaultDebugStream.flags |= BDEBUGSTREAM_DEBUGOUTPUT;
}

void frSchemaTest::TearDown()
{
    // Capture stops before the deletions, so what they print stays out of the log. Both objects
    // must be gone before the base teardown compares the heap use.
    bDefaultDebugStream.flags &= ~BDEBUGSTREAM_DEBUGOUTPUT;
    plSetDebugSink(nullptr, nullptr);
    delete world;
    delete feResourceHandler;
    feResourceHandler = nullptr;
    frRuntimeTest::TearDown();
}

EFEntityClassId frSchemaTest::IdOf(const std::string& display)
{
    for (int id = 0; id < FENTITYCLASS_TABLESIZE; id++)
        if (fGlobalEntityClasses[id] && display == fGlobalEntityClasses[id]->fName)
            return EFEntityClassId(id);
    ADD_FAILURE() << "no class " << display;
    return FENTITYCLASSID_NULL;
}
