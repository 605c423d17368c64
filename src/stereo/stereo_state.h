#pragma once
#include "stereo/stereo_driver.h"

// What the stereo driver last reported for the current device. Values are 0.0 while stereo
// is inactive; separation is in percent.
struct StereoState {
    float EyeSeparation = 0.0f;
    float Separation = 0.0f;
    float Convergence = 0.0f;
    StereoHandle Handle = nullptr;
    bool HandleCreated = false;  // a handle was requested, whatever the driver answered
    bool StereoActive = false;   // as of the last poll that reported a change
    bool ForceUpdate = true;     // the next completed poll reports a change
};

// Whether the driver reported stereo active at the last poll of the per-frame work (a failed
// call counts as inactive); binding reads it. Reset clears it.
extern bool StereoActivated;

// The newest device's state, made at each device creation; older states are not used again.
extern StereoState* CurrentStereoState;

// Asks the driver whether stereo is active and, when it is, for its three values. True when
// they differ from the state's (or the activity changed, or ForceUpdate was set), and then
// the state holds the new answer. A failed value read reports nothing and leaves the state,
// ForceUpdate included, as it was.
bool PollStereoState(StereoState& state);
