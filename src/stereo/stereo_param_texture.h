#pragma once
#include <d3d9.h>

#include <cstdint>

// The stereo parameter texture: 8x1 texels of four floats, one level, usage 0, default pool.
// Texel 0 holds (-s, convergence, 1.0) in the left eye's view and (+s, convergence, -1.0) in
// the right eye's, s being eye separation times separation percent.
constexpr UINT StereoParamTextureWidth = 8;
constexpr UINT StereoParamTextureHeight = 1;
constexpr D3DFORMAT StereoParamFormat = D3DFMT_A32B32G32R32F;

// The system-memory staging surface from which the texture is filled. The driver recognises
// the "NV3D" header in row 1 and hands each eye its half of row 0.
constexpr UINT StereoStagingWidth = 16;
constexpr UINT StereoStagingHeight = 2;
constexpr uint32_t StereoStagingTexelBytes = 16;
constexpr uint32_t StereoStagingRowBytes = StereoStagingWidth * StereoStagingTexelBytes;
constexpr uint32_t StereoStagingLeftEye = 0x000;   // texel 0 of row 0
constexpr uint32_t StereoStagingRightEye = 0x080;  // texel 8 of row 0
constexpr uint32_t StereoStagingHeader = StereoStagingRowBytes;
constexpr uint32_t StereoHeaderSignature = 0x4433564Eu;  // the bytes "NV3D"

// Per-device resource, made on the real device at device creation and again at Reset.
extern IDirect3DTexture9* StereoParamTexture;

// Brings StereoParamTexture up to the driver's current answer for CurrentStereoState (making
// its stereo handle first when none was requested yet); touches Direct3D only on a change.
void RefreshStereoParamTexture(IDirect3DDevice9* device);

// The filled staging surface (one reference, the caller's), or null when it could not be
// made or locked.
IDirect3DSurface9* CreateStereoParamSurface(IDirect3DDevice9* device, float eyeSeparation,
                                            float separation, float convergence);

// Copies the left half of the staging surface's row 0 into level 0 of texture. False when the
// texture's level 0 could not be had, so nothing was copied.
bool UpdateStereoParamTexture(IDirect3DDevice9* device, IDirect3DSurface9* staging,
                              IDirect3DTexture9* texture);
