#include "settings/surface_rule_sections.h"

// The surface rule sections are not read yet: every surface keeps the default modes.
void LoadSurfaceModeRules(const SettingsReader&, bool) {}
