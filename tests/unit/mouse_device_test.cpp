#include "render/mouse_device.h"

#include <gtest/gtest.h>

#include "core/library_entry.h"
#include "foreground_window.h"


TEST(MouseDevice, MadeForAWindowAndNotWithoutOne) {
    DllInstance = GetModuleHandleA(nullptr);
    ReleaseDirectInputObject();
    HWND window = MakeForegroundWindow("MouseDeviceTest");
    ASSERT_NE(window, nullptr) << "needs a display";

    EXPECT_EQ(CreateMouseDevice(window), nullptr);  // no DirectInput object yet

    CreateDirectInputObject(DllInstance);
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
