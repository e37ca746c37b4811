// The HVQM4 player's read layer: a thread that streams the movie file from
// the disc through three 512 KB blocks, driven by commands on its queue, and
// HVQM4Read2Buf, through which the decoder takes the stream in order.
#include <algorithm>
#include <cstring>

#include "Platform/plDisc.h"
#include "bDisplay/bHVQM4Player.h"
#include "bKernel/bDebug.h"
#include "bKernel/bFile.h"
#include "bKernel/bKernel.h"
#include "bKernel/heap/bHeap.h"

// Turns a chain of asynchronous disc reads into one in-order byte stream that starts over at the
// file's end. One read runs at a time: its callback posts a command, the thread marks the block
// filled and signals BlockReady, and HVQM4Read2Buf copies from it and posts that a block came
// free. Block states change under Mutex and go 0, 1, 2, 3 and back to 0. HVQM4CreateReadThread
// must come first, because it makes the queues, the mutex and the conditions.
uint8_t* ReadBuffer;
HVQM4ReadBlock ReadObj[HVQM4_READ_BLOCKS];
uint32_t ReadOffset;
uint32_t ReadFileSize;
volatile int Status = HVQM4_READ_CLOSED;
volatile int ReadErr;
int forcedKill;
_TBFileHandleType* pfileInfo;

namespace {

enum : int {
    HVQM4_CMD_READ = 0,
    HVQM4_CMD_DONE = 1,
    HVQM4_CMD_WAITBLOCK = 2,
    HVQM4_CMD_FREED = 3,
    HVQM4_CMD_STOP = 4,
    HVQM4_CMD_CLOSE = 5,
    HVQM4_CMD_FAILED = 6,
};
constexpr int HVQM4_QUEUE_DEPTH = 16;

OSMessageQueue MessageQueue, ErrQueue;
OSMessage MessageSlots[HVQM4_QUEUE_DEPTH], ErrSlots[HVQM4_QUEUE_DEPTH];
OSMutex Mutex;
OSCond BlockReady;   // a block was filled, or a consumer should give up
OSCond StatusChanged;
bool QueuesMade;
OSThread HVQM4ReaderThread;
uint8_t HVQM4ReadStack[4096];
char ReadPath[256];

// The read thread's own state.
int Reading = -1;   // the block being read, or -1
uint32_t PassOffset, BytesLeft, ReadSize;
bool StopPending, ClosePending;

// The command travels as the pointer value itself, so nothing is allocated. It must not block: the
// read thread posts to this queue too, and as its only receiver it would wait for itself.
void Post(int command) { OSSendMessage(&MessageQueue, reinterpret_cast<OSMessage>(intptr_t(command)), OS_MESSAGE_NOBLOCK); }

int Receive()
{
    OSMessage message = nullptr;
    OSReceiveMessage(&MessageQueue, &message, OS_MESSAGE_BLOCK);
    return int(reinterpret_cast<intptr_t>(message));
}

bool ErrorPending()
{
    OSMessage message = nullptr;
    if (!OSReceiveMessage(&ErrQueue, &message, OS_MESSAGE_NOBLOCK))
        return false;
    // Put back at the front, so one failure keeps stopping consumers until HVQM4CreateReadThread
    // drains the queue.
    OSJamMessage(&ErrQueue, message, OS_MESSAGE_NOBLOCK);
    return true;
}

// What would stop the console there: logged, and the read error set so the
// player's status reports it.
void Fail(const char* message)
{
    bkPrintf("%s", message);
    ReadErr = -1;
    HVQM4SendErr();
}

void SetStatus(int status)
{
    // Changed under the mutex so that HVQM4WaitStatus cannot miss the signal between its test and
    // its sleep.
    OSLockMutex(&Mutex);
    Status = status;
    OSSignalCond(&StatusChanged);
    OSUnlockMutex(&Mutex);
}

// Frees all blocks, even one being consumed, and starts at file offset 0. Callers make sure no
// read is under way, or the drive would still be writing into a block marked free.
void StartPass()
{
    SetStatus(HVQM4_READ_READING);
    OSLockMutex(&Mutex);
    for (uint32_t i = 0; i < HVQM4_READ_BLOCKS; ++i)
        ReadObj[i] = {ReadBuffer + i * HVQM4_READ_BLOCK, HVQM4_READ_BLOCK, 0, 0, 0};
    OSUnlockMutex(&Mutex);
    PassOffset = 0;
    BytesLeft = ReadFileSize;
    Reading = -1;
    StopPending = false;
    Post(HVQM4_CMD_READ);
}

// A short read fails like a drive error.
void ReadDone(int32_t result, DVDFileInfo*) { Post(result == int32_t(ReadSize) ? HVQM4_CMD_DONE : HVQM4_CMD_FAILED); }

void IssueRead()
{
    // A read under way posts the next command itself when it ends, so a second request is dropped.
    if (Reading >= 0 || BytesLeft == 0)
        return;
    OSLockMutex(&Mutex);
    int free = -1;
    for (uint32_t i = 0; i < HVQM4_READ_BLOCKS && free < 0; ++i)
        if (ReadObj[i].state == 0)
            free = int(i);
    if (free < 0) {
        OSUnlockMutex(&Mutex);
        Post(HVQM4_CMD_WAITBLOCK);
        return;
    }
    // The last read of a pass is shorter: a file of 1,200,000 bytes is read as 524,288, 524,288
    // and 151,424.
    ReadSize = std::min(BytesLeft, HVQM4_READ_BLOCK);
    ReadObj[free].offset = PassOffset;
    ReadObj[free].state = 1;
    OSUnlockMutex(&Mutex);
    Reading = free;
    if (!DVDReadAsyncPrio(&pfileInfo->fileInfo, ReadObj[free].buffer, int32_t(ReadSize), int32_t(PassOffset),
                          ReadDone, 2)) {
        Reading = -1;
        Fail("Error occurred when issuing read\n");
    }
}

void CloseFile()
{
    if (pfileInfo)
        bkCloseFile(pfileInfo);
    pfileInfo = nullptr;
    SetStatus(HVQM4_READ_CLOSED);
}

// A read finished: its block is filled; whether the thread ends.
bool ReadCompleted()
{
    if (Reading < 0) {
        Fail("Status error\n");
        return false;
    }
    OSLockMutex(&Mutex);
    ReadObj[Reading].state = 2;
    ReadObj[Reading].end = PassOffset + ReadSize;
    OSSignalCond(&BlockReady);
    OSUnlockMutex(&Mutex);
    Reading = -1;
    PassOffset += ReadSize;
    BytesLeft -= ReadSize;
    // A close or stop that came during the read was only noted; it is carried out now that the
    // drive is done with the buffer. Close is tested first, because a new pass needs the open
    // file.
    if (ClosePending) {
        CloseFile();
        return true;
    }
    if (StopPending) {
        StartPass();
        return false;
    }
    if (BytesLeft == 0) {
        // The whole file is read: the next pass reads it again from its start.
        PassOffset = 0;
        BytesLeft = ReadFileSize;
    }
    Post(HVQM4_CMD_READ);
    return false;
}

// Obeys one command at a time until the file is closed. Reading, PassOffset and BytesLeft are
// changed on this thread alone, so they need no lock.
void* HVQM4ReadThread(void*)
{
    if (!bkOpenFileReadOnly(ReadPath, &pfileInfo) || !pfileInfo) {
        // Not opened: the open fails (the thread ends closed).
        pfileInfo = nullptr;
        // Set before the status, so whoever is woken by the closed status already finds the error.
        ReadErr = -1;
        SetStatus(HVQM4_READ_CLOSED);
        return nullptr;
    }
    ReadFileSize = bFileLength(pfileInfo);
    ReadErr = 0;
    ClosePending = false;
    StartPass();
    for (;;) {
        const int command = Receive();
        switch (command) {
        case HVQM4_CMD_READ: IssueRead(); break;
        case HVQM4_CMD_DONE:
            if (ReadCompleted())
                return nullptr;
            break;
        // No block was free, so the thread sleeps until the next command. A freed block turns into
        // a new read attempt, which waits again if there is still no room; another command is
        // posted again for the next turn.
        case HVQM4_CMD_WAITBLOCK: {
            const int next = Receive();
            Post(next == HVQM4_CMD_FREED ? HVQM4_CMD_READ : next);
            break;
        }
        case HVQM4_CMD_FREED: break;
        case HVQM4_CMD_STOP:
            SetStatus(HVQM4_READ_STOPPING);
            if (Reading >= 0)
                StopPending = true;
            else
                StartPass();
            break;
        case HVQM4_CMD_CLOSE:
            SetStatus(HVQM4_READ_CLOSING);
            // Waits for the running read only if it can still finish; after an error or a fatal
            // drive state the file is closed at once.
            if (Reading >= 0 && !ReadErr && DVDGetDriveStatus() != DVD_STATE_FATAL_ERROR) {
                ClosePending = true;
                break;
            }
            CloseFile();
            return nullptr;
        case HVQM4_CMD_FAILED:
            // No new read is posted here, so streaming rests until a stop or a close.
            Reading = -1;
            ReadErr = -1;
            HVQM4SendErr();
            if (ClosePending) {
                CloseFile();
                return nullptr;
            }
            if (StopPending)
                StartPass();
            break;
        default: Fail("Undfined message\n"); break;
        }
    }
}

// The filled block holding `position`, or -1.
int FilledBlockAt(uint32_t position)
{
    // Call with Mutex held. The end is exclusive: a block from 0 to 524,288 holds 524,287 but not
    // 524,288.
    for (uint32_t i = 0; i < HVQM4_READ_BLOCKS; ++i)
        if (ReadObj[i].state == 2 && ReadObj[i].offset <= position && position < ReadObj[i].end)
            return int(i);
    return -1;
}

// Copies what the block being consumed holds at the read position.
uint32_t CopyConsumed(uint8_t* to, uint32_t bytes)
{
    for (HVQM4ReadBlock& block : ReadObj)
        if (block.state == 3 && block.offset <= ReadOffset && ReadOffset < block.end) {
            const uint32_t n = std::min(bytes, block.end - ReadOffset);
            // With a null destination the bytes still count as taken, which is how a skip works.
            if (to)
                std::memcpy(to, block.buffer + (ReadOffset - block.offset), n);
            return n;
        }
    return 0;
}

}   // namespace

int HVQM4CreateReadThread(const char* path)
{
    if (!QueuesMade) {
        OSInitMessageQueue(&MessageQueue, MessageSlots, HVQM4_QUEUE_DEPTH);
        OSInitMessageQueue(&ErrQueue, ErrSlots, HVQM4_QUEUE_DEPTH);
        OSInitMutex(&Mutex);
        OSInitCond(&BlockReady);
        OSInitCond(&StatusChanged);
        QueuesMade = true;
    }
    OSMessage message;
    // Commands left from an earlier movie, such as a close, would otherwise act on the new thread.
    while (OSReceiveMessage(&MessageQueue, &message, OS_MESSAGE_NOBLOCK)) {
    }
    while (OSReceiveMessage(&ErrQueue, &message, OS_MESSAGE_NOBLOCK)) {
    }
    pfileInfo = nullptr;
    ReadOffset = 0;
    ReadErr = 0;
    Status = HVQM4_READ_STOPPING;   // until the thread has opened the file (0) or failed (3)
    std::strncpy(ReadPath, path, sizeof ReadPath - 1);
    ReadPath[sizeof ReadPath - 1] = 0;
    // The stack is passed by its upper end, as it grows downwards.
    if (!OSCreateThread(&HVQM4ReaderThread, HVQM4ReadThread, nullptr, HVQM4ReadStack + sizeof HVQM4ReadStack, sizeof HVQM4ReadStack, 8,
                        OS_THREAD_ATTR_DETACH)) {
        Status = HVQM4_READ_CLOSED;
        return 0;
    }
    OSResumeThread(&HVQM4ReaderThread);
    return 1;
}

int HVQM4Read2Buf(void* destination, long bytes)
{
    // At most one block's worth, so a request touches no more than two blocks.
    if (bytes < 0 || uint64_t(bytes) > HVQM4_READ_BLOCK)
        return -1;
    const uint32_t n = uint32_t(bytes);
    // A request that would run past the end starts over at 0 and drops the tail: at 1,199,990 of
    // 1,200,000, asking for 20 bytes restarts the stream.
    if (uint64_t(ReadOffset) + n > ReadFileSize)
        ReadOffset = 0;
    if (ErrorPending())
        return -1;
    auto* to = static_cast<uint8_t*>(destination);
    OSLockMutex(&Mutex);
    // At offset 524,280 a request for 20 bytes gets 8 here and the other 12 from the next block,
    // in the loop below.
    uint32_t copied = CopyConsumed(to, n);
    while (copied < n) {
        const uint32_t position = ReadOffset + copied;
        int found = FilledBlockAt(position);
        while (found < 0) {
            if (ErrorPending() || forcedKill) {
                OSUnlockMutex(&Mutex);
                return -1;
            }
            // The wait releases the mutex so the read thread can fill a block. A wake may also
            // mean giving up, hence the new search and the test before each sleep.
            OSWaitCond(&BlockReady, &Mutex);
            found = FilledBlockAt(position);
        }
        HVQM4ReadBlock& block = ReadObj[found];
        const uint32_t rest = n - copied;
        if (rest > block.end - position) {
            OSUnlockMutex(&Mutex);
            Fail("error \n");
            return -1;
        }
        if (to)
            std::memcpy(to + copied, block.buffer + (position - block.offset), rest);
        copied = n;
        // The old block is freed only now that its last bytes are copied, and before the new one
        // is marked, so at most one block is in state 3.
        for (HVQM4ReadBlock& old : ReadObj)
            if (old.state == 3)
                old.state = 0;
        block.state = 3;
        Post(HVQM4_CMD_FREED);
    }
    ReadOffset += n;
    OSUnlockMutex(&Mutex);
    return int(n);
}

void HVQM4StopRead()
{
    if (Status == HVQM4_READ_CLOSED)
        return;
    // Set here as well as on the thread, or the wait below could be met by the reading status of
    // the old pass.
    SetStatus(HVQM4_READ_STOPPING);
    Post(HVQM4_CMD_STOP);
    HVQM4WaitStatus(HVQM4_READ_READING);
    ReadOffset = 0;
}

void HVQM4CloseRead()
{
    // Does not wait; the file is closed once HVQM4WaitStatus reports the closed status.
    if (Status != HVQM4_READ_CLOSED)
        Post(HVQM4_CMD_CLOSE);
}

int HVQM4WaitStatus(int status)
{
    OSLockMutex(&Mutex);
    // Closed ends the wait too, because a thread that has ended sets no further status.
    while (Status != status && Status != HVQM4_READ_CLOSED)
        OSWaitCond(&StatusChanged, &Mutex);
    const int reached = Status;
    OSUnlockMutex(&Mutex);
    return reached;
}

void HVQM4SendErr()
{
    // Queued before the signal, so the woken consumer finds the error.
    OSSendMessage(&ErrQueue, reinterpret_cast<OSMessage>(intptr_t(1)), OS_MESSAGE_NOBLOCK);
    if (QueuesMade) {
        OSLockMutex(&Mutex);
        OSSignalCond(&BlockReady);
        OSUnlockMutex(&Mutex);
    }
}

void HVQM4WakeReaders()
{
    OSLockMutex(&Mutex);
    // A consumer woken without an error or forcedKill goes back to waiting, so set forcedKill
    // before this call.
    OSSignalCond(&BlockReady);
    OSUnlockMutex(&Mutex);
}

int HVQM4GetStatus()
{
    bHandleDVDErrors(nullptr);
    bResetCheck(0);
    return Status;
}

int HVQM4ErrStatus()
{
    // Tested before the file, so a failed open gives -1 rather than the answer for no open file.
    if (ReadErr)
        return -1;
    if (!pfileInfo)
        return DVD_STATE_IGNORED;
    return DVDGetDriveStatus();
}

int IsDecodeThread() { return bDecodeThread; }
