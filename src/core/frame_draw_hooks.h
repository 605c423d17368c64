#pragma once
#include <d3d9.h>

#include <cstdint>

#include "render/draw_work.h"

// Render-target index at which the per-draw work bound the W surface for the current draw;
// -1 when there is nothing to unbind after it.
extern int32_t WRenderTargetIndex;

// Before the real Present or PresentEx: zeroes the fetched constants marked for it, then runs
// the per-frame work.
void BeginFrameAtPresent(IDirect3DDevice9* device);

// After the real draw, whatever it returned: unbinds the W surface the per-draw work bound.
inline void UnbindWRenderTarget(IDirect3DDevice9* device) {
    if (WRenderTargetIndex == -1) return;
    device->SetRenderTarget(static_cast<DWORD>(WRenderTargetIndex), nullptr);
    WRenderTargetIndex = -1;
}

// Every draw: the per-draw work, the real draw, then the unbinding; the real draw's result.
// Only the per-draw work binds the W surface, so once it has returned without a binding the
// real draw can be the last call (the common case, on every draw of the game).
template <class RealDraw>
HRESULT HookedDraw(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                   RealDraw realDraw) {
    OnDraw(device, firstVertexOffset, vertexData);
    if (WRenderTargetIndex == -1) return realDraw();
    HRESULT hr = realDraw();
    UnbindWRenderTarget(device);
    return hr;
}
