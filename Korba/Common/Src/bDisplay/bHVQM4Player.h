// The HVQM4 player: streams an HVQM4 movie (bHVQM4File.h) from the disc and
// shows its pictures on the retrace whose clock frame they carry.
//
// Data flow: the read thread streams the whole file through three 512 KB
// blocks of ReadBuffer; the decode thread pulls records out of that stream
// (HVQM4Read2Buf), decodes pictures into six slots (dropping those it cannot
// finish before they are due) and sound into the audio ring; once per
// retrace the main thread (HVQM4PlayerDrawPicture) shows the decoded slot
// whose number is the clock frame, written into the frame buffer or handed
// to the front end's callbacks; the audio interrupt takes sound out of the
// ring (HVQM4PlayerAudioNextFrame). The clock is the sound played when the
// movie has sound and sound is on, else the system timer.
#pragma once
#include <cstdint>

#include "Platform/plOS.h"
#include "bDisplay/bHVQM4File.h"

constexpr int HVQM4_SLOTS = 6;
constexpr uint32_t HVQM4_READ_BLOCK = 524288;
constexpr uint32_t HVQM4_READ_BLOCKS = 3;

// Status byte bits.
enum : uint8_t {
    HVQM4_STATUS_PLAYING = 1,
    HVQM4_STATUS_PAUSED = 2,
    HVQM4_STATUS_STOPPED = 4,
    HVQM4_STATUS_BUFFERING = 8,
    HVQM4_STATUS_DISCPAUSE = 16,
};
// Mode bits of HVQM4PlayerPlay.
enum : uint8_t { HVQM4_MODE_FRAMEBUFFER = 1, HVQM4_MODE_SOUND = 2 };
constexpr uint32_t HVQM4_STATUS_NOPLAYER = 0xC0000000u;
constexpr uint32_t HVQM4_STATUS_READERROR = 0xA0000000u;

struct HVQM4Slot {
    uint8_t* picture;
    int frame;
    uint8_t state;   // 0 empty, 1 decoded and waiting, 2 shown
};

struct HVQM4ADPCMChannel {
    const uint8_t* in;
    int16_t* out;
    int16_t *ringStart, *ringEnd;
};

struct HVQM4PlayerObj {
    HVQM4Header header;
    HVQM4Group group;
    HVQM4Record record;
    uint32_t seqObj;              // the decoder's sequence: the codec's work size
    HVQM4ADPCMChannel adpcm[2];
    HVQM4Slot slots[HVQM4_SLOTS];
    HVQM4Slot* past;
    HVQM4Slot* future;
    HVQM4Slot* display[4];
    uint8_t *ringStart, *ringRead, *ringEnd, *ringWrite;
    uint8_t* videoRecord;
    uint8_t* audioRecord;
    uint8_t* decoderWork;
    int groupCount, frameBase;
    uint32_t picturesTimed, decodeMicroseconds;
    int videoConsumed, audioConsumed;
    int64_t startTime, pauseTime;
    int64_t audioBytes;
    int clockFrame;
    int16_t offsetY, offsetX;
    int16_t width, height;
    void (*donePictureDecode)(unsigned char* picture, unsigned long frame);
    void (*doneAudioDecode)();
    void (*dispPicture)(unsigned long frame);
    uint8_t status, mode, decodeBusy, audioRate;
    uint8_t decodedAll;   // every record decoded: a movie of fewer than six pictures starts anyway
};

// The read layer.
struct HVQM4ReadBlock {
    uint8_t* buffer;
    uint32_t capacity;
    uint32_t offset, end;
    uint8_t state;   // 0 free, 1 reading, 2 filled, 3 being consumed
};
enum : int { HVQM4_READ_READING = 0, HVQM4_READ_STOPPING = 1, HVQM4_READ_CLOSING = 2, HVQM4_READ_CLOSED = 3 };
extern uint8_t* ReadBuffer;
extern HVQM4ReadBlock ReadObj[HVQM4_READ_BLOCKS];
extern uint32_t ReadOffset;
extern uint32_t ReadFileSize;
extern volatile int Status;
extern volatile int ReadErr;
extern int forcedKill;
struct _TBFileHandleType;
extern _TBFileHandleType* pfileInfo;   // the open movie, or null

// Starts the read thread on `path`; 0 when it cannot be made.
int HVQM4CreateReadThread(const char* path);
// Copies the next `bytes` of the stream (skips them with a null destination);
// the count, or -1 on a read error or a stop.
int HVQM4Read2Buf(void* destination, long bytes);
// Reading starts again from the file's start (waits for the thread).
void HVQM4StopRead();
// Waits until the read layer's Status is `status` or closed; the one reached.
int HVQM4WaitStatus(int status);
// Asks the thread to close the file and end.
void HVQM4CloseRead();
// Tells waiting consumers that a read failed.
void HVQM4SendErr();
// Wakes consumers waiting for a block (so they can see a stop).
void HVQM4WakeReaders();
// Runs the disc-error and reset checks; the read layer's Status.
int HVQM4GetStatus();
// -1 after a read error, 9 with no file open, else the drive's status.
int HVQM4ErrStatus();
int IsDecodeThread();

// The player's globals.
extern HVQM4PlayerObj* PlayerObjPtr;
extern void** pFrameBufPtr;
extern int iFrameBufCnt;
extern int iCurrentFrameBuf;
extern int iInitializePlayer;
extern volatile int bDecodeThread;
extern void (*BeforeDraw)(void** frameBuffer);
extern void (*DrawDone)(void* frameBuffer, int shown);
extern const uint16_t VOLUME_TABLE[128];

// Allocates ReadBuffer; 0, or 1 when it cannot be had.
int HVQM4Init();
void HVQM4Shutdown();
// Records the frame buffers; starts the decode thread the first time after a release.
int HVQM4PlayerCreate(void** frameBuffers, int count);
// Ends the decode thread (waiting for it).
void HVQM4PlayerRelease();
// Starts the read thread on `path` (under the disc's root) and checks the
// header; 0, or 1 (the read thread still runs: close it).
int HVQM4PlayerOpen(char* path, HVQM4PlayerObj* player);
unsigned int HVQM4PlayerGetBufferSize(HVQM4PlayerObj* player);
int HVQM4PlayerSetBuffer(HVQM4PlayerObj* player, unsigned char* buffer);
int HVQM4PlayerGetWidth(HVQM4PlayerObj* player);
int HVQM4PlayerGetHeight(HVQM4PlayerObj* player);
int HVQM4PlayerPlay(HVQM4PlayerObj* player, unsigned char mode);
int HVQM4PlayerStop(HVQM4PlayerObj* player);
int HVQM4PlayerClose(HVQM4PlayerObj* player);
// The status word (see the front end's loop).
uint32_t HVQM4PlayerStatus(HVQM4PlayerObj* player);
// Shows the picture due on this retrace (main thread, once per retrace).
void HVQM4PlayerDrawPicture();
// Adds `bytes` of movie sound at `volume` into `out` (audio interrupt).
void HVQM4PlayerAudioNextFrame(HVQM4PlayerObj* player, unsigned short* out, unsigned long bytes, unsigned char volume);
void HVQM4PlayerSetDonePictureDecode(HVQM4PlayerObj* player, void (*callback)(unsigned char*, unsigned long));
void HVQM4PlayerSetDispPicture(HVQM4PlayerObj* player, void (*callback)(unsigned long));
void HVQM4PlayerSetBeforeDraw(void (*callback)(void**));
void HVQM4PlayerSetDoneDraw(void (*callback)(void*, int));
