#pragma once
#include <d3d9.h>

// The sampler states the system gives a stage that carries one of its own textures (the
// stereo parameter texture, the W texture): clamped addressing, and level 1 as the finest
// mip level read, in this order.
inline void SetClampedSamplerStates(IDirect3DDevice9* device, DWORD sampler) {
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    device->SetSamplerState(sampler, D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP);
    device->SetSamplerState(sampler, D3DSAMP_MIPMAPLODBIAS, 1);
    device->SetSamplerState(sampler, D3DSAMP_MAXMIPLEVEL, 1);
}
