#pragma once
#include <d3d9.h>

#include "stereo/surface_mode_rules.h"

// The creation slots of the device wrappers that the surface creation mode rules drive.
// Every one first gives a surface of the game's own size the forced resolution; the chosen
// mode is in force for the real call only, and the driver is back in DefSurfaceCreationMode
// afterwards.

// Resolution forcing, the rules of request's kind and the mode they choose, before the real
// call.
SurfaceModeChoice BeginRuledCreation(SurfaceRequest& request);

// After the real call, whatever it returned: the W texture at a large render target, the
// default mode again, the W texture at a large depth-stencil surface.
void EndRuledCreation(IDirect3DDevice9* device, const SurfaceRequest& request);

// A render target or depth-stencil surface (kind), made by realCall(width, height) with the
// final size; the game receives the real surface, never a wrapper.
template <class RealCall>
HRESULT CreateRuledSurface(IDirect3DDevice9* device, SurfaceKind kind, UINT width, UINT height, D3DFORMAT format,
                           RealCall&& realCall) {
    SurfaceRequest request = {kind, width, height, 0, static_cast<uint32_t>(format), 0};
    BeginRuledCreation(request);
    HRESULT hr = realCall(static_cast<UINT>(request.Width), static_cast<UINT>(request.Height));
    EndRuledCreation(device, request);
    return hr;
}

// CreateTexture: render-target and depth-stencil textures go through the rules and get a
// wrapper only when the rules say so; every other texture is made at once and wrapped.
HRESULT CreateRuledTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                           D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle);
