// Worker threads for drawing in bands of rows. The calling thread draws band
// 0 and waits for the others; the workers sleep between draws.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Runs one job as numbered bands in parallel and returns when they are all done. gxRunBands passes
// the job to Run, which publishes it under mutex_ and raises generation_; each Serve loop compares
// that with the last value it saw, and the last band to finish signals finished_. The job fields
// hold one job, so calls to Run must not overlap.
class gxBandPool {
public:
    ~gxBandPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& worker : workers_)
            worker.join();
    }

    void Run(int bands, void (*work)(void* context, int band), void* context)
    {
        while (int(workers_.size()) < bands - 1)
            workers_.emplace_back(&gxBandPool::Serve, this, int(workers_.size()) + 1);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            work_ = work;
            context_ = context;
            bands_ = bands;
            pending_ = bands - 1;
            ++generation_;
        }
        wake_.notify_all();
        work(context, 0);
        std::unique_lock<std::mutex> lock(mutex_);
        // Until this returns, workers may still use context, so it can live on the caller's stack.
        finished_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    void Serve(int band)
    {
        // A worker added later may wake at once to the previous job, but its band number is past
        // that job's bands_, so it skips it without touching pending_.
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
            if (band >= bands_)
                continue;
            void (*work)(void*, int) = work_;
            void* context = context_;
            // Drawing happens outside the lock, or the bands would run one after another.
            lock.unlock();
            work(context, band);
            lock.lock();
            if (--pending_ == 0)
                finished_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> workers_;
    uint64_t generation_ = 0;
    int bands_ = 0, pending_ = 0;
    bool stopping_ = false;
    void (*work_)(void*, int) = nullptr;
    void* context_ = nullptr;
};

std::atomic<int> gxBandCount{1};

}   // namespace

void plGXSetRasterThreads(int count) { gxBandCount = std::clamp(count, 1, GX_MAX_BANDS); }

int plGXRasterThreads() { return gxBandCount; }

void gxRunBands(int bands, void (*work)(void* context, int band), void* context)
{
    if (bands <= 1) {
        work(context, 0);
        return;
    }
    // Made at the first draw with several bands, so single-band drawing starts no threads.
    static gxBandPool pool;
    pool.Run(bands, work, context);
}
