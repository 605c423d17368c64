/*
 * Rebuilds the settings state from the settings file and the shader override files. LoadSettings
 * first drops what an earlier load may have left, then reads the general sections, then turns
 * override files into templates, and last reads the shader section of each template. The order
 * matters: the enumeration is handed defaults such as DefVSSampler as they stand after the general
 * keys, and a section can be read only into a template that exists.
 */
#include "core/load_settings.h"

#include <cstdio>
#include <cstring>

#include "base/crc32.h"
#include "base/load_directory.h"
#include "core/library_entry.h"
#include "records/override_records.h"
#include "records/rule_records.h"
#include "render/frame_work.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "settings/key_binding_sections.h"
#include "settings/override_file_scan.h"
#include "settings/preset_sections.h"
#include "settings/settings_file.h"
#include "settings/shader_sections.h"
#include "settings/surface_rule_sections.h"
#include "stereo/presets.h"
#include "stereo/stereo_driver.h"

namespace {
// The driver's default stereo profile from GameProfile; "None" names no profile at all.
void SetDefaultStereoProfile() {
    // With no GameProfile the driver is not called and keeps its default profile. The comparison
    // ignores case, so "none" works like "None".
    if (GameProfile.empty()) return;
    NvAPI_Stereo_SetDefaultProfile(_stricmp(GameProfile.c_str(), "None") == 0 ? "" : GameProfile.c_str());
}

// In SavedDrawPreset the constants, convergence and separation all become unset. DefaultPreset
// differs: its constants become real zeros and its convergence is unset. Const holds float bits in
// uint32_t values, which is why integer 0 stands for 0.0.
void ResetPresetRecords() {
    for (uint32_t& value : SavedDrawPreset.Const) value = PresetValueUnset;
    SavedDrawPreset.Convergence = PresetValueUnset;
    SavedDrawPreset.Separation = PresetValueUnset;
    SavedDrawPreset.UseSepSettings = false;
    for (uint32_t& value : DefaultPreset.Const) value = 0;  // the bits of 0.0
    DefaultPreset.Convergence = PresetValueUnset;
}

void DestroyBuiltInTemplates() {
    // Walks the addresses of the three pointers so that each can be cleared after its delete. On a
    // first load they are still null and the delete does nothing.
    for (ShaderOverrideRecord** builtIn : {&AutoVSTemplate, &AutoPSTemplate, &DAutoPSTemplate}) {
        delete *builtIn;
        *builtIn = nullptr;
    }
}

// With GetCurDirAtLoad the folder current at load, else the current folder of this moment.
const char* OverridePattern(const char* loadDirPattern, const char* relativePattern) {
    return GetCurDirAtLoad ? LoadDirPath(loadDirPattern) : relativePattern;
}

void ReadTemplateSections(const SettingsReader& reader, const TemplateList& templates,
                          ShaderKind kind) {
    for (ShaderOverrideRecord* record : templates) ReadShaderSection(reader, *record, kind);
}

// A built-in template that is null is skipped, and its section is then not read.
void ReadBuiltInSection(const SettingsReader& reader, ShaderOverrideRecord* record, ShaderKind kind) {
    if (record) ReadShaderSection(reader, *record, kind);
}

// Sections of older versions, still accepted in the file; they change nothing.
void AcceptOldSections(const SettingsReader& reader) {
    // The longest name, "Adjustor8", needs 10 bytes with its terminator, so 16 are enough.
    char name[16];
    for (int i = 1; i <= 9; ++i) {
        std::snprintf(name, sizeof name, "Preset%d", i);
        (void)reader.GetSectionSize(name);
    }
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(name, sizeof name, "Adjustor%d", i);
        (void)reader.GetSectionSize(name);
    }
}
}  // namespace

void LoadSettings() {
    // Only empties the lists of live records; the records themselves are not deleted by this.
    ClearLiveRecords(VertexShaderRecords);
    ClearLiveRecords(PixelShaderRecords);
    // DllInstance must be set by now; AttachProcess does that when the library is loaded.
    CreateDirectInputObject(DllInstance);
    ResetPresetRecords();
    FreeGroupRecords();
    DestroyTemplates(VertexShaderTemplates);
    DestroyTemplates(PixelShaderTemplates);
    DestroyBuiltInTemplates();
    // NvAPI has to be initialised before SetDefaultStereoProfile makes its driver call below.
    NvAPI_Initialize();
    BuildCrc32Table(Crc32Table);

    SettingsReader reader;
    // The path comes from the load directory, whereas the entry keys were read from the current
    // folder at process attach.
    if (LoadSettingsFile(reader, LoadDirPath(SettingsFileName))) {
        ReadGameProfile(reader);
        // Uses GameProfile, so it has to follow ReadGameProfile.
        SetDefaultStereoProfile();
        ReadDefaultGroup(reader);
        ReadGeneralKeys(reader);
        ReadKeyBindings(reader);
        LoadSurfaceModeRules(reader, false);
    }

    // Without a file the reader holds no sections: every override file still becomes a
    // template, with the defaults.
    EnumerateOverrideFiles(OverridePattern(VertexOverridePattern, VertexOverrideRelativePattern),
                           VertexShaderTemplates, DefVSSampler, DefVSViewSizeConst);
    EnumerateOverrideFiles(OverridePattern(PixelOverridePattern, PixelOverrideRelativePattern),
                           PixelShaderTemplates, DefPSSampler, DefPSViewSizeConst);

    // The built-in templates stay outside the template lists, which delete their own records.
    // ReadTemplateSections therefore does not reach them and each gets its own ReadBuiltInSection
    // call.
    AutoVSTemplate = MakeBuiltInTemplate("AUTO", "00000000");
    ReadTemplateSections(reader, VertexShaderTemplates, ShaderKind::Vertex);
    ReadBuiltInSection(reader, AutoVSTemplate, ShaderKind::Vertex);

    AutoPSTemplate = MakeBuiltInTemplate("AUTO", "00000000");
    DAutoPSTemplate = MakeBuiltInTemplate("DAUTO", "FFFFFFFF");
    ReadTemplateSections(reader, PixelShaderTemplates, ShaderKind::Pixel);
    ReadBuiltInSection(reader, AutoPSTemplate, ShaderKind::Pixel);
    ReadBuiltInSection(reader, DAutoPSTemplate, ShaderKind::Pixel);

    AcceptOldSections(reader);
}
