// The play level "levels\demo\maze" loaded as the game loads a level, over
// the static world "S1", with the maze's camera, frames run as the game runs
// them (the game's managers, the maze's among them, and the fade); the frames
// serve any maze's level (MazeWorldEnv).
#pragma once
#include <gtest/gtest.h>

#include <array>

#include "Game/DemoLevelEnv.h"
#include "Platform/plGraphics.h"
#include "Cameras/CCamera.h"
#include "Cameras/CCameraManager.h"
#include "Effects/CEffectManager.h"
#include "Framework/Overlays/COverlaySet.h"
#include "MiniGames/CMazeCellArray.h"
#include "MiniGames/CMazeManager.h"
#include "MiniGames/CPropMazeGhost.h"
#include "MiniGames/CPropMazeGulpo.h"
#include "MiniGames/MazeActors.h"
#include "Framework/Nodes/CRoom.h"
#include "Props/PromptProps.h"
#include "Props/CMunDotManager.h"
#include "bMaths/bMathsQuat.h"
#include "bMaths/bMathsVector.h"
#include "feCore/CFTransform.h"

// A maze's level loaded over "S1" (by the fixture), its frames run as the game runs them.
struct MazeWorldEnv : DemoLevelEnv {
    void TearDown() override
    {
        if (cameras)
            cameras->Shutdown();
        game->m_pStaticWorld = nullptr;
        delete game->m_pEffectManager;
        game->m_pEffectManager = nullptr;
        DemoLevelEnv::TearDown();
    }
    // A frame as the game runs it: the pads, the game's managers (the maze's among them) and fade, then the
    // worlds, through the camera on top of the camera stack (or the level's own camera).
    void Play(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->UpdateManagers();
            // The overlay manager homes the fade's fill; there is none here.
            game->m_pScreenFade->m_backdropAlpha.Update(1.0f);
            game->UpdateFade();
            if (CCamera* top = cameras->TopCamera()) {
                top->Update(1.0f);
                FrameThrough(top);
            } else {
                FrameThrough(levelCamera);
            }
        }
    }
    void Draw()
    {
        CCamera* top = cameras->TopCamera();
        DrawThrough(top ? static_cast<CFCamera*>(top) : levelCamera);
    }
    // Frames until the condition holds, at most the cap; the frames played.
    template <class Condition>
    int PlayUntil(Condition holds, int cap)
    {
        int frames = 0;
        while (frames < cap && !holds()) {
            Play(1);
            frames++;
        }
        return frames;
    }

    // The hero 100 behind the syphon point along its forward axis, a little aside, turned against its forward:
    // where its prompt is offered; then Cross. Without the stick the hero turns back to his own heading over a
    // few frames, so Cross comes at once.
    void CrossBeforeSyphon(CPropGulpo* hero, const CPropSyphonControlPoint* syphon)
    {
        TBVector forward;
        bmQuatToForwardVector(forward, syphon->fTransform->fOrientation);
        const float* at = syphon->fTransform->fPosition;
        TBQuaternion turned, facing;
        bmQuatYRotation(turned, BM_PI);
        bmQuatMultiply(facing, syphon->fTransform->fOrientation, turned);
        PlaceStanding(hero, at[0] - 100.0f * forward[0] + 10.0f, at[2] - 100.0f * forward[2]);
        for (CFTransform* t : {hero->fTransform, hero->fNextTransform})
            t->SetOrientation(facing);
        ASSERT_TRUE(PromptFacingPasses(at, syphon->fTransform->fOrientation, hero->fTransform->fPosition,
                                       hero->fTransform->fOrientation, SPromptFacing{173.205f, BM_PI, BM_PI / 2.0f}));
        PlayPadText("1 0 buttons=A\n3 0 buttons=\n");
        Play(4);
    }
    // Cross before the syphon point starts its maze on its grid as a level maze.
    void ExpectLevelMazeOnCross(CPropGulpo* hero, CPropSyphonControlPoint* syphon, CMazeCellArray* grid)
    {
        CrossBeforeSyphon(hero, syphon);
        Play(30);
        EXPECT_EQ(hero->m_pMazeEntry, syphon);
        EXPECT_EQ(maze->m_pCells, grid);
        EXPECT_EQ(maze->m_mazeType, MAZETYPE_LEVEL);
        EXPECT_NE(maze->m_state, MAZESTATE_UNLOADING);
    }

    CGameMode_World* level = nullptr;
    CMazeManager* maze = nullptr;
    CCameraManager* cameras = nullptr;
    CFCamera* levelCamera = nullptr;   // the view while no camera is on the stack
};

struct MazeLevel : MazeWorldEnv {
    void SetUp() override
    {
        MazeWorldEnv::SetUp();
        game->m_pEffectManager = new ("File", 0, BALLOC_GAME) CEffectManager;
        level = LoadHeroLevel("maze", "levels\\demo", "Outside", "OutsideCamera", &hero, &outside);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(hero, nullptr);
        levelCamera = outside->fCamera;
        game->m_controllers.Enable(false);
        cells = Get<CMazeCellArray>(level, "MazeCells");
        ASSERT_NE(cells, nullptr);
        maze = game->m_pMazeManager;
        cameras = game->m_pCameraManager;
        cameras->Initialise();
        ASSERT_NE(Get<CFWorldNodeCamera>(level, "mazecamera"), nullptr);
    }
    // The drawn frame's colour at the point.
    static std::array<int, 3> Pixel(int x, int y)
    {
        uint8_t rgba[4];
        plGXReadEFB(x, y, 1, 1, rgba);
        return {rgba[0], rgba[1], rgba[2]};
    }
    // The maze of the type started on the level's grid and played into its Active state, its countdown cut to a
    // frame: the fade and the loading as the game plays them.
    void StartMaze(EPSEMazeType type)
    {
        maze->SetMazeArray(cells);
        maze->StartLevel(type);
        PlayUntil([&] { return maze->m_state == MAZESTATE_ENTRY; }, 120);
        ASSERT_EQ(maze->m_state, MAZESTATE_ENTRY);
        maze->m_timer = 1.0f / 120.0f;
        PlayUntil([&] { return maze->m_state == MAZESTATE_ACTIVE; }, 60);
        ASSERT_EQ(maze->m_state, MAZESTATE_ACTIVE);
        runner = maze->m_pMazeGulpo;
        ASSERT_NE(runner, nullptr);
    }
    // Every dot still on the grid but those kept taken through the maze room's dot manager, as the runner takes
    // one where it lies; the number taken.
    template <class Keep>
    int EatDotsBut(Keep keep)
    {
        auto* room = dynamic_cast<CRoom*>(cells->fRoom);
        CMunDotManager* dots = room ? room->m_pDotManager : nullptr;
        if (!dots)
            return 0;
        int eaten = 0;
        for (int z = 0; z < maze->GetMazeMaxTilesZ(); z++)
            for (int x = 0; x < maze->GetMazeMaxTilesX(); x++) {
                if (maze->GetMazeTileType(x, z) != MAZETILE_DOT || maze->GetMazeTileMunDotCollected(x, z) || keep(x, z))
                    continue;
                const CMunDotManager::SMunDot* dot = dots->GetDot(maze->GetMazeTileMunDotIdx(x, z));
                if (!dot)
                    continue;
                // The pick-up tests a point a head's height above the one given.
                float at[4] = {dot->position[0], dot->position[1] - 50.0f, dot->position[2], 1.0f};
                dots->AttemptPickUp(runner, at);
                eaten++;
            }
        return eaten;
    }
    // The node put (both transforms) where the runner stands.
    void PutOnRunner(CFWorldNode* node)
    {
        MazePlace(node, runner->fTransform->fPosition);
        MazeTeleport(node);
    }
    // The Cross button pressed for a frame or two from the next frame.
    void PressCross() { PlayPadText("1 0 buttons=A\n3 0 buttons=\n"); }
    void PressCircle() { PlayPadText("1 0 buttons=B\n3 0 buttons=\n"); }

    CPropGulpo* hero = nullptr;
    CFWorldNodeCamera* outside = nullptr;
    CMazeCellArray* cells = nullptr;
    CPropMazeGulpo* runner = nullptr;
};
