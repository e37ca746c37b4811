/*
 * Plays a full-screen movie in the middle of the game and puts the game back afterwards. PlayVideo
 * holds control throughout: it shuts down portal effects and music, can give up the level's
 * sectors, plays the stream, reopens the display, then restores what it stopped. While it waits on
 * sectors it drives input, the level and the package handler itself. Subtitles are set up
 * separately by StartSubtitles, and their text comes through SubtitleCallback from the overlay
 * mode's string table.
 */
#include "Framework/Movies.h"

#include <cstdio>
#include <cstring>

#include "Audio/CMusicManager.h"
#include "Effects/CPortalEffect.h"
#include "Framework/Modes/CGameMode_World.h"
#include "Framework/Modes/CMode_Game.h"
#include "Framework/Modes/CMode_Overlays.h"
#include "Framework/Overlays/COverlaySet.h"
#include "Framework/Util/UtilString.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bRenderState.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bResource.h"
#include "bKernel/bString.h"
#include "bKernel/bStringTable.h"
#include "feCore/CFPackageHandler.h"
#include "feCore/CFResource.h"
#include "feCore/CFSystem.h"

// Counts calls, not movies shown: a null or overlong name is counted too.
int g_videosPlayed = 0;
std::string g_lastVideo;

namespace {

constexpr unsigned int VIDEO_FLAGS = 0x240;   // THP, and a bit the front end does not read
constexpr unsigned int VIDEO_VOLUME = 255;

// A black flip of the movie's own frames.
void VideoFlip() { bdFlip(0, 0, 0, 127, 1); }

// Gives the level's sectors up and waits, frame by frame, until they have
// gone. A package that another mode still holds stays: once no unload is
// under way there is nothing more to wait for.
void UnloadSectorsForVideo(CGameMode_World* level)
{
    level->UnloadAllSectors();
    // Both tests are needed: the first ends the wait on success, the second stops it hanging on a
    // package that will not go.
    while (!level->SectorsUnloaded() && (fePackageHandler->fFlags & FPACKAGEHANDLER_UNLOADS)) {
        biReadDevices(CFSystem::deltaTDebugSeconds);
        level->Update();
        fePackageHandler->fUpdate();
        VideoFlip();
    }
}

// Asks for the level's sectors again and waits, showing the loading text,
// until the level has them.
void ReloadSectorsAfterVideo(CGameMode_World* level)
{
    CMode_Game* game = CMode_Game::Get();
    level->LoadAllNeededSectors();
    if (game)
        game->SetLoadingTextVisible(1);
    // Unloads and loads only advance through these updates, so the level and the package handler
    // must both run on each pass or the state would never change.
    while (level->GetState() == FWORLDSTATE_WAITINGFORGLOBALPACKAGE) {
        biReadDevices(CFSystem::deltaTDebugSeconds);
        level->Update();
        fePackageHandler->fUpdate();
        if (COverlayManager* overlays = CMode_Overlays::m_pOverlayManager) {
            overlays->Update();
            bdBeginScene();
            overlays->Draw();
            bdEndScene();
        }
        VideoFlip();
        feSystem->fUpdate();
    }
    if (game)
        game->SetLoadingTextVisible(0);
}

// The movie's path with ".thp" appended; false when it does not fit.
bool VideoPath(char (&path)[VIDEO_PATH_SIZE], const char* name)
{
    char host[VIDEO_PATH_SIZE];
    UtilCreateHostPath(host, sizeof host, name);
    const int length = std::snprintf(path, sizeof path, "%s.thp", host);
    // snprintf returns the length it wanted, so a cut path is caught here. Four characters of
    // extension and the terminator leave room for a host path of at most VIDEO_PATH_SIZE - 5
    // characters.
    return std::strlen(name) < sizeof host && length >= 0 && length < int(sizeof path);
}

}   // namespace

// There is no early return: even when nothing plays, sectors, music, portal effects and subtitles
// go through the closing steps. The unnamed third argument is ignored.
void PlayVideo(const char* name, bool skippable, bool, int unloadSectors, int reloadSectors)
{
    g_videosPlayed++;
    g_lastVideo = name ? name : "";
    bkPrintf("PlayVideo %s\n", g_lastVideo.c_str());

    CPortalEffect::GlobalShutdown();
    CMusicManager* music = GameMusicManager();
    // Read before the stream is stopped, so the same music can be started again at the end; 0
    // means there is none to restart.
    const unsigned int musicCRC = music ? music->GetCurrentCRC() : 0;
    if (music)
        music->StopStream(0.0f, 0);

    CGameMode_World* level = unloadSectors ? CGameMode_World::Current() : nullptr;
    bool unloadedHere = false;
    // A level whose sectors were already given up is left alone, and unloadedHere stays false so
    // that it is not reloaded below either.
    if (level && !(level->m_levelFlags & LEVELFLAG_SECTORSGIVENUP)) {
        UnloadSectorsForVideo(level);
        unloadedHere = true;
    }

    char path[VIDEO_PATH_SIZE];
    if (!name) {
        // Nothing to play.
    } else if (!VideoPath(path, name)) {
        bkPrintf("PlayVideo: the movie name '%.40s...' is too long\n", name);
    } else {
        // A skippable movie gets plain 0x240; otherwise BVIDEOPLAY_NOQUIT is added.
        const int result = bdVideoPlayStream(path, VIDEO_FLAGS | (skippable ? 0u : BVIDEOPLAY_NOQUIT),
                                             VideoActions_VideoCallBack, nullptr, VIDEO_VOLUME, 0, nullptr);
        // The game goes on whatever the result; the log keeps it.
        bkPrintf("PlayVideo %s: result %d\n", g_lastVideo.c_str(), result);
        // A movie that was never opened has not touched the display.
        if (result != BVIDEORESULT_FAILED)
            ReopenDisplayAfterVideo();
    }

    // Only sectors this call unloaded are reloaded. With reloadSectors 0 they stay out, and
    // bringing them back is left to other code.
    if (unloadedHere && reloadSectors)
        ReloadSectorsAfterVideo(level);
    else if (level && !unloadedHere)
        WriteFakeDeadBeefMarkers();

    if (music && musicCRC)
        music->PlayStream(musicCRC, FSTREAMPLAY_FADEIN, 2, 1.0f, 1.0f);
    CPortalEffect::GlobalInit();
    bdVideoCloseSubtitles();
}

int VideoActions_VideoCallBack(EBVideoReasonCode, int, void*, void*) { return 1; }

void ReopenDisplayAfterVideo()
{
    int width = 0, height = 0, colourBits = 0, depthBits = 0;
    // The size and depths are read while the display is still open, because the reopening below
    // needs the same values.
    bdGetDisplayInfo(&width, &height, &colourBits, &depthBits);
    VideoFlip();
    VideoFlip();
    bdCloseDisplay();
    VideoFlip();
    VideoFlip();
    bdOpenDisplay(width, height, colourBits, depthBits, feSystem ? feSystem->fDisplayFlags : 0);
    VideoFlip();
    VideoFlip();
}

void StartSubtitles(const char* name)
{
    bkPrintf("StartSubtitles %s\n", name ? name : "");
    CMode_Game* game = CMode_Game::Get();
    if (!name || !game || !game->m_subtitlesEnabled)
        return;
    // The name is hashed in lower case, so its capitals do not matter.
    auto* subtitles = reinterpret_cast<_TBSubtitle*>(
        bkFindResourceByCRC(BRESOURCETYPE_SUBTITLE, bkStringLwrCRC(name, 0), 0, BRESOURCEGROUP_ANY, 0));
    auto* font = CMode_Overlays::m_pMainFont ? static_cast<_TBFont*>(CMode_Overlays::m_pMainFont->fResource) : nullptr;
    if (!subtitles || !bdVideoInitSubtitles(subtitles, font, SubtitleCallback, nullptr))
        return;
    int width = 0, height = 0;
    bdGetDisplayInfo(&width, &height, nullptr, nullptr);
    bdVideoSetSubtitlesColour(200, 200, 200, 127, 1);
    // The box is centred on x = 0. At 640 by 480 it starts at -275, -120 and is 550 wide and 80
    // high.
    bdVideoSetSubtitlesRect(-0.4296875f * float(width), -0.25f * float(height), 0.859375f * float(width),
                            float(height) / 6.0f, 0, 0, 0, 32);
}

// For a line that is due, swaps in the string table's text for its key; a missing table, key or
// entry returns 0 before any render state is touched. Every other reason just sets the blending.
int SubtitleCallback(EBSubtitleReasonCode reason, _TBSubtitleParams* params, void*)
{
    if (reason == BSUBTITLEREASON_DUE) {
        CFStringTableResource* strings = CMode_Overlays::m_pStringTable;
        _TBStringTableString* entry =
            strings && params && params->key ? strings->FindStringTableEntry(params->key, 0) : nullptr;
        if (!entry)
            return 0;
        params->text = entry->text;
    }
    bdSetRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
    bdSetRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
    return 1;
}
