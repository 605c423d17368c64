#include <windows.h>

#include <cstdio>

#include "base/load_directory.h"
#include "base/no_throw.h"
#include "settings/section_names.h"
#include "settings/settings_file.h"
#include "stereo/presets.h"
#include "stereo/stereo_state.h"

namespace {
// Writes reader to a new file next to path and only then puts it in place of the old one, so
// that a failed write never leaves a cut or empty settings file behind.
void ReplaceSettingsFile(const SettingsReader& reader, const char* path) {
    char temporary[LoadPathSize + 8];
    int length = std::snprintf(temporary, sizeof temporary, "%s.tmp", path);
    if (length < 0 || length >= static_cast<int>(sizeof temporary)) return;
    FILE* file = std::fopen(temporary, "wb");
    if (!file) return;
    bool written = false;
    // A file that began with a UTF-8 byte-order mark (the load skipped it and took the text as
    // UTF-8) begins with one again; a file without one gains none.
    RunWithoutThrowing([&] { written = reader.SaveFile(file, reader.IsUnicode()) == SI_OK; });
    written = !std::ferror(file) && written;
    written = std::fclose(file) == 0 && written;
    if (!written || !MoveFileExA(temporary, path, MOVEFILE_REPLACE_EXISTING)) DeleteFileA(temporary);
}

void SetHex32(SettingsReader& reader, const char* section, const char* key, uint32_t bits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned>(bits));
    reader.SetValue(section, key, text);
}
}  // namespace

void SaveCurrentPreset() {
    if (!CurrentStereoState || !CurrentPreset) return;
    // Runs from the per-frame work: out of memory, the save is given up and the file stays.
    RunWithoutThrowing([] {
        const char* path = LoadDirPath(SettingsFileName);
        SettingsReader reader;
        if (!LoadSettingsFile(reader, path)) return;
        PresetRecord& preset = *CurrentPreset;
        if (preset.SaveSepSettings) {
            ReadDriverSeparation(CurrentStereoState->Handle, preset.Separation, preset.Convergence);
            std::string section = HexSectionName("PRES", preset.Id);
            if (preset.Convergence != PresetValueUnset)
                SetHex32(reader, section.c_str(), "Convergence", preset.Convergence);
            if (preset.Separation != PresetValueUnset)
                SetHex32(reader, section.c_str(), "Separation", preset.Separation);
            reader.SetBoolValue(section.c_str(), "UseSepSettings", true);
            // The next application of this preset sends the saved values to the driver.
            preset.UseSepSettings = true;
        }
        ReplaceSettingsFile(reader, path);
    });
}
