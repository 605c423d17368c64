#pragma once
#include <windows.h>

// Loads the library name from the system folder by its full path, so that a file of that name
// next to the game (this library itself, for d3d9.dll) is never taken. NULL when it does not load.
HMODULE LoadSystemLibrary(const char* name);

// The address of export name in module as a function pointer of type Fn; NULL for either absent.
template <class Fn>
Fn ExportOf(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
