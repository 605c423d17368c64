#include "base/system_library.h"

#include <cstdio>
#include <cstring>

namespace {
// name in folder, by its full path; NULL when the path does not fit, so that a cut path is
// never loaded.
HMODULE LoadFromFolder(const char* folder, const char* name) {
    char path[MAX_PATH + 32];
    int written = std::snprintf(path, sizeof path, "%s\\%s", folder, name);
    if (written < 0 || written >= static_cast<int>(sizeof path)) return nullptr;
    return LoadLibraryA(path);
}
}  // namespace

HMODULE LoadSystemLibrary(const char* name) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadFromFolder(folder, name);
}

HMODULE LoadProgramFolderLibrary(const char* name) {
    char folder[MAX_PATH];
    // A path that fills the buffer may be cut, and older systems leave it without its zero.
    DWORD length = GetModuleFileNameA(nullptr, folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    folder[length] = '\0';
    char* slash = std::strrchr(folder, '\\');
    if (!slash) return nullptr;
    *slash = '\0';
    return LoadFromFolder(folder, name);
}

HMODULE LoadProgramOrSystemLibraryByPath(const char* name) {
    HMODULE module = LoadProgramFolderLibrary(name);
    return module ? module : LoadSystemLibrary(name);
}

HMODULE LoadProgramOrSystemLibrary(const char* name) {
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems that predate these flags (Vista and 7 without their loader update) refuse them.
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER) return LoadProgramOrSystemLibraryByPath(name);
    return module;
}
