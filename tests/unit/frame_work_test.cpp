// The per-frame work without a stereo driver: key bindings, the mouse, the per-draw preset
// and the frame hooks' entry, with the clock and key state in the test's hands; and, on the
// desktop, keys and mouse movement sent through SendInput.
#include "render/frame_work.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/library_entry.h"
#include "fake_direct_input.h"
#include "foreground_window.h"
#include "frame_work_fixture.h"

namespace {
constexpr int KeyF1 = 0x70;
constexpr uint32_t A = 0x3F800000u, B = 0x40000000u, C = 0x40400000u;  // 1.0, 2.0, 3.0

bool Asked(int key) {
    const std::vector<int>& asked = frame_test::KeysAsked();
    return std::find(asked.begin(), asked.end(), key) != asked.end();
}
}  // namespace

// Four presses apply presets 0, 1, 2 and 0 again; a key held down fires once.
TEST_F(FrameWorkTest, ACyclingBindingStepsThroughItsPresets) {
    KeyBinding& binding = Bind(KeyF1, 1, {ConstPreset(1, A), ConstPreset(2, B), ConstPreset(3, C)});
    const uint32_t expected[] = {A, B, C, A};
    for (uint32_t value : expected) {
        Down(KeyF1);
        Frame();
        EXPECT_EQ(Const0(), value);
        EXPECT_EQ(CurrentPreset->Const[0], value);
        PresetConsts[0] = 0.0f;  // a repeat while held would show
        for (int i = 0; i < 5; ++i) Frame();
        EXPECT_EQ(Const0(), 0u) << "held: no repeat";
        Up(KeyF1);
        Frame();
    }
    EXPECT_EQ(binding.CycleIndex, 1u);
    EXPECT_EQ(CurrentPreset, binding.Presets[0]);
}

// Type 0 applies its first preset; a type of no meaning latches without applying anything; a
// binding without presets is not even asked about its key.
TEST_F(FrameWorkTest, WhatEachTypeApplies) {
    KeyBinding& first = Bind(KeyF1, 0, {ConstPreset(1, A), ConstPreset(2, B)});
    KeyBinding& other = Bind(KeyF1 + 1, 7, {ConstPreset(3, C)});
    Bind(KeyF1 + 2, 0, {});
    Tap(KeyF1);
    Tap(KeyF1);
    EXPECT_EQ(Const0(), A);
    EXPECT_EQ(CurrentPreset, first.Presets[0]);
    Down(KeyF1 + 1);
    Frame();
    EXPECT_TRUE(other.Pressed);
    EXPECT_EQ(Const0(), A);
    EXPECT_EQ(CurrentPreset, first.Presets[0]);
    EXPECT_FALSE(Asked(KeyF1 + 2));
}

// Delay 500: fires at the first frame more than 500 ms after the key first went down; a key let
// go before that does not fire, and the delay keeps running, so a later press fires at once.
TEST_F(FrameWorkTest, DelayCountsFromTheFirstPress) {
    KeyBinding& held = Bind(KeyF1, 0, {ConstPreset(1, A)}, 500);
    KeyBinding& released = Bind(KeyF1 + 1, 0, {ConstPreset(2, B)}, 500);
    Down(KeyF1);
    Frame(nullptr, 0);
    Frame(nullptr, 500);
    EXPECT_EQ(Const0(), 0u) << "500 ms is not more than 500";
    Frame(nullptr, 1);
    EXPECT_EQ(Const0(), A);
    EXPECT_EQ(held.PressTime, 0u);
    Up(KeyF1);

    Down(KeyF1 + 1);
    Frame(nullptr, 0);
    Up(KeyF1 + 1);
    Frame(nullptr, 300);
    Frame(nullptr, 300);  // 600 ms since the first press, the key up all the while
    EXPECT_EQ(Const0(), A);
    EXPECT_FALSE(released.Pressed);
    Down(KeyF1 + 1);
    Frame(nullptr, 1);
    EXPECT_EQ(Const0(), B) << "fires at once";
    EXPECT_TRUE(released.Pressed);
}

// The delay is an unsigned difference: it runs across the wrap of the clock; Delay -1 never
// ends.
TEST_F(FrameWorkTest, DelaysAcrossTheClocksWrapAndDelayMinusOne) {
    Bind(KeyF1, 0, {ConstPreset(1, A)}, 500);
    Bind(KeyF1 + 1, 0, {ConstPreset(2, B)}, -1);
    frame_test::Now() = 0xFFFFFF00u;
    Down(KeyF1);
    Down(KeyF1 + 1);
    Frame(nullptr, 0);
    Frame(nullptr, 0x100 + 200);  // the clock wrapped: 456 ms since the press
    EXPECT_EQ(Const0(), 0u);
    Frame(nullptr, 44);  // 500 ms
    EXPECT_EQ(Const0(), 0u);
    Frame(nullptr, 1);
    EXPECT_EQ(Const0(), A);
    for (uint32_t step : {1000000u, 0x7FFFFFFFu, 0x7FFFFFFFu}) {
        Frame(nullptr, step);
        EXPECT_EQ(Const0(), A) << "Delay -1 fired";
    }
}

// Keys 500 to 507 follow this frame's mouse buttons; 508 is a key code like any other. Without
// a readable mouse, buttons are up and the position stays.
TEST_F(FrameWorkTest, MouseButtonsAndTheClampedPosition) {
    FakeMouse mouse;
    MouseDevice = &mouse;
    KeyBinding& button3 = Bind(503, 0, {ConstPreset(1, A)});
    KeyBinding& key508 = Bind(508, 0, {ConstPreset(2, B)});
    mouse.state.rgbButtons[3] = 0x80;
    Frame();
    EXPECT_TRUE(button3.Pressed);
    EXPECT_FALSE(Asked(503));
    EXPECT_TRUE(Asked(508));
    Down(508);
    Frame();
    EXPECT_TRUE(key508.Pressed);

    mouse.stateResult = DIERR_INPUTLOST;
    Frame();
    EXPECT_FALSE(button3.Pressed) << "an unreadable mouse has every button up";
    MouseDevice = nullptr;
    mouse.stateResult = DI_OK;
    Frame();
    EXPECT_FALSE(button3.Pressed);
    EXPECT_EQ(mouse.stateReads, 3);

    MouseDevice = &mouse;
    mouse.state = {};
    struct Case {
        float x, y;
        LONG dx, dy;
        float expectX, expectY;
    };
    const Case cases[] = {
        {1000, 500, 1000, 10, 1920, 510},  // clamped at the width, bound included
        {1000, 500, -3000, -501, 0, 0},
        {1919, 1079, 1, 1, 1920, 1080},
        {0, 0, 5, 7, 5, 7},
    };
    for (const Case& c : cases) {
        MousePos[0] = c.x;
        MousePos[1] = c.y;
        mouse.state.lX = c.dx;
        mouse.state.lY = c.dy;
        Frame();
        EXPECT_EQ(MousePos[0], c.expectX) << c.x << " + " << c.dx;
        EXPECT_EQ(MousePos[1], c.expectY) << c.y << " + " << c.dy;
    }
    mouse.stateResult = DIERR_NOTACQUIRED;
    Frame();
    EXPECT_EQ(MousePos[0], 5.0f) << "a failed read moves nothing";
    EXPECT_EQ(MousePos[1], 7.0f);
    MouseDevice = nullptr;
}

// A read that failed because the device lost its input or is not acquired acquires it once,
// whatever that answers; the frame still has every button up and moves nothing, and the next
// frame that reads it works as ever. Other failures are no matter of acquisition: no Acquire.
TEST_F(FrameWorkTest, AMouseReadLostToAcquisitionAcquiresTheDeviceAgain) {
    struct Case {
        HRESULT result;
        const char* name;
        int acquires;
    };
    const Case cases[] = {
        {DIERR_INPUTLOST, "DIERR_INPUTLOST", 1},
        {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED", 1},
        {DIERR_INVALIDPARAM, "DIERR_INVALIDPARAM", 0},
        {DIERR_NOTINITIALIZED, "DIERR_NOTINITIALIZED", 0},
        {E_PENDING, "E_PENDING", 0},
        {DIERR_GENERIC, "DIERR_GENERIC", 0},
    };
    for (const Case& c : cases) {
        for (bool acquireFails : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (acquireFails ? ", the Acquire failing" : ""));
            FakeMouse mouse;
            mouse.failing = acquireFails ? "Acquire" : "";
            mouse.state.lX = 5;
            mouse.state.lY = 7;
            mouse.state.rgbButtons[3] = 0x80;
            MouseDevice = &mouse;
            KeyBinding& button3 = Bind(503, 0, {ConstPreset(1, A)});
            MousePos[0] = 100.0f;
            MousePos[1] = 200.0f;

            mouse.stateResult = c.result;
            Frame();
            EXPECT_EQ(std::count(mouse.calls.begin(), mouse.calls.end(), "Acquire"), c.acquires);
            EXPECT_FALSE(button3.Pressed);
            EXPECT_EQ(MousePos[0], 100.0f);
            EXPECT_EQ(MousePos[1], 200.0f);

            mouse.stateResult = DI_OK;
            Frame();
            EXPECT_EQ(std::count(mouse.calls.begin(), mouse.calls.end(), "Acquire"), c.acquires);
            EXPECT_TRUE(button3.Pressed);
            EXPECT_EQ(MousePos[0], 105.0f);
            EXPECT_EQ(MousePos[1], 207.0f);
            EXPECT_EQ(mouse.stateReads, 2);
            MouseDevice = nullptr;
            FreeKeyBindings();
        }
    }
}

// A request is applied at Present only, once for a run of frames asking for the same Id, and
// what was in force before it comes back at the first Present without a request.
TEST_F(FrameWorkTest, PerDrawPresetAtPresentOnly) {
    PresetConsts[0] = 0.5f;
    const uint32_t half = 0x3F000000u;
    RequestDrawPreset(ConstPreset(5, A));
    Frame(nullptr, 16, true);  // EndScene
    EXPECT_EQ(Const0(), half);
    EXPECT_TRUE(RequestedDrawPreset.Pending) << "left for Present";
    Frame();
    EXPECT_EQ(Const0(), A);
    EXPECT_EQ(SavedDrawPreset.Const[0], half);
    EXPECT_FALSE(RequestedDrawPreset.Pending);
    EXPECT_TRUE(DrawPresetActive);
    EXPECT_EQ(ActiveDrawPresetId, 5u);

    PresetConsts[0] = 0.0f;  // a second application would show
    RequestDrawPreset(ConstPreset(5, A));
    Frame();
    EXPECT_EQ(Const0(), 0u) << "the same Id again changes nothing";

    Frame(nullptr, 16, true);
    EXPECT_TRUE(DrawPresetActive) << "EndScene restores nothing";
    Frame();
    EXPECT_EQ(Const0(), half);
    EXPECT_FALSE(DrawPresetActive);
}

// Moving from one per-draw preset straight to another keeps the state from before the first:
// the end of both returns to it, not to the first preset's values.
TEST_F(FrameWorkTest, PerDrawPresetsInARowRestoreWhatWasBeforeThem) {
    PresetConsts[0] = 0.5f;
    RequestDrawPreset(ConstPreset(5, A));
    Frame();
    RequestDrawPreset(ConstPreset(6, B));
    Frame();
    EXPECT_EQ(Const0(), B);
    EXPECT_EQ(ActiveDrawPresetId, 6u);
    Frame();
    EXPECT_EQ(Const0(), 0x3F000000u);
}

// With UseEndScene clear, EndScene runs nothing of the frame work; with it set, EndScene and
// Present each poll the keys.
TEST_F(FrameWorkTest, EndSceneRunsTheFrameWorkOnlyWithUseEndScene) {
    KeyBinding& binding = Bind(KeyF1, 0, {ConstPreset(1, A)});
    UseEndScene = false;
    MatricesPending = false;
    Down(KeyF1);
    Frame(nullptr, 16, true);
    EXPECT_FALSE(MatricesPending);
    EXPECT_FALSE(binding.Pressed);
    EXPECT_TRUE(frame_test::KeysAsked().empty());

    UseEndScene = true;
    Frame(nullptr, 16, true);
    EXPECT_TRUE(MatricesPending);
    EXPECT_TRUE(binding.Pressed);
    Up(KeyF1);
    frame_test::KeysAsked().clear();
    Frame(nullptr, 16, true);
    Frame();
    EXPECT_EQ(std::count(frame_test::KeysAsked().begin(), frame_test::KeysAsked().end(), KeyF1), 2);
}

// On the desktop: a key sent through SendInput fires its binding through the real key state,
// and mouse movement sent the same way reaches MousePos through a DirectInput mouse device.
class FrameWorkInputTest : public FrameWorkTest {
protected:
    void SetUp() override {
        FrameWorkTest::SetUp();
        KeyState = GetAsyncKeyState;
        window_ = MakeForegroundWindow("FrameWorkInputTest");
    }
    void TearDown() override {
        ReleaseMouseDevice();
        ReleaseDirectInputObject();
        if (window_) DestroyWindow(window_);
        FrameWorkTest::TearDown();
    }
    static void SendKey(WORD key, bool up) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof input);
    }
    static void SendMove(LONG dx, LONG dy) {
        INPUT input = {};
        input.type = INPUT_MOUSE;
        input.mi.dx = dx;
        input.mi.dy = dy;
        input.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &input, sizeof input);
    }
    // The library's mouse device for the test's window, or for the one given.
    void MakeMouseDevice(HWND window = nullptr) {
        DllInstance = GetModuleHandleA(nullptr);
        CreateDirectInputObject(DllInstance);
        MouseDevice = CreateMouseDevice(window ? window : window_);
    }
    // Small steps: the desktop accelerates larger ones.
    static void MoveALittle() {
        for (int i = 0; i < 4; ++i) {
            SendMove(3, 2);
            Pump();
        }
    }
    static void Pump() {
        MSG msg;
        for (int i = 0; i < 5; ++i) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
            Sleep(10);
        }
    }
    HWND window_ = nullptr;
};

TEST_F(FrameWorkInputTest, AKeySentThroughSendInputFiresItsBinding) {
    ASSERT_NE(window_, nullptr) << "needs a display";
    constexpr WORD KeyF9 = VK_F9;
    KeyBinding& binding = Bind(KeyF9, 0, {ConstPreset(1, A)});
    Frame();
    ASSERT_FALSE(binding.Pressed) << "F9 was down before the test";
    SendKey(KeyF9, false);
    Pump();
    Frame();
    SendKey(KeyF9, true);
    Pump();
    EXPECT_TRUE(binding.Pressed);
    EXPECT_EQ(Const0(), A);
    Frame();
    Frame();
    EXPECT_FALSE(binding.Pressed);
}

TEST_F(FrameWorkInputTest, MouseMovementReachesMousePos) {
    ASSERT_NE(window_, nullptr) << "needs a display";
    MakeMouseDevice();
    ASSERT_NE(MouseDevice, nullptr);
    MousePos[0] = 600.0f;
    MousePos[1] = 500.0f;
    Frame();  // whatever moved before
    MousePos[0] = 600.0f;
    MousePos[1] = 500.0f;
    MoveALittle();
    Frame();
    EXPECT_GT(MousePos[0], 600.0f);
    EXPECT_GT(MousePos[1], 500.0f);
    EXPECT_LE(MousePos[0], static_cast<float>(ScreenWidth));
    EXPECT_LE(MousePos[1], static_cast<float>(ScreenHeight));
}

// A device that lost its acquisition (as on a focus loss) is acquired again by the frame that
// finds it so: a later move reaches MousePos.
TEST_F(FrameWorkInputTest, AnUnacquiredMouseIsAcquiredAgainAndMovesOnLater) {
    ASSERT_NE(window_, nullptr) << "needs a display";
    MakeMouseDevice();
    ASSERT_NE(MouseDevice, nullptr);
    Frame();  // whatever moved before
    ASSERT_EQ(MouseDevice->Unacquire(), DI_OK);
    DIMOUSESTATE2 state{};
    ASSERT_EQ(MouseDevice->GetDeviceState(sizeof state, &state), DIERR_NOTACQUIRED);
    MousePos[0] = 600.0f;
    MousePos[1] = 500.0f;
    MoveALittle();
    Frame();  // finds the device unacquired
    EXPECT_EQ(MousePos[0], 600.0f) << "the failed read moves nothing";
    EXPECT_EQ(MousePos[1], 500.0f);

    MoveALittle();
    Frame();
    EXPECT_GT(MousePos[0], 600.0f);
    EXPECT_GT(MousePos[1], 500.0f);
}

// A game's window made while another stays in front (started from a launcher, alt-tab while
// loading): its mouse is kept, reads nothing while the window is behind, and moves MousePos
// once the window is in front, from the frame after the one that acquires it.
TEST_F(FrameWorkInputTest, AMouseMadeForAWindowInTheBackgroundMovesOnceItIsInFront) {
    ASSERT_NE(window_, nullptr) << "needs a display";
    HWND game = MakeTopLevelWindow("FrameWorkInputTestBehind", true);
    ASSERT_NE(game, nullptr);
    Pump();
    ASSERT_EQ(GetForegroundWindow(), window_) << "the new window took the foreground";
    MakeMouseDevice(game);
    ASSERT_NE(MouseDevice, nullptr);

    MousePos[0] = 600.0f;
    MousePos[1] = 500.0f;
    for (int frame = 0; frame < 2; ++frame) {
        MoveALittle();
        Frame();
        EXPECT_EQ(MousePos[0], 600.0f) << "behind the other window, frame " << frame;
        EXPECT_EQ(MousePos[1], 500.0f);
    }

    ASSERT_TRUE(BringToForeground(game));
    Frame();  // acquires it
    MoveALittle();
    Frame();
    EXPECT_GT(MousePos[0], 600.0f);
    EXPECT_GT(MousePos[1], 500.0f);
    ReleaseMouseDevice();
    DestroyWindow(game);
}
