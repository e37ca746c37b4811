// The frame-dump workers: started by the first frame, stopped after the
// frames still waiting by viFinishFrameDumps, and the same way at exit, when
// the dumps' state is destroyed. Each worker takes the next frame waiting,
// encodes it, and writes its file once the frames taken before it are
// written, so the files appear in the order shown.
#include "Platform/Src/video/viFrameDump.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "Platform/Src/video/viFramePNG.h"
#include "Platform/plWindow.h"

namespace {

struct viDumps {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<viDumpFrame> waiting;
    // Line buffers of frames written, for the next frames: a new buffer's
    // pages would each cost the host a fault.
    std::vector<std::vector<uint8_t>> spareLines;
    uint64_t taken = 0;     // frames taken by a worker so far
    uint64_t written = 0;   // frames whose file is written (or failed)
    bool stop = false;
    std::vector<std::thread> workers;

    ~viDumps();
};

viDumps& viGetDumps()
{
    static viDumps dumps;
    return dumps;
}

// Half the processors encode, up to four; at most two frames each wait.
size_t viDumpWorkerCount() { return std::clamp<size_t>(std::thread::hardware_concurrency() / 2, 1, 4); }

// Encodes and writes frames until told to stop with none waiting.
void viDumpWorker(viDumps& dumps)
{
    std::vector<uint8_t> png;
    std::unique_lock lock(dumps.mutex);
    for (;;) {
        dumps.changed.wait(lock, [&dumps] { return dumps.stop || !dumps.waiting.empty(); });
        if (dumps.waiting.empty())
            return;
        viDumpFrame frame = std::move(dumps.waiting.front());
        dumps.waiting.pop_front();
        const uint64_t number = dumps.taken++;
        dumps.changed.notify_all();   // room for one more
        lock.unlock();
        const bool encoded = viEncodeFramePNG(frame.lines.data(), frame.width, frame.height, frame.lineCount, &png);
        lock.lock();
        dumps.changed.wait(lock, [&dumps, number] { return dumps.written == number; });
        lock.unlock();
        if (!encoded || !plWriteFileBytes(frame.path.c_str(), png))
            std::fprintf(stderr, "Could not write the frame %s\n", frame.path.c_str());
        lock.lock();
        ++dumps.written;
        dumps.spareLines.push_back(std::move(frame.lines));
        dumps.changed.notify_all();
    }
}

// Lets the workers write the frames waiting, then ends them.
void viStopWorkers(viDumps& dumps)
{
    std::unique_lock lock(dumps.mutex);
    if (dumps.workers.empty())
        return;
    dumps.stop = true;
    dumps.changed.notify_all();
    lock.unlock();
    for (std::thread& worker : dumps.workers)
        worker.join();
    lock.lock();
    dumps.workers.clear();
    dumps.stop = false;
}

viDumps::~viDumps() { viStopWorkers(*this); }

}   // namespace

void viDumpFrameLater(std::string path, const std::vector<uint8_t>& lines, int width, int height, int lineCount)
{
    viDumps& dumps = viGetDumps();
    std::unique_lock lock(dumps.mutex);
    if (dumps.workers.empty()) {
        for (size_t i = viDumpWorkerCount(); i > 0; --i)
            dumps.workers.emplace_back(viDumpWorker, std::ref(dumps));
    }
    dumps.changed.wait(lock, [&dumps] { return dumps.waiting.size() < 2 * dumps.workers.size(); });
    viDumpFrame frame{std::move(path), {}, width, height, lineCount};
    if (!dumps.spareLines.empty()) {
        frame.lines = std::move(dumps.spareLines.back());
        dumps.spareLines.pop_back();
    }
    frame.lines.assign(lines.begin(), lines.end());
    dumps.waiting.push_back(std::move(frame));
    dumps.changed.notify_all();
}

void viFinishFrameDumps() { viStopWorkers(viGetDumps()); }
