#include "core/runtime_exports.h"

#include "core/real_export.h"

FARPROC RealRuntimeExports[RuntimeExportCount] = {};

namespace {
const char* const RuntimeExportNames[RuntimeExportCount] = {
    "Direct3DShaderValidatorCreate9", "DebugSetMute", "DebugSetLevel", "PSGPError", "PSGPSampleTexture",
    "Direct3D9EnableMaximizedWindowedModeShim", "Direct3DCreate9On12", "Direct3DCreate9On12Ex",
};
}  // namespace

void ResolveRuntimeExports(HMODULE runtime) {
    ResolveRealExports(runtime, RuntimeExportNames, RealRuntimeExports, RuntimeExportCount);
}

IDirect3DShaderValidator9* ForwardShaderValidatorCreate9() {
    return CallRealOr<IDirect3DShaderValidator9*>(RealRuntimeExports[ExportShaderValidatorCreate9], nullptr);
}
void ForwardDebugSetMute() { CallRealIfAny(RealRuntimeExports[ExportDebugSetMute]); }
int ForwardDebugSetLevel() { return CallRealOr(RealRuntimeExports[ExportDebugSetLevel], 0); }
void ForwardPSGPError(D3DFE_PROCESSVERTICES* vertices, UINT errorId, UINT value) {
    CallRealIfAny(RealRuntimeExports[ExportPSGPError], vertices, errorId, value);
}
void ForwardPSGPSampleTexture(D3DFE_PROCESSVERTICES* vertices, UINT stage, float (*coords)[4], UINT count,
                              float (*colors)[4]) {
    CallRealIfAny(RealRuntimeExports[ExportPSGPSampleTexture], vertices, stage, coords, count, colors);
}
int ForwardEnableMaximizedWindowedModeShim(UINT enable) {
    return CallRealOr(RealRuntimeExports[ExportEnableMaximizedWindowedModeShim], 0, enable);
}
IDirect3D9* ForwardCreate9On12(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount) {
    return CallRealOr<IDirect3D9*>(RealRuntimeExports[ExportCreate9On12], nullptr, sdkVersion, overrides,
                                   overrideCount);
}
HRESULT ForwardCreate9On12Ex(UINT sdkVersion, D3D9ON12_ARGS* overrides, UINT overrideCount, IDirect3D9Ex** ppD3D) {
    FARPROC real = RealRuntimeExports[ExportCreate9On12Ex];
    if (!real && ppD3D) *ppD3D = nullptr;
    return CallRealOr<HRESULT>(real, D3DERR_NOTAVAILABLE, sdkVersion, overrides, overrideCount, ppD3D);
}
