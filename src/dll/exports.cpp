// The library's exports (the runtime's names) and its entry point; everything else lives in
// the static core library.
#include <windows.h>
#include <d3d9.h>

#include "core/factory_entry.h"
#include "core/library_entry.h"
#include "core/perf_forward.h"
#include "core/runtime_exports.h"

extern "C" {

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) { return Create9Entry(SDKVersion); }

HRESULT WINAPI Direct3DCreate9Ex(UINT SDKVersion, IDirect3D9Ex** ppD3D) {
    return Create9ExEntry(SDKVersion, ppD3D);
}

int WINAPI D3DPERF_BeginEvent(D3DCOLOR color, LPCWSTR name) { return ForwardPerfBeginEvent(color, name); }
int WINAPI D3DPERF_EndEvent() { return ForwardPerfEndEvent(); }
void WINAPI D3DPERF_SetMarker(D3DCOLOR color, LPCWSTR name) { ForwardPerfSetMarker(color, name); }
void WINAPI D3DPERF_SetRegion(D3DCOLOR color, LPCWSTR name) { ForwardPerfSetRegion(color, name); }
BOOL WINAPI D3DPERF_QueryRepeatFrame() { return ForwardPerfQueryRepeatFrame(); }
void WINAPI D3DPERF_SetOptions(DWORD options) { ForwardPerfSetOptions(options); }
DWORD WINAPI D3DPERF_GetStatus() { return ForwardPerfGetStatus(); }

// The rest of the runtime's named exports: a game that imports one of them must find it here.
IDirect3DShaderValidator9* WINAPI Direct3DShaderValidatorCreate9() { return ForwardShaderValidatorCreate9(); }
void WINAPI DebugSetMute() { ForwardDebugSetMute(); }
int WINAPI DebugSetLevel() { return ForwardDebugSetLevel(); }
void WINAPI PSGPError(D3DFE_PROCESSVERTICES* vertices, UINT errorId, UINT value) {
    ForwardPSGPError(vertices, errorId, value);
}
void WINAPI PSGPSampleTexture(D3DFE_PROCESSVERTICES* vertices, UINT stage, float (*coords)[4], UINT count,
                              float (*colors)[4]) {
    ForwardPSGPSampleTexture(vertices, stage, coords, count, colors);
}
int WINAPI Direct3D9EnableMaximizedWindowedModeShim(UINT enable) {
    return ForwardEnableMaximizedWindowedModeShim(enable);
}
IDirect3D9* WINAPI Direct3DCreate9On12(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount) {
    return ForwardCreate9On12(sdkVersion, overrides, overrideCount);
}
HRESULT WINAPI Direct3DCreate9On12Ex(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount,
                                     IDirect3D9Ex** ppD3D) {
    return ForwardCreate9On12Ex(sdkVersion, overrides, overrideCount, ppD3D);
}

// Installed by the launcher as a global hook only to map the library into running programs.
LRESULT CALLBACK CBTProc(int nCode, WPARAM wParam, LPARAM lParam) {
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        return AttachProcess(instance, reinterpret_cast<void*>(&Direct3DCreate9),
                             reinterpret_cast<void*>(&Direct3DCreate9Ex));
    case DLL_PROCESS_DETACH:
        DetachProcess(reserved != nullptr);
        return TRUE;
    default:
        return TRUE;
    }
}

}  // extern "C"
