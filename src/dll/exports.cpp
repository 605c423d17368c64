// The library's exports (the runtime's names) and its entry point; everything else lives in
// the static core library.
#include <windows.h>
#include <d3d9.h>

#include "core/factory_entry.h"
#include "core/library_entry.h"
#include "core/perf_forward.h"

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
