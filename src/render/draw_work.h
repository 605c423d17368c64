#pragma once
#include <d3d9.h>

#include <cstdint>

#include "render/draw_constants.h"
#include "shaders/shader_wrappers.h"

// Test seam: when set, called with OnDraw's arguments each time the per-draw work runs.
extern void (*DrawWorkObserver)(IDirect3DDevice9* device, uint32_t firstVertexOffset,
                                const void* vertexData, uint32_t vertexDataSize);

// The two passes of the per-draw work (below), out of line: the vertex pass on the record of
// CurrentVSWrapper, then the pixel pass on that of CurrentPSWrapper; a pass runs only while its
// wrapper has a record.
void RunDrawPasses(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                   uint32_t vertexDataSize);

// The per-draw work, run on the real device before each draw. firstVertexOffset is the byte
// offset of the draw's first vertex in the stream set last; vertexData is the game's vertex
// pointer of a UP draw, NULL for draws from vertex buffers, and vertexDataSize how many of its
// bytes, from the first, the draw is known to use: no read of the per-draw work goes past them.
// Inline: it runs on every draw of the game, and a draw without a replaced shader bound must
// cost no more than this test: it makes no device call.
inline void OnDraw(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                   uint32_t vertexDataSize) {
    TexCounterValue[1] = 0.0f;
    if (CurrentVSWrapper || CurrentPSWrapper || DrawWorkObserver)
        RunDrawPasses(device, firstVertexOffset, vertexData, vertexDataSize);
}
