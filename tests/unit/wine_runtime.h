#pragma once
#include <windows.h>
#include <d3d9.h>

#include <cstdio>

// Wine's own Direct3D 9 factory, from the system folder's runtime by its full path (a bare
// "d3d9.dll" could name the library under test); NULL when it cannot be had.
inline IDirect3D9* CreateWineFactory() {
    char folder[MAX_PATH], path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::snprintf(path, sizeof path, "%s\\d3d9.dll", folder);
    HMODULE runtime = LoadLibraryA(path);
    if (!runtime) return nullptr;
    auto create = reinterpret_cast<IDirect3D9*(WINAPI*)(UINT)>(
        reinterpret_cast<void*>(GetProcAddress(runtime, "Direct3DCreate9")));
    return create ? create(D3D_SDK_VERSION) : nullptr;
}
