#pragma once
#include <d3d9.h>

#include <cstdint>

// What the last SetStreamSource and SetFVF on any device wrapper gave, for the draw work.
// No reference is held on the buffer.
extern uint32_t StreamOffset;
extern IDirect3DVertexBuffer9* StreamVertexBuffer;
extern DWORD LastSetFVF;  // only a FakeDevice records it
