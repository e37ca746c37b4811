#include "fGameClassesTestSupport.h"

#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/frRuntime.h"

namespace {

WsEntityClass Record(const std::string& display, const WsValues& values, int32_t kind)
{
    WsEntityClass record;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsGameSchema, display, kind, values, &record, &error)) << display << ": " << error;
    return record;
}

}   // namespace

WsTokens GameClassFields(const std::string& display, const WsValues& values)
{
    return Record(display, values, 1).fields;
}

WsTokens GameClassRecord(const std::string& display, const WsValues& values, int32_t kind)
{
    WsTokens tokens;
    wsEntityClass(&tokens, Record(display, values, kind));
    return tokens;
}

void GameClasses::SetUp()
{
    plOSReset();
    plSetDebugSink([](const char* text, void* out) { static_cast<std::string*>(out)->append(text); }, &log);
    ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

void GameClasses::TearDown()
{
    frShutdownRuntime();
    delete world;
    delete feResourceHandler;
    feResourceHandler = nullptr;
    bkShutdown();
    plSetDebugSink(nullptr, nullptr);
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
}

CFWorldFileParser& OpenScript(CFWorldFileParser& parser, std::vector<uint8_t>& bytes, const WsTokens& tokens,
                              WsForm form, CFMode_World* world)
{
    std::string error;
    bytes.clear();
    EXPECT_TRUE(wsEncode(tokens, form, &bytes, &error)) << error;
    parser.fOpen(bytes.data(), bytes.size(), form == WsForm::Binary, 1);
    parser.fOwnerWorld = world;
    return parser;
}

CFWorldFileParser& GameClasses::Stream(const WsTokens& tokens, WsForm form)
{
    return OpenScript(parser, bytes, tokens, form, world);
}

bool GameClasses::AtEnd() { return !parser.fFailed && !parser.fSkipNextToken(); }
