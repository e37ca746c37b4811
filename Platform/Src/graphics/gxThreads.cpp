// Worker threads for drawing in bands of rows. The calling thread is thread
// 0 and waits for the others. Draws come in quick succession, so a worker
// that has finished spins a little while for the next one before it sleeps,
// and the caller spins a little while for the workers before it sleeps:
// waking a sleeping thread costs more than a small draw.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <immintrin.h>

#include "Platform/Src/graphics/gxState.h"

namespace {

constexpr auto GX_SPIN_TIME = std::chrono::microseconds(50);

// Spins until done() or the spin time is over; returns done().
template <class Done>
bool gxSpin(Done done)
{
    const auto until = std::chrono::steady_clock::now() + GX_SPIN_TIME;
    for (int i = 1;; ++i) {
        if (done())
            return true;
        _mm_pause();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until)
            return done();
    }
}

// Never destroyed: the workers sleep on until the process ends, so nothing
// waits for them at exit (nor in a forked child, which has none).
class gxThreadPool {
public:
    void Run(int threads, void (*work)(void* context, int thread), void* context)
    {
        while (workers_ < threads - 1)
            std::thread(&gxThreadPool::Serve, this, ++workers_).detach();
        work_ = work;
        context_ = context;
        pending_.store(threads - 1, std::memory_order_relaxed);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The draw's number, and in its low byte how many threads it takes.
            order_.store((order_.load(std::memory_order_relaxed) & ~uint64_t(255)) + 256 + uint64_t(threads),
                         std::memory_order_release);
            if (sleepers_ > 0)
                wake_.notify_all();
        }
        work(context, 0);
        if (gxSpin([this] { return pending_.load(std::memory_order_acquire) == 0; }))
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return pending_.load(std::memory_order_acquire) == 0; });
    }

private:
    void Serve(int thread)
    {
        uint64_t seen = 0;
        for (;;) {
            auto fresh = [&] { return order_.load(std::memory_order_acquire) != seen; };
            if (!gxSpin(fresh)) {
                std::unique_lock<std::mutex> lock(mutex_);
                ++sleepers_;
                wake_.wait(lock, fresh);
                --sleepers_;
            }
            seen = order_.load(std::memory_order_acquire);
            if (thread >= int(seen & 255))
                continue;
            work_(context_, thread);
            if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_.notify_one();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, finished_;
    int workers_ = 0;
    std::atomic<uint64_t> order_{0};
    std::atomic<int> pending_{0};
    int sleepers_ = 0;
    // Written by the caller before the draw is announced; read by the workers
    // that draw, which the caller waits for before it writes them again.
    void (*work_)(void*, int) = nullptr;
    void* context_ = nullptr;
};

std::atomic<int> gxThreadCount{1};

}   // namespace

void plGXSetRasterThreads(int count) { gxThreadCount = std::clamp(count, 1, GX_MAX_RASTER_THREADS); }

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
