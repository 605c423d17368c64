// What the surface creations do to the system's own resources and to the texture wrappers,
// on the recording stand-in (no stereo driver within reach: its calls do nothing).
#include "core/surface_creation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/device_resources.h"
#include "device_fixture.h"
#include "rec_d3d9.h"
#include "refusal_leftovers.h"
#include "render/texture_wrapper.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/surface_creation_mode.h"
#include "texture_fixture.h"

namespace {
// One FIDirect3DDevice9Ex that the test may release for good itself, with the W texture made
// from render targets and the rule lists emptied; everything is put back afterwards.
class SurfaceCreationResources : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceGlobals();
        ResetTextureGlobals();
        SurfaceCreationModeList.swap(savedTextureRules_);
        MakeWTexture = true;
        realFactory = RecNewFactory();
        factory = MakeFactoryWrapper<FIDirect3D9Ex>(realFactory);
        liveWithoutDevice = Rec_LiveObjects();
        MakeDevice(false);
    }
    // withWTexture: the device creation makes a W texture of its own first.
    void MakeDevice(bool withWTexture) {
        if (device) device->Release();
        DepthGetDepthResFrom = withWTexture ? 0 : 1;
        D3DPRESENT_PARAMETERS params = {};
        params.Windowed = TRUE;
        device = nullptr;
        ASSERT_EQ(factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                          nullptr, &device),
                  D3D_OK);
        ASSERT_EQ(ResourceDevice, static_cast<IDirect3DDevice9*>(Rec_LastDevice()));
        ASSERT_EQ(WTexture != nullptr, withWTexture);
        DepthGetDepthResFrom = 1;
    }
    void TearDown() override {
        Rec_Reset();
        if (device) device->Release();  // the game's reference
        factory->Release();
        SurfaceCreationModeList.swap(savedTextureRules_);
        MakeWTexture = false;
        DepthGetDepthResFrom = 0;
        LastSurfaceCreationMode = 0;
        ResetTextureGlobals();
        ResetDeviceGlobals();
    }

    void CreateRenderTarget(UINT width, UINT height) {
        IDirect3DSurface9* target = nullptr;
        device->CreateRenderTarget(width, height, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr);
        if (target) target->Release();
    }

    // The game's last reference goes: every object of the device must go with it.
    void ExpectLastReleaseFreesEverything() {
        EXPECT_EQ(device->Release(), 0u);
        device = nullptr;
        EXPECT_EQ(WTexture, nullptr);
        EXPECT_EQ(WSurface, nullptr);
        EXPECT_EQ(StereoParamTexture, nullptr);
        EXPECT_EQ(Rec_LiveObjects(), liveWithoutDevice);
    }

    IDirect3D9Ex* realFactory = nullptr;
    FIDirect3D9Ex* factory = nullptr;
    IDirect3DDevice9Ex* device = nullptr;
    int liveWithoutDevice = 0;

private:
    std::vector<SurfaceModeRule> savedTextureRules_;
};

// The W textures made at render targets hold the device as the stereo parameter texture does:
// a release that leaves the game a reference keeps them, the game's last one frees them.
TEST_F(SurfaceCreationResources, WTexturesMadeAtRenderTargetsGoWithTheGamesLastRelease) {
    ASSERT_EQ(WTexture, nullptr);
    CreateRenderTarget(1280, 720);
    CreateRenderTarget(1920, 1080);  // replaces the first
    ASSERT_NE(WTexture, nullptr);
    EXPECT_EQ(WTextureWidth, 1920u);

    device->AddRef();
    EXPECT_NE(device->Release(), 0u);
    EXPECT_NE(WTexture, nullptr);
    EXPECT_NE(StereoParamTexture, nullptr);
    ExpectLastReleaseFreesEverything();
}

// A W texture released at a render target whose new one cannot be made holds the device no
// more: a release that leaves the game a reference must not free the rest. What the refused
// creation left in its pointer is no texture.
TEST_F(SurfaceCreationResources, AWTextureThatCouldNotBeMadeAgainHoldsNothing) {
    for (void* left : RefusalLeftovers()) {
        SCOPED_TRACE(left);
        MakeDevice(true);
        RefusalLeaves leaves(left);
        Rec_SetResult("CreateTexture", static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
        CreateRenderTarget(1920, 1080);
        Rec_ClearResult("CreateTexture");
        EXPECT_EQ(WTexture, nullptr);
        EXPECT_EQ(WSurface, nullptr);
        EXPECT_EQ(WTextureWidth, 1920u);  // the size asked for
        EXPECT_EQ(WTextureHeight, 1080u);

        device->AddRef();
        EXPECT_NE(device->Release(), 0u);
        EXPECT_NE(StereoParamTexture, nullptr);
        ExpectLastReleaseFreesEverything();
    }
}

// The device creation's own textures and the W texture's level refused: none of them exists,
// whatever the refused calls left in their pointers, and the game's last release still frees
// everything.
TEST_F(SurfaceCreationResources, OwnResourcesTheDeviceRefusesAreNone) {
    device->Release();
    device = nullptr;
    for (const char* failing : {"CreateTexture", "GetSurfaceLevel"}) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << failing << ", leaving " << left);
            DepthGetDepthResFrom = 0;
            D3DPRESENT_PARAMETERS params = {};
            params.Windowed = TRUE;
            RefusalLeaves leaves(left);
            Rec_SetResult(failing, static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
            EXPECT_EQ(factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                              nullptr, &device),
                      D3D_OK);
            Rec_ClearResult(failing);
            DepthGetDepthResFrom = 1;
            const bool texturesMade = std::string(failing) == "GetSurfaceLevel";
            EXPECT_EQ(WTexture != nullptr, texturesMade);
            EXPECT_EQ(StereoParamTexture != nullptr, texturesMade);
            EXPECT_EQ(WSurface, nullptr);
            ExpectLastReleaseFreesEverything();
        }
    }
}

// Out of memory for the wrapper that a rule asks for, the game receives the real texture.
TEST_F(SurfaceCreationResources, ARuleWrapperThatCannotBeAllocatedLeavesTheRealTexture) {
    SurfaceModeRule disabled;
    disabled.IsDisabled = true;
    SurfaceCreationModeList = {disabled};
    ExpectTheRealTextureWithoutMemoryForAWrapper([&] {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(64, 32, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                        nullptr),
                  D3D_OK);
        return texture;
    });
}
}  // namespace
