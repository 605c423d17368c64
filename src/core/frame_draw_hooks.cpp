/*
 * Measures the vertex data of draws from user memory and prepares each frame before the real
 * Present. Sizes are worked out in 64 bits and capped to 32.
 */
#include "core/frame_draw_hooks.h"

#include "render/draw_constants.h"
#include "render/frame_work.h"

namespace {
// Caps instead of wrapping: 200,000,000 vertices of 32 bytes make 6,400,000,000, which comes back
// as UINT32_MAX.
uint32_t Bytes(uint64_t vertices, UINT stride) {
    const uint64_t bytes = vertices * stride;
    return bytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(bytes);
}
}  // namespace

uint32_t UpDrawVertexBytes(D3DPRIMITIVETYPE type, UINT primitiveCount, UINT stride) {
    // Without this exit a strip or fan of no primitives would still count its one or two leading
    // vertices.
    if (primitiveCount == 0) return 0;
    const uint64_t count = primitiveCount;
    switch (type) {
    case D3DPT_POINTLIST: return Bytes(count, stride);
    case D3DPT_LINELIST: return Bytes(2 * count, stride);
    case D3DPT_LINESTRIP: return Bytes(count + 1, stride);
    // Ten triangles at stride 32 take 30 vertices, 960 bytes; as a strip they take 12, 384 bytes.
    case D3DPT_TRIANGLELIST: return Bytes(3 * count, stride);
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return Bytes(count + 2, stride);
    default: return 0;
    }
}

uint32_t IndexedUpDrawVertexBytes(UINT minVertexIndex, UINT vertexCount, UINT stride) {
    // Widened before the addition so that the sum cannot wrap; 100 + 50 vertices at stride 20 give
    // 3000.
    return Bytes(static_cast<uint64_t>(minVertexIndex) + vertexCount, stride);
}

void BeginFrameAtPresent(IDirect3DDevice9* device) {
    // Runs before OnFrame, so the frame work already sees the marked constants as zero.
    for (int i = 0; i < FetchedConstCount; ++i) {
        if (!FetchedConstReset[i]) continue;
        for (float& component : FetchedConsts[i]) component = 0.0f;
    }
    OnFrame(device, false);
}
