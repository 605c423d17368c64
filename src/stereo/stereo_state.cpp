/*
 * Compares the driver's present answer with a stored StereoState and overwrites the state only on
 * a change. New values are first read into locals and stored together at the end, so a read that
 * fails midway cannot leave a mix of old and new.
 */
#include "stereo/stereo_state.h"

bool StereoActivated = false;
StereoState* CurrentStereoState = nullptr;

bool PollStereoState(StereoState& state) {
    uint8_t isOn = 0;
    bool active = NvAPI_Stereo_IsActivated(state.Handle, &isOn) == NvStatusOk && isOn != 0;
    float eyeSeparation = 0.0f, separation = 0.0f, convergence = 0.0f;
    bool changed;
    if (!active) {
        // While inactive the locals stay 0.0, so switching off stores zeros once and further
        // inactive polls report nothing.
        changed = state.StereoActive || state.ForceUpdate;
    } else {
        if (NvAPI_Stereo_GetEyeSeparation(state.Handle, &eyeSeparation) != NvStatusOk) return false;
        if (NvAPI_Stereo_GetSeparation(state.Handle, &separation) != NvStatusOk) return false;
        if (NvAPI_Stereo_GetConvergence(state.Handle, &convergence) != NvStatusOk) return false;
        // Written as "not equal" so that a NaN on either side counts as a change.
        changed = !(eyeSeparation == state.EyeSeparation) || !(separation == state.Separation) ||
                  !(convergence == state.Convergence) || !state.StereoActive || state.ForceUpdate;
    }
    // Placed after the early returns, so a forced update outlives a failed read.
    state.ForceUpdate = false;
    if (!changed) return false;
    state.EyeSeparation = eyeSeparation;
    state.Separation = separation;
    state.Convergence = convergence;
    state.StereoActive = active;
    return true;
}
