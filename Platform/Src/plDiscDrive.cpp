// The drive: queued reads and seeks served by one thread in priority order
// (0 first, first come first served within a priority), completions called in
// interrupt context; a synchronous read finding the drive idle is served by
// its caller. One request is served at a time. An injected error state holds
// the queue until it clears.
#include <algorithm>
#include <thread>
#include <vector>

#include "Platform/plDisc.h"
#include "plInternal.h"

namespace {

struct Request {
    DVDFileInfo* info = nullptr;
    plDiscFile* file = nullptr;
    void* addr = nullptr;
    int32_t length = 0;   // -1 for a seek
    int32_t offset = 0;
    DVDCallback callback = nullptr;
    int32_t prio = 0;
    uint64_t order = 0;
    bool waited = false;   // a synchronous read: its caller owns the record
    bool done = false;
    int32_t result = -1;
};

struct Drive {
    std::vector<Request*> queue;
    Request* inFlight = nullptr;
    uint64_t nextOrder = 0;
    int32_t injected = DVD_STATE_END;
    int injectedReads = 0;   // status reads left; 0 holds until cleared
    std::condition_variable changed;   // a request done, the drive idle
    std::condition_variable work;      // the drive thread's: a request to serve, the error state, stop
    std::thread thread;
    bool stop = false;
};

Drive& TheDrive()
{
    return plLasting<Drive>();
}

bool HoldsRequests(int32_t state)
{
    switch (state) {
    case DVD_STATE_FATAL_ERROR:
    case DVD_STATE_NO_DISK:
    case DVD_STATE_COVER_OPEN:
    case DVD_STATE_WRONG_DISK:
    case DVD_STATE_RETRY:
        return true;
    default:
        return false;
    }
}

// Layer lock held from here on.
Request* TakeNext(Drive& drive)
{
    auto best = drive.queue.begin();
    for (auto it = drive.queue.begin(); it != drive.queue.end(); ++it) {
        if ((*it)->prio < (*best)->prio || ((*it)->prio == (*best)->prio && (*it)->order < (*best)->order)) {
            best = it;
        }
    }
    Request* request = *best;
    drive.queue.erase(best);
    return request;
}

// Reports a request's result (layer lock released and taken back around the
// callback) and forgets the request.
void Complete(plLock& lock, Drive& drive, Request* request, int32_t result)
{
    if (request->callback != nullptr) {
        lock.unlock();
        {
            plInterruptScope interrupts;
            request->callback(result, request->info);
        }
        lock.lock();
    }
    drive.inFlight = nullptr;
    request->file->pending--;
    plDiscFileRelease(request->file);
    if (request->waited) {
        request->result = result;
        request->done = true;
    } else {
        delete request;
    }
    drive.changed.notify_all();
    if (!drive.queue.empty()) {
        drive.work.notify_all();
    }
    plNoteAtRest();
}

int32_t Serve(const Request* request)
{
    if (request->length >= 0) {
        return plDiscFileRead(request->file, request->addr, request->length, request->offset);
    }
    return static_cast<uint32_t>(request->offset) <= request->file->length ? 0 : -1;
}

void DriveThread()
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    for (;;) {
        drive.work.wait(lock, [&drive] {
            return drive.stop ||
                   (!drive.queue.empty() && drive.inFlight == nullptr && !HoldsRequests(drive.injected));
        });
        if (drive.stop) {
            break;
        }
        Request* request = TakeNext(drive);
        drive.inFlight = request;
        lock.unlock();
        int32_t result = Serve(request);
        lock.lock();
        Complete(lock, drive, request, result);
    }
    // Requests left at shutdown fail.
    while (!drive.queue.empty()) {
        Request* request = TakeNext(drive);
        drive.inFlight = request;
        Complete(lock, drive, request, -1);
    }
}

// Layer lock held.
void Start(Drive& drive)
{
    if (!drive.thread.joinable()) {
        drive.stop = false;
        drive.thread = std::thread(DriveThread);
    }
}

// Layer lock held.
void Enqueue(Drive& drive, Request* request)
{
    Start(drive);
    request->order = drive.nextOrder++;
    request->info->impl->pending++;
    request->file = request->info->impl;
    drive.queue.push_back(request);
    drive.work.notify_all();
}

bool Usable(const DVDFileInfo* file)
{
    return file != nullptr && file->impl != nullptr;
}

// Queues a read (or a seek, length -1) that completes through its callback.
bool Issue(DVDFileInfo* file, void* addr, int32_t length, int32_t offset, DVDCallback callback, int32_t prio)
{
    if (!Usable(file) || offset < 0) {
        return false;
    }
    auto* request = new Request;
    request->info = file;
    request->addr = addr;
    request->length = length;
    request->offset = offset;
    request->callback = callback;
    request->prio = prio;
    file->callback = callback;
    plLock lock(plLayerMutex());
    Enqueue(TheDrive(), request);
    return true;
}

bool IsFor(const Request* request, const DVDFileInfo* file)
{
    return request != nullptr && request->info == file;
}

}   // namespace

bool plDiscIdle()
{
    const Drive& drive = TheDrive();
    return drive.inFlight == nullptr && (drive.queue.empty() || HoldsRequests(drive.injected));
}

void DVDInit()
{
    plLock lock(plLayerMutex());
    Start(TheDrive());
}

int32_t DVDReadPrio(DVDFileInfo* file, void* addr, int32_t length, int32_t offset, int32_t prio)
{
    if (!Usable(file) || addr == nullptr || length < 0 || offset < 0) {
        return -1;
    }
    Drive& drive = TheDrive();
    Request request;
    request.info = file;
    request.addr = addr;
    request.length = length;
    request.offset = offset;
    request.prio = prio;
    request.waited = true;
    plCheckpoint();
    plLock lock(plLayerMutex());
    if (drive.queue.empty() && drive.inFlight == nullptr && !HoldsRequests(drive.injected)) {
        // An idle drive serves the read on the caller's thread: the same
        // result, without handing the request to the drive thread and back.
        request.file = file->impl;
        request.file->pending++;
        drive.inFlight = &request;
        lock.unlock();
        const int32_t result = Serve(&request);
        lock.lock();
        Complete(lock, drive, &request, result);
        return request.result;
    }
    Enqueue(drive, &request);
    if (!plWaitOrCancel(lock, drive.changed, [&request] { return request.done; })) {
        // Cancelled: the request must not outlive this frame.
        auto queued = std::find(drive.queue.begin(), drive.queue.end(), &request);
        if (queued != drive.queue.end()) {
            drive.queue.erase(queued);
            request.file->pending--;
            plDiscFileRelease(request.file);
        } else {
            drive.changed.wait(lock, [&request] { return request.done; });
        }
        lock.unlock();
        plCheckpoint();
    }
    return request.result;
}

bool DVDReadAsyncPrio(DVDFileInfo* file, void* addr, int32_t length, int32_t offset, DVDCallback callback,
                      int32_t prio)
{
    return addr != nullptr && length >= 0 && Issue(file, addr, length, offset, callback, prio);
}

bool DVDSeekAsyncPrio(DVDFileInfo* file, int32_t offset, DVDCallback callback, int32_t prio)
{
    return Issue(file, nullptr, -1, offset, callback, prio);
}

int32_t DVDGetDriveStatus()
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    if (drive.injected != DVD_STATE_END) {
        int32_t state = drive.injected;
        if (drive.injectedReads > 0 && state != DVD_STATE_FATAL_ERROR && --drive.injectedReads == 0) {
            drive.injected = DVD_STATE_END;
            drive.work.notify_all();
        }
        return state;
    }
    return drive.queue.empty() && drive.inFlight == nullptr ? DVD_STATE_END : DVD_STATE_BUSY;
}

int32_t DVDGetFileInfoStatus(const DVDFileInfo* file)
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    bool busy = IsFor(drive.inFlight, file) ||
                std::any_of(drive.queue.begin(), drive.queue.end(),
                            [file](const Request* request) { return IsFor(request, file); });
    return busy ? DVD_STATE_BUSY : DVD_STATE_END;
}

void plDiscInjectState(int32_t state, int reads)
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    drive.injected = state;
    drive.injectedReads = reads > 0 ? reads : 0;
    drive.work.notify_all();
}

void plDiscDrain()
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    plWait(lock, drive.changed, [&drive] { return drive.queue.empty() && drive.inFlight == nullptr; });
}

void plDiscShutdown()
{
    Drive& drive = TheDrive();
    plLock lock(plLayerMutex());
    if (drive.thread.joinable()) {
        drive.stop = true;
        drive.work.notify_all();
        lock.unlock();
        drive.thread.join();
        lock.lock();
    }
    drive.injected = DVD_STATE_END;
    drive.injectedReads = 0;
}
