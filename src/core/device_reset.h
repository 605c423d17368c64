#pragma once
#include <d3d9.h>

// Reset and ResetEx of both device wrappers. The runtime refuses a Reset while any default-pool
// resource exists, so the system's own go before the real call; after it, whatever it
// returned, they are made again on the device, the screen size follows the new back buffer,
// the surface mode settings are read again and the default preset is applied again.

// Before the real call: the mouse device and the system's textures released, the forced
// refresh rate and back-buffer size written into params, stage tables and sampler captures
// emptied, stereo taken as inactive until the next poll.
void BeforeRealReset(D3DPRESENT_PARAMETERS& params);

// After the real call, whatever it returned, with params as it left them.
void AfterRealReset(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& params);

// The whole Reset on the real device, whose realReset(params) makes the real Reset or ResetEx;
// its result is returned. Without parameters the runtime's own refusal comes back and nothing
// of the system's changes.
template <class RealReset>
HRESULT ResetDevice(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* params, RealReset&& realReset) {
    if (!params) return realReset(params);
    BeforeRealReset(*params);
    HRESULT hr = realReset(params);
    AfterRealReset(device, *params);
    return hr;
}
