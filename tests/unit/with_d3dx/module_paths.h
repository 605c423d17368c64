#pragma once
// Where this program and the modules it loaded live: for tests of the folders that libraries
// are loaded from.
#include <windows.h>

#include <string>

// The folder of this program's executable, with its closing backslash.
inline std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length);
    return file.substr(0, file.find_last_of('\\') + 1);
}

// The system folder's file name.
inline std::string SystemFolderFile(const char* name) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    return std::string(folder, length) + "\\" + name;
}

// The file of module; empty for none.
inline std::string ModuleFile(HMODULE module) {
    if (!module) return std::string();
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

// The file of the module that holds address; empty when none does.
inline std::string ModuleFileOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return std::string();
    return ModuleFile(module);
}

// Whether two paths name the same file, as the file system compares names (case aside).
inline bool SamePath(const std::string& a, const std::string& b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1) == CSTR_EQUAL;
}
