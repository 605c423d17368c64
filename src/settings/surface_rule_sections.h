#pragma once
#include "settings/settings_file.h"

// Reads the surface creation mode rules; atReset selects the lists read at a device reset.
void LoadSurfaceModeRules(const SettingsReader& reader, bool atReset);
