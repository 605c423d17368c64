#pragma once
#include <cstdint>

#include "records/surface_mode_rule.h"

// The creations whose stereo surface creation mode the rules choose.
enum class SurfaceKind {
    RenderTargetTexture,   // CreateTexture with usage exactly D3DUSAGE_RENDERTARGET
    DepthStencilTexture,   // CreateTexture with usage exactly D3DUSAGE_DEPTHSTENCIL
    RenderTarget,
    DepthStencilSurface,
};

// One creation as the rules see it. Applying rules may change the size, which the real call
// then uses. Usage and Pool are tested by the texture list only.
struct SurfaceRequest {
    SurfaceKind Kind;
    uint32_t Width, Height;
    uint32_t Usage;
    uint32_t Format;  // D3DFORMAT
    uint32_t Pool;    // D3DPOOL
};

// What the rules decided for a creation.
struct SurfaceModeChoice {
    int32_t Mode;
    // Texture list: the last rule that matched also applied and has IsDisabled set, so the
    // texture gets a wrapper.
    bool Wrap;
};

// The rule list of a kind.
std::vector<SurfaceModeRule>& SurfaceRulesFor(SurfaceKind kind);

// The kind's default mode, or DefSquareSurfaceMode for a square larger than 1x1.
int32_t StartingSurfaceMode(const SurfaceRequest& request);

// Tests the kind's rules in list order, counting every match; the last applying rule decides
// the mode, and each applying rule with a forced size changes request's size for the rules
// after it.
SurfaceModeChoice ChooseSurfaceMode(SurfaceRequest& request);

// Sends mode to the driver for the current stereo handle, unless it was the last one sent.
void SetSurfaceCreationMode(int32_t mode);
