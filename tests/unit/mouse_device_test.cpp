#include "render/mouse_device.h"

#include <gtest/gtest.h>

#include "core/library_entry.h"

namespace {
HWND MakeWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "MouseDeviceTest";
    RegisterClassA(&wc);
    HWND window = CreateWindowA("MouseDeviceTest", "mouse", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240,
                                nullptr, nullptr, wc.hInstance, nullptr);
    SetForegroundWindow(window);
    return window;
}
}  // namespace

TEST(MouseDevice, MadeForAWindowAndNotWithoutOne) {
    DllInstance = GetModuleHandleA(nullptr);
    ReleaseDirectInputObject();
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr) << "needs a display";

    EXPECT_EQ(CreateMouseDevice(window), nullptr);  // no DirectInput object yet

    CreateDirectInputObject();
    ASSERT_NE(DirectInput, nullptr);
    IDirectInputDevice8A* device = CreateMouseDevice(window);
    ASSERT_NE(device, nullptr);
    DIMOUSESTATE2 state{};
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);  // acquired
    device->Release();

    // An invalid window fails the cooperative level: nothing is kept.
    EXPECT_EQ(CreateMouseDevice(nullptr), nullptr);
    EXPECT_EQ(CreateMouseDevice(reinterpret_cast<HWND>(0x7777)), nullptr);

    ReleaseDirectInputObject();
    EXPECT_EQ(DirectInput, nullptr);
    DestroyWindow(window);
}
