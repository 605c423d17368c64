#pragma once
#include <atomic>
#include <new>

// Allocation accounting for the unit test program: the global operator new and delete of the
// program count live blocks, and a test can make one allocation fail. Unarmed, they are plain
// malloc and free.
extern std::atomic<long> LiveAllocations;
// The number of allocations that still succeed before one throws std::bad_alloc; -1: none fails.
extern std::atomic<long> AllocationsBeforeFailure;

// How many allocations work makes.
template <class Work>
long CountAllocations(Work&& work) {
    const long plenty = 1000000;
    AllocationsBeforeFailure = plenty;
    work();
    const long made = plenty - AllocationsBeforeFailure;
    AllocationsBeforeFailure = -1;
    return made;
}

// Runs work with its allocation number index (from 0) failing. True when work reached that
// allocation and no std::bad_alloc came out of it.
template <class Work>
bool RunWithAllocationFailing(long index, Work&& work) {
    AllocationsBeforeFailure = index;
    bool escaped = false;
    try {
        work();
    } catch (const std::bad_alloc&) {
        escaped = true;
    }
    const bool reached = AllocationsBeforeFailure < 0;
    AllocationsBeforeFailure = -1;
    return reached && !escaped;
}
