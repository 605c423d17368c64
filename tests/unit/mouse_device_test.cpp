#include "render/mouse_device.h"

#include <gtest/gtest.h>

#include "core/library_entry.h"
#include "fake_direct_input.h"
#include "foreground_window.h"

#include <algorithm>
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


// Whichever set-up call fails, all three are made. A refused data format or cooperative level
// gives the device up; a refused Acquire (the window is not in front) keeps it.
TEST(MouseDevice, EverySetUpCallIsMadeAndOnlyARefusedAcquireKeepsTheDevice) {
    const std::vector<std::string> all = {"SetDataFormat", "SetCooperativeLevel", "Acquire"};
    struct Case {
        const char* failing;
        bool kept;
    };
    const Case cases[] = {
        {"", true},
        {"SetDataFormat", false},
        {"SetCooperativeLevel", false},
        {"Acquire", true},
    };
    for (const Case& c : cases) {
        FakeInput input;
        input.mouse.failing = c.failing;
        IDirectInput8A* previous = DirectInput;
        DirectInput = &input;
        IDirectInputDevice8A* device = CreateMouseDevice(reinterpret_cast<HWND>(0x1234));
        DirectInput = previous;
        EXPECT_EQ(input.mouse.calls, all) << c.failing;
        EXPECT_EQ(device, c.kept ? &input.mouse : nullptr) << c.failing;
        EXPECT_EQ(input.mouse.refs, c.kept ? 1u : 0u) << c.failing;
    }
}

// A device whose first Acquire was refused reads nothing while the window stays behind, each
// read trying again; once the window is in front the next read acquires it (nothing read yet
// in that frame) and the reads after it give the mouse's state.
TEST(MouseDevice, ADeviceMadeInTheBackgroundIsAcquiredByTheFirstReadThatCan) {
    FakeInput input;
    input.mouse.readsNeedAcquire = true;
    input.mouse.failing = "Acquire";
    input.mouse.state.lX = 5;
    input.mouse.state.lY = -7;
    input.mouse.state.rgbButtons[1] = 0x80;
    IDirectInput8A* previous = DirectInput;
    DirectInput = &input;
    IDirectInputDevice8A* device = CreateMouseDevice(reinterpret_cast<HWND>(0x1234));
    DirectInput = previous;
    ASSERT_EQ(device, &input.mouse);
    auto acquires = [&] { return std::count(input.mouse.calls.begin(), input.mouse.calls.end(), "Acquire"); };

    DIMOUSESTATE2 state{};
    EXPECT_FALSE(ReadMouseState(device, state));
    EXPECT_FALSE(ReadMouseState(device, state));
    EXPECT_EQ(acquires(), 3);

    input.mouse.failing = "";  // the game comes to the front
    EXPECT_FALSE(ReadMouseState(device, state));
    EXPECT_EQ(acquires(), 4);
    for (int frame = 0; frame < 2; ++frame) {
        state = DIMOUSESTATE2{};
        ASSERT_TRUE(ReadMouseState(device, state)) << frame;
        EXPECT_EQ(state.lX, 5);
        EXPECT_EQ(state.lY, -7);
        EXPECT_EQ(state.rgbButtons[1], 0x80);
    }
    EXPECT_EQ(acquires(), 4) << "an acquired device is not acquired again";
    EXPECT_EQ(input.mouse.stateReads, 5);
    device->Release();
    EXPECT_EQ(input.mouse.refs, 0u);
}
