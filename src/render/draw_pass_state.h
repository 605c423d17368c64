#pragma once
#include <cstdint>

#include "records/rule_records.h"

// The state one pass of the per-draw work carries from the texture and vertex rules to the
// constant steps; lives for one draw only.
struct DrawPassState {
    bool Defined = true;                        // the bound texture (or vertex) was recognised
    bool VertexRead = false;                    // the first vertex's position goes to the shader
    DefinedTexture* MatchedTexture = nullptr;   // the defined texture matched in this draw
    int32_t MatchedPosition = 0;                // its position in the record's list
    int32_t MatchedIndex = -1;                  // its Index
    int32_t VertexSize = 0;                     // bytes of the first vertex that were read
    int32_t FirstElementType = -1;              // D3DDECLTYPE of the declaration's element 0
    const uint8_t* FirstVertex = nullptr;       // the first vertex's bytes (VertexSize of them)
};
