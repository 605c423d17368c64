// This program runs without any nvapi.dll within reach: the stereo driver is absent, as on a
// machine without the vendor's driver.
#include <windows.h>

#include "stereo/stereo_driver.h"
#include "stereo_fixture.h"

TEST(StereoDriverAbsent, EveryOperationFailsAndTouchesNothing) {
    ASSERT_EQ(LoadLibraryA("nvapi.dll"), nullptr) << "an nvapi.dll is reachable from this program";
    EXPECT_NE(NvAPI_Initialize(), NvStatusOk);
    EXPECT_NE(NvAPI_Initialize(), NvStatusOk) << "a second attempt fails the same way";

    StereoHandle handle = nullptr;
    uint8_t on = 0x55;
    float value = 5.0f;
    int device = 0;
    EXPECT_NE(NvAPI_Stereo_SetDefaultProfile("Game"), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_SetDefaultProfile(""), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_CreateConfigurationProfileRegistryKey(StereoDx9RegistryProfile), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_CreateHandleFromIUnknown(reinterpret_cast<IUnknown*>(&device), &handle), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_IsActivated(handle, &on), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_GetEyeSeparation(handle, &value), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_GetSeparation(handle, &value), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_SetSeparation(handle, 50.0f), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_GetConvergence(handle, &value), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_SetConvergence(handle, 4.0f), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_SetSurfaceCreationMode(handle, StereoSurfaceForceMono), NvStatusOk);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(on, 0x55);
    EXPECT_EQ(value, 5.0f);
}

using StereoAbsentTest = StereoFixture;

// Without the driver the first refresh counts as stereo switched off: texel 0 becomes
// (-0.0, 0.0, 1.0); later refreshes find nothing new and make no Direct3D call.
TEST_F(StereoAbsentTest, StereoCountsAsInactive) {
    NvAPI_Initialize();
    RefreshStereoParamTexture(device);
    EXPECT_TRUE(state.HandleCreated);
    EXPECT_EQ(state.Handle, nullptr);
    EXPECT_FALSE(state.StereoActive);
    EXPECT_FALSE(state.ForceUpdate);
    const uint8_t* texel = TextureBytes();
    ASSERT_NE(texel, nullptr);
    EXPECT_EQ(WordAt(texel, 0), 0x80000000u);
    EXPECT_EQ(WordAt(texel, 4), 0x00000000u);
    EXPECT_EQ(WordAt(texel, 8), 0x3F800000u);

    Rec_Reset();
    RefreshStereoParamTexture(device);
    EXPECT_EQ(Rec_CallCount(), 0);
}

// Applied presets still reach the shader constants and the default preset; capturing keeps
// separation and convergence as they were.
TEST_F(StereoAbsentTest, PresetsReachOnlyTheConstants) {
    PresetRecord preset;
    for (uint32_t& c : preset.Const) c = PresetValueUnset;
    preset.Const[0] = 0x40000000u;  // 2.0
    preset.UseSepSettings = true;
    preset.Separation = 0x42480000u;  // 50.0
    preset.Convergence = PresetValueUnset;
    ApplyPreset(preset);
    EXPECT_EQ(PresetConsts[0], 2.0f);
    EXPECT_EQ(DefaultPreset.Const[0], 0x40000000u);
    EXPECT_EQ(DefaultPreset.Separation, 0x42480000u);

    PresetRecord captured;
    captured.Separation = 0x11111111u;
    captured.Convergence = 0x22222222u;
    CapturePreset(captured);
    EXPECT_EQ(captured.Const[0], 0x40000000u);
    EXPECT_EQ(captured.Separation, 0x11111111u);
    EXPECT_EQ(captured.Convergence, 0x22222222u);
    EXPECT_TRUE(captured.UseSepSettings);
}
