// A world on the mode stack over packages built by the tools: its states
// from the script's package to the main state, sector packages it waits
// for (missing ones count as in), conditions of both groups, the current
// sector's flip colour, root paths and package names, and popping.
#include "VuntoEngine/Common/Src/feCore/fePackageTestEnv.h"
#include "frRuntime/frRegistries.h"
#include "frWorldNodeTestEnv.h"
#include "feCore/CFDisplayContext.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptSchema.h"
#include "worldscript/worldscriptWorld.h"

namespace {

// What the test actions "Tick" and "Arrive" did, in order.
std::vector<std::string> gEchoes;
void faTick(CFFunctionActionParms*) { gEchoes.push_back("tick"); }
void faArrive(CFFunctionActionParms*) { gEchoes.push_back("arrive"); }

// A node told when its sector's package comes and goes.
class PackageWatcher : public CFWorldNodeAdvanced {
public:
    PackageWatcher() : CFWorldNodeAdvanced(FWORLDNODETYPE_REFPOINT, FWORLDNODESUBTYPE_DEFAULT)
    {
        fPollingFlags |= FNODEPOLL_SECTORPACKAGE;
    }
    void SectorLoaded() override { gEchoes.push_back("loaded"); }
    void SectorUnloaded() override { gEchoes.push_back("unloaded"); }
};

CFWorldNode* NodeFactory_PackageWatcher() { return new ("File", 0, FALLOC_RUNTIME) PackageWatcher; }

// A condition record that runs the action each time its group's evaluation finds it true.
WsNodeRecord ActionCondition(const std::string& name, int group, const char* action, int32_t repeatMode = 0)
{
    WsCondition condition;
    condition.group = group;
    condition.repeatMode = repeatMode;
    WsAction run;
    run.key = wsKey(action);
    condition.actions = {run};
    WsNodeRecord record;
    record.keyword = "condition";
    record.name = name;
    wsCondition(&record.data, condition);
    return record;
}

WsSector Sector(const std::string& name, std::vector<WsNodeRecord> nodes = {})
{
    WsSector sector;
    sector.name = name;
    sector.packageNeeded = true;
    sector.nodes = std::move(nodes);
    return sector;
}

// The streamed world "levels\demo\town": the global sector with a flip
// colour and a condition ticking every frame, a sector "Meadow" whose
// group-0 condition arrives once.
WsWorld Town()
{
    WsWorld world;
    world.world.streamed = true;
    world.sectors.push_back(Sector("World", {ActionCondition("Ticker", 1, "Tick")}));
    world.sectors[0].flip[0] = 20;
    world.sectors[0].flip[1] = 40;
    world.sectors[0].flip[2] = 60;
    world.sectors.push_back(Sector("Meadow", {ActionCondition("Arrival", 0, "Arrive", 1)}));
    return world;
}

class WorldStates : public fePackageTestEnv, public testing::WithParamInterface<WsForm> {
protected:
    void SetUp() override
    {
        fePackageTestEnv::SetUp();
        ASSERT_EQ(frInitRuntimeEx(FENTITYCLASS_TABLESIZE), 1);
        feRegisterClass("CFMode_World", ClassFactory_CFMode_World);
        savedActions = fSimpleActionRegistry;
        AddTestAction("Tick", faTick);
        AddTestAction("Arrive", faArrive);
        frRegisterNodeFactory("PackageWatcher", NodeFactory_PackageWatcher);
        gEchoes.clear();
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        frShutdownRuntime();
        fSimpleActionRegistry = savedActions;
        fePackageTestEnv::TearDown();
    }

    TFRegistry<TFSimpleActionEntry> savedActions;

    // The script's package of the world, in the test's form.
    void AddScript(const std::string& path, const std::string& name, const WsWorld& script)
    {
        WsTokens tokens;
        wsWorldScript(&tokens, script);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(wsEncode(tokens, GetParam(), &bytes, &error)) << error;
        AddPackage(path + name + "_fetm", {Entry(name + ".fetm", {}, bytes)});
    }

    CFMode_World* PushWorld(const char* name, const char* root)
    {
        auto* world = static_cast<CFMode_World*>(feModeStack->Push("CFMode_World", nullptr));
        world->SetWorld(name, root, nullptr);
        Settle();
        return world;
    }

    // Frames of the packages and the mode stack, until the world's state is the one
    // wanted (a bound of 100); the frames it took.
    int RunUntil(CFMode_World* world, EFWorldState state)
    {
        for (int i = 0; i < 100; i++) {
            if (world->GetState() == state)
                return i;
            Frame();
            feModeStack->Poll(0);
        }
        ADD_FAILURE() << "state " << world->GetState() << ", not " << state;
        return -1;
    }

    void Step(int frames)
    {
        for (int i = 0; i < frames; i++) {
            Frame();
            feModeStack->Poll(0);
        }
    }

};

INSTANTIATE_TEST_SUITE_P(Forms, WorldStates, testing::Values(WsForm::Text, WsForm::Binary),
                         [](const testing::TestParamInfo<WsForm>& info) {
                             return info.param == WsForm::Text ? "Text" : "Binary";
                         });

TEST_P(WorldStates, LoadsItsScriptWaitsForItsSectorsAndRuns)
{
    AddScript("levels\\demo\\", "town", Town());
    AddPackage("levels\\demo\\town_world", {Blob("sky.dat", 64)});
    AddPackage("levels\\demo\\town_meadow", {Blob("grass.dat", 4096)});
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "levels\\demo");
    EXPECT_EQ(world->GetState(), FWORLDSTATE_WAITINGFORSCRIPT);
    EXPECT_GT(RunUntil(world, FWORLDSTATE_WAITINGFORGLOBALPACKAGE), 0);
    ASSERT_EQ(world->fSectorCount, 2);
    EXPECT_STREQ(world->fSectors[1]->fPackageName, "levels\\demo\\town_meadow");
    // The sector packages are not in yet: no condition has run.
    EXPECT_TRUE(gEchoes.empty());
    EXPECT_GT(RunUntil(world, FWORLDSTATE_MAIN), 0);
    EXPECT_EQ(world->fCurrentSector, world->fGlobalSector);
    gEchoes.clear();
    Step(3);
    EXPECT_EQ(gEchoes, (std::vector<std::string>{"tick", "arrive", "tick", "tick"}));
    // The global sector's flip colour is the one shown.
    const CFDisplayContext* context = world->fDisplayContext;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ((std::vector<int>{context->fAppliedFlipColour[0], context->fAppliedFlipColour[1],
                                context->fAppliedFlipColour[2]}),
              (std::vector<int>{20, 40, 60}));
    // The script's package has been let go.
    const CFPackage* script = Package("levels\\demo\\town_fetm");
    EXPECT_TRUE(!script || (script->fFlags & FPACKAGE_TEMPORARY));

    // Popped: everything freed, back to waiting for the script.
    world->AddRef();
    feModeStack->fPopNow(nullptr);
    EXPECT_EQ(world->GetState(), FWORLDSTATE_WAITINGFORSCRIPT);
    EXPECT_EQ(world->fSectorCount, 0);
    EXPECT_EQ(world->fNodeTreeRoot, nullptr);
    EXPECT_EQ(world->fRenderCallbackCount, 0);
    world->Release();
}

TEST_P(WorldStates, MissingSectorPackagesCountAsIn)
{
    WsWorld script = Town();
    script.sectors.push_back(Sector("Cave"));
    AddScript("", "town", script);
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "");
    EXPECT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
    Step(1);
    EXPECT_EQ(gEchoes, (std::vector<std::string>{"tick", "arrive"}));
}

// A sector whose package is not needed at first: asked for, it comes in;
// let go, it goes; always loaded, it is asked for again.
TEST_P(WorldStates, SectorsAskForTheirPackagesAndLetThemGo)
{
    WsWorld script = Town();
    WsNodeRecord watcher;
    watcher.keyword = "refpoint";
    watcher.name = "Watcher";
    watcher.factory = "PackageWatcher";
    wsAdvancedNode(&watcher.data, WsAdvancedNode{});
    WsSector cave = Sector("Cave", {watcher});
    cave.packageNeeded = false;
    script.sectors.push_back(cave);
    AddScript("", "town", script);
    AddPackage("town_cave", {Blob("rocks.dat", 2048)});
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "");
    ASSERT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
    CFWorldSector* sector = world->fSectors[2];
    EXPECT_EQ(sector->IsLoaded(), 0);
    EXPECT_EQ(Package("town_cave"), nullptr);
    gEchoes.clear();
    sector->SetPackageNeeded(1);
    RunUntilSettled();
    EXPECT_EQ(sector->IsLoaded(), 1);
    EXPECT_EQ(gEchoes, std::vector<std::string>{"loaded"});
    gEchoes.clear();
    sector->SetPackageNeeded(0);
    RunUntilSettled();
    EXPECT_EQ(gEchoes, std::vector<std::string>{"unloaded"});
    EXPECT_EQ(sector->fSectorFlags & FSECTOR_PACKAGENEEDED, 0u);
    EXPECT_EQ(sector->IsLoaded(), 0);
    EXPECT_EQ(Package("town_cave"), nullptr);
    sector->SetAlwaysLoaded(1);
    RunUntilSettled();
    EXPECT_EQ(sector->fSectorFlags & (FSECTOR_PACKAGENEEDED | FSECTOR_ALWAYSLOADED),
              uint32_t(FSECTOR_PACKAGENEEDED | FSECTOR_ALWAYSLOADED));
    EXPECT_EQ(sector->IsLoaded(), 1);
}

TEST_P(WorldStates, AScriptWithFaultyClassesRunsInStateOne)
{
    WsWorld script = Town();
    script.sectors[1].nodes[0].entityClass = WsEntityClass{"No Such Class", 0, 0, 0, {}};
    AddScript("", "town", script);
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "");
    EXPECT_GE(RunUntil(world, FWORLDSTATE_MAINWITHERRORS), 0) << log;
    gEchoes.clear();
    Step(2);
    EXPECT_EQ(gEchoes, (std::vector<std::string>{"tick", "arrive", "tick"}));
}

TEST_P(WorldStates, NoScriptOrABadOneLeavesTheWorldInert)
{
    WsWorld bad = Town();
    bad.version = 7;
    AddScript("", "bad", bad);
    Publish(PackageSource::Master);
    for (const char* name : {"absent", "bad"}) {
        SCOPED_TRACE(name);
        log.clear();
        CFMode_World* world = PushWorld(name, "");
        EXPECT_GE(RunUntil(world, FWORLDSTATE_SCRIPTPARSEFAILED), 0);
        Step(2);
        EXPECT_EQ(world->GetState(), FWORLDSTATE_SCRIPTPARSEFAILED);
        EXPECT_EQ(world->fSectorCount, 0);
        EXPECT_NE(log.find(std::string(name) == "bad" ? "version 7, not 105" : "world 'absent': no script"),
                  std::string::npos)
            << log;
        feModeStack->fPopNow(nullptr);
    }
}

// Package names longer than 63 characters, with a ".." part or absolute find no package.
TEST_P(WorldStates, UnusablePackageNamesFindNothing)
{
    AddScript("", "town", Town());
    Publish(PackageSource::Master);
    for (const std::string& root : {std::string("..\\"), std::string("levels\\..\\"), std::string(55, 'r')}) {
        SCOPED_TRACE(root);
        log.clear();
        CFMode_World* world = PushWorld("town", root.c_str());
        EXPECT_GE(RunUntil(world, FWORLDSTATE_SCRIPTPARSEFAILED), 0);
        EXPECT_NE(log.find("no script"), std::string::npos) << log;
        feModeStack->fPopNow(nullptr);
    }
}

TEST(WorldNames, RootPathsEndInABackslash)
{
    const struct {
        std::string given;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"levels", "levels\\"},
        {"levels\\demo\\", "levels\\demo\\"},
        {std::string(126, 'p'), std::string(126, 'p') + "\\"},
        {std::string(127, 'p'), ""},   // no room for the backslash
    };
    for (const auto& c : cases) {
        bkHeapEnablePooling(0);
        CFMode_World world(FWORLDFLAG_AUXILIARY, "CFMode_World");
        world.SetRootPath(c.given.c_str());
        EXPECT_EQ(std::string(world.fRootPath), c.kept) << c.given;
    }
}

TEST(WorldNames, PackageNamesMustStayOnTheDisc)
{
    const struct {
        std::string name;
        bool usable;
    } cases[] = {
        {"levels\\demo\\first_fetm", true},
        {std::string(63, 'n'), true},
        {std::string(64, 'n'), false},
        {"", false},
        {"\\levels\\first", false},
        {"/levels/first", false},
        {"c:levels", false},
        {"..\\first", false},
        {"levels\\..\\first", false},
        {"levels\\..", false},
        {"levels\\..x\\first", true},
        {"levels\\x..\\first", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frIsUsablePackageName(c.name.c_str()), c.usable) << c.name;
}

}   // namespace
