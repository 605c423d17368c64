#include "settings/settings_file.h"

#include <cstdio>

#include "base/no_throw.h"

bool LoadSettingsFile(SettingsReader& reader, const char* path) {
    if (!path) return false;
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    // SimpleIni's load skips a UTF-8 byte-order mark that an editor put at the start, so the
    // first section is not lost; the rest is taken as the 8-bit text it is.
    // Out of memory on a huge file counts as a file that does not load.
    SI_Error result = SI_NOMEM;
    RunWithoutThrowing([&] { result = reader.LoadFile(file); });
    std::fclose(file);
    return result == SI_OK;
}
