#pragma once
#include <windows.h>
#include <d3d9.h>

// The real runtime's exports that the library hands on unchanged: the shader validator D3DX looks
// up, the debug and processor-specific geometry pipeline entry points, and Windows 10's. Resolved
// only in the target process, with the D3DPERF_ functions.
enum RuntimeExport {
    ExportShaderValidatorCreate9, ExportDebugSetMute, ExportDebugSetLevel, ExportPSGPError,
    ExportPSGPSampleTexture, ExportEnableMaximizedWindowedModeShim, ExportCreate9On12,
    ExportCreate9On12Ex, RuntimeExportCount
};
extern FARPROC RealRuntimeExports[RuntimeExportCount];

void ResolveRuntimeExports(HMODULE runtime);

// Types the runtime's headers do not publish; only pointers to them pass through.
struct IDirect3DShaderValidator9;
struct D3D9ON12_ARGS;
struct D3DFE_PROCESSVERTICES;

// Forwarders behind the exports, with the runtime's argument lists (all __stdcall; no header
// gives DebugSetLevel's, and without arguments __stdcall and __cdecl are the same code). Where the
// runtime lacks the function they answer as a runtime without it would: no validator, no
// factory (D3DERR_NOTAVAILABLE, and NULL in the out pointer, as Direct3DCreate9Ex reports a
// missing feature), level and shim 0, and nothing for the functions without a result.
IDirect3DShaderValidator9* ForwardShaderValidatorCreate9();
void ForwardDebugSetMute();
int ForwardDebugSetLevel();
void ForwardPSGPError(D3DFE_PROCESSVERTICES* vertices, UINT errorId, UINT value);
void ForwardPSGPSampleTexture(D3DFE_PROCESSVERTICES* vertices, UINT stage, float (*coords)[4], UINT count,
                              float (*colors)[4]);
int ForwardEnableMaximizedWindowedModeShim(UINT enable);
IDirect3D9* ForwardCreate9On12(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount);
HRESULT ForwardCreate9On12Ex(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount, IDirect3D9Ex** ppD3D);
