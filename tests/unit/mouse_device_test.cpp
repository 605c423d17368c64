/*
 * Checks that a mouse device is made only when a DirectInput object and a usable window exist, and
 * who holds the device afterwards. The first test works with the system's DirectInput and a window
 * of its own; the second puts a fake into the global DirectInput pointer, names the set-up call
 * that is to fail and counts references.
 */
#include "render/mouse_device.h"

#include <gtest/gtest.h>

#include "core/library_entry.h"
#include "fake_direct_input.h"
#include "foreground_window.h"

#include <string>
#include <vector>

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
    // The size must also match the data format set on the device, or the call would fail.
    EXPECT_EQ(device->GetDeviceState(sizeof state, &state), DI_OK);  // acquired
    device->Release();

    // An invalid window fails the cooperative level: nothing is kept.
    EXPECT_EQ(CreateMouseDevice(nullptr), nullptr);
    EXPECT_EQ(CreateMouseDevice(reinterpret_cast<HWND>(0x7777)), nullptr);

    ReleaseDirectInputObject();
    EXPECT_EQ(DirectInput, nullptr);
    DestroyWindow(window);
}


// Whichever set-up call fails, all three are made, and then the device is released.
TEST(MouseDevice, EverySetUpCallIsMadeBeforeAFailureGivesTheDeviceUp) {
    // Compared as a whole vector, so a repeated call or another order fails too.
    const std::vector<std::string> all = {"SetDataFormat", "SetCooperativeLevel", "Acquire"};
    for (const char* failing : {"", "SetDataFormat", "SetCooperativeLevel", "Acquire"}) {
        FakeInput input;
        input.mouse.failing = failing;
        IDirectInput8A* previous = DirectInput;
        DirectInput = &input;
        IDirectInputDevice8A* device = CreateMouseDevice(reinterpret_cast<HWND>(0x1234));
        // Put back before the fake goes out of scope, or the global would point to a destroyed
        // object.
        DirectInput = previous;
        EXPECT_EQ(input.mouse.calls, all) << failing;
        if (*failing) {
            EXPECT_EQ(device, nullptr) << failing;
            EXPECT_EQ(input.mouse.refs, 0u) << failing;
        } else {
            EXPECT_EQ(device, &input.mouse);
            EXPECT_EQ(input.mouse.refs, 1u);
        }
    }
}
