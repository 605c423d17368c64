#include "settings/key_binding_sections.h"

// The key binding sections are not read yet: the settings load has no hot keys.
void ReadKeyBindings(const SettingsReader&) {}
