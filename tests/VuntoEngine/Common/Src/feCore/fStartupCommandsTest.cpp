// The start-up commands: search paths, modes, worlds, packages and stream packages.
#include <string>
#include <vector>

#include "bKernel/bFile.h"
#include "feCore/CFModeStack.h"
#include "feCore/fEngineClasses.h"
#include "feCore/fStartupCommands.h"
#include "frRuntime/CFMode_World.h"
#include "feCoreTestEnv.h"

namespace {

// Counts the CTestMode objects constructed since SetUp cleared it, so a test can compare modes
// made with pushes queued.
int modesMade;

class CTestMode : public CFMode {
public:
    explicit CTestMode(const char* className) : CFMode(className) { modesMade++; }
};

CFFactoryClass* ClassFactory_CTestMode() { return new ("File", 0, BALLOC_ENGINE) CTestMode("CTestMode"); }

// The mode and world commands against a mode stack whose queued pushes are
// looked at, then released, without being run.
struct ModeCommands : feCoreTestEnv {
    void SetUp() override
    {
        feCoreTestEnv::SetUp();
        // Emptying the class table leaves CTestMode as the one class registered below, so each
        // test decides for itself whether CFMode_World can be made.
        noofRegisteredClasses = 0;
        modesMade = 0;
        feRegisterClass("CTestMode", ClassFactory_CTestMode);
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    }
    void TearDown() override
    {
        delete feModeStack;   // with the modes of the queued pushes
        // The stack is a global, so it must not keep pointing at the deleted object when the next
        // test starts.
        feModeStack = nullptr;
        noofRegisteredClasses = 0;
        feCoreTestEnv::TearDown();
    }
    // The world mode of the queued push at that index.
    static const CFMode_World& QueuedWorld(int index)
    {
        // The queued mode must really be a CFMode_World: for another class the cast gives null,
        // which is dereferenced here. Tests compare QueuedPushes() first.
        return *dynamic_cast<CFMode_World*>(feModeStack->fActions[index].mode);
    }
    // Class names of the queued pushes, in order.
    static std::vector<std::string> QueuedPushes()
    {
        std::vector<std::string> names;
        for (int i = 0; i < feModeStack->fActionCount; i++) {
            // Another kind of action fails the calling test, but the loop goes on and still
            // collects its name.
            EXPECT_EQ(feModeStack->fActions[i].kind, FMODEACTION_PUSH);
            names.push_back(feModeStack->fActions[i].mode->fClassName);
        }
        return names;
    }
};

TEST_F(ModeCommands, EachModeValueMakesAModeOfItsOwn)
{
    // The second value differs only in case and still finds the class; the third names no
    // registered class and is passed over. Both queued names read "CTestMode" because the factory
    // passes that fixed text, not the value of the setting.
    Settings({"mode=CTestMode", "mode=ctestmode", "mode=CNoSuchMode"});
    ProcessModeEnvCommands();
    EXPECT_EQ(modesMade, 2);
    EXPECT_EQ(QueuedPushes(), (std::vector<std::string>{"CTestMode", "CTestMode"}));
    EXPECT_NE(feModeStack->fActions[0].mode, feModeStack->fActions[1].mode);
}

TEST_F(ModeCommands, EachWorldValueSetsTheWorldOfAModeOfItsOwn)
{
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    // Four values give three pushes: "w" names the default world, which is not used once a "world"
    // value has made a mode.
    CFEnvironmentVars& vars = Settings({"world=levels/town/square", "w=ignored", "world=/square", "world=square"});
    ProcessModeEnvCommands();
    EXPECT_EQ(QueuedPushes(), (std::vector<std::string>{"CFMode_World", "CFMode_World", "CFMode_World"}));
    const struct {
        const char* name;
        const char* rootPath;   // the directory with its backslash
    } worlds[] = {{"square", "levels\\town\\"}, {"square", ""}, {"square", ""}};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(QueuedWorld(i).fWorldName, worlds[i].name);
        EXPECT_STREQ(QueuedWorld(i).fRootPath, worlds[i].rootPath);
    }
    // The values themselves are rewritten.
    int cursor = 0;
    // The cursor carries the search on from the previous match, so the second call returns the
    // second "world" value.
    EXPECT_STREQ(vars.FindVarVal("world", &cursor), "levels\\town\\square");
    EXPECT_STREQ(vars.FindVarVal("world", &cursor), "\\square");
}

TEST_F(ModeCommands, TheDefaultWorldIsUsedWholeWhenNoWorldValueMadeAMode)
{
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    CFEnvironmentVars& vars = Settings({"w=levels/square"});
    ProcessModeEnvCommands();
    // Stops the test on a mismatch, since QueuedWorld(0) below needs that entry to exist.
    ASSERT_EQ(QueuedPushes(), std::vector<std::string>{"CFMode_World"});
    EXPECT_STREQ(QueuedWorld(0).fWorldName, "levels/square");
    EXPECT_STREQ(QueuedWorld(0).fRootPath, "");
    EXPECT_STREQ(vars.FindVarVal("w", nullptr), "levels/square");
}

TEST_F(ModeCommands, ClassesThatAreNotModesAreRefused)
{
    // Adds the engine's classes to CTestMode. The valid mode stands between refused ones to show
    // that a refusal does not end the processing of later values.
    feRegisterEngineClasses();
    Settings({"mode=CFController", "mode=CFDisplayContext", "mode=CTestMode", "mode=CFCamera"});
    ProcessModeEnvCommands();
    EXPECT_EQ(QueuedPushes(), std::vector<std::string>{"CTestMode"});
    for (const char* name : {"CFController", "CFDisplayContext", "CFCamera"})
        EXPECT_NE(log.find(std::string("Class '") + name + "' is not a mode"), std::string::npos) << log;
}

TEST_F(ModeCommands, NothingIsMadeWithoutAWorldClassOrValues)
{
    CFEnvironmentVars& vars = Settings({"world=levels/square"});
    ProcessModeEnvCommands();
    EXPECT_EQ(feModeStack->fActionCount, 0);
    EXPECT_STREQ(vars.FindVarVal("world", nullptr), "levels/square");   // untouched: no mode was made
    // The first settings go before the second are made, so no "world" value is left over. With the
    // class now registered, it is the lack of values alone that keeps the queue empty.
    delete feEnvVars;
    feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
    Settings({});
    ProcessModeEnvCommands();
    EXPECT_EQ(feModeStack->fActionCount, 0);
}

struct StartupCommands : feCoreTestEnv {
    void TearDown() override
    {
        // The search path is kernel state that outlives a test; setting zero paths keeps the next
        // one from inheriting these.
        bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 0);
        feCoreTestEnv::TearDown();
    }
};

TEST_F(StartupCommands, TheFirstFourSearchPathsAreUsed)
{
    // Five values for four places: "f" is dropped. The second shows that the setting's name
    // ignores case and that quotes keep a space in the value.
    CFEnvironmentVars& vars = Settings({"addsearchpath=a", "AddSearchPath=\"b c\"", "addsearchpath=disc\\levels",
                                        "addsearchpath=e", "addsearchpath=f"});
    ProcessEnvCommands();
    // The list is freed at shutdown before the kernel stops: the path keeps copies.
    int cursor = 0;
    // Compares addresses, not text: a differing pointer means the path does not share the list's
    // string. The texts are compared only after Free().
    for (int i = 0; i < 4; i++)
        EXPECT_NE(bFileSearchPath[i], vars.FindVarVal("addsearchpath", &cursor));
    vars.Free();
    EXPECT_EQ(bFileSearchPaths, 4);
    const char* expected[] = {"a", "b c", "disc\\levels", "e"};
    for (int i = 0; i < 4; i++)
        EXPECT_STREQ(bFileSearchPath[i], expected[i]);
}

TEST_F(StartupCommands, NoSearchPathLeavesThePathAlone)
{
    // One known path is set first, so that a reset or an added entry would show in the count or
    // the text.
    bkSetFileSearchPath(BFILESEARCH_NAMEFIRST, 1, "root");
    Settings({"fps=30"});
    ProcessEnvCommands();
    EXPECT_EQ(bFileSearchPaths, 1);
    EXPECT_STREQ(bFileSearchPath[0], "root");
}

TEST(WorldPath, SplitsIntoDirectoryAndWorld)
{
    // The split is at the last separator, after slashes have become backslashes. A leading
    // separator stays in the rewritten value but not in the directory: "/levels/square" gives
    // "levels" and "square". A trailing one leaves the world empty.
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
    // The directory has 200 characters, of which 127 are kept and terminated. The world is still
    // found behind the full 200, so the cut touches only the copied directory.
    std::string value = std::string(200, 'd') + "/square";
    char directory[FWORLD_DIRECTORY_SIZE];
    EXPECT_STREQ(fSplitWorldPath(value.data(), directory), "square");
    EXPECT_EQ(std::string(directory), std::string(127, 'd'));
}

}   // namespace
