#pragma once
#include "settings/direct_input.h"

// The mouse for hot-key buttons and the position that shaders can receive.
extern IDirectInputDevice8A* MouseDevice;
extern float MousePos[4];  // x, y in screen pixels; z and w stay 0

// A non-exclusive, foreground mouse device for window with relative axes, acquired when the
// window is in front (else by the first read that can); NULL when there is no DirectInput
// object or a step other than the Acquire fails.
IDirectInputDevice8A* CreateMouseDevice(HWND window);

// This frame's state of device into state; false when it cannot be read, state then holding
// nothing to use. A device that lost its input or is not acquired is acquired once, for the
// frames after this one.
bool ReadMouseState(IDirectInputDevice8A* device, DIMOUSESTATE2& state);

// Releases MouseDevice when set.
void ReleaseMouseDevice();

// Releases MouseDevice and, when InitMouse is set, makes it anew for window.
void RecreateMouseDevice(HWND window);

// MousePos x and y := the cursor position in screen pixels.
void ReadCursorIntoMousePos();
