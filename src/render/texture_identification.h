#pragma once
#include <d3d9.h>

#include <cstdint>

#include "render/texture_wrapper.h"

// Textures are named by the CRC-32 of their level-0 image. What the game bound per stage since
// the last scene start, and the texture whose CRC is due at the next creation or scene start.
// No reference is held on any of them; an entry is cleared when its texture goes.
constexpr int StageTextureCount = 16;
extern F_IDirect3DTexture9* WrappedStageTextures[StageTextureCount];
// Textures without a wrapper: render-target and depth-stencil textures, cube and volume textures.
extern IDirect3DBaseTexture9* UnwrappedStageTextures[StageTextureCount];
extern F_IDirect3DTexture9* PendingCrcTexture;

// Bits per pixel of format; 4 for any format it does not know (DXT1 among them).
uint32_t FormatBitsPerPixel(D3DFORMAT format);

// Computes wrapper's Crc from its level-0 image: TextureCrcUnreadable when the image cannot be
// read. The bytes are width x height x bits per pixel / 8 from the start of the locked data,
// the row pitch not looked at, and never more than the lock covers.
void CalcTexCRC(F_IDirect3DTexture9* wrapper);

// Empties both stage tables.
void ClearStageTextures();

// Clears every entry that names wrapper: its stages and the pending texture.
void ForgetTextureWrapper(const F_IDirect3DTexture9* wrapper);
// Clears every stage of UnwrappedStageTextures that names texture.
void ForgetUnwrappedTexture(const IDirect3DBaseTexture9* texture);

// After a successful real CreateTexture of ordinary usage (neither exactly render target nor
// exactly depth-stencil) on the real device: the texture the game receives, a new wrapper or
// real itself when none can be allocated. While bCalcTexCRCatStart is set, the texture pending
// until now gets its CRC and the new wrapper becomes the pending one.
IDirect3DTexture9* WrapOrdinaryTexture(IDirect3DDevice9* device, IDirect3DTexture9* real, UINT width, UINT height,
                                       D3DFORMAT format, D3DPOOL pool);

// The device operations, on the real device; each forwards and returns its result.
// SetTexture records a texture of stages 0 to 15 in its table (a NULL texture records nothing)
// and hands the real device a wrapper's Inner.
HRESULT SetTextureRecordingStage(IDirect3DDevice9* device, DWORD stage, IDirect3DBaseTexture9* texture);
// Passes the real textures on; a wrapped destination takes the source wrapper's Crc when that is
// not 0. While CalcTexCRCatUpdate is set, a DXT system-memory source larger than 10x10 whose
// Crc is 0 gets its CRC first.
HRESULT UpdateTexturePassingCrc(IDirect3DDevice9* device, IDirect3DBaseTexture9* source,
                                IDirect3DBaseTexture9* destination);
// While bCalcTexCRCatStart is set, the pending texture gets its CRC and nothing is pending
// any more; then both stage tables are emptied and the scene begins.
HRESULT BeginSceneClearingStages(IDirect3DDevice9* device);
