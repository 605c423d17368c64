#pragma once
#include <d3d9.h>

// A device whose every operation does nothing and answers 0 (constant reads give twice the
// identity, row by row): what is left to time is the cost of reaching it. Its class lives in
// its own file, so no caller can inline its calls.
IDirect3DDevice9Ex* NewNoopDevice();
