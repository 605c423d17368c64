#include "settings/direct_input.h"

#include "core/library_entry.h"

IDirectInput8A* DirectInput = nullptr;

void CreateDirectInputObject() {
    ReleaseDirectInputObject();
    DirectInput8Create(DllInstance, 0x0800, IID_IDirectInput8A, reinterpret_cast<void**>(&DirectInput), nullptr);
}

void ReleaseDirectInputObject() {
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}
