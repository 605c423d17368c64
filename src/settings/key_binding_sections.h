#pragma once
#include "settings/settings_file.h"

// Appends to PresetsKeysList one binding for each id of the General key PresetsKeysList whose
// section "KEY<id>" exists and names a Key other than -1, each with its own record of every
// preset its Presets list names whose section "PRES<id>" exists.
void ReadKeyBindings(const SettingsReader& reader);
