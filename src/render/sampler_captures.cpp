/*
 * Keeps three texture slots with their sampler states. The pointer tables reach the same storage
 * by index, so a change made through either route shows in both.
 */
#include "render/sampler_captures.h"

IDirect3DBaseTexture9* Sampler1Texture = nullptr;
IDirect3DBaseTexture9* Sampler2Texture = nullptr;
IDirect3DBaseTexture9* Sampler3Texture = nullptr;
DWORD Sampler1States[CapturedSamplerStateCount] = {};
DWORD Sampler2States[CapturedSamplerStateCount] = {};
DWORD Sampler3States[CapturedSamplerStateCount] = {};

IDirect3DBaseTexture9** const CapturedTextures[CaptureCount] = {&Sampler1Texture, &Sampler2Texture,
                                                                &Sampler3Texture};
DWORD* const CapturedStates[CaptureCount] = {Sampler1States, Sampler2States, Sampler3States};

// A texture held by several captures is cleared from each; the saved sampler states stay.
void ForgetCapturedTexture(const IDirect3DBaseTexture9* texture) {
    for (IDirect3DBaseTexture9** capture : CapturedTextures) {
        if (*capture == texture) *capture = nullptr;
    }
}
