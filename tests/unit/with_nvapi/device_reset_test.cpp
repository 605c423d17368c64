// Reset and ResetEx of the device wrappers on the recording runtime and driver stand-ins: what
// goes before the real call, what is made after it, the settings read again, and the device
// references of the system's own textures.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/load_directory.h"
#include "core/device_resources.h"
#include "device_fixture.h"
#include "nvapi_standin.h"
#include "records/key_binding_record.h"
#include "records/override_records.h"
#include "records/surface_mode_rule.h"
#include "render/mouse_device.h"
#include "render/sampler_captures.h"
#include "render/texture_identification.h"
#include "saved_value.h"
#include "settings/direct_input.h"
#include "shaders/shader_wrappers.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "stereo/surface_creation_mode.h"
#include "temp_dir.h"

namespace {
// Both stand-ins' calls in one order. Runtime calls on an object the test named carry that
// name; the driver's surface mode calls carry their mode.
std::vector<std::string> order;
std::map<const void*, std::string> names;

void NoteD3D(const char* name) {
    LoggedCall call = CallAt(Rec_CallCount() - 1);
    std::string entry = std::string("d3d:") + name;
    auto named = names.find(call.self);
    if (named != names.end()) entry += " " + named->second;
    if (entry == "d3d:CreateTexture" && call.args.size() >= 2) {
        entry += " " + std::to_string(call.args[0]) + "x" + std::to_string(call.args[1]);
    }
    order.push_back(entry);
}
void NoteNv(const char* name) {
    std::string entry = std::string("nv:") + name;
    uint32_t args[4] = {};
    if (std::strcmp(name, "NvAPI_Stereo_SetSurfaceCreationMode") == 0 &&
        Nv_GetCall(Nv_CallCount() - 1, nullptr, 0, args, 4) >= 2) {
        entry += " " + std::to_string(args[1]);
    }
    order.push_back(entry);
}

// The calls of order that say what a Reset did: the releases of named objects, the real call,
// texture creations and level reads, and every driver call.
std::vector<std::string> Relevant() {
    std::vector<std::string> relevant;
    for (const std::string& call : order) {
        bool namedRelease = call.rfind("d3d:Release ", 0) == 0;
        if (call.rfind("nv:", 0) == 0 || namedRelease || call == "d3d:Reset" || call == "d3d:ResetEx" ||
            call.rfind("d3d:CreateTexture", 0) == 0 || call == "d3d:GetSurfaceLevel") {
            relevant.push_back(call);
        }
    }
    return relevant;
}

// Which device wrapper and which of its operations a Reset goes through.
enum class Entry { FakeDeviceReset, ExDeviceReset, ExDeviceResetEx };
const Entry AllEntries[] = {Entry::FakeDeviceReset, Entry::ExDeviceReset, Entry::ExDeviceResetEx};

const char* RealCallOf(Entry entry) { return entry == Entry::ExDeviceResetEx ? "ResetEx" : "Reset"; }

class DeviceReset : public ::testing::Test {
protected:
    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        Nv_Reset();
        Rec_Reset();
        Rec_SetDisplayMode(1920, 1080);
        ResetDeviceGlobals();
        ForceRefRate = 0;
        DepthForceWidth = DepthForceHeight = 0;
        DepthGetDepthResFrom = 0;
        DepthWFormat = 114;
        ClearShaders = 0;
        MakeWTexture = false;
        InitMouse = false;
        GetCurDirAtLoad = false;
        DefSurfaceCreationMode = DefRtCreationMode = DefDepthStencilSurfaceMode = DefSquareSurfaceMode = 0;
        WTextureWidth = WTextureHeight = 0;
        std::memset(PresetConsts, 0, sizeof PresetConsts);
        for (auto* rules : {&SurfaceCreationModeList, &RtCreationModeList, &DepthStencilSurfaceModeList})
            rules->clear();
        VertexShaderRecords.clear();
        PixelShaderRecords.clear();
        PresetsKeysList.clear();
        current_ = std::make_unique<CurrentDir>(dir_.Path());  // no settings file but the test's
        order.clear();
        names.clear();

        realFactory = RecNewFactory();
        factory = MakeFactoryWrapper<FIDirect3D9Ex>(realFactory);
        params.Windowed = TRUE;
        params.BackBufferWidth = 1280;
        params.BackBufferHeight = 720;
    }
    void TearDown() override {
        Rec_SetCallHook(nullptr);
        Nv_SetCallHook(nullptr);
        ChangeOwnResources(ReleaseOwnTextures);
        ReleaseMouseDevice();
        for (IDirect3DDevice9* device : devices) device->Release();
        factory->Release();
        ClearStageTextures();
        Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
        current_.reset();
        ResetDeviceGlobals();
        Rec_Reset();
        Nv_Reset();
    }

    // A new device of the wrapper that entry resets, made with params.
    IDirect3DDevice9* Create(Entry entry) {
        IDirect3DDevice9* device = nullptr;
        if (entry == Entry::FakeDeviceReset) {
            EXPECT_EQ(factory->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                            &device),
                      D3D_OK);
        } else {
            IDirect3DDevice9Ex* deviceEx = nullptr;
            EXPECT_EQ(factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                              &params, nullptr, &deviceEx),
                      D3D_OK);
            device = deviceEx;
        }
        if (device) devices.push_back(device);
        return device;
    }

    static HRESULT ResetThrough(Entry entry, IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* pp,
                                D3DDISPLAYMODEEX* mode = nullptr) {
        if (entry == Entry::ExDeviceResetEx) return static_cast<IDirect3DDevice9Ex*>(device)->ResetEx(pp, mode);
        return device->Reset(pp);
    }

    // Names the system's current textures in the call order, and starts recording it.
    void Record() {
        names.clear();
        if (WTexture) names[WTexture] = "W";
        if (WSurface) names[WSurface] = "WSurface";
        if (StereoParamTexture) names[StereoParamTexture] = "StereoTexture";
        order.clear();
        Rec_SetCallHook(NoteD3D);
        Nv_SetCallHook(NoteNv);
    }

    void WriteSettings(const std::string& text) { dir_.Write(SettingsFileName, text); }

    HWND window = reinterpret_cast<HWND>(0x7070);
    D3DPRESENT_PARAMETERS params = {};
    IDirect3D9Ex* realFactory = nullptr;
    FIDirect3D9Ex* factory = nullptr;
    std::vector<IDirect3DDevice9*> devices;
    TempDir dir_;

private:
    std::unique_ptr<CurrentDir> current_;
    // Every process-wide value these tests change, given back as it was.
    SavedValue<int32_t> forceRefRate_{ForceRefRate}, depthForceWidth_{DepthForceWidth},
        depthForceHeight_{DepthForceHeight}, depthFrom_{DepthGetDepthResFrom}, depthFormat_{DepthWFormat},
        clearShaders_{ClearShaders}, lastMode_{LastSurfaceCreationMode};
    SavedValue<int32_t> modes_[4] = {SavedValue<int32_t>{DefSurfaceCreationMode},
                                      SavedValue<int32_t>{DefRtCreationMode},
                                      SavedValue<int32_t>{DefDepthStencilSurfaceMode},
                                      SavedValue<int32_t>{DefSquareSurfaceMode}};
    SavedValue<bool> makeW_{MakeWTexture}, initMouse_{InitMouse}, curDirAtLoad_{GetCurDirAtLoad},
        stereoActivated_{StereoActivated};
    SavedValue<uint32_t> wWidth_{WTextureWidth}, wHeight_{WTextureHeight};
    SavedValue<float[PresetConstCount]> presetConsts_{PresetConsts};
    SavedValue<PresetRecord> defaultPreset_{DefaultPreset};
    SavedValue<StereoState*> stereoState_{CurrentStereoState};
    SavedValue<char[LoadPathSize]> loadDirectory_{LoadDirectory};
    SavedValue<std::vector<SurfaceModeRule>> textureRules_{SurfaceCreationModeList}, targetRules_{RtCreationModeList},
        depthRules_{DepthStencilSurfaceModeList};
    SavedValue<std::vector<ShaderOverrideRecord*>> vertexRecords_{VertexShaderRecords},
        pixelRecords_{PixelShaderRecords};
    SavedValue<std::vector<KeyBinding*>> bindings_{PresetsKeysList};
};
}  // namespace

// A successful and a refused real call run the same steps: the releases before it, the
// texture creations, the settings re-read and the default preset after it, and the real
// call's result comes back. The game's own structure shows the forced size and rate; ResetEx
// passes its display mode on untouched.
TEST_F(DeviceReset, EveryEntryReleasesBeforeTheRealCallAndMakesEverythingAfterIt) {
    WriteSettings("[General]\nDefRtCreationMode=2\n");
    MakeWTexture = true;
    ForceWidth = 1600;
    ForceHeight = 900;
    ForceRefRate = 75;
    for (Entry entry : AllEntries) {
        for (HRESULT result : {D3D_OK, D3DERR_DEVICELOST}) {
            SCOPED_TRACE(std::string(RealCallOf(entry)) + (result == D3D_OK ? " ok" : " refused"));
            IDirect3DDevice9* device = Create(entry);
            ASSERT_NE(device, nullptr);
            ASSERT_NE(WTexture, nullptr);
            ASSERT_NE(StereoParamTexture, nullptr);
            DefaultPreset.Separation = Word32(40.0f);
            DefaultPreset.Convergence = Word32(3.0f);
            DefaultPreset.Const[0] = Word32(0.5f);
            PresetConsts[0] = 0.0f;
            DefRtCreationMode = 0;
            CurrentStereoState->ForceUpdate = false;
            StereoState* state = CurrentStereoState;
            Rec_SetResult(RealCallOf(entry), static_cast<uint32_t>(result));

            D3DPRESENT_PARAMETERS pp = {};
            pp.Windowed = TRUE;
            pp.BackBufferWidth = 1024;
            pp.BackBufferHeight = 768;
            D3DDISPLAYMODEEX mode = {sizeof(D3DDISPLAYMODEEX), 1024, 768, 60, D3DFMT_X8R8G8B8,
                                     D3DSCANLINEORDERING_PROGRESSIVE};
            const D3DDISPLAYMODEEX modeAsGiven = mode;
            // Held by the test until the end, so that they are not destroyed in the middle and
            // no new texture can take an old one's address.
            IDirect3DTexture9* oldW = WTexture;
            IDirect3DTexture9* oldStereo = StereoParamTexture;
            oldW->AddRef();
            oldStereo->AddRef();
            Record();
            int start = Rec_CallCount();
            EXPECT_EQ(ResetThrough(entry, device, &pp, &mode), result);
            Rec_SetCallHook(nullptr);
            Nv_SetCallHook(nullptr);

            const std::vector<std::string> expected = {
                "d3d:Release WSurface",
                "d3d:Release W",
                "d3d:Release StereoTexture",
                std::string("d3d:") + RealCallOf(entry),
                "d3d:CreateTexture 8x1",
                "nv:NvAPI_Stereo_SetSurfaceCreationMode 2",
                "d3d:CreateTexture 1600x900",  // the new back buffer's size, as forced
                "nv:NvAPI_Stereo_SetSurfaceCreationMode 0",
                "d3d:GetSurfaceLevel",
                "nv:NvAPI_Stereo_SetSeparation",
                "nv:NvAPI_Stereo_SetConvergence",
            };
            EXPECT_EQ(Relevant(), expected);

            // The real call gets the game's own structure, forced; the display mode as it was.
            std::vector<LoggedCall> real = CallsNamed(RealCallOf(entry), start);
            ASSERT_EQ(real.size(), 1u);
            EXPECT_EQ(real[0].self, static_cast<void*>(Rec_LastDevice()));
            EXPECT_EQ(real[0].args[0], Word32(&pp));
            if (entry == Entry::ExDeviceResetEx) {
                ASSERT_EQ(real[0].args.size(), 2u);
                EXPECT_EQ(real[0].args[1], Word32(&mode));
            }
            EXPECT_EQ(std::memcmp(&mode, &modeAsGiven, sizeof mode), 0);
            EXPECT_EQ(pp.BackBufferWidth, 1600u);
            EXPECT_EQ(pp.BackBufferHeight, 900u);
            EXPECT_EQ(pp.FullScreen_RefreshRateInHz, 75u);
            EXPECT_EQ(GameWidth, 1280u);  // the size the first creation asked for stays
            EXPECT_EQ(GameHeight, 720u);

            // The per-device resources follow the new back buffer.
            EXPECT_EQ(ScreenWidth, 1600u);
            EXPECT_EQ(ScreenHeight, 900u);
            EXPECT_EQ(Word32(ViewSize[0]), Word32(1600.0f));
            EXPECT_EQ(Word32(ViewSize[3]), Word32(1.0f / 900.0f));
            EXPECT_NE(WTexture, nullptr);
            EXPECT_NE(WSurface, nullptr);
            EXPECT_NE(StereoParamTexture, nullptr);
            EXPECT_EQ(WTextureWidth, 1600u);
            EXPECT_EQ(WTextureHeight, 900u);
            EXPECT_EQ(LastSurfaceCreationMode, 0);
            EXPECT_EQ(CurrentStereoState, state);  // the same state, asked to count its next poll
            EXPECT_TRUE(CurrentStereoState->ForceUpdate);

            // The settings file read again, the default preset applied again.
            EXPECT_EQ(DefRtCreationMode, 2);
            EXPECT_EQ(Word32(PresetConsts[0]), Word32(0.5f));
            EXPECT_EQ(Nv_Separation(), 40.0f);
            EXPECT_EQ(Nv_Convergence(), 3.0f);
            Rec_ClearResult(RealCallOf(entry));
            EXPECT_EQ(oldW->Release(), 0u);  // the system let go of both
            EXPECT_EQ(oldStereo->Release(), 0u);
        }
    }
}

TEST_F(DeviceReset, WithoutParametersOnlyTheRealCallIsMadeAndItsRefusalReturned) {
    MakeWTexture = true;
    auto* fakeWrapped = reinterpret_cast<F_IDirect3DTexture9*>(0x1000);  // never touched
    auto* fakeTexture = reinterpret_cast<IDirect3DBaseTexture9*>(0x2000);
    for (Entry entry : AllEntries) {
        SCOPED_TRACE(RealCallOf(entry));
        IDirect3DDevice9* device = Create(entry);
        ASSERT_NE(device, nullptr);
        IDirect3DTexture9* w = WTexture;
        IDirect3DTexture9* stereo = StereoParamTexture;
        WrappedStageTextures[2] = fakeWrapped;
        Sampler1Texture = fakeTexture;
        StereoActivated = true;
        Rec_SetResult(RealCallOf(entry), static_cast<uint32_t>(D3DERR_INVALIDCALL));
        int start = Rec_CallCount();
        int driverCalls = Nv_CallCount();

        EXPECT_EQ(ResetThrough(entry, device, nullptr), D3DERR_INVALIDCALL);
        ASSERT_EQ(Rec_CallCount(), start + 1);
        LoggedCall real = CallAt(start);
        EXPECT_EQ(real.name, RealCallOf(entry));
        EXPECT_EQ(real.args[0], 0u);
        EXPECT_EQ(Nv_CallCount(), driverCalls);
        EXPECT_EQ(WTexture, w);
        EXPECT_EQ(StereoParamTexture, stereo);
        EXPECT_EQ(WrappedStageTextures[2], fakeWrapped);
        EXPECT_EQ(Sampler1Texture, fakeTexture);
        EXPECT_TRUE(StereoActivated);
        Rec_ClearResult(RealCallOf(entry));
        ClearStageTextures();
        Sampler1Texture = nullptr;
    }
}

TEST_F(DeviceReset, WTextureSize) {
    struct Case {
        const char* what;
        bool make;
        int32_t from;
        int32_t depthW, depthH;    // DepthForceWidth, DepthForceHeight
        int32_t forceW, forceH;    // ForceWidth, ForceHeight at the Reset
        bool renderTargetBefore;   // a 1920x1080 render target made the last W texture
        uint32_t w, h;             // 0: no W texture
    };
    const Case cases[] = {
        {"follows the back buffer, as forced", true, 0, 0, 0, 1600, 900, false, 1600, 900},
        {"follows the back buffer", true, 0, 0, 0, 0, 0, false, 1280, 720},
        {"the last render target's size", true, 1, 0, 0, 0, 0, true, 1920, 1080},
        {"no depth-stencil surface yet", true, 2, 0, 0, 0, 0, false, 0, 0},
        {"the forced depth size", true, 1, 1024, 512, 0, 0, false, 1024, 512},
        {"only both forced depth sizes count", true, 0, 1024, 0, 0, 0, false, 1280, 720},
        {"none asked for", false, 0, 0, 0, 0, 0, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec_Reset();
        Nv_Reset();
        WTextureWidth = WTextureHeight = 0;
        MakeWTexture = c.make;
        DepthGetDepthResFrom = c.from;
        DepthForceWidth = c.depthW;
        DepthForceHeight = c.depthH;
        ForceWidth = ForceHeight = 0;
        IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
        ASSERT_NE(device, nullptr);
        if (c.renderTargetBefore) {
            IDirect3DSurface9* target = nullptr;
            ASSERT_EQ(device->CreateRenderTarget(1920, 1080, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                                 nullptr),
                      D3D_OK);
            target->Release();
        }
        ForceWidth = c.forceW;
        ForceHeight = c.forceH;
        D3DPRESENT_PARAMETERS pp = params;
        int start = Rec_CallCount();
        int driverStart = Nv_CallCount();
        ASSERT_EQ(device->Reset(&pp), D3D_OK);

        std::vector<LoggedCall> wCalls;
        for (const LoggedCall& call : CallsNamed("CreateTexture", start)) {
            if (call.args[3] == static_cast<uint32_t>(D3DUSAGE_RENDERTARGET)) wCalls.push_back(call);
        }
        std::vector<uint32_t> modes;
        for (int i = Nv_FindCall("NvAPI_Stereo_SetSurfaceCreationMode", driverStart); i != -1;
             i = Nv_FindCall("NvAPI_Stereo_SetSurfaceCreationMode", i + 1)) {
            uint32_t args[2] = {};
            Nv_GetCall(i, nullptr, 0, args, 2);
            modes.push_back(args[1]);
        }
        if (c.w == 0) {
            EXPECT_TRUE(wCalls.empty());
            EXPECT_EQ(WTexture, nullptr);
            EXPECT_EQ(WSurface, nullptr);
        } else {
            ASSERT_EQ(wCalls.size(), 1u);
            const std::vector<uint32_t> expected = {c.w, c.h, 1, static_cast<uint32_t>(D3DUSAGE_RENDERTARGET),
                                                    static_cast<uint32_t>(D3DFMT_R32F),
                                                    static_cast<uint32_t>(D3DPOOL_DEFAULT)};
            EXPECT_EQ(std::vector<uint32_t>(wCalls[0].args.begin(), wCalls[0].args.begin() + 6), expected);
            EXPECT_NE(WTexture, nullptr);
            EXPECT_NE(WSurface, nullptr);
            EXPECT_EQ(WTextureWidth, c.w);
            EXPECT_EQ(WTextureHeight, c.h);
        }
        // Whenever a W texture is asked for, it is asked for in forced mono mode, and the
        // driver is automatic again afterwards.
        EXPECT_EQ(modes, (c.make ? std::vector<uint32_t>{2, 0} : std::vector<uint32_t>{}));
    }
}

// A windowed back buffer of 0x0 that the runtime leaves as it is: a screen size of 0 with
// reciprocals of 0.0, never an infinity in a shader constant, and no W texture without pixels.
TEST_F(DeviceReset, AZeroSizedBackBufferGivesZeroReciprocalsAndNoWTexture) {
    MakeWTexture = true;
    IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
    ASSERT_NE(device, nullptr);
    D3DPRESENT_PARAMETERS pp = params;
    pp.BackBufferWidth = pp.BackBufferHeight = 0;
    int start = Rec_CallCount();
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(ScreenWidth, 0u);
    EXPECT_EQ(ScreenHeight, 0u);
    for (float v : ViewSize) EXPECT_EQ(Word32(v), 0u);
    EXPECT_EQ(CallsNamed("CreateTexture", start).size(), 1u);  // the stereo parameter texture only
    EXPECT_EQ(WTexture, nullptr);
    EXPECT_NE(StereoParamTexture, nullptr);
}

TEST_F(DeviceReset, OnlyTheDefaultModesAndTheSurfaceRulesAreReadAgain) {
    IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
    ASSERT_NE(device, nullptr);
    auto reset = [&] {
        D3DPRESENT_PARAMETERS pp = params;
        EXPECT_EQ(device->Reset(&pp), D3D_OK);
    };
    auto listed = [](const std::vector<SurfaceModeRule>& rules) {
        std::vector<std::string> ruleNames;
        for (const SurfaceModeRule& rule : rules) ruleNames.push_back(rule.Name);
        return ruleNames;
    };

    // Edited since the settings load: the Reset lists replace the normal ones where they name
    // rules, and no other key is taken.
    WriteSettings(
        "[General]\n"
        "DefSurfaceCreationMode=1\nDefRtCreationMode=2\nDefDepthStencilSurfaceMode=1\nDefSquareSurfaceMode=2\n"
        "ForceWidth=800\nForceHeight=600\nMakeWTexture=1\nClearShaders=1\nInitMouse=1\nDepthGetDepthResFrom=2\n"
        "RtCreationModeList=A;\nRtCreationModeListReset=B;\nSurfaceCreationModeList=C;D;\n"
        "[RTB]\nDefMode=2\nWidth=64\n");
    reset();
    EXPECT_EQ(DefSurfaceCreationMode, 1);
    EXPECT_EQ(DefRtCreationMode, 2);
    EXPECT_EQ(DefDepthStencilSurfaceMode, 1);
    EXPECT_EQ(DefSquareSurfaceMode, 2);
    EXPECT_EQ(listed(RtCreationModeList), std::vector<std::string>{"B"});
    EXPECT_EQ(RtCreationModeList[0].DefMode, 2);
    EXPECT_EQ(RtCreationModeList[0].Width, 64);
    EXPECT_EQ(listed(SurfaceCreationModeList), (std::vector<std::string>{"C", "D"}));
    EXPECT_TRUE(DepthStencilSurfaceModeList.empty());
    EXPECT_EQ(ForceWidth, 0);
    EXPECT_EQ(ForceHeight, 0);
    EXPECT_FALSE(MakeWTexture);
    EXPECT_EQ(ClearShaders, 0);
    EXPECT_FALSE(InitMouse);
    EXPECT_EQ(DepthGetDepthResFrom, 0);

    // A missing key or one that is no number keeps its mode; lists named nowhere are empty.
    WriteSettings("[General]\nDefRtCreationMode=fast\nDefSquareSurfaceMode=0\n");
    reset();
    EXPECT_EQ(DefSurfaceCreationMode, 1);
    EXPECT_EQ(DefRtCreationMode, 2);
    EXPECT_EQ(DefSquareSurfaceMode, 0);
    EXPECT_TRUE(RtCreationModeList.empty());
    EXPECT_TRUE(SurfaceCreationModeList.empty());

    // Without a file nothing is read: the rules keep their counts.
    ASSERT_TRUE(DeleteFileA(dir_.PathOf(SettingsFileName).c_str()));
    RtCreationModeList.resize(1);
    RtCreationModeList[0].MatchCount = 5;
    reset();
    ASSERT_EQ(RtCreationModeList.size(), 1u);
    EXPECT_EQ(RtCreationModeList[0].MatchCount, 5);
    EXPECT_EQ(DefSurfaceCreationMode, 1);

    // With GetCurDirAtLoad the file of the folder current at load, not of the current one.
    TempDir loadDir;
    loadDir.Write(SettingsFileName, "[General]\nDefSurfaceCreationMode=2\n");
    WriteSettings("[General]\nDefSurfaceCreationMode=0\n");
    std::snprintf(LoadDirectory, sizeof LoadDirectory, "%s", loadDir.Path().c_str());
    GetCurDirAtLoad = true;
    reset();
    EXPECT_EQ(DefSurfaceCreationMode, 2);
}

TEST_F(DeviceReset, StageTablesCapturesAndStereoActivatedAreClearedBeforeTheRealCall) {
    MakeWTexture = true;
    IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
    ASSERT_NE(device, nullptr);
    // Only addresses: the tables and captures hold no references, so none may be released.
    for (int stage = 0; stage < StageTextureCount; ++stage) {
        WrappedStageTextures[stage] = reinterpret_cast<F_IDirect3DTexture9*>(0x1000 + stage * 16);
        UnwrappedStageTextures[stage] = reinterpret_cast<IDirect3DBaseTexture9*>(0x2000 + stage * 16);
    }
    Sampler1Texture = reinterpret_cast<IDirect3DBaseTexture9*>(0x3000);
    Sampler2Texture = reinterpret_cast<IDirect3DBaseTexture9*>(0x3010);
    Sampler3Texture = reinterpret_cast<IDirect3DBaseTexture9*>(0x3020);
    StereoActivated = true;

    // What the real call finds: nothing of the system's left.
    static bool clearAtRealCall;
    clearAtRealCall = false;
    Rec_SetCallHook([](const char* name) {
        if (std::strcmp(name, "Reset") != 0) return;
        bool clear = !StereoActivated && !Sampler1Texture && !Sampler2Texture && !Sampler3Texture && !WTexture &&
                     !WSurface && !StereoParamTexture && !MouseDevice;
        for (int stage = 0; stage < StageTextureCount; ++stage) {
            clear = clear && !WrappedStageTextures[stage] && !UnwrappedStageTextures[stage];
        }
        clearAtRealCall = clear;
    });
    D3DPRESENT_PARAMETERS pp = params;
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    Rec_SetCallHook(nullptr);
    EXPECT_TRUE(clearAtRealCall);

    for (int stage = 0; stage < StageTextureCount; ++stage) {
        EXPECT_EQ(WrappedStageTextures[stage], nullptr);
        EXPECT_EQ(UnwrappedStageTextures[stage], nullptr);
    }
    EXPECT_EQ(Sampler1Texture, nullptr);
    EXPECT_EQ(Sampler2Texture, nullptr);
    EXPECT_EQ(Sampler3Texture, nullptr);
    EXPECT_FALSE(StereoActivated);
}

// With ClearShaders 1 the live lists are emptied, but the records stay with their wrappers,
// which go on binding their replacements and destroy them at their last release; any other
// value leaves the lists alone.
TEST_F(DeviceReset, ClearShadersOneEmptiesTheLiveListsAndTheWrappersKeepTheirReplacements) {
    IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
    ASSERT_NE(device, nullptr);
    IDirect3DDevice9Ex* real = Rec_LastDevice();
    const DWORD vsCode[] = {0xFFFE0200, 0x0000FFFF};  // vs_2_0, end
    const DWORD psCode[] = {0xFFFF0200, 0x0000FFFF};  // ps_2_0, end
    for (int32_t clearShaders : {0, 1, 2}) {
        SCOPED_TRACE(clearShaders);
        IDirect3DVertexShader9 *gameVs = nullptr, *replacementVs = nullptr;
        IDirect3DPixelShader9 *gamePs = nullptr, *replacementPs = nullptr;
        ASSERT_EQ(real->CreateVertexShader(vsCode, &gameVs), D3D_OK);
        ASSERT_EQ(real->CreateVertexShader(vsCode, &replacementVs), D3D_OK);
        ASSERT_EQ(real->CreatePixelShader(psCode, &gamePs), D3D_OK);
        ASSERT_EQ(real->CreatePixelShader(psCode, &replacementPs), D3D_OK);
        auto* vsRecord = new ShaderOverrideRecord(nullptr, 0, -1, 0x11111111u, "11111111", true);
        auto* psRecord = new ShaderOverrideRecord(nullptr, 0, -1, 0x22222222u, "22222222", true);
        vsRecord->GameShader = gameVs;
        vsRecord->ReplacementShader = replacementVs;
        psRecord->GameShader = gamePs;
        psRecord->ReplacementShader = replacementPs;
        auto* vs = MakeShaderWrapper<FakeVertexShader9>(gameVs, vsRecord);
        auto* ps = MakeShaderWrapper<FakePixelShader9>(gamePs, psRecord);
        VertexShaderRecords = {vsRecord};
        PixelShaderRecords = {psRecord};
        ClearShaders = clearShaders;

        D3DPRESENT_PARAMETERS pp = params;
        EXPECT_EQ(device->Reset(&pp), D3D_OK);
        if (clearShaders == 1) {
            EXPECT_TRUE(VertexShaderRecords.empty());
            EXPECT_TRUE(PixelShaderRecords.empty());
        } else {
            EXPECT_EQ(VertexShaderRecords, std::vector<ShaderOverrideRecord*>{vsRecord});
            EXPECT_EQ(PixelShaderRecords, std::vector<ShaderOverrideRecord*>{psRecord});
        }
        int start = Rec_CallCount();
        EXPECT_EQ(device->SetVertexShader(vs), D3D_OK);
        EXPECT_EQ(device->SetPixelShader(ps), D3D_OK);
        std::vector<LoggedCall> boundVs = CallsNamed("SetVertexShader", start);
        std::vector<LoggedCall> boundPs = CallsNamed("SetPixelShader", start);
        ASSERT_EQ(boundVs.size(), 1u);
        ASSERT_EQ(boundPs.size(), 1u);
        EXPECT_EQ(boundVs[0].args[0], Word32(replacementVs));
        EXPECT_EQ(boundPs[0].args[0], Word32(replacementPs));

        // Listed or dropped, a record goes with its wrapper's last release, and its replacement
        // with it.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        start = Rec_CallCount();
        vs->Release();
        ps->Release();
        EXPECT_TRUE(VertexShaderRecords.empty());
        EXPECT_TRUE(PixelShaderRecords.empty());
        IUnknown* const shaders[] = {gameVs, replacementVs, gamePs, replacementPs};
        for (IUnknown* shader : shaders) {
            int releases = 0;
            for (const LoggedCall& call : CallsNamed("Release", start)) releases += call.self == shader ? 1 : 0;
            EXPECT_EQ(releases, 1);
        }
    }
}

TEST_F(DeviceReset, WithInitMouseClearTheMouseDeviceGoes) {
    IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
    ASSERT_NE(device, nullptr);
    IDirectInput8A* input = nullptr;
    ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                 reinterpret_cast<void**>(&input), nullptr),
              DI_OK);
    IDirectInputDevice8A* mouse = nullptr;
    ASSERT_EQ(input->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    mouse->AddRef();  // the test's own, to see the system let go of its
    MouseDevice = mouse;
    InitMouse = false;
    D3DPRESENT_PARAMETERS pp = params;
    EXPECT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(MouseDevice, nullptr);
    EXPECT_EQ(mouse->Release(), 0u);
    input->Release();
}

// The game's last release of a device frees it, with the system's textures, however a Reset
// changed how many references those hold; any earlier release leaves them alone.
TEST_F(DeviceReset, TheGamesLastReleaseStillFreesTheDeviceAfterAReset) {
    struct Case {
        const char* what;
        bool wAfter;       // a W texture is made again
        bool noTextures;   // the runtime makes no texture after the call
        HRESULT result;
    };
    const Case cases[] = {
        {"both textures made again", true, false, D3D_OK},
        {"no W texture any more", false, false, D3D_OK},
        {"a refused Reset after which nothing can be made", true, true, D3DERR_DEVICELOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int live = Rec_LiveObjects();
        MakeWTexture = true;
        IDirect3DDevice9* device = Create(Entry::FakeDeviceReset);
        ASSERT_NE(device, nullptr);
        devices.pop_back();  // released here
        device->AddRef();    // the game holds it twice
        MakeWTexture = c.wAfter;
        if (c.noTextures) Rec_SetResult("CreateTexture", static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
        Rec_SetResult("Reset", static_cast<uint32_t>(c.result));
        D3DPRESENT_PARAMETERS pp = params;
        EXPECT_EQ(device->Reset(&pp), c.result);
        Rec_ClearResult("CreateTexture");
        Rec_ClearResult("Reset");
        EXPECT_EQ(WTexture != nullptr, c.wAfter && !c.noTextures);
        EXPECT_EQ(StereoParamTexture != nullptr, !c.noTextures);
        IDirect3DTexture9* w = WTexture;
        IDirect3DTexture9* stereo = StereoParamTexture;

        EXPECT_NE(device->Release(), 0u);  // the game still holds it
        EXPECT_EQ(WTexture, w);
        EXPECT_EQ(StereoParamTexture, stereo);
        EXPECT_EQ(device->Release(), 0u);
        EXPECT_EQ(WTexture, nullptr);
        EXPECT_EQ(StereoParamTexture, nullptr);
        EXPECT_EQ(Rec_LiveObjects(), live);  // the device and its textures are gone
    }
}

// A Reset of an older device brings the textures over to it from the newer one: each device's
// last release still frees it.
TEST_F(DeviceReset, TheTexturesMoveToTheDeviceThatIsReset) {
    MakeWTexture = true;
    int live = Rec_LiveObjects();
    IDirect3DDevice9* older = Create(Entry::FakeDeviceReset);
    IDirect3DDevice9* newer = Create(Entry::ExDeviceReset);
    ASSERT_NE(older, nullptr);
    ASSERT_NE(newer, nullptr);
    devices.clear();  // released here
    D3DPRESENT_PARAMETERS pp = params;
    EXPECT_EQ(older->Reset(&pp), D3D_OK);
    EXPECT_EQ(newer->Release(), 0u);
    EXPECT_NE(WTexture, nullptr);  // they live on the older device now
    EXPECT_NE(StereoParamTexture, nullptr);
    EXPECT_EQ(older->Release(), 0u);
    EXPECT_EQ(WTexture, nullptr);
    EXPECT_EQ(StereoParamTexture, nullptr);
    EXPECT_EQ(Rec_LiveObjects(), live);
}
