#pragma once
#include <d3d9.h>

#include "records/override_records.h"

// The wrappers the game receives for the vertex and pixel shaders it creates. Each forwards
// to Inner (the game's shader, or with OverrideMethod 0 its replacement) and keeps no count of
// its own; at the last Release it destroys the live record whose GameShader is Inner.
class FakeVertexShader9;
class FakePixelShader9;

// The wrappers whose replacements binding put on the device; NULL when none is bound.
extern FakeVertexShader9* CurrentVSWrapper;
extern FakePixelShader9* CurrentPSWrapper;

// (the class definitions follow here)
