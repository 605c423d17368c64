#include "core/factory_wrapper.h"

#include <windows.h>

ULONG STDMETHODCALLTYPE FakeObject::Release() {
    ULONG count = Inner->Release();
    if (count == 0) delete this;
    return count;
}

HRESULT STDMETHODCALLTYPE FakeObject::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
    Sleep(10);
    return Inner->GetDeviceCaps(Adapter, DeviceType, pCaps);
}
