#pragma once
// Recording stand-in for the Direct3D 9 runtime. Every call on its factory and device is
// logged in order (method name, object, arguments as 32-bit words); results can be scripted
// by method name; objects keep real reference counts. Devices keep their float shader
// constants: what Set*ShaderConstantF wrote, Get*ShaderConstantF reads back.
// Linked statically into unit tests, and built as recd3d9.dll for tests that load the system
// through its ProxyLib setting (the control functions are then exported by the same names).
#include <windows.h>
#include <d3d9.h>

#include <cstdint>

extern "C" {
// Forget every logged call, scripted result and flag.
void Rec_Reset();
// hook (or none) is told the name of every call as it is logged. Rec_Reset removes it.
void Rec_SetCallHook(void (*hook)(const char* name));
int Rec_CallCount();
// Copies call i into the out arguments; returns its argument count, or -1 when there is none.
int Rec_GetCall(int index, char* name, int nameSize, void** self, uint32_t* args, int maxArgs);
// Index of the first call named name at or after start, or -1.
int Rec_FindCall(const char* name, int start);
// Every later call of method answers value (an HRESULT, a count, a pointer's bits...).
void Rec_SetResult(const char* method, uint32_t value);
void Rec_ClearResult(const char* method);
// The factory functions hand out no object while set.
void Rec_SetFactoryNull(int yes);
// While value is not NULL, a slot that hands out an object and is refused by a scripted failure
// leaves value in its out pointer (as a runtime that leaves the caller's variable alone would
// leave the caller's value there), instead of NULL or nothing. CreateTexture, the surface and
// shader creations, GetSurfaceLevel, GetTexture, GetRenderTarget, GetDepthStencilSurface,
// QueryInterface, CreateDevice, CreateDeviceEx and Direct3DCreate9Ex do so. Rec_Reset sets NULL
// again.
void Rec_SetRefusalLeaves(const void* value);
// While set, the device slots that hand out stand-in objects only record and answer their
// scripted result, touching no argument: for tests that pass made-up pointers.
void Rec_SetPlainRecording(int yes);
// The display mode that devices' GetDisplayMode reports (1920x1080 until set; kept by Rec_Reset).
void Rec_SetDisplayMode(UINT width, UINT height);
// The last factory and device the stand-in created, and how many of its objects live.
IDirect3D9Ex* Rec_LastFactory();
IDirect3DDevice9Ex* Rec_LastDevice();
int Rec_LiveObjects();
// Vertex buffers hold real memory too (0xCD each), declarations keep their elements, and the
// device keeps its stream sources and its vertex declaration.
// Devices keep the textures, sampler states, render targets, depth-stencil surface and viewport
// set on them, without a reference of their own (their getters add one); a level surface's
// container is its texture. Cube textures are made without memory.
// Textures and offscreen plain surfaces of the stand-in device hold real memory (each byte
// 0xCD when made). The bytes of a live stand-in surface (null for any other), the level
// surface of a stand-in texture (no reference added; null for any other or a missing level).
const uint8_t* Rec_SurfaceBits(IDirect3DSurface9* surface, int* size);
// Surfaces made from now on have this many bytes more than a row needs in each row (0 until
// set; Rec_Reset sets 0 again). Rows of DXT formats are rows of 4x4 blocks.
void Rec_SetRowPadding(UINT bytes);
// The levels of a stand-in texture report this multisampling from now on.
void Rec_SetLevelMultiSample(IDirect3DTexture9* texture, D3DMULTISAMPLE_TYPE type);
IDirect3DSurface9* Rec_TextureLevel(IDirect3DTexture9* texture, UINT level);
// The rectangle and point of the last UpdateSurface (zero where none was passed). Returns -1
// when there was none since Rec_Reset, else bit 0 set when a rectangle came, bit 1 a point.
int Rec_LastUpdateSurface(RECT* rect, POINT* point);
// The first five code bytes of the stand-in's Direct3DCreate9 / Direct3DCreate9Ex, as they
// were when the function last ran.
void Rec_Create9BytesAtCall(uint8_t bytes[5]);
void Rec_Create9ExBytesAtCall(uint8_t bytes[5]);

// The runtime's own exports (exported as Direct3DCreate9 etc. by recd3d9.dll).
IDirect3D9* WINAPI RecDirect3DCreate9(UINT sdkVersion);
HRESULT WINAPI RecDirect3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** ppD3D);
int WINAPI RecPerfBeginEvent(D3DCOLOR color, LPCWSTR name);
int WINAPI RecPerfEndEvent();
void WINAPI RecPerfSetMarker(D3DCOLOR color, LPCWSTR name);
void WINAPI RecPerfSetRegion(D3DCOLOR color, LPCWSTR name);
BOOL WINAPI RecPerfQueryRepeatFrame();
void WINAPI RecPerfSetOptions(DWORD options);
DWORD WINAPI RecPerfGetStatus();
// The runtime's other exports, logged by their export names. Each answers its scripted result
// (0 by default); the two 9On12 factories make a new factory as Direct3DCreate9 does (none with
// Rec_SetFactoryNull), and the Ex one leaves its out pointer alone when a failure is scripted.
void* WINAPI RecShaderValidatorCreate9();
void WINAPI RecDebugSetMute();
int WINAPI RecDebugSetLevel();
void WINAPI RecPSGPError(void* vertices, UINT errorId, UINT value);
void WINAPI RecPSGPSampleTexture(void* vertices, UINT stage, float (*coords)[4], UINT count, float (*colors)[4]);
int WINAPI RecEnableMaximizedWindowedModeShim(UINT enable);
IDirect3D9* WINAPI RecDirect3DCreate9On12(UINT sdkVersion, void* overrides, UINT overrideCount);
HRESULT WINAPI RecDirect3DCreate9On12Ex(UINT sdkVersion, void* overrides, UINT overrideCount, IDirect3D9Ex** ppD3D);
}

// C++ side for unit tests that make stand-in objects directly.
IDirect3D9Ex* RecNewFactory();
// A device of a new factory, which it holds: releasing the device frees both.
IDirect3DDevice9Ex* RecNewDevice();
// How many logged calls named name were made on self.
int RecCallsOn(const char* name, const void* self);
