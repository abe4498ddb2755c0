#pragma once
// Choosing between interchangeable forms of one drawing operation (forms
// that write the same bytes, built for different instruction sets): the one
// that is fastest on the processor the program runs on. Which form wins
// differs between processors of the same instruction sets (gathers, for
// one, are quick on some and slow on others), so the forms are timed here,
// once, on a small fixed workload, rather than chosen by the instruction
// sets alone.
//
// Contract: FastestForm runs every available form on the workload `rounds`
// times, the forms in turn within each round (a busy moment of the machine
// then falls on all of them alike), and gives the index of the form with
// the lowest of its round times; ties and an empty choice go to the first
// available form, and with none available the result is -1. The workload
// should take well under a millisecond a form, so that the whole choice
// stays within a few milliseconds. Main thread only.
#include <chrono>

namespace plat {

template <class Run>
int FastestForm(int forms, const bool* available, int rounds, Run&& run) {
    using Clock = std::chrono::steady_clock;
    constexpr int kMaxForms = 8;
    double best[kMaxForms];
    int first = -1;
    for (int f = 0; f < forms && f < kMaxForms; ++f) {
        best[f] = -1.0;
        if (available[f] && first < 0) first = f;
    }
    if (first < 0) return -1;
    for (int r = 0; r < rounds; ++r) {
        for (int f = 0; f < forms && f < kMaxForms; ++f) {
            if (!available[f]) continue;
            const Clock::time_point t0 = Clock::now();
            run(f);
            const double t = std::chrono::duration<double>(Clock::now() - t0).count();
            if (best[f] < 0.0 || t < best[f]) best[f] = t;
        }
    }
    int chosen = first;
    for (int f = first + 1; f < forms && f < kMaxForms; ++f)
        if (available[f] && best[f] < best[chosen]) chosen = f;
    return chosen;
}

}  // namespace plat
