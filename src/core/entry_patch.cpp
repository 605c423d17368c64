/*
 * Redirects the real Direct3D factory functions to the library's own by writing a jump over their
 * first five bytes. PatchEntryPoints saves the original bytes and builds the jumps; the restore
 * and repatch functions then swap the two around a real call, and do nothing before it has run.
 */
#include "core/entry_patch.h"

#include <windows.h>

#include <cstring>

#include "core/library_entry.h"

uint8_t SavedCreate9Bytes[5];
uint8_t SavedCreate9ExBytes[5];
uint8_t Create9Patch[5];
uint8_t Create9ExPatch[5];
bool EntryPointsPatched = false;

void BuildJump(const void* from, const void* to, uint8_t jump[5]) {
    // A near jump counts from the end of its own five bytes: from 0x1000 to 0x2000 the
    // displacement is 0xFFB.
    int32_t displacement = static_cast<int32_t>(reinterpret_cast<uintptr_t>(to) -
                                                reinterpret_cast<uintptr_t>(from) - 5);
    jump[0] = 0xE9;
    std::memcpy(jump + 1, &displacement, 4);
}

namespace {
void WriteCode(void* target, const uint8_t bytes[5]) {
    WriteProcessMemory(GetCurrentProcess(), target, bytes, 5, nullptr);
}

void PatchOne(void* real, void* own, uint8_t saved[5], uint8_t patch[5]) {
    DWORD oldProtect = 0;
    // The page stays writable afterwards, which the later swaps rely on.
    VirtualProtectEx(GetCurrentProcess(), real, 5, PAGE_EXECUTE_READWRITE, &oldProtect);
    // Must come before the jump is written, or restoring would put the jump back.
    std::memcpy(saved, real, 5);
    BuildJump(real, own, patch);
    WriteCode(real, patch);
}
}  // namespace

void PatchEntryPoints(void* ownCreate9, void* ownCreate9Ex) {
    EntryPointsPatched = true;
    PatchOne(reinterpret_cast<void*>(RealDirect3DCreate9), ownCreate9, SavedCreate9Bytes, Create9Patch);
    if (RealDirect3DCreate9Ex) {
        PatchOne(reinterpret_cast<void*>(RealDirect3DCreate9Ex), ownCreate9Ex, SavedCreate9ExBytes,
                 Create9ExPatch);
    }
}

void RestoreCreate9() {
    if (EntryPointsPatched) WriteCode(reinterpret_cast<void*>(RealDirect3DCreate9), SavedCreate9Bytes);
}
void RepatchCreate9() {
    if (EntryPointsPatched) WriteCode(reinterpret_cast<void*>(RealDirect3DCreate9), Create9Patch);
}
void RestoreCreate9Ex() {
    if (EntryPointsPatched && RealDirect3DCreate9Ex)
        WriteCode(reinterpret_cast<void*>(RealDirect3DCreate9Ex), SavedCreate9ExBytes);
}
void RepatchCreate9Ex() {
    if (EntryPointsPatched && RealDirect3DCreate9Ex)
        WriteCode(reinterpret_cast<void*>(RealDirect3DCreate9Ex), Create9ExPatch);
}
