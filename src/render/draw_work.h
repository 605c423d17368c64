#pragma once
#include <d3d9.h>

#include <cstdint>

// Test seam: when set, called with OnDraw's arguments each time the per-draw work runs.
extern void (*DrawWorkObserver)(IDirect3DDevice9* device, uint32_t firstVertexOffset,
                                const void* vertexData);

// The per-draw work, run on the real device before each draw. firstVertexOffset is the byte
// offset of the draw's first vertex in the stream set last; vertexData is the game's vertex
// pointer of a UP draw, NULL for draws from vertex buffers.
// Inline: it runs on every draw of the game, and a draw with nothing to do must not pay a call.
inline void OnDraw(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData) {
    if (DrawWorkObserver) DrawWorkObserver(device, firstVertexOffset, vertexData);
}
