#pragma once
#include <d3d9.h>

#include <cstdint>

#include "records/override_records.h"

// The W surface as an extra render target of chosen draws, and the W texture as a texture of
// their shaders. Both passes of the per-draw work run these first, on the real device.

// TRUE until the W surface is first bound as a render target, FALSE from then on; the shaders
// get it as a bool constant at DeptIsNilReg.
extern BOOL DepthIsNil;

// Render targets at which the W surface was bound in the current draw, bit i for index i;
// 0 between draws. The draw hook undoes them after the real draw (UnbindWRenderTargets).
extern uint32_t WRenderTargetsBound;

// Step 1 of both passes: when the record's DepthWRT names a render target and the W surface
// exists, binds it there. With CheckDepthResolution, only when the surface it would join (the
// vertex pass: render target 0; the pixel pass: the depth-stencil surface) matches the W
// texture in width or height, or there is none. Binding at index 0 first saves the game's
// render target 0, viewport and scissor rectangle, which the unbinding gives back.
void BindWRenderTarget(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind);

// Step 2 of both passes: the W texture at the record's DepthWReg with clamped sampling, and
// DepthIsNil at DeptIsNilReg (a vertex shader bool constant in both passes).
void BindWTexture(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// After the real draw: every index bound in the draw is unbound, and render target 0 (with
// the viewport and scissor rectangle that setting it resets) is given back to the game's surface.
void UnbindWRenderTargets(IDirect3DDevice9* device);
