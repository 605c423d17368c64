#include "settings/direct_input.h"

IDirectInput8A* DirectInput = nullptr;

void CreateDirectInputObject(HINSTANCE instance) {
    ReleaseDirectInputObject();
    DirectInput8Create(instance, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&DirectInput), nullptr);
}

void ReleaseDirectInputObject() {
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}
