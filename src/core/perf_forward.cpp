/*
 * Passes the D3DPERF_ calls on to the real runtime through a table of function pointers.
 * ResolvePerfFunctions fills the table; until then, or where the runtime lacks a function, the
 * entry is null and the forwarder gives its fixed answer or does nothing.
 */
#include "core/perf_forward.h"

FARPROC RealD3DPerfFunctions[PerfFunctionCount] = {};

namespace {
// Must keep the order of PerfFunction, because the enum value indexes both this array and the
// pointer table.
const char* const PerfNames[PerfFunctionCount] = {
    "D3DPERF_BeginEvent", "D3DPERF_EndEvent", "D3DPERF_SetMarker", "D3DPERF_SetRegion",
    "D3DPERF_QueryRepeatFrame", "D3DPERF_SetOptions", "D3DPERF_GetStatus",
};

// The cast is unchecked: Fn must match the real signature and include WINAPI, or a 32-bit call
// would unbalance the stack.
template <class Fn>
Fn Real(PerfFunction which) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(RealD3DPerfFunctions[which]));
}
}  // namespace

void ResolvePerfFunctions(HMODULE runtime) {
    // GetProcAddress gives NULL for a missing export, which is stored as it is.
    for (int i = 0; i < PerfFunctionCount; ++i) RealD3DPerfFunctions[i] = GetProcAddress(runtime, PerfNames[i]);
}

int ForwardPerfBeginEvent(D3DCOLOR color, LPCWSTR name) {
    auto fn = Real<int(WINAPI*)(D3DCOLOR, LPCWSTR)>(PerfBeginEvent);
    return fn ? fn(color, name) : -1;
}
int ForwardPerfEndEvent() {
    auto fn = Real<int(WINAPI*)()>(PerfEndEvent);
    return fn ? fn() : -1;
}
void ForwardPerfSetMarker(D3DCOLOR color, LPCWSTR name) {
    if (auto fn = Real<void(WINAPI*)(D3DCOLOR, LPCWSTR)>(PerfSetMarker)) fn(color, name);
}
void ForwardPerfSetRegion(D3DCOLOR color, LPCWSTR name) {
    if (auto fn = Real<void(WINAPI*)(D3DCOLOR, LPCWSTR)>(PerfSetRegion)) fn(color, name);
}
BOOL ForwardPerfQueryRepeatFrame() {
    auto fn = Real<BOOL(WINAPI*)()>(PerfQueryRepeatFrame);
    return fn ? fn() : FALSE;
}
void ForwardPerfSetOptions(DWORD options) {
    if (auto fn = Real<void(WINAPI*)(DWORD)>(PerfSetOptions)) fn(options);
}
DWORD ForwardPerfGetStatus() {
    auto fn = Real<DWORD(WINAPI*)()>(PerfGetStatus);
    return fn ? fn() : 0;
}
