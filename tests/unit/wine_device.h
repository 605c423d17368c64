#pragma once
// A small windowed device on Wine's own d3d9 (no library in front), for tests and benchmarks
// that need a real runtime: a window of its own, the real factory and a 64x48 device.
#include <windows.h>
#include <d3d9.h>

#include "wine_runtime.h"

// Windowed 64x48 X8R8G8B8 presentation into window, for the small devices the tests make.
inline D3DPRESENT_PARAMETERS SmallWindowedPresentation(HWND window) {
    D3DPRESENT_PARAMETERS pp = {};
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.BackBufferWidth = 64;
    pp.BackBufferHeight = 48;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    return pp;
}

struct WineDevice {
    HWND window = nullptr;
    IDirect3D9* factory = nullptr;
    IDirect3DDevice9* device = nullptr;

    // False, with what exists released, when there is no display, runtime or device.
    bool Open(const char* className) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        if (window) factory = CreateWineFactory();
        if (factory) {
            D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(window);
            if (FAILED(factory->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device)))
                device = nullptr;
        }
        if (!device) Close();
        return device != nullptr;
    }
    void Close() {
        if (device) device->Release();
        if (factory) factory->Release();
        if (window) DestroyWindow(window);
        device = nullptr;
        factory = nullptr;
        window = nullptr;
    }
};
