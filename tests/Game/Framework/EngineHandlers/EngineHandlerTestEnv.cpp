/*
 * Builds the world that the engine handler tests run in and takes it down again. Setup starts the
 * package handlers and the mode stack, reads the fixture's source, loads it into the level and
 * makes that level current; teardown undoes this in reverse. The parsed source is kept, so a test
 * can load the same world again in another form.
 */
#include "Game/Framework/EngineHandlers/EngineHandlerTestEnv.h"

#include <fstream>
#include <sstream>

#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFTransform.h"
#include "worldscript/worldscriptSource.h"
#include "TestPaths.h"

void EngineHandlerTest::SetUp()
{
    LevelWorldTest::SetUp();
    StartPackageHandlers();
    feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    level->SetWorld("EngineHandlers", "", nullptr);
    BeforeLoad();
    std::ifstream file(std::string(GULPO_TEST_DATA_DIR) + "/" + FixtureFile());
    std::stringstream text;
    text << file.rdbuf();
    ASSERT_FALSE(text.str().empty());
    WsWorldSource source;
    std::string error;
    ASSERT_TRUE(wsReadWorldSource(text.str(), wsGameSchema, &source, &error)) << error;
    fixture = source.world;
    ASSERT_EQ(LoadWorldScript(level, fixture, &script), 1);
    feModeStack->fCurrentMode = level;
}

// Pointers to nodes taken before this call are dangling afterwards and must be fetched again.
int EngineHandlerTest::Reload(WsForm form)
{
    level->Free();
    WsTokens tokens;
    wsWorldScript(&tokens, fixture);
    std::string error;
    script.clear();
    EXPECT_TRUE(wsEncode(tokens, form, &script, &error)) << error;
    const int parsed = level->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size());
    level->PostScriptParse();
    return parsed;
}

void EngineHandlerTest::TearDown()
{
    level->Free();
    delete feModeStack;
    feModeStack = nullptr;
    StopPackageHandlers();
    LevelWorldTest::TearDown();
}

// The name must exist, as the node is used unchecked.
void EngineHandlerTest::Place(const char* name, float x, float y, float z) const
{
    CFWorldNode* node = Get(name);
    node->GetSafeTransform()->SetPosition(x, y, z);
    node->fNextTransform->SetPosition(x, y, z);
}
