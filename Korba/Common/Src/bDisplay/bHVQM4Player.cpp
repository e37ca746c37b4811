// The HVQM4 player: open, the buffer plan, play, stop and close, the decode
// thread with its lead and reference rules, the clock, the showing of the
// due picture and the sound taken by the audio interrupt.
#include "bDisplay/bHVQM4Player.h"

#include <algorithm>
#include <cstring>

#include "Platform/plAudio.h"
#include "Platform/plDisc.h"
#include "Platform/plVideo.h"
#include "bDisplay/bDisplay.h"
#include "bKernel/heap/bHeap.h"

// Plays a movie between three parties that share the player in PlayerObjPtr. The decode thread
// reads records, fills picture slots and writes the sound ring; HVQM4PlayerDrawPicture shows the
// slot whose frame the clock has reached; HVQM4PlayerAudioNextFrame mixes from the ring and, with
// sound on, drives the clock. The calls go in the order HVQM4Init, HVQM4PlayerCreate,
// HVQM4PlayerOpen, HVQM4PlayerGetBufferSize for the memory, HVQM4PlayerSetBuffer and
// HVQM4PlayerPlay. Showing a picture also ticks the decode thread, which rests between ticks when
// it has no room or no work.
HVQM4PlayerObj* PlayerObjPtr;
void** pFrameBufPtr;
int iFrameBufCnt;
int iCurrentFrameBuf;
int iInitializePlayer;
// Cleared by the thread as its last act, which is what HVQM4PlayerRelease waits for.
volatile int bDecodeThread;
void (*BeforeDraw)(void** frameBuffer);
void (*DrawDone)(void* frameBuffer, int shown);

namespace {

constexpr uint32_t HVQM4_READ_BUFFER = HVQM4_READ_BLOCK * HVQM4_READ_BLOCKS;
constexpr uint32_t HVQM4_DECODER_WORK = 64;   // the codec keeps no state between pictures

OSThread DecodeThread;
uint8_t DecodeStack[8192];

uint32_t Round32(uint64_t bytes) { return uint32_t((bytes + 31) & ~uint64_t(31)); }

// Gain as a fraction of 65536: entry 0 is 511, entry 63 is 32767 or about half, entry 127 is
// 65535.
constexpr uint16_t VolumeEntry(int i) { return uint16_t(512 * (i + 1) - 1); }

uint32_t HVQM4Word(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Full-size luma plus two quarter-size chroma planes: 640 by 480 takes 460800 bytes.
uint64_t PictureBytes(const HVQM4PlayerObj& p) { return uint64_t(p.width) * p.height * 3 / 2; }

// Timer ticks run at a quarter of the bus clock. At 162,000,000 Hz the divisor is 324, so
// 40,500,000 ticks give 1,000,000 microseconds.
int64_t Microseconds(int64_t ticks) { return ticks * 8 / (OS_BUS_CLOCK / 500000); }

// The playback clock's frame; it stands still while the movie is paused.
int ClockFrame(const HVQM4PlayerObj& p)
{
    const int64_t now = (p.status & HVQM4_STATUS_PAUSED) ? p.pauseTime : OSGetTime();
    int64_t time;
    // With sound, time is the audio already handed out plus what has passed since, as
    // HVQM4PlayerAudioNextFrame resets startTime with each block it mixes. At tag 32028, 128112
    // bytes are one second, which is frame 30 at 33333 microseconds a frame.
    if (p.mode & HVQM4_MODE_SOUND)
        time = p.audioBytes * 1000000 / (int64_t(p.header.rateTag) * 4) + Microseconds(now - p.startTime);
    else
        time = Microseconds(now - p.startTime);
    return int(time / int64_t(p.header.frameDuration));
}

bool Stopped(const HVQM4PlayerObj& p) { return p.status & HVQM4_STATUS_STOPPED; }

// The decode thread's waits rest in the layer until the main thread's next
// showing (once a retrace), a stop or a release.
OSMutex TickMutex;
OSCond TickCond;
bool TickMade;
uint32_t TickCount;

void Tick()
{
    OSLockMutex(&TickMutex);
    ++TickCount;
    OSSignalCond(&TickCond);
    OSUnlockMutex(&TickMutex);
}

void WaitAWhile()
{
    OSLockMutex(&TickMutex);
    // Taken under the mutex, so a tick cannot slip in between this and the wait; the loop ignores
    // wake-ups that came without a tick.
    const uint32_t seen = TickCount;
    while (TickCount == seen)
        OSWaitCond(&TickCond, &TickMutex);
    OSUnlockMutex(&TickMutex);
}

// OneDecode also returns 2 for the end of the movie; DECODE_NOSLOT never leaves it, since it
// retries there until a slot is free or the movie stops.
enum : int { DECODE_DONE = 0, DECODE_ERROR = 1, DECODE_NOSLOT = 2, DECODE_SKIPPED = 3 };

int VideoDecode(HVQM4PlayerObj& p, uint16_t format, uint32_t number, const uint8_t* data, uint32_t size)
{
    const bool started = !(p.status & HVQM4_STATUS_BUFFERING);
    int lead = 0, clock = 0;
    if (started) {
        // Average decoding time in whole frames, rounded down: 50000 microseconds at 33333 a frame
        // gives 1 and so a lead of 2.
        const uint32_t average = p.picturesTimed ? p.decodeMicroseconds / p.picturesTimed / p.header.frameDuration : 0;
        lead = 1 + int(average);
        clock = ClockFrame(p);
    }
    if (format != HVQM4_INTRA && format != HVQM4_FORWARD && format != HVQM4_BIDIRECTIONAL)
        return DECODE_ERROR;
    int freeIndex = -1;
    // A slot is free when empty, already shown, or holding a picture whose time has passed.
    for (int i = 0; i < 4 && freeIndex < 0; ++i)
        if (p.display[i]->state != 1 || p.display[i]->frame < clock)
            freeIndex = i;
    if (freeIndex < 0)
        return DECODE_NOSLOT;
    HVQM4Slot* slot = p.display[freeIndex];
    const int frame = p.frameBase + int(number);
    // An intra or forward picture becomes the new future reference, the old future becomes the
    // past and the old past joins the display slots. The swap is made even for a skipped picture:
    // its state of 0 then makes the pictures that depend on it skip too.
    if (format != HVQM4_BIDIRECTIONAL) {
        HVQM4Slot* oldPast = p.past;
        p.past = p.future;
        p.future = slot;
        p.display[freeIndex] = oldPast;
        slot->state = 0;
        // With clock 100 and lead 2, frame 101 would come too late and frame 102 is still decoded.
        if (clock + lead > frame || (format == HVQM4_FORWARD && p.past->state == 0))
            return DECODE_SKIPPED;
    } else if (p.past->state == 0 || p.future->state == 0 || clock + lead > frame) {
        return DECODE_SKIPPED;
    }
    if (HVQM4DecodePicture(p.header, data, size, slot->picture) != 0)
        return DECODE_ERROR;
    // The frame number goes in first, because state 1 makes the slot ready to show.
    slot->frame = frame;
    slot->state = 1;
    return DECODE_DONE;
}

// Free bytes of the audio ring (one kept empty to tell full from empty).
uint32_t RingFree(const HVQM4PlayerObj& p)
{
    const uint32_t size = uint32_t(p.ringEnd - p.ringStart);
    // Adding size keeps the difference positive after a wrap. Equal pointers mean empty, so of a
    // ring of 114688 bytes 114684 can be filled.
    const uint32_t used = uint32_t((p.ringWrite - p.ringRead + size) % size);
    return size - used - 4;
}

int AudioRecord(HVQM4PlayerObj& p, const uint8_t* data, uint32_t size)
{
    const uint32_t frames = HVQM4Word(data);
    const uint32_t bytes = frames * 4;
    while (RingFree(p) < bytes) {
        if (Stopped(p))
            return DECODE_DONE;
        WaitAWhile();
    }
    const uint32_t toEnd = uint32_t(p.ringEnd - p.ringWrite) / 4;
    // Splits a record at the end of the ring: 300 frames with room for 100 put 100 at the end and
    // 200 at the start.
    const uint32_t first = std::min(frames, toEnd);
    HVQM4ADPCMDecode(data + 4, first * 4, reinterpret_cast<int16_t*>(p.ringWrite), first);
    if (frames > first)
        HVQM4ADPCMDecode(data + 4 + first * 4, (frames - first) * 4, reinterpret_cast<int16_t*>(p.ringStart),
                         frames - first);
    uint8_t* write = p.ringWrite + uint64_t(bytes);
    if (write >= p.ringEnd)
        write -= p.ringEnd - p.ringStart;
    // Stored once, already wrapped and after the samples are in place, since the audio side reads
    // up to it.
    p.ringWrite = write;
    (void)size;
    ++p.audioConsumed;
    return DECODE_DONE;
}

int OneDecode(HVQM4PlayerObj& p)
{
    // A group ends when both kinds of record are used up. frameBase then moves on, so with 15
    // pictures a group, number 4 of the third group is frame 34.
    if (p.videoConsumed >= int(p.group.videoRecords) && p.audioConsumed >= int(p.group.audioRecords)) {
        p.frameBase += int(p.group.videoRecords);
        ++p.groupCount;
        if (p.groupCount >= int(p.header.groups))
            return 2;
        if (Stopped(p))
            return DECODE_DONE;
        uint8_t block[HVQM4_GROUP_SIZE];
        if (HVQM4Read2Buf(block, HVQM4_GROUP_SIZE) != int(HVQM4_GROUP_SIZE))
            return DECODE_ERROR;
        HVQM4ReadGroup(block, &p.group);
        p.videoConsumed = p.audioConsumed = 0;
    }
    uint8_t head[HVQM4_RECORD_SIZE];
    if (HVQM4Read2Buf(head, HVQM4_RECORD_SIZE) != int(HVQM4_RECORD_SIZE))
        return Stopped(p) ? DECODE_DONE : DECODE_ERROR;
    HVQM4ReadRecordHeader(head, &p.record);
    if (Stopped(p))
        return DECODE_DONE;
    const bool video = p.record.type == HVQM4_VIDEO;
    // The size has to be checked before the read, as each record buffer is only as long as the
    // header's largest record of its kind.
    if ((!video && p.record.type != HVQM4_AUDIO) || p.record.size < 4 ||
        p.record.size > (video ? p.header.maxVideoRecord : p.header.maxAudioRecord))
        return DECODE_ERROR;
    uint8_t* data = video ? p.videoRecord : p.audioRecord;
    if (HVQM4Read2Buf(data, long(p.record.size)) != int(p.record.size))
        return Stopped(p) ? DECODE_DONE : DECODE_ERROR;
    if (!HVQM4CheckRecord(p.header, p.group, p.record, data))
        return DECODE_ERROR;
    if (Stopped(p))
        return DECODE_DONE;
    if (!video)
        return AudioRecord(p, data, p.record.size);
    const int64_t start = OSGetTime();
    int result;
    // Tries again from the same record buffer; each try takes the clock anew, so a slot can also
    // free up by its picture going out of date.
    while ((result = VideoDecode(p, p.record.format, HVQM4Word(data), data + 4, p.record.size - 4)) == DECODE_NOSLOT) {
        if (Stopped(p))
            return DECODE_DONE;
        WaitAWhile();
    }
    if (result == DECODE_ERROR)
        return DECODE_ERROR;
    // Skipped pictures are left out of the average, which they would pull down.
    if (result == DECODE_DONE) {
        p.decodeMicroseconds += uint32_t(Microseconds(OSGetTime() - start));
        ++p.picturesTimed;
    }
    // Skipped pictures count too, or the group would never end.
    ++p.videoConsumed;
    return DECODE_DONE;
}

void* DecodeThreadFunc(void*)
{
    while (iInitializePlayer) {
        HVQM4PlayerObj* p = PlayerObjPtr;
        // A player paused by HVQM4PlayerDrawPicture has lost its playing bit, so decoding rests
        // here as well.
        if (!p || !(p->status & HVQM4_STATUS_PLAYING)) {
            WaitAWhile();
            continue;
        }
        // HVQM4PlayerStop waits until this drops, so it stays set for as long as the thread works
        // on the player.
        p->decodeBusy = 1;
        const int result = OneDecode(*p);
        if (result == DECODE_ERROR && !Stopped(*p)) {
            p->status = HVQM4_STATUS_STOPPED;
            PlayerObjPtr = nullptr;
        } else if (result == 2) {
            // Lets a movie too short to fill all slots leave buffering. The player then stays
            // current until the clock passes the last frame, so that pictures already decoded can
            // still be shown.
            p->decodedAll = 1;
            while (PlayerObjPtr == p && !Stopped(*p) &&
                   ((p->status & HVQM4_STATUS_BUFFERING) || ClockFrame(*p) < int(p->header.videoFrames)))
                WaitAWhile();
            if (PlayerObjPtr == p) {
                PlayerObjPtr = nullptr;
                HVQM4StopRead();
                p->status = HVQM4_STATUS_STOPPED;
            }
        }
        p->decodeBusy = 0;
    }
    bDecodeThread = 0;
    return nullptr;
}

void NextFrameBuffer()
{
    if (iFrameBufCnt > 0)
        iCurrentFrameBuf = (iCurrentFrameBuf + 1) % iFrameBufCnt;
}

void Resume(HVQM4PlayerObj& p)
{
    p.status = HVQM4_STATUS_PLAYING;
    // Moves the start by the length of the pause, so the clock goes on from the frame it stood at.
    p.startTime += OSGetTime() - p.pauseTime;
}

// The pictures are studio range (luma 16 to 235, colour differences 16 to
// 240 about 128), the frame buffer full range: each sample is stretched as
// it is written.
constexpr int RoundedRatio(int n, int d) { return n >= 0 ? (n + d / 2) / d : -((d / 2 - n) / d); }
constexpr uint8_t Clamp8(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
struct FullRangeTables {
    uint8_t luma[256], chroma[256];
};
constexpr FullRangeTables MakeFullRange()
{
    FullRangeTables t{};
    for (int i = 0; i < 256; ++i) {
        // Luma 16 becomes 0, 126 becomes 128 and 235 becomes 255. Chroma 240 works out at 128 +
        // 128 = 256, so the clamp is needed even inside the studio range.
        t.luma[i] = Clamp8(RoundedRatio((i - 16) * 255, 219));
        t.chroma[i] = Clamp8(128 + RoundedRatio((i - 128) * 255, 224));
    }
    return t;
}
constexpr FullRangeTables FullRange = MakeFullRange();

// Writes the picture into a frame buffer of Y0, U, Y1, V words at the
// centring offsets, clipped to the frame.
void Yuv4112yuv(const HVQM4PlayerObj& p, const uint8_t* picture, uint8_t* frameBuffer)
{
    const int frameWidth = bDisplayInfo.renderMode.fbWidth, frameHeight = bDisplayInfo.renderMode.xfbHeight;
    const int w = p.width, h = p.height;
    const uint8_t* u = picture + w * h;
    const uint8_t* v = u + (w / 2) * (h / 2);
    // Two neighbouring pixels share one U and V, so the picture starts on an even column: offset 5
    // becomes 4.
    const int left = p.offsetX & ~1;
    for (int y = 0; y < h; ++y) {
        const int row = p.offsetY + y;
        if (row < 0 || row >= frameHeight)
            continue;
        for (int x = 0; x < w; x += 2) {
            const int column = left + x;
            if (column < 0 || column + 1 >= frameWidth)
                continue;
            uint8_t* word = frameBuffer + (size_t(row) * frameWidth + column) * 2;
            // One chroma sample covers 2 by 2 pixels: for x 6, y 5 and width 640 it is 2 * 320 + 3
            // = 643.
            const size_t chroma = size_t(y / 2) * (w / 2) + x / 2;
            word[0] = FullRange.luma[picture[y * w + x]];
            word[1] = FullRange.chroma[u[chroma]];
            word[2] = FullRange.luma[picture[y * w + x + 1]];
            word[3] = FullRange.chroma[v[chroma]];
        }
    }
}

}   // namespace

const uint16_t VOLUME_TABLE[128] = {
#define HVQM4_V8(i) VolumeEntry(i), VolumeEntry(i + 1), VolumeEntry(i + 2), VolumeEntry(i + 3), \
                    VolumeEntry(i + 4), VolumeEntry(i + 5), VolumeEntry(i + 6), VolumeEntry(i + 7)
    HVQM4_V8(0),  HVQM4_V8(8),  HVQM4_V8(16), HVQM4_V8(24), HVQM4_V8(32),  HVQM4_V8(40),  HVQM4_V8(48),  HVQM4_V8(56),
    HVQM4_V8(64), HVQM4_V8(72), HVQM4_V8(80), HVQM4_V8(88), HVQM4_V8(96), HVQM4_V8(104), HVQM4_V8(112), HVQM4_V8(120),
#undef HVQM4_V8
};

int HVQM4Init()
{
    if (!ReadBuffer)
        ReadBuffer = static_cast<uint8_t*>(
            bkHeapAlloc(HVQM4_READ_BUFFER, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_DISPLAY));
    return ReadBuffer ? 0 : 1;
}

void HVQM4Shutdown()
{
    bkHeapFree(ReadBuffer);
    ReadBuffer = nullptr;
}

int HVQM4PlayerCreate(void** frameBuffers, int count)
{
    pFrameBufPtr = frameBuffers;
    iFrameBufCnt = count;
    iCurrentFrameBuf = 0;
    forcedKill = 0;
    PlayerObjPtr = nullptr;
    if (!TickMade) {
        OSInitMutex(&TickMutex);
        OSInitCond(&TickCond);
        TickMade = true;
    }
    if (!iInitializePlayer) {
        iInitializePlayer = 1;
        // Set before the thread exists, so a release right after this still waits for it.
        bDecodeThread = 1;
        // The stack is passed by its upper end, as it grows down; 31 is the lowest priority, so
        // decoding gives way to other threads.
        if (!OSCreateThread(&DecodeThread, DecodeThreadFunc, nullptr, DecodeStack + sizeof DecodeStack,
                            sizeof DecodeStack, 31, OS_THREAD_ATTR_DETACH)) {
            iInitializePlayer = 0;
            bDecodeThread = 0;
            return 1;
        }
        OSResumeThread(&DecodeThread);
    }
    return 0;
}

void HVQM4PlayerRelease()
{
    iInitializePlayer = 0;
    pFrameBufPtr = nullptr;
    iFrameBufCnt = 0;
    while (bDecodeThread) {
        // A resting thread looks at iInitializePlayer only after a tick.
        Tick();
        bkSleep(0, 1);
        VIWaitForRetrace();
    }
}

int HVQM4PlayerOpen(char* path, HVQM4PlayerObj* player)
{
    if (!player || !path || !ReadBuffer)
        return 1;
    std::memset(player, 0, sizeof *player);
    if (!HVQM4CreateReadThread(path))
        return 1;
    if (HVQM4WaitStatus(HVQM4_READ_READING) == HVQM4_READ_CLOSED)
        return 1;
    HVQM4PlayerObj& p = *player;
    uint8_t header[HVQM4_HEADER_SIZE];
    if (HVQM4Read2Buf(header, HVQM4_HEADER_SIZE) != int(HVQM4_HEADER_SIZE) || !HVQM4ReadHeader(header, &p.header))
        return 1;
    if (!HVQM4CheckHeader(p.header, plAudioSampleRate())) {
        HVQM4StopRead();
        return 1;
    }
    p.audioRate = p.header.rateTag == HVQM4_RATE_NONE ? 255 : p.header.rateTag == HVQM4_RATE_48K ? 1 : 0;
    p.seqObj = HVQM4_DECODER_WORK;
    p.width = int16_t(p.header.width);
    p.height = int16_t(p.header.height);
    // Negative when the movie is wider than the screen; Yuv4112yuv clips what falls outside.
    p.offsetX = int16_t((bDisplayInfo.width - p.width) / 2);
    p.offsetY = int16_t((bDisplayInfo.height - p.height) / 2);
    // Two slots serve as references and four wait for display; VideoDecode swaps the pointers
    // between these roles and copies no picture.
    p.past = &p.slots[0];
    p.future = &p.slots[1];
    for (int i = 0; i < 4; ++i)
        p.display[i] = &p.slots[2 + i];
    return 0;
}

unsigned int HVQM4PlayerGetBufferSize(HVQM4PlayerObj* player)
{
    if (!player)
        return 0;
    const HVQM4PlayerObj& p = *player;
    // The parts and their rounding have to match HVQM4PlayerSetBuffer. 0 is returned for a total
    // that would not fit 32 bits.
    const uint64_t total = uint64_t(Round32(p.seqObj)) + Round32(p.header.maxVideoRecord) +
                           Round32(p.header.maxAudioRecord) + HVQM4AudioRingSize(p.header) +
                           HVQM4_SLOTS * uint64_t(Round32(PictureBytes(p)));
    return total > 0xFFFFFFE0u ? 0 : unsigned(total);
}

int HVQM4PlayerSetBuffer(HVQM4PlayerObj* player, unsigned char* buffer)
{
    if (!player || !buffer)
        return 1;
    HVQM4PlayerObj& p = *player;
    uint8_t* at = buffer;
    p.decoderWork = at;
    at += Round32(p.seqObj);
    p.videoRecord = at;
    at += Round32(p.header.maxVideoRecord);
    p.audioRecord = at;
    at += Round32(p.header.maxAudioRecord);
    const uint32_t ring = HVQM4AudioRingSize(p.header);
    std::memset(at, 0, ring);
    p.ringStart = p.ringRead = p.ringWrite = at;
    p.ringEnd = at + ring;
    at += ring;
    for (HVQM4ADPCMChannel& channel : p.adpcm)
        channel = {nullptr, reinterpret_cast<int16_t*>(p.ringStart), reinterpret_cast<int16_t*>(p.ringStart),
                   reinterpret_cast<int16_t*>(p.ringEnd)};
    for (HVQM4Slot& slot : p.slots) {
        slot = {at, 0, 0};
        at += Round32(PictureBytes(p));
    }
    return 0;
}

int HVQM4PlayerGetWidth(HVQM4PlayerObj* player) { return player ? player->width : 0; }
int HVQM4PlayerGetHeight(HVQM4PlayerObj* player) { return player ? player->height : 0; }

int HVQM4PlayerPlay(HVQM4PlayerObj* player, unsigned char mode)
{
    if (!player || !player->ringStart)
        return 1;
    HVQM4PlayerObj& p = *player;
    if (p.status & HVQM4_STATUS_PAUSED) {
        Resume(p);
        return 0;
    }
    if (p.status & HVQM4_STATUS_PLAYING)
        return 0;
    p.mode = mode;
    forcedKill = 0;
    // After a stop, reading starts again at the top of the file, so the header is passed over; a
    // newly opened movie is already behind it.
    if (Stopped(p) && HVQM4Read2Buf(nullptr, HVQM4_HEADER_SIZE) != int(HVQM4_HEADER_SIZE))
        return 1;
    uint8_t block[HVQM4_GROUP_SIZE];
    if (HVQM4Read2Buf(block, HVQM4_GROUP_SIZE) != int(HVQM4_GROUP_SIZE))
        return 1;
    HVQM4ReadGroup(block, &p.group);
    // Without a rate tag the audio clock would divide by 0.
    if (p.header.rateTag == HVQM4_RATE_NONE)
        p.mode &= uint8_t(~HVQM4_MODE_SOUND);
    p.groupCount = p.frameBase = 0;
    p.videoConsumed = p.audioConsumed = 0;
    p.picturesTimed = p.decodeMicroseconds = 0;
    p.startTime = p.pauseTime = p.audioBytes = 0;
    p.clockFrame = 0;
    p.decodedAll = 0;
    p.ringRead = p.ringWrite = p.ringStart;
    for (HVQM4Slot& slot : p.slots)
        slot.state = 0;
    p.status = HVQM4_STATUS_PLAYING | HVQM4_STATUS_BUFFERING;
    // Last, as the decode thread picks the player up from here.
    PlayerObjPtr = player;
    return 0;
}

int HVQM4PlayerStop(HVQM4PlayerObj* player)
{
    if (!player)
        return 1;
    HVQM4PlayerObj& p = *player;
    if (PlayerObjPtr == player)
        PlayerObjPtr = nullptr;
    p.status = HVQM4_STATUS_STOPPED;
    // Consumers waiting for a block give up at once.
    forcedKill = 1;
    HVQM4WakeReaders();
    // The decoder lets go within a few retraces (every wait of its gives up on
    // a stop); the buffer it decodes into is freed after this returns, so
    // stop waits for it however long it takes.
    while (p.decodeBusy) {
        Tick();
        VIWaitForRetrace();
    }
    if (!ReadErr && Status != HVQM4_READ_CLOSED)
        HVQM4StopRead();
    else
        HVQM4SendErr();
    // Slots and ring are reset only now that the decoder is out of them.
    for (HVQM4Slot& slot : p.slots)
        slot.state = 0;
    p.ringRead = p.ringWrite = p.ringStart;
    p.groupCount = p.frameBase = p.videoConsumed = p.audioConsumed = 0;
    p.startTime = p.pauseTime = p.audioBytes = 0;
    p.clockFrame = 0;
    return 0;
}

int HVQM4PlayerClose(HVQM4PlayerObj* player)
{
    if (!player)
        return 1;
    HVQM4CloseRead();
    HVQM4WaitStatus(HVQM4_READ_CLOSED);
    if (PlayerObjPtr == player)
        PlayerObjPtr = nullptr;
    // Clears ringStart as well, so HVQM4PlayerPlay refuses until the player is opened and given
    // its buffer again.
    std::memset(player, 0, sizeof *player);
    return 0;
}

uint32_t HVQM4PlayerStatus(HVQM4PlayerObj* player)
{
    if (!player)
        return HVQM4_STATUS_NOPLAYER;
    const HVQM4PlayerObj& p = *player;
    // The first match wins: a stop hides a read error, and both hide the drive's state, which
    // comes back with the top bit set.
    if (Stopped(p))
        return HVQM4_STATUS_STOPPED;
    if (ReadErr)
        return HVQM4_STATUS_READERROR;
    const int drive = HVQM4ErrStatus();
    if (drive != DVD_STATE_END && drive != DVD_STATE_IGNORED && drive != DVD_STATE_BUSY)
        return uint32_t(drive) | 0x80000000u;
    if (p.status & HVQM4_STATUS_PAUSED)
        return p.status & (HVQM4_STATUS_PAUSED | HVQM4_STATUS_DISCPAUSE);
    return (p.status & HVQM4_STATUS_PLAYING) ? 1 : 0;
}

void HVQM4PlayerDrawPicture()
{
    void* frameBuffer = pFrameBufPtr && iFrameBufCnt > 0 ? pFrameBufPtr[iCurrentFrameBuf] : nullptr;
    int shown = 0;
    HVQM4PlayerObj* player = PlayerObjPtr;
    if (iInitializePlayer && player) {
        HVQM4PlayerObj& p = *player;
        const int drive = DVDGetDriveStatus();
        if (drive == DVD_STATE_COVER_OPEN && !(p.status & HVQM4_STATUS_DISCPAUSE) && !(p.mode & HVQM4_MODE_SOUND)) {
            if (p.status & HVQM4_STATUS_PLAYING) {
                p.status = HVQM4_STATUS_PAUSED;
                p.pauseTime = OSGetTime();
            }
            p.status |= HVQM4_STATUS_DISCPAUSE;
        }
        // HVQM4PlayerStatus gives exactly this value once no read error or drive state comes
        // before the pause, so the movie then resumes by itself.
        if ((p.status & HVQM4_STATUS_DISCPAUSE) &&
            (HVQM4PlayerStatus(player) == (HVQM4_STATUS_PAUSED | HVQM4_STATUS_DISCPAUSE) ||
             drive == DVD_STATE_COVER_CLOSED))
            Resume(p);
    }
    if (iInitializePlayer && BeforeDraw)
        BeforeDraw(&frameBuffer);
    if (iInitializePlayer && player && (player->status & HVQM4_STATUS_PLAYING)) {
        HVQM4PlayerObj& p = *player;
        bool showing = true;
        if (p.status & HVQM4_STATUS_BUFFERING) {
            // Showing starts when all slots hold a picture or the whole file is decoded; the clock
            // runs from that moment.
            const bool full = std::all_of(p.slots, p.slots + HVQM4_SLOTS, [](const HVQM4Slot& s) { return s.state == 1; });
            showing = full || p.decodedAll;
            if (showing) {
                p.startTime = OSGetTime();
                p.audioBytes = 0;
                p.status = HVQM4_STATUS_PLAYING;
            }
        }
        if (showing) {
            p.clockFrame = ClockFrame(p);
            for (HVQM4Slot& slot : p.slots) {
                // Only the exact frame is shown. A picture whose turn was missed stays at state 1
                // until VideoDecode takes its slot back.
                if (slot.state != 1 || slot.frame != p.clockFrame)
                    continue;
                if ((p.mode & HVQM4_MODE_FRAMEBUFFER) && frameBuffer) {
                    Yuv4112yuv(p, slot.picture, static_cast<uint8_t*>(frameBuffer));
                    // The video hardware reads main memory, so the written words must leave the
                    // data cache.
                    DCFlushRange(frameBuffer, uint32_t(bDisplayInfo.renderMode.fbWidth) *
                                                  bDisplayInfo.renderMode.xfbHeight * 2);
                }
                if (p.donePictureDecode)
                    p.donePictureDecode(slot.picture, static_cast<unsigned long>(slot.frame));
                // 2 frees the slot for display but still counts as decoded when the picture is a
                // reference; only 0 does not.
                slot.state = 2;
                shown = 1;
            }
            if (p.dispPicture)
                p.dispPicture(static_cast<unsigned long>(p.clockFrame));
        }
    }
    if (DrawDone)
        DrawDone(frameBuffer, shown);
    NextFrameBuffer();
    if (TickMade)
        Tick();
}

void HVQM4PlayerAudioNextFrame(HVQM4PlayerObj* player, unsigned short* out, unsigned long bytes, unsigned char volume)
{
    if (!player || player != PlayerObjPtr)
        return;
    HVQM4PlayerObj& p = *player;
    if (!(p.status & HVQM4_STATUS_PLAYING) || (p.status & HVQM4_STATUS_BUFFERING) || !(p.mode & HVQM4_MODE_SOUND))
        return;
    const uint32_t size = uint32_t(p.ringEnd - p.ringStart);
    const uint32_t ahead = uint32_t((p.ringWrite - p.ringRead + size) % size);
    // An unwrapped ring holding less than the request waits for more; a wrapped one gives what it
    // has.
    if (ahead == 0 || (p.ringRead < p.ringWrite && (ahead < bytes || (p.status & HVQM4_STATUS_PAUSED))))
        return;
    const uint32_t n = uint32_t(std::min<unsigned long>(bytes, ahead)) / 2;
    const uint32_t gain = VOLUME_TABLE[volume % 128];
    auto* samples = reinterpret_cast<int16_t*>(out);
    auto* from = reinterpret_cast<int16_t*>(p.ringRead);
    auto* ringStart = reinterpret_cast<int16_t*>(p.ringStart);
    auto* ringEnd = reinterpret_cast<int16_t*>(p.ringEnd);
    for (uint32_t i = 0; i < n; ++i) {
        // Added to what out already holds. Volume 63 has gain 32767, so a sample of 10000 adds
        // 4999; the product fits an int even at full gain.
        const int mixed = samples[i] + ((int(*from) * int(gain)) >> 16);
        samples[i] = int16_t(std::clamp(mixed, -32768, 32767));
        if (++from == ringEnd)
            from = ringStart;
    }
    p.audioBytes += int64_t(n) * 2;
    p.startTime = OSGetTime();
    // Stored after the mixing, because it hands the space back to the decode thread.
    p.ringRead = reinterpret_cast<uint8_t*>(from);
}

// Kept in the player, which HVQM4PlayerOpen and HVQM4PlayerClose clear, so it has to be set after
// opening.
void HVQM4PlayerSetDonePictureDecode(HVQM4PlayerObj* player, void (*callback)(unsigned char*, unsigned long))
{
    if (player)
        player->donePictureDecode = callback;
}
void HVQM4PlayerSetDispPicture(HVQM4PlayerObj* player, void (*callback)(unsigned long))
{
    if (player)
        player->dispPicture = callback;
}
void HVQM4PlayerSetBeforeDraw(void (*callback)(void**)) { BeforeDraw = callback; }
void HVQM4PlayerSetDoneDraw(void (*callback)(void*, int)) { DrawDone = callback; }
