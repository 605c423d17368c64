/*
 * Carries the driver's stereo values into StereoParamTexture, with separate values for each eye.
 * RefreshStereoParamTexture runs the chain: it requests the handle once, polls the state, and on a
 * change fills a new staging surface, copies half a row of it into the texture and releases it. A
 * step that fails after the poll sets ForceUpdate, so that a later poll starts the work again.
 */
#include "stereo/stereo_param_texture.h"

#include <cstring>

#include "stereo/stereo_state.h"

IDirect3DTexture9* StereoParamTexture = nullptr;

namespace {
// Copies exactly 4 bytes, so value must point to that many; the target needs no alignment.
void Put(uint8_t* base, uint32_t offset, const void* value) { std::memcpy(base + offset, value, 4); }

void PutFloat(uint8_t* base, uint32_t offset, float value) { Put(base, offset, &value); }

void PutWord(uint8_t* base, uint32_t offset, uint32_t value) { Put(base, offset, &value); }

// (eye separation * separation) * 0.01, each step rounded to single precision: the x87 unit
// would otherwise keep the product in extended precision.
float EyeOffset(float eyeSeparation, float separation) {
    // An eye separation of 0.06 and a separation of 50 give a product of about 3.0 and an offset
    // of about 0.03. Volatile makes both go through memory, which is where the rounding happens.
    volatile float product = eyeSeparation * separation;
    volatile float offset = product * 0.01f;
    return offset;
}
}  // namespace

IDirect3DSurface9* CreateStereoParamSurface(IDirect3DDevice9* device, float eyeSeparation,
                                            float separation, float convergence) {
    if (!device) return nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(device->CreateOffscreenPlainSurface(StereoStagingWidth, StereoStagingHeight, StereoParamFormat,
                                                   D3DPOOL_SYSTEMMEM, &surface, nullptr)) ||
        !surface)
        return nullptr;
    D3DLOCKED_RECT locked = {};
    if (FAILED(surface->LockRect(&locked, nullptr, 0)) || !locked.pBits) {
        surface->Release();
        return nullptr;
    }
    // Offsets are fixed by the driver's convention (rows 256 bytes apart), not by the pitch.
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    // With an offset of 0.03 the left texel starts with -0.03 and the right one with 0.03; the
    // third float, 1.0 or -1.0, tells the eyes apart even when the offset is 0.
    float left = -EyeOffset(eyeSeparation, separation);
    PutFloat(bits, StereoStagingLeftEye + 0, left);
    PutFloat(bits, StereoStagingLeftEye + 4, convergence);
    PutFloat(bits, StereoStagingLeftEye + 8, 1.0f);
    PutFloat(bits, StereoStagingRightEye + 0, -left);
    PutFloat(bits, StereoStagingRightEye + 4, convergence);
    PutFloat(bits, StereoStagingRightEye + 8, -1.0f);
    // The header starts at byte 256, after 16 texels of 16 bytes, which is the beginning of row 1.
    PutWord(bits, StereoStagingHeader + 0x0, StereoHeaderSignature);
    PutWord(bits, StereoStagingHeader + 0x4, StereoStagingWidth);
    PutWord(bits, StereoStagingHeader + 0x8, StereoStagingHeight);
    PutWord(bits, StereoStagingHeader + 0xC, StereoStagingTexelBytes);
    PutWord(bits, StereoStagingHeader + 0x10, 0);
    surface->UnlockRect();
    return surface;
}

bool UpdateStereoParamTexture(IDirect3DDevice9* device, IDirect3DSurface9* staging,
                              IDirect3DTexture9* texture) {
    // Missing arguments count as done: false would make the caller set ForceUpdate and rebuild the
    // staging surface at each poll with nothing to copy into.
    if (!device || !staging || !texture) return true;
    IDirect3DSurface9* level = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, &level)) || !level) return false;
    // 8x1 texels, the full size of the texture's level. The staging surface is 16x2, so copying it
    // whole would not fit.
    const RECT leftHalf = {0, 0, static_cast<LONG>(StereoParamTextureWidth), 1};
    const POINT origin = {0, 0};
    device->UpdateSurface(staging, &leftHalf, level, &origin);
    // GetSurfaceLevel added a reference, which must be given back here.
    level->Release();
    return true;
}

void RefreshStereoParamTexture(IDirect3DDevice9* device) {
    StereoState* state = CurrentStereoState;
    if (!state || !device) return;
    if (!state->HandleCreated) {
        NvAPI_Stereo_CreateHandleFromIUnknown(device, &state->Handle);
        // Set whatever the driver answered, so a refused request is not repeated on each refresh.
        state->HandleCreated = true;
    }
    if (!PollStereoState(*state)) return;
    IDirect3DSurface9* staging =
        CreateStereoParamSurface(device, state->EyeSeparation, state->Separation, state->Convergence);
    // The state already holds the new values: when they could not be written, the texture would
    // stay stale until the driver's answer changes again.
    if (!staging) {
        state->ForceUpdate = true;
        return;
    }
    if (!UpdateStereoParamTexture(device, staging, StereoParamTexture)) state->ForceUpdate = true;
    staging->Release();
}
