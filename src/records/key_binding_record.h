#pragma once
#include <cstdint>
#include <vector>

struct PresetRecord;

// One hot key (or mouse button: 500 to 507 name buttons 0 to 7) and the presets it works on.
struct KeyBinding {
    int32_t Key = 0;
    std::vector<PresetRecord*> Presets;  // the binding's own records, one per preset section
    int32_t Type = 0;         // 0 apply the first, 1 cycle, 2 hold while down; others only latch
    bool Pressed = false;     // fired, and the key not seen up since
    uint32_t CycleIndex = 0;  // the preset the next firing of a cycling binding applies
    int32_t Delay = 0;        // milliseconds between the start of a delay and the firing
    uint32_t PressTime = 0;   // timeGetTime at the start of the delay; 0 when none runs
};

// Every binding in the order the settings file gives; owned for the life of the process.
extern std::vector<KeyBinding*> PresetsKeysList;

// Deletes a binding with its presets; nothing for NULL.
void DeleteKeyBinding(KeyBinding* binding);

// A binding owned while it is being built, its presets with it.
struct KeyBindingDeleter {
    void operator()(KeyBinding* binding) const { DeleteKeyBinding(binding); }
};

// Deletes every binding of PresetsKeysList with its presets and empties the list.
void FreeKeyBindings();
