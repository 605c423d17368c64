#pragma once
#include <cstdint>

// Bit pattern that marks a preset value as not set: applying the preset leaves it alone.
constexpr uint32_t PresetValueUnset = 0xFFFFFFFFu;
constexpr int PresetConstCount = 8;

// A bundle of shader constants, separation and convergence that can be switched at run time.
// Const, Convergence and Separation hold float32 bit patterns (separation in percent).
struct PresetRecord {
    uint32_t Id = 0;  // the X of its settings section "PRES%X"
    float HoldConvergence = 0.0f;
    float HoldSeparation = 0.0f;
    uint32_t Const[PresetConstCount] = {};  // Const1 to Const8
    bool UseSepSettings = false;  // apply Separation and Convergence through the driver
    bool SaveSepSettings = false;  // the save key may write the driver's values into its section
    uint32_t Convergence = 0;
    uint32_t Separation = 0;
    bool UseByDef = false;  // applied at device creation
};

// Copies the value fields (Id, the constants, UseSepSettings, Convergence, Separation) of
// source into dest; the hold values, SaveSepSettings and UseByDef of dest stay.
void CopyPresetValues(PresetRecord& dest, const PresetRecord& source);
