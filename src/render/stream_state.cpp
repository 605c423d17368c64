/*
 * Defines the shared stream and FVF values, zero or null at start.
 */
#include "render/stream_state.h"

uint32_t StreamOffset = 0;
IDirect3DVertexBuffer9* StreamVertexBuffer = nullptr;
DWORD LastSetFVF = 0;
