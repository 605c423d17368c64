#pragma once
// Reading back what a real device rendered.
#include <d3d9.h>

// The colour of the pixel at (x, y) of the device's X8R8G8B8 back buffer of width x height,
// through a system-memory copy, its alpha set; 0 when it cannot be read.
inline D3DCOLOR BackBufferPixel(IDirect3DDevice9* device, UINT width, UINT height, UINT x, UINT y) {
    IDirect3DSurface9 *back = nullptr, *copy = nullptr;
    D3DCOLOR pixel = 0;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                      nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(back, copy))) {
        D3DLOCKED_RECT locked = {};
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            pixel = static_cast<const D3DCOLOR*>(locked.pBits)[y * locked.Pitch / 4 + x] | 0xFF000000;
            copy->UnlockRect();
        }
    }
    if (copy) copy->Release();
    if (back) back->Release();
    return pixel;
}
