/*
 * Defines the process-wide device resources, null or zero until device creation fills them.
 */
#include "records/device_resource_state.h"

IDirect3DTexture9* WTexture = nullptr;
IDirect3DSurface9* WSurface = nullptr;
uint32_t WTextureWidth = 0, WTextureHeight = 0;
uint32_t ScreenWidth = 0, ScreenHeight = 0;
float ViewSize[4] = {0.0f, 0.0f, 0.0f, 0.0f};
