// The demo hero from the demo disc's "hero" package: it walks, and blends
// into a run through an animation tree; frames compared with stored pictures
// and its root motion with the travel of its segments. Lit by a world's
// default lighting rig, it takes the rig's lights and the world's ambient.
#include <gtest/gtest.h>
#include <chrono>

#include <string>

#include "../Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "DemoDiscEnv.h"
#include "Platform/plDisc.h"
#include "Platform/plOS.h"
#include "VuntoEngine/Common/Src/feCore/fePackageHandlers.h"
#include "bActor/bActorInstance.h"
#include "bActor/bAnimTree.h"
#include "bActor/bAnimation.h"
#include "bActor/bLight.h"
#include "bActor/bMesh.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bView.h"
#include "bKernel/bKernel.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFModeStack.h"
#include "feCore/CFPackage.h"
#include "feCore/CFSystem.h"
#include "feCore/CFCamera.h"
#include "feCore/CFLightingContext.h"
#include "feCore/feClient.h"
#include "frRuntime/CFMode_World.h"
#include "frRuntime/CFWorldNodeLight.h"
#include "frRuntime/frRuntime.h"
#include "worldscript/worldscriptRooms.h"
#include "worldscript/worldscriptWorld.h"

namespace {

struct DemoHero : DemoDiscEnv {
    _TBActor* hero = nullptr;
    _TBActorInstance* instance = nullptr;
    _TBLightsource* sun = nullptr;

    void SetUp() override
    {
        DemoDiscEnv::SetUp();
        if (HasFatalFailure())
            return;
        feClientEnterMainLoop();
        CFPackage* package = fePackageHandler->SetPackagePriority("hero", FPACKAGEPRIORITY_TOP, nullptr, 0);
        // The package is read by the loader's thread: a busy machine may need
        // many frames, so the bound is on the wall clock.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (package->fState != FPACKAGESTATE_LOADED && std::chrono::steady_clock::now() < giveUp) {
            fePackageHandler->fUpdate();
            bdFlip(0, 0, 0, 127, 1);
        }
        ASSERT_EQ(package->fState, FPACKAGESTATE_LOADED);
        hero = bkFindActorByCRC(bkStringCRC("hero.act", 0), package->fPackageIndex->packageId, BRESOURCEGROUP_ANY, 0);
        ASSERT_NE(hero, nullptr);
        instance = bInitActorInstance(nullptr, hero, 8, BACTORINST_TREEMODE, "File", __LINE__);
        ASSERT_NE(instance, nullptr);
        // Side on, across the view, lit from the upper left.
        bmVectorSet(instance->position, 0, -85, 270, 1);
        bmQuatYRotation(instance->orientation, -1.5707964f);   // facing +x (he faces -z)
        bdSetViewIdentity();
        bdSetupView();
        bdSetRenderState(BDRENDERSTATE_LIGHTING, 1, 0);
        baSetAmbientLight(40, 40, 40);
        sun = baCreateLight(nullptr, 0);
        TBVector toward = {-1, 1, -1, 0};
        baSetDirectionalLight(sun, toward);
        baSetLightColour(sun, 100, 100, 100);
        baEnableLight(sun, 1);
    }

    void TearDown() override
    {
        if (sun)
            baDeleteLight(sun);
        if (instance)
            baFreeActorInstance(instance);
        DemoDiscEnv::TearDown();
    }

    _TBAnimTreeNode* Play(const char* segment)
    {
        _TBAnimTreeNode* node = baAnimTreeAttachNode(instance, nullptr);
        EXPECT_NE(node, nullptr);
        baAnimTreeSetNodeType_Animation(instance, node, baFindAnimSegmentByCRC(hero, bkStringCRC(segment, 0)), 1.0f,
                                        0.0f, 0, -1);
        return node;
    }

    // One frame: a sixtieth of animation, drawn; the root motion along the
    // hero's own forward axis.
    float Frame()
    {
        TBVector move;
        baUpdateNodes(instance, 1.0f, move, nullptr);
        bdClear(40, 48, 64, 128, 1.0f, 0, 0x1F);
        baPrepActorInstance(instance, 1);
        baDrawActorInstance(instance, 7);
        TBVector forward = {0, 0, -1, 0};
        bmQuatRotateVector(instance->orientation, forward);
        return bmVectorDot(move, forward);
    }
};

TEST_F(DemoHero, WalksAndBlendsIntoARun)
{
    _TBAnimTreeNode* walk = Play("walk");
    // Walking: 2 units a frame (80 a cycle of 40 frames).
    for (int frame = 1; frame < 20; frame++)
        EXPECT_NEAR(Frame(), 2.0f, 1e-2f) << frame;
    bCheckPicture("hero/walk.png", 2);
    // The background is the clear colour itself, unlit: six bits a channel,
    // widened again as v << 2 | v >> 4 (64 is kept as 16, read as 65).
    uint8_t corner[4];
    plGXReadEFB(0, 0, 1, 1, corner);
    EXPECT_EQ(corner[0], 40);
    EXPECT_EQ(corner[1], 48);
    EXPECT_EQ(corner[2], 65);
    // The run fades in over 20 frames as the walk fades out and goes.
    _TBAnimTreeNode* run = Play("run");
    baAnimTreeSetNodeBlend(run, 1.0f, 20.0f / 60.0f, 0.0f);
    walk->flags |= BANIMTREEFLAG_FADEREMOVE;
    baAnimTreeSetNodeBlend(walk, 0.0f, 20.0f / 60.0f, 1.0f);
    for (int frame = 1; frame < 10; frame++)
        Frame();
    // Halfway: 1 : 1 of 2 and 6 units a frame.
    EXPECT_NEAR(Frame(), 4.0f, 0.05f);
    bCheckPicture("hero/blend.png", 2);
    for (int frame = 0; frame < 12; frame++)
        Frame();
    EXPECT_EQ(walk->kind, BANIMTREE_FREE);
    EXPECT_EQ(instance->treeRoot->firstChild, run);
    // Running: 6 units a frame (180 a cycle of 30 frames).
    EXPECT_NEAR(Frame(), 6.0f, 1e-2f);
    bCheckPicture("hero/run.png", 2);
}

// The hero's stage: a world selecting its lights (lights mode 2) with a
// default rig of two, in the sector Stage: a red point light near the hero,
// a blue one behind the camera and a green one far beyond the hero. Ranked
// by distance from the camera over brightness, red (0.41), blue (6.25) and
// green (61.5): the rig keeps red and blue, and green stays dark.
struct RigLitHero : DemoHero {
    CFMode_World* world = nullptr;
    CFCamera* camera = nullptr;

    void SetUp() override
    {
        DemoHero::SetUp();
        baDeleteLight(sun);
        sun = nullptr;
        frInitRuntimeEx(FENTITYCLASS_TABLESIZE);
        world = new ("File", 0, BALLOC_ENGINE) CFMode_World(0, "CFMode_World");
        world->SetLightingContext(new ("File", 0, BALLOC_ENGINE) CFLightingContext("CFLightingContext"));
        world->fLightsMode = 2;
        WsWorld script;
        script.world.rigLights = 2;
        script.sectors.resize(2);
        script.sectors[0].name = "World";
        script.sectors[0].ambient[0] = script.sectors[0].ambient[1] = script.sectors[0].ambient[2] = 30;
        script.sectors[1].name = "Stage";
        const struct {
            const char* name;
            float at[3];
            uint8_t colour[3];
        } lights[] = {{"Red", {-60, 40, 150}, {255, 60, 40}},
                      {"Blue", {0, 0, -400}, {40, 60, 160}},
                      {"Green", {0, 0, 2000}, {40, 255, 40}}};
        for (const auto& light : lights) {
            WsLight record;
            record.node.node.transform = WsPlacement{};
            std::copy(std::begin(light.at), std::end(light.at), record.node.node.transform->position);
            std::copy(std::begin(light.colour), std::end(light.colour), record.colour);
            record.falloff = 0.002f;
            WsTokens data;
            wsLight(&data, record);
            script.sectors[1].nodes.push_back({"dynamic_light", light.name, std::nullopt, "", data, {}});
        }
        WsTokens tokens;
        wsWorldScript(&tokens, script);
        std::string error;
        ASSERT_TRUE(wsEncode(tokens, WsForm::Text, &bytes, &error)) << error;
        ASSERT_EQ(world->ParseFETData(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 1);
        world->SetState(FWORLDSTATE_MAIN);
        camera = new ("File", 0, BALLOC_ENGINE) CFCamera("CFCamera", 0);
        fCurrentCamera = camera;
        world->SetCurrentSector(world->FindSectorByCrc(bkStringLwrCRC("Stage", 0)));
    }

    void TearDown() override
    {
        fCurrentCamera = nullptr;
        delete camera;
        delete world;
        frShutdownRuntime();
        DemoHero::TearDown();
    }

    std::vector<uint8_t> bytes;
};

TEST_F(RigLitHero, TheDefaultRigLightsTheHero)
{
    world->fLightingContext->fActivate();
    world->TestVisibility();
    // The two nearest by brightness-weighted distance, at full weight at first use.
    const TFLightingRig* rig = world->fDefaultLightingRig;
    ASSERT_NE(rig, nullptr);
    ASSERT_EQ(rig->count, 2);
    EXPECT_STREQ(rig->lights[0].light->fName, "Red");
    EXPECT_STREQ(rig->lights[1].light->fName, "Blue");
    EXPECT_EQ(rig->lights[0].weight, 256);
    EXPECT_TRUE(world->fWorldFlags & FWORLDFLAG_DEFAULTRIG);
    // The ambient of the camera's sector (it has none of its own): the global sector's.
    EXPECT_EQ(world->fAmbientColour.red, 30);
    Play("walk");
    Frame();
    bCheckPicture("hero/rig.png", 2);
    // The background is the clear colour, unlit (as above).
    uint8_t corner[4];
    plGXReadEFB(0, 0, 1, 1, corner);
    EXPECT_EQ(corner[0], 40);
    EXPECT_EQ(corner[2], 65);
}

}   // namespace
