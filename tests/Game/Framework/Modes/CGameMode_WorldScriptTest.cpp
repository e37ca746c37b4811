// A level world read from a script: what its WorldSector class gives (the
// level package, the one-light rig), the specular light's source let go,
// the particle systems' smaller bounds, what popping lets go, the
// simulations' sub-step, the default rig and the yellow lights.
#include <gtest/gtest.h>

#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Nodes/CWorldNodeLight.h"
#include "Game/Framework/Modes/LevelWorldTestEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "Game/Generated/fGameClassesTestSupport.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bActor/bLight.h"
#include "bCollision/bSimulation/bSimulation.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsVector.h"
#include "GameSchema/fEntityClasses.h"
#include "feCore/CFCamera.h"
#include "feCore/CFLightingContext.h"
#include "feCore/CFPackage.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/fEngineClasses.h"
#include "frRuntime/CFWorldNodeSimulation.h"
#include "frRuntime/CFWorldSector.h"
#include "frRuntime/frLightingRig.h"
#include "frRuntime/frRuntime.h"

namespace {

// A light of the colour, placed at the origin.
WsNodeRecord LightNode(const char* name, const char* entityClass, uint8_t r, uint8_t g, uint8_t b)
{
    WsLight light;
    light.node.node.transform = WsPlacement{};
    light.colour[0] = r, light.colour[1] = g, light.colour[2] = b;
    WsTokens data;
    wsLight(&data, light);
    WsNodeRecord record = NodeRecord("dynamic_light", name, data);
    // Both kinds of light are dynamic_light nodes, so the class name alone tells the level whether
    // a record is its specular light or an ordinary directional one.
    record.entityClass = ClassRecord(entityClass);
    return record;
}

// The level "Zarvos_Pit": its global sector's WorldSector class names the
// level and speech packages and the rig's light; Sun is the specular light.
// Without the class the global sector is a Counter.
WsWorld LevelScript(bool worldSector = true, const char* rigLight = "Lamp")
{
    WsWorld script;
    // The script has a single sector, and the tests find it again as the level's fGlobalSector.
    script.sectors.resize(1);
    script.sectors[0].name = "World";
    // The class carries names, not pointers. The rig's light is looked up among the nodes, so a
    // name that matches none, such as "Nowhere", still gives a rig, with a count of 0.
    script.sectors[0].entityClass =
        worldSector ? ClassRecord("WorldSector", {{"fSectorText1", "s_Zarvos_Pit"},
                                                  {"fSectorText2", "Zarvos_Pit"},
                                                  {"fSectorNode", rigLight}})
                    : ClassRecord("Counter");
    // Lamp's blue of 80 matters to the yellow-light test, which needs a blue part to take out and
    // give back.
    script.sectors[0].nodes = {LightNode("Lamp", "Directional Light", 120, 100, 80),
                               LightNode("Sun", "Specular Light", 60, 60, 60)};
    return script;
}

// Shared ground for the script tests: a level already named Zarvos_Pit, with the package handlers
// running, ready for a script to be loaded. The encoded script is a member so that its bytes
// outlast the level's contents, which TearDown frees before the fixture itself goes.
struct LevelScriptTest : LevelWorldTest {
    std::vector<uint8_t> script;

    void SetUp() override
    {
        LevelWorldTest::SetUp();
        // The package handlers come up before the level is named and loaded, because the tests
        // look up packages through fePackageHandler.
        StartPackageHandlers();
        level->SetWorld("Zarvos_Pit", "", nullptr);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the level lets go of its contents while the
        // package handlers still exist.
        level->Free();
        StopPackageHandlers();
        LevelWorldTest::TearDown();
    }
    template <class Node>
    Node* Get(const char* name) const
    {
        // Gives null both when no node has the name and when the node found is of another class,
        // so a non-null result proves the kind as well.
        return dynamic_cast<Node*>(level->FindNode(name, nullptr, 1));
    }
    // The level's request on the package, or 0.
    int Request(const char* name) const
    {
        CFPackage* package = fePackageHandler->GetPackageHandleByCRC(bkStringLwrCRC(name, 0));
        // A package that does not exist ends the loop before its first step and gives 0. Requests
        // are matched by mode, so one that another mode holds on the same package is not mistaken
        // for the level's.
        for (int i = 0; package && i < FPACKAGE_REQUESTS; i++)
            if (package->fRequests[i].mode == level)
                return package->fRequests[i].priority;
        return 0;
    }
};

TEST_F(LevelScriptTest, TheWorldSectorClassGivesTheLevelPackageAndTheRigUntilTheLevelIsPopped)
{
    ASSERT_EQ(LoadWorldScript(level, LevelScript(), &script), 1);
    EXPECT_EQ(Request("s_Zarvos_Pit"), FPACKAGEPRIORITY_TOP);
    // Both lights are nodes of the same type, yet they end differently: Lamp keeps a light source
    // and fills the rig's one entry, while Sun becomes the specular light and loses its source.
    auto* lamp = Get<CWorldNodeLight>("Lamp");
    auto* sun = Get<CWorldNodeLight>("Sun");
    ASSERT_NE(level->m_pLightingRig, nullptr);
    EXPECT_EQ(level->m_pLightingRig->count, 1);
    EXPECT_EQ(level->m_pLightingRig->lights[0].light, lamp);
    EXPECT_EQ(level->m_pLightingRig->lights[0].weight, 256);
    ASSERT_NE(lamp->fLightSource, nullptr) << "the world manages its lights";
    EXPECT_EQ(level->m_pSpecularLight, sun);
    EXPECT_EQ(sun->fLightSource, nullptr) << "let go, not only forgotten";

    // Popping works in two steps. PrePop forgets the specular light, both the level's pointer and
    // the static one, while the level is still the current world. PostPop then drops the package
    // request and clears the current world.
    level->PrePop(nullptr);
    EXPECT_EQ(level->m_pSpecularLight, nullptr);
    EXPECT_EQ(CGameMode_World::s_pSpecularLight, nullptr);
    EXPECT_EQ(game->m_pCurrentWorld, level);
    level->PostPop(nullptr);
    EXPECT_EQ(Request("s_Zarvos_Pit"), 0);
    // Giving up the request does not remove the package: its handle is still found by name, now
    // flagged temporary.
    EXPECT_TRUE(fePackageHandler->GetPackageHandle("s_Zarvos_Pit")->fFlags & FPACKAGE_TEMPORARY);
    EXPECT_EQ(game->m_pCurrentWorld, nullptr);
}

TEST_F(LevelScriptTest, WithoutTheClassThereIsNoRigAndWithoutItsLightTheRigIsEmpty)
{
    ASSERT_EQ(LoadWorldScript(level, LevelScript(false), &script), 1);
    EXPECT_EQ(level->m_pLightingRig, nullptr);
    EXPECT_EQ(Request("s_Zarvos_Pit"), 0);
    // The first script's contents are freed before the second is parsed, so the same level can be
    // loaded twice and nothing of the first load reaches the later checks.
    level->Free();
    ASSERT_EQ(LoadWorldScript(level, LevelScript(true, "Nowhere"), &script), 1);
    // A missing light differs from a missing class: here the rig exists and is empty, where above
    // the pointer was null. Code that reads the rig has to cope with both.
    ASSERT_NE(level->m_pLightingRig, nullptr);
    EXPECT_EQ(level->m_pLightingRig->count, 0);
}

TEST_F(LevelScriptTest, ParticleSystemsDrawWithinHalfTheirBounds)
{
    WsTokens tokens;
    // The script is encoded and parsed by hand here, so that two effects can be attached after the
    // parse and before PostScriptParse, the step that halves the bounds.
    wsWorldScript(&tokens, LevelScript());
    std::string error;
    ASSERT_TRUE(wsEncode(tokens, WsForm::Text, &script, &error)) << error;
    ASSERT_EQ(level->ParseFETData(reinterpret_cast<const char*>(script.data()), script.size()), 1);
    CFWorldNode* effects[2];
    // The two nodes are alike in type, sub type and bounds and differ only in their entity class,
    // so the class must be what decides whether the bounds are halved.
    CFEntityClass* (*const classes[2])() = {EntityClassFactory_DefaultParticleSystem,
                                              EntityClassFactory_DefaultSparkEffect};
    for (int i = 0; i < 2; i++) {
        effects[i] = new ("File", 0, BALLOC_GAME) CFWorldNode(FWORLDNODETYPE_EFFECT, FWORLDNODESUBTYPE_DEFAULT);
        effects[i]->fEntityClass = classes[i]();
        bmVectorSet(effects[i]->fBounds.min, -10.0f, -20.0f, -30.0f, 1.0f);
        bmVectorSet(effects[i]->fBounds.max, 10.0f, 20.0f, 30.0f, 1.0f);
        level->fGlobalSector->AttachSiblingNode(effects[i], nullptr);
    }
    level->PostScriptParse();
    // Only x, y and z are halved, -10 to -5 and 30 to 15 for instance; the fourth component stays
    // 1.
    const float halved[2][4] = {{-5.0f, -10.0f, -15.0f, 1.0f}, {5.0f, 10.0f, 15.0f, 1.0f}};
    for (int axis = 0; axis < 4; axis++) {
        EXPECT_EQ(effects[0]->fBounds.min[axis], halved[0][axis]) << axis;
        EXPECT_EQ(effects[0]->fBounds.max[axis], halved[1][axis]) << axis;
    }
    EXPECT_EQ(effects[1]->fBounds.max[0], 10.0f) << "another effect keeps its bounds";
}

TEST_F(LevelScriptTest, TheSubStepChangesAndTheSimulationsOtherSettingsStay)
{
    ASSERT_EQ(LoadWorldScript(level, LevelScript(), &script), 1);
    auto* node = new ("File", 0, BALLOC_GAME) CFWorldNodeSimulation;
    ASSERT_NE(bcSimulationCreate(&node->fSimulation, 10, 0, nullptr, 0, 8, 20, nullptr, -1, 16), nullptr);
    // The simulation was made directly with bcSimulationCreate, so the node's own mark that it has
    // one is set by hand.
    node->fCreated = true;
    _TBSimulation& simulation = node->fSimulation;
    // The starting sub-step is 1/60, so the later change to 1/120 shows. The 100 and the 0.5 come
    // back below as worldScale and methodParameter, which the change must leave alone.
    bcSimulationSetMethod(&simulation, BSIMMETHOD_SOLVED, 100.0f, 0.5f, 0.0f, 1.0f / 60.0f);
    const float gravity[4] = {0.0f, -500.0f, 0.0f, 1.0f};
    bcSimulationSetGravity(&simulation, gravity);
    simulation.maxSpeed = 1234.0f;
    // Read only after the method, gravity and top speed are set, so a later difference could come
    // only from the sub-step change.
    const uint32_t stepFlags = simulation.stepFlags;
    level->fGlobalSector->AttachSiblingNode(node, nullptr);

    level->SetSubStepForAllSimulations(1.0f / 120.0f);
    EXPECT_EQ(simulation.subStepLength, 1.0f / 120.0f);
    EXPECT_EQ(simulation.minSubStepLength, 1.0f / 120.0f);
    // The contact damping follows the sub-step: 0.75 divided by 1/120 is 90, where a step of 1/60
    // would give 45. Changing the step without it would leave the two out of proportion.
    EXPECT_EQ(simulation.contactDamping, 0.75f / (1.0f / 120.0f));
    EXPECT_EQ(simulation.gravity[1], -500.0f);
    EXPECT_EQ(simulation.maxSpeed, 1234.0f);
    EXPECT_EQ(simulation.worldScale, 100.0f);
    EXPECT_EQ(simulation.methodParameter, 0.5f);
    EXPECT_EQ(simulation.stepFlags, stepFlags);
    // Zero would make that division meaningless and a negative step would turn the damping's sign,
    // so both are refused and the last good step stays.
    for (float refused : {0.0f, -1.0f})
        level->SetSubStepForAllSimulations(refused);
    EXPECT_EQ(simulation.subStepLength, 1.0f / 120.0f) << "a step that is not positive changes nothing";
}

// A caller holding the engine's world type (an attachment restoring the light
// after its own rig) puts the level's one-light rig in force, not the engine's
// empty default rig.
TEST_F(LevelScriptTest, TheDefaultRigCalledThroughTheEngineWorldIsTheLevelsRig)
{
    ASSERT_EQ(LoadWorldScript(level, LevelScript(), &script), 1);
    const CFLightsource* lamp = Get<CWorldNodeLight>("Lamp")->fLightSource;
    ASSERT_NE(lamp, nullptr);
    // The call goes through a pointer to the base class on purpose: it reaches the level's rig
    // only if the level's version overrides the engine's.
    CFMode_World* world = level;
    // Taking every rig out of force first switches Lamp off, so finding it enabled afterwards can
    // only be the work of SetDefaultLightingRig.
    world->SetLightingRig(nullptr);
    ASSERT_FALSE(lamp->fFlags & FLIGHTFLAG_ENABLED);
    world->SetDefaultLightingRig();
    EXPECT_TRUE(lamp->fFlags & FLIGHTFLAG_ENABLED);
}

// With the lights picked per node, the render step fills the default rig for
// the camera and puts that one in force, even in a level with its own rig.
TEST_F(LevelScriptTest, PerNodeLightingPutsTheCamerasRigInForceInALevel)
{
    // Set before the script is loaded, so the load and the visibility step both see the per-node
    // mode.
    level->fLightsMode = 2;
    WsWorld written = LevelScript();
    written.world.rigLights = 3;
    // The level's own rig names only Lamp. Fill is thus a light that can be enabled only through
    // the camera's rig.
    written.sectors[0].nodes.push_back(LightNode("Fill", "Directional Light", 50, 50, 50));
    ASSERT_EQ(LoadWorldScript(level, written, &script), 1);
    level->SetState(FWORLDSTATE_MAIN);
    level->SetCurrentSector(level->FindSectorByCrc(bkStringLwrCRC("World", 0)));
    auto* camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
    // TestVisibility needs a current camera, a current sector and an active lighting context, all
    // put in place before it runs. The camera is a global pointer, so it is cleared again before
    // the camera is deleted.
    fCurrentCamera = camera;
    level->fLightingContext->fActivate();
    level->TestVisibility();
    fCurrentCamera = nullptr;
    delete camera;
    const TFLightingRig* rig = level->fDefaultLightingRig;
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->count, 3);
    EXPECT_TRUE(level->fWorldFlags & FWORLDFLAG_DEFAULTRIG);
    const CFLightsource* fill = Get<CWorldNodeLight>("Fill")->fLightSource;
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(fill->fFlags & FLIGHTFLAG_ENABLED) << "the camera's rig, not the level's one light";
}

TEST_F(LevelScriptTest, TheYellowLightsTakeTheBlueOutAndGiveItBack)
{
    ASSERT_EQ(LoadWorldScript(level, LevelScript(), &script), 1);
    // This is a reference into the live light source, so the checks below see each change, while
    // the colours to compare with are copied out beforehand.
    const _TBLightsource& lamp = Get<CWorldNodeLight>("Lamp")->fLightSource->fLight;
    level->SetDefaultLightingRig();
    EXPECT_TRUE(Get<CWorldNodeLight>("Lamp")->fLightSource->fFlags & FLIGHTFLAG_ENABLED);
    const int32_t colour[3] = {lamp.colour[0], lamp.colour[1], lamp.colour[2]};
    // With a blue of 0 to begin with, the checks for taking it out and giving it back would pass
    // without anything happening.
    ASSERT_NE(colour[2], 0);
    baSetAmbientLight(100, 90, 80);
    // The ambient light goes from (100, 90, 80) to (100, 90, 0), and the lamp in force loses its
    // blue in the same way. The old blues must be kept somewhere, as RestoreLights gets no
    // arguments and still brings back the exact values.
    level->SetLightsToYellow();
    EXPECT_EQ(bAmbientLight[0], 100);
    EXPECT_EQ(bAmbientLight[1], 90);
    EXPECT_EQ(bAmbientLight[2], 0);
    EXPECT_EQ(lamp.colour[0], colour[0]);
    EXPECT_EQ(lamp.colour[1], colour[1]);
    EXPECT_EQ(lamp.colour[2], 0);
    level->RestoreLights();
    EXPECT_EQ(bAmbientLight[2], 80);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(lamp.colour[i], colour[i]) << i;
}

}   // namespace
