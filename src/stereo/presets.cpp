#include "stereo/presets.h"

#include <cstring>

#include "stereo/stereo_state.h"

float PresetConsts[PresetConstCount] = {};
// Constants 0.0, convergence not set: what the settings load leaves before any device exists.
PresetRecord DefaultPreset = {0, 0.0f, 0.0f, {}, false, false, PresetValueUnset};
PresetRecord* CurrentPreset = nullptr;

namespace {
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
}  // namespace

void ReadDriverSeparation(StereoHandle handle, uint32_t& separation, uint32_t& convergence) {
    float value = 0.0f;
    if (NvAPI_Stereo_GetSeparation(handle, &value) == NvStatusOk) separation = Bits(value);
    if (NvAPI_Stereo_GetConvergence(handle, &value) == NvStatusOk) convergence = Bits(value);
}

void CapturePreset(PresetRecord& preset) {
    // Copied as bytes, never through a float register, so every pattern survives bit for bit.
    std::memcpy(preset.Const, PresetConsts, sizeof preset.Const);
    // Without a device there is no handle to ask with: the reads count as failed.
    if (CurrentStereoState) {
        ReadDriverSeparation(CurrentStereoState->Handle, preset.Separation, preset.Convergence);
    }
    preset.UseSepSettings = true;
}

void ApplyPreset(const PresetRecord& preset) {
    const bool isDefault = &preset == &DefaultPreset;
    for (int i = 0; i < PresetConstCount; ++i) {
        if (preset.Const[i] == PresetValueUnset) continue;
        std::memcpy(&PresetConsts[i], &preset.Const[i], sizeof PresetConsts[i]);
        if (!isDefault) DefaultPreset.Const[i] = preset.Const[i];
    }
    if (!CurrentStereoState || !preset.UseSepSettings) return;
    StereoHandle handle = CurrentStereoState->Handle;
    if (preset.Separation != PresetValueUnset) {
        if (!isDefault) DefaultPreset.Separation = preset.Separation;
        NvAPI_Stereo_SetSeparation(handle, FromBits(preset.Separation));
    }
    if (preset.Convergence != PresetValueUnset) {
        if (!isDefault) DefaultPreset.Convergence = preset.Convergence;
        NvAPI_Stereo_SetConvergence(handle, FromBits(preset.Convergence));
    }
}
