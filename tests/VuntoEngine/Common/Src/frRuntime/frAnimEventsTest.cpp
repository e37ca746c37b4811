// Scripted animation events of an actor built with the actor writer: their
// texts become action lists when the actor loads, run when an animation
// passes them in a world mode (not in another mode) and go with the actor.
#include <cstring>
#include <string>
#include <vector>

#include "actor/actor.h"
#include "bActor/bActor.h"
#include "bActor/bActorLoaders.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFResourceClient.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/frAnimEvents.h"
#include "frTestSchema.h"
#include "gcpack/gcpack.h"
#include "worldscript/worldscript.h"

namespace {

_TBActorInstance* gAnimated;

// Modes whose update plays the actor's animation one frame on.
class AnimatingWorld : public CFMode_World {
public:
    AnimatingWorld() : CFMode_World(0, "AnimatingWorld") { fPollFlags = fFocusBit(FMODEFOCUS_UPDATE); }
    void Update() override { baUpdateNodes(gAnimated, 1.0f, nullptr, nullptr); }
};

class AnimatingMode : public CFMode {
public:
    AnimatingMode() : CFMode("AnimatingMode") { fPollFlags = fFocusBit(FMODEFOCUS_UPDATE); }
    void Update() override { baUpdateNodes(gAnimated, 1.0f, nullptr, nullptr); }
};

std::string EventText(const std::vector<WsAction>& actions)
{
    std::string text, error;
    EXPECT_TRUE(wsAnimEventText(actions, &text, &error)) << error;
    return text;
}

WsAction Log(const std::string& tag)
{
    WsAction action;
    action.key = kLogKey();
    action.parameters = {wsString(tag), wsInt(1)};
    return action;
}

class AnimEventScript : public frRuntimeTest {
protected:
    void StartKernel() override
    {
        plOSReset();
        ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
        bSetAnimEventCallbacks(FixupAnimationEvent, FreeAnimationEvent, PlayAnimationEvent);
    }

    void SetUp() override
    {
        frRuntimeTest::SetUp();
        feModeStack = new ("File", 0, BALLOC_ENGINE) CFModeStack;
    }

    void StopKernel() override
    {
        bSetAnimEventCallbacks(nullptr, nullptr, nullptr);
        bkShutdown();
    }

    void TearDown() override
    {
        feModeStack->fFlushNow(1, nullptr);
        delete feModeStack;
        feModeStack = nullptr;
        if (gAnimated)
            baFreeActorInstance(gAnimated);
        gAnimated = nullptr;
        Unload();
        frRuntimeTest::TearDown();
    }

    // Loads an actor whose hand has the events, from a package held in memory.
    _TBActor* Load(const std::vector<ActrEvent>& events)
    {
        ActrSource source;
        source.nodes.resize(2);
        source.nodes[0].name = "root";
        source.nodes[1].name = "hand";
        source.nodes[1].parent = 0;
        source.nodes[1].events = events;
        source.segments = {{"walk", 0, 10 * 1024, 1024, ""}};
        GcpPackage built;
        built.packageId = 0x7A00;
        built.blockSize = 32;
        std::vector<uint8_t> actor, file;
        std::string error;
        EXPECT_TRUE(actrBuild(source, &actor, &error)) << error;
        built.entries.push_back({"actor.act", {bFourCC("ACTR")}, actor});
        EXPECT_TRUE(gcpBuild(built, &file, &error)) << error;
        auto* image = static_cast<uint8_t*>(bkHeapAlloc(uint32_t(file.size()), "File", 0, BALLOC_KERNEL));
        std::memcpy(image, file.data(), file.size());
        package = bFixupPackage(image, uint32_t(file.size()), 0, "actors.gcp");
        auto* loaded = reinterpret_cast<_TBActor*>(bLoadResourceByCRC(package, bkStringCRC("actor.act", 0),
                                                                      BRESOURCETYPE_ACTOR, BRESOURCEGROUP_DEFAULT));
        fixups = gSchemaLog;
        gSchemaLog.clear();
        return loaded;
    }

    void Unload()
    {
        if (!package)
            return;
        bDeletePackageResources(package->packageId, 0xFFFFFFFF);
        bkClosePackage(package);
        package = nullptr;
    }

    // Plays the walk for `frames` frames inside the mode's update.
    void Walk(_TBActor* actor, CFMode* mode, int frames)
    {
        gAnimated = bInitActorInstance(nullptr, actor, 4, 0, "File", 0);
        gAnimated->userData = &resource;
        ASSERT_EQ(baQueueAnim(gAnimated, 1, &actor->segments[0], 0, -1, 0.0f, 0, nullptr, nullptr, 0), 1);
        feModeStack->Push(mode, nullptr);
        feModeStack->fRunActionQueue();
        for (int frame = 0; frame < frames; frame++)
            feModeStack->Poll(0);
    }

    _TBPackageIndex* package = nullptr;
    std::vector<std::string> fixups;   // what loading the actor fixed up
    CFResourceClient resource;   // stands for the actor resource of a world node
};

CFWorldNode* const kNode = reinterpret_cast<CFWorldNode*>(uintptr_t(0x4E0DE));

TEST_F(AnimEventScript, AnEventsListRunsWhenTheAnimationPassesItInAWorld)
{
    _TBActor* actor = Load({{2, "step", EventText({Log("step"), Log("again")}), 1}, {5, "none", "105 0", 1}});
    ASSERT_NE(actor, nullptr);
    _TBActorAnimEvent* events = actor->nodeTable[1]->events;
    ASSERT_NE(events[0].actionList, nullptr);
    EXPECT_EQ(events[0].count, 2);
    EXPECT_EQ(std::strncmp(reinterpret_cast<const char*>(events[0].data), "105 2 0x", 8), 0);   // the text stays
    EXPECT_EQ(events[1].actionList, nullptr);   // a count of 0 gives no list
    EXPECT_EQ(events[1].count, 0);
    EXPECT_EQ(fixups, (std::vector<std::string>{"fixup step", "fixup again"}));   // with no world

    resource.fOwner = kNode;
    Walk(actor, new ("File", 0, BALLOC_ENGINE) AnimatingWorld, 4);
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"step", "again"}));
    EXPECT_EQ(gSchemaSeenInstance, gAnimated);
    EXPECT_EQ(fCurrentActionNode, kNode);
    EXPECT_EQ(fAnimEventActorInstance, nullptr);
    EXPECT_EQ(fAnimEventActorNodeInstance, nullptr);

    // The list goes with the actor.
    gSchemaLog.clear();
    baFreeActorInstance(gAnimated);
    gAnimated = nullptr;
    Unload();
    EXPECT_EQ(gSchemaLog, (std::vector<std::string>{"free again", "free step"}));
}

TEST_F(AnimEventScript, InAnotherModeTheEventDoesNothing)
{
    _TBActor* actor = Load({{2, "step", EventText({Log("step")}), 1}});
    ASSERT_NE(actor, nullptr);
    Walk(actor, new ("File", 0, BALLOC_ENGINE) AnimatingMode, 4);
    EXPECT_TRUE(gSchemaLog.empty());

    // Nor outside the poll, once the world that was polled has gone.
    feModeStack->Push(new ("File", 0, BALLOC_ENGINE) AnimatingWorld, nullptr);
    feModeStack->fRunActionQueue();
    feModeStack->fFlushNow(1, nullptr);
    EXPECT_EQ(feModeStack->fCurrentMode, nullptr);
    baUpdateNodes(gAnimated, 10.0f, nullptr, nullptr);
    EXPECT_TRUE(gSchemaLog.empty());
}

TEST_F(AnimEventScript, DamagedTextsGiveNoList)
{
    std::string full = EventText({Log("a"), Log("b")});
    const std::vector<std::string> texts = {
        "105 2 " + full.substr(6, full.find(" 0x", 8) - 6),   // one record of two
        full.substr(0, full.size() - 4),                      // cut inside the last record
        "105",                                                // no count
        "",                                                   // nothing
        "105 -3",                                             // a negative count: nothing is read
    };
    std::vector<ActrEvent> events;
    for (const std::string& text : texts)
        events.push_back({1, "bad", text, 1});
    _TBActor* actor = Load(events);
    ASSERT_NE(actor, nullptr);
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_EQ(actor->nodeTable[1]->events[i].actionList, nullptr) << texts[i];
        EXPECT_EQ(actor->nodeTable[1]->events[i].count, i == 4 ? uint8_t(-3) : 0) << texts[i];
    }
    // What a damaged text built was freed, never fixed up.
    for (const std::string& step : fixups)
        EXPECT_EQ(step.rfind("free ", 0), 0u) << step;
}

}   // namespace
