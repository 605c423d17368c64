#pragma once
#include <cstdint>

#include "stereo/stereo_driver.h"

// The surface creation mode last sent to the stereo driver (0 at load), by any caller.
extern int32_t LastSurfaceCreationMode;

// Sends mode to the driver and remembers it, whatever the driver answers.
void SendSurfaceCreationMode(StereoHandle handle, int32_t mode);
