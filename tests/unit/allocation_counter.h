#pragma once
#include <atomic>

// Allocation accounting for the unit test program: the global operator new and delete of the
// program count live blocks, and a test can make one allocation fail. Unarmed, they are plain
// malloc and free.
extern std::atomic<long> LiveAllocations;
// The number of allocations that still succeed before one throws std::bad_alloc; -1: none fails.
extern std::atomic<long> AllocationsBeforeFailure;
