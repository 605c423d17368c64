#pragma once
#include <cstdint>

#include "records/preset_record.h"
#include "stereo/stereo_driver.h"

// The two float4 vectors of preset constants (Const1..4, Const5..8) applied so far.
extern float PresetConsts[PresetConstCount];
// The state to re-establish after a device reset: follows every application of other presets.
extern PresetRecord DefaultPreset;
// The preset that a key binding applied last (null until then); the save key works on it.
extern PresetRecord* CurrentPreset;

// Reads the driver's separation and convergence as bit patterns; a failed read leaves its field.
void ReadDriverSeparation(StereoHandle handle, uint32_t& separation, uint32_t& convergence);

// Fills the constants from PresetConsts and separation and convergence from the driver (a
// failed read leaves its field), and marks the preset to use them.
void CapturePreset(PresetRecord& preset);

// Makes the preset's set values current: constants into PresetConsts, separation and
// convergence to the driver when UseSepSettings is set; each also into DefaultPreset unless
// preset is DefaultPreset itself.
void ApplyPreset(const PresetRecord& preset);

// Writes the driver's separation and convergence into the settings-file section of
// CurrentPreset when it asks for that (SaveSepSettings), then writes the file back.
void SaveCurrentPreset();
