#include "render/sampler_captures.h"

#include <initializer_list>

IDirect3DBaseTexture9* Sampler1Texture = nullptr;
IDirect3DBaseTexture9* Sampler2Texture = nullptr;
IDirect3DBaseTexture9* Sampler3Texture = nullptr;
DWORD Sampler1States[CapturedSamplerStateCount] = {};
DWORD Sampler2States[CapturedSamplerStateCount] = {};
DWORD Sampler3States[CapturedSamplerStateCount] = {};

void ForgetCapturedTexture(const IDirect3DBaseTexture9* texture) {
    for (IDirect3DBaseTexture9** capture : {&Sampler1Texture, &Sampler2Texture, &Sampler3Texture}) {
        if (*capture == texture) *capture = nullptr;
    }
}
