#include "platform/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using plat::Worker;

struct Job {
    std::atomic<bool> release{false};
    std::thread::id ranOn;
    int runs = 0;
};

void Hold(void* p) {
    Job& j = *static_cast<Job*>(p);
    while (!j.release.load()) std::this_thread::yield();
    j.ranOn = std::this_thread::get_id();
    ++j.runs;
}

// A job runs once, on another thread, while the caller goes on; Finished
// says whether it has ended, Wait returns once it has and shows what it
// wrote; a wake ahead of a job changes nothing but when the thread runs; a
// worker destroyed with a job posted waits for it.
TEST(Worker, RunsEachPostedJobOnceOnItsThreadAndWaitsForIt) {
    EXPECT_GE(plat::UsableProcessors(), 1);
    Job a;
    {
        Worker w;
        EXPECT_TRUE(w.Finished());
        w.Post(Hold, &a);
        EXPECT_FALSE(w.Finished());  // held until released
        a.release = true;
        w.Wait();
        EXPECT_TRUE(w.Finished());
        EXPECT_EQ(a.runs, 1);
        EXPECT_NE(a.ranOn, std::this_thread::get_id());

        // A second job on the same thread, woken ahead of it; a wake that
        // no job follows runs nothing.
        Job b;
        b.release = true;
        w.Wake(1000);
        w.Post(Hold, &b);
        w.Wait();
        EXPECT_EQ(b.runs, 1);
        EXPECT_EQ(b.ranOn, a.ranOn);
        w.Wake(50);
        EXPECT_TRUE(w.Finished());
        EXPECT_EQ(b.runs, 1);

        // Posted and not waited for: the destructor waits.
        a.release = false;
        w.Post(Hold, &a);
        std::thread later([&a] { a.release = true; });
        later.join();
    }
    EXPECT_EQ(a.runs, 2);
}

}  // namespace
