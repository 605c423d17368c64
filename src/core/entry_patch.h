#pragma once
#include <cstdint>

// The real factory functions' first five bytes, and the near jumps written over them.
extern uint8_t SavedCreate9Bytes[5];
extern uint8_t SavedCreate9ExBytes[5];
extern uint8_t Create9Patch[5];
extern uint8_t Create9ExPatch[5];
extern bool EntryPointsPatched;

// E9 followed by the little-endian displacement target - from - 5.
void BuildJump(const void* from, const void* to, uint8_t jump[5]);

// Saves the first bytes of the real factory functions and writes jumps to the library's own
// exports over them (Direct3DCreate9Ex only when the runtime has it).
void PatchEntryPoints(void* ownCreate9, void* ownCreate9Ex);

// Around each real factory call: the real code in place, then the jump again.
// Both do nothing unless the entry points were patched.
void RestoreCreate9();
void RepatchCreate9();
void RestoreCreate9Ex();
void RepatchCreate9Ex();
