#pragma once
#include <windows.h>
#include <d3d9.h>

// The real runtime and what the library took from it at load.
using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
using Direct3DCreate9ExFn = HRESULT(WINAPI*)(UINT, IDirect3D9Ex**);

extern HMODULE RealD3D9Module;
extern HINSTANCE DllInstance;
extern Direct3DCreate9Fn RealDirect3DCreate9;
extern Direct3DCreate9ExFn RealDirect3DCreate9Ex;  // NULL when the runtime has none

// The launcher's own executable; its process keeps the library without patching anything.
constexpr const char* LauncherModuleName = "VarnosetLauncher.exe";

// True when DefModuleName names a module loaded in this process.
bool IsTargetProcess();

// Process attach: reads the entry keys, loads the real runtime and, in the target process,
// patches the real factory functions to jump to ownCreate9 / ownCreate9Ex. Returns FALSE in a
// process that is neither the target nor the launcher's, before loading anything.
BOOL AttachProcess(HINSTANCE instance, void* ownCreate9, void* ownCreate9Ex);

// Process detach. processEnding is true when the process is terminating (DllMain's reserved
// argument set): other libraries may already be gone then, so nothing is released.
void DetachProcess(bool processEnding);
