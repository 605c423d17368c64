#pragma once
#include <windows.h>
#include <d3d9.h>

// The real runtime's seven D3DPERF_ functions, resolved only in the target process.
enum PerfFunction {
    PerfBeginEvent, PerfEndEvent, PerfSetMarker, PerfSetRegion,
    PerfQueryRepeatFrame, PerfSetOptions, PerfGetStatus, PerfFunctionCount
};
extern FARPROC RealD3DPerfFunctions[PerfFunctionCount];

void ResolvePerfFunctions(HMODULE runtime);

// Forwarders behind the exports. Without a real function they answer as a runtime without a
// profiler would: BeginEvent and EndEvent -1, QueryRepeatFrame FALSE, GetStatus 0.
int ForwardPerfBeginEvent(D3DCOLOR color, LPCWSTR name);
int ForwardPerfEndEvent();
void ForwardPerfSetMarker(D3DCOLOR color, LPCWSTR name);
void ForwardPerfSetRegion(D3DCOLOR color, LPCWSTR name);
BOOL ForwardPerfQueryRepeatFrame();
void ForwardPerfSetOptions(DWORD options);
DWORD ForwardPerfGetStatus();
