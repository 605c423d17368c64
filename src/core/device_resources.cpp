#include "core/device_resources.h"

#include "settings/general.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "stereo/surface_creation_mode.h"

IDirect3DDevice9* ResourceDevice = nullptr;
ULONG ResourceDeviceRefs = 0;

ULONG ReferenceCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

void NoteResourceDevice(IDirect3DDevice9* device, ULONG countBefore) {
    ULONG now = ReferenceCount(device);
    ResourceDevice = device;
    ResourceDeviceRefs = now > countBefore ? now - countBefore : 0;
}

ULONG ReleaseRealDevice(IDirect3DDevice9* device) {
    ULONG left = device->Release();
    if (device != ResourceDevice || (left != 0 && left != ResourceDeviceRefs)) return left;
    ResourceDevice = nullptr;
    ResourceDeviceRefs = 0;
    // Gone although the resources held nothing on it: nothing may name it any more.
    if (left == 0) return 0;
    ReleaseWTexture();
    if (StereoParamTexture) {
        StereoParamTexture->Release();
        StereoParamTexture = nullptr;
    }
    return 0;
}

void ReleaseWTexture() {
    if (WSurface) {
        WSurface->Release();
        WSurface = nullptr;
    }
    if (WTexture) {
        WTexture->Release();
        WTexture = nullptr;
    }
}

void CreateWTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, bool fromDisplayMode) {
    StereoHandle handle = CurrentStereoState ? CurrentStereoState->Handle : nullptr;
    SendSurfaceCreationMode(handle, StereoSurfaceForceMono);
    D3DDISPLAYMODE mode = {};
    if (fromDisplayMode && SUCCEEDED(device->GetDisplayMode(0, &mode))) {
        width = mode.Width;
        height = mode.Height;
    }
    MakeWTextureNow(device, width, height);
    SendSurfaceCreationMode(handle, StereoSurfaceAuto);
}

void MakeWTextureNow(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(DepthWFormat),
                          D3DPOOL_DEFAULT, &WTexture, nullptr);
    WTextureWidth = width;
    WTextureHeight = height;
    if (WTexture) WTexture->GetSurfaceLevel(0, &WSurface);
}

void RecreateStereoParamTexture(IDirect3DDevice9* device) {
    if (StereoParamTexture) {
        StereoParamTexture->Release();
        StereoParamTexture = nullptr;
    }
    device->CreateTexture(StereoParamTextureWidth, StereoParamTextureHeight, 1, 0, StereoParamFormat,
                          D3DPOOL_DEFAULT, &StereoParamTexture, nullptr);
}

void SetScreenSize(uint32_t width, uint32_t height) {
    ScreenWidth = width;
    ScreenHeight = height;
    ViewSize[0] = static_cast<float>(width);
    ViewSize[1] = static_cast<float>(height);
    ViewSize[2] = width ? 1.0f / ViewSize[0] : 0.0f;
    ViewSize[3] = height ? 1.0f / ViewSize[1] : 0.0f;
}
