#pragma once
#include "settings/settings_file.h"

// Reads the key binding sections into PresetsKeysList.
void ReadKeyBindings(const SettingsReader& reader);
