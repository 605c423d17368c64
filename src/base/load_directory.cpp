#include "base/load_directory.h"

#include <windows.h>

#include <cstdio>

bool GetCurDirAtLoad = false;
char LoadDirectory[LoadPathSize] = "";
char PathBuffer[LoadPathSize] = "";

namespace {
bool loadDirectoryFits = true;
}

void RememberLoadDirectory() {
    if (!GetCurDirAtLoad) return;
    DWORD length = GetCurrentDirectoryA(LoadPathSize, LoadDirectory);
    loadDirectoryFits = length > 0 && length < static_cast<DWORD>(LoadPathSize);
    if (!loadDirectoryFits) LoadDirectory[0] = '\0';
}

const char* LoadDirPath(const char* name) {
    if (!GetCurDirAtLoad) return name;
    if (!loadDirectoryFits) return nullptr;
    int length = std::snprintf(PathBuffer, sizeof PathBuffer, "%s\\%s", LoadDirectory, name);
    if (length < 0 || length >= LoadPathSize) return nullptr;
    return PathBuffer;
}
