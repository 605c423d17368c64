#pragma once
// Stand-in for D3DX, built as d3dx9_43.dll in a folder of its own: the copy that a game ships
// next to its executable. Its disassembler records each call and refuses it; it has no other
// D3DX function.
#include <windows.h>

extern "C" {
// How many times D3DXDisassembleShader was called, and the code it was given last (none
// before the first call).
int Dx_DisassembleCalls();
const DWORD* Dx_LastDisassembled();
}
