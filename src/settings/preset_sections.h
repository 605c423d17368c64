#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/preset_record.h"
#include "records/rule_records.h"
#include "settings/settings_file.h"

// Readers of the preset (PRES<id>), point (PT<value>) and group (GP<id>) sections.

// Fills preset from the section "PRES" and id in upper-case hexadecimal without leading zeros;
// leaves it exactly as it was when the file has no such section.
void ReadPresetSection(const SettingsReader& reader, PresetRecord& preset, uint32_t id);

// The key PresIndex of section (-1 when absent); the preset section it names, when there is
// one, read into preset.
int32_t ReadPresIndex(const SettingsReader& reader, const char* section, PresetRecord& preset);

// A new point for value, its group entry number ordinal of rule.Groups (DefaultGroup beyond
// its end), filled from the section "PT" and value in eight upper-case hexadecimal digits.
PointRecord* ReadPointSection(uint32_t value, const SettingsReader& reader, VBRule& rule, size_t ordinal);

// Adds the points of a PointsList text to rule.Points (ascending by Value, no duplicates).
void ParsePointsList(VBRule& rule, const SettingsReader& reader, const char* text);

// Appends the groups of a GroupsList text to groups, making and reading each group that
// GroupRecordList does not hold yet (and adding it there).
void ParseGroupsList(const SettingsReader& reader, std::vector<GroupRecord*>& groups, const char* text);

// Fills group from the group section named section (the keys of GP<id> and GPDEF).
void ReadGroupSection(const SettingsReader& reader, GroupRecord& group, const char* section);

// DefaultGroup: Id 0xFF, then the section GPDEF.
void ReadDefaultGroup(const SettingsReader& reader);
