// The background loader's main-thread side: starting loads, the command
// queue, scheduling commands onto their channels, cancelling, and the
// per-frame service that finishes loads and raises their completion events.
#include <cstdio>
#include <cstring>

#include "bKernel/bBkgLoadInternal.h"
#include "bKernel/bDebug.h"
#include "bKernel/bEvent.h"
#include "bKernel/bKernel.h"
#include "bKernel/bPackage.h"
#include "bKernel/bString.h"
#include "bKernel/heap/bHeap.h"

// Carries a load from request to completion event. bkLoadPackageBkg finds the data and a buffer,
// bQueueBackgroundLoad appends a command to bkgCommands, and bScheduleLoad copies a command onto
// its channel, where setting busy hands it to the worker. bUpdateBkgLoad has to run regularly: it
// wakes the worker, settles finished channels through BackgroundLoadFreeRequest, which raises
// their events, and so gets waiting commands scheduled. bkgQueueMutex is held while commands are
// added, removed, marked as cancelled or copied to a channel. Commands are told apart by uniqueId,
// since a removal shifts the slots behind it.
_TBkgSchedulerChannel bkgChannels[BKG_CHANNELS];
_TBBkgLoadCmd bkgCommands[BKG_MAX_COMMANDS];
int bkgCommandCount;
OSMutex bkgQueueMutex;
std::atomic<int> bkgLoadWake;

// Commands in the queue for each channel, the one being loaded included; a count drops only in
// bRemoveCommand.
static int bkgChannelCommands[BKG_CHANNELS];
static uint32_t bkgNextUniqueId;

static const char* const bkgChannelNames[BKG_CHANNELS] = {"DATA", "AUDIO1", "AUDIO2"};

void bKernelInitBkgLoad()
{
    std::memset(bkgCommands, 0, sizeof(bkgCommands));
    for (int i = 0; i < BKG_CHANNELS; i++) {
        _TBkgSchedulerChannel& channel = bkgChannels[i];
        channel.fileName[0] = 0;
        channel.file = nullptr;
        channel.ownFile = _TBFileHandleType{};
        channel.position = channel.remaining = channel.chunk = channel.bytesDone = channel.totalSize = 0;
        channel.destination = nullptr;
        channel.chunkLimit = i == BKGCHANNEL_DATA ? BKG_DATA_CHUNK : BKG_AUDIO_CHUNK;
        channel.number = i;
        channel.name = bkgChannelNames[i];
        channel.flags = 0;
        channel.busy = 0;
        channel.uniqueId = 0;
        channel.status = BKGLOAD_OK;
        bkgChannelCommands[i] = 0;
    }
    bkgCommandCount = 0;
    bkgNextUniqueId = 0;
    bkgLoadWake = 0;
    bkCreateMutex(&bkgQueueMutex);
    // Started last, once the channels and the mutex are ready for it; bKernelShutdownBkgLoad goes
    // the other way round and stops the worker before deleting the mutex.
    bStartBkgWorker();
}

void bKernelShutdownBkgLoad()
{
    bStopBkgWorker();
    bkDeleteMutex(&bkgQueueMutex);
}

int bIsBkgChannelBusy(EBBkgChannel channel)
{
    if (channel < 0 || channel >= BKG_CHANNELS)
        return 0;
    return bkgChannels[channel].busy & 1;
}

// The queue slot of a command, or -1.
static int bFindCommand(uint32_t uniqueId)
{
    for (int i = 0; i < bkgCommandCount; i++)
        if (bkgCommands[i].uniqueId == uniqueId)
            return i;
    return -1;
}

static void bRemoveCommand(uint32_t uniqueId)
{
    bkWaitMutex(&bkgQueueMutex);
    int index = bFindCommand(uniqueId);
    if (index >= 0) {
        bkgChannelCommands[bkgCommands[index].channel]--;
        // Lowered before the move, so the length covers just the commands behind the gap: with 5
        // queued and index 1, the count is 4 and 3 commands move down. The channel's count had to
        // go first, because the move overwrites the slot.
        bkgCommandCount--;
        std::memmove(&bkgCommands[index], &bkgCommands[index + 1],
                     (bkgCommandCount - index) * sizeof(_TBBkgLoadCmd));
    }
    bkReleaseMutex(&bkgQueueMutex);
}

// Puts a command on its channel; refused while the channel is busy or its
// last request waits to be freed.
static int bScheduleLoad(_TBBkgLoadCmd* command)
{
    _TBkgSchedulerChannel& channel = bkgChannels[command->channel];
    if (channel.busy || (channel.flags & BKGCHAN_FINISHED))
        return 0;
    bkWaitMutex(&bkgQueueMutex);
    // Copied before BKGCMD_SCHEDULED is added below, so the channel does not take on that mark. It
    // serves the queue, where it keeps BackgroundLoadFreeRequest from scheduling a command twice.
    channel.flags = command->flags;
    channel.position = command->offset;
    channel.remaining = channel.totalSize = command->size;
    channel.destination = command->destination;
    channel.uniqueId = command->uniqueId;
    channel.bytesDone = 0;
    channel.status = BKGLOAD_OK;
    channel.file = command->file;
    if (!command->file)
        std::memcpy(channel.fileName, command->path, sizeof(channel.fileName));
    command->flags |= BKGCMD_SCHEDULED;
    bkReleaseMutex(&bkgQueueMutex);
    bkgLoadWake = 1;
    channel.busy = 1;   // last: hands the channel to the worker
    return 1;
}

int bQueueBackgroundLoad(EBBkgChannel channel, unsigned char* destination, _TBFileHandleType* file,
                         const char* path, const char* name, unsigned int nameCRC, int offset, int size, int flags,
                         const char* eventName, int kind)
{
    if (channel < 0 || channel >= BKG_CHANNELS || offset < 0 || size < 0)
        return 0;
    if (bkgCommandCount >= BKG_MAX_COMMANDS) {
        if (bVerbose(BDVERBOSEMODULE_KERNEL))
            bPrintError("bQueueBackgroundLoad: background load request queue is FULL\n");
        return 0;
    }
    bkWaitMutex(&bkgQueueMutex);
    _TBBkgLoadCmd* command = &bkgCommands[bkgCommandCount];
    std::memset(command, 0, sizeof(*command));
    if (path)
        std::snprintf(command->path, sizeof(command->path), "%s", path);
    else
        std::snprintf(command->path, sizeof(command->path), "FP = 0x%llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(file)));
    std::snprintf(command->eventName, sizeof(command->eventName), "%s", eventName ? eventName : "");
    std::snprintf(command->name, sizeof(command->name), "%s", name ? name : "");
    command->kind = kind;
    command->destination = destination;
    // Incremented first, so after start-up the ids begin at 1 and differ from the 0 of a channel
    // that has had no request.
    command->uniqueId = ++bkgNextUniqueId;
    command->offset = uint32_t(offset);
    command->size = uint32_t(size);
    command->file = file;
    command->channel = channel;
    command->flags = uint32_t(flags);
    command->nameCRC = nameCRC;
    bkgChannelCommands[channel]++;
    bkgCommandCount++;
    bkReleaseMutex(&bkgQueueMutex);

    // Only a command alone on its channel starts now. One queued from a completion event finds the
    // finished command still counted, so it waits and BackgroundLoadFreeRequest schedules it;
    // otherwise BKGCHAN_FINISHED would make bScheduleLoad refuse and the load would be dropped.
    if (bkgChannelCommands[channel] < 2 && !bkgChannels[channel].busy && !bScheduleLoad(command)) {
        bRemoveCommand(command->uniqueId);
        return 0;
    }
    return 1;
}

// A loader buffer of the given size in the package load group.
static unsigned char* bEnsureAllocBkg(uint32_t size)
{
    auto* buffer = static_cast<unsigned char*>(
        bkHeapAllocEx(size, "File", __LINE__, BHEAP_KIND_MALLOC | BMODULE_USER, bPackageLoadGroup(), 0));
    if (!buffer && bVerbose(BDVERBOSEMODULE_KERNEL)) {
        int largest = 0;
        int available = bkHeapFreeSpace(&largest);
        bPrintError("EnsureAllocBkg: *** Out of memory on Korba heap for file (need %d bytes) ***\n", int(size));
        bPrintError("EnsureAllocBkg: (only %d bytes available: %d more required, max %d bytes (%d short)) ***\n",
                    available, int(size) - available, largest, int(size) - largest);
    }
    return buffer;
}

// The caller's buffer when its heap block holds the size; else a new one.
static unsigned char* bBkgDestination(const char* caller, unsigned char* buffer, uint32_t size)
{
    // A caller's buffer that is too small fails the load; it is not replaced by a new one.
    if (buffer)
        return bCallerBufferHolds(caller, buffer, size) ? buffer : nullptr;
    return bEnsureAllocBkg(size);
}

// Queues a package or file load on "DATA"; frees a buffer allocated here when
// the command could not be queued.
static unsigned char* bQueueDataLoad(unsigned char* destination, unsigned char* callerBuffer,
                                     _TBFileHandleType* file, const char* path, const char* name, uint32_t crc,
                                     uint32_t offset, uint32_t size, const char* eventName, int kind)
{
    // Travels with the command so that bFixupResource, run from a later tick, knows not to free
    // the buffer.
    if (callerBuffer)
        kind |= BKGKIND_CALLERBUFFER;
    if (bQueueBackgroundLoad(BKGCHANNEL_DATA, destination, file, path, name, crc, int(offset), int(size),
                             BKGCMD_FILE, eventName, kind))
        return destination;
    if (!callerBuffer)
        bkHeapFree(destination);
    return nullptr;
}

static unsigned char* LoadSingleFileBkg(const char* fileName, uint32_t crc, const char* eventName, int* sizeOut,
                                        unsigned char* buffer, int kind)
{
    char path[BFILE_MAX_PATH] = "";
    uint32_t size = 0;
    // The file is opened just to learn its size and searched path, then closed; the command
    // carries the path, not the handle. With a buffer and no sizeOut neither is looked up, so the
    // size stays 0 and a missing file is not noticed here.
    if (sizeOut || !buffer) {
        _TBFileHandleType* file = nullptr;
        if (!bkOpenFileReadOnlyWithSearch(fileName, &file, path, sizeof(path), 0)) {
            if (bVerbose(BDVERBOSEMODULE_KERNEL))
                bPrintError("LoadSingleFileBkg: *** Could not load file '%s' ***\n", fileName);
            return nullptr;
        }
        size = bFileLength(file);
        bkCloseFile(file);
        if (sizeOut)
            *sizeOut = int(size);
    } else {
        std::snprintf(path, sizeof(path), "%s", fileName);
    }
    unsigned char* destination = bBkgDestination("LoadSingleFileBkg", buffer, size);
    if (!destination)
        return nullptr;
    return bQueueDataLoad(destination, buffer, nullptr, path, path, crc, 0, size, eventName, kind);
}

unsigned char* bkLoadPackageBkg(_TBPackageIndex* master, const char* name, const char* eventName, int* sizeOut,
                                unsigned char* buffer)
{
    if (!name)
        return nullptr;
    char fileName[BFILE_MAX_PATH];
    // snprintf returns the length it wanted, so a value of BFILE_MAX_PATH or more means the name
    // was cut; a shortened name could match another file.
    if (std::snprintf(fileName, sizeof(fileName), "%s.gcp", name) >= int(sizeof(fileName)))
        return nullptr;
    // Taken from the name without ".gcp"; the completion event hands it back, so a client can
    // match the result to its request.
    uint32_t crc = bkStringCRC(name, 0);
    if (!master)
        return LoadSingleFileBkg(fileName, crc, eventName, sizeOut, buffer, BKGKIND_PACKAGE);

    const _TBPackageIndexEntry* entry = bFindIndexFile(master, fileName);
    if (!entry)
        return nullptr;
    if (sizeOut)
        *sizeOut = int(entry->size);
    // Worked out in 64 bits, as dataOffset counts blocks: 3 with 2048-byte blocks gives 6144.
    // Beyond INT32_MAX it would not fit the int parameters of bQueueBackgroundLoad.
    uint64_t offset = uint64_t(entry->dataOffset) * master->blockSize;
    if (offset > INT32_MAX || entry->size > INT32_MAX)
        return nullptr;
    if (master->packageId & BPACKAGEID_MEMORY) {
        // Nothing to read: the sub-package opens in place, in memory the
        // master owns, before its completion is raised inside this call.
        unsigned char* image = master->image + offset;
        int32_t status = bFixupPackage(image, entry->size, 1, fileName) ? BKGLOAD_OK : BKGLOAD_EMPTYPACKAGE;
        int32_t data[BEVENT_DATA_SIZE / 4] = {status, int32_t(crc)};
        if (eventName)
            bkGenerateEvent(eventName, name, data, 1);
        return image;
    }
    unsigned char* destination = bBkgDestination("bkLoadPackageBkg", buffer, entry->size);
    if (!destination)
        return nullptr;
    char path[sizeof(_TBBkgLoadCmd::path)];
    std::snprintf(path, sizeof(path), "%s.gcp", master->path);
    return bQueueDataLoad(destination, buffer, master->file, path, fileName, crc, uint32_t(offset), entry->size,
                          eventName, BKGKIND_PACKAGE);
}

// Only marks the first matching command; nothing is freed or stopped here. The buffer goes and
// BKGLOAD_CANCELLED is reported when the command is settled, so the caller must not free a buffer
// the loader allocated. Returns 0 once the command has left the queue.
int bkCancelLoadPackageBkg(unsigned char* buffer)
{
    if (!buffer)
        return 0;
    int found = 0;
    bkWaitMutex(&bkgQueueMutex);
    for (int i = 0; i < bkgCommandCount && !found; i++) {
        _TBBkgLoadCmd& command = bkgCommands[i];
        if ((command.kind & BKGKIND_TYPEMASK) == BKGKIND_PACKAGE && command.destination == buffer) {
            command.flags |= BKGCMD_CANCEL;
            found = 1;
        }
    }
    bkReleaseMutex(&bkgQueueMutex);
    return found;
}

// Cuts the extension from the last name of a path.
static void bStripExtension(char* path)
{
    // A dot in a directory name must not count: "menu.gcp" becomes "menu", but "a.b/menu" stays
    // whole.
    char* dot = std::strrchr(path, '.');
    if (dot && !std::strchr(dot, '\\') && !std::strchr(dot, '/'))
        *dot = 0;
}

// Settles a finished command: frees a failed load's buffer, opens a package
// image, and raises the completion event with the result and the name CRC.
static void bFixupResource(_TBBkgLoadCmd* command, uint32_t bytesLoaded)
{
    // Overrides even a load that read completely, so a cancelled buffer is freed below unless the
    // caller owns it.
    if (command->flags & BKGCMD_CANCEL)
        command->status = BKGLOAD_CANCELLED;
    bool callerOwned = command->kind & BKGKIND_CALLERBUFFER;
    bool package = (command->kind & BKGKIND_TYPEMASK) == BKGKIND_PACKAGE;
    // On failure a buffer the loader allocated is gone before the event is raised, so clients must
    // check the status before using the pointer.
    if (command->status != BKGLOAD_OK) {
        if (!callerOwned)
            bkHeapFree(command->destination);
    } else if (package && !bFixupPackage(command->destination, bytesLoaded, callerOwned, command->name)) {
        command->status = BKGLOAD_EMPTYPACKAGE;
    }
    // Comes after bFixupPackage, which is given the full name. The event then names "menu" rather
    // than "menu.gcp", as it does for a package opened in memory.
    if (package)
        bStripExtension(command->name);
    int32_t data[BEVENT_DATA_SIZE / 4] = {command->status, int32_t(command->nameCRC)};
    bkGenerateEvent(command->eventName, command->name, data, 1);
}

static void BackgroundLoadFreeRequest(_TBkgSchedulerChannel* channel)
{
    int index = bFindCommand(channel->uniqueId);
    if (index >= 0) {
        // A copy: the event's clients may queue or cancel loads.
        _TBBkgLoadCmd command = bkgCommands[index];
        command.status = channel->status;
        bFixupResource(&command, channel->bytesDone);
        bRemoveCommand(command.uniqueId);
    }
    // Cleared only after the event, so a load queued by a client cannot take this channel midway,
    // and before the search, so this channel's next command qualifies.
    channel->flags &= ~BKGCHAN_FINISHED;
    // The oldest waiting command with a free channel is chosen, which may be on another channel;
    // at most one is started per freed request.
    for (int i = 0; i < bkgCommandCount; i++) {
        _TBBkgLoadCmd& next = bkgCommands[i];
        const _TBkgSchedulerChannel& target = bkgChannels[next.channel];
        if (!(next.flags & BKGCMD_SCHEDULED) && !target.busy && !(target.flags & BKGCHAN_FINISHED)) {
            bScheduleLoad(&next);
            break;
        }
    }
}

// Finished requests are freed before the worker is woken, so a tick sees what
// the worker did before it, never part of what it does during this one.
void bUpdateBkgLoad()
{
    for (_TBkgSchedulerChannel& channel : bkgChannels)
        if ((channel.flags & BKGCHAN_FINISHED) && !channel.busy)
            BackgroundLoadFreeRequest(&channel);
    // The exchange reads and clears in one step, so a wake asked for at the same moment is not
    // lost. Loads scheduled by the loop above are woken in this same tick.
    if (bkgLoadWake.exchange(0))
        bWakeBkgWorker();
}
