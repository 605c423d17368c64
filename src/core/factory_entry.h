#pragma once
#include <d3d9.h>

// True until the first wrapping factory call has run the settings load.
extern bool SettingsPending;

// The bodies of the exported Direct3DCreate9 and Direct3DCreate9Ex.
IDirect3D9* Create9Entry(UINT sdkVersion);
HRESULT Create9ExEntry(UINT sdkVersion, IDirect3D9Ex** ppD3D);
