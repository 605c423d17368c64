#pragma once
#include <d3d9.h>

#include <new>

#include "base/wrapper_protocol.h"
#include "core/d3d9_methods.h"
#include "core/forwarding.h"

// What both factory wrappers share: Inner right after the interface table, every IDirect3D9
// operation forwarded, and the inner selector of the wrapper protocol.
template <class I>
class FactoryForward : public I {
public:
    I* Inner = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override {
        if (IsInnerSelector(riid) && TakeSelectorValue(ppvObj, Inner)) return WrapperMarker;
        return Inner->QueryInterface(riid, ppvObj);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Inner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Inner->Release(); }
    D3D9_FACTORY_METHODS(VARNOSET_FORWARD)
};

// The wrapper of IDirect3D9 handed out by Direct3DCreate9; it goes with the real factory.
class FakeObject final : public FactoryForward<IDirect3D9> {
public:
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                           DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;
};

// The IDirect3D9Ex operations after those of IDirect3D9, forwarded.
class FactoryExForward : public FactoryForward<IDirect3D9Ex> {
public:
    D3D9EX_FACTORY_METHODS(VARNOSET_FORWARD)
};

// The wrapper of IDirect3D9Ex handed out by Direct3DCreate9Ex; never deleted.
class FIDirect3D9Ex final : public FactoryExForward {
public:
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                           DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;
    HRESULT STDMETHODCALLTYPE CreateDeviceEx(UINT adapter_idx, D3DDEVTYPE device_type, HWND focus_window,
                                             DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                                             D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** device) override;
};

// Makes a wrapper and fills in its Inner through the protocol; NULL when out of memory.
template <class Wrapper, class Real>
Wrapper* MakeFactoryWrapper(Real* real) {
    Wrapper* wrapper = new (std::nothrow) Wrapper();
    if (wrapper) {
        void* value = real;
        wrapper->QueryInterface(IID_IDirect3DVertexShader9, &value);
    }
    return wrapper;
}
