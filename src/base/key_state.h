#pragma once
#include <windows.h>

// The state of a virtual key as GetAsyncKeyState reports it: non-zero when the key is down
// now or was pressed since the previous query.
using KeyStateFunction = SHORT(WINAPI*)(int key);

// GetAsyncKeyState unless a test put its own in place (and puts it back).
extern KeyStateFunction KeyState;
