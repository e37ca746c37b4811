// The puzzle room's floor, camera and actors, which the puzzle room and the
// script room share: a level loaded over "S1" whose room camera RoomCamera
// stands at (0, 1600, -2000) looking at the origin, played frame by frame
// through it, its frames checked against pictures stored under puzzles/.
#pragma once
#include <string>

#include "Game/DemoLevelEnv.h"
#include "Game/Framework/Overlays/PixelCheck.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "frRuntime/CFWorldNodeCamera.h"

struct PuzzleRoomEnv : DemoLevelEnv {
    void TearDown() override
    {
        game->m_controllers.Enable(false);
        game->m_pCurrentWorld = nullptr;
        DemoLevelEnv::TearDown();
    }
    // Frames as the game runs them: the pads read, then the level's frame, in which the hero reads them.
    void Frames(int frames) { PadFramesThrough(camera->fCamera, frames); }
    // One frame drawn through the room's camera, checked against the stored picture under puzzles/; the frame
    // stays in the EFB for checks by hand.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(std::string("puzzles/") + stored, 2);
    }
    // Pixels worked out by hand. The camera looks 38.66 degrees down (forward (0, -0.6247, 0.7809), up
    // (0, 0.7809, 0.6247)); its 60 degrees across the 4:3 view are 46.8 up and down, 517 pixels for a tangent
    // of 1 from the middle (256, 224), 443 across. The ambient of 60 alone lights a face at 60 / 128 of its
    // colour (an actor's glTF colour factor times 128): the floor (90, 150, 80) -> (42, 70, 38), the door
    // leaves' wood (0.55, 0.35, 0.18) -> (33, 21, 11).
    static void ExpectFloor(int x, int y) { ExpectPixelByHand(x, y, 42, 70, 38); }
    static void ExpectWood(int x, int y) { ExpectPixelByHand(x, y, 33, 21, 11); }

    CGameMode_World* level = nullptr;
    CFWorldNodeCamera* camera = nullptr;
};
