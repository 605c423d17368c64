#include "render/frame_work.h"

#include "render/draw_constants.h"
#include "settings/general.h"

PresetRecord SavedDrawPreset;

void (*FrameWorkObserver)(IDirect3DDevice9* device, bool fromEndScene) = nullptr;

void OnFrame(IDirect3DDevice9* device, bool fromEndScene) {
    if (fromEndScene && !UseEndScene) return;
    MatricesPending = true;
    if (FrameWorkObserver) FrameWorkObserver(device, fromEndScene);
}
