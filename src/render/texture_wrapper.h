#pragma once
#include <d3d9.h>

#include <cstdint>

// The wrapper the game receives in place of a texture it created, so that the texture can be
// recognised when the game binds it and named by the CRC-32 of its level-0 contents. Every
// call goes to Inner; it keeps no count of its own (the game's references are Inner's) and is
// deleted by the Release that takes Inner's count to zero, which first drops the entries that
// name it from the global texture tables. The fields follow the interface table in this order,
// as the wrapper protocol requires.
class F_IDirect3DTexture9 final : public IDirect3DTexture9 {
public:
    IDirect3DTexture9* Inner;
    IDirect3DDevice9* Device;  // the real device it was made on; no reference held
    uint32_t Crc = 0;          // see TextureCrcNotComputed and TextureCrcUnreadable
    uint32_t Width, Height;    // what the real CreateTexture was given
    D3DFORMAT Format;
    D3DPOOL Pool;

    F_IDirect3DTexture9(IDirect3DTexture9* inner, IDirect3DDevice9* device, UINT width, UINT height,
                        D3DFORMAT format, D3DPOOL pool)
        : Inner(inner), Device(device), Width(width), Height(height), Format(format), Pool(pool) {}
    F_IDirect3DTexture9(const F_IDirect3DTexture9&) = delete;
    F_IDirect3DTexture9& operator=(const F_IDirect3DTexture9&) = delete;

    // The probe (IID_IDirect3D9) answers the wrapper itself and WrapperMarker without a
    // reference; any other identifier is Inner's to answer, with the wrapper put in place of
    // Inner in the answer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return Inner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override;
    // The real device, with a reference: never the device wrapper.
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;

    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override {
        return Inner->SetPrivateData(guid, data, size, flags);
    }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, void* data, DWORD* size) override {
        return Inner->GetPrivateData(guid, data, size);
    }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID guid) override { return Inner->FreePrivateData(guid); }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD priority) override { return Inner->SetPriority(priority); }
    DWORD STDMETHODCALLTYPE GetPriority() override { return Inner->GetPriority(); }
    void STDMETHODCALLTYPE PreLoad() override { Inner->PreLoad(); }
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return Inner->GetType(); }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD lod) override { return Inner->SetLOD(lod); }
    DWORD STDMETHODCALLTYPE GetLOD() override { return Inner->GetLOD(); }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return Inner->GetLevelCount(); }
    HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override {
        return Inner->SetAutoGenFilterType(filter);
    }
    D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return Inner->GetAutoGenFilterType(); }
    void STDMETHODCALLTYPE GenerateMipSubLevels() override { Inner->GenerateMipSubLevels(); }
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        return Inner->GetLevelDesc(level, desc);
    }
    // With ResetCRCatReload set, both mark the contents as possibly new (Crc 0) before
    // forwarding, whatever the level and flags and whether the call then succeeds.
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
    HRESULT STDMETHODCALLTYPE LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT level) override { return Inner->UnlockRect(level); }
    HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT* rect) override { return Inner->AddDirtyRect(rect); }

private:
    ~F_IDirect3DTexture9() = default;  // only Release deletes
};

// Values of Crc besides a CRC-32: not computed yet (also what a CRC of 0 reads as), and
// reading the contents failed.
constexpr uint32_t TextureCrcNotComputed = 0;
constexpr uint32_t TextureCrcUnreadable = 0xFFFFFFFFu;

// A new wrapper of inner, made on the real device with these creation arguments; NULL when
// out of memory.
F_IDirect3DTexture9* MakeTextureWrapper(IDirect3DTexture9* inner, IDirect3DDevice9* device, UINT width,
                                        UINT height, D3DFORMAT format, D3DPOOL pool);

// The texture wrapper that texture is, by the probe; NULL for NULL and for any other object.
F_IDirect3DTexture9* AsTextureWrapper(IUnknown* texture);
