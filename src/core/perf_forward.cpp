#include "core/perf_forward.h"

#include "core/real_export.h"

FARPROC RealD3DPerfFunctions[PerfFunctionCount] = {};

namespace {
const char* const PerfNames[PerfFunctionCount] = {
    "D3DPERF_BeginEvent", "D3DPERF_EndEvent", "D3DPERF_SetMarker", "D3DPERF_SetRegion",
    "D3DPERF_QueryRepeatFrame", "D3DPERF_SetOptions", "D3DPERF_GetStatus",
};
}  // namespace

void ResolvePerfFunctions(HMODULE runtime) {
    ResolveRealExports(runtime, PerfNames, RealD3DPerfFunctions, PerfFunctionCount);
}

int ForwardPerfBeginEvent(D3DCOLOR color, LPCWSTR name) {
    return CallRealOr(RealD3DPerfFunctions[PerfBeginEvent], -1, color, name);
}
int ForwardPerfEndEvent() { return CallRealOr(RealD3DPerfFunctions[PerfEndEvent], -1); }
void ForwardPerfSetMarker(D3DCOLOR color, LPCWSTR name) {
    CallRealIfAny(RealD3DPerfFunctions[PerfSetMarker], color, name);
}
void ForwardPerfSetRegion(D3DCOLOR color, LPCWSTR name) {
    CallRealIfAny(RealD3DPerfFunctions[PerfSetRegion], color, name);
}
BOOL ForwardPerfQueryRepeatFrame() {
    return CallRealOr<BOOL>(RealD3DPerfFunctions[PerfQueryRepeatFrame], FALSE);
}
void ForwardPerfSetOptions(DWORD options) { CallRealIfAny(RealD3DPerfFunctions[PerfSetOptions], options); }
DWORD ForwardPerfGetStatus() { return CallRealOr<DWORD>(RealD3DPerfFunctions[PerfGetStatus], 0); }
