#include "records/key_binding_record.h"

#include "records/preset_record.h"

std::vector<KeyBinding*> PresetsKeysList;

void FreeKeyBindings() {
    for (KeyBinding* binding : PresetsKeysList) {
        for (PresetRecord* preset : binding->Presets) delete preset;
        delete binding;
    }
    PresetsKeysList.clear();
}
