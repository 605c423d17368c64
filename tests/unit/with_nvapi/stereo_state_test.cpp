#include "stereo/stereo_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "nvapi_standin.h"

namespace {
struct StereoPollTest : ::testing::Test {
    StereoState state;
    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        // Empties the log, so call indexes count from the test's first poll.
        Nv_Reset();
    }
    void TearDown() override { Nv_Reset(); }

    static void Driver(int active, float eye, float separation, float convergence) {
        Nv_SetActive(active);
        Nv_SetEyeSeparation(eye);
        Nv_SetSeparation(separation);
        Nv_SetConvergence(convergence);
    }
    void ExpectState(bool active, float eye, float separation, float convergence) {
        EXPECT_EQ(state.StereoActive, active);
        EXPECT_EQ(state.EyeSeparation, eye);
        EXPECT_EQ(state.Separation, separation);
        EXPECT_EQ(state.Convergence, convergence);
    }
};
}  // namespace

TEST_F(StereoPollTest, NewStateReportsOnceThenOnlyChanges) {
    EXPECT_TRUE(PollStereoState(state)) << "a new state's first poll counts as a change";
    EXPECT_FALSE(state.ForceUpdate);
    ExpectState(false, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(PollStereoState(state));

    Driver(1, 0.06f, 50.0f, 4.0f);
    EXPECT_TRUE(PollStereoState(state));
    ExpectState(true, 0.06f, 50.0f, 4.0f);
    EXPECT_FALSE(PollStereoState(state)) << "identical answers";

    struct Step { float eye, separation, convergence; };
    // Each step alters a single value, so each of the three is shown to count as a change on its
    // own.
    for (Step s : {Step{0.07f, 50.0f, 4.0f}, Step{0.07f, 51.0f, 4.0f}, Step{0.07f, 51.0f, 3.0f}}) {
        Driver(1, s.eye, s.separation, s.convergence);
        EXPECT_TRUE(PollStereoState(state));
        ExpectState(true, s.eye, s.separation, s.convergence);
    }

    state.ForceUpdate = true;
    EXPECT_TRUE(PollStereoState(state)) << "ForceUpdate counts as a change";
    EXPECT_FALSE(state.ForceUpdate);
}

TEST_F(StereoPollTest, StereoSwitchedOffAndOn) {
    Driver(1, 0.06f, 50.0f, 4.0f);
    ASSERT_TRUE(PollStereoState(state));
    Nv_SetActive(0);
    EXPECT_TRUE(PollStereoState(state));
    ExpectState(false, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(PollStereoState(state));
    // The active poll made four calls, the activity query and three reads, at indexes 0 to 3.
    // Searching from 4 therefore covers just the two inactive polls.
    EXPECT_EQ(Nv_FindCall("NvAPI_Stereo_GetEyeSeparation", 4), -1) << "no value is read while inactive";

    // A failing activity query counts as inactive, whatever the byte says.
    Nv_SetActive(1);
    ASSERT_TRUE(PollStereoState(state));
    Nv_SetStatus("NvAPI_Stereo_IsActivated", -1);
    EXPECT_TRUE(PollStereoState(state));
    ExpectState(false, 0.0f, 0.0f, 0.0f);
    Nv_ClearStatus("NvAPI_Stereo_IsActivated");
    Nv_SetActive(2);
    EXPECT_TRUE(PollStereoState(state)) << "any non-zero byte is active";
    // Going inactive zeroed the state but not the driver's values, so they are read afresh here.
    ExpectState(true, 0.06f, 50.0f, 4.0f);
}

// The first failing read ends the poll: no change, the state untouched, ForceUpdate kept.
TEST_F(StereoPollTest, FailedValueReadKeepsForceUpdate) {
    Driver(1, 0.06f, 50.0f, 4.0f);
    const char* reads[] = {"NvAPI_Stereo_GetEyeSeparation", "NvAPI_Stereo_GetSeparation",
                           "NvAPI_Stereo_GetConvergence"};
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(reads[failing]);
        // A new state for each pass, because the successful poll at the end of a pass clears
        // ForceUpdate.
        StereoState fresh;
        Nv_Reset();
        Driver(1, 0.06f, 50.0f, 4.0f);
        Nv_SetStatus(reads[failing], -1);
        EXPECT_FALSE(PollStereoState(fresh));
        EXPECT_TRUE(fresh.ForceUpdate);
        EXPECT_FALSE(fresh.StereoActive);
        // Holds even when only the convergence read fails, after separation was read as 50: values
        // are stored only once all three reads have succeeded.
        EXPECT_EQ(fresh.Separation, 0.0f);
        for (int later = failing + 1; later < 3; ++later) EXPECT_EQ(Nv_FindCall(reads[later], 0), -1);

        Nv_ClearStatus(reads[failing]);
        EXPECT_TRUE(PollStereoState(fresh));
        EXPECT_FALSE(fresh.ForceUpdate);
    }
}

TEST_F(StereoPollTest, NotANumberAlwaysCountsAsChanged) {
    // NaN is unequal even to itself, so the stored convergence never matches the driver's answer
    // and identical polls keep reporting a change.
    Driver(1, 0.06f, 50.0f, std::nanf(""));
    EXPECT_TRUE(PollStereoState(state));
    EXPECT_TRUE(PollStereoState(state));
}
