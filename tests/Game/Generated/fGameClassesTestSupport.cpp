/*
 * Builds class records and token streams from the game schema, and gives each test a fresh kernel,
 * world and runtime to read them in. A display name and its values become a record, the record
 * becomes tokens, and the tokens are encoded as text or binary and opened in the fixture's one
 * parser, from which a test takes its instances. SetUp notes the heap level just before the
 * runtime starts, and TearDown expects the same level once the runtime is down, so tests must
 * release what they make. The last two helpers check node fix-up and ancestry for whole lists of
 * classes.
 */
#include "fGameClassesTestSupport.h"

#include <algorithm>

#include "Platform/plOS.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"
#include "feCore/CFResourceHandler.h"
#include "frRuntime/frRuntime.h"

// Every class of the world and the engine: cameras, lights and audio,
// splines and sectors, simulation items, render-state blocks and light
// groups, world nodes, engine cameras and players, emitters, particle
// systems, trails, electricity and sparks, and overlays.
const std::vector<std::string> kEngineClassDisplays = {
    "Camera", "FollowCamera", "SplineCamera", "FixedCamera", "CutsceneCamera", "ConversationCamera",
    "CinematicCamera", "IntroCamera", "SlideCamera",
    "Light Matrix Group", "Light Mat Ptr", "Dir Merge Light", "Dir Merge Sub Light", "Directional Light",
    "Specular Light", "Ambient Manager", "Ambient Box", "Music Emitter", "Sound Emitter", "MovingPlatformAudio",
    "MovingPlatformAudioRef",
    "AvoidanceAreaSpline", "AvoidanceObstacleSpline", "Mun Dot Spline", "WallSpline", "WallSplineSegment",
    "Patrol Spline", "CameraPositionSpline", "CameraPositionSplineKnot", "CameraTargetSpline",
    "CameraTargetSplineKnot", "CameraTargetSplineSegment", "Reset Point", "WorldSector", "CountDown", "Counter",
    "Timer",
    "SimItem", "SimBody", "SimBodyPlane", "SimBodySphere", "SimBodyBox", "SimBodyCylinder", "SimBodyCapsule",
    "SimBodyCone", "SimBodyMesh", "SimBodyAnimMesh", "SimSystem", "SimSystemRagDoll", "SimSystemBuoyancy",
    "SimSystemBuoyancyPlane", "SimSystemBuoyancySphere", "SimSystemBuoyancyBox", "SimSystemBuoyancyCylinder",
    "SimSystemBuoyancyCapsule", "SimSystemBuoyancyCone", "SimSystemBuoyancyMesh",
    "BaseRenderStateBlock", "PropRenderStateBlock", "SkyboxRenderStateBlock", "EffectRenderStateBlock",
    "SpriteBatchRenderStateBlock", "OverlayRenderStateBlock", "FrontEndRenderStateBlock",
    "FrontEndMeshRenderStateBlock", "FrontEndForceZWriteRenderBlock", "FrontEnd_HudRenderState",
    "FrontEnd_SubtractiveHudRenderState", "FrontEnd_AdditiveHudRenderBlock", "GhostEyesRenderStateBlock",
    "SpectralEyesRenderStateBlock", "SpectralTrailRenderStateBlock", "ClampedNoLighting",
    "GlossMappedRenderStateBlock", "Editable_RenderStateBlock", "BaseLightGroups",
    "WorldNode", "WorldNodeAdvanced",
    "DefaultVuntoSecurityCamera", "DefaultVuntoTrackingCamera", "DefaultVuntoFollowCamera",
    "DefaultVuntoPlayer3rdPerson", "DefaultVuntoPlayer1stPerson", "VaziRollerBall",
    "DefaultSoundEmitter", "GameSoundEmitter", "DefaultAudioStreamEmitter",
    "DefaultParticleSystem", "DecalLeavingParticleSystem", "Particle Mesh Emitter", "DefaultTrailParticleSystem",
    "GasEmitter", "SmokeEffect", "DefaultActorParticleSystem", "ExplosionRing Effect", "SpectralHunterParticles",
    "ParticleSystem",
    "DefaultSingleTrailEffect", "DefaultSingleElectricityEffect", "SpinnerElectricityEffect",
    "EnemyElectricityEffect", "DefaultSparkEffect",
    "CircularStringOverlay", "ScrollingStringOverlay", "PieChartOverlay",
};

WsEntityClass ClassRecord(const std::string& display, const WsValues& values, int32_t kind)
{
    WsEntityClass record;
    std::string error;
    // A name or value the schema refuses fails the test with the reason but does not stop it, and
    // the caller still gets the record as far as it was filled. A fatal assertion cannot be used
    // here, as it needs a function returning void.
    EXPECT_TRUE(wsClassRecord(wsGameSchema, display, kind, values, &record, &error)) << display << ": " << error;
    return record;
}

WsTokens GameClassFields(const std::string& display, const WsValues& values)
{
    // Only the field tokens are returned, without the record around them, so they cannot be opened
    // as a class record by themselves.
    return ClassRecord(display, values, 1).fields;
}

WsTokens GameClassRecord(const std::string& display, const WsValues& values, int32_t kind)
{
    WsTokens tokens;
    wsEntityClass(&tokens, ClassRecord(display, values, kind));
    return tokens;
}

WsTokens ForeignSharedRecord(const std::string& display, const WsValues& values)
{
    WsEntityClass record = ClassRecord(display, values, 2);
    // The signature is replaced after the record is built, so the fields still follow the schema
    // and the signature alone is foreign.
    record.signature = 0x0BADF00D;
    WsTokens tokens;
    wsEntityClass(&tokens, record);
    return tokens;
}

void GameClasses::SetUp()
{
    plOSReset();
    // The sink goes in before bkInit so that messages from the start onwards are kept. The lambda
    // captures nothing, and the log reaches it through the second argument.
    plSetDebugSink([](const char* text, void* out) { static_cast<std::string*>(out)->append(text); }, &log);
    // The heap gets 16 << 20 bytes, which is 16 MB. If this fails, the test body is not run.
    ASSERT_EQ(bkInit(nullptr, 16 << 20, 0), 1);
    bkHeapEnablePooling(1);   // as the program starts by default: shared classes in their pool
    feResourceHandler = new ("File", 0, BALLOC_ENGINE) CFResourceHandler;
    world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
    // The level is taken after the handler and the world are made, so those two belong to the
    // baseline and only what comes later counts as left behind.
    usedAtStart = bHeap.usedBytes;
    frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
}

void GameClasses::TearDown()
{
    // The runtime goes first, because its classes were made after the baseline; the world and the
    // handler must still exist at the comparison, since the baseline includes them.
    frShutdownRuntime();
    EXPECT_EQ(bHeap.usedBytes, usedAtStart) << "the test left heap blocks behind";
    delete world;
    delete feResourceHandler;
    // The pointer is global and outlives the fixture, so it must not go on pointing at the deleted
    // handler.
    feResourceHandler = nullptr;
    bkShutdown();
    plSetDebugSink(nullptr, nullptr);
    // The log is searched last, so that it includes whatever bkShutdown printed.
    EXPECT_EQ(log.find("Memory leaks detected"), std::string::npos) << log;
}

// The encoded bytes belong to the caller, so the pointer handed to fOpen is still good after the
// return. They must stay untouched while the parser reads, and calling again with the same buffer
// ends the earlier script.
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
    // One parser serves every script of a test, so the status and error count of the last one are
    // cleared; otherwise its errors would count against the next.
    parser.fStatus = 0;
    parser.fErrorCount = 0;
    return OpenScript(parser, bytes, tokens, form, world);
}

// This calls fSkipNextToken on the live parser, so ask only after the last record has been read. A
// parser that has failed is not at its end.
bool GameClasses::AtEnd() { return !parser.fFailed && !parser.fSkipNextToken(); }

void GameClasses::ExpectNodesFixedUpOnPassZeroOnly(const std::vector<CFEntityClass*>& classes,
                                                   const std::vector<TFNodeReference*>& references)
{
    CFWorldNode* stale = reinterpret_cast<CFWorldNode*>(&parser);   // any address but null; never followed
    for (TFNodeReference* reference : references)
        reference->node = stale;
    // Pass 1 runs while the marker is in place, so any write to a reference shows as a changed
    // pointer.
    for (CFEntityClass* c : classes)
        c->PostLoadFixup(world, 1);
    for (TFNodeReference* reference : references)
        EXPECT_EQ(reference->node, stale);
    // Null must be the outcome both with the fixture's world and with no world at all. The cast
    // gives both entries of the list one type.
    for (CFMode_World* w : {world, static_cast<CFMode_World*>(nullptr)}) {
        // The marker is planted again for each world; otherwise the nulls left by the first round
        // would let the second pass without doing anything.
        for (TFNodeReference* reference : references)
            reference->node = stale;
        for (CFEntityClass* c : classes)
            c->PostLoadFixup(w, 0);
        for (TFNodeReference* reference : references)
            EXPECT_EQ(reference->node, nullptr);
    }
}

// The probes are taken by value because the list grows here: the first loop adds the id of each
// case, so each class is asked about all the others and itself. Three cases with two probes make
// five ids and fifteen checks.
void GameClasses::ExpectAncestorsAmong(const std::vector<AncestorCase>& cases, std::vector<int> probes)
{
    for (const AncestorCase& c : cases) {
        CFEntityClass* made = Made<CFEntityClass>(c.display);
        probes.push_back(made->fId);
        made->Release();
    }
    for (const AncestorCase& c : cases) {
        CFEntityClass* made = Made<CFEntityClass>(c.display);
        for (int id : probes) {
            // A class's own id is among the probes, so unless a case lists it as an ancestor the
            // expected answer for it is 0. An id occurring twice only repeats its check.
            const bool ancestor = std::find(c.ancestors.begin(), c.ancestors.end(), id) != c.ancestors.end();
            EXPECT_EQ(made->HasParentClass(EFEntityClassId(id)), ancestor ? 1 : 0) << c.display << " " << id;
        }
        made->Release();
    }
}
