#include "core/device_creation.h"

#include <new>

#include "core/device_resources.h"
#include "core/device_wrapper.h"
#include "records/key_binding_record.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_state.h"

uint32_t GameWidth = 0, GameHeight = 0;

void ForceGameSizedSurface(UINT& width, UINT& height) {
    if (GameWidth == 0 || GameHeight == 0 || ForceWidth == 0 || ForceHeight == 0) return;
    if (width != GameWidth || height != GameHeight) return;
    width = static_cast<UINT>(ForceWidth);
    height = static_cast<UINT>(ForceHeight);
}

void ForcePresentation(D3DPRESENT_PARAMETERS& params) {
    if (ForceRefRate != 0) params.FullScreen_RefreshRateInHz = static_cast<UINT>(ForceRefRate);
    if (ForceWidth != 0 && ForceHeight != 0) {
        params.BackBufferWidth = static_cast<UINT>(ForceWidth);
        params.BackBufferHeight = static_cast<UINT>(ForceHeight);
    }
}

namespace {
// One creation, as either factory operation received it. realFactoryEx and outEx are set for
// CreateDeviceEx only, out for CreateDevice only.
struct DeviceRequest {
    IDirect3D9* factoryWrapper;
    IDirect3D9* realFactory;
    IDirect3D9Ex* realFactoryEx;
    UINT adapter;
    D3DDEVTYPE deviceType;
    HWND focusWindow;
    DWORD flags;
    D3DPRESENT_PARAMETERS* params;
    D3DDISPLAYMODEEX* fullscreenMode;
    IDirect3DDevice9** out;
    IDirect3DDevice9Ex** outEx;
};

bool IsEx(const DeviceRequest& request) { return request.realFactoryEx != nullptr; }

// The real device, made into a local pointer. The settings' behaviour flags replace the game's
// for CreateDevice only.
HRESULT CreateRealDevice(const DeviceRequest& request, IDirect3DDevice9** device, IDirect3DDevice9Ex** deviceEx) {
    if (IsEx(request)) {
        HRESULT hr = request.realFactoryEx->CreateDeviceEx(request.adapter, request.deviceType, request.focusWindow,
                                                           request.flags, request.params, request.fullscreenMode,
                                                           deviceEx);
        if (SUCCEEDED(hr)) *device = *deviceEx;
        return hr;
    }
    DWORD flags = BehaviorFlags != 0 ? static_cast<DWORD>(BehaviorFlags) : request.flags;
    return request.realFactory->CreateDevice(request.adapter, request.deviceType, request.focusWindow, flags,
                                             request.params, device);
}

// A new wrapper of the given class, filled in through the protocol's selectors. Out of memory,
// the game gets the real device rather than nothing.
template <class Wrapper, class Real>
Real* MakeDeviceWrapper(Real* real, IDirect3D9* factoryWrapper) {
    Wrapper* wrapper = new (std::nothrow) Wrapper();
    if (!wrapper) return real;
    void* inner = real;
    wrapper->QueryInterface(IID_IDirect3DVertexShader9, &inner);
    void* parent = factoryWrapper;
    wrapper->QueryInterface(IID_IDirect3DPixelShader9, &parent);
    return wrapper;
}

// The state changes that come before the real call: the game's own size, the forced refresh
// rate and size, and a new stereo state with the driver's registry profile.
void PrepareCreation(D3DPRESENT_PARAMETERS& params) {
    if (GameWidth == 0 && GameHeight == 0) {
        GameWidth = params.BackBufferWidth;
        GameHeight = params.BackBufferHeight;
    }
    ForcePresentation(params);
    // The previous state is left alone: an older device may still be in the game's hands.
    if (StereoState* state = new (std::nothrow) StereoState()) CurrentStereoState = state;
    NvAPI_Stereo_CreateConfigurationProfileRegistryKey(StereoDx9RegistryProfile);
}

// The W texture at device creation: at the forced depth size, else at the adapter's display
// mode (the back buffer's size when the mode cannot be read).
void CreateDeviceWTexture(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& params) {
    ReleaseWTexture();
    if (!MakeWTexture || DepthGetDepthResFrom != 0) return;
    uint32_t width = params.BackBufferWidth, height = params.BackBufferHeight;
    bool forced = ForceDepthSize(width, height);
    CreateWTexture(device, width, height, !forced);
}

// The default preset from what is current, then the presets that the key bindings mark for
// use by default, in list order.
void ApplyDefaultPresets() {
    CapturePreset(DefaultPreset);
    for (KeyBinding* binding : PresetsKeysList) {
        for (PresetRecord* preset : binding->Presets) {
            if (preset && preset->UseByDef) ApplyPreset(*preset);
        }
    }
}

// CreateDevice and CreateDeviceEx, in the order of their steps.
HRESULT CreateDeviceSteps(const DeviceRequest& request) {
    bool noOut = IsEx(request) ? request.outEx == nullptr : request.out == nullptr;
    // Without either there is nothing to create from or nowhere to put it: refused before any
    // state changes.
    if (noOut || !request.params) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS& params = *request.params;

    PrepareCreation(params);

    // The real creation; on failure the game's out pointer is left as it was.
    IDirect3DDevice9* device = nullptr;
    IDirect3DDevice9Ex* deviceEx = nullptr;
    HRESULT hr = CreateRealDevice(request, &device, &deviceEx);
    if (FAILED(hr)) return hr;

    if (CurrentStereoState) {
        NvAPI_Stereo_CreateHandleFromIUnknown(device, &CurrentStereoState->Handle);
        CurrentStereoState->HandleCreated = true;
    }

    ULONG countBeforeResources = ReferenceCount(device);
    CreateDeviceWTexture(device, params);

    // The wrapper the game receives.
    if (IsEx(request)) {
        *request.outEx = MakeDeviceWrapper<FIDirect3DDevice9Ex>(deviceEx, request.factoryWrapper);
    } else {
        *request.out = MakeDeviceWrapper<FakeDevice>(device, request.factoryWrapper);
    }

    RecreateStereoParamTexture(device);
    NoteResourceDevice(device, countBeforeResources);
    SetScreenSize(params.BackBufferWidth, params.BackBufferHeight);
    ApplyDefaultPresets();
    RecreateMouseDevice(request.focusWindow);
    ReadCursorIntoMousePos();
    // A success code of the runtime's reaches the game as it came.
    return hr;
}
}  // namespace

HRESULT CreateWrappedDevice(IDirect3D9* factoryWrapper, IDirect3D9* realFactory, UINT adapter,
                            D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                            D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** ppDevice) {
    return CreateDeviceSteps(DeviceRequest{factoryWrapper, realFactory, nullptr, adapter, deviceType, focusWindow,
                                           flags, params, nullptr, ppDevice, nullptr});
}

HRESULT CreateWrappedDeviceEx(IDirect3D9* factoryWrapper, IDirect3D9Ex* realFactory, UINT adapter,
                              D3DDEVTYPE deviceType, HWND focusWindow, DWORD flags,
                              D3DPRESENT_PARAMETERS* params, D3DDISPLAYMODEEX* fullscreenMode,
                              IDirect3DDevice9Ex** ppDevice) {
    return CreateDeviceSteps(DeviceRequest{factoryWrapper, realFactory, realFactory, adapter, deviceType,
                                           focusWindow, flags, params, fullscreenMode, nullptr, ppDevice});
}
