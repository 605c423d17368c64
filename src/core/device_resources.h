#pragma once
#include <d3d9.h>

#include <cstdint>

#include "records/device_resource_state.h"

// The real device the W texture and the stereo parameter texture were made on, and how many
// references they hold on it (a real runtime's resources keep their device alive).
extern IDirect3DDevice9* ResourceDevice;
extern ULONG ResourceDeviceRefs;

// The object's reference count, left as it was.
ULONG ReferenceCount(IUnknown* object);

// Remembers device as the one the resources live on, with the references they added to it
// since its count was countBefore.
void NoteResourceDevice(IDirect3DDevice9* device, ULONG countBefore);

// The device wrappers' Release: when the game lets go of its last reference and only the
// system's own resources still hold the device, they are released too, so the device goes.
ULONG ReleaseRealDevice(IDirect3DDevice9* device);

// Runs change, which releases or makes resources of the system's own, and keeps
// ResourceDeviceRefs in step with what change did to ResourceDevice's count. The device is
// held for the duration, so it cannot go away in the middle.
template <class Change>
void ChangeOwnResources(Change&& change) {
    IDirect3DDevice9* device = ResourceDevice;
    if (!device) return change();
    ULONG before = device->AddRef() - 1;
    change();
    ULONG after = device->Release();
    if (after == 0) {
        ResourceDevice = nullptr;
        ResourceDeviceRefs = 0;
    } else if (device == ResourceDevice) {
        ULONG refs = ResourceDeviceRefs + after;
        ResourceDeviceRefs = refs > before ? refs - before : 0;
    }
}

// Releases WSurface and WTexture when set.
void ReleaseWTexture();

// Makes the W texture at width x height in whatever mode the driver is in; WTextureWidth and
// WTextureHeight take the size also when the creation fails.
void MakeWTextureNow(IDirect3DDevice9* device, uint32_t width, uint32_t height);

// Makes the W texture at width x height in forced mono mode (the driver's mode is automatic
// again afterwards); the result of the creation is not looked at. With fromDisplayMode, the
// size is the one the device's display mode reports once the driver is in that mode (width x
// height when the mode cannot be read).
void CreateWTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, bool fromDisplayMode = false);

// Releases the stereo parameter texture and makes it anew on device.
void RecreateStereoParamTexture(IDirect3DDevice9* device);

// ScreenWidth, ScreenHeight and ViewSize from a back-buffer size. A size of 0 gives 0.0 for
// its reciprocal: never an infinity in a shader constant.
void SetScreenSize(uint32_t width, uint32_t height);
