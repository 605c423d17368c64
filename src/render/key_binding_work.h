#pragma once
#include <d3d9.h>

#include <cstdint>

#include "records/key_binding_record.h"
#include "settings/direct_input.h"

// Virtual-key codes from this one on name mouse buttons: MouseButtonKeyFirst + n is button n.
constexpr int32_t MouseButtonKeyFirst = 500;
constexpr int32_t MouseButtonCount = 8;

// Moves binding once for this frame: fires it (applying its preset) when its key went down
// and any Delay has run out, and lets it go (a hold binding's release) when its key is up.
// mouse is this frame's mouse state (every button up when it could not be read); now is the
// frame's clock. A binding without presets is left alone and its key is not asked for.
void RunKeyBinding(IDirect3DDevice9* device, KeyBinding& binding, const DIMOUSESTATE2& mouse, uint32_t now);
