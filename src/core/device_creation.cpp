#include "core/device_creation.h"

#include <new>

#include "core/device_wrapper.h"
#include "settings/general.h"

uint32_t GameWidth = 0, GameHeight = 0;

void ForceGameSizedSurface(UINT& width, UINT& height) {
    if (GameWidth == 0 || GameHeight == 0 || ForceWidth == 0 || ForceHeight == 0) return;
    if (width != GameWidth || height != GameHeight) return;
    width = static_cast<UINT>(ForceWidth);
    height = static_cast<UINT>(ForceHeight);
}

namespace {
// One creation, as either factory operation received it. realFactoryEx and outEx are set for
// CreateDeviceEx only, out for CreateDevice only.
struct DeviceRequest {
    IDirect3D9* factoryWrapper;
    IDirect3D9* realFactory;
    IDirect3D9Ex* realFactoryEx;
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND focusWindow;
    DWORD flags;
    D3DPRESENT_PARAMETERS* params;
    D3DDISPLAYMODEEX* fullscreenMode;
    IDirect3DDevice9** out;
    IDirect3DDevice9Ex** outEx;
};

bool IsEx(const DeviceRequest& request) { return request.realFactoryEx != nullptr; }

// The real device, made into a local pointer. The settings' behaviour flags replace the game's
// for CreateDevice only.
HRESULT CreateRealDevice(const DeviceRequest& request, IDirect3DDevice9** device, IDirect3DDevice9Ex** deviceEx) {
    if (IsEx(request)) {
        HRESULT hr = request.realFactoryEx->CreateDeviceEx(request.adapter, request.deviceType, request.focusWindow,
                                                           request.flags, request.params, request.fullscreenMode,
                                                           deviceEx);
        *device = *deviceEx;
        return hr;
    }
    DWORD flags = BehaviorFlags != 0 ? static_cast<DWORD>(BehaviorFlags) : request.flags;
    return request.realFactory->CreateDevice(request.adapter, request.deviceType, request.focusWindow, flags,
                                             request.params, device);
}

// A new wrapper of the given class, filled in through the protocol's selectors. Out of memory,
// the game gets the real device rather than nothing.
template <class Wrapper, class Real>
Real* MakeDeviceWrapper(Real* real, IDirect3D9* factoryWrapper) {
    Wrapper* wrapper = new (std::nothrow) Wrapper();
    if (!wrapper) return real;
    void* inner = real;
    wrapper->QueryInterface(IID_IDirect3DVertexShader9, &inner);
    void* parent = factoryWrapper;
    wrapper->QueryInterface(IID_IDirect3DPixelShader9, &parent);
    return wrapper;
}

// CreateDevice and CreateDeviceEx, in the order of their steps.
HRESULT CreateDeviceSteps(const DeviceRequest& request) {
    bool noOut = IsEx(request) ? request.outEx == nullptr : request.out == nullptr;
    if (noOut) return D3DERR_INVALIDCALL;  // a made device would have nowhere to go

    // The real creation; on failure the game's out pointer is left as it was.
    IDirect3DDevice9* device = nullptr;
    IDirect3DDevice9Ex* deviceEx = nullptr;
    HRESULT hr = CreateRealDevice(request, &device, &deviceEx);
    if (hr != D3D_OK) return hr;

    // The wrapper the game receives.
    if (IsEx(request)) {
        *request.outEx = MakeDeviceWrapper<FIDirect3DDevice9Ex>(deviceEx, request.factoryWrapper);
    } else {
        *request.out = MakeDeviceWrapper<FakeDevice>(device, request.factoryWrapper);
    }

    return D3D_OK;
}
}  // namespace

HRESULT CreateWrappedDevice(IDirect3D9* factoryWrapper, IDirect3D9* realFactory, UINT adapter,
                            D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                            D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** ppDevice) {
    return CreateDeviceSteps(DeviceRequest{factoryWrapper, realFactory, nullptr, adapter, deviceType, focusWindow,
                                           flags, params, nullptr, ppDevice, nullptr});
}

HRESULT CreateWrappedDeviceEx(IDirect3D9* factoryWrapper, IDirect3D9Ex* realFactory, UINT adapter,
                              D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                              D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreenMode,
                              IDirect3DDevice9Ex** ppDevice) {
    return CreateDeviceSteps(DeviceRequest{factoryWrapper, realFactory, realFactory, adapter, deviceType,
                                           focusWindow, flags, params, fullscreenMode, nullptr, ppDevice});
}
