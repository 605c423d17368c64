#pragma once
// Stand-in for the stereo driver's library, built as nvapi.dll. It answers nvapi_QueryInterface
// for the operations the system uses; each operation logs its call (operation name, arguments
// as 32-bit words: floats by their bits, pointers by their address) and answers a scripted
// status (0 unless told otherwise). Values behave like a driver's: a successful Set changes
// what the next Get reads.
#include <cstdint>

extern "C" {
// Forget the log and every script: statuses 0, stereo inactive, values 0.0, every id resolves,
// handle 0x5E7E0001.
void Nv_Reset();
// hook (or none) is told the name of every call as it is logged: with the runtime stand-in's
// hook, one order of both logs. Nv_Reset removes it.
void Nv_SetCallHook(void (*hook)(const char* name));
int Nv_CallCount();
// Copies call i into the out arguments; returns its argument count, or -1 when there is none.
int Nv_GetCall(int index, char* name, int nameSize, uint32_t* args, int maxArgs);
// Index of the first call named name at or after start, or -1.
int Nv_FindCall(const char* name, int start);
// Every later call of operation (e.g. "NvAPI_Stereo_GetSeparation") answers status; a
// failing Get writes nothing and a failing Set changes nothing.
void Nv_SetStatus(const char* operation, int32_t status);
void Nv_ClearStatus(const char* operation);
// nvapi_QueryInterface answers null for id while set.
void Nv_SetUnresolved(uint32_t id, int yes);
// How many times nvapi_QueryInterface was asked for id since Nv_Reset.
int Nv_QueryCount(uint32_t id);
// The byte that NvAPI_Stereo_IsActivated writes (non-zero: active), and the driver's values.
void Nv_SetActive(int on);
void Nv_SetEyeSeparation(float value);
void Nv_SetSeparation(float value);
void Nv_SetConvergence(float value);
float Nv_Separation();
float Nv_Convergence();
// The handle that NvAPI_Stereo_CreateHandleFromIUnknown hands out.
void Nv_SetHandle(void* handle);
// The name that the last NvAPI_Stereo_SetDefaultProfile passed: -1 when it was not called
// since Nv_Reset, 0 when it passed null, 1 when the name was copied (cut to size).
int Nv_LastProfile(char* name, int size);

void* __cdecl nvapi_QueryInterface(uint32_t id);
}
