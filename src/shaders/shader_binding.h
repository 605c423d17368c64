#pragma once
#include <d3d9.h>

// The device wrappers' SetVertexShader and SetPixelShader. A shader wrapper with a live
// record binds its replacement and becomes the current wrapper of its kind; a replaced pixel
// shader also binds its paired vertex shader and, while stereo is active, the stereo
// parameter texture and the screen and preset constants. A wrapper without record binds the
// shader it wraps; anything else is bound unchanged. Every call goes to the real device; the
// result is that of the final bind.
HRESULT BindVertexShader(IDirect3DDevice9* device, IDirect3DVertexShader9* shader);
HRESULT BindPixelShader(IDirect3DDevice9* device, IDirect3DPixelShader9* shader);
