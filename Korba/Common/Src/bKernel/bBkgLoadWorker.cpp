// The background loader's worker thread and its disc completion: the worker
// opens files and issues one chunk at a time, round-robin over the busy
// channels; the completion (interrupt context) advances the channel.
#include "bKernel/bBkgLoadInternal.h"
#include "bKernel/bDebug.h"
#include "bKernel/bKernel.h"

OSMutex bkgWorkerMutex;
std::atomic<int> bkgWorkerKick;
std::atomic<int> bkgBusy;

static OSCond bkgWorkerCond;
static OSThread bkgWorkerThread;
static std::atomic<int> bkgQuit;
static int bkgStartChannel;
// The channel whose read is in flight.
static _TBkgSchedulerChannel* bkgInFlight;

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

static void BkgIOCompletion(int32_t result, DVDFileInfo*)
{
    _TBkgSchedulerChannel* channel = bkgInFlight;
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

// Issues the next chunk of one busy channel, starting one channel further on
// each call.
static void KickScheduler()
{
    if (bkgBusy)
        return;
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
        bkgInFlight = channel;
        bkgBusy = 1;
        if (DVDReadAsyncPrio(&channel->file->fileInfo, channel->destination, int32_t(channel->chunk),
                             int32_t(channel->position), BkgIOCompletion, BFILE_DISC_PRIORITY))
            return;
        bkgBusy = 0;
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("    KickScheduler: *** DVDReadAsync failed (was filesize divisible by 2K? is the package "
                        "granularity 2K?) ***\n");
        bEndLoad(channel, BKGLOAD_READERROR);
    }
}

// The worker holds its mutex except while it waits, so a waker that has the
// mutex knows the worker is waiting and its signal cannot be lost.
static void* bKernelWorkerThread(void*)
{
    bkWaitMutex(&bkgWorkerMutex);
    while (!bkgQuit) {
        while (!bkgWorkerKick && !bkgQuit)
            OSWaitCond(&bkgWorkerCond, &bkgWorkerMutex);
        bkgWorkerKick = 0;
        if (!bkgQuit)
            KickScheduler();
    }
    bkReleaseMutex(&bkgWorkerMutex);
    return nullptr;
}

void bWakeBkgWorker()
{
    bkWaitMutex(&bkgWorkerMutex);
    bkgWorkerKick = 1;
    OSSignalCond(&bkgWorkerCond);
    bkReleaseMutex(&bkgWorkerMutex);
}

void bStartBkgWorker()
{
    bkgQuit = 0;
    bkgWorkerKick = 0;
    bkgBusy = 0;
    bkgStartChannel = 0;
    bkgInFlight = nullptr;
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
    // The last read's completion still writes to its channel.
    while (bkgBusy)
        OSYieldThread();
    for (_TBkgSchedulerChannel& channel : bkgChannels)
        if (channel.flags & BKGCHAN_OPENEDFILE) {
            bCloseFile(channel.file, 0);
            channel.flags &= ~BKGCHAN_OPENEDFILE;
        }
    bkDeleteMutex(&bkgWorkerMutex);
    plCondDestroy(&bkgWorkerCond);
}
