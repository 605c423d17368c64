#pragma once
#include <d3d9.h>
#include <d3dx9math.h>

#include "records/override_records.h"
#include "render/draw_pass_state.h"

// The steps of the per-draw work that move constants, matrices and the stereo parameter texture
// into the bound shaders. Each takes the real device and the record of the pass; kind selects
// the vertex or the pixel constant registers. A register of -1 makes its step do nothing.
// They run on every draw of a replaced shader: no allocation, only the calls the record asks for.
//
// Order in the vertex pass:            Order in the pixel pass:
//   ReadFetchedConsts                    ReadFetchedConsts
//   FetchMatrices                        FetchMatrices
//   UploadMatrices                       UploadMatrices
//   ReadFirstConstAgain                  WriteFetchedConsts
//   WriteFetchedConsts                   (sampler captures, texture check)
//   WriteMousePos                        BindPairedVertexShader
//   (texture and vertex rules)           BindStereoParamTexture
//   WriteTexMatrix                       (restores)
//   BindStereoParamTexture               WriteViewSizeAndPresetConsts
//   (restores)                           WriteTexCounter
//   WriteViewSizeAndPresetConsts
//   WriteTexCounter
// TexCounterValue y is set to 0 at the start of every draw, before both passes.

// Constants read from one shader's registers and written to another's, kept across draws and
// shared by both passes; an element whose reset flag is set is zeroed at every Present.
constexpr int FetchedConstCount = 3;
extern float FetchedConsts[FetchedConstCount][4];
extern bool FetchedConstReset[FetchedConstCount];  // ResetConstNAfterSet of its last writer

// Matrix set 0 and set 1: the four registers read (row i from register r + i), what is
// uploaded (the inverse, or a copy), and the inverse of that (uploaded four registers later).
extern D3DXMATRIX FetchedMatrix, FetchedMatrix1;
extern D3DXMATRIX OutputMatrix, OutputMatrix1;
extern D3DXMATRIX OutputMatrixInverse, OutputMatrix1Inverse;
// While false no matrix is fetched: cleared by a fetch under CalcMatrixOncePerFrame, set again
// by every run of the per-frame work. Starts true.
extern bool MatricesPending;
// x: the counter value; y: 0 at the start of each draw or a group's Const1X; z: a group's
// Const1Y; w: 0.
extern float TexCounterValue[4];
// The vertex registers the texture rules read when the matched texture changed.
extern D3DXMATRIX FetchedTexMatrix;

// GetConst1FromReg..GetConst3FromReg into FetchedConsts.
void ReadFetchedConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind);

// Matrix set 0 then set 1: while MatricesPending, reads the set's four registers and makes its
// output matrices.
void FetchMatrices(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind);

// Set 0 then set 1: when the set's UseMatrix is on, its output matrix (and with
// DoubleInverseMatrix its inverse, four registers on), on every draw.
void UploadMatrices(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind);

// GetConst1FromReg into FetchedConsts[0] once more, seeing a matrix just uploaded there.
// Vertex pass only.
void ReadFirstConstAgain(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// FetchedConsts to SetConst1ToReg..SetConst3ToReg, noting each writer's reset flag.
void WriteFetchedConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind);

// MousePos at MousePosReg.
void WriteMousePos(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// FetchedTexMatrix at MatrixTexReg, on every draw.
void WriteTexMatrix(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// The stereo parameter texture at stage (null when UseDefinedOnly is set and the pass did not
// recognise its texture), with clamped addressing and the mip level states. Nothing at stage -1.
void BindStereoParamTextureAt(IDirect3DDevice9* device, int32_t stage, const ShaderOverrideRecord& record,
                              const DrawPassState& pass);

// BindStereoParamTextureAt the record's DefSampler.
inline void BindStereoParamTexture(IDirect3DDevice9* device, const ShaderOverrideRecord& record,
                                   const DrawPassState& pass) {
    BindStereoParamTextureAt(device, record.DefSampler, record, pass);
}

// When the pixel record has a paired vertex shader: the stereo parameter texture at
// DefVSSampler, ViewSize at DefVSViewSizeConst and that vertex shader bound.
void BindPairedVertexShader(IDirect3DDevice9* device, const ShaderOverrideRecord& record,
                            const DrawPassState& pass);

// ViewSize at DefViewSizeConst, PresetConsts at PresetConst1 and PresetConst2.
void WriteViewSizeAndPresetConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record,
                                  ShaderKind kind);

// TexCounterValue at TexCounterReg, x telling the shader whether and which texture the pass
// recognised: ValForDefined (-1: the matched position) or ValNotDefined; in the vertex pass a
// matched texture's Index other than -1 wins.
void WriteTexCounter(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind,
                     const DrawPassState& pass);

// out := the inverse of m. A singular matrix, or no D3DX, leaves out as it was.
void InvertMatrix(D3DXMATRIX& out, const D3DXMATRIX& m);
