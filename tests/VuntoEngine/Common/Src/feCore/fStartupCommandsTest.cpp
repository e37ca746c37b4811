// The start-up commands: search paths, modes, worlds, packages and stream packages.
#include <string>
#include <vector>

#include "bKernel/bFile.h"
#include "feCore/CFModeStack.h"
#include "feCore/fStartupCommands.h"
#include "feCoreTestEnv.h"

namespace {

int modesMade;

class CTestMode : public CFMode {
public:
    explicit CTestMode(const char* className) : CFMode(className) { modesMade++; }
};

CFFactoryClass* ClassFactory_CTestMode() { return new ("File", 0, BALLOC_ENGINE) CTestMode("CTestMode"); }
CFFactoryClass* ClassFactory_CFMode_World() { return new ("File", 0, BALLOC_ENGINE) CTestMode("CFMode_World"); }

// The mode and world commands against a mode stack whose queued pushes are
// looked at, then released, without being run.
struct ModeCommands : feCoreTestEnv {
    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        noofRegisteredClasses = 0;
        modesMade = 0;
        feRegisterClass("CTestMode", ClassFactory_CTestMode);
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    }
    void TearDown() override
    {
        for (int i = 0; i < feModeStack->fActionCount; i++)
            feModeStack->fActions[i].mode->Release();
        delete feModeStack;
        feModeStack = nullptr;
        noofRegisteredClasses = 0;
        feCoreTestEnv::TearDown();
    }
    // Class names of the queued pushes, in order.
    static std::vector<std::string> QueuedPushes()
    {
        std::vector<std::string> names;
        for (int i = 0; i < feModeStack->fActionCount; i++) {
            EXPECT_EQ(feModeStack->fActions[i].kind, FMODEACTION_PUSH);
            names.push_back(feModeStack->fActions[i].mode->fClassName);
        }
        return names;
    }
};

TEST_F(ModeCommands, EachModeValueMakesAModeOfItsOwn)
{
    Settings({"mode=CTestMode", "mode=ctestmode", "mode=CNoSuchMode"});
    ProcessModeEnvCommands();
    EXPECT_EQ(modesMade, 2);
    EXPECT_EQ(QueuedPushes(), (std::vector<std::string>{"CTestMode", "CTestMode"}));
    EXPECT_NE(feModeStack->fActions[0].mode, feModeStack->fActions[1].mode);
}

TEST_F(ModeCommands, WorldValuesAreRewrittenWhenAWorldModeIsMade)
{
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    CFEnvironmentVars& vars = Settings({"world=levels/town/square", "w=ignored", "world=/square"});
    ProcessModeEnvCommands();
    EXPECT_EQ(QueuedPushes(), (std::vector<std::string>{"CFMode_World", "CFMode_World"}));
    int cursor = 0;
    EXPECT_STREQ(vars.FindVarVal("world", &cursor), "levels\\town\\square");
    EXPECT_STREQ(vars.FindVarVal("world", &cursor), "\\square");
}

TEST_F(ModeCommands, TheDefaultWorldIsUsedWholeWhenNoWorldValueMadeAMode)
{
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    CFEnvironmentVars& vars = Settings({"w=levels/square"});
    ProcessModeEnvCommands();
    EXPECT_EQ(QueuedPushes(), std::vector<std::string>{"CFMode_World"});
    EXPECT_STREQ(vars.FindVarVal("w", nullptr), "levels/square");
}

TEST_F(ModeCommands, NothingIsMadeWithoutAWorldClassOrValues)
{
    CFEnvironmentVars& vars = Settings({"world=levels/square"});
    ProcessModeEnvCommands();
    EXPECT_EQ(feModeStack->fActionCount, 0);
    EXPECT_STREQ(vars.FindVarVal("world", nullptr), "levels/square");   // untouched: no mode was made
    delete feEnvVars;
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    Settings({});
    ProcessModeEnvCommands();
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

struct StartupCommands : feCoreTestEnv {
    void TearDown() override
    {
        bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 0);
        feCoreTestEnv::TearDown();
    }
};

TEST_F(StartupCommands, TheFirstFourSearchPathsAreUsed)
{
    CFEnvironmentVars& vars =
        Settings({"addsearchpath=a", "AddSearchPath=\"b c\"", "addsearchpath=d", "addsearchpath=e", "addsearchpath=f"});
    ProcessEnvCommands();
    EXPECT_EQ(bFileSearchPaths, 4);
    const char* expected[] = {"a", "b c", "d", "e"};
    int cursor = 0;
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(bFileSearchPath[i], expected[i]);
        EXPECT_EQ(bFileSearchPath[i], vars.FindVarVal("addsearchpath", &cursor));   // held by the list
    }
}

TEST_F(StartupCommands, NoSearchPathLeavesThePathAlone)
{
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, "root");
    Settings({"fps=30"});
    ProcessEnvCommands();
    EXPECT_EQ(bFileSearchPaths, 1);
    EXPECT_STREQ(bFileSearchPath[0], "root");
}

TEST(WorldPath, SplitsIntoDirectoryAndWorld)
{
    const struct {
        const char* value;
        const char* rewritten;
        const char* directory;
        const char* world;
    } cases[] = {
        {"levels/town/square", "levels\\town\\square", "levels\\town", "square"},
        {"\\square", "\\square", "", "square"},
        {"/levels/square", "\\levels\\square", "levels", "square"},
        {"square", "square", "", "square"},
        {"levels\\", "levels\\", "levels", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        char directory[FWORLD_DIRECTORY_SIZE];
        const char* world = fSplitWorldPath(value.data(), directory);
        EXPECT_STREQ(value.c_str(), c.rewritten);   // changed in place
        EXPECT_STREQ(directory, c.directory);
        EXPECT_STREQ(world, c.world);
    }
}

TEST(WorldPath, ALongDirectoryIsCutTo127Characters)
{
    std::string value = std::string(200, 'd') + "/square";
    char directory[FWORLD_DIRECTORY_SIZE];
    EXPECT_STREQ(fSplitWorldPath(value.data(), directory), "square");
    EXPECT_EQ(std::string(directory), std::string(127, 'd'));
}

}   // namespace
