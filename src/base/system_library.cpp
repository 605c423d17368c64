#include "base/system_library.h"

#include <cstdio>

HMODULE LoadSystemLibrary(const char* name) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    char path[MAX_PATH + 32];
    int written = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
    if (written < 0 || written >= static_cast<int>(sizeof path)) return nullptr;
    return LoadLibraryA(path);
}
