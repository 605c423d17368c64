#pragma once
#include <d3d9.h>

// The textures that the per-draw sampler captures 1, 2 and 3 took, to be bound again at their
// restore; real textures, held without a reference; NULL = nothing captured. An entry is
// cleared when its texture goes, so that it never names a texture that no longer exists.
extern IDirect3DBaseTexture9* Sampler1Texture;
extern IDirect3DBaseTexture9* Sampler2Texture;
extern IDirect3DBaseTexture9* Sampler3Texture;

// The sampler states 1 to 13 (D3DSAMP_ADDRESSU to D3DSAMP_DMAPOFFSET) of the stage a capture
// took its texture from, element i holding state i + 1; given back with the texture.
constexpr int CapturedSamplerStateCount = 13;
extern DWORD Sampler1States[CapturedSamplerStateCount];
extern DWORD Sampler2States[CapturedSamplerStateCount];
extern DWORD Sampler3States[CapturedSamplerStateCount];

// The three captures by index (capture n at n - 1), for the code that treats them alike.
constexpr int CaptureCount = 3;
extern IDirect3DBaseTexture9** const CapturedTextures[CaptureCount];
extern DWORD* const CapturedStates[CaptureCount];

// Clears every capture that holds texture.
void ForgetCapturedTexture(const IDirect3DBaseTexture9* texture);
