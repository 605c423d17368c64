#pragma once
// One draw on a device of Wine's real d3d9 and the pixel it left, for tests that must see a
// device really render.
#include <d3d9.h>

#include "back_buffer_pixel.h"

// Clears the X8R8G8B8 back buffer to dark blue, draws one pre-transformed green triangle over
// its top-left 64x48 pixels and reads back the pixel at (32, 10), inside the triangle (alpha
// set); 0 when the back buffer cannot be read.
inline D3DCOLOR DrawAndReadBack(IDirect3DDevice9* device) {
    struct Vertex { float x, y, z, rhw; D3DCOLOR color; };
    const Vertex triangle[3] = {{0, 0, 0.5f, 1, 0xFF20C040}, {64, 0, 0.5f, 1, 0xFF20C040}, {32, 48, 0.5f, 1, 0xFF20C040}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    device->EndScene();

    IDirect3DSurface9* back = nullptr;
    D3DSURFACE_DESC desc = {};
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        back->GetDesc(&desc);
        back->Release();
    }
    return BackBufferPixel(device, desc.Width, desc.Height, 32, 10);
}
