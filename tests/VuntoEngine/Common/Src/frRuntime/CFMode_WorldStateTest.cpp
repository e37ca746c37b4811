// A world on the mode stack over packages built by the tools: its states
// from the script's package to the main state, sector packages it waits
// for (missing ones count as in, refused ones are reported), conditions of
// both groups, the current sector's flip colour, root paths and package
// names, and popping: simulations across sectors and refused clients freed.
#include "VuntoEngine/Common/Src/feCore/fePackageTestEnv.h"
#include "frRuntime/frRegistries.h"
#include "frWorldNodeTestEnv.h"
#include "feCore/CFDisplayContext.h"
#include "frRuntime/CFEntityClass.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeStringOverlay.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frRuntime.h"
#include "frSchemaTestSupport.h"
#include "worldscript/worldscriptNodeKinds.h"
#include "worldscript/worldscriptOverlays.h"
#include "worldscript/worldscriptProps.h"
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

WsNodeRecord NodeRecord(const char* keyword, const std::string& name, std::vector<WsNodeRecord> children = {})
{
    WsNodeRecord record;
    record.keyword = keyword;
    record.name = name;
    record.children = std::move(children);
    return record;
}

// A simulation holding the objects below it.
WsNodeRecord Simulation(const std::string& name, std::vector<WsNodeRecord> objects = {})
{
    WsNodeRecord record = NodeRecord("simulation", name, std::move(objects));
    wsSimulation(&record.data, WsSimulation{});
    return record;
}

// A moving box of edge 10 at the height; outside any simulation node it
// joins the global sector's simulation.
WsNodeRecord Box(const std::string& name, float y)
{
    WsSimulationObject object;
    object.prop.node.node.transform = WsPlacement{{0, y, 0}, {1, 1, 1}, {0, 0, 0, 1}};
    object.prop.node.node.isStatic = false;
    WsEntityClass body;
    std::string error;
    EXPECT_TRUE(wsClassRecord(wsTestSchema, "SimBodyBox", 1, {{"fSize", {10, 10, 10}}}, &body, &error)) << error;
    object.entityClass = body;
    WsNodeRecord record = NodeRecord("simulation_object", name);
    wsSimulationObject(&record.data, object);
    return record;
}

// A screen set with one text in the font at the deploy location and the
// table "strings" of the global package.
WsNodeRecord Screen(int fontDeploy)
{
    WsTextOverlay text;
    text.font = "sans.fnt";
    text.fontDeploy = fontDeploy;
    text.stringTable = "strings";
    text.key = "DEMO_TITLE";
    WsNodeRecord title = NodeRecord("stringoverlay", "Title");
    wsTextOverlay(&title.data, text);
    WsNodeRecord screen = NodeRecord("overlayset", "Screen", {title});
    wsOverlaySet(&screen.data, WsOverlaySet{});
    return screen;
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

// Missing sector packages count as in, and the log says of each that it is
// not on the disc.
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
    Step(10);
    for (const char* package : {"town_world", "town_meadow", "town_cave"}) {
        const std::string line = std::string("CFPackageHandler: package '") + package + "' is not on the disc\n";
        const size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << log;
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << line << log;
    }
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

// Whatever the script says of it, a streamed world asks for its global sector's package.
TEST_P(WorldStates, AStreamedWorldAlwaysAsksForItsGlobalPackage)
{
    WsWorld script = Town();
    script.sectors[0].packageNeeded = false;
    AddScript("", "town", script);
    AddPackage("town_world", {Blob("sky.dat", 64)});
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "");
    ASSERT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
    EXPECT_EQ(world->fGlobalSector->IsLoaded(), 1);
    EXPECT_NE(world->fGlobalSector->fSectorFlags & FSECTOR_PACKAGENEEDED, 0u);
}

// With every package record taken the world cannot have its global package:
// it waits, streamed or not, and says why.
TEST_P(WorldStates, AWorldWhosePackageIsRefusedSaysWhyItWaits)
{
    WsWorld streamed = Town();
    WsWorld whole = Town();
    whole.world.streamed = false;
    AddScript("", "streamed", streamed);
    AddScript("", "whole", whole);
    Publish(PackageSource::Master);
    for (const char* name : {"streamed", "whole"}) {
        SCOPED_TRACE(name);
        log.clear();
        CFMode_World* world = PushWorld(name, "");
        // The script's package has its record already; nothing else gets one.
        std::vector<CFPackage*> fillers;
        while (CFPackage* filler =
                   fePackageHandler->GetPackageHandle(("filler" + std::to_string(fillers.size())).c_str()))
            fillers.push_back(filler);
        EXPECT_GE(RunUntil(world, FWORLDSTATE_WAITINGFORGLOBALPACKAGE), 0);
        Step(5);
        EXPECT_EQ(world->GetState(), FWORLDSTATE_WAITINGFORGLOBALPACKAGE);
        const std::string package = std::string(name) + (std::string(name) == "streamed" ? "_world" : "");
        EXPECT_NE(log.find("world '" + std::string(name) + "' cannot start: the package '" + package +
                           "' of sector 'World' was refused"),
                  std::string::npos)
            << log;
        feModeStack->fPopNow(nullptr);
        // The records go back for the next world.
        for (CFPackage* filler : fillers) {
            filler->SetTemporary(1);
            fePackageHandler->SetPackagePriority(filler, FPACKAGEPRIORITY_NONE, nullptr, 0);
        }
        RunUntilSettled();
    }
}

// Freeing goes through the sectors 1, 2, then 0: the simulations of the
// first sector and of the last, each with objects in other sectors, must
// never reach a sector already freed (which the sanitizer build catches).
TEST_P(WorldStates, FreeingReachesNoSectorAlreadyFreed)
{
    WsWorld script;
    script.sectors.push_back(Sector("World", {Simulation("Everywhere")}));
    script.sectors.push_back(Sector("Cave", {Box("Boulder", 40)}));
    script.sectors.push_back(Sector("Meadow", {Simulation("Physics", {Box("Crate", 20)}), Box("Ball", 60)}));
    AddScript("", "firsttext", script);
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("firsttext", "");
    ASSERT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
    Step(2);
    const auto simulationOf = [world](const char* name) {
        auto* object = static_cast<CFWorldNodeSimulationObject*>(world->FindNode(name, nullptr, 1));
        return object ? object->fGetSimulation() : nullptr;
    };
    auto* everywhere = static_cast<CFWorldNodeSimulation*>(world->FindNode("Everywhere", nullptr, 1));
    auto* physics = static_cast<CFWorldNodeSimulation*>(world->FindNode("Physics", nullptr, 1));
    ASSERT_TRUE(everywhere && physics);
    EXPECT_EQ(simulationOf("Boulder"), &everywhere->fSimulation);
    EXPECT_EQ(simulationOf("Ball"), &everywhere->fSimulation);
    EXPECT_EQ(simulationOf("Crate"), &physics->fSimulation);
    world->AddRef();
    feModeStack->fPopNow(nullptr);
    EXPECT_EQ(world->fSectorCount, 0);
    world->Release();
}

// A text whose font names a deploy location outside 1 to 4: the handler
// refuses the font's client, which goes with the world all the same (the
// fixture's leak report stays empty).
TEST_P(WorldStates, ARefusedFontClientGoesWithTheWorld)
{
    WsWorld script = Town();
    script.sectors[0].nodes.push_back(Screen(7));
    AddScript("", "town", script);
    Publish(PackageSource::Master);
    for (int load = 0; load < 2; load++) {
        log.clear();
        CFMode_World* world = PushWorld("town", "");
        ASSERT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
        EXPECT_NE(log.find("deploy location 7 refused"), std::string::npos) << log;
        feModeStack->fPopNow(nullptr);
    }
}

// A copy shares or copies its source's clients, then registers its own: it
// holds one reference to each client, which it gives back when it goes.
TEST_P(WorldStates, ACopiedTextLeavesNoClientBehind)
{
    WsWorld script = Town();
    script.sectors[0].nodes.push_back(Screen(1));
    AddScript("", "town", script);
    Publish(PackageSource::Master);
    CFMode_World* world = PushWorld("town", "");
    ASSERT_GE(RunUntil(world, FWORLDSTATE_MAIN), 0) << log;
    CFWorldSector* sector = nullptr;
    CFWorldNode* title = world->FindNode("Title", &sector, 1);
    ASSERT_NE(title, nullptr);
    CFResource* font = static_cast<CFWorldNodeStringOverlay*>(title)->fFontClient;
    ASSERT_NE(font, nullptr);
    const int references = font->fRefCount;
    CFWorldNode* copy = title->ReplicateNode(title, sector, FATTACH_SIBLING, "copy%s", 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<CFWorldNodeStringOverlay*>(copy)->fFontClient, font) << "one font, shared";
    EXPECT_EQ(font->fRefCount, references + 1);
    Step(2);
    copy->Delete();
    Step(2);
    EXPECT_EQ(font->fRefCount, references) << "the copy gave back what it took";
    feModeStack->fPopNow(nullptr);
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

// A world deleted without being popped gives back the reserved-block group it
// made for itself, even when its script holds no sector.
TEST_P(WorldStates, ADeletedWorldOfNoSectorsGivesItsOwnGroupBack)
{
    WsWorld script;
    script.world.worldGroupKind = 2;
    script.world.worldGroupKilobytes = 4;
    WsTokens tokens;
    wsWorldScript(&tokens, script);
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(wsEncode(tokens, GetParam(), &bytes, &error)) << error;
    auto* world = new ("File", 0, FALLOC_RUNTIME) CFMode_World(0, "CFMode_World");
    world->SetWorld("empty", "", nullptr);
    ASSERT_EQ(world->ParseFETData(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1) << log;
    ASSERT_EQ(world->fSectorCount, 0);
    world->PostScriptParse();
    const unsigned int group = bkStringCRC(world->fWorldGroupName, 0);
    ASSERT_NE(fePackageHandler->fGetReservedBlockGroup(group), nullptr);
    delete world;
    EXPECT_EQ(fePackageHandler->fGetReservedBlockGroup(group), nullptr);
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
