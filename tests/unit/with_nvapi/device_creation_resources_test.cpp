// Device creation with its per-device resources, on the recording runtime and driver stand-ins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/device_creation.h"
#include "core/device_resources.h"
#include "core/device_wrapper.h"
#include "core/factory_wrapper.h"
#include "device_fixture.h"
#include "nvapi_standin.h"
#include "rec_d3d9.h"
#include "records/key_binding_record.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"
#include "stereo/surface_creation_mode.h"

namespace {
// Both stand-ins' calls in one order, as "d3d:Name" and "nv:Name".
std::vector<std::string> order;
// Both hooks push into the one vector, because two separate logs could not show how a runtime call
// and a driver call lie relative to each other. The prefix keeps the sources apart and lets a test
// pick them out again.
void NoteD3D(const char* name) { order.push_back(std::string("d3d:") + name); }
void NoteNv(const char* name) { order.push_back(std::string("nv:") + name); }

// Walks the driver's log by searching again from i + 1 until Nv_FindCall gives -1, so the result
// is in call order. A name that was not called gives an empty vector: check the size before
// indexing, unless the call is already proven.
std::vector<std::vector<uint32_t>> NvCalls(const char* name) {
    std::vector<std::vector<uint32_t>> calls;
    for (int i = Nv_FindCall(name, 0); i != -1; i = Nv_FindCall(name, i + 1)) {
        uint32_t args[8];
        int count = Nv_GetCall(i, nullptr, 0, args, 8);
        calls.emplace_back(args, args + count);
    }
    return calls;
}

class DeviceCreation : public ::testing::Test {
protected:
    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        // Drops the NvAPI_Initialize call from the log, so that a test can expect Nv_CallCount()
        // to be 0 when creation made no driver call.
        Nv_Reset();
        Rec_Reset();
        Rec_SetDisplayMode(1920, 1080);
        ForceWidth = ForceHeight = ForceRefRate = BehaviorFlags = 0;
        DepthForceWidth = DepthForceHeight = 0;
        DepthGetDepthResFrom = 0;
        // The value of D3DFMT_R32F; WTextureSize sets another format to see it passed on.
        DepthWFormat = 114;
        MakeWTexture = false;
        InitMouse = false;
        GameWidth = GameHeight = 0;
        std::memset(PresetConsts, 0, sizeof PresetConsts);
        DefaultPreset = PresetRecord();
        PresetsKeysList.clear();
        order.clear();

        realFactory = RecNewFactory();
        plain = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(realFactory));
        // The test does not release realFactory itself: the reference it was created with goes
        // with plain, this second one with ex. Without it the two wrappers would share a single
        // reference and TearDown would release one too many.
        realFactory->AddRef();
        ex = MakeFactoryWrapper<FIDirect3D9Ex>(realFactory);
        params = {};
        params.Windowed = TRUE;
        params.BackBufferWidth = 1280;
        params.BackBufferHeight = 720;
        params.FullScreen_RefreshRateInHz = 0;
    }
    void TearDown() override {
        // Devices go first, while the factories they were made from are still there.
        for (IDirect3DDevice9* device : devices) device->Release();
        ReleaseOwnTextures();
        // The list holds addresses of bindings that are locals of a test; left in place, they
        // would dangle when the next device creation goes through it.
        PresetsKeysList.clear();
        ex->Release();
        plain->Release();
        Rec_Reset();
        Nv_Reset();
    }

    // Makes a device through plain unless another factory is given, and keeps it for TearDown to
    // release. It passes the fixture's own params, which creation writes forced values into, so a
    // later call in the same test starts from what the earlier one left. A test that expects a
    // failure calls CreateDevice itself, since D3D_OK is expected here.
    IDirect3DDevice9* Create(IDirect3D9* factory = nullptr, DWORD flags = D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
        IDirect3DDevice9* device = nullptr;
        HRESULT hr = (factory ? factory : plain)->CreateDevice(0, D3DDEVTYPE_HAL, window, flags, &params, &device);
        EXPECT_EQ(hr, D3D_OK);
        if (device) devices.push_back(device);
        return device;
    }

    HWND window = reinterpret_cast<HWND>(0x7070);
    D3DPRESENT_PARAMETERS params = {};
    IDirect3D9Ex* realFactory = nullptr;
    FakeObject* plain = nullptr;
    FIDirect3D9Ex* ex = nullptr;
    std::vector<IDirect3DDevice9*> devices;
};
}  // namespace

TEST_F(DeviceCreation, ForcedRefreshRateSizeAndFlagsReachTheGameAndTheRealCall) {
    ForceRefRate = 60;
    ForceWidth = 1600;
    ForceHeight = 900;
    BehaviorFlags = D3DCREATE_MIXED_VERTEXPROCESSING;
    Create();
    EXPECT_EQ(params.FullScreen_RefreshRateInHz, 60u);  // the game's own structure
    EXPECT_EQ(params.BackBufferWidth, 1600u);
    EXPECT_EQ(params.BackBufferHeight, 900u);
    // Taken before the forced size is written into the structure: 1280x720 is kept here although
    // params now says 1600x900.
    EXPECT_EQ(GameWidth, 1280u);  // what the game asked for
    EXPECT_EQ(GameHeight, 720u);
    std::vector<LoggedCall> calls = CallsNamed("CreateDevice");
    ASSERT_EQ(calls.size(), 1u);
    // Arguments are counted without the object itself, so 3 is the behavior flags and 4 the
    // presentation parameters. The game passed software processing, and the forced value replaced
    // it.
    EXPECT_EQ(calls[0].args[3], static_cast<uint32_t>(D3DCREATE_MIXED_VERTEXPROCESSING));
    EXPECT_EQ(calls[0].args[4], Word32(&params));

    // CreateDeviceEx keeps the game's flags.
    IDirect3DDevice9Ex* deviceEx = nullptr;
    // BehaviorFlags still holds the mixed value here, so the software flag arriving below shows
    // that this entry ignores the setting.
    ASSERT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, nullptr,
                                 &deviceEx),
              D3D_OK);
    devices.push_back(deviceEx);
    calls = CallsNamed("CreateDeviceEx");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[3], static_cast<uint32_t>(D3DCREATE_SOFTWARE_VERTEXPROCESSING));
}

// With the height left at 0 the width is ignored as well: the result is 1280x720, not a mixed
// 1600x720.
TEST_F(DeviceCreation, OnlyBothForcedSizesForceTheBackBuffer) {
    ForceWidth = 1600;
    Create();
    EXPECT_EQ(params.BackBufferWidth, 1280u);
    EXPECT_EQ(params.BackBufferHeight, 720u);
}

// Three creations in a row: 0x0 leaves the size unknown, 800x600 fills it in, and 1024x768 no
// longer replaces it.
TEST_F(DeviceCreation, TheGamesSizeIsTakenOnceItIsKnown) {
    params.BackBufferWidth = params.BackBufferHeight = 0;
    Create();
    EXPECT_EQ(GameWidth, 0u);
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    Create();
    params.BackBufferWidth = 1024;
    params.BackBufferHeight = 768;
    Create();
    EXPECT_EQ(GameWidth, 800u);
    EXPECT_EQ(GameHeight, 600u);
}

TEST_F(DeviceCreation, DriverAndTextureCallsComeInOrder) {
    MakeWTexture = true;
    Rec_SetCallHook(NoteD3D);
    Nv_SetCallHook(NoteNv);
    // A value that creation does not end with, so the 0 checked below proves that the mode was
    // written, and that the earlier 1 is not put back.
    LastSurfaceCreationMode = 1;
    Create();
    // Unhooked at once, so that nothing called by the checks or by TearDown lands in order.
    Rec_SetCallHook(nullptr);
    Nv_SetCallHook(nullptr);

    std::vector<std::string> relevant;
    for (const std::string& call : order) {
        // rfind with position 0 is a prefix test. Driver calls are all kept, so an unexpected one
        // fails the comparison; of the runtime's calls three names count, which leaves the others
        // free to change.
        if (call.rfind("nv:", 0) == 0 || call == "d3d:CreateDevice" || call == "d3d:CreateTexture" ||
            call == "d3d:GetDisplayMode") {
            relevant.push_back(call);
        }
    }
    const std::vector<std::string> expected = {
        "nv:NvAPI_Stereo_CreateConfigurationProfileRegistryKey",
        "d3d:CreateDevice",
        "nv:NvAPI_Stereo_CreateHandleFromIUnknown",
        "nv:NvAPI_Stereo_SetSurfaceCreationMode",
        "d3d:GetDisplayMode",  // the W texture's size, asked for in forced mono mode
        "d3d:CreateTexture",  // the W texture, in forced mono mode
        "nv:NvAPI_Stereo_SetSurfaceCreationMode",
        "d3d:CreateTexture",  // the stereo parameter texture
        "nv:NvAPI_Stereo_GetSeparation",  // the default preset's capture
        "nv:NvAPI_Stereo_GetConvergence",
    };
    EXPECT_EQ(relevant, expected);
    EXPECT_EQ(NvCalls("NvAPI_Stereo_CreateConfigurationProfileRegistryKey")[0], std::vector<uint32_t>{1});
    auto handle = NvCalls("NvAPI_Stereo_CreateHandleFromIUnknown");
    ASSERT_EQ(handle.size(), 1u);
    EXPECT_EQ(handle[0][0], Word32(Rec_LastDevice()));  // the real device, not the wrapper
    auto modes = NvCalls("NvAPI_Stereo_SetSurfaceCreationMode");
    ASSERT_EQ(modes.size(), 2u);
    // Argument 0 is the stereo handle and 1 the mode: 2 is forced mono for the W texture, 0 is
    // automatic again before the stereo parameter texture is made.
    EXPECT_EQ(modes[0][1], 2u);
    EXPECT_EQ(modes[1][1], 0u);
    EXPECT_EQ(LastSurfaceCreationMode, 0);
    ASSERT_NE(CurrentStereoState, nullptr);
    EXPECT_TRUE(CurrentStereoState->HandleCreated);
    EXPECT_TRUE(CurrentStereoState->ForceUpdate);
    EXPECT_EQ(Word32(CurrentStereoState->Handle), modes[0][0]);
}

TEST_F(DeviceCreation, WTextureSize) {
    struct Case { int32_t forceW, forceH; bool modeFails; uint32_t w, h; };
    const Case cases[] = {
        {0, 0, false, 2560, 1440},    // the display mode, not the 1280x720 back buffer
        {1024, 512, false, 1024, 512},
        {1024, 0, false, 2560, 1440},  // only both forced sizes count
        {0, 0, true, 1280, 720},       // no display mode: the back buffer's size
    };
    MakeWTexture = true;
    DepthWFormat = D3DFMT_R16F;
    Rec_SetDisplayMode(2560, 1440);
    for (const Case& c : cases) {
        // Empties the log, so that the two textures counted below belong to this case's device.
        // The display mode set above has to outlast it, as the first case still expects 2560x1440.
        Rec_Reset();
        DepthForceWidth = c.forceW;
        DepthForceHeight = c.forceH;
        if (c.modeFails) Rec_SetResult("GetDisplayMode", static_cast<uint32_t>(D3DERR_INVALIDCALL));
        Create();
        std::vector<LoggedCall> textures = CallsNamed("CreateTexture");
        ASSERT_EQ(textures.size(), 2u);
        const std::vector<uint32_t> w = {c.w, c.h, 1, static_cast<uint32_t>(D3DUSAGE_RENDERTARGET),
                                         static_cast<uint32_t>(D3DFMT_R16F), static_cast<uint32_t>(D3DPOOL_DEFAULT)};
        // The W texture is created first, so it is entry 0. The first six arguments are width,
        // height, levels, usage, format and pool; the seventh is the address for the result and is
        // left out.
        EXPECT_EQ(std::vector<uint32_t>(textures[0].args.begin(), textures[0].args.begin() + 6), w) << c.w;
        EXPECT_EQ(textures[0].args[7], 0u);  // no shared handle
        EXPECT_EQ(WTextureWidth, c.w);
        EXPECT_EQ(WTextureHeight, c.h);
        ASSERT_NE(WTexture, nullptr);
        ASSERT_NE(WSurface, nullptr);
    }
}

TEST_F(DeviceCreation, StereoParamTextureAndViewSize) {
    params.BackBufferWidth = 1920;
    params.BackBufferHeight = 1080;
    Create();
    std::vector<LoggedCall> textures = CallsNamed("CreateTexture");
    ASSERT_EQ(textures.size(), 1u);  // no W texture without MakeWTexture
    const std::vector<uint32_t> expected = {8, 1, 1, 0, static_cast<uint32_t>(D3DFMT_A32B32G32R32F),
                                            static_cast<uint32_t>(D3DPOOL_DEFAULT)};
    EXPECT_EQ(std::vector<uint32_t>(textures[0].args.begin(), textures[0].args.begin() + 6), expected);
    EXPECT_NE(StereoParamTexture, nullptr);
    EXPECT_EQ(WTexture, nullptr);
    EXPECT_EQ(ScreenWidth, 1920u);
    EXPECT_EQ(ScreenHeight, 1080u);
    // Word32 compares the bits of the floats, so the reciprocals must be the exact results of the
    // division, not just close to them.
    EXPECT_EQ(Word32(ViewSize[0]), Word32(1920.0f));
    EXPECT_EQ(Word32(ViewSize[1]), Word32(1080.0f));
    EXPECT_EQ(Word32(ViewSize[2]), Word32(1.0f / 1920.0f));
    EXPECT_EQ(Word32(ViewSize[3]), Word32(1.0f / 1080.0f));

    // A size of 0 gives 0.0 for its reciprocal, never an infinity.
    params.BackBufferWidth = 0;
    params.BackBufferHeight = 0;
    Create();
    // Zero bits mean positive 0.0 in all four values; a negative zero would fail too.
    for (float v : ViewSize) EXPECT_EQ(Word32(v), 0u);
}

TEST_F(DeviceCreation, DefaultPresetIsCapturedThenPresetsForUseByDefaultAppliedInListOrder) {
    Nv_SetSeparation(50.0f);
    Nv_SetConvergence(4.0f);
    PresetConsts[0] = 0.25f;

    PresetRecord first, second, skipped;
    for (PresetRecord* p : {&first, &second, &skipped}) {
        // Unset marks a value the preset leaves as it is. A zero would instead count as a value to
        // apply and would wipe out the 0.25 in PresetConsts[0].
        for (uint32_t& c : p->Const) c = PresetValueUnset;
        p->Convergence = p->Separation = PresetValueUnset;
    }
    first.UseByDef = second.UseByDef = true;
    first.Const[1] = Word32(1.0f);
    first.Const[2] = Word32(2.0f);
    second.Const[2] = Word32(3.0f);  // applied after first: wins
    // Convergence stays unset although the separation settings are in use, so the driver's 4.0
    // must survive while the separation goes from 50 to 70.
    second.UseSepSettings = true;
    second.Separation = Word32(70.0f);
    skipped.Const[3] = Word32(9.0f);
    KeyBinding a, b;
    a.Presets = {&first, &skipped};
    b.Presets = {&second};
    // The order decides: Const[2] becomes 2.0 from the first binding, then 3.0 from the second.
    PresetsKeysList = {&a, &b};

    Create();
    EXPECT_EQ(Word32(PresetConsts[0]), Word32(0.25f));
    EXPECT_EQ(Word32(PresetConsts[1]), Word32(1.0f));
    EXPECT_EQ(Word32(PresetConsts[2]), Word32(3.0f));
    EXPECT_EQ(Word32(PresetConsts[3]), 0u);  // not marked for use by default
    EXPECT_EQ(Nv_Separation(), 70.0f);
    // Captured from what was current, then following every other application.
    EXPECT_EQ(DefaultPreset.Const[0], Word32(0.25f));
    EXPECT_EQ(DefaultPreset.Const[2], Word32(3.0f));
    EXPECT_EQ(DefaultPreset.Separation, Word32(70.0f));
    EXPECT_EQ(DefaultPreset.Convergence, Word32(4.0f));
    EXPECT_TRUE(DefaultPreset.UseSepSettings);
}

TEST_F(DeviceCreation, AFailedCreationReturnsItsResultAndLeavesTheRest) {
    Create();
    IDirect3DTexture9* texture = StereoParamTexture;
    StereoState* before = CurrentStereoState;
    Rec_SetResult("CreateDevice", static_cast<uint32_t>(D3DERR_NOTAVAILABLE));
    // Neither null nor a real device, so a failed call that wrote anything to the game's pointer,
    // even null, would show.
    auto* sentinel = reinterpret_cast<IDirect3DDevice9*>(0x5E5E);
    IDirect3DDevice9* device = sentinel;
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(device, sentinel);
    // The first device's texture stays current, because the old resources are not let go until the
    // real call has succeeded.
    EXPECT_EQ(StereoParamTexture, texture);
    ASSERT_NE(CurrentStereoState, before);  // already replaced, with no handle yet
    EXPECT_FALSE(CurrentStereoState->HandleCreated);
}

TEST_F(DeviceCreation, ASecondDeviceTakesTheResourcesOver) {
    MakeWTexture = true;
    Create();
    IDirect3DTexture9* firstW = WTexture;
    IDirect3DTexture9* firstStereo = StereoParamTexture;
    // Held by the test, so that no new texture can take a freed one's address.
    firstW->AddRef();
    firstStereo->AddRef();
    int live = Rec_LiveObjects();
    Create();
    EXPECT_NE(WTexture, firstW);
    EXPECT_NE(StereoParamTexture, firstStereo);
    // The first device's textures were let go: only the test's references are left, and once
    // they go there are the same number of objects, one device more.
    EXPECT_EQ(firstW->Release(), 0u);
    EXPECT_EQ(firstStereo->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), live + 1);

    // With the W texture made from surfaces later, a device starts without one.
    DepthGetDepthResFrom = 1;
    // The second device left a W texture behind, so null here means that creation dropped the old
    // one and did not merely skip making a new one.
    Create();
    EXPECT_EQ(WTexture, nullptr);
    EXPECT_EQ(WSurface, nullptr);
}

// The check has to come before the stereo state is replaced, which otherwise happens even when the
// real call fails. Each call leaves out one required pointer, and afterwards the state and both
// call counts must be as they were.
TEST_F(DeviceCreation, RefusesMissingParametersBeforeChangingAnything) {
    StereoState* before = CurrentStereoState;
    int calls = Rec_CallCount();
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, nullptr, &device), D3DERR_INVALIDCALL);
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, nullptr), D3DERR_INVALIDCALL);
    IDirect3DDevice9Ex* deviceEx = nullptr;
    EXPECT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, 0, nullptr, nullptr, &deviceEx), D3DERR_INVALIDCALL);
    EXPECT_EQ(CurrentStereoState, before);
    EXPECT_EQ(Nv_CallCount(), 0);
    EXPECT_EQ(Rec_CallCount(), calls);
}
