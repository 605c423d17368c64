/*
 * Carries a texture and its sampler states from one place in the game's drawing to another: a
 * capture stores them and a restore binds them at the stage the record names. Both capture
 * functions choose between a render target and a stage by the source number, and textures that
 * need a test or a lifetime watch go through Take. The store is shared by both passes and outlives
 * the draw, so a texture captured under one record can be restored under another. It holds plain
 * pointers without a reference.
 */
#include "render/draw_sampler_captures.h"

#include <cstdint>

#include "records/device_resource_state.h"
#include "render/sampler_captures.h"
#include "render/texture_identification.h"
#include "render/texture_lifetime_watch.h"

namespace {
constexpr int32_t NoStage = -1;
constexpr int32_t FirstRenderTargetSource = 500, LastRenderTargetSource = 509;
constexpr int32_t AnySize = -1, ScreenSize = -2, AnyFormat = -1;

// The level-0 size and format a capture asks of its texture; -1 for any, and -2 in both
// sizes for the screen's.
struct CaptureTest {
    int32_t width, height, format;
};

bool FitsSize(const D3DSURFACE_DESC& level, const CaptureTest& test) {
    if (test.width == ScreenSize && test.height == ScreenSize && level.Width == ScreenWidth &&
        level.Height == ScreenHeight)
        return true;
    // A ScreenSize that gets here is compared as a plain number: -2 becomes 4294967294, which no
    // texture has, so -2 in only one of the two sizes refuses every texture.
    return (test.height == AnySize || static_cast<uint32_t>(test.height) == level.Height) &&
           (test.width == AnySize || static_cast<uint32_t>(test.width) == level.Width);
}

bool Passes(IDirect3DTexture9* texture, const CaptureTest& test) {
    D3DSURFACE_DESC level = {};
    if (FAILED(texture->GetLevelDesc(0, &level))) return false;
    return FitsSize(level, test) && (test.format == AnyFormat || test.format == static_cast<int32_t>(level.Format));
}

// A capture holds no reference, so it takes only a texture whose destruction will clear it.
void Take(int capture, IDirect3DBaseTexture9* texture) {
    IDirect3DBaseTexture9*& held = *CapturedTextures[capture];
    // The comparison comes first so that a texture already held is not watched again. When the
    // watch is refused, the capture keeps what it held.
    if (held != texture && WatchTextureLifetime(texture)) held = texture;
}

void SaveSamplerStates(IDirect3DDevice9* device, DWORD stage, int capture) {
    DWORD* states = CapturedStates[capture];
    // Direct3D numbers sampler states from 1, so state s is kept at index s - 1;
    // RestoreCapturedSamplers relies on the same mapping.
    for (DWORD s = 1; s <= CapturedSamplerStateCount; ++s)
        device->GetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s), &states[s - 1]);
}

bool IsRenderTargetSource(int32_t source) {
    return source >= FirstRenderTargetSource && source <= LastRenderTargetSource;
}

// The texture of render target source - 500, when it has one; test NULL takes it untested.
void CaptureFromRenderTarget(IDirect3DDevice9* device, int32_t source, int capture, const CaptureTest* test) {
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(device->GetRenderTarget(static_cast<DWORD>(source - FirstRenderTargetSource), &surface)) || !surface)
        return;
    void* container = nullptr;
    // A surface that is not a level of a 2D texture, such as one made by CreateRenderTarget, has
    // no such container and leaves the capture unchanged.
    if (SUCCEEDED(surface->GetContainer(IID_IDirect3DTexture9, &container)) && container) {
        auto* texture = static_cast<IDirect3DTexture9*>(container);
        if (!test || Passes(texture, *test)) Take(capture, texture);
        texture->Release();
    }
    surface->Release();
}

// What the device has at a stage. The states are saved for every texture not captured already,
// also for one the tests then refuse (a cube or volume texture among them).
void CaptureFromDeviceStage(IDirect3DDevice9* device, DWORD stage, int capture, const CaptureTest& test) {
    IDirect3DBaseTexture9* found = nullptr;
    if (FAILED(device->GetTexture(stage, &found)) || !found) return;
    // A texture already held is skipped whole, so the stage's states are not read again for it.
    if (found != *CapturedTextures[capture]) {
        void* flat = nullptr;
        if (FAILED(found->QueryInterface(IID_IDirect3DTexture9, &flat))) flat = nullptr;
        SaveSamplerStates(device, stage, capture);
        if (flat) {
            auto* texture = static_cast<IDirect3DTexture9*>(flat);
            if (Passes(texture, test)) Take(capture, found);
            texture->Release();
        }
    }
    // Balances the reference that GetTexture added; the one from QueryInterface is released
    // separately above.
    found->Release();
}
}  // namespace

void CaptureVertexSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    const int32_t sources[] = {record.GetSampler1FromReg, record.GetSampler2FromReg};
    const CaptureTest tests[] = {{record.S1TexW, record.S1TexH, record.Sampler1RTType},
                                 {record.S2TexW, record.S2TexH, record.Sampler2RTType}};
    for (int capture = 0; capture < 2; ++capture) {
        const int32_t source = sources[capture];
        if (IsRenderTargetSource(source)) {
            CaptureFromRenderTarget(device, source, capture, &tests[capture]);
        } else if (source >= 0 && source < FirstRenderTargetSource) {
            // Source 257, for example, is D3DVERTEXTEXTURESAMPLER0. The unset -1 and numbers above
            // 509 match neither branch.
            CaptureFromDeviceStage(device, static_cast<DWORD>(source), capture, tests[capture]);
        }
    }
}

void CapturePixelSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    const int32_t sources[CaptureCount] = {record.GetSampler1FromReg, record.GetSampler2FromReg,
                                           record.GetSampler3FromReg};
    const CaptureTest first = {record.S1TexW, record.S1TexH, record.Sampler1RTType};
    for (int capture = 0; capture < CaptureCount; ++capture) {
        const int32_t source = sources[capture];
        if (IsRenderTargetSource(source)) {
            CaptureFromRenderTarget(device, source, capture, capture == 0 ? &first : nullptr);
        } else if (source >= 0 && source < StageTextureCount) {
            IDirect3DBaseTexture9* texture = UnwrappedStageTextures[source];
            // An empty stage keeps the earlier capture, and an unchanged texture costs no sampler
            // state calls.
            if (!texture || texture == *CapturedTextures[capture]) continue;
            *CapturedTextures[capture] = texture;  // the stage table holds only watched textures
            SaveSamplerStates(device, static_cast<DWORD>(source), capture);
        }
    }
}

void RestoreCapturedSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    const int32_t targets[CaptureCount] = {record.SetSampler1ToReg, record.SetSampler2ToReg,
                                           record.SetSampler3ToReg};
    // Goes in ascending order, so when two captures name the same target stage, the later one
    // stays bound.
    for (int capture = 0; capture < CaptureCount; ++capture) {
        IDirect3DBaseTexture9* texture = *CapturedTextures[capture];
        // An empty capture must not be bound, because SetTexture with null would unbind what the
        // game has at the stage.
        if (!texture || targets[capture] == NoStage) continue;
        const DWORD stage = static_cast<DWORD>(targets[capture]);
        const DWORD* states = CapturedStates[capture];
        for (DWORD s = 1; s <= CapturedSamplerStateCount; ++s)
            device->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s), states[s - 1]);
        device->SetTexture(stage, texture);
    }
}
