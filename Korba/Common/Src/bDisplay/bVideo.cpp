// bdVideoPlayStream: the start of play, the THP and HVQM4 loops and the
// ending steps, with the quit buttons and pausing for disc errors.
#include "bDisplay/bVideo.h"

#include <cstring>

#include "Platform/plGraphics.h"
#include "Platform/plOS.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bDisplay/bHVQM4Player.h"
#include "bDisplay/bMovieFrame.h"
#include "bDisplay/bRenderState.h"
#include "bDisplay/bSubtitle.h"
#include "bDisplay/bTHPPlayer.h"
#include "bDisplay/bTexture.h"
#include "bInput/bInput.h"
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/heap/bHeap.h"

// Plays one movie from opening to teardown within a single call, with separate paths for THP and
// HVQM4 files. bVideoInfo points to the running movie's record and is null otherwise; pausing,
// continuing and the callback reports work through it. After the start, a loop draws or polls once
// per pass until the movie ends, a quit button or bStopVideo stops it, or the callback answers 0.
// Both paths then join in the same ending steps, which free the record before the end is reported.
TBVideoInfo* bVideoInfo;
int bGlobalVideoVolume = 255;
// A request from outside to end the movie. It is cleared when a movie starts and again when a loop
// acts on it, so it cannot stop the next one.
int bStopVideo;
// Must not exceed 8: it bounds the loops over quitButton and over the eight channels kept for each
// movie.
int noofQuitButtons = 8;
// A, B, X, Y, Z, Start, L, R.
int quitButton[8] = {231, 232, 239, 240, 241, 242, 235, 236};
TBVideoCallback videoUserCallback;
void* videoUserCallbackContext;

namespace {

// Without the terminator, so path arrays are one longer.
constexpr size_t BVIDEO_MAXPATH = 255;

// The state of one call, kept on its stack. The result starts as a normal end and is overwritten
// by whatever else stops the movie.
struct TBVideoPlay {
    TBVideoInfo& info;
    bool thp;
    // Null when quitting is turned off or the map could not be made; the buttons are then simply
    // ignored.
    _TBIChannelMap* quitMap = nullptr;
    _TBIInputChannel* quit[8] = {};
    int result = BVIDEORESULT_ENDED;
};

// A copy, so it can still be handed to the callback after the record is freed.
TBVideoStreamInfo bVideoStreamInfo(const TBVideoInfo& info) { return {info.width, info.height, info.reserved}; }

int bVideoReport(EBVideoReasonCode reason, void* params)
{
    // Needs a running movie: the record is used without a null test.
    TBVideoInfo& info = *bVideoInfo;
    // Without a callback the answer is 1, which the callers read as "carry on".
    return info.callback ? info.callback(reason, 0, params, info.context) : 1;
}

int bVideoReportStream(EBVideoReasonCode reason)
{
    TBVideoStreamInfo stream = bVideoStreamInfo(*bVideoInfo);
    return bVideoReport(reason, &stream);
}

void bVideoLogUnloadable(const char* given, const char* converted)
{
    bkPrintf("bdVideoPlayStream: Unable to load %s [as %s]\n", given, converted);
}

// The common tail of the fail path and the ending: the record's sound
// given back and the record freed.
void bVideoFreeRecord()
{
    // With both flags gone, bVideoPause and bVideoContinue do nothing while the sound is being
    // shut down.
    bVideoInfo->flags &= ~(BVIDEOPLAY_OPEN | BVIDEOPLAY_PAUSED);
    bVideoAudioQuit();
    bkHeapFree(bVideoInfo);
    bVideoInfo = nullptr;
}

void bVideoCloseHVQM4(TBVideoInfo& info)
{
    HVQM4PlayerObj* player = info.player;
    HVQM4PlayerClose(player);
    // The audio handler reads the pointer: cleared before the object goes.
    const int level = OSDisableInterrupts();
    info.player = nullptr;
    OSRestoreInterrupts(level);
    bkHeapFree(player);
    HVQM4PlayerRelease();
    HVQM4Shutdown();
}

// Gives back what the start took and returns 6; no END is reported.
int bVideoFail(TBVideoPlay& play, bool opened)
{
    TBVideoInfo& info = play.info;
    if (play.thp) {
        // Stopping and closing apply just to a movie that was opened, whereas the two steps after
        // this block undo the player's initialisation either way.
        if (opened) {
            // A failed prepare leaves its threads waiting: cancel them.
            THPPlayerStop();
            THPCancelThreads();
            THPPlayerClose();
        }
        THPPlayerQuit();
        // A null player here means that its allocation or HVQM4Init failed, and the start has
        // already cleaned up after that.
        freeTHPBuffers();
    } else if (info.player) {
        bVideoCloseHVQM4(info);
    }
    bVideoFreeRecord();
    return BVIDEORESULT_FAILED;
}

void bVideoMakeQuitMap(TBVideoPlay& play)
{
    if (play.info.flags & BVIDEOPLAY_NOQUIT)
        return;
    play.quitMap = biCreateMap(noofQuitButtons);
    if (!play.quitMap)
        return;
    for (int i = 0; i < noofQuitButtons; ++i) {
        play.quit[i] = biCreateChannel(play.quitMap, "Quit", BICHANNELTYPE_DIGITAL, BICHANNELFLAG_DEBOUNCE, 0, 0, 0);
        // A button whose channel cannot be made is passed over and the others still work.
        if (!play.quit[i])
            continue;
        biBindInput(play.quit[i], uint32_t(quitButton[i]) + BICODE_PAD01, 0);
        biForceDebounce(play.quit[i]);
    }
    // Takes the input for the movie alone unless the caller wants it shared; the ending steps
    // clear bExclusiveMap under the same condition.
    if (!(play.info.flags & BVIDEOPLAY_SHAREDINPUT))
        bExclusiveMap = play.quitMap;
}

bool bVideoQuitPressed(const TBVideoPlay& play)
{
    if (!play.quitMap)
        return false;
    for (int i = 0; i < noofQuitButtons; ++i)
        if (play.quit[i] && play.quit[i]->value)
            return true;
    return false;
}

void bVideoRestorePixelFormat()
{
    // Antialiased rendering on this hardware needs the 16-bit colour and depth format, so the mode
    // decides which one is put back.
    if (bDisplayInfo.renderMode.antiAlias)
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
}

// Opens, buffers and prepares a THP movie; false after the fail path's log.
bool bVideoStartTHP(TBVideoPlay& play, const char* given, const char* path, bool* opened, int* drawX, int* drawY,
                    uint32_t* retrace)
{
    TBVideoInfo& info = play.info;
    if (!THPPlayerOpen(path, 0)) {
        bVideoLogUnloadable(given, path);
        return false;
    }
    *opened = true;
    info.flags |= BVIDEOPLAY_OPEN;
    // Disc errors and the reset button are polled here and again after the prepare, the two steps
    // that read from the disc.
    bHandleDVDErrors(nullptr);
    bResetCheck(0);
    THPVideoInfo video{};
    THPAudioInfo audio{};
    THPPlayerGetVideoInfo(&video);
    THPPlayerGetAudioInfo(&audio);
    info.width = int(video.xSize);
    info.height = int(video.ySize);
    info.reserved = -1;
    // Centres the picture: a 512-pixel movie in a 640-pixel frame buffer starts at (640 - 512) >>
    // 1 = 64. A movie larger than the screen gets a negative start.
    const GXRenderModeObj& mode = bDisplayInfo.renderMode;
    *drawX = (int(mode.fbWidth) - info.width) >> 1;
    *drawY = (int(mode.efbHeight) - info.height) >> 1;
    // From here on a failure returns with opened already true, so bVideoFail also stops and closes
    // the player.
    if (!allocAndSetTHPBuffers()) {
        bkPrintf("bdVideoPlayStream: Unable to allocate working buffer\n");
        return false;
    }
    if (!THPPlayerPrepare(0, 0, 0)) {
        bkPrintf("bdVideoPlayStream: Preload failed\n");
        return false;
    }
    bHandleDVDErrors(nullptr);
    bResetCheck(0);
    THPPlayerPlay();
    *retrace = VIGetRetraceCount();
    return true;
}

void bVideoEndTHP()
{
    THPPlayerStop();
    THPPlayerClose();
}

void bVideoTHPLoop(TBVideoPlay& play, int drawX, int drawY, uint32_t retrace)
{
    TBVideoInfo& info = play.info;
    uint64_t previous = 0;
    bool first = true;
    for (;;) {
        // The alpha test setting is pushed for the movie picture alone and popped before the
        // callback or the subtitles draw.
        bdPushRenderState(BDRENDERSTATE_ALPHATEST, 1, 0);
        const int drawn = THPPlayerDrawCurrentFrame(&bDisplayInfo.renderMode, uint32_t(drawX), uint32_t(drawY),
                                                    uint32_t(info.width), uint32_t(info.height));
        bdPopRenderState(BDRENDERSTATE_ALPHATEST);
        THPPlayerDrawDone();
        if (info.callback) {
            TBVideoFrameInfo frame{};
            frame.width = info.width;
            frame.height = info.height;
            frame.reserved = info.reserved;
            // The answer is ignored here; only the poll at the end of the pass can stop the movie.
            bVideoReport(BVIDEOREASON_FRAMEDRAWN, &frame);
        }

        const uint64_t now = bkTimerRead();
        // The first pass measures from itself, so the subtitles receive 0 milliseconds and not the
        // whole timer value.
        if (first)
            previous = now;
        first = false;
        // The player has just drawn by its own means, so the remembered blend states may no longer
        // match the hardware. They are invalidated before the pushes below rely on them.
        bInvalidateRenderState(BDRENDERSTATE_BLENDMODE);
        bInvalidateRenderState(BDRENDERSTATE_ALPHABLEND);
        bdPushRenderState(BDRENDERSTATE_BLENDMODE, 0, 0);
        bdPushRenderState(BDRENDERSTATE_ALPHABLEND, 1, 0);
        bdPushRenderState(BDRENDERSTATE_TEXTUREENABLE, 1, 0);
        bdPushRenderState(BDRENDERSTATE_LIGHTING, 0, 0);
        // Unbinds stage 0 so that the subtitle pass does not start with a leftover texture.
        bdSetTexture(0, nullptr);
        bVideoUpdateSubtitles(bkTimerToMilliseconds(bkTimerDelta(previous, now)), nullptr);
        previous = now;
        bdPopRenderState(BDRENDERSTATE_BLENDMODE);
        bdPopRenderState(BDRENDERSTATE_ALPHABLEND);
        bdPopRenderState(BDRENDERSTATE_TEXTUREENABLE);
        bdPopRenderState(BDRENDERSTATE_LIGHTING);

        // If playback was held for a disc error while subtitles are on, the loop ends here, before
        // the flip, and the result stays BVIDEORESULT_ENDED.
        const int heldForDiscError = bHandleDVDErrors(nullptr);
        bResetCheck(0);
        if (heldForDiscError && bSubtitlesEnabled)
            break;

        // Waits until at least one retrace has passed since the last pass. With 100 stored it
        // waits for 101, but when the counter already shows 103 it goes straight on.
        while (VIGetRetraceCount() < retrace + 1)
            VIWaitForRetrace();
        // A draw result of -1 skips the flip, so the picture on screen stays.
        if (drawn != -1)
            bdFlip(0, 0, 0, 0, 0);
        bVideoRestorePixelFormat();
        // Read again after the flip, so any time spent there is not counted towards the next wait.
        retrace = VIGetRetraceCount();

        // Tested before the stop requests: a movie that finishes in the same pass as a button
        // press counts as ended, not quit.
        const uint8_t state = THPPlayerGetState();
        if (state == THP_STATE_PLAYED || state == THP_STATE_ERROR || plRunOver())
            break;
        if (bStopVideo) {
            play.result = BVIDEORESULT_QUIT;
            bStopVideo = 0;
            break;
        }
        // Input is advanced by a fixed sixtieth of a second per pass, whatever time the pass
        // really took.
        biReadDevices(1.0f / 60.0f);
        if (bVideoQuitPressed(play)) {
            play.result = BVIDEORESULT_QUIT;
            break;
        }
        if (info.callback && !bVideoReportStream(BVIDEOREASON_POLL)) {
            play.result = BVIDEORESULT_POLLSTOP;
            break;
        }
    }
    // Each way out of the loop is a break, so the player is stopped and closed here once for all
    // of them.
    bVideoEndTHP();
}

void bVideoHVQM4Loop(TBVideoPlay& play)
{
    TBVideoInfo& info = play.info;
    for (;;) {
        const uint32_t status = HVQM4PlayerStatus(info.player);
        // Both bits must be set together for this exit, and the result then remains a normal end.
        if ((status & 0x80000000u) && (status & 0x20000000u)) {
            HVQM4PlayerStop(info.player);
            break;
        }
        bHandleDVDErrors(nullptr);
        bResetCheck(0);
        if (bStopVideo) {
            play.result = BVIDEORESULT_QUIT;
            HVQM4PlayerStop(info.player);
            bStopVideo = 0;
            break;
        }
        // The player has already stopped, so this exit needs no stop call and does not change the
        // result.
        if (status == HVQM4_STATUS_STOPPED)
            break;
        biReadDevices(1.0f / 60.0f);
        if (bVideoQuitPressed(play)) {
            play.result = BVIDEORESULT_QUIT;
            HVQM4PlayerStop(info.player);
            break;
        }
        if (info.callback && !bVideoReportStream(BVIDEOREASON_POLL)) {
            play.result = BVIDEORESULT_POLLSTOP;
            HVQM4PlayerStop(info.player);
            break;
        }
        // Asks for one picture per pass and then waits for a retrace, which paces the loop.
        HVQM4PlayerDrawPicture();
        VIWaitForRetrace();
    }
}

// The HVQM4 set-up, loop and teardown; false when the player's buffer
// cannot be had (the movie then ends with result 6 after the ending steps).
bool bVideoPlayHVQM4(TBVideoPlay& play)
{
    TBVideoInfo& info = play.info;
    const bool toTexture = info.flags & BVIDEOPLAY_TOTEXTURE;
    // If this fails nothing has been taken yet, so there is nothing to tear down.
    if (toTexture && !bVideoTextureSetUp())
        return false;
    // Rounds up to whole 32-byte cache lines: 1000 becomes 1031 & ~31 = 1024.
    const uint32_t size = (HVQM4PlayerGetBufferSize(info.player) + 31) & ~31u;
    auto* buffer =
        static_cast<uint8_t*>(bkHeapCalloc(size, 0, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!buffer) {
        if (toTexture)
            bVideoTextureTearDown();
        return false;
    }
    // The buffer and both drawing hooks must be in place before play starts, as the player uses
    // them from then on.
    HVQM4PlayerSetBuffer(info.player, buffer);
    HVQM4PlayerSetBeforeDraw(bVideoBeforeDraw);
    HVQM4PlayerSetDoneDraw(bVideoDoneDraw);
    HVQM4PlayerPlay(info.player, toTexture ? 2 : 3);
    bVideoHVQM4Loop(play);
    // Covers the exits that did not stop the player themselves; it must not be running when its
    // buffer is freed in the next step.
    HVQM4PlayerStop(info.player);
    bkHeapFree(buffer);
    if (toTexture)
        bVideoTextureTearDown();
    return true;
}

// Copies the path with '\' turned into '/'; false when it is too long.
bool bVideoCopyPath(const char* given, char (&path)[BVIDEO_MAXPATH + 1])
{
    // A null path is refused, while an empty one is copied and left for the open to reject. 255
    // characters fit and 256 do not.
    const size_t length = given ? std::strlen(given) : 0;
    if (!given || length > BVIDEO_MAXPATH)
        return false;
    // Runs up to and including length, so the terminator is copied as well.
    for (size_t i = 0; i <= length; ++i)
        path[i] = given[i] == '\\' ? '/' : given[i];
    return true;
}

}   // namespace

int bdVideoPlayStream(char* pathGiven, unsigned int flags, TBVideoCallback callback, void* context,
                      unsigned int volume, int, void*)
{
    videoUserCallback = callback;
    videoUserCallbackContext = context;
    bStopVideo = 0;
    auto* record = static_cast<TBVideoInfo*>(
        bkHeapCalloc(sizeof(TBVideoInfo), 0, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    if (!record)
        return BVIDEORESULT_FAILED;
    bVideoInfo = record;
    // The open and paused bits are the player's own state, so a caller cannot switch them on from
    // outside.
    record->flags = flags & ~(BVIDEOPLAY_OPEN | BVIDEOPLAY_PAUSED);
    record->callback = callback;
    record->context = context;
    TBVideoPlay play{*record, (flags & BVIDEOPLAY_THP) != 0};
    TBVideoInfo& info = *record;

    if (!play.thp)
        InitYuv2Tpl();
    // Clamped while still unsigned: 300 becomes 255, and so does a negative number passed by
    // mistake, which arrives as a huge value.
    bGlobalVideoVolume = int(volume > 255 ? 255 : volume);
    // Cleans up by hand and not through bVideoFail, which would shut down sound and a player that
    // have not been started.
    if (!bVideoAudioInit()) {
        bkHeapFree(record);
        bVideoInfo = nullptr;
        return BVIDEORESULT_FAILED;
    }
    info.frameBuffers[0] = bDisplayInfo.frameBuffer[0];
    info.frameBuffers[1] = bDisplayInfo.frameBuffer[1];
    info.frameBuffers[2] = nullptr;

    if (play.thp) {
        THPPlayerInit(1);
    } else {
        info.player = static_cast<HVQM4PlayerObj*>(
            bkHeapCalloc(sizeof(HVQM4PlayerObj), 0, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
        // The player is freed and set to null at once, so that bVideoFail does not try to close
        // one that was never created.
        if (!info.player || HVQM4Init() != 0) {
            bkHeapFree(info.player);
            info.player = nullptr;
            HVQM4Shutdown();
            return bVideoFail(play, false);
        }
        // The second frame buffer may be missing, in which case the player is told to use one.
        HVQM4PlayerCreate(info.frameBuffers, info.frameBuffers[1] ? 2 : 1);
    }

    char path[BVIDEO_MAXPATH + 1];
    // Only for the log message, which needs a string even when the path is null.
    const char* given = pathGiven ? pathGiven : "";
    if (!bVideoCopyPath(pathGiven, path)) {
        bVideoLogUnloadable(given, "(too long)");
        return bVideoFail(play, false);
    }

    int drawX = 0, drawY = 0;
    uint32_t retrace = 0;
    if (play.thp) {
        bool opened = false;
        if (!bVideoStartTHP(play, given, path, &opened, &drawX, &drawY, &retrace))
            return bVideoFail(play, opened);
    } else {
        if (HVQM4PlayerOpen(path, info.player) != 0) {
            bVideoLogUnloadable(given, path);
            // The opened argument matters to THP alone; for HVQM4 the non-null player is what
            // makes bVideoFail close it.
            return bVideoFail(play, true);
        }
        info.width = HVQM4PlayerGetWidth(info.player);
        info.height = HVQM4PlayerGetHeight(info.player);
        info.reserved = -1;
        info.flags |= BVIDEOPLAY_OPEN;
    }
    if (info.flags & BVIDEOPLAY_VERBOSE)
        bkPrintf("bdVideoPlayStream:   Dimensions : %d x %d\n", info.width, info.height);
    // Made only after the movie has opened, so the failure paths above have no input map to
    // delete.
    bVideoMakeQuitMap(play);

    // A callback that answers 0 to the start refuses the movie. THP is already playing by now and
    // must be stopped and closed, while HVQM4 has not begun; the end is still reported in both
    // cases.
    bool refused = info.callback && !bVideoReportStream(BVIDEOREASON_START);
    if (refused) {
        play.result = BVIDEORESULT_REFUSED;
        if (play.thp)
            bVideoEndTHP();
    } else if (play.thp) {
        bVideoTHPLoop(play, drawX, drawY, retrace);
    } else if (!bVideoPlayHVQM4(play)) {
        play.result = BVIDEORESULT_FAILED;
    }

    // The ending steps.
    const bool reportEnd = play.result != BVIDEORESULT_FAILED;
    if (play.thp) {
        freeTHPBuffers();
        THPPlayerQuit();
    } else {
        bVideoCloseHVQM4(info);
    }
    // These copies are taken before the record is freed, since the end report needs them
    // afterwards.
    const TBVideoStreamInfo stream = bVideoStreamInfo(info);
    const TBVideoCallback userCallback = info.callback;
    void* userContext = info.context;
    bVideoFreeRecord();
    // The record is gone and bVideoInfo is null by now, so a callback that pauses or continues has
    // no effect.
    if (reportEnd && userCallback) {
        TBVideoStreamInfo end = stream;
        userCallback(BVIDEOREASON_END, 0, &end, userContext);
    }
    // Removed after the end report, so an exclusive quit map still holds the input while that
    // callback runs.
    if (play.quitMap) {
        biDeleteMap(play.quitMap);
        if (!(flags & BVIDEOPLAY_SHAREDINPUT))
            bExclusiveMap = nullptr;
    }
    return play.result;
}

void bVideoPause()
{
    TBVideoInfo* info = bVideoInfo;
    // Pausing applies to an open THP movie that is really playing; a second call, or one without a
    // movie, does nothing.
    if (!info || !(info->flags & BVIDEOPLAY_THP) || !(info->flags & BVIDEOPLAY_OPEN) ||
        (info->flags & BVIDEOPLAY_PAUSED) || THPPlayerGetState() != THP_STATE_PLAY)
        return;
    THPPlayerPause();
    info->flags |= BVIDEOPLAY_PAUSED;
}

void bVideoContinue()
{
    TBVideoInfo* info = bVideoInfo;
    // Only a pause made by bVideoPause is undone, because that is where the flag is set.
    if (!info || !(info->flags & BVIDEOPLAY_THP) || !(info->flags & BVIDEOPLAY_PAUSED))
        return;
    THPPlayerPlay();
    info->flags &= ~BVIDEOPLAY_PAUSED;
}
