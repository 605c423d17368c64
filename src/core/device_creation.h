#pragma once
#include <d3d9.h>

#include <cstdint>

// The back-buffer size the game asked for (before forcing) at the first creation that gave
// one; 0 until then. Surfaces of exactly this size get the forced resolution.
extern uint32_t GameWidth, GameHeight;

// Replaces a surface size equal to the game's resolution by ForceWidth x ForceHeight, when
// all four are known.
void ForceGameSizedSurface(UINT& width, UINT& height);

// The presentation parameters as device creation and Reset hand them on: the forced refresh
// rate, and the forced back-buffer size when both forced sizes are set. Changed in place, so
// the game sees them.
void ForcePresentation(D3DPRESENT_PARAMETERS& params);

// CreateDevice of both factory wrappers: on success the game receives a FakeDevice whose
// Parent is factoryWrapper.
HRESULT CreateWrappedDevice(IDirect3D9* factoryWrapper, IDirect3D9* realFactory, UINT adapter,
                            D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                            D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** ppDevice);

// CreateDeviceEx of FIDirect3D9Ex: the same, giving a FIDirect3DDevice9Ex.
HRESULT CreateWrappedDeviceEx(IDirect3D9* factoryWrapper, IDirect3D9Ex* realFactory, UINT adapter,
                              D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                              D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreenMode,
                              IDirect3DDevice9Ex** ppDevice);
