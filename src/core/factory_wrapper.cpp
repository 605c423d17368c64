/*
 * Forwards factory calls to the real Direct3D 9 factory in Inner and diverts device creation to
 * CreateWrappedDevice or CreateWrappedDeviceEx. Both receive the wrapper itself as well as Inner.
 * The wrappers keep no reference count of their own: AddRef and Release act on Inner, and its
 * count decides how long a FakeObject lives.
 */
#include "core/factory_wrapper.h"

#include <windows.h>

#include "core/device_creation.h"

// The count is read into a local before the delete, since no member may be touched after it. When
// Inner reports 1 the wrapper stays; at 0 the real factory is gone, so Inner dangles and the
// wrapper goes too.
ULONG STDMETHODCALLTYPE FakeObject::Release() {
    ULONG count = Inner->Release();
    if (count == 0) delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE FakeObject::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
    // The calling thread waits at least about 10 ms here on each call, before the real query runs.
    Sleep(10);
    return Inner->GetDeviceCaps(Adapter, DeviceType, pCaps);
}

HRESULT STDMETHODCALLTYPE FakeObject::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                   DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                   IDirect3DDevice9** ppReturnedDeviceInterface) {
    return CreateWrappedDevice(this, Inner, Adapter, DeviceType, hFocusWindow, BehaviorFlags,
                               pPresentationParameters, ppReturnedDeviceInterface);
}

// Needed beside FakeObject's version because Inner is an IDirect3D9Ex here and the classes share
// only the forwarding template.
HRESULT STDMETHODCALLTYPE FIDirect3D9Ex::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                                      DWORD BehaviorFlags,
                                                      D3DPRESENT_PARAMETERS* pPresentationParameters,
                                                      IDirect3DDevice9** ppReturnedDeviceInterface) {
    return CreateWrappedDevice(this, Inner, Adapter, DeviceType, hFocusWindow, BehaviorFlags,
                               pPresentationParameters, ppReturnedDeviceInterface);
}

HRESULT STDMETHODCALLTYPE FIDirect3D9Ex::CreateDeviceEx(UINT adapter_idx, D3DDEVTYPE device_type, HWND focus_window,
                                                        DWORD flags, D3DPRESENT_PARAMETERS* parameters,
                                                        D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** device) {
    return CreateWrappedDeviceEx(this, Inner, adapter_idx, device_type, focus_window, flags, parameters, mode,
                                 device);
}
