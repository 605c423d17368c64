// The per-frame work against the stand-in driver and the recording runtime: the stereo poll
// and texture timers, hold bindings, the per-draw preset and the save key, and what an idle
// frame costs.
#include "render/frame_work.h"

#include <fstream>
#include <sstream>

#include "base/load_directory.h"
#include "frame_work_fixture.h"
#include "nvapi_standin.h"
#include "rec_d3d9.h"
#include "settings/settings_file.h"
#include "temp_dir.h"
#include "word32.h"

namespace {
constexpr int KeyF1 = 0x70;
constexpr uint32_t A = 0x3F800000u;  // 1.0

int CallsNamed(const char* name) {
    int count = 0;
    for (int i = Nv_FindCall(name, 0); i != -1; i = Nv_FindCall(name, i + 1)) ++count;
    return count;
}

class FrameDriverTest : public FrameWorkTest {
protected:
    void SetUp() override {
        FrameWorkTest::SetUp();
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        Nv_Reset();
        Rec_Reset();
        factory_ = RecNewFactory();
        D3DPRESENT_PARAMETERS pp = {};
        ASSERT_EQ(factory_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &pp, &device_), D3D_OK);
        savedTexture_ = StereoParamTexture;
        savedState_ = CurrentStereoState;
        ASSERT_EQ(device_->CreateTexture(StereoParamTextureWidth, StereoParamTextureHeight, 1, 0, StereoParamFormat,
                                         D3DPOOL_DEFAULT, &StereoParamTexture, nullptr),
                  D3D_OK);
        CurrentStereoState = &state_;
        // Stereo on at separation 50 and convergence 4.
        Nv_SetActive(1);
        Nv_SetEyeSeparation(0.06f);
        Nv_SetSeparation(50.0f);
        Nv_SetConvergence(4.0f);
    }
    void TearDown() override {
        if (StereoParamTexture) StereoParamTexture->Release();
        StereoParamTexture = savedTexture_;
        CurrentStereoState = savedState_;
        if (device_) device_->Release();
        if (factory_) factory_->Release();
        Rec_Reset();
        Nv_Reset();
        FrameWorkTest::TearDown();
    }

    void Frame(uint32_t ms = 16, bool fromEndScene = false) { FrameWorkTest::Frame(device_, ms, fromEndScene); }

    static PresetRecord SepPreset(uint32_t id, float separation, float convergence) {
        PresetRecord preset = ConstPreset(id, A);
        preset.UseSepSettings = true;
        preset.Separation = Word32(separation);
        preset.Convergence = Word32(convergence);
        return preset;
    }

    IDirect3D9Ex* factory_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    StereoState state_;

private:
    IDirect3DTexture9* savedTexture_ = nullptr;
    StereoState* savedState_ = nullptr;
};
}  // namespace

// The first frame polls and refreshes at once; then the poll comes when more than two seconds,
// the refresh when more than one second has passed, also across the wrap of the clock.
TEST_F(FrameDriverTest, PollEveryTwoSecondsAndRefreshEverySecond) {
    struct Step {
        uint32_t clock;  // absolute
        int polls;       // NvAPI_Stereo_IsActivated calls: one for the poll, one for a refresh
    };
    const Step steps[] = {
        {100000, 2},       // both due at the first frame
        {100500, 0},
        {101001, 1},       // the refresh
        {102001, 1},       // the poll; the refresh 1000 ms ago is not due yet
        {102002, 1},       // the refresh
        {0xFFFFFC00u, 2},  // long after
        {0x00000100u, 1},  // the clock wrapped: 1280 ms since, the refresh
        {0x00000401u, 1},  // 2049 ms since, the poll
    };
    for (const Step& step : steps) {
        Nv_Reset();
        Nv_SetActive(1);
        frame_test::Now() = step.clock;
        OnFrame(device_, false);
        EXPECT_EQ(CallsNamed("NvAPI_Stereo_IsActivated"), step.polls) << std::hex << step.clock;
    }
    EXPECT_TRUE(StereoActivated);
    Nv_SetStatus("NvAPI_Stereo_IsActivated", -1);
    Frame(2001);
    EXPECT_FALSE(StereoActivated) << "a failed call counts as inactive";
}

// No key down, nothing due: not one Direct3D or driver call.
TEST_F(FrameDriverTest, AnIdleFrameCallsNeitherDirect3DNorTheDriver) {
    Bind(KeyF1, 2, {SepPreset(1, 70.0f, 2.0f)});
    Bind(KeyF1 + 1, 1, {SepPreset(2, 60.0f, 3.0f)});
    Frame();
    int d3dCalls = Rec_CallCount();
    int driverCalls = Nv_CallCount();
    for (int i = 0; i < 30; ++i) Frame(30);
    EXPECT_EQ(Rec_CallCount(), d3dCalls);
    EXPECT_EQ(Nv_CallCount(), driverCalls);
}

// A hold binding with one preset applies it at the press and, at the release, sends back the
// separation and convergence the stereo state held at the press; its constants stay. The
// default preset follows both, so a Reset keeps what is in force.
TEST_F(FrameDriverTest, HoldWithOnePresetGivesBackTheHeldValues) {
    KeyBinding& binding = Bind(KeyF1, 2, {SepPreset(1, 70.0f, 2.0f)});
    Frame();  // the first refresh: the stereo state holds 50 and 4
    ASSERT_EQ(state_.Separation, 50.0f);
    Down(KeyF1);
    Frame();
    EXPECT_EQ(Nv_Separation(), 70.0f);
    EXPECT_EQ(Nv_Convergence(), 2.0f);
    EXPECT_EQ(binding.Presets[0]->HoldSeparation, 50.0f);
    EXPECT_EQ(binding.Presets[0]->HoldConvergence, 4.0f);
    EXPECT_EQ(state_.Separation, 70.0f) << "the texture follows the applied preset";
    EXPECT_EQ(CurrentPreset, binding.Presets[0]);

    Up(KeyF1);
    Nv_Reset();
    Nv_SetActive(1);
    Nv_SetEyeSeparation(0.06f);
    Nv_SetSeparation(70.0f);
    Nv_SetConvergence(2.0f);
    Frame();
    EXPECT_EQ(Nv_Separation(), 50.0f);
    EXPECT_EQ(Nv_Convergence(), 4.0f);
    int separation = Nv_FindCall("NvAPI_Stereo_SetSeparation", 0);
    int convergence = Nv_FindCall("NvAPI_Stereo_SetConvergence", 0);
    EXPECT_LT(separation, convergence);
    EXPECT_GT(Nv_FindCall("NvAPI_Stereo_IsActivated", convergence), convergence) << "then the refresh";
    EXPECT_EQ(state_.Separation, 50.0f);
    EXPECT_EQ(Const0(), A) << "the preset's constants stay";
    EXPECT_EQ(DefaultPreset.Separation, Word32(50.0f));
    EXPECT_EQ(DefaultPreset.Convergence, Word32(4.0f));
    EXPECT_FALSE(binding.Pressed);
}

TEST_F(FrameDriverTest, HoldWithTwoPresetsAppliesTheSecondAtTheRelease) {
    KeyBinding& binding = Bind(KeyF1, 2, {SepPreset(1, 70.0f, 2.0f), SepPreset(2, 20.0f, 6.0f)});
    Frame();
    Down(KeyF1);
    Frame();
    EXPECT_EQ(Nv_Separation(), 70.0f);
    Up(KeyF1);
    Frame();
    EXPECT_EQ(Nv_Separation(), 20.0f);
    EXPECT_EQ(Nv_Convergence(), 6.0f);
    EXPECT_EQ(CurrentPreset, binding.Presets[1]);
}

// The driver hears of a per-draw preset at Present, not at EndScene, and gets back what it had
// when the draws stop asking.
TEST_F(FrameDriverTest, PerDrawPresetReachesTheDriverAtPresent) {
    Frame();
    RequestDrawPreset(SepPreset(5, 70.0f, 2.0f));
    Frame(16, true);
    EXPECT_EQ(Nv_Separation(), 50.0f);
    Frame();
    EXPECT_EQ(Nv_Separation(), 70.0f);
    EXPECT_EQ(state_.Separation, 70.0f) << "refreshed";
    EXPECT_EQ(SavedDrawPreset.Separation, Word32(50.0f));
    Frame();
    EXPECT_EQ(Nv_Separation(), 50.0f);
    EXPECT_EQ(Nv_Convergence(), 4.0f);
    EXPECT_EQ(state_.Separation, 50.0f);
}

// While the save key is down every frame saves the current preset into the settings file.
TEST_F(FrameDriverTest, TheSaveKeySavesOnEveryFrameWhileDown) {
    TempDir folder;
    const std::string file = folder.Write(SettingsFileName, "[PRES3]\r\nConst1=0x3F800000\r\n");
    CurrentDir inFolder(folder.Path());
    const bool savedGetCurDir = GetCurDirAtLoad;
    GetCurDirAtLoad = false;
    PresetRecord preset = ConstPreset(3, A);
    preset.SaveSepSettings = true;
    Frame();
    Nv_Reset();  // stereo off: no poll reads the separation
    Nv_SetSeparation(42.0f);
    CurrentPreset = &preset;
    Down(SaveSettingsKey);
    for (int i = 0; i < 10; ++i) Frame();
    Up(SaveSettingsKey);
    Frame();
    GetCurDirAtLoad = savedGetCurDir;
    CurrentPreset = nullptr;
    EXPECT_EQ(CallsNamed("NvAPI_Stereo_GetSeparation"), 10);
    SettingsReader reader;
    ASSERT_TRUE(LoadSettingsFile(reader, file.c_str()));
    EXPECT_STREQ(reader.GetValue("PRES3", "Separation", ""), "0x42280000");
    EXPECT_STREQ(reader.GetValue("PRES3", "Const1", ""), "0x3F800000");
}
