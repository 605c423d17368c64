#pragma once
// The per-frame work with its clock and key state in the test's hands, and every global it
// reads or writes put back as it was afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "base/frame_clock.h"
#include "base/key_state.h"
#include "records/device_resource_state.h"
#include "records/key_binding_record.h"
#include "render/draw_constants.h"
#include "render/frame_work.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"

namespace frame_test {
inline uint32_t& Now() {
    static uint32_t now = 0;
    return now;
}
inline uint32_t Clock() { return Now(); }

inline std::set<int>& KeysDown() {
    static std::set<int> keys;
    return keys;
}
inline std::vector<int>& KeysAsked() {
    static std::vector<int> keys;
    return keys;
}
inline SHORT WINAPI KeyStateOf(int key) {
    KeysAsked().push_back(key);
    return KeysDown().count(key) ? static_cast<SHORT>(0x8000) : 0;
}
}  // namespace frame_test

class FrameWorkTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Snapshot();
        PresetsKeysList.clear();
        FrameClock = frame_test::Clock;
        KeyState = frame_test::KeyStateOf;
        frame_test::Now() = 100000;
        frame_test::KeysDown().clear();
        frame_test::KeysAsked().clear();
        CurrentPreset = nullptr;
        std::memset(PresetConsts, 0, sizeof PresetConsts);
        DefaultPreset = PresetRecord();
        DefaultPreset.Convergence = PresetValueUnset;
        MouseDevice = nullptr;
        std::memset(MousePos, 0, sizeof MousePos);
        ScreenWidth = 1920;
        ScreenHeight = 1080;
        UseEndScene = true;
        SaveSettingsKey = 0x76;
        StereoPollTime = StereoTextureTime = IntervalTimer();
        RequestedDrawPreset = SavedDrawPreset = PresetRecord();
        DrawPresetRequested = DrawPresetActive = false;
        ActiveDrawPresetId = 0;
        StereoActivated = false;
        FrameWorkObserver = nullptr;
    }
    void TearDown() override {
        FreeKeyBindings();
        Restore(saved_);
    }

    // A preset that sets only constant 1 (index 0) to value.
    static PresetRecord ConstPreset(uint32_t id, uint32_t value) {
        PresetRecord preset;
        preset.Id = id;
        for (uint32_t& c : preset.Const) c = PresetValueUnset;
        preset.Const[0] = value;
        preset.Convergence = preset.Separation = PresetValueUnset;
        return preset;
    }

    // A binding of key with its own copies of presets, added to PresetsKeysList.
    static KeyBinding& Bind(int32_t key, int32_t type, const std::vector<PresetRecord>& presets, int32_t delay = 0) {
        auto* binding = new KeyBinding();
        binding->Key = key;
        binding->Type = type;
        binding->Delay = delay;
        for (const PresetRecord& preset : presets) binding->Presets.push_back(new PresetRecord(preset));
        PresetsKeysList.push_back(binding);
        return *binding;
    }

    static void Down(int key) { frame_test::KeysDown().insert(key); }
    static void Up(int key) { frame_test::KeysDown().erase(key); }
    // One frame at the clock's time plus ms (the clock stays there).
    void Frame(IDirect3DDevice9* device = nullptr, uint32_t ms = 16, bool fromEndScene = false) {
        frame_test::Now() += ms;
        OnFrame(device, fromEndScene);
    }
    // A press of key over one frame and its release over the next.
    void Tap(int key, IDirect3DDevice9* device = nullptr) {
        Down(key);
        Frame(device);
        Up(key);
        Frame(device);
    }
    static uint32_t Const0() {
        uint32_t bits;
        std::memcpy(&bits, &PresetConsts[0], sizeof bits);
        return bits;
    }

private:
    struct Globals {
        std::vector<KeyBinding*> bindings;
        ClockFunction clock;
        KeyStateFunction keyState;
        PresetRecord* currentPreset;
        float presetConsts[PresetConstCount];
        PresetRecord defaultPreset, requested, saved;
        bool requestedSet, active;
        uint32_t activeId;
        IDirectInputDevice8A* mouse;
        float mousePos[4];
        uint32_t screenWidth, screenHeight;
        bool useEndScene;
        int32_t saveKey;
        IntervalTimer pollTime, textureTime;
        bool stereoActivated, matricesPending;
        void (*observer)(IDirect3DDevice9*, bool);
    };
    static Globals Snapshot() {
        Globals g;
        g.bindings.swap(PresetsKeysList);
        g.clock = FrameClock;
        g.keyState = KeyState;
        g.currentPreset = CurrentPreset;
        std::memcpy(g.presetConsts, PresetConsts, sizeof g.presetConsts);
        g.defaultPreset = DefaultPreset;
        g.requested = RequestedDrawPreset;
        g.saved = SavedDrawPreset;
        g.requestedSet = DrawPresetRequested;
        g.active = DrawPresetActive;
        g.activeId = ActiveDrawPresetId;
        g.mouse = MouseDevice;
        std::memcpy(g.mousePos, MousePos, sizeof g.mousePos);
        g.screenWidth = ScreenWidth;
        g.screenHeight = ScreenHeight;
        g.useEndScene = UseEndScene;
        g.saveKey = SaveSettingsKey;
        g.pollTime = StereoPollTime;
        g.textureTime = StereoTextureTime;
        g.stereoActivated = StereoActivated;
        g.matricesPending = MatricesPending;
        g.observer = FrameWorkObserver;
        return g;
    }
    static void Restore(Globals& g) {
        PresetsKeysList.swap(g.bindings);
        FrameClock = g.clock;
        KeyState = g.keyState;
        CurrentPreset = g.currentPreset;
        std::memcpy(PresetConsts, g.presetConsts, sizeof PresetConsts);
        DefaultPreset = g.defaultPreset;
        RequestedDrawPreset = g.requested;
        SavedDrawPreset = g.saved;
        DrawPresetRequested = g.requestedSet;
        DrawPresetActive = g.active;
        ActiveDrawPresetId = g.activeId;
        MouseDevice = g.mouse;
        std::memcpy(MousePos, g.mousePos, sizeof MousePos);
        ScreenWidth = g.screenWidth;
        ScreenHeight = g.screenHeight;
        UseEndScene = g.useEndScene;
        SaveSettingsKey = g.saveKey;
        StereoPollTime = g.pollTime;
        StereoTextureTime = g.textureTime;
        StereoActivated = g.stereoActivated;
        MatricesPending = g.matricesPending;
        FrameWorkObserver = g.observer;
    }

    Globals saved_;
};
