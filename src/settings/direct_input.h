#pragma once
#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0800
#endif
#include <windows.h>
#include <dinput.h>

// The DirectInput object from which the mouse device is made; NULL until the settings load.
extern IDirectInput8A* DirectInput;

// Releases the previous object, if any, and creates it anew for the library instance given.
// The result is not looked at: a failure leaves whatever the call left.
void CreateDirectInputObject(HINSTANCE instance);

// Releases the DirectInput object when set.
void ReleaseDirectInputObject();
