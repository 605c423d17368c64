#include "core/device_reset.h"

#include "base/load_directory.h"
#include "base/no_throw.h"
#include "core/device_creation.h"
#include "core/device_resources.h"
#include "records/override_records.h"
#include "render/mouse_device.h"
#include "render/sampler_captures.h"
#include "render/texture_identification.h"
#include "settings/general.h"
#include "settings/settings_file.h"
#include "settings/surface_rule_sections.h"
#include "stereo/presets.h"
#include "stereo/stereo_state.h"

namespace {
// The window the mouse device follows: the one the device presents into, which the runtime
// takes to be the focus window when the parameters name none.
HWND PresentationWindow(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& params) {
    if (params.hDeviceWindow) return params.hDeviceWindow;
    D3DDEVICE_CREATION_PARAMETERS creation = {};
    if (FAILED(device->GetCreationParameters(&creation))) return nullptr;
    return creation.hFocusWindow;
}

// The W texture again, when the settings ask for one: at the forced depth size, else at the
// new back buffer's when it follows the device, else at the size of the last W texture that a
// surface made (none when no surface has made one yet).
void RemakeWTexture(IDirect3DDevice9* device) {
    if (!MakeWTexture) return;
    uint32_t width = WTextureWidth, height = WTextureHeight;
    if (!ForceDepthSize(width, height) && DepthGetDepthResFrom == 0) {
        width = ScreenWidth;
        height = ScreenHeight;
    }
    CreateWTexture(device, width, height);
}

// Only the four default surface modes and the surface rules, and only from a file that opens
// and loads; every other setting keeps what the settings load gave it.
void ReadSurfaceSettingsAgain() {
    RunWithoutThrowing([] {
        SettingsReader reader;
        if (!LoadSettingsFile(reader, LoadDirPath(SettingsFileName))) return;
        ReadDefaultSurfaceModes(reader);
        LoadSurfaceModeRules(reader, true);
    });
}
}  // namespace

void BeforeRealReset(D3DPRESENT_PARAMETERS& params) {
    ReleaseMouseDevice();
    ForcePresentation(params);
    ClearStageTextures();
    ChangeOwnResources(ReleaseOwnTextures);
    Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
    StereoActivated = false;
}

void AfterRealReset(IDirect3DDevice9* device, const D3DPRESENT_PARAMETERS& params) {
    ClearStageTextures();
    if (ClearShaders == 1) {
        // Their wrappers keep their records and go on binding the replacements.
        ClearLiveRecords(PixelShaderRecords);
        ClearLiveRecords(VertexShaderRecords);
    }

    // The textures live on this device now, whichever device held them before.
    ULONG countBeforeResources = ReferenceCount(device);
    RecreateStereoParamTexture(device);
    // Its content comes from the next poll, which is to count as a change.
    if (CurrentStereoState) CurrentStereoState->ForceUpdate = true;
    if (InitMouse) MouseDevice = CreateMouseDevice(PresentationWindow(device, params));
    ReadCursorIntoMousePos();
    SetScreenSize(params.BackBufferWidth, params.BackBufferHeight);
    RemakeWTexture(device);
    NoteResourceDevice(device, countBeforeResources);

    ReadSurfaceSettingsAgain();
    ApplyPreset(DefaultPreset);
}
