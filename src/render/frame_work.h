#pragma once
#include <d3d9.h>

#include "records/preset_record.h"

// The state from before a per-draw preset was applied, put back when no draw asks for it.
extern PresetRecord SavedDrawPreset;

// The per-frame work, run on the real device before Present and PresentEx (fromEndScene
// false) and before EndScene (fromEndScene true: then it does nothing unless UseEndScene is set).
void OnFrame(IDirect3DDevice9* device, bool fromEndScene);

// Test seam: when set, called with OnFrame's arguments each time the per-frame work runs.
extern void (*FrameWorkObserver)(IDirect3DDevice9* device, bool fromEndScene);
