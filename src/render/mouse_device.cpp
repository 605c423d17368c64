#include "render/mouse_device.h"

IDirectInputDevice8A* MouseDevice = nullptr;
float MousePos[4] = {0.0f, 0.0f, 0.0f, 0.0f};

IDirectInputDevice8A* CreateMouseDevice(HWND window) {
    if (!DirectInput) return nullptr;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(DirectInput->CreateDevice(GUID_SysMouse, &device, nullptr)) || !device) return nullptr;
    if (FAILED(device->SetDataFormat(&c_dfDIMouse2)) ||
        FAILED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)) ||
        FAILED(device->Acquire())) {
        device->Release();
        return nullptr;
    }
    return device;
}

void ReleaseMouseDevice() {
    if (MouseDevice) {
        MouseDevice->Release();
        MouseDevice = nullptr;
    }
}
