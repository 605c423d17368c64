#pragma once
#include <d3d9.h>

#include "records/override_records.h"

// The sampler captures of the per-draw work: a texture taken from a sampler stage or from a
// render target's texture, with the stage's sampler states, and bound again on another stage
// at the restore step. Capture n reads the record's GetSamplerNFromReg and keeps what it takes
// in SamplerNTexture and SamplerNStates (render/sampler_captures.h). A source of 500 to 509
// names render target 0 to 9, whose texture is taken; any other source names a stage.

// Captures 1 and 2 of the vertex pass. A stage source (below 500) is any sampler of the device,
// the vertex-texture ones too; a texture not captured already has the stage's states saved and
// is taken when it is a 2D texture of the size (S1TexW, S1TexH) and format (Sampler1RTType) the
// record asks for (capture 2: S2TexW, S2TexH, Sampler2RTType).
void CaptureVertexSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// Captures 1, 2 and 3 of the pixel pass. A stage source of 0 to 15 takes the game's unwrapped
// texture of that stage without a test, and the stage's states; a render-target source tests
// only capture 1.
void CapturePixelSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record);

// For captures 1, 2 and 3: what the capture holds, bound at the record's SetSamplerNToReg with
// the states saved with it; nothing while the capture or the target is empty.
void RestoreCapturedSamplers(IDirect3DDevice9* device, const ShaderOverrideRecord& record);
