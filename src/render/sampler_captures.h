#pragma once
#include <d3d9.h>

// The textures that the per-draw sampler captures 1, 2 and 3 took, to be bound again at their
// restore; real textures, held without a reference; NULL = nothing captured. An entry is
// cleared when its texture goes, so that it never names a texture that no longer exists.
extern IDirect3DBaseTexture9* Sampler1Texture;
extern IDirect3DBaseTexture9* Sampler2Texture;
extern IDirect3DBaseTexture9* Sampler3Texture;

// Clears every capture that holds texture.
void ForgetCapturedTexture(const IDirect3DBaseTexture9* texture);
