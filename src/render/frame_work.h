#pragma once
#include <d3d9.h>

// The per-frame work, run on the real device before Present and PresentEx (fromEndScene
// false) and before EndScene (fromEndScene true: then it does nothing unless UseEndScene is set).
void OnFrame(IDirect3DDevice9* device, bool fromEndScene);

// Test seam: when set, called with OnFrame's arguments each time the per-frame work runs.
extern void (*FrameWorkObserver)(IDirect3DDevice9* device, bool fromEndScene);
