/*
 * Answers the game's requests for a Direct3D 9 factory by calling the real function and wrapping
 * the result. The original bytes are put back before the real call, which would otherwise jump
 * into the library again without end, and the jump is rewritten afterwards.
 */
#include "core/factory_entry.h"

#include "base/fatal_error.h"
#include "base/no_throw.h"
#include "core/entry_patch.h"
#include "core/factory_wrapper.h"
#include "core/library_entry.h"
#include "core/load_settings.h"
#include "settings/general.h"

bool SettingsPending = true;

namespace {
const char* const CreationFailed = "IDirect3D creation failed";

bool OutsideTarget() {
    return DefModuleName[0] != '\0' && !IsTargetProcess();
}

void LoadSettingsOnce() {
    if (!SettingsPending) return;
    // Cleared before the load, so a load that fails is not tried again.
    SettingsPending = false;
    RunWithoutThrowing(LoadSettings);
}

IDirect3D9* CallRealCreate9(UINT sdkVersion) {
    RestoreCreate9();
    IDirect3D9* real = RealDirect3DCreate9(sdkVersion);
    RepatchCreate9();
    return real;
}
}  // namespace

IDirect3D9* Create9Entry(UINT sdkVersion) {
    if (OutsideTarget()) return CallRealCreate9(sdkVersion);

    RestoreCreate9();
    LoadSettingsOnce();
    IDirect3D9* real = RealDirect3DCreate9(sdkVersion);
    if (!real) {
        FatalError(CreationFailed);
        RepatchCreate9();
        return nullptr;
    }
    FakeObject* wrapper = MakeFactoryWrapper<FakeObject>(real);
    RepatchCreate9();
    // If no wrapper could be made, the game still gets a working factory, the real one.
    return wrapper ? static_cast<IDirect3D9*>(wrapper) : real;
}

HRESULT Create9ExEntry(UINT sdkVersion, IDirect3D9Ex** ppD3D) {
    if (!ppD3D) return D3DERR_INVALIDCALL;
    if (!RealDirect3DCreate9Ex) {
        *ppD3D = nullptr;
        return D3DERR_NOTAVAILABLE;
    }

    RestoreCreate9Ex();
    // In these cases the game receives the real Ex factory unwrapped, and the settings are not
    // loaded by this call.
    if (!UseExtInterfaceOnly || OutsideTarget()) {
        HRESULT hr = RealDirect3DCreate9Ex(sdkVersion, ppD3D);
        RepatchCreate9Ex();
        return hr;
    }

    LoadSettingsOnce();
    IDirect3D9Ex* real = nullptr;
    HRESULT hr = RealDirect3DCreate9Ex(sdkVersion, &real);
    RepatchCreate9Ex();
    if (!real) {
        FatalError(CreationFailed);
        return hr;
    }
    // What a refused call left in the pointer is no factory: neither wrapped nor handed on.
    if (FAILED(hr)) return hr;
    FIDirect3D9Ex* wrapper = MakeFactoryWrapper<FIDirect3D9Ex>(real);
    *ppD3D = wrapper ? static_cast<IDirect3D9Ex*>(wrapper) : real;
    return hr;
}
