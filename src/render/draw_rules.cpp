/*
 * Decides, before a draw, whether the bound texture and the first vertex match what a shader
 * record lists, and acts on the match. CheckVertexTextureAndRules looks up the texture's CRC,
 * picks one list of vertex rules, reads the first vertex and tries the rules in order; the verdict
 * goes into this draw's DrawPassState. WriteFirstVertexPosition must come after it, because it
 * uploads only when that state allows it. Preset requests share one slot, which the per-frame work
 * empties. The vertex byte buffer and the two decoded positions outlive a draw and keep their
 * values until overwritten.
 */
#include "render/draw_rules.h"

#include <cstring>

#include "base/d3dx_library.h"
#include "records/device_resource_state.h"
#include "render/draw_constants.h"
#include "render/stream_state.h"
#include "render/texture_identification.h"
#include "render/texture_wrapper.h"

uint8_t FirstVertexData[FirstVertexDataSize] = {};
float FirstVertexPos[4] = {};
float FirstTexVertexPos[4] = {};
DrawPresetRequest RequestedDrawPreset;

namespace {
constexpr int32_t None = -1;
constexpr UINT MaxDeclElements = MAXD3DDECLLENGTH + 1;  // the closing D3DDECL_END included

// A later request in the same draw replaces an earlier one: the record's own comes first, then the
// matched texture's, then the matched point's, so the most specific preset wins.
void RequestPreset(const PresetRecord& preset) {
    RequestedDrawPreset.Preset = preset;
    RequestedDrawPreset.Pending = true;
}

F_IDirect3DTexture9* StageTexture(int32_t stage) {
    return stage >= 0 && stage < StageTextureCount ? WrappedStageTextures[stage] : nullptr;
}

// The bound vertex declaration's elements. One slot more than a declaration can hold, so
// that D3DX always finds a closing element.
struct Declaration {
    D3DVERTEXELEMENT9 elements[MaxDeclElements + 1];
    UINT count = 0;
};

void ReadDeclaration(IDirect3DDevice9* device, Declaration& declaration) {
    static const D3DVERTEXELEMENT9 End = D3DDECL_END();
    IDirect3DVertexDeclaration9* bound = nullptr;
    if (SUCCEEDED(device->GetVertexDeclaration(&bound)) && bound) {
        UINT count = 0;
        if (SUCCEEDED(bound->GetDeclaration(declaration.elements, &count)) && count <= MaxDeclElements)
            declaration.count = count;
        bound->Release();
    }
    // Written at count even after a failure, so the array is closed for D3DX in every case. As
    // count is at most MaxDeclElements, the extra slot keeps this index inside the array.
    declaration.elements[declaration.count] = End;
}

UINT DeclVertexSize(const Declaration& declaration, DWORD stream) {
    GetDeclVertexSizeFn size = D3DX().GetDeclVertexSize;
    return size ? size(declaration.elements, stream) : 0;
}

// Copies the bytes of one stream's first vertex that still fit FirstVertexData, at byte at.
// The lock never asks past the end of the buffer; a buffer too small for them is not read.
void CopyStreamVertex(IDirect3DVertexBuffer9* buffer, uint32_t vertexOffset, UINT size, uint32_t at) {
    if (at >= static_cast<uint32_t>(FirstVertexDataSize)) return;
    // With at = 1180 and size = 32 only 20 bytes still fit. The count is never 0 here, since the
    // caller passes a size above 0 and at is below the limit; Direct3D would take a Lock size of 0
    // as the whole buffer.
    UINT count = size < FirstVertexDataSize - at ? size : FirstVertexDataSize - at;
    D3DVERTEXBUFFER_DESC desc = {};
    if (FAILED(buffer->GetDesc(&desc)) || vertexOffset > desc.Size || count > desc.Size - vertexOffset) return;
    void* data = nullptr;
    if (FAILED(buffer->Lock(vertexOffset, count, &data, D3DLOCK_READONLY))) return;
    if (data) std::memcpy(FirstVertexData + at, data, count);
    buffer->Unlock();
}

// Points pass.FirstVertex at the first vertex's bytes and sets pass.VertexSize to how many
// of them the rules may read.
void ReadFirstVertex(IDirect3DDevice9* device, const Declaration& declaration, uint32_t vertexOffset,
                     const void* vertexData, uint32_t vertexDataSize, DrawPassState& pass) {
    if (StreamVertexBuffer) {
        uint32_t total = 0;
        int32_t lastStream = None;
        for (UINT i = 0; i < declaration.count; ++i) {
            WORD stream = declaration.elements[i].Stream;
            // 0xFF is the stream number of the closing D3DDECL_END. Neighbouring elements of one
            // stream are read together, so elements in streams 0, 0, 1 cause two reads.
            if (stream == 0xFF || stream == lastStream) continue;
            lastStream = stream;
            UINT size = DeclVertexSize(declaration, stream);
            UINT offset = 0, stride = 0;
            if (FAILED(device->GetStreamSource(stream, &StreamVertexBuffer, &offset, &stride)))
                StreamVertexBuffer = nullptr;
            if (!StreamVertexBuffer) continue;
            if (size > 0) CopyStreamVertex(StreamVertexBuffer, vertexOffset, size, total);
            // Grows by the whole size even when the copy was cut short; the sum is capped after
            // the loop. Streams of 24 and 8 bytes lie at 0 and 24 and give a VertexSize of 32;
            // streams of 1000 and 400 bytes give 1200.
            total += size;
            // The stream keeps the buffer alive; like SetStreamSource, no reference is kept.
            StreamVertexBuffer->Release();
        }
        pass.FirstVertex = FirstVertexData;
        pass.VertexSize = static_cast<int32_t>(total < FirstVertexDataSize ? total : FirstVertexDataSize);
    } else if (vertexData) {
        UINT size = 0;
        if (declaration.count > 0) {
            size = DeclVertexSize(declaration, declaration.elements[0].Stream);
        } else if (GetFVFVertexSizeFn fvfSize = D3DX().GetFVFVertexSize) {
            size = fvfSize(LastSetFVF);
        }
        // The declaration may describe more than the game's stride, or than the draw passed.
        if (size > vertexDataSize) size = vertexDataSize;
        pass.FirstVertex = static_cast<const uint8_t*>(vertexData);
        pass.VertexSize = static_cast<int32_t>(size);
    } else {
        pass.VertexSize = 0;
    }
}

bool AtMost(int32_t bound, uint32_t value) { return bound == None || static_cast<uint32_t>(bound) <= value; }
bool Above(int32_t bound, uint32_t value) { return bound == None || static_cast<uint32_t>(bound) > value; }

// The start bounds are inclusive and the end bounds exclusive: StartResH 720 with EndResH 1080
// accepts heights 720 to 1079. A bound of -1 leaves its side open.
bool InScreenWindow(const VBRule& rule) {
    return AtMost(rule.StartResH, ScreenHeight) && AtMost(rule.StartResW, ScreenWidth) &&
           Above(rule.EndResH, ScreenHeight) && Above(rule.EndResW, ScreenWidth);
}

// The element the rule compares, when it lies wholly within the bytes read: a byte
// zero-extended, a 16-bit word sign-extended, or a 32-bit word.
bool ReadRuleElement(const VBRule& rule, const DrawPassState& pass, uint32_t* value) {
    if (rule.Offset < 0 || !pass.FirstVertex || pass.VertexSize <= 0) return false;
    const uint32_t width = rule.CompareType == 1 ? 1 : rule.CompareType == 2 ? 2 : 4;
    // Offset counts elements of the compared width, not bytes: Offset 3 with CompareType 2 reads
    // bytes 6 and 7 and needs a VertexSize of at least 8. The 64-bit product keeps a large Offset
    // from wrapping past the test below.
    const uint64_t at = static_cast<uint64_t>(rule.Offset) * width;
    if (at + width > static_cast<uint64_t>(pass.VertexSize)) return false;
    const uint8_t* bytes = pass.FirstVertex + at;
    if (width == 1) {
        *value = bytes[0];
    } else if (width == 2) {
        // Copied rather than read through a cast pointer, because the bytes need not be aligned
        // for the type. A word of -1 becomes 0xFFFFFFFF, so a point's Value must be sign-extended
        // as well for the lookup to find it.
        int16_t word;
        std::memcpy(&word, bytes, sizeof word);
        *value = static_cast<uint32_t>(static_cast<int32_t>(word));
    } else {
        std::memcpy(value, bytes, sizeof *value);
    }
    return true;
}

void WriteGroupConstant(IDirect3DDevice9* device, int32_t reg, float x, float y, float z, float w) {
    if (reg == None) return;
    const float value[4] = {x, y, z, w};
    device->SetVertexShaderConstantF(static_cast<UINT>(reg), value, 1);
}

// True when a point of the rule matched; that ends the rule list.
bool TryRule(IDirect3DDevice9* device, const VBRule& rule, DrawPassState& pass) {
    uint32_t element = 0;
    if (!InScreenWindow(rule) || !ReadRuleElement(rule, pass, &element)) return false;
    // The verdict while no point matches: true for a disabled list, false for the other kind; a
    // match turns it round below. A rule that failed the test above leaves the verdict of earlier
    // rules as it is.
    pass.Defined = rule.IsDisabledList;
    int32_t found = FindSorted(rule.Points, &PointRecord::Value, element);
    if (found == None) return false;
    const PointRecord& point = *rule.Points[found];
    pass.VertexRead = point.GetVertex;
    if (point.PresIndex != None) RequestPreset(point.Preset);
    if (const GroupRecord* group = point.Group) {
        if (group->Const1Reg == None && group->Const2Reg == None) {
            TexCounterValue[1] = group->Const1X;
            TexCounterValue[2] = group->Const1Y;
        }
        WriteGroupConstant(device, group->Const1Reg, group->Const1X, group->Const1Y, group->Const1Z, group->Const1W);
        WriteGroupConstant(device, group->Const2Reg, group->Const2X, group->Const2Y, group->Const2Z, group->Const2W);
    }
    pass.Defined = !rule.IsDisabledList;
    return true;
}

// Decodes FirstVertexPos from the first vertex's leading bytes by the declaration's first
// element type, only when the bytes read hold the whole element. Integer types are
// converted as they are, not normalised; other types leave it unchanged.
void DecodeFirstElement(const DrawPassState& pass) {
    if (!pass.FirstVertex || pass.VertexSize <= 0) return;
    const uint8_t* bytes = pass.FirstVertex;
    const uint32_t have = static_cast<uint32_t>(pass.VertexSize);
    auto floats = [&](uint32_t n) {
        // All or nothing: FLOAT3 needs 12 bytes and with 8 writes nothing. Components past n keep
        // the value they had.
        if (have >= 4 * n) std::memcpy(FirstVertexPos, bytes, 4 * n);
    };
    auto shorts = [&](uint32_t n) {
        if (have < 2 * n) return;
        for (uint32_t i = 0; i < n; ++i) {
            int16_t word;
            std::memcpy(&word, bytes + 2 * i, sizeof word);
            FirstVertexPos[i] = static_cast<float>(word);
        }
    };
    switch (pass.FirstElementType) {
    case D3DDECLTYPE_FLOAT2: floats(2); break;
    case D3DDECLTYPE_FLOAT3: floats(3); break;
    case D3DDECLTYPE_FLOAT4: floats(4); break;
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
        if (have >= 4) {
            for (int i = 0; i < 4; ++i) FirstVertexPos[i] = static_cast<float>(bytes[i]);
        }
        break;
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_SHORT2N:
    case D3DDECLTYPE_USHORT2N: shorts(2); break;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_SHORT4N:
    case D3DDECLTYPE_USHORT4N: shorts(4); break;
    default: break;
    }
}
}  // namespace

void CheckVertexTextureAndRules(IDirect3DDevice9* device, ShaderOverrideRecord& record, DrawPassState& pass,
                                uint32_t vertexOffset, const void* vertexData, uint32_t vertexDataSize) {
    if (record.PresIndex != None) RequestPreset(record.Preset);
    if (!record.CheckTexCRC) return;
    F_IDirect3DTexture9* texture = StageTexture(record.DefStage);
    // An empty stage is no reason to stop when the record has vertex rules of its own, since these
    // can recognise the draw without a texture.
    if (!texture && record.VBRules.empty()) return;

    // From here the draw counts as unrecognised until a texture or a rule says otherwise; the
    // returns above leave Defined at its default of true.
    pass.Defined = false;
    if (texture && texture->Crc == TextureCrcNotComputed) CalcTexCRC(texture);
    pass.VertexRead = record.GetVertex;
    const std::vector<VBRule*>* rules = &record.VBRules;
    int32_t found = FindSorted(record.DefinedTextures, &DefinedTexture::Crc, texture ? texture->Crc : 0);
    if (found != None) {
        DefinedTexture* matched = record.DefinedTextures[found];
        pass.Defined = true;
        pass.MatchedPosition = found;
        pass.MatchedTexture = matched;
        if (matched->PresIndex != None) RequestPreset(matched->Preset);
        pass.MatchedIndex = matched->Index;
        pass.VertexRead = matched->GetVertex;
        // The matched texture's rules replace the record's, even when they are empty; the function
        // then returns with Defined true.
        rules = &matched->VBRules;
    }
    if (rules->empty()) return;

    Declaration declaration;
    ReadDeclaration(device, declaration);
    if (declaration.count > 0) pass.FirstElementType = declaration.elements[0].Type;
    ReadFirstVertex(device, declaration, vertexOffset, vertexData, vertexDataSize, pass);
    if (pass.VertexSize <= 0) return;
    for (const VBRule* rule : *rules) {
        // Order matters: a match ends the list, and when nothing matches, the last rule that could
        // be compared has set Defined.
        if (TryRule(device, *rule, pass)) break;
    }
}

void WriteFirstVertexPosition(IDirect3DDevice9* device, ShaderOverrideRecord& record, const DrawPassState& pass) {
    if (record.FirstVertexPosReg == None || !pass.VertexRead) return;
    DecodeFirstElement(pass);
    device->SetVertexShaderConstantF(static_cast<UINT>(record.FirstVertexPosReg), FirstVertexPos, 1);
    // LastDefinedTexture lives in the record, so the position and the matrix are refreshed only
    // when this record's match moves to another texture: after some other texture, matches A, A, B
    // refresh at the first A and at B. A draw with no match leaves both alone.
    if (pass.MatchedTexture && pass.MatchedTexture != record.LastDefinedTexture) {
        std::memcpy(FirstTexVertexPos, FirstVertexPos, sizeof FirstTexVertexPos);
        record.LastDefinedTexture = pass.MatchedTexture;
        if (record.GetMatrixTexFromReg != None)
            device->GetVertexShaderConstantF(static_cast<UINT>(record.GetMatrixTexFromReg),
                                             reinterpret_cast<float*>(&FetchedTexMatrix), 4);
    }
    if (record.FirstTexVertexPosReg != None)
        device->SetVertexShaderConstantF(static_cast<UINT>(record.FirstTexVertexPosReg), FirstTexVertexPos, 1);
}

void CheckPixelTexture(IDirect3DDevice9*, ShaderOverrideRecord& record, DrawPassState& pass) {
    if (!record.CheckTexCRC) return;
    F_IDirect3DTexture9* texture = StageTexture(record.DefStage);
    // With nothing wrapped at the stage, Defined stays true, so the steps after this one see the
    // same state as without the check.
    if (!texture) return;
    if (texture->Crc == TextureCrcNotComputed) CalcTexCRC(texture);
    pass.Defined = false;
}
