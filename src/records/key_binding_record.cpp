/*
 * Frees key bindings with the presets they own; the delete needs the full PresetRecord type
 * included here.
 */
#include "records/key_binding_record.h"

#include "records/preset_record.h"

std::vector<KeyBinding*> PresetsKeysList;

void DeleteKeyBinding(KeyBinding* binding) {
    if (!binding) return;
    for (PresetRecord* preset : binding->Presets) delete preset;
    delete binding;
}

void FreeKeyBindings() {
    for (KeyBinding* binding : PresetsKeysList) DeleteKeyBinding(binding);
    PresetsKeysList.clear();
}
