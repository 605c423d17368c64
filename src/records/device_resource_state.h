#pragma once
#include <d3d9.h>

#include <cstdint>

// The per-device resources, process-wide: every device creation replaces them and every
// Reset re-creates them, so a second device takes them over from the first. Device creation
// makes them; binding and the draw work read them.

// The W texture: a render target for depth values, made on the real device.
extern IDirect3DTexture9* WTexture;
extern IDirect3DSurface9* WSurface;  // its level 0
extern uint32_t WTextureWidth, WTextureHeight;  // as requested, also when the request failed

// The back-buffer size of the last creation or Reset, and the shader constant made from it.
extern uint32_t ScreenWidth, ScreenHeight;
extern float ViewSize[4];  // width, height, 1 / width, 1 / height
