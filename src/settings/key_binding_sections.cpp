/*
 * Builds the key bindings from the settings file: a General list of ids leads to KEY sections, and
 * the Presets list in each leads to PRES sections. A binding is filled completely before it enters
 * PresetsKeysList. That list and the binding's Presets hold raw pointers, so a smart pointer owns
 * each record until push_back, which can throw, has succeeded.
 */
#include "settings/key_binding_sections.h"

#include <memory>
#include <string>
#include <vector>

#include "records/key_binding_record.h"
#include "records/preset_record.h"
#include "settings/general.h"
#include "settings/preset_sections.h"
#include "settings/section_names.h"
#include "settings/values.h"

namespace {
// Both the fallback for a missing Key and a value the file may give; either way the section makes
// no binding.
constexpr int32_t NoKey = -1;

// SimpleIni gives -1 for an absent section; an empty one has size 0 and counts as existing.
bool SectionExists(const SettingsReader& reader, const std::string& name) {
    return reader.GetSectionSize(name.c_str()) != -1;
}

void ReadBindingPresets(const SettingsReader& reader, const char* section, KeyBinding& binding) {
    std::vector<uint32_t> ids;
    ParseHexIdList(ReadText(reader, section, "Presets"), ids);
    for (uint32_t id : ids) {
        // Id 1A is looked up as PRES1A; an id without a section is left out, not added as a blank
        // preset.
        if (!SectionExists(reader, HexSectionName("PRES", id))) continue;
        // A record of the binding's own, even when another binding names the same section.
        auto preset = std::make_unique<PresetRecord>();
        ReadPresetSection(reader, *preset, id);
        binding.Presets.push_back(preset.get());
        preset.release();
    }
}
}  // namespace

void ReadKeyBindings(const SettingsReader& reader) {
    std::vector<uint32_t> ids;
    ParseHexIdList(ReadText(reader, GeneralSection, "PresetsKeysList"), ids);
    for (uint32_t id : ids) {
        const std::string name = HexSectionName("KEY", id);
        if (!SectionExists(reader, name)) continue;
        const char* section = name.c_str();
        int32_t key = ReadLong(reader, section, "Key", NoKey);
        if (key == NoKey) continue;
        // Out of memory in a later step, the presets read so far go with the binding.
        std::unique_ptr<KeyBinding, KeyBindingDeleter> binding(new KeyBinding());
        binding->Key = key;
        binding->Type = ReadLong(reader, section, "Type", 0);
        binding->Delay = ReadLong(reader, section, "Delay", 0);
        ReadBindingPresets(reader, section, *binding);
        PresetsKeysList.push_back(binding.get());
        binding.release();
    }
}
