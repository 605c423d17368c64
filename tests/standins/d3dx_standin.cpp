/*
 * Counts disassembly requests and keeps the last code pointer for the getters to read back.
 */
#include "d3dx_standin.h"

#include <d3dx9shader.h>

namespace {
int disassembleCalls = 0;
// Only the address is kept, not the code behind it.
const DWORD* lastDisassembled = nullptr;
}  // namespace

extern "C" {
HRESULT WINAPI D3DXDisassembleShader(const DWORD* shader, WINBOOL, LPCSTR, LPD3DXBUFFER* disassembly) {
    ++disassembleCalls;
    lastDisassembled = shader;
    if (disassembly) *disassembly = nullptr;
    return E_FAIL;
}

int Dx_DisassembleCalls() { return disassembleCalls; }
const DWORD* Dx_LastDisassembled() { return lastDisassembled; }
}
