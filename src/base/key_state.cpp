#include "base/key_state.h"

KeyStateFunction KeyState = GetAsyncKeyState;
