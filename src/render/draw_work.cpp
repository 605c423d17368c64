/*
 * Runs the per-draw steps that a shader record asks for, first for the bound vertex shader and
 * then for the pixel shader. Each pass walks a fixed sequence and skips the steps whose fields are
 * not set. A fresh DrawPassState carries the result of the texture and vertex checks to the steps
 * after them, so those checks must come before FinishPass. The sampler captures are shared, so the
 * pixel pass can restore a texture that the vertex pass took in the same draw.
 */
#include "render/draw_work.h"

#include "render/draw_depth_target.h"
#include "render/draw_pass_state.h"
#include "render/draw_rules.h"
#include "render/draw_sampler_captures.h"

void (*DrawWorkObserver)(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                         uint32_t vertexDataSize) = nullptr;

namespace {
constexpr ShaderKind Vertex = ShaderKind::Vertex;
constexpr ShaderKind Pixel = ShaderKind::Pixel;

// Each step tests the fields it reads and does nothing without them. A step is called below
// only when one of those fields is set: a record uses a few of the steps, and the calls of the
// others would be most of what a pass costs, on every draw of the game.
inline bool Set(int32_t field) { return field != -1; }
inline bool AnySet(int32_t a, int32_t b, int32_t c) { return Set(a) || Set(b) || Set(c); }

bool HasConstReads(const ShaderOverrideRecord& r) {
    return AnySet(r.GetConst1FromReg, r.GetConst2FromReg, r.GetConst3FromReg);
}
bool HasConstWrites(const ShaderOverrideRecord& r) {
    return AnySet(r.SetConst1ToReg, r.SetConst2ToReg, r.SetConst3ToReg);
}
// OnFrame raises MatricesPending; while it is clear, the registers named in the record cause no
// fetch.
bool HasMatrixFetch(const ShaderOverrideRecord& r) {
    return MatricesPending && (Set(r.GetMatrixFromReg) || Set(r.GetMatrixFromReg1));
}
// A matrix needs both its flag and its register; one complete pair is enough for the step to run.
bool HasMatrixUpload(const ShaderOverrideRecord& r) {
    return (r.UseMatrix && Set(r.MatrixReg)) || (r.UseMatrix1 && Set(r.MatrixReg1));
}
bool HasRestores(const ShaderOverrideRecord& r) {
    return AnySet(r.SetSampler1ToReg, r.SetSampler2ToReg, r.SetSampler3ToReg);
}
bool HasScreenOrPresetConsts(const ShaderOverrideRecord& r) {
    return AnySet(r.DefViewSizeConst, r.PresetConst1, r.PresetConst2);
}

// The steps both passes begin with.
void BindDepthTargets(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind) {
    if (Set(record.DepthWRT)) BindWRenderTarget(device, record, kind);
    if (Set(record.DepthWReg)) BindWTexture(device, record);
}

// The steps both passes end with, from the stereo parameter texture on.
void FinishPass(IDirect3DDevice9* device, const ShaderOverrideRecord& record, ShaderKind kind,
                const DrawPassState& pass) {
    if (Set(record.DefSampler)) BindStereoParamTexture(device, record, pass);
    // Follows the captures of the same pass, so a texture taken in this draw can be bound in this
    // draw.
    if (HasRestores(record)) RestoreCapturedSamplers(device, record);
    if (HasScreenOrPresetConsts(record)) WriteViewSizeAndPresetConsts(device, record, kind);
    if (Set(record.TexCounterReg)) WriteTexCounter(device, record, kind, pass);
}

void RunVertexPass(IDirect3DDevice9* device, ShaderOverrideRecord& record, uint32_t firstVertexOffset,
                   const void* vertexData, uint32_t vertexDataSize) {
    BindDepthTargets(device, record, Vertex);
    if (Set(record.GetSampler1FromReg) || Set(record.GetSampler2FromReg)) CaptureVertexSamplers(device, record);
    if (HasConstReads(record)) ReadFetchedConsts(device, record, Vertex);
    if (HasMatrixFetch(record)) FetchMatrices(device, record, Vertex);
    if (HasMatrixUpload(record)) UploadMatrices(device, record, Vertex);
    if (Set(record.GetConst1FromReg)) ReadFirstConstAgain(device, record);
    if (HasConstWrites(record)) WriteFetchedConsts(device, record, Vertex);
    if (Set(record.MousePosReg)) WriteMousePos(device, record);
    // Starts with Defined true and VertexRead false, so a record without checks counts as
    // recognised and its first vertex is not uploaded.
    DrawPassState pass;
    // PresIndex alone is enough, because the record's own preset is requested before CheckTexCRC
    // is tested.
    if (Set(record.PresIndex) || record.CheckTexCRC)
        CheckVertexTextureAndRules(device, record, pass, firstVertexOffset, vertexData, vertexDataSize);
    // Needs the check above to have run: VertexRead is set there, and FirstVertex points at the
    // bytes it read.
    if (Set(record.FirstVertexPosReg)) WriteFirstVertexPosition(device, record, pass);
    if (Set(record.MatrixTexReg)) WriteTexMatrix(device, record);
    FinishPass(device, record, Vertex, pass);
}

void RunPixelPass(IDirect3DDevice9* device, ShaderOverrideRecord& record) {
    BindDepthTargets(device, record, Pixel);
    if (HasConstReads(record)) ReadFetchedConsts(device, record, Pixel);
    if (HasMatrixFetch(record)) FetchMatrices(device, record, Pixel);
    if (HasMatrixUpload(record)) UploadMatrices(device, record, Pixel);
    if (HasConstWrites(record)) WriteFetchedConsts(device, record, Pixel);
    if (AnySet(record.GetSampler1FromReg, record.GetSampler2FromReg, record.GetSampler3FromReg))
        CapturePixelSamplers(device, record);
    DrawPassState pass;
    // Must precede the steps below that receive pass, since it may clear the Defined flag.
    if (record.CheckTexCRC) CheckPixelTexture(device, record, pass);
    if (record.PairedVertexShader) BindPairedVertexShader(device, record, pass);
    FinishPass(device, record, Pixel, pass);
}
}  // namespace

void RunDrawPasses(IDirect3DDevice9* device, uint32_t firstVertexOffset, const void* vertexData,
                   uint32_t vertexDataSize) {
    if (DrawWorkObserver) DrawWorkObserver(device, firstVertexOffset, vertexData, vertexDataSize);
    // OnDraw gets here with either wrapper set, or with the observer alone, so each wrapper is
    // tested again.
    if (CurrentVSWrapper && CurrentVSWrapper->Record)
        RunVertexPass(device, *CurrentVSWrapper->Record, firstVertexOffset, vertexData, vertexDataSize);
    if (CurrentPSWrapper && CurrentPSWrapper->Record) RunPixelPass(device, *CurrentPSWrapper->Record);
}
