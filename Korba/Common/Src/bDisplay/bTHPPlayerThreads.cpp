// The THP player's reader, audio decoder and video decoder threads and the
// queues between them.
#include <algorithm>

#include "bDisplay/bMovieCodec.h"
#include "bDisplay/bTHPPlayer.h"
#include "bKernel/bFile.h"

namespace {

// Moves each frame through a chain of threads by passing buffer pointers from queue to queue. The
// reader fills a free read buffer; with sound, the audio decoder takes it first and hands it on
// through ReadedBufferQueue2, otherwise the video decoder takes it straight from
// ReadedBufferQueue. The video decoder then returns it to the reader. A thread that finds its free
// queue empty blocks, which limits how far decoding runs ahead of the display. THPCreateThreads
// must come before THPStartThreads, and PopPrepareReady then collects the result for the first
// frame.
OSThread ReadThread, AudioDecodeThread, VideoDecodeThread;
uint8_t ReadStack[4096], AudioStack[4096], VideoStack[4096];
// Nonzero while the thread exists; starting and cancelling skip a thread whose flag is 0, such as
// the audio decoder of a silent movie.
int ReadThreadCreated, AudioThreadCreated, VideoThreadCreated;

OSMessageQueue FreeReadBufferQueue, ReadedBufferQueue, ReadedBufferQueue2;
OSMessageQueue FreeTextureSetQueue, DecodedTextureSetQueue, UsedTextureSetQueue;
OSMessageQueue FreeAudioBufferQueue, DecodedAudioBufferQueue, PrepareReadyQueue;
// Each buffer queue has as many slots as there are buffers of its kind. As a buffer sits in one
// queue at a time, a send finds room, including the sends that do not wait.
OSMessage FreeReadBufferSlots[THP_READ_BUFFERS], ReadedBufferSlots[THP_READ_BUFFERS],
    ReadedBuffer2Slots[THP_READ_BUFFERS];
OSMessage FreeTextureSetSlots[THP_TEXTURE_SETS], DecodedTextureSetSlots[THP_TEXTURE_SETS],
    UsedTextureSetSlots[THP_TEXTURE_SETS];
OSMessage FreeAudioBufferSlots[THP_AUDIO_BUFFERS], DecodedAudioBufferSlots[THP_AUDIO_BUFFERS];
// One slot is enough, since a prepare gets one answer: the reader reports only a failed first
// read, and in that case no frame reaches the video decoder.
OSMessage PrepareReadySlot[1];

// Gives null when the queue is empty and the flags say not to wait.
template <class T> T* Pop(OSMessageQueue* queue, int flags)
{
    OSMessage message = nullptr;
    return OSReceiveMessage(queue, &message, flags) ? static_cast<T*>(message) : nullptr;
}

THPReadBuffer* PopFreeReadBuffer() { return Pop<THPReadBuffer>(&FreeReadBufferQueue, OS_MESSAGE_BLOCK); }
THPReadBuffer* PopReadedBuffer() { return Pop<THPReadBuffer>(&ReadedBufferQueue, OS_MESSAGE_BLOCK); }
void PushReadedBuffer(THPReadBuffer* b) { OSSendMessage(&ReadedBufferQueue, b, OS_MESSAGE_BLOCK); }
THPReadBuffer* PopReadedBuffer2() { return Pop<THPReadBuffer>(&ReadedBufferQueue2, OS_MESSAGE_BLOCK); }
void PushReadedBuffer2(THPReadBuffer* b) { OSSendMessage(&ReadedBufferQueue2, b, OS_MESSAGE_BLOCK); }
THPTextureSet* PopFreeTextureSet() { return Pop<THPTextureSet>(&FreeTextureSetQueue, OS_MESSAGE_BLOCK); }
void PushDecodedTextureSet(THPTextureSet* s) { OSSendMessage(&DecodedTextureSetQueue, s, OS_MESSAGE_BLOCK); }
THPAudioBuffer* PopFreeAudioBuffer() { return Pop<THPAudioBuffer>(&FreeAudioBufferQueue, OS_MESSAGE_BLOCK); }
void PushDecodedAudioBuffer(THPAudioBuffer* b) { OSSendMessage(&DecodedAudioBufferQueue, b, OS_MESSAGE_BLOCK); }
void PushPrepareReady(int ready)
{
    OSSendMessage(&PrepareReadyQueue, reinterpret_cast<OSMessage>(intptr_t(ready)), OS_MESSAGE_BLOCK);
}

// A thread that failed waits here until it is cancelled.
[[noreturn]] void SuspendSelf()
{
    // The loop keeps a resumed thread from returning into the code that failed.
    for (;;) {
        OSSuspendThread(OSGetCurrentThread());
        OSYieldThread();
    }
}

uint32_t BigWord(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The movie's layout as the frame checks take it.
THPFileInfo PlayerFileInfo()
{
    const THPPlayer& p = ActivePlayer;
    THPFileInfo info{p.header, p.numComponents, {}, p.videoInfo, p.audioInfo, p.audioExist};
    std::copy(p.frameComp, p.frameComp + THP_MAX_COMPONENTS, info.frameComp);
    return info;
}

// With interrupts off, no handler can change the count between its read and its write.
void AddToDecodeCount(int n)
{
    const int level = OSDisableInterrupts();
    ActivePlayer.videoDecodeCount += n;
    OSRestoreInterrupts(level);
}

void* Reader(void*)
{
    THPPlayer& p = ActivePlayer;
    int32_t offset = p.initOffset, size = p.initReadSize;
    // i is the frame's number counted from the prepared frame. It does not restart when the movie
    // loops.
    for (int32_t i = 0;; ++i) {
        THPReadBuffer* buffer = PopFreeReadBuffer();
        const int32_t got = DVDReadPrio(&p.fileInfo->fileInfo, buffer->ptr, size, offset, 2);
        // A short read, or a next frame larger than a read buffer, is a read error.
        const uint32_t next = got == size && size >= 4 ? BigWord(buffer->ptr) : 0;
        if (got != size || next == 0 || next > p.header.bufSize) {
            p.dvdError = -1;
            // THPPlayerPrepare waits only for the first frame, so a later read error is left in
            // dvdError alone.
            if (i == 0)
                PushPrepareReady(0);
            SuspendSelf();
        }
        buffer->frameNumber = i;
        buffer->size = uint32_t(size);
        PushReadedBuffer(buffer);
        offset += size;
        size = int32_t(next);
        // In a 100-frame movie prepared at frame 95, i = 4 gives 99, the last frame.
        if (uint32_t(i + p.initReadFrame) % p.header.numFrames == p.header.numFrames - 1) {
            if (!(p.playFlag & THP_PLAY_LOOP))
                SuspendSelf();
            // Only the offset goes back. The size still comes from the last frame's first word,
            // which in a looping movie must therefore give the size of frame 0.
            offset = int32_t(p.header.movieDataOffsets);
        }
    }
}

void AudioDecode(THPReadBuffer* read)
{
    THPPlayer& p = ActivePlayer;
    THPAudioBuffer* audio = PopFreeAudioBuffer();
    const THPFileInfo info = PlayerFileInfo();
    THPFrame frame;
    // A frame that cannot be split still yields an audio buffer, with no samples in it, so one
    // buffer goes out for each frame read.
    audio->validSample = 0;
    if (!THPSplitFrame(read->ptr, read->size, info, &frame))
        p.videoError = BMOVIECODEC_TRUNCATED;
    else
        for (uint32_t c = 0; c < p.numComponents; ++c)
            if (p.frameComp[c] == THP_AUDIO_COMP) {
                audio->validSample = THPAudioDecode(frame.data[c], frame.size[c], uint32_t(p.curAudioTrack),
                                                    p.audioInfo.sndNumTracks, audio->buffer, p.header.audioMaxSamples);
                // Only the first audio component is decoded; the track is picked inside it.
                break;
            }
    audio->curPtr = audio->buffer;
    PushDecodedAudioBuffer(audio);
}

void* AudioDecoder(void*)
{
    for (;;) {
        THPReadBuffer* buffer = PopReadedBuffer();
        AudioDecode(buffer);
        // The picture lies in the same read buffer as the sound, so the buffer goes on to the
        // video decoder rather than back to the reader.
        PushReadedBuffer2(buffer);
    }
}

void VideoDecode(THPReadBuffer* read)
{
    THPPlayer& p = ActivePlayer;
    // Blocks while all three sets are decoded, on show or waiting for THPPlayerDrawDone.
    THPTextureSet* set = PopFreeTextureSet();
    const THPFileInfo info = PlayerFileInfo();
    THPFrame frame;
    int error = THPSplitFrame(read->ptr, read->size, info, &frame) ? 0 : int(BMOVIECODEC_TRUNCATED);
    for (uint32_t c = 0; !error && c < p.numComponents; ++c)
        if (p.frameComp[c] == THP_VIDEO_COMP)
            error = THPVideoDecode(frame.data[c], frame.size[c], p.videoInfo, set->ytexture, set->utexture,
                                   set->vtexture);
    if (error) {
        p.videoError = error;
        // First is still set only while THPPlayerPrepare waits for its answer; a later error is
        // recorded in videoError alone.
        if (First) {
            PushPrepareReady(0);
            First = 0;
        }
        // The thread keeps its texture set and read buffer and decodes nothing more until the
        // player is stopped and prepared again.
        SuspendSelf();
    }
    // The number has to be set before the push, which gives the set away.
    set->frameNumber = read->frameNumber;
    PushDecodedTextureSet(set);
    AddToDecodeCount(1);
    // Reported after the push, so a picture is already queued when THPPlayerPrepare goes on.
    if (First) {
        PushPrepareReady(1);
        First = 0;
    }
}

void* VideoDecoder(void*)
{
    THPPlayer& p = ActivePlayer;
    for (;;) {
        if (p.audioExist) {
            // Behind the display: drop frames until caught up, but decode the
            // last frame of a movie that does not loop.
            while (p.videoDecodeCount < 0) {
                THPReadBuffer* buffer = PopReadedBuffer2();
                // A dropped frame counts as decoded. From -2, two drops bring the count to 0 and
                // the next frame is decoded normally.
                AddToDecodeCount(1);
                const bool last = uint32_t(buffer->frameNumber + p.initReadFrame) == p.header.numFrames - 1;
                if (last && !(p.playFlag & THP_PLAY_LOOP))
                    VideoDecode(buffer);
                PushFreeReadBuffer(buffer);
            }
        }
        THPReadBuffer* buffer = p.audioExist ? PopReadedBuffer2() : PopReadedBuffer();
        VideoDecode(buffer);
        PushFreeReadBuffer(buffer);
    }
}

}   // namespace

void PushFreeReadBuffer(THPReadBuffer* b) { OSSendMessage(&FreeReadBufferQueue, b, OS_MESSAGE_BLOCK); }
// This and the other sends and receives that do not wait can be used from an interrupt handler,
// which must not block.
void PushFreeTextureSet(THPTextureSet* s) { OSSendMessage(&FreeTextureSetQueue, s, OS_MESSAGE_NOBLOCK); }
void PushFreeAudioBuffer(THPAudioBuffer* b) { OSSendMessage(&FreeAudioBufferQueue, b, OS_MESSAGE_NOBLOCK); }
// An interrupt handler has to pass 0 for wait and be ready for null.
THPTextureSet* PopDecodedTextureSet(int wait)
{
    return Pop<THPTextureSet>(&DecodedTextureSetQueue, wait ? OS_MESSAGE_BLOCK : OS_MESSAGE_NOBLOCK);
}
// Null on an empty queue is what ends the draining loops in THPPlayerStop and THPPlayerDrawDone.
THPTextureSet* PopUsedTextureSet() { return Pop<THPTextureSet>(&UsedTextureSetQueue, OS_MESSAGE_NOBLOCK); }
void PushUsedTextureSet(THPTextureSet* s) { OSSendMessage(&UsedTextureSetQueue, s, OS_MESSAGE_NOBLOCK); }
THPAudioBuffer* PopDecodedAudioBuffer(int wait)
{
    return Pop<THPAudioBuffer>(&DecodedAudioBufferQueue, wait ? OS_MESSAGE_BLOCK : OS_MESSAGE_NOBLOCK);
}
int PopPrepareReady()
{
    OSMessage message = nullptr;
    OSReceiveMessage(&PrepareReadyQueue, &message, OS_MESSAGE_BLOCK);
    return int(reinterpret_cast<intptr_t>(message));
}

// Set up once by THPPlayerInit, apart from the other queues, because THPPlayerDrawDone may drain
// it before any movie has been prepared.
void THPInitUsedQueue() { OSInitMessageQueue(&UsedTextureSetQueue, UsedTextureSetSlots, THP_TEXTURE_SETS); }

void THPCreateThreads()
{
    OSInitMessageQueue(&DecodedTextureSetQueue, DecodedTextureSetSlots, THP_TEXTURE_SETS);
    OSInitMessageQueue(&FreeTextureSetQueue, FreeTextureSetSlots, THP_TEXTURE_SETS);
    // A new thread is suspended until it is resumed, so the queues it uses may be set up after it.
    // The stack grows downward, hence the address of its end. A lower number is a higher priority:
    // the reader (8) comes before audio (12) and video (20).
    VideoThreadCreated = OSCreateThread(&VideoDecodeThread, VideoDecoder, nullptr, VideoStack + sizeof VideoStack,
                                        sizeof VideoStack, 20, OS_THREAD_ATTR_DETACH);
    First = 1;
    if (ActivePlayer.audioExist) {
        OSInitMessageQueue(&FreeAudioBufferQueue, FreeAudioBufferSlots, THP_AUDIO_BUFFERS);
        OSInitMessageQueue(&DecodedAudioBufferQueue, DecodedAudioBufferSlots, THP_AUDIO_BUFFERS);
        AudioThreadCreated = OSCreateThread(&AudioDecodeThread, AudioDecoder, nullptr, AudioStack + sizeof AudioStack,
                                            sizeof AudioStack, 12, OS_THREAD_ATTR_DETACH);
    }
    OSInitMessageQueue(&FreeReadBufferQueue, FreeReadBufferSlots, THP_READ_BUFFERS);
    OSInitMessageQueue(&ReadedBufferQueue, ReadedBufferSlots, THP_READ_BUFFERS);
    OSInitMessageQueue(&ReadedBufferQueue2, ReadedBuffer2Slots, THP_READ_BUFFERS);
    ReadThreadCreated = OSCreateThread(&ReadThread, Reader, nullptr, ReadStack + sizeof ReadStack, sizeof ReadStack,
                                       8, OS_THREAD_ATTR_DETACH);
    // Every buffer starts out free. The structs are queued as they are, so their memory must
    // already have been supplied.
    for (THPReadBuffer& b : ActivePlayer.readBuffer)
        PushFreeReadBuffer(&b);
    for (THPTextureSet& s : ActivePlayer.textureSet)
        PushFreeTextureSet(&s);
    if (ActivePlayer.audioExist)
        for (THPAudioBuffer& b : ActivePlayer.audioBuffer)
            PushFreeAudioBuffer(&b);
    OSInitMessageQueue(&PrepareReadyQueue, PrepareReadySlot, 1);
}

void THPStartThreads()
{
    if (VideoThreadCreated)
        OSResumeThread(&VideoDecodeThread);
    if (AudioThreadCreated)
        OSResumeThread(&AudioDecodeThread);
    if (ReadThreadCreated)
        OSResumeThread(&ReadThread);
}

void THPCancelThreads()
{
    // The reader's pending disc read ends with its thread.
    if (ReadThreadCreated)
        OSCancelThread(&ReadThread);
    if (VideoThreadCreated)
        OSCancelThread(&VideoDecodeThread);
    if (AudioThreadCreated)
        OSCancelThread(&AudioDecodeThread);
    // A cancelled thread ends at its next call into the layer; its record
    // can be used again only once it has.
    for (OSThread* thread : {&ReadThread, &VideoDecodeThread, &AudioDecodeThread})
        while (!OSIsThreadTerminated(thread))
            OSYieldThread();
    // Clearing the flags keeps the next start from resuming an old audio thread when the next
    // movie has no sound.
    ReadThreadCreated = VideoThreadCreated = AudioThreadCreated = 0;
}
