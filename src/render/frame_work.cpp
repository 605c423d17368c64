#include "render/frame_work.h"

#include "base/frame_clock.h"
#include "base/key_state.h"
#include "records/device_resource_state.h"
#include "records/key_binding_record.h"
#include "render/draw_constants.h"
#include "render/draw_rules.h"
#include "render/key_binding_work.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"

bool DrawPresetActive = false;
uint32_t ActiveDrawPresetId = 0;
PresetRecord SavedDrawPreset;
IntervalTimer StereoPollTime;
IntervalTimer StereoTextureTime;

void (*FrameWorkObserver)(IDirect3DDevice9* device, bool fromEndScene) = nullptr;

namespace {
void PollStereoActivity() {
    uint8_t isOn = 0;
    StereoActivated = CurrentStereoState &&
                      NvAPI_Stereo_IsActivated(CurrentStereoState->Handle, &isOn) == NvStatusOk && isOn != 0;
}

// Applies the preset that this frame's draws asked for, or gives back what was in force
// before a per-draw preset when none asked. Moving from one per-draw preset straight to
// another keeps the state saved before the first, so that the end of both returns to it.
void RunDrawPreset(IDirect3DDevice9* device) {
    if (RequestedDrawPreset.Pending) {
        const PresetRecord& requested = RequestedDrawPreset.Preset;
        if (!DrawPresetActive || ActiveDrawPresetId != requested.Id) {
            if (!DrawPresetActive) CapturePreset(SavedDrawPreset);
            ApplyPresetAndRefresh(device, requested);
            DrawPresetActive = true;
            ActiveDrawPresetId = requested.Id;
        }
    } else if (DrawPresetActive) {
        ApplyPreset(SavedDrawPreset);
        if (StereoParamTexture) RefreshStereoParamTexture(device);
        DrawPresetActive = false;
    }
    RequestedDrawPreset.Pending = false;
}

float Clamp(float value, float high) {
    if (value < 0.0f) return 0.0f;
    return value > high ? high : value;
}

// This frame's mouse state, with MousePos moved by it; all zero (no movement, every button
// up) without a device or when it cannot be read.
DIMOUSESTATE2 ReadMouse() {
    DIMOUSESTATE2 state = {};
    if (!MouseDevice) return state;
    if (!ReadMouseState(MouseDevice, state)) return DIMOUSESTATE2{};
    MousePos[0] = Clamp(MousePos[0] + static_cast<float>(state.lX), static_cast<float>(ScreenWidth));
    MousePos[1] = Clamp(MousePos[1] + static_cast<float>(state.lY), static_cast<float>(ScreenHeight));
    return state;
}
}  // namespace

void ApplyPresetAndRefresh(IDirect3DDevice9* device, const PresetRecord& preset) {
    ApplyPreset(preset);
    if (StereoParamTexture && preset.UseSepSettings) RefreshStereoParamTexture(device);
}

void OnFrame(IDirect3DDevice9* device, bool fromEndScene) {
    if (fromEndScene && !UseEndScene) return;
    MatricesPending = true;
    if (FrameWorkObserver) FrameWorkObserver(device, fromEndScene);

    const uint32_t now = FrameClock();
    if (IntervalElapsed(StereoPollTime, now, StereoPollPeriod)) PollStereoActivity();
    if (IntervalElapsed(StereoTextureTime, now, StereoTexturePeriod) && StereoParamTexture) {
        RefreshStereoParamTexture(device);
    }
    if (!fromEndScene) RunDrawPreset(device);
    if (KeyState(SaveSettingsKey) != 0 && CurrentPreset) SaveCurrentPreset();
    const DIMOUSESTATE2 mouse = ReadMouse();
    for (KeyBinding* binding : PresetsKeysList) RunKeyBinding(device, *binding, mouse, now);
}
