#include "settings/settings_file.h"

#include <cstdio>

bool LoadSettingsFile(SettingsReader& reader, const char* path) {
    if (!path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    SI_Error result = reader.LoadFile(file);
    std::fclose(file);
    return result == SI_OK;
}
