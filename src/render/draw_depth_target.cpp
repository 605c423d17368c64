#include "render/draw_depth_target.h"

#include "records/device_resource_state.h"
#include "render/clamped_sampler.h"
#include "settings/general.h"

BOOL DepthIsNil = TRUE;
uint32_t WRenderTargetsBound = 0;

namespace {
constexpr int32_t NoTarget = -1;

// Render target 0, the viewport and the scissor rectangle as the game had them before the W
// surface took index 0; held only from that binding to the end of the same draw.
IDirect3DSurface9* SavedRenderTarget0 = nullptr;
D3DVIEWPORT9 SavedViewport = {};
bool ViewportSaved = false;
RECT SavedScissorRect = {};
bool ScissorRectSaved = false;

// With CheckDepthResolution: false when the surface the W surface would join differs from
// the W texture in both width and height. No surface, or none that describes itself, passes.
bool JoinsMatchingSurface(IDirect3DDevice9* device, ShaderKind kind) {
    IDirect3DSurface9* surface = nullptr;
    HRESULT got = kind == ShaderKind::Vertex ? device->GetRenderTarget(0, &surface)
                                             : device->GetDepthStencilSurface(&surface);
    if (FAILED(got) || !surface) return true;
    D3DSURFACE_DESC desc = {};
    bool matches = true;
    if (SUCCEEDED(surface->GetDesc(&desc)))
        matches = desc.Width == WTextureWidth || desc.Height == WTextureHeight;
    surface->Release();
    return matches;
}
}  // namespace

void BindWRenderTarget(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    if (!WSurface || record.DepthWRT == NoTarget) return;
    // A device has at most this many render targets; any other index could never be bound.
    if (record.DepthWRT < 0 || record.DepthWRT >= D3D_MAX_SIMULTANEOUS_RENDERTARGETS) return;
    if (CheckDepthResolution && !JoinsMatchingSurface(device, kind)) return;
    const DWORD index = static_cast<DWORD>(record.DepthWRT);
    // Index 0 is the game's own render target, which cannot be unbound: keep it to give back.
    // Setting it also resets the viewport and the scissor rectangle, so those go back too.
    if (index == 0 && !(WRenderTargetsBound & 1u)) {
        device->GetRenderTarget(0, &SavedRenderTarget0);
        ViewportSaved = SUCCEEDED(device->GetViewport(&SavedViewport));
        ScissorRectSaved = SUCCEEDED(device->GetScissorRect(&SavedScissorRect));
    }
    device->SetRenderTarget(index, WSurface);
    DepthIsNil = FALSE;
    WRenderTargetsBound |= 1u << index;
}

void BindWTexture(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    if (!WTexture || record.DepthWReg == NoTarget) return;
    const DWORD sampler = static_cast<DWORD>(record.DepthWReg);
    device->SetTexture(sampler, WTexture);
    if (DeptIsNilReg != NoTarget) device->SetVertexShaderConstantB(static_cast<UINT>(DeptIsNilReg), &DepthIsNil, 1);
    SetClampedSamplerStates(device, sampler);
}

void UnbindWRenderTargets(IDirect3DDevice9* device) {
    const uint32_t bound = WRenderTargetsBound;
    WRenderTargetsBound = 0;
    for (DWORD index = 1; index < D3D_MAX_SIMULTANEOUS_RENDERTARGETS; ++index) {
        if (bound & (1u << index)) device->SetRenderTarget(index, nullptr);
    }
    if (!(bound & 1u)) return;
    if (SavedRenderTarget0) {
        device->SetRenderTarget(0, SavedRenderTarget0);
        SavedRenderTarget0->Release();
        SavedRenderTarget0 = nullptr;
    }
    if (ViewportSaved) device->SetViewport(&SavedViewport);
    ViewportSaved = false;
    // On the real device: SkipSetScissorRect drops only the game's own calls.
    if (ScissorRectSaved) device->SetScissorRect(&SavedScissorRect);
    ScissorRectSaved = false;
}
