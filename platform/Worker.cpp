/*
 * Runs posted jobs one at a time on a single thread, which the first Wake or Post starts. The job,
 * pending_, quit_ and spin_ are shared under mutex_; posted_ signals the thread, and finished_
 * signals callers that pending_ has fallen. hasJob_ repeats the news of a post outside the mutex,
 * for the busy wait alone.
 */
#include "platform/Worker.h"

#include "platform/Thread.h"

#include <sched.h>

#include <chrono>

namespace plat {

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int n = CPU_COUNT(&set);
    return n > 0 ? n : 1;
}

Worker::~Worker() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        finished_.wait(lock, [this] { return !pending_; });
        quit_ = true;
    }
    posted_.notify_one();
    if (thread_.joinable()) thread_.join();
}

void Worker::Wake(int spinMicroseconds) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_) return;
        spin_ = spinMicroseconds;
        if (!thread_.joinable()) thread_ = StartThread([this] { Run(); });
    }
    posted_.notify_one();
}

void Worker::Post(void (*job)(void*), void* context) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // There is one slot for a job, so an earlier one must end before it is overwritten.
        finished_.wait(lock, [this] { return !pending_; });
        job_ = job;
        context_ = context;
        pending_ = true;
        hasJob_.store(true, std::memory_order_release);
        if (!thread_.joinable()) thread_ = StartThread([this] { Run(); });
    }
    posted_.notify_one();
}

bool Worker::Finished() {
    std::lock_guard<std::mutex> lock(mutex_);
    return !pending_;
}

void Worker::Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return !pending_; });
}

void Worker::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        posted_.wait(lock, [this] { return pending_ || quit_ || spin_ > 0; });
        if (quit_ && !pending_) return;
        if (!pending_) {
            // Woken ahead of a job: wait for it awake, a while.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spin_);
            // Cleared so that one Wake gives one busy wait; left set, it would keep the thread
            // from sleeping.
            spin_ = 0;
            // Post needs the mutex to hand over the job this loop waits for.
            lock.unlock();
            while (!hasJob_.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
                // The spin-wait hint: the core's other thread runs meanwhile
                // and the wait draws less power.
                __builtin_ia32_pause();
#endif
            }
            lock.lock();
            continue;
        }
        void (*job)(void*) = job_;
        void* context = context_;
        // Cleared while pending_ still holds back the next Post, so a newer job's flag cannot be
        // lost.
        hasJob_.store(false, std::memory_order_relaxed);
        lock.unlock();
        job(context);
        lock.lock();
        pending_ = false;
        finished_.notify_all();
    }
}

}  // namespace plat
