#pragma once
#include <d3d9.h>

#include <cstdint>

#include "base/frame_clock.h"
#include "records/preset_record.h"

// The preset the draws of a frame asked for (RequestedDrawPreset, render/draw_rules.h) is
// applied at Present; this is whether a per-draw preset is in force, and its Id: all that is
// needed of it once applied, as the request it came from is gone by then.
extern bool DrawPresetActive;
extern uint32_t ActiveDrawPresetId;

// The state from before a per-draw preset was applied, put back when no draw asks for it.
extern PresetRecord SavedDrawPreset;

// The two-second poll of the driver's stereo activity and the one-second refresh of the
// stereo parameter texture; both are due at the first frame.
constexpr uint32_t StereoPollPeriod = 2000;
constexpr uint32_t StereoTexturePeriod = 1000;
extern IntervalTimer StereoPollTime;
extern IntervalTimer StereoTextureTime;

// The per-frame work, run on the real device before Present and PresentEx (fromEndScene
// false) and before EndScene (fromEndScene true: then it does nothing unless UseEndScene is set).
void OnFrame(IDirect3DDevice9* device, bool fromEndScene);

// ApplyPreset, then the stereo parameter texture brought up to date when the preset may have
// changed separation or convergence.
void ApplyPresetAndRefresh(IDirect3DDevice9* device, const PresetRecord& preset);

// Test seam: when set, called with OnFrame's arguments each time the per-frame work runs.
extern void (*FrameWorkObserver)(IDirect3DDevice9* device, bool fromEndScene);
