#include "render/draw_work.h"

void (*DrawWorkObserver)(IDirect3DDevice9* device, uint32_t firstVertexOffset,
                         const void* vertexData) = nullptr;
