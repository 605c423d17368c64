#pragma once
#include <d3d9.h>

// The device wrappers' CreateVertexShader and CreatePixelShader. The game's shader is made on
// the real device and named by the CRC-32 of its byte code; the first override file of that
// name that builds (else the shader script's text) becomes the replacement, made on the real
// device too and kept with a copy of its template in a live record. The game receives a shader
// wrapper, or the real shader when none can be made. The result is always that of the real
// creation of the game's shader; when that fails, nothing more happens and the out pointer
// holds what the runtime left there. Throws nothing.
HRESULT CreateWrappedVertexShader(IDirect3DDevice9* device, const DWORD* function,
                                  IDirect3DVertexShader9** shader) noexcept;
HRESULT CreateWrappedPixelShader(IDirect3DDevice9* device, const DWORD* function,
                                 IDirect3DPixelShader9** shader) noexcept;
