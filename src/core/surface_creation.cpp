#include "core/surface_creation.h"

#include "core/device_creation.h"
#include "core/device_resources.h"
#include "render/texture_identification.h"
#include "render/texture_wrapper.h"
#include "settings/general.h"

namespace {
// The real call made a texture the game can be handed.
bool Created(HRESULT hr, IDirect3DTexture9** ppTexture) { return SUCCEEDED(hr) && ppTexture && *ppTexture; }

// The W texture follows render targets (DepthGetDepthResFrom 1) or depth-stencil surfaces (2)
// larger than 800x600, at their size unless the depth size is forced.
void RemakeWTextureAt(IDirect3DDevice9* device, const SurfaceRequest& request, int32_t from) {
    if (!MakeWTexture || DepthGetDepthResFrom != from) return;
    if (request.Width <= 800 || request.Height <= 600) return;
    uint32_t width = request.Width, height = request.Height;
    ForceDepthSize(width, height);
    ChangeOwnResources([&] {
        ReleaseWTexture();
        MakeWTextureNow(device, width, height);
    });
}
}  // namespace

SurfaceModeChoice BeginRuledCreation(SurfaceRequest& request) {
    ForceGameSizedSurface(request.Width, request.Height);
    SurfaceModeChoice choice = ChooseSurfaceMode(request);
    SetSurfaceCreationMode(choice.Mode);
    return choice;
}

void EndRuledCreation(IDirect3DDevice9* device, const SurfaceRequest& request) {
    if (request.Kind == SurfaceKind::RenderTarget) RemakeWTextureAt(device, request, 1);
    SetSurfaceCreationMode(DefSurfaceCreationMode);
    if (request.Kind == SurfaceKind::DepthStencilSurface) RemakeWTextureAt(device, request, 2);
}

HRESULT CreateRuledTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    // Any usage but exactly render target or exactly depth-stencil: no rule, no driver call,
    // and a wrapper for every texture made.
    if (usage != D3DUSAGE_RENDERTARGET && usage != D3DUSAGE_DEPTHSTENCIL) {
        ForceGameSizedSurface(width, height);
        HRESULT hr = device->CreateTexture(width, height, levels, usage, format, pool, ppTexture, pSharedHandle);
        if (Created(hr, ppTexture)) *ppTexture = WrapOrdinaryTexture(device, *ppTexture, width, height, format, pool);
        return hr;
    }
    SurfaceKind kind =
        usage == D3DUSAGE_RENDERTARGET ? SurfaceKind::RenderTargetTexture : SurfaceKind::DepthStencilTexture;
    SurfaceRequest request = {kind, width, height, usage, static_cast<uint32_t>(format), static_cast<uint32_t>(pool)};
    SurfaceModeChoice choice = BeginRuledCreation(request);
    HRESULT hr = device->CreateTexture(request.Width, request.Height, levels, usage, format, pool, ppTexture,
                                       pSharedHandle);
    EndRuledCreation(device, request);
    // Only the rules' say gives these a wrapper, and they never take part in the CRC at start.
    if (choice.Wrap && Created(hr, ppTexture)) {
        if (F_IDirect3DTexture9* wrapper =
                MakeTextureWrapper(*ppTexture, device, request.Width, request.Height, format, pool)) {
            *ppTexture = wrapper;
        }
    }
    return hr;
}
