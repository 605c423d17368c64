#pragma once
#include <windows.h>
#include <d3d9.h>
#include <d3dx9shader.h>
#include <d3dx9math.h>
#include <d3dx9mesh.h>

// The D3DX functions the library calls. D3DX is never imported: the hook maps this library
// into every program, so d3dx9_43.dll is loaded on first use, in the game's process only, from
// the game's folder (a copy the game ships), else the system folder, and from nowhere else.
using AssembleShaderFn = HRESULT(WINAPI*)(LPCSTR data, UINT length, const D3DXMACRO* defines,
                                          LPD3DXINCLUDE include, DWORD flags, LPD3DXBUFFER* shader,
                                          LPD3DXBUFFER* errors);
using AssembleShaderFromFileFn = HRESULT(WINAPI*)(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                  DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors);
using CompileShaderFromFileFn = HRESULT(WINAPI*)(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                                 LPCSTR entry, LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader,
                                                 LPD3DXBUFFER* errors, LPD3DXCONSTANTTABLE* constants);
using DisassembleShaderFn = HRESULT(WINAPI*)(const DWORD* shader, WINBOOL colorCode, LPCSTR comments,
                                             LPD3DXBUFFER* disassembly);
using MatrixInverseFn = D3DXMATRIX*(WINAPI*)(D3DXMATRIX* out, FLOAT* determinant, const D3DXMATRIX* m);
using GetFVFVertexSizeFn = UINT(WINAPI*)(DWORD fvf);
using GetDeclVertexSizeFn = UINT(WINAPI*)(const D3DVERTEXELEMENT9* declaration, DWORD stream);

// Each entry is NULL when D3DX or that export is absent; callers then behave as if the call
// failed. Tests may replace entries (and must put them back).
struct D3DXFunctions {
    AssembleShaderFn AssembleShader = nullptr;
    AssembleShaderFromFileFn AssembleShaderFromFile = nullptr;
    CompileShaderFromFileFn CompileShaderFromFile = nullptr;
    DisassembleShaderFn DisassembleShader = nullptr;
    MatrixInverseFn MatrixInverse = nullptr;
    GetFVFVertexSizeFn GetFVFVertexSize = nullptr;
    GetDeclVertexSizeFn GetDeclVertexSize = nullptr;
    // D3DXAssembleShaderFromFileA of the older d3dx9_37.dll, found in the same two folders;
    // used in place of the newer one when present.
    AssembleShaderFromFileFn LegacyAssembleShaderFromFile = nullptr;
};

// The functions, loaded at the first call (only that call pays for it).
D3DXFunctions& D3DX();
