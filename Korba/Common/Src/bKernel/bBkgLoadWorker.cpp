// The background loader's worker thread and its disc completion: the worker
// opens files and reads one chunk per wake, round-robin over the busy
// channels, straight into the destination on its own thread (an idle drive
// serves a waited read at once); the completion, run at interrupt level as the
// disc's would be, advances the channel. A chunk thus costs the tick's wake
// and nothing more. The worker waits again as soon as its chunk is read: a
// headless frame waits for it to rest, and a look for the next kick kept that
// frame (and, on one processor, the tick that would bring the kick) waiting.
#include "bKernel/bBkgLoadInternal.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"

std::atomic<int> bkgBusy;

// The worker's mutex guards its kick (a wake not yet taken) and its waiting flag.
static OSMutex bkgWorkerMutex;
static std::atomic<int> bkgWorkerKick;
static std::atomic<int> bkgWorkerWaiting;
static OSCond bkgWorkerCond;
static OSThread bkgWorkerThread;
static std::atomic<int> bkgQuit;
static int bkgStartChannel;

constexpr int BKG_WORKER_STACK = 4096;
constexpr int BKG_WORKER_PRIORITY = 16;

// The completion of a channel's command: the next tick frees it on the main
// thread.
static void BackgroundLoadComplete(_TBkgSchedulerChannel* channel)
{
    bkgLoadWake = 1;
    channel->flags |= BKGCHAN_FINISHED;
}

// Ends the channel's load with a result (worker or disc interrupt): closes a
// file the worker opened and hands the channel to the main thread.
static void bEndLoad(_TBkgSchedulerChannel* channel, int32_t status)
{
    channel->status = status;
    if (channel->flags & BKGCHAN_OPENEDFILE) {
        bCloseFile(channel->file, 0);
        channel->flags &= ~BKGCHAN_OPENEDFILE;
    }
    // Finished before idle, so that the main thread never sees the channel
    // free while its request still waits to be freed.
    BackgroundLoadComplete(channel);
    channel->busy = 0;
}

// Opens the channel's file into its own handle record; false when the load
// ended here.
static bool bkgOpenFile(_TBkgSchedulerChannel* channel)
{
    _TBFileHandleType* file = &channel->ownFile;
    if (!bOpenFileReadOnly(channel->fileName, &file, 0)) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("File %s not found\n", channel->fileName);
        bEndLoad(channel, BKGLOAD_NOTFOUND);
        return false;
    }
    channel->file = file;
    channel->flags |= BKGCHAN_OPENEDFILE;
    uint32_t length = bFileLength(file);
    if (channel->totalSize == 0)
        channel->totalSize = channel->remaining = length;
    uint32_t room = bCallerBufferRoom(channel->destination);
    if (room < channel->totalSize) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("Load data area too small %d < %d [full size %d]\n", int(room), int(channel->totalSize),
                        int(length));
        bEndLoad(channel, BKGLOAD_TOOSMALL);
        return false;
    }
    return true;
}

static bool bCommandCancelled(uint32_t uniqueId)
{
    bool cancelled = false;
    bkWaitMutex(&bkgQueueMutex);
    for (int i = 0; i < bkgCommandCount; i++)
        if (bkgCommands[i].uniqueId == uniqueId)
            cancelled = bkgCommands[i].flags & BKGCMD_CANCEL;
    bkReleaseMutex(&bkgQueueMutex);
    return cancelled;
}

static void BkgIOCompletion(_TBkgSchedulerChannel* channel, int32_t result)
{
    if (result != int32_t(channel->chunk)) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL)) {
            if (result == -1)
                bPrintError("    BkgIOCompletion: IO FAILURE! reading %d bytes\n", int(channel->chunk));
            else if (result == -3)
                bPrintError("    BkgIOCompletion: IO CANCEL! reading %d bytes\n", int(channel->chunk));
            else
                bPrintError("    BkgIOCompletion: IO FAILURE transfered %d != requested %d\n", int(result),
                            int(channel->chunk));
        }
        bEndLoad(channel, BKGLOAD_IOFAILURE);
    } else {
        channel->remaining -= result;
        channel->position += result;
        channel->destination += result;
        channel->bytesDone += result;
        if (channel->remaining == 0)
            bEndLoad(channel, BKGLOAD_OK);
    }
    bkgBusy = 0;
    bkgLoadWake = 1;
}

// Whether the disc takes a read of the channel's next chunk.
static bool bkgReadable(const _TBkgSchedulerChannel* channel)
{
    return channel->file->fileInfo.impl && channel->destination && int32_t(channel->position) >= 0 &&
           int32_t(channel->chunk) >= 0;
}

// Reads the next chunk of one busy channel, starting one channel further on
// each call.
static void KickScheduler()
{
    bkgStartChannel = (bkgStartChannel + 1) % BKG_CHANNELS;
    for (int i = 0; i < BKG_CHANNELS; i++) {
        _TBkgSchedulerChannel* channel = &bkgChannels[(bkgStartChannel + i) % BKG_CHANNELS];
        if (!channel->busy || (channel->flags & BKGCHAN_FINISHED))
            continue;
        if (!channel->file && !bkgOpenFile(channel))
            continue;
        if (bCommandCancelled(channel->uniqueId)) {
            bEndLoad(channel, BKGLOAD_CANCELLED);
            return;
        }
        if (channel->remaining == 0) {   // an empty file
            bEndLoad(channel, BKGLOAD_OK);
            continue;
        }
        channel->chunk = channel->remaining < channel->chunkLimit ? channel->remaining : channel->chunkLimit;
        if (bkgReadable(channel)) {
            bkgBusy = 1;
            const int32_t result = DVDReadPrio(&channel->file->fileInfo, channel->destination,
                                               int32_t(channel->chunk), int32_t(channel->position),
                                               BFILE_DISC_PRIORITY);
            const int level = OSDisableInterrupts();
            BkgIOCompletion(channel, result);
            OSRestoreInterrupts(level);
            return;
        }
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("    KickScheduler: *** DVDReadAsync failed (was filesize divisible by 2K? is the package "
                        "granularity 2K?) ***\n");
        bEndLoad(channel, BKGLOAD_READERROR);
    }
}

// The kick is set and taken under the worker's mutex, so no wake is lost. The
// scheduler runs without the mutex: a tick leaves its kick at once, even while
// a read is under way.
static void* bKernelWorkerThread(void*)
{
    bkWaitMutex(&bkgWorkerMutex);
    while (!bkgQuit) {
        bkgWorkerWaiting = 1;
        while (!bkgWorkerKick && !bkgQuit)
            OSWaitCond(&bkgWorkerCond, &bkgWorkerMutex);
        bkgWorkerWaiting = 0;
        bkgWorkerKick = 0;
        if (bkgQuit)
            break;
        bkReleaseMutex(&bkgWorkerMutex);
        KickScheduler();
        bkWaitMutex(&bkgWorkerMutex);
    }
    bkReleaseMutex(&bkgWorkerMutex);
    return nullptr;
}

int bIsBkgWorkerIdle()
{
    bkWaitMutex(&bkgWorkerMutex);
    const int idle = bkgWorkerWaiting && !bkgWorkerKick;
    bkReleaseMutex(&bkgWorkerMutex);
    return idle;
}

// The signal comes after the mutex is let go, so that the worker does not
// wake only to wait for the mutex.
void bWakeBkgWorker()
{
    bkWaitMutex(&bkgWorkerMutex);
    bkgWorkerKick = 1;
    bkReleaseMutex(&bkgWorkerMutex);
    OSSignalCond(&bkgWorkerCond);
}

void bStartBkgWorker()
{
    bkgQuit = 0;
    bkgWorkerKick = 0;
    bkgWorkerWaiting = 0;
    bkgBusy = 0;
    bkgStartChannel = 0;
    bkCreateMutex(&bkgWorkerMutex);
    OSInitCond(&bkgWorkerCond);
    OSYieldThread();
    if (OSCreateThread(&bkgWorkerThread, bKernelWorkerThread, nullptr, nullptr, BKG_WORKER_STACK,
                       BKG_WORKER_PRIORITY, 0))
        OSResumeThread(&bkgWorkerThread);
}

void bStopBkgWorker()
{
    bkWaitMutex(&bkgWorkerMutex);
    bkgQuit = 1;
    OSSignalCond(&bkgWorkerCond);
    bkReleaseMutex(&bkgWorkerMutex);
    OSJoinThread(&bkgWorkerThread, nullptr);
    for (_TBkgSchedulerChannel& channel : bkgChannels)
        if (channel.flags & BKGCHAN_OPENEDFILE) {
            bCloseFile(channel.file, 0);
            channel.flags &= ~BKGCHAN_OPENEDFILE;
        }
    bkDeleteMutex(&bkgWorkerMutex);
    plCondDestroy(&bkgWorkerCond);
}
