#pragma once
#include <d3d9.h>

#include <cstdint>

#include "render/draw_depth_target.h"
#include "render/draw_work.h"

// Before the real Present or PresentEx: zeroes the fetched constants marked for it, then runs
// the per-frame work.
void BeginFrameAtPresent(IDirect3DDevice9* device);

// The bytes from the vertex pointer of a DrawPrimitiveUP that its count primitives of type use
// at this stride (none for a type of no meaning).
uint32_t UpDrawVertexBytes(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride);

// The bytes from the vertex pointer of a DrawIndexedPrimitiveUP that its index range reaches:
// its vertices are vertexCount from minVertexIndex on, counted from the pointer, so the array
// the game passed holds at least minVertexIndex + vertexCount of them.
uint32_t IndexedUpDrawVertexBytes(UINT minVertexIndex, UINT vertexCount, UINT stride);

// Every draw: the per-draw work, the real draw, then the unbinding of the W surface wherever
// the per-draw work bound it, whatever the draw returned; the real draw's result.
// Only the per-draw work binds the W surface, so once it has returned without a binding the
// real draw can be the last call (the common case, on every draw of the game).
template <class RealDraw>
HRESULT HookedDraw(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                   uint32_t vertexDataSize, RealDraw realDraw) {
    OnDraw(device, firstVertexOffset, vertexData, vertexDataSize);
    if (WRenderTargetsBound == 0) return realDraw();
    HRESULT hr = realDraw();
    UnbindWRenderTargets(device);
    return hr;
}
