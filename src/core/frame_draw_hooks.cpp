#include "core/frame_draw_hooks.h"

#include "render/draw_constants.h"
#include "render/frame_work.h"

void BeginFrameAtPresent(IDirect3DDevice9* device) {
    for (int i = 0; i < FetchedConstCount; ++i) {
        if (!FetchedConstReset[i]) continue;
        for (float& component : FetchedConsts[i]) component = 0.0f;
    }
    OnFrame(device, false);
}
