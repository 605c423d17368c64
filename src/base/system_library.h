#pragma once
#include <windows.h>

// Loads the library name from the system folder by its full path, so that a file of that name
// next to the game (this library itself, for d3d9.dll) is never taken. NULL when it does not load.
HMODULE LoadSystemLibrary(const char* name);

// Loads the library name from the folder of the game's executable by its full path; NULL when
// it is not there or does not load.
HMODULE LoadProgramFolderLibrary(const char* name);

// Loads the library name from the game's folder, else from the system folder, and from nowhere
// else: never the current folder or PATH, where a planted copy can wait on a system that lacks
// the library. NULL when neither has it.
HMODULE LoadProgramOrSystemLibrary(const char* name);

// The same two folders by their full paths, for systems whose loader refuses to be told where
// to search.
HMODULE LoadProgramOrSystemLibraryByPath(const char* name);

// The address of export name in module as a function pointer of type Fn; NULL for either absent.
template <class Fn>
Fn ExportOf(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
