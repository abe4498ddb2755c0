#pragma once
// A second thread for drawing work that splits: the caller posts a job, does
// its own share meanwhile, then waits for the job. The thread sleeps between
// jobs (after a Wake, it waits awake for a while first) and starts with the
// first one.
//
// Contract:
//  - Wake(us) runs nothing: the thread is made to run and waits awake for a
//    job for up to us microseconds, then sleeps again.
//  - Post runs job(context) once on the worker thread; at most one job is
//    posted at a time (Post after Post without Wait between waits first).
//  - Finished() says whether the posted job has ended (true with none).
//  - Wait returns once the posted job has ended; everything the job wrote is
//    then visible to the caller.
//  - The destructor waits for a posted job and ends the thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat {

// How many processors this process may run on (its affinity), at least 1.
int UsableProcessors();

class Worker {
public:
    Worker() = default;
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Wakes the thread ahead of a job that is soon to come: a sleeping
    // thread can take tens of microseconds to run again, and a woken one
    // waits for the job, busy, for up to `spinMicroseconds`, then sleeps.
    void Wake(int spinMicroseconds);
    void Post(void (*job)(void*), void* context);
    bool Finished();
    void Wait();

private:
    void Run();

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable posted_, finished_;
    void (*job_)(void*) = nullptr;
    void* context_ = nullptr;
    bool pending_ = false;  // posted and not yet finished
    bool quit_ = false;
    int spin_ = 0;          // microseconds the woken thread waits busy for a job
    std::atomic<bool> hasJob_{false};
};

}  // namespace plat
