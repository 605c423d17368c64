#include "records/key_binding_record.h"

std::vector<KeyBinding*> PresetsKeysList;
