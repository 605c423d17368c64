#include "render/mouse_device.h"

#include "settings/general.h"

IDirectInputDevice8A* MouseDevice = nullptr;
float MousePos[4] = {0.0f, 0.0f, 0.0f, 0.0f};

IDirectInputDevice8A* CreateMouseDevice(HWND window) {
    if (!DirectInput) return nullptr;
    IDirectInputDevice8A* device = nullptr;
    if (FAILED(DirectInput->CreateDevice(GUID_SysMouse, &device, nullptr)) || !device) return nullptr;
    // All three are made whatever the others answer.
    bool formatSet = SUCCEEDED(device->SetDataFormat(&c_dfDIMouse2));
    bool levelSet = SUCCEEDED(device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND));
    // Refused while the window is not in front (a game started from a launcher, alt-tab while
    // loading): the device is kept all the same, and the reads acquire it once the game is in
    // front, as after a focus loss.
    device->Acquire();
    if (!formatSet || !levelSet) {
        device->Release();
        return nullptr;
    }
    return device;
}

bool ReadMouseState(IDirectInputDevice8A* device, DIMOUSESTATE2& state) {
    const HRESULT read = device->GetDeviceState(sizeof state, &state);
    if (SUCCEEDED(read)) return true;
    // Focus went elsewhere, or another program took the device. In the background the Acquire
    // fails too, and the next frame's failed read tries again. Other failures are no matter of
    // acquisition, which would not mend them.
    if (read == DIERR_INPUTLOST || read == DIERR_NOTACQUIRED) device->Acquire();
    return false;
}

void ReleaseMouseDevice() {
    if (MouseDevice) {
        MouseDevice->Release();
        MouseDevice = nullptr;
    }
}

void RecreateMouseDevice(HWND window) {
    ReleaseMouseDevice();
    if (InitMouse) MouseDevice = CreateMouseDevice(window);
}

void ReadCursorIntoMousePos() {
    POINT cursor = {0, 0};
    if (!GetCursorPos(&cursor)) return;
    MousePos[0] = static_cast<float>(cursor.x);
    MousePos[1] = static_cast<float>(cursor.y);
}
