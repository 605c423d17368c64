#include "render/texture_identification.h"

#include <algorithm>
#include <limits>

#include "base/crc32.h"
#include "render/texture_lifetime_watch.h"
#include "settings/general.h"

F_IDirect3DTexture9* WrappedStageTextures[StageTextureCount] = {};
IDirect3DBaseTexture9* UnwrappedStageTextures[StageTextureCount] = {};
F_IDirect3DTexture9* PendingCrcTexture = nullptr;

uint32_t FormatBitsPerPixel(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A1:
        return 1;
    case D3DFMT_R3G3B2:
    case D3DFMT_A8:
    case D3DFMT_A8P8:
    case D3DFMT_P8:
    case D3DFMT_L8:
    case D3DFMT_A4L4:
    case D3DFMT_S8_LOCKABLE:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return 8;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_V8U8:
    case D3DFMT_L6V5U5:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D15S1:
    case D3DFMT_D16:
    case D3DFMT_L16:
    case D3DFMT_INDEX16:
    case D3DFMT_R16F:
    case D3DFMT_CxV8U8:
    case D3DFMT_YUY2:
    case D3DFMT_UYVY:
    case D3DFMT_R8G8_B8G8:
    case D3DFMT_G8R8_G8B8:
        return 16;
    case D3DFMT_R8G8B8:
        return 24;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2B10G10R10:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_G16R16:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_X8L8V8U8:
    case D3DFMT_Q8W8V8U8:
    case D3DFMT_V16U16:
    case D3DFMT_A2W10V10U10:
    case D3DFMT_D32:
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D32F_LOCKABLE:
    case D3DFMT_D24FS8:
    case D3DFMT_D32_LOCKABLE:
    case D3DFMT_INDEX32:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
        return 32;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_Q16W16V16U16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_G32R32F:
        return 64;
    case D3DFMT_A32B32G32R32F:
        return 128;
    default:
        return 4;
    }
}

namespace {
// Formats stored in blocks of 4x4 pixels: a lock's pitch spans one row of blocks.
bool IsBlockCompressed(D3DFORMAT format) {
    switch (static_cast<DWORD>(format)) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
    case MAKEFOURCC('A', 'T', 'I', '1'):
    case MAKEFOURCC('A', 'T', 'I', '2'):
        return true;
    default:
        return false;
    }
}

// The CRC-32 of the level-0 image in locked, as desc describes it: the first
// width x height x bits / 8 bytes (in 64 bits), rows and what lies between them alike, but
// never more than the pitch times the rows of the locked surface, lockedHeight pixels high.
// False when there is nothing locked.
bool CrcOfLockedImage(const D3DLOCKED_RECT& locked, const D3DSURFACE_DESC& desc, UINT lockedHeight,
                      uint32_t* crc) {
    if (!locked.pBits) return false;
    uint64_t count = uint64_t{FormatBitsPerPixel(desc.Format)} * desc.Width * desc.Height / 8;
    uint64_t rows = IsBlockCompressed(desc.Format) ? (uint64_t{lockedHeight} + 3) / 4 : lockedHeight;
    uint64_t covered = locked.Pitch > 0 ? static_cast<uint64_t>(locked.Pitch) * rows : 0;
    count = std::min({count, covered, uint64_t{std::numeric_limits<size_t>::max()}});
    *crc = ComputeCrc32(locked.pBits, static_cast<size_t>(count), Crc32Table);
    return true;
}

// Locks surface, lockedHeight pixels high, whole for reading and takes the CRC of the image.
bool CrcOfSurface(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, UINT lockedHeight, uint32_t* crc) {
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
    bool ok = CrcOfLockedImage(locked, desc, lockedHeight, crc);
    surface->UnlockRect();
    return ok;
}

// A texture outside the default pool: level 0 locked directly, else through its surface.
bool CrcOfLockableLevel(IDirect3DTexture9* texture, const D3DSURFACE_DESC& desc, uint32_t* crc) {
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) {
        bool ok = CrcOfLockedImage(locked, desc, desc.Height, crc);
        texture->UnlockRect(0);
        return ok;
    }
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level)) || !level) return false;
    bool ok = CrcOfSurface(level, desc, desc.Height, crc);
    level->Release();
    return ok;
}

// A default-pool texture cannot be locked: its level (resolved first when multisampled) is
// copied into system memory. Only render targets can be copied so. Some runtimes copy other
// default-pool textures too; they are refused here all the same, so that a texture's name does
// not depend on the runtime.
bool CrcOfDefaultPoolLevel(const F_IDirect3DTexture9& wrapper, const D3DSURFACE_DESC& desc, uint32_t* crc) {
    IDirect3DDevice9* device = wrapper.Device;
    if (!device || !(desc.Usage & D3DUSAGE_RENDERTARGET)) return false;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(wrapper.Inner->GetSurfaceLevel(0, &level)) || !level) return false;

    IDirect3DSurface9* resolved = nullptr;
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A refused creation's pointer is never released.
        if (FAILED(device->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, FALSE,
                                              &resolved, nullptr)))
            resolved = nullptr;
        bool ok = resolved && SUCCEEDED(device->StretchRect(level, nullptr, resolved, nullptr, D3DTEXF_NONE));
        if (!ok) {
            if (resolved) resolved->Release();
            level->Release();
            return false;
        }
    }

    IDirect3DSurface9* copy = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(wrapper.Width, wrapper.Height, wrapper.Format, D3DPOOL_SYSTEMMEM,
                                                   &copy, nullptr)))
        copy = nullptr;
    bool copied = copy && SUCCEEDED(device->GetRenderTargetData(resolved ? resolved : level, copy));
    if (resolved) resolved->Release();
    level->Release();
    bool ok = copied && CrcOfSurface(copy, desc, wrapper.Height, crc);
    if (copy) copy->Release();
    return ok;
}

// Whether UpdateTexture computes its source's CRC: a compressed system-memory texture that is
// not tiny and has none yet.
bool IsCrcDueAtUpdate(const F_IDirect3DTexture9& source) {
    if (!CalcTexCRCatUpdate || source.Crc != TextureCrcNotComputed || source.Pool != D3DPOOL_SYSTEMMEM) return false;
    switch (source.Format) {
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return source.Width > 10 && source.Height > 10;
    default:
        return false;
    }
}

// The CRC-at-start step for the texture pending until now.
void ComputePendingCrc() {
    if (PendingCrcTexture) CalcTexCRC(PendingCrcTexture);
}
}  // namespace

void CalcTexCRC(F_IDirect3DTexture9* wrapper) {
    wrapper->Crc = TextureCrcUnreadable;
    D3DSURFACE_DESC desc = {};
    if (FAILED(wrapper->Inner->GetLevelDesc(0, &desc))) return;
    uint32_t crc = 0;
    bool ok = desc.Pool == D3DPOOL_DEFAULT ? CrcOfDefaultPoolLevel(*wrapper, desc, &crc)
                                           : CrcOfLockableLevel(wrapper->Inner, desc, &crc);
    if (ok) wrapper->Crc = crc;
}

void ClearStageTextures() {
    std::fill(std::begin(WrappedStageTextures), std::end(WrappedStageTextures), nullptr);
    std::fill(std::begin(UnwrappedStageTextures), std::end(UnwrappedStageTextures), nullptr);
}

void ForgetTextureWrapper(const F_IDirect3DTexture9* wrapper) {
    for (F_IDirect3DTexture9*& entry : WrappedStageTextures) {
        if (entry == wrapper) entry = nullptr;
    }
    if (PendingCrcTexture == wrapper) PendingCrcTexture = nullptr;
}

void ForgetUnwrappedTexture(const IDirect3DBaseTexture9* texture) {
    for (IDirect3DBaseTexture9*& entry : UnwrappedStageTextures) {
        if (entry == texture) entry = nullptr;
    }
}

IDirect3DTexture9* WrapOrdinaryTexture(IDirect3DDevice9* device, IDirect3DTexture9* real, UINT width, UINT height,
                                       D3DFORMAT format, D3DPOOL pool) {
    F_IDirect3DTexture9* wrapper = MakeTextureWrapper(real, device, width, height, format, pool);
    if (!wrapper) return real;
    if (bCalcTexCRCatStart) {
        ComputePendingCrc();
        PendingCrcTexture = wrapper;
    }
    return wrapper;
}

HRESULT SetTextureRecordingStage(IDirect3DDevice9* device, DWORD stage, IDirect3DBaseTexture9* texture) {
    if (!texture) return device->SetTexture(stage, texture);
    if (F_IDirect3DTexture9* wrapper = AsTextureWrapper(texture)) {
        if (stage < StageTextureCount) WrappedStageTextures[stage] = wrapper;
        return device->SetTexture(stage, wrapper->Inner);
    }
    if (stage < StageTextureCount && UnwrappedStageTextures[stage] != texture) {
        // Recorded only while it is watched, so that the entry cannot outlive the texture.
        UnwrappedStageTextures[stage] = WatchTextureLifetime(texture) ? texture : nullptr;
    }
    return device->SetTexture(stage, texture);
}

HRESULT UpdateTexturePassingCrc(IDirect3DDevice9* device, IDirect3DBaseTexture9* source,
                                IDirect3DBaseTexture9* destination) {
    uint32_t crc = TextureCrcNotComputed;
    if (F_IDirect3DTexture9* wrapper = AsTextureWrapper(source)) {
        if (IsCrcDueAtUpdate(*wrapper)) CalcTexCRC(wrapper);
        crc = wrapper->Crc;
        source = wrapper->Inner;
    }
    if (F_IDirect3DTexture9* wrapper = AsTextureWrapper(destination)) {
        if (crc != TextureCrcNotComputed) wrapper->Crc = crc;
        destination = wrapper->Inner;
    }
    return device->UpdateTexture(source, destination);
}

HRESULT BeginSceneClearingStages(IDirect3DDevice9* device) {
    if (bCalcTexCRCatStart) {
        ComputePendingCrc();
        PendingCrcTexture = nullptr;
    }
    ClearStageTextures();
    return device->BeginScene();
}
