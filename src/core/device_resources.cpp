/*
 * Makes and releases the two textures the system keeps on the game's device, and works out when
 * they are all that still holds that device. NoteResourceDevice stores how many references the
 * textures added; ReleaseRealDevice compares the count left by a release with that number and
 * drops the textures on a match. The texture pointers are globals, set to null on release so that
 * a second release does nothing.
 */
#include "core/device_resources.h"

#include "settings/general.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "stereo/surface_creation_mode.h"

IDirect3DDevice9* ResourceDevice = nullptr;
ULONG ResourceDeviceRefs = 0;

// COM has no call that only reads a count, so an AddRef is undone at once and Release reports the
// number.
ULONG ReferenceCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

void NoteResourceDevice(IDirect3DDevice9* device, ULONG countBefore) {
    ULONG now = ReferenceCount(device);
    ResourceDevice = device;
    // A count of 3 before and 5 now stores 2; a count that did not rise stores 0 instead of
    // wrapping around.
    ResourceDeviceRefs = now > countBefore ? now - countBefore : 0;
}

ULONG ReleaseRealDevice(IDirect3DDevice9* device) {
    ULONG left = device->Release();
    // With 2 noted references, a release that leaves 3 returns 3, as someone else still holds the
    // device; one that leaves 2 goes on to the cleanup.
    if (device != ResourceDevice || (left != 0 && left != ResourceDeviceRefs)) return left;
    ResourceDevice = nullptr;
    ResourceDeviceRefs = 0;
    // Gone although the resources held nothing on it: nothing may name it any more.
    if (left == 0) return 0;
    ReleaseOwnTextures();
    return 0;
}

bool ForceDepthSize(uint32_t& width, uint32_t& height) {
    // Either setting at 0 turns forcing off and leaves width and height untouched.
    if (DepthForceWidth == 0 || DepthForceHeight == 0) return false;
    width = static_cast<uint32_t>(DepthForceWidth);
    height = static_cast<uint32_t>(DepthForceHeight);
    return true;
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

namespace {
// A one-level default-pool texture of the system's own, or NULL when the device refuses it
// (whatever the refused call left in its pointer).
IDirect3DTexture9* NewOwnTexture(IDirect3DDevice9* device, UINT width, UINT height, DWORD usage, D3DFORMAT format) {
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(width, height, 1, usage, format, D3DPOOL_DEFAULT, &texture, nullptr)))
        return nullptr;
    return texture;
}

// The W texture's creation, leaving WSurface to TakeWSurface.
void RequestWTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    WTextureWidth = width;
    WTextureHeight = height;
    // No runtime makes a texture without pixels: a size never known (a W texture that no
    // surface has made yet) asks for none.
    if (width == 0 || height == 0) return;
    // Assigns over WTexture without releasing what it held, so an earlier texture has to be
    // released beforehand.
    WTexture = NewOwnTexture(device, width, height, D3DUSAGE_RENDERTARGET, static_cast<D3DFORMAT>(DepthWFormat));
}

void TakeWSurface() {
    IDirect3DSurface9* level = nullptr;
    // GetSurfaceLevel adds a reference, which WSurface owns until ReleaseWTexture gives it back.
    if (WTexture && SUCCEEDED(WTexture->GetSurfaceLevel(0, &level))) WSurface = level;
}
}  // namespace

void CreateWTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, bool fromDisplayMode) {
    StereoHandle handle = CurrentStereoState ? CurrentStereoState->Handle : nullptr;
    SendSurfaceCreationMode(handle, StereoSurfaceForceMono);
    D3DDISPLAYMODE mode = {};
    if (fromDisplayMode && SUCCEEDED(device->GetDisplayMode(0, &mode))) {
        width = mode.Width;
        height = mode.Height;
    }
    RequestWTexture(device, width, height);
    SendSurfaceCreationMode(handle, StereoSurfaceAuto);
    TakeWSurface();
}

void MakeWTextureNow(IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    RequestWTexture(device, width, height);
    TakeWSurface();
}

void ReleaseStereoParamTexture() {
    if (StereoParamTexture) {
        StereoParamTexture->Release();
        StereoParamTexture = nullptr;
    }
}

void ReleaseOwnTextures() {
    ReleaseWTexture();
    ReleaseStereoParamTexture();
}

void RecreateStereoParamTexture(IDirect3DDevice9* device) {
    ReleaseStereoParamTexture();
    // The old texture is already gone, so a refused creation leaves StereoParamTexture null.
    StereoParamTexture = NewOwnTexture(device, StereoParamTextureWidth, StereoParamTextureHeight, 0, StereoParamFormat);
}

void SetScreenSize(uint32_t width, uint32_t height) {
    ScreenWidth = width;
    ScreenHeight = height;
    ViewSize[0] = static_cast<float>(width);
    ViewSize[1] = static_cast<float>(height);
    // A size of 1280 x 720 gives 1280, 720, 0.00078125 and about 0.00139.
    ViewSize[2] = width ? 1.0f / ViewSize[0] : 0.0f;
    ViewSize[3] = height ? 1.0f / ViewSize[1] : 0.0f;
}
