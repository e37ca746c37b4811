#include "fGameClassesTestSupport.h"

#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/frRuntime.h"

WsEntityClass ClassRecord(const std::string& display, const WsValues& values, int32_t kind)
{
    WsEntityClass record;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsGameSchema, display, kind, values, &record, &error)) << error;
    return record;
}

void GameClasses::SetUp()
{
    plOSReset();
    ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
    bkHeapEnablePooling(1);   // as the program starts by default: shared classes in their pool
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    usedAtStart = bHeap.usedBytes;
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

void GameClasses::TearDown()
{
    frShutdownRuntime();
    EXPECT_EQ(bHeap.usedBytes, usedAtStart) << "the test left heap blocks behind";
    delete world;
    delete feResourceHandler;
    feResourceHandler = nullptr;
    bkShutdown();
}

CFWorldFileParser& GameClasses::Stream(const WsTokens& tokens, WsForm form)
{
    std::string error;
    bytes.clear();
    EXPECT_TRUE(wsEncode(tokens, form, &bytes, &error)) << error;
    parser.fOpen(bytes.data(), bytes.size(), form == WsForm::Binary, 1);
    parser.fOwnerWorld = world;
    parser.fStatus = 0;
    parser.fErrorCount = 0;
    return parser;
}

bool GameClasses::AtEnd() { return !parser.fFailed && !parser.fSkipNextToken(); }
