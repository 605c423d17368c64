#pragma once
// What a refused runtime call may leave in its out pointer, for tests that check that nothing
// reads it: NULL, the value of an uninitialised variable, or an object the game has already
// released. The released object stands for freed memory: each of its first 200 interface slots
// reports the call and ends the test program at once (a slot cannot know its arguments, so it
// cannot return), and the test fails.
#include <windows.h>

#include <array>
#include <cstdio>
#include <utility>
#include <vector>

#include "rec_d3d9.h"

namespace leftover {
[[noreturn]] inline void CalledThrough(int slot) {
    std::fprintf(stderr, "slot %d was called through what a refused call left in its out pointer\n", slot);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    for (;;) Sleep(INFINITE);
}

template <int N>
void STDMETHODCALLTYPE Slot() {
    CalledThrough(N);
}

using SlotFn = void(STDMETHODCALLTYPE*)();

template <int... N>
constexpr std::array<SlotFn, sizeof...(N)> SlotsOf(std::integer_sequence<int, N...>) {
    return {&Slot<N>...};
}

inline const std::array<SlotFn, 200> Slots = SlotsOf(std::make_integer_sequence<int, 200>{});

struct Released {
    const SlotFn* table = Slots.data();
};
}  // namespace leftover

// An object the game released: any call through it ends the test program.
inline void* ReleasedObject() {
    static leftover::Released object;
    return &object;
}

// The value an uninitialised variable held in Wine's own conformance tests.
inline void* UninitialisedValue() { return reinterpret_cast<void*>(0x0000FFFF); }

inline std::vector<void*> RefusalLeftovers() { return {nullptr, UninitialisedValue(), ReleasedObject()}; }

namespace leftover {
// A fault while a refusal is tested: reported at once.
inline LONG WINAPI Faulted(EXCEPTION_POINTERS* info) {
    std::fprintf(stderr, "fault 0x%08lX while a refused call's leftover was in reach\n",
                 info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0ul);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace leftover

// While it lives, a fault (a call through an uninitialised value, or into freed memory) ends
// the test program at once with a message, rather than being left to a debugger.
class FaultsEndTheTest {
public:
    FaultsEndTheTest() : previous(SetUnhandledExceptionFilter(leftover::Faulted)) {}
    ~FaultsEndTheTest() { SetUnhandledExceptionFilter(previous); }
    FaultsEndTheTest(const FaultsEndTheTest&) = delete;
    FaultsEndTheTest& operator=(const FaultsEndTheTest&) = delete;

private:
    LPTOP_LEVEL_EXCEPTION_FILTER previous;
};

// The stand-in leaves value in the out pointer of every call it refuses while this lives; a
// fault meanwhile ends the test program.
struct RefusalLeaves {
    explicit RefusalLeaves(void* value) { Rec_SetRefusalLeaves(value); }
    ~RefusalLeaves() { Rec_SetRefusalLeaves(nullptr); }
    RefusalLeaves(const RefusalLeaves&) = delete;
    RefusalLeaves& operator=(const RefusalLeaves&) = delete;

private:
    FaultsEndTheTest faults;
};
