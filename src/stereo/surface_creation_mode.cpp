/*
 * Pairs each mode sent with a stored copy for later comparison.
 */
#include "stereo/surface_creation_mode.h"

int32_t LastSurfaceCreationMode = 0;

void SendSurfaceCreationMode(StereoHandle handle, int32_t mode) {
    NvAPI_Stereo_SetSurfaceCreationMode(handle, mode);
    LastSurfaceCreationMode = mode;
}
