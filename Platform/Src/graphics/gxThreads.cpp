// Worker threads for drawing in bands of rows. The calling thread is thread
// 0 and waits for the others. The frame's triangles are drawn at once when
// the frame buffer is read, so the threads are woken a few times a frame:
// between times they sleep rather than spin.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Platform/Src/graphics/gxState.h"

namespace {

// Never destroyed: the workers sleep on until the process ends, so nothing
// waits for them at exit (nor in a forked child, which has none).
class gxThreadPool {
public:
    void Run(int threads, void (*work)(void* context, int thread), void* context)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            while (workers_ < threads - 1)
                std::thread(&gxThreadPool::Serve, this, ++workers_).detach();
            work_ = work;
            context_ = context;
            taking_ = threads;
            pending_ = threads - 1;
            ++order_;
        }
        wake_.notify_all();
        work(context, 0);
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    // A worker sleeps until a run is announced; it takes part when its
    // number is below the run's thread count.
    void Serve(int thread)
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return order_ != seen; });
            seen = order_;
            if (thread >= taking_)
                continue;
            void (*work)(void*, int) = work_;
            void* context = context_;
            lock.unlock();
            work(context, thread);
            lock.lock();
            if (--pending_ == 0)
                finished_.notify_one();
        }
    }

    // All under the mutex.
    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    int workers_ = 0;
    uint64_t order_ = 0;   // the number of the last run announced
    int taking_ = 0, pending_ = 0;
    void (*work_)(void*, int) = nullptr;
    void* context_ = nullptr;
};

std::atomic<int> gxThreadCount{1};

}   // namespace

void plGXSetRasterThreads(int count)
{
    // What is queued for the threads is drawn before draws are made another way.
    gxRasterFinish();
    gxThreadCount = std::clamp(count, 1, GX_MAX_RASTER_THREADS);
}

int plGXRasterThreads() { return gxThreadCount; }

void gxRunThreads(int threads, void (*work)(void* context, int thread), void* context)
{
    if (threads <= 1) {
        work(context, 0);
        return;
    }
    static gxThreadPool& pool = *new gxThreadPool;
    pool.Run(threads, work, context);
}
