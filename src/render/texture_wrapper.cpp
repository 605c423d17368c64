/*
 * Stands in for a real texture, passing calls on to Inner and keeping a CRC beside it. Both live
 * on Inner's reference count, so the wrapper deletes itself when that count reaches zero.
 * AsTextureWrapper recognises a wrapper by the probe that QueryInterface answers.
 */
#include "render/texture_wrapper.h"

#include <new>

#include "base/wrapper_protocol.h"
#include "render/sampler_captures.h"
#include "render/texture_identification.h"
#include "settings/general.h"

HRESULT STDMETHODCALLTYPE F_IDirect3DTexture9::QueryInterface(REFIID riid, void** ppvObj) {
    // The probe adds no reference, so whoever asks has nothing to release.
    if (IsProbe(riid)) {
        if (ppvObj) *ppvObj = static_cast<IDirect3DTexture9*>(this);
        return WrapperMarker;
    }
    HRESULT hr = Inner->QueryInterface(riid, ppvObj);
    // The reference Inner added is the wrapper's too: the two share one count. A refused call
    // leaves the game's variable alone, even when it happens to hold Inner.
    if (SUCCEEDED(hr) && ppvObj && *ppvObj == static_cast<void*>(Inner))
        *ppvObj = static_cast<IDirect3DTexture9*>(this);
    return hr;
}

ULONG STDMETHODCALLTYPE F_IDirect3DTexture9::Release() {
    IDirect3DTexture9* inner = Inner;
    ULONG count = inner->Release();
    if (count != 0) return count;
    // The stage, pending and capture entries are cleared before the wrapper is freed, so none is
    // left dangling. The inner pointer is only compared here.
    ForgetTextureWrapper(this);
    ForgetCapturedTexture(inner);  // captures hold real textures
    delete this;
    return 0;
}

HRESULT STDMETHODCALLTYPE F_IDirect3DTexture9::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice || !Device) return D3DERR_INVALIDCALL;
    Device->AddRef();
    *ppDevice = Device;
    return D3D_OK;
}

HRESULT STDMETHODCALLTYPE F_IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    // The caller may rewrite the image through the surface, so the CRC counts as not computed,
    // whichever level is asked for.
    if (ResetCRCatReload) Crc = TextureCrcNotComputed;
    return Inner->GetSurfaceLevel(level, surface);
}

HRESULT STDMETHODCALLTYPE F_IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                                                         DWORD flags) {
    // CalcTexCRC locks through Inner, so its own reading does not pass here and reset the value.
    if (ResetCRCatReload) Crc = TextureCrcNotComputed;
    return Inner->LockRect(level, locked, rect, flags);
}

F_IDirect3DTexture9* MakeTextureWrapper(IDirect3DTexture9* inner, IDirect3DDevice9* device, UINT width,
                                        UINT height, D3DFORMAT format, D3DPOOL pool) {
    return new (std::nothrow) F_IDirect3DTexture9(inner, device, width, height, format, pool);
}

F_IDirect3DTexture9* AsTextureWrapper(IUnknown* texture) {
    if (!texture) return nullptr;
    void* answer = nullptr;
    // The probe stored an IDirect3DTexture9 pointer, so the void pointer returns to that type
    // before the downcast.
    if (texture->QueryInterface(IID_IDirect3D9, &answer) != WrapperMarker || !answer) return nullptr;
    // Only texture wrappers are textures among the system's wrappers.
    return static_cast<F_IDirect3DTexture9*>(static_cast<IDirect3DTexture9*>(answer));
}
