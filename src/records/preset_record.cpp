/*
 * The values move as raw bit patterns, so PresetValueUnset, a NaN when read as float, arrives
 * unaltered.
 */
#include "records/preset_record.h"

#include <cstring>

void CopyPresetValues(PresetRecord& dest, const PresetRecord& source) {
    dest.Id = source.Id;
    std::memcpy(dest.Const, source.Const, sizeof dest.Const);
    dest.UseSepSettings = source.UseSepSettings;
    dest.Convergence = source.Convergence;
    dest.Separation = source.Separation;
}
