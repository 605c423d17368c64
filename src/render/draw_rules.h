#pragma once
#include <d3d9.h>

#include <cstdint>
#include <vector>

#include "records/override_records.h"
#include "records/preset_record.h"
#include "records/rule_records.h"
#include "render/draw_pass_state.h"

// The texture and vertex rules of the per-draw work: the texture bound at a shader's stage is
// recognised by its CRC-32, the first vertex of the draw by the value of one of its elements,
// and what is recognised requests presets, gives group constants and sets the pass state that
// the constant steps read. Every device call goes to the real device.

// The bytes of the first vertex of a draw from vertex buffers, one stream after the other.
// A draw that reads fewer bytes leaves the rest from earlier draws.
constexpr int FirstVertexDataSize = 1200;
extern uint8_t FirstVertexData[FirstVertexDataSize];

// The first vertex's first element decoded to floats, and its value when the matched texture
// last changed.
extern float FirstVertexPos[4];
extern float FirstTexVertexPos[4];

// The preset a draw asked for, held by value: the record it came from (a shader's record, a
// defined texture, a point) may be destroyed before the next Present applies it. Each request
// overwrites the last; the per-frame work applies it and clears Pending.
struct DrawPresetRequest {
    bool Pending = false;
    PresetRecord Preset;
};
extern DrawPresetRequest RequestedDrawPreset;

// Position of the entry whose key equals value in a list sorted ascending by that key
// (unsigned), by bisection; -1 when there is none. Serves the defined textures (by Crc) and
// the points of a vertex rule (by Value).
template <class Entry>
int32_t FindSorted(const std::vector<Entry*>& list, uint32_t Entry::*key, uint32_t value) {
    if (list.empty() || value < list.front()->*key || value > list.back()->*key) return -1;
    size_t lo = 0, hi = list.size();
    while (lo < hi) {
        size_t m = lo + (hi - lo) / 2;
        uint32_t at = list[m]->*key;
        if (value == at) return static_cast<int32_t>(m);
        if (value > at) lo = m + 1;
        else hi = m;
    }
    return -1;
}

// Step 13 of the vertex pass: the record's own preset request; then, when CheckTexCRC is set,
// the texture at DefStage is looked up in the record's DefinedTextures and the rule list
// that this chooses (the matched texture's, else the record's) is tried on the first vertex
// of the draw. vertexOffset is the byte offset at which the vertex buffers are read;
// vertexData is the game's vertex pointer of a UP draw, NULL otherwise, of which no more than
// vertexDataSize bytes are read. Fills pass.
void CheckVertexTextureAndRules(IDirect3DDevice9* device, ShaderOverrideRecord& record, DrawPassState& pass,
                                uint32_t vertexOffset, const void* vertexData, uint32_t vertexDataSize);

// Step 14 of the vertex pass: while FirstVertexPosReg is set and the pass reads the vertex,
// the first vertex's first element goes to FirstVertexPosReg; when the matched texture
// changed, its position is kept for FirstTexVertexPosReg and four registers from
// GetMatrixTexFromReg are fetched into FetchedTexMatrix.
void WriteFirstVertexPosition(IDirect3DDevice9* device, ShaderOverrideRecord& record, const DrawPassState& pass);

// Step 10 of the pixel pass: with CheckTexCRC set and a wrapped texture at DefStage, the
// texture gets its CRC (when not yet computed) and the pass's defined flag is cleared. The
// pixel record's defined textures are not searched.
void CheckPixelTexture(IDirect3DDevice9* device, ShaderOverrideRecord& record, DrawPassState& pass);
