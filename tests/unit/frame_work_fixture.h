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
#include "render/draw_rules.h"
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
        // Saved in saved_ until TearDown; meanwhile each global holds zero, null or false.
        Exchange(saved_);
        FrameClock = frame_test::Clock;
        KeyState = frame_test::KeyStateOf;
        frame_test::Now() = 100000;
        frame_test::KeysDown().clear();
        frame_test::KeysAsked().clear();
        DefaultPreset.Convergence = PresetValueUnset;
        ScreenWidth = 1920;
        ScreenHeight = 1080;
        UseEndScene = true;
        SaveSettingsKey = 0x76;
    }
    void TearDown() override {
        FreeKeyBindings();
        Exchange(saved_);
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

    // What a draw's request leaves for the next Present.
    static void RequestDrawPreset(const PresetRecord& preset) {
        RequestedDrawPreset.Preset = preset;
        RequestedDrawPreset.Pending = true;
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
        ClockFunction clock = nullptr;
        KeyStateFunction keyState = nullptr;
        PresetRecord* currentPreset = nullptr;
        float presetConsts[PresetConstCount] = {};
        PresetRecord defaultPreset, saved;
        DrawPresetRequest requested;
        bool active = false;
        uint32_t activeId = 0;
        IDirectInputDevice8A* mouse = nullptr;
        float mousePos[4] = {};
        uint32_t screenWidth = 0, screenHeight = 0;
        bool useEndScene = false;
        int32_t saveKey = 0;
        IntervalTimer pollTime, textureTime;
        bool stereoActivated = false, matricesPending = false;
        void (*observer)(IDirect3DDevice9*, bool) = nullptr;
    };
    // Swaps every global the per-frame work touches with its place in g.
    static void Exchange(Globals& g) {
        using std::swap;
        swap(g.bindings, PresetsKeysList);
        swap(g.clock, FrameClock);
        swap(g.keyState, KeyState);
        swap(g.currentPreset, CurrentPreset);
        swap(g.presetConsts, PresetConsts);
        swap(g.defaultPreset, DefaultPreset);
        swap(g.requested, RequestedDrawPreset);
        swap(g.saved, SavedDrawPreset);
        swap(g.active, DrawPresetActive);
        swap(g.activeId, ActiveDrawPresetId);
        swap(g.mouse, MouseDevice);
        swap(g.mousePos, MousePos);
        swap(g.screenWidth, ScreenWidth);
        swap(g.screenHeight, ScreenHeight);
        swap(g.useEndScene, UseEndScene);
        swap(g.saveKey, SaveSettingsKey);
        swap(g.pollTime, StereoPollTime);
        swap(g.textureTime, StereoTextureTime);
        swap(g.stereoActivated, StereoActivated);
        swap(g.matricesPending, MatricesPending);
        swap(g.observer, FrameWorkObserver);
    }

    Globals saved_;
};
