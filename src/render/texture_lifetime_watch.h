#pragma once
#include <d3d9.h>

// Keeps table entries that name a texture without a wrapper from outliving it: a small object
// attached to the texture as IUnknown private data, which the runtime releases when it destroys
// the texture; its last release clears every stage and capture entry that names the texture.
// The texture's own count does not change (the runtime adds its reference to the watch).

// The private-data identifier under which the watch is attached.
extern const GUID TextureLifetimeWatchGuid;

// True when texture is watched, already or from now on; false when no watch can be attached
// (entries naming it could then outlive it).
bool WatchTextureLifetime(IDirect3DBaseTexture9* texture);
