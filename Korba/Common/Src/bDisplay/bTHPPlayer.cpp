// The THP player's control: start-up, open, prepare, play, pause, stop,
// close, volume and the information calls.
#include "bDisplay/bTHPPlayer.h"

#include <cstring>

#include "Platform/plAudio.h"
#include "Platform/plGraphics.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/bDataReader.h"
#include "bKernel/bFile.h"

// Runs one movie at a time through the shared ActivePlayer. THPPlayerInit hooks the audio DMA,
// THPPlayerOpen checks the file's layout, and THPPlayerPrepare starts the threads and, once a
// first picture is decoded, installs PlayControl as the retrace handler. After that, play and
// pause only change state and counters, while THPPlayerStop takes the handler and threads down
// again. The order is init, open, prepare, play, stop, close; a call made in the wrong state is
// refused or does nothing.
THPPlayer ActivePlayer;
int16_t SoundBuffer[2][THP_MIX_FRAMES * 2];
int SoundBufferIndex;
const int16_t* LastAudioBuffer;
const int16_t* CurAudioBuffer;
int AudioSystem;
void (*OldAIDCallback)();
void (*OldVIPostCallback)(uint32_t);
int Initialized;
uint8_t WorkBuffer[64];
int First;

namespace {

// Reads `length` bytes at `offset` of the movie into WorkBuffer; whether all came.
bool THPReadWork(int32_t offset, int32_t length)
{
    // WorkBuffer is shared by all header and table reads, so each call overwrites the bytes of the
    // one before, and length must not exceed its 64 bytes.
    return DVDReadPrio(&ActivePlayer.fileInfo->fileInfo, WorkBuffer, length, offset, 2) == length;
}

int THPRefuseOpen()
{
    bkCloseFile(ActivePlayer.fileInfo);
    ActivePlayer.fileInfo = nullptr;
    return 0;
}

// Undoes the GX_PF_RGB8_Z24 format that THPGXYuv2RgbSetup selects. Antialiased rendering works
// only with the 16-bit format, hence the choice.
void THPRestorePixelFormat()
{
    if (bDisplayInfo.renderMode.antiAlias)
        GXSetPixelFmt(GX_PF_RGB565_Z16, GX_ZC_LINEAR);
    else
        GXSetPixelFmt(GX_PF_RGBA6_Z24, GX_ZC_LINEAR);
}

}   // namespace

int THPPlayerInit(int audioSystem)
{
    // This also clears the buffer pointers in ActivePlayer, so the caller has to supply its
    // buffers after this call.
    std::memset(&ActivePlayer, 0, sizeof ActivePlayer);
    if (!bEnableLockedCache)
        LCEnable();
    THPInitUsedQueue();
    // Interrupts stay off until the handler and the state belonging to it are both in place, so
    // that no audio interrupt finds them half set.
    const int level = OSDisableInterrupts();
    AudioSystem = audioSystem;
    SoundBufferIndex = 0;
    LastAudioBuffer = CurAudioBuffer = nullptr;
    OldAIDCallback = AIRegisterDMACallback(THPAudioMixCallback);
    // Modes 1 and 2 run in front of an earlier handler. If there was none, the registration is
    // taken back and the start refused.
    if (!OldAIDCallback && audioSystem != 0) {
        AIRegisterDMACallback(nullptr);
        OSRestoreInterrupts(level);
        return 0;
    }
    OSRestoreInterrupts(level);
    if (audioSystem == 0) {
        std::memset(SoundBuffer, 0, sizeof SoundBuffer);
        // The DMA reads main memory, not the CPU cache, so the zeros must be written back before
        // it starts. One half is 160 frames x 2 channels x 2 bytes = 640 bytes.
        DCFlushRange(SoundBuffer, sizeof SoundBuffer);
        AIInitDMA(SoundBuffer[0], sizeof SoundBuffer[0]);
        AIStartDMA();
    }
    Initialized = 1;
    return 1;
}

void THPPlayerQuit()
{
    if (!bEnableLockedCache)
        LCDisable();
    if (OldAIDCallback) {
        const int level = OSDisableInterrupts();
        AIRegisterDMACallback(OldAIDCallback);
        OSRestoreInterrupts(level);
        OldAIDCallback = nullptr;
    }
    Initialized = 0;
    THPRestorePixelFormat();
}

int THPPlayerOpen(const char* path, int)
{
    THPPlayer& p = ActivePlayer;
    if (!Initialized || p.open)
        return 0;
    std::memset(&p.videoInfo, 0, sizeof p.videoInfo);
    std::memset(&p.audioInfo, 0, sizeof p.audioInfo);
    if (!bkOpenFileReadOnly(path, &p.fileInfo) || !p.fileInfo) {
        p.fileInfo = nullptr;
        return 0;
    }
    const uint32_t fileSize = bFileLength(p.fileInfo);
    if (!THPReadWork(0, THP_HEADER_READ) || !THPReadHeader(WorkBuffer, &p.header) ||
        !THPCheckHeader(p.header, fileSize))
        return THPRefuseOpen();
    // The layout is gathered in a local and copied to the player only after every record has
    // passed.
    THPFileInfo info{};
    if (!THPReadWork(int32_t(p.header.compInfoDataOffsets), THP_RECORD_READ) || !THPReadComponents(WorkBuffer, &info))
        return THPRefuseOpen();
    // Skips the component count (4 bytes) and the table of component kinds; the records follow
    // back to back, each as long as THPReadRecord reports.
    uint32_t at = p.header.compInfoDataOffsets + 4 + THP_MAX_COMPONENTS;
    for (uint32_t i = 0; i < info.numComponents; ++i) {
        uint32_t recordSize = 0;
        if (!bDataRangeInside(fileSize, at, 1, THP_RECORD_READ) || !THPReadWork(int32_t(at), THP_RECORD_READ) ||
            !THPReadRecord(WorkBuffer, i, &info, &recordSize))
            return THPRefuseOpen();
        at += recordSize;
    }
    p.numComponents = info.numComponents;
    std::memcpy(p.frameComp, info.frameComp, sizeof p.frameComp);
    p.videoInfo = info.video;
    p.audioInfo = info.audio;
    p.audioExist = info.hasAudio;
    p.playFlag = 0;
    p.rampCount = 0;
    p.open = 1;
    p.curVolume = p.targetVolume = 127.0f;
    p.state = p.internalState = THP_STATE_STOP;
    return 1;
}

// A prepared, playing or paused movie must be stopped first, because the reader thread reads
// through the handle closed here.
int THPPlayerClose()
{
    THPPlayer& p = ActivePlayer;
    if (!p.open || p.state != THP_STATE_STOP)
        return 0;
    p.open = 0;
    bkCloseFile(p.fileInfo);
    p.fileInfo = nullptr;
    return 1;
}

int THPPlayerPrepare(int frame, uint8_t flags, int track)
{
    THPPlayer& p = ActivePlayer;
    if (!p.open || p.state != THP_STATE_STOP || frame < 0 || uint32_t(frame) >= p.header.numFrames ||
        (p.audioExist && (track < 0 || uint32_t(track) >= p.audioInfo.sndNumTracks)))
        return 0;
    if (frame == 0) {
        p.initOffset = int32_t(p.header.movieDataOffsets);
        p.initReadSize = int32_t(p.header.firstFrameSize);
    } else {
        // Entries n - 1 and n: where frame n begins and where the next one does.
        if (p.header.offsetDataOffsets == 0 ||
            !THPReadWork(int32_t(p.header.offsetDataOffsets + 4 * uint32_t(frame - 1)), 8))
            return 0;
        // The entries are big-endian and count from the start of the movie data. For frame 5,
        // entries 4 and 5 are read; if they hold 1000 and 1800, the frame starts 1000 bytes into
        // the data and is 800 bytes long.
        const uint32_t from = uint32_t(WorkBuffer[0]) << 24 | WorkBuffer[1] << 16 | WorkBuffer[2] << 8 | WorkBuffer[3];
        const uint32_t to = uint32_t(WorkBuffer[4]) << 24 | WorkBuffer[5] << 16 | WorkBuffer[6] << 8 | WorkBuffer[7];
        // Refuses an empty or backward range, an end past the movie data, and a frame too large
        // for a read buffer. The first test also keeps the subtraction from wrapping.
        if (to <= from || to > p.header.movieDataSize || to - from > p.header.bufSize)
            return 0;
        p.initOffset = int32_t(p.header.movieDataOffsets + from);
        p.initReadSize = int32_t(to - from);
    }
    // The threads read these fields as soon as they run, so they are set before THPStartThreads.
    p.initReadFrame = frame;
    p.curAudioTrack = track;
    p.playFlag = flags & THP_PLAY_LOOP;
    p.videoDecodeCount = 0;
    THPCreateThreads();
    THPStartThreads();
    // Blocks until the reader or the video decoder reports on the first frame.
    if (!PopPrepareReady())
        return 0;
    p.curAudioNumber = 0;
    p.state = THP_STATE_PREPARE;
    p.internalState = THP_STATE_STOP;
    p.dispTextureSet = nullptr;
    p.playAudioBuffer = nullptr;
    p.curVideoNumber = 0;
    // Installed last, so the first retrace finds the display fields already reset. THPPlayerStop
    // puts the saved handler back.
    OldVIPostCallback = VISetPostRetraceCallback(PlayControl);
    return 1;
}

int THPPlayerPlay()
{
    THPPlayer& p = ActivePlayer;
    if (!p.open || (p.state != THP_STATE_PREPARE && p.state != THP_STATE_PAUSE))
        return 0;
    p.state = THP_STATE_PLAY;
    p.retraceCount = -1;
    p.prevCount = p.curCount = 0;
    return 1;
}

void THPPlayerPause()
{
    THPPlayer& p = ActivePlayer;
    if (p.open && p.state == THP_STATE_PLAY)
        p.state = p.internalState = THP_STATE_PAUSE;
}

void THPPlayerStop()
{
    THPPlayer& p = ActivePlayer;
    if (!p.open || p.state == THP_STATE_STOP)
        return;
    // The state changes and the retrace handler goes before the threads do, so PlayControl no
    // longer runs while they are being cancelled.
    p.state = p.internalState = THP_STATE_STOP;
    VISetPostRetraceCallback(OldVIPostCallback);
    THPCancelThreads();
    // THPCreateThreads rebuilds the free queue with every texture set but leaves the used queue
    // alone. A set left here would then be in both after the next prepare.
    while (PopUsedTextureSet()) {
    }
    p.videoError = 0;
    p.rampCount = 0;
    p.dvdError = 0;
    // A volume ramp cut short by the stop ends at its target.
    p.curVolume = p.targetVolume;
}

uint8_t THPPlayerGetState() { return ActivePlayer.state; }

int THPPlayerGetVideoInfo(THPVideoInfo* info)
{
    if (!ActivePlayer.open)
        return 0;
    *info = ActivePlayer.videoInfo;
    return 1;
}

int THPPlayerGetAudioInfo(THPAudioInfo* info)
{
    if (!ActivePlayer.open)
        return 0;
    *info = ActivePlayer.audioInfo;
    return 1;
}

int THPPlayerSetVolume(int volume, int time)
{
    THPPlayer& p = ActivePlayer;
    if (!p.open || !p.audioExist)
        return 0;
    volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    time = time < 0 ? 0 : time > 60000 ? 60000 : time;
    const int level = OSDisableInterrupts();
    p.targetVolume = float(volume);
    if (time) {
        // The ramp is counted in samples: 500 ms at 48000 Hz gives 500 x 48 = 24000 steps, so
        // going from 127 to 0 changes the volume by about -0.0053 a step. The longest, 60000 x 48
        // = 2880000, fits the counter.
        p.rampCount = time * (plAudioSampleRate() == 48000 ? 48 : 32);
        p.deltaVolume = (p.targetVolume - p.curVolume) / float(p.rampCount);
    } else {
        p.rampCount = 0;
        p.curVolume = p.targetVolume;
    }
    OSRestoreInterrupts(level);
    return 1;
}

void THPPlayerDrawDone()
{
    // The GPU may still be reading the replaced pictures. Their sets go back to the decoder, which
    // overwrites them, only after this wait.
    GXDrawDone();
    if (!Initialized)
        return;
    while (THPTextureSet* set = PopUsedTextureSet())
        PushFreeTextureSet(set);
}

int THPPlayerDisplayedFrame()
{
    const THPPlayer& p = ActivePlayer;
    if (!p.open || p.state == THP_STATE_STOP || !p.dispTextureSet)
        return -1;
    // Frame numbers count from the prepared frame and run on through loops. In a 100-frame movie
    // prepared at 95, number 7 gives (7 + 95) % 100 = 2.
    return int((uint32_t(p.dispTextureSet->frameNumber) + uint32_t(p.initReadFrame)) % p.header.numFrames);
}
