// The demo disc's boss arenas (levels\demo\midboss, levels\demo\endboss)
// loaded as the game loads a level over the static world "S1", with the
// game's camera manager (the bosses push their cameras), the effect manager,
// the hero and his pads and the arena's camera, which is the roster roads'
// (RoadPixel); blows with collision records from the boss's collision mesh;
// a HUD of the boss bar alone, when asked.
#pragma once
#include <cmath>
#include <string>

#include "Cameras/CCameraManager.h"
#include "Cameras/CWorldNodeCamera.h"
#include "Enemies/CPropBoss.h"
#include "Framework/Player/SDamage.h"
#include "FrontEnd/CComponent_Hud.h"
#include "FrontEnd/CHudBase.h"
#include "FrontEnd/CProgressBar.h"
#include "Framework/States/CStateManager.h"
#include "Game/Enemies/RosterLevelEnv.h"
#include "Korba/Common/Src/bDisplay/bPictureCheck.h"
#include "Platform/plAudio.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bView.h"
#include "feCore/CFModeStack.h"
#include "bCollision/bCollideMesh.h"
#include "bCollision/bCollisionMesh.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bSound/bSample.h"
#include "bSound/bSoundPatch.h"
#include "feCore/CFCameraContext.h"
#include "feCore/CFSoundResource.h"

struct BossArenaEnv : RosterLevelEnv {
    // The arena of the name under levels\demo, its room (by default "Arena") made current, its camera (by
    // default "ArenaCamera").
    void LoadArena(const char* name, const char* room = "Arena", const char* cameraName = "ArenaCamera")
    {
        folder = name;
        cameras = game->m_pCameraManager;
        // The context every level world looks through, made as the game's start makes it; the camera manager
        // deletes it.
        if (!cameras->m_pCameraContext)
            cameras->m_pCameraContext = new ("File", 0, BALLOC_GAME) CFCameraContext("CFCameraContext");
        cameras->Initialise();
        LoadRoster(name, room, cameraName);
    }
    void TearDown() override
    {
        if (cameras)
            cameras->Shutdown();
        delete view;
        if (hud) {
            game->m_pHud = nullptr;
            delete hud;
            delete bossBar;
        }
        RosterLevelEnv::TearDown();
    }
    // The game's HUD while the test runs: one of the boss bar alone (a bar made in code); the bar.
    CProgressBar* BossBar()
    {
        hud = new ("File", 0, BALLOC_GAME) CComponent_Hud;
        bossBar = new ("File", 0, BALLOC_GAME) CProgressBar;
        auto* controller = new ("File", 0, BALLOC_GAME) CHud_Bar(&bossBarItem);   // the HUD deletes it
        controller->m_pBar = bossBar;
        hud->m_items[HUDITEM_BOSSHEALTH].controller = controller;
        game->m_pHud = hud;
        return bossBar;
    }
    // Frames as the game runs them: the pads read, the camera manager, then the level's frame; with
    // smallFrames, each drawn as RunSmall draws them.
    void Run(int frames)
    {
        for (int i = 0; i < frames; i++) {
            biReadDevices(1.0f / 60.0f);
            game->m_controllers.Update();
            cameras->Update();
            if (smallFrames)
                bdSetViewport(0, 0, 8, 6);
            FrameThrough(camera->fCamera);
            if (smallFrames)
                bdSetViewport(0, 0, bDisplayInfo.width, bDisplayInfo.height);
            frame++;
        }
    }
    // Runs the steps (frames of Run) drawing into a viewport of 8 by 6 pixels: every draw call made as on the
    // full screen (an effect that waits until it has been drawn still sees it), at a small part of the fill;
    // the full screen's viewport afterwards.
    template <class Steps>
    void RunSmall(Steps steps)
    {
        bdSetViewport(0, 0, 8, 6);
        steps();
        bdSetViewport(0, 0, bDisplayInfo.width, bDisplayInfo.height);
    }
    // One frame drawn through the arena's camera, checked against the stored picture in the arena's folder.
    void Shoot(const char* stored)
    {
        DrawThrough(camera->fCamera);
        bCheckPicture(folder + "/" + stored, 2);
    }
    // Keeps the settings of the camera the game looks through now (field of view, clip planes) for ShootFrom.
    void KeepView()
    {
        CFCamera* const active = level->fCameraContext->fActiveCamera;
        ASSERT_NE(active, nullptr);
        delete view;
        view = active->ReplicateCamera(nullptr);
    }
    // One frame drawn through a fixed view from the point (four floats), looking along +z tilted down by the angle (radians),
    // with the settings KeepView kept, whichever camera the game looks through: the level's camera context
    // draws through its active camera, so the view is made that for the frame, and the worlds' updates are
    // held, so that the shot moves nothing. Checked against the stored picture in the arena's folder.
    void ShootFrom(const float* from, float down, const char* stored)
    {
        ASSERT_NE(view, nullptr);
        view->GetTransform()->SetPosition(from);
        view->GetTransform()->SetOrientation_YXZ(-down, 0.0f, 0.0f);
        const uint32_t held = feModeStack->fSuppressionMask;
        CFCameraContext* const context = level->fCameraContext;
        CFCamera* const active = context->fActiveCamera;
        feModeStack->fSuppressionMask |= level->fSuppressionClass;
        context->fActiveCamera = view;
        DrawThrough(view);
        context->fActiveCamera = active;
        feModeStack->fSuppressionMask = held;
        bCheckPicture(folder + "/" + stored, 2);
    }
    // The pixel at which such a view (the arena camera's 60 degrees, RoadPixel's scales) sees a point: the
    // view's forward is (0, -sin down, cos down), its up (0, cos down, sin down).
    static void ViewPixel(const float* from, float down, const float* at, int* x, int* y)
    {
        const float v[3] = {at[0] - from[0], at[1] - from[1], at[2] - from[2]};
        const float s = std::sin(down), c = std::cos(down);
        const float depth = -s * v[1] + c * v[2];
        *x = int(std::lround(256.0f + 443.0f * v[0] / depth));
        *y = int(std::lround(224.0f - 517.0f * (c * v[1] + s * v[2]) / depth));
    }
    // The colour at which such a view sees a point in the frame drawn last.
    static void ViewColour(const float* from, float down, const float* at, uint8_t* rgba)
    {
        int x = 0, y = 0;
        ViewPixel(from, down, at, &x, &y);
        plGXReadEFB(x, y, 1, 1, rgba);
    }
    static CState* BodyState(const CPropBoss* boss)
    {
        return boss->m_pStateManager ? boss->m_pStateManager->CurrentState() : nullptr;
    }
    // The camera of the named camera node, or null.
    CCamera* CameraOf(const char* name) const
    {
        auto* node = Get<CWorldNodeCamera>(level, name);
        return node ? node->m_pCamera : nullptr;
    }
    // A blow of the amount at the point, from no source, with the collision record when given.
    static SDamage Blow(int amount, _TBCollision* record)
    {
        const float at[4] = {0.0f, 400.0f, 600.0f, 1.0f};
        const float none[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        SDamage blow = SDamage::Of(DAMAGEDBY_HIT, at, none);
        blow.m_amount = amount;
        blow.m_pCollision = record;
        return blow;
    }
    // Whether the game was asked for a checkpoint since the last look; the request is taken.
    bool TakeCheckpointRequest()
    {
        const bool asked = game->m_checkpointRequest == CHECKPOINT_SAVE;
        game->m_checkpointRequest = 0;
        return asked;
    }
    // The colour at which the arena's camera sees a point.
    static void Pixel(const float* at, uint8_t* rgba)
    {
        int x = 0, y = 0;
        RoadPixel(at, &x, &y);
        plGXReadEFB(x, y, 1, 1, rgba);
    }
    // The boss's collision mesh as built, by its name.
    static const _TBCollisionMesh* BossMesh(const char* name)
    {
        return reinterpret_cast<_TBCollisionMesh*>(
            bkFindResourceByCRC(BRESOURCETYPE_COLLISIONMESH, bkStringCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0));
    }
    // A fist (a sphere of radius 20) at the point against the collision mesh, in the mesh's space, the
    // triangles' surface words asked for: the first record, or false.
    // The rate the sound's voice plays at over its sample's own: its pitch factor; 0 without a voice.
    static float Pitch(const CFSoundResource* sound)
    {
        if (!sound || sound->fVoice < 0 || sound->fVoice >= BSOUND_MAX_CHANNELS)
            return 0.0f;
        const _TBSoundChannel& channel = bSoundChannel[sound->fVoice];
        if (channel.status != BCHANNEL_PLAYING || !channel.voice || !channel.sample || !channel.sample->frequency)
            return 0.0f;
        return float(channel.voice->ratio) * float(plAudioSampleRate()) / 65536.0f / float(channel.sample->frequency);
    }
    // Whether the sound plays: its sample on the channel it took, or its patch under its ID. A sound whose
    // package held no sample has no voice.
    static bool Sounding(const CFSoundResource* sound)
    {
        if (!sound || sound->fVoice < 0)
            return false;
        if (sound->fPatch)
            return sound->fVoice > 0 && bsGetSoundPatchIDStatus(unsigned(sound->fVoice)) != 0;
        return sound->fVoice < BSOUND_MAX_CHANNELS && bSoundChannel[sound->fVoice].status == BCHANNEL_PLAYING &&
               bSoundChannel[sound->fVoice].sample == sound->fSample;
    }
    static bool Touch(const _TBCollisionMesh* mesh, float x, float y, float z, _TBCollision* record)
    {
        _TBCollisionSphere fist = {{x, y, z, 1.0f}, 20.0f};
        const float still[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        _TBCollision records[8] = {};
        const int found = bcCollideSphereMesh(&fist, mesh, still, nullptr, fist.centre, 0x40, records, 8);
        if (found <= 0)
            return false;
        *record = records[0];
        return true;
    }

    CCameraManager* cameras = nullptr;
    CFCamera* view = nullptr;   // KeepView's
    CComponent_Hud* hud = nullptr;
    CProgressBar* bossBar = nullptr;
    CHudItem bossBarItem;
    std::string folder;
    int frame = 0;
    bool smallFrames = false;   // Run draws its frames small: for long runs checked by shots of their own
};
