/*
 * Moves values between shader registers and globals for the draws of a replaced shader. The record
 * of the pass names the registers: reads fill the fetched constants and matrices, matrices are
 * inverted or copied, and the results are written where the record wants them. The globals outlive
 * a draw and serve both passes, so a value read from one shader can reach another one later. Order
 * matters, because an upload may overwrite a register that another step reads.
 */
#include "render/draw_constants.h"

#include "base/d3dx_library.h"
#include "records/device_resource_state.h"
#include "render/clamped_sampler.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"

float FetchedConsts[FetchedConstCount][4] = {};
bool FetchedConstReset[FetchedConstCount] = {};
D3DXMATRIX FetchedMatrix, FetchedMatrix1;
D3DXMATRIX OutputMatrix, OutputMatrix1;
D3DXMATRIX OutputMatrixInverse, OutputMatrix1Inverse;
bool MatricesPending = true;
float TexCounterValue[4] = {};
D3DXMATRIX FetchedTexMatrix;

namespace {
constexpr int32_t NoRegister = -1;
constexpr UINT MatrixRegisters = 4;

// The count is in registers of four floats, so dest must hold four times as many: 16 for a matrix.
inline void ReadRegisters(IDirect3DDevice9* device, ShaderKind kind, int32_t reg, float* dest, UINT count) {
    if (kind == ShaderKind::Vertex) {
        device->GetVertexShaderConstantF(static_cast<UINT>(reg), dest, count);
    } else {
        device->GetPixelShaderConstantF(static_cast<UINT>(reg), dest, count);
    }
}

inline void WriteRegisters(IDirect3DDevice9* device, ShaderKind kind, int32_t reg, const float* source,
                           UINT count) {
    if (kind == ShaderKind::Vertex) {
        device->SetVertexShaderConstantF(static_cast<UINT>(reg), source, count);
    } else {
        device->SetPixelShaderConstantF(static_cast<UINT>(reg), source, count);
    }
}

inline void WriteRegisterIfSet(IDirect3DDevice9* device, ShaderKind kind, int32_t reg, const float* source) {
    if (reg != NoRegister) WriteRegisters(device, kind, reg, source, 1);
}

// The matrix is 16 contiguous floats, row by row, so this pointer serves as the data of four
// consecutive registers.
inline float* Rows(D3DXMATRIX& m) { return &m.m[0][0]; }

// The fields and globals of one matrix set, so that both sets share one body.
struct MatrixSet {
    int32_t from;
    bool inverse, doubleInverse, use;
    int32_t to;
    D3DXMATRIX& fetched;
    D3DXMATRIX& output;
    D3DXMATRIX& outputInverse;
};

// Initialised by position, so the values must follow the member order of MatrixSet; two swapped
// bools would still compile. The matrices are references, so a fetch through this temporary
// changes the globals.
inline MatrixSet Set0(const ShaderOverrideRecord& r) {
    return {r.GetMatrixFromReg, r.InverseMatrix, r.DoubleInverseMatrix, r.UseMatrix,
            r.MatrixReg, FetchedMatrix, OutputMatrix, OutputMatrixInverse};
}

inline MatrixSet Set1(const ShaderOverrideRecord& r) {
    return {r.GetMatrixFromReg1, r.InverseMatrix1, r.DoubleInverseMatrix1, r.UseMatrix1,
            r.MatrixReg1, FetchedMatrix1, OutputMatrix1, OutputMatrix1Inverse};
}

// One flag for both sets and both passes: under CalcMatrixOncePerFrame only the first fetch
// reached after the per-frame work runs.
void FetchMatrix(IDirect3DDevice9* device, ShaderKind kind, const MatrixSet& set) {
    if (set.from == NoRegister || !MatricesPending) return;
    // Cleared only after the register check, so a set with no source register does not use up the
    // fetch. When set 0 fetches here, set 1 is skipped and keeps its earlier matrices.
    if (CalcMatrixOncePerFrame) MatricesPending = false;
    ReadRegisters(device, kind, set.from, Rows(set.fetched), MatrixRegisters);
    if (set.inverse) {
        // On a singular matrix the output keeps its previous value, and the second inverse is then
        // made from that kept output, not from the matrix just read.
        InvertMatrix(set.output, set.fetched);
        if (set.doubleInverse) InvertMatrix(set.outputInverse, set.output);
    } else {
        set.output = set.fetched;  // the inverse keeps the value of an earlier fetch
    }
}

// Does not look at MatricesPending: a draw whose fetch was skipped still gets the matrices kept
// from an earlier one.
void UploadMatrix(IDirect3DDevice9* device, ShaderKind kind, const MatrixSet& set) {
    if (!set.use || set.to == NoRegister) return;
    WriteRegisters(device, kind, set.to, Rows(set.output), MatrixRegisters);
    if (set.doubleInverse) {
        // With a target register of 10, the output fills registers 10 to 13 and its inverse 14 to
        // 17.
        WriteRegisters(device, kind, set.to + static_cast<int32_t>(MatrixRegisters), Rows(set.outputInverse),
                       MatrixRegisters);
    }
}
}  // namespace

void InvertMatrix(D3DXMATRIX& out, const D3DXMATRIX& m) {
    MatrixInverseFn inverse = D3DX().MatrixInverse;
    if (!inverse) return;
    // Into a copy: only an inverse that exists replaces the output, whatever D3DX does with
    // its output on a singular matrix.
    D3DXMATRIX result = out;
    // D3DX returns null when no inverse exists. The separate result also lets out and m be the
    // same matrix.
    if (inverse(&result, nullptr, &m)) out = result;
}

void ReadFetchedConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    const int32_t from[FetchedConstCount] = {record.GetConst1FromReg, record.GetConst2FromReg,
                                             record.GetConst3FromReg};
    for (int i = 0; i < FetchedConstCount; ++i) {
        // A slot without a source register keeps what an earlier draw or the other pass read into
        // it.
        if (from[i] != NoRegister) ReadRegisters(device, kind, from[i], FetchedConsts[i], 1);
    }
}

void FetchMatrices(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    FetchMatrix(device, kind, Set0(record));
    FetchMatrix(device, kind, Set1(record));
}

void UploadMatrices(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    UploadMatrix(device, kind, Set0(record));
    UploadMatrix(device, kind, Set1(record));
}

// Must run after UploadMatrices. With GetConst1FromReg 12 and a matrix uploaded at 10, the first
// read saw the register's former content, while this one gets row 2 of the matrix.
void ReadFirstConstAgain(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    if (record.GetConst1FromReg != NoRegister)
        ReadRegisters(device, ShaderKind::Vertex, record.GetConst1FromReg, FetchedConsts[0], 1);
}

void WriteFetchedConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    const int32_t to[FetchedConstCount] = {record.SetConst1ToReg, record.SetConst2ToReg, record.SetConst3ToReg};
    const bool reset[FetchedConstCount] = {record.ResetConst1AfterSet, record.ResetConst2AfterSet,
                                           record.ResetConst3AfterSet};
    for (int i = 0; i < FetchedConstCount; ++i) {
        if (to[i] == NoRegister) continue;
        WriteRegisters(device, kind, to[i], FetchedConsts[i], 1);
        // Changes only together with a write, so a record that merely reads the slot leaves the
        // last writer's choice in force.
        FetchedConstReset[i] = reset[i];
    }
}

void WriteMousePos(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    WriteRegisterIfSet(device, ShaderKind::Vertex, record.MousePosReg, MousePos);
}

void WriteTexMatrix(IDirect3DDevice9* device, const ShaderOverrideRecord& record) {
    if (record.MatrixTexReg != NoRegister)
        WriteRegisters(device, ShaderKind::Vertex, record.MatrixTexReg, Rows(FetchedTexMatrix), MatrixRegisters);
}

void BindStereoParamTextureAt(IDirect3DDevice9* device, int32_t stage, const ShaderOverrideRecord& record,
                              const DrawPassState& pass) {
    if (stage == NoRegister) return;
    const DWORD sampler = static_cast<DWORD>(stage);
    const bool bind = pass.Defined || !record.UseDefinedOnly;
    // Setting null, instead of skipping the call, removes whatever texture the stage held before.
    device->SetTexture(sampler, bind ? StereoParamTexture : nullptr);
    // The states go also with no texture, so that the stage reads the same way either way.
    SetClampedSamplerStates(device, sampler);
}

// The pixel record's UseDefinedOnly and the pixel pass's match decide the vertex sampler's texture
// too. Constants and textures belong to the device, not to a shader, so they may be set before the
// shader is bound.
void BindPairedVertexShader(IDirect3DDevice9* device, const ShaderOverrideRecord& record,
                            const DrawPassState& pass) {
    if (!record.PairedVertexShader) return;
    BindStereoParamTextureAt(device, DefVSSampler, record, pass);
    WriteRegisterIfSet(device, ShaderKind::Vertex, DefVSViewSizeConst, ViewSize);
    device->SetVertexShader(record.PairedVertexShader);
}

void WriteViewSizeAndPresetConsts(IDirect3DDevice9* device, const ShaderOverrideRecord& record,
                                  ShaderKind kind) {
    WriteRegisterIfSet(device, kind, record.DefViewSizeConst, ViewSize);
    // PresetConsts is a flat run of floats: elements 0 to 3 fill the first register, 4 to 7 the
    // second.
    WriteRegisterIfSet(device, kind, record.PresetConst1, &PresetConsts[0]);
    WriteRegisterIfSet(device, kind, record.PresetConst2, &PresetConsts[4]);
}

void WriteTexCounter(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind,
                     const DrawPassState& pass) {
    if (record.TexCounterReg == NoRegister) return;
    int32_t value = record.ValNotDefined;
    // With ValNotDefined 1, ValForDefined -1 and a match at position 2, the value is 2; without a
    // match it is 1. A MatchedIndex of 5 then replaces either in the vertex pass.
    if (pass.Defined) value = record.ValForDefined == -1 ? pass.MatchedPosition : record.ValForDefined;
    if (kind == ShaderKind::Vertex && pass.MatchedIndex != -1) value = pass.MatchedIndex;
    TexCounterValue[0] = static_cast<float>(value);
    // All four floats go out, so y and z carry what was stored in them before this call.
    WriteRegisters(device, kind, record.TexCounterReg, TexCounterValue, 1);
}
