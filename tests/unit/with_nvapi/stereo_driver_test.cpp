// Runs next to the stand-in nvapi.dll: every operation of the layer must reach it.
#include "stereo/stereo_driver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "nvapi_standin.h"
#include "core/load_settings.h"
#include "word32.h"

namespace {
// Starts each test with an initialised layer and an empty call log, so call counts and indexes
// begin at the test's own first driver call.
struct StereoDriverTest : ::testing::Test {
    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        // Drops the NvAPI_Initialize call just logged. The layer itself stays initialised, since
        // operations still reach the driver after this reset.
        Nv_Reset();
    }
    void TearDown() override { Nv_Reset(); }

    // The only logged call since SetUp, by name and arguments.
    void ExpectOneCall(const char* name, const std::vector<uint32_t>& args) {
        // ASSERT_EQ leaves only this helper when it fails, so a loop that calls it goes on to its
        // next case.
        ASSERT_EQ(Nv_CallCount(), 1) << name;
        char logged[64];
        uint32_t words[8] = {};
        int count = Nv_GetCall(0, logged, sizeof logged, words, 8);
        EXPECT_STREQ(logged, name);
        // The counts must match before the loop below, which indexes args by the logged count.
        ASSERT_EQ(count, static_cast<int>(args.size())) << name;
        for (int i = 0; i < count; ++i) EXPECT_EQ(words[i], args[i]) << name << " argument " << i;
    }
};

// A made-up value that is only passed through and compared as a 32-bit word, so no real stereo
// handle is needed.
const StereoHandle Handle = reinterpret_cast<StereoHandle>(0x0BADF00D);
}  // namespace

TEST_F(StereoDriverTest, EachOperationReachesTheDriverWithItsArguments) {
    // The lambdas below capture these locals by reference and the expected arguments hold their
    // addresses, so they must outlive the loop over the cases.
    uint8_t on = 0;
    float value = 0.0f;
    StereoHandle made = nullptr;
    int device = 0;
    const char* profile = "My Game";
    struct Case {
        const char* name;
        std::function<NvAPI_Status()> call;
        std::vector<uint32_t> args;
    };
    // The expected 1 for StereoDx9RegistryProfile and 2 for StereoSurfaceForceMono are written as
    // plain numbers on purpose: they pin the words that reach the driver, which the constants' own
    // names could not do.
    const Case cases[] = {
        {"NvAPI_Stereo_SetDefaultProfile", [&] { return NvAPI_Stereo_SetDefaultProfile(profile); }, {Word32(profile)}},
        {"NvAPI_Stereo_CreateConfigurationProfileRegistryKey",
         [&] { return NvAPI_Stereo_CreateConfigurationProfileRegistryKey(StereoDx9RegistryProfile); }, {1}},
        {"NvAPI_Stereo_CreateHandleFromIUnknown",
         [&] { return NvAPI_Stereo_CreateHandleFromIUnknown(reinterpret_cast<IUnknown*>(&device), &made); },
         {Word32(&device), Word32(&made)}},
        {"NvAPI_Stereo_IsActivated", [&] { return NvAPI_Stereo_IsActivated(Handle, &on); }, {Word32(Handle), Word32(&on)}},
        {"NvAPI_Stereo_GetEyeSeparation", [&] { return NvAPI_Stereo_GetEyeSeparation(Handle, &value); },
         {Word32(Handle), Word32(&value)}},
        {"NvAPI_Stereo_GetSeparation", [&] { return NvAPI_Stereo_GetSeparation(Handle, &value); },
         {Word32(Handle), Word32(&value)}},
        {"NvAPI_Stereo_SetSeparation", [&] { return NvAPI_Stereo_SetSeparation(Handle, 37.5f); },
         {Word32(Handle), Word32(37.5f)}},
        {"NvAPI_Stereo_GetConvergence", [&] { return NvAPI_Stereo_GetConvergence(Handle, &value); },
         {Word32(Handle), Word32(&value)}},
        {"NvAPI_Stereo_SetConvergence", [&] { return NvAPI_Stereo_SetConvergence(Handle, 2.25f); },
         {Word32(Handle), Word32(2.25f)}},
        {"NvAPI_Stereo_SetSurfaceCreationMode",
         [&] { return NvAPI_Stereo_SetSurfaceCreationMode(Handle, StereoSurfaceForceMono); }, {Word32(Handle), 2}},
    };
    for (const Case& c : cases) {
        // Empties the log for each case, because ExpectOneCall wants exactly one call and reads it
        // at index 0.
        Nv_Reset();
        Nv_SetStatus(c.name, -170);  // the driver's status comes back unchanged
        EXPECT_EQ(c.call(), -170) << c.name;
        ExpectOneCall(c.name, c.args);
    }
}

TEST_F(StereoDriverTest, TheDriversAnswersComeBack) {
    Nv_SetHandle(reinterpret_cast<void*>(0x600D));
    // 2 rather than 1 shows that the driver's byte is handed back as it is and not reduced to a 0
    // or 1 flag.
    Nv_SetActive(2);
    Nv_SetEyeSeparation(0.06f);
    Nv_SetSeparation(50.0f);
    Nv_SetConvergence(4.0f);
    int device = 0;
    StereoHandle made = nullptr;
    uint8_t on = 0;
    float eye = 0.0f, separation = 0.0f, convergence = 0.0f;
    EXPECT_EQ(NvAPI_Stereo_CreateHandleFromIUnknown(reinterpret_cast<IUnknown*>(&device), &made), NvStatusOk);
    EXPECT_EQ(made, reinterpret_cast<StereoHandle>(0x600D));
    EXPECT_EQ(NvAPI_Stereo_IsActivated(made, &on), NvStatusOk);
    EXPECT_EQ(on, 2);
    EXPECT_EQ(NvAPI_Stereo_GetEyeSeparation(made, &eye), NvStatusOk);
    EXPECT_EQ(NvAPI_Stereo_GetSeparation(made, &separation), NvStatusOk);
    EXPECT_EQ(NvAPI_Stereo_GetConvergence(made, &convergence), NvStatusOk);
    // Exact float comparison holds here because the values are only copied, with no arithmetic on
    // the way.
    EXPECT_EQ(eye, 0.06f);
    EXPECT_EQ(separation, 50.0f);
    EXPECT_EQ(convergence, 4.0f);
    EXPECT_EQ(NvAPI_Stereo_SetDefaultProfile("Racing"), NvStatusOk);
    char profile[16];
    EXPECT_EQ(Nv_LastProfile(profile, sizeof profile), 1);
    EXPECT_STREQ(profile, "Racing");
}

// A driver whose own initialisation fails takes no further call until one succeeds.
TEST_F(StereoDriverTest, FailedInitialisationClosesTheLayer) {
    Nv_SetStatus("NvAPI_Initialize", -1);
    EXPECT_EQ(NvAPI_Initialize(), -1);
    // The failing initialisation itself does reach the driver and is logged as call 0.
    ASSERT_EQ(Nv_FindCall("NvAPI_Initialize", 0), 0);
    float value = 3.0f;
    EXPECT_NE(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_SetSeparation(Handle, 1.0f), NvStatusOk);
    // Still only the initialisation: both the read and the write were refused inside the layer.
    EXPECT_EQ(Nv_CallCount(), 1);
    // A refused read leaves the caller's variable as it was.
    EXPECT_EQ(value, 3.0f);

    Nv_ClearStatus("NvAPI_Initialize");
    EXPECT_EQ(NvAPI_Initialize(), NvStatusOk);
    EXPECT_EQ(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(StereoDriverTest, AnIdThatDoesNotResolveFailsWithoutACall) {
    // This works after SetUp's initialisation because an operation is looked up at its first use.
    // Set after a first successful call, it would have no effect until the next NvAPI_Initialize.
    Nv_SetUnresolved(0x451F2134u, 1);  // NvAPI_Stereo_GetSeparation
    float value = 3.0f;
    EXPECT_NE(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(Nv_CallCount(), 0);
    EXPECT_EQ(NvAPI_Stereo_GetConvergence(Handle, &value), NvStatusOk) << "other ids still resolve";

    Nv_Reset();
    Nv_SetUnresolved(0x0150E828u, 1);  // NvAPI_Initialize
    EXPECT_NE(NvAPI_Initialize(), NvStatusOk);
    // GetConvergence worked a few lines above, so its failure here comes from the failed
    // initialisation, which closes the layer even to operations already resolved.
    EXPECT_NE(NvAPI_Stereo_GetConvergence(Handle, &value), NvStatusOk);
    EXPECT_EQ(Nv_CallCount(), 0);
    Nv_Reset();
}

TEST_F(StereoDriverTest, LoadSettingsInitialisesTheDriver) {
    LoadSettings();
    // SetUp cleared its own initialisation from the log, so a call found here was made by
    // LoadSettings. Its position is left open.
    EXPECT_GE(Nv_FindCall("NvAPI_Initialize", 0), 0);
}

// Each operation is looked up once per initialisation: what the driver answered then (an entry
// or none) holds until the next NvAPI_Initialize asks again.
TEST_F(StereoDriverTest, EachOperationIsResolvedOncePerInitialisation) {
    float value = 0.0f;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
    EXPECT_EQ(Nv_QueryCount(0x451F2134u), 1);  // NvAPI_Stereo_GetSeparation

    Nv_SetUnresolved(0x451F2134u, 1);
    // The driver would now refuse this id, but the entry found earlier is still used.
    EXPECT_EQ(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk) << "kept from its first call";
    ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
    EXPECT_NE(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk) << "asked again after initialising";
    EXPECT_NE(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
    // One lookup from the first three calls and one for the two failing calls after initialising:
    // a missing entry is remembered just like a found one.
    EXPECT_EQ(Nv_QueryCount(0x451F2134u), 2);

    Nv_SetUnresolved(0x451F2134u, 0);
    ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
    EXPECT_EQ(NvAPI_Stereo_GetSeparation(Handle, &value), NvStatusOk);
}
