#include "render/key_binding_work.h"

#include <cstring>

#include "base/frame_clock.h"
#include "base/key_state.h"
#include "records/preset_record.h"
#include "render/frame_work.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"

namespace {
enum BindingType : int32_t { ApplyFirst = 0, Cycle = 1, Hold = 2 };

bool KeyDown(int32_t key, const DIMOUSESTATE2& mouse) {
    if (key >= MouseButtonKeyFirst && key < MouseButtonKeyFirst + MouseButtonCount) {
        return (mouse.rgbButtons[key - MouseButtonKeyFirst] & 0x80) != 0;
    }
    // Down now, or pressed since the previous query.
    return KeyState(key) != 0;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The preset that a firing of binding applies, or null for a type that applies none.
PresetRecord* ChoosePreset(KeyBinding& binding) {
    switch (binding.Type) {
    case ApplyFirst:
        return binding.Presets[0];
    case Cycle: {
        if (binding.CycleIndex >= binding.Presets.size()) binding.CycleIndex = 0;
        PresetRecord* preset = binding.Presets[binding.CycleIndex];
        if (++binding.CycleIndex >= binding.Presets.size()) binding.CycleIndex = 0;
        return preset;
    }
    case Hold: {
        PresetRecord* preset = binding.Presets[0];
        // What the stereo state's last changed poll stored: the values to go back to.
        if (CurrentStereoState) {
            preset->HoldConvergence = CurrentStereoState->Convergence;
            preset->HoldSeparation = CurrentStereoState->Separation;
        }
        return preset;
    }
    default:
        return nullptr;
    }
}

void ApplyAsCurrent(IDirect3DDevice9* device, PresetRecord& preset) {
    ApplyPresetAndRefresh(device, preset);
    CurrentPreset = &preset;
}

void Fire(IDirect3DDevice9* device, KeyBinding& binding) {
    binding.PressTime = 0;
    if (PresetRecord* preset = ChoosePreset(binding)) ApplyAsCurrent(device, *preset);
    binding.Pressed = true;
}

// A hold binding's key went up: its second preset, or with only one the separation and
// convergence held at the press (its constants stay in force).
void ReleaseHold(IDirect3DDevice9* device, KeyBinding& binding) {
    if (binding.Presets.size() >= 2) {
        ApplyAsCurrent(device, *binding.Presets[1]);
        return;
    }
    const PresetRecord& held = *binding.Presets[0];
    if (!StereoParamTexture || !held.UseSepSettings) return;
    // Given back as a preset of its own, so that the default preset follows it too and a
    // Reset does not bring the held preset's values back.
    PresetRecord restore;
    for (uint32_t& value : restore.Const) value = PresetValueUnset;
    restore.UseSepSettings = true;
    restore.Separation = Bits(held.HoldSeparation);
    restore.Convergence = Bits(held.HoldConvergence);
    ApplyPresetAndRefresh(device, restore);
}
}  // namespace

void RunKeyBinding(IDirect3DDevice9* device, KeyBinding& binding, const DIMOUSESTATE2& mouse, uint32_t now) {
    if (binding.Presets.empty()) return;
    if (!KeyDown(binding.Key, mouse)) {
        if (!binding.Pressed) return;
        if (binding.Type == Hold) ReleaseHold(device, binding);
        binding.Pressed = false;
        return;  // a delay that started keeps running while the key is up
    }
    if (binding.Pressed) return;
    if (binding.Delay == 0) {
        Fire(device, binding);
    } else if (binding.PressTime == 0) {
        // 0 means no delay runs: a press at the clock's 0 starts it a millisecond later.
        binding.PressTime = now != 0 ? now : 1;
    } else if (MillisecondsSince(binding.PressTime, now) > static_cast<uint32_t>(binding.Delay)) {
        Fire(device, binding);
    }
}
