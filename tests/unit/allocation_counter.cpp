#include "allocation_counter.h"

#include <cstdlib>
#include <new>

std::atomic<long> LiveAllocations{0};
std::atomic<long> AllocationsBeforeFailure{-1};

// Not inlined: the compiler would take the free below for a mismatch with the new it sees.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (AllocationsBeforeFailure.load() >= 0 && AllocationsBeforeFailure.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++LiveAllocations;
    return block;
}
__attribute__((noinline)) void operator delete(void* block) noexcept {
    if (!block) return;
    --LiveAllocations;
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
