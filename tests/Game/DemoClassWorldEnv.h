// The class worlds of the demo disc (levels\demo\effects, levels\demo\props
// and their text twins), loaded headless in the form the parameter names,
// and a node's class found by the node's name.
#pragma once
#include <gtest/gtest.h>

#include "Game/DemoDiscEnv.h"
#include "Game/Framework/Worlds/GameWorldTestEnv.h"
#include "bKernel/bBkgLoad.h"
#include "feCore/CFPackageHandler.h"
#include "frRuntime/frRuntime.h"

struct DemoClassWorld : DemoDiscEnv, testing::WithParamInterface<const char*> {
    // Starts the client and pushes the world of the parameter, polling until
    // it has loaded or 100 frames have passed; the world's m_loaded tells which.
    CTestWorld* Load()
    {
        feRegisterClientClasses();
        feClientEnterMainLoop();
        auto* world = new ("File", 0, BALLOC_GAME) CTestWorld(nullptr, 0);
        world->SetWorld(GetParam(), "levels\\demo", nullptr);
        feModeStack->Push(world, nullptr);
        feModeStack->fRunActionQueue();
        for (int frame = 0; frame < 100 && !world->m_loaded; frame++)
            PollFrame();
        return world;
    }
    // Asks for the package as a level does, at the top priority for the
    // world, polling until it has loaded or 60 frames have passed; null for
    // a name no package can take.
    static CFPackage* LoadPackage(CFMode_World* world, const char* name)
    {
        CFPackage* package = fePackageHandler->SetPackagePriority(name, FPACKAGEPRIORITY_TOP, world, 0);
        for (int frame = 0; package && frame < 60 && package->fState != FPACKAGESTATE_LOADED; frame++)
            PollFrame();
        return package;
    }
    // One frame of the mode stack, the package handler and the display, with the background loads done.
    static void PollFrame()
    {
        feModeStack->Poll(0);
        fePackageHandler->fUpdate();
        bdFlip(0, 0, 0, 127, 1);
        while (!bIsBkgWorkerIdle())
            OSYieldThread();
    }
};

// The named node's class when it is of the id, else null (and a failure).
template <class Class>
Class* DemoNodeClass(CFMode_World* world, const char* name, int id)
{
    CFWorldNode* node = world->FindNode(name, nullptr, 1);
    EXPECT_NE(node, nullptr) << name;
    if (!node || !node->fEntityClass)
        return nullptr;
    EXPECT_EQ(node->fEntityClass->fId, id) << name;
    return node->fEntityClass->fId == id ? static_cast<Class*>(node->fEntityClass) : nullptr;
}
