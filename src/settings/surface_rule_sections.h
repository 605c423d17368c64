#pragma once
#include <vector>

#include "records/surface_mode_rule.h"
#include "settings/settings_file.h"

// Rebuilds the three surface rule lists from a loaded file, with fresh match counts. At a
// device reset (atReset) a Reset name list that yields at least one rule replaces the normal
// list of its kind.
void LoadSurfaceModeRules(const SettingsReader& reader, bool atReset);

// Appends one new rule per item of a name list (the empty item included) to list.
void ParseSurfaceRuleNames(std::vector<SurfaceModeRule>& list, const char* text);

// Fills rule from the section prefix + its Name; a missing section or key gives the default.
void ReadSurfaceModeRule(const char* prefix, const SettingsReader& reader, SurfaceModeRule& rule);
