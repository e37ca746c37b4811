// The arcade level "levels\demo\classicmaze" over "S1" with its 2D maze
// manager, the world's own camera and frames through the world's viewport.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Game/DemoLevelEnv.h"
#include "MiniGames/C2DMazeManager.h"
#include "Platform/plGraphics.h"
#include "feCore/CFDisplayContext.h"
#include "feCore/CFFactoryClass.h"
#include "feCore/CFSoundContext.h"
#include "frRuntime/CFWorldNodeTextureOverlay.h"

struct ClassicMazeLevel : DemoLevelEnv {
    void SetUp() override
    {
        DemoLevelEnv::SetUp();
        // The level makes its display context by name, as the game's boot registers it.
        feRegisterClass("CFDisplayContext", ClassFactory_CFDisplayContext);
        // And its sound context, which plays the level's samples.
        feRegisterClass("CFSoundContext", ClassFactory_CFSoundContext);
        level = LoadLevel("classicmaze", "levels\\demo");
        ASSERT_NE(level, nullptr);
        game->m_pCurrentWorld = level;
        maze = Get<C2DMazeManager>(level, "ClassicMaze");
        arcade = Get<CFWorldNodeCamera>(level, "ArcadeCamera");
        ASSERT_TRUE(maze && arcade);
        game->m_controllers.Enable(false);
    }
    void TearDown() override
    {
        game->m_pStaticWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames of the level (the manager's update among them) through the world's viewport camera.
    void Frames(int count)
    {
        for (int i = 0; i < count; i++)
            FrameThrough(level->fViewports[0].camera->fCamera);
    }
    int ChildrenNamed(const char* name) const
    {
        int count = 0;
        CFWorldNode* first = maze->m_pMaze->fFirstChild;
        for (CFWorldNode* child = first; child; child = child->fNextSibling == first ? nullptr : child->fNextSibling)
            count += std::strcmp(child->fName, name) == 0;
        return count;
    }
    // The whitest pixel (the largest of the smallest of its red, green and blue bytes) in the drawn
    // picture's rectangle (pixels, inclusive).
    static int Whitest(int x0, int y0, int x1, int y1)
    {
        std::vector<uint8_t> rgba(size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1) * 4);
        plGXReadEFB(x0, y0, x1 - x0 + 1, y1 - y0 + 1, rgba.data());
        int most = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            most = std::max(most, int(std::min({rgba[i], rgba[i + 1], rgba[i + 2]})));
        return most;
    }
    // The pixels of the drawn picture's rectangle (inclusive) whose red, green and blue pass the test.
    template <class Test> static int Count(int x0, int y0, int x1, int y1, Test test)
    {
        std::vector<uint8_t> rgba(size_t(x1 - x0 + 1) * size_t(y1 - y0 + 1) * 4);
        plGXReadEFB(x0, y0, x1 - x0 + 1, y1 - y0 + 1, rgba.data());
        int count = 0;
        for (size_t i = 0; i < rgba.size(); i += 4)
            count += test(int(rgba[i]), int(rgba[i + 1]), int(rgba[i + 2]));
        return count;
    }
    static float X(const CFWorldNodeOverlay* o) { return o->fProperties[FOVERLAYPROP_X].value; }
    static float Y(const CFWorldNodeOverlay* o) { return o->fProperties[FOVERLAYPROP_Y].value; }

    CGameMode_World* level = nullptr;
    C2DMazeManager* maze = nullptr;
    CFWorldNodeCamera* arcade = nullptr;
};
