/*
 * Defines the shared list of key bindings, which starts out empty.
 */
#include "render/key_bindings.h"

std::vector<KeyBinding*> PresetsKeysList;
