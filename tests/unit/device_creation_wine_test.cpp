// A device created through the factory wrapper on Wine's real d3d9 (under the test display):
// its per-device resources exist, it renders, and the game's last release lets it go.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "back_buffer_pixel.h"
#include "core/device_creation.h"
#include "foreground_window.h"
#include "wine_device.h"
#include "core/device_resources.h"
#include "core/factory_wrapper.h"
#include "core/library_entry.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/stereo_param_texture.h"

namespace {
ULONG Count(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

struct WineDeviceCreation : ::testing::Test {
    HWND window = nullptr;
    IDirect3D9* real = nullptr;
    FakeObject* factory = nullptr;

    void SetUp() override {
        window = MakeForegroundWindow("WineDeviceCreation");
        ASSERT_NE(window, nullptr) << "no display";

        real = CreateWineFactory();
        ASSERT_NE(real, nullptr);
        factory = MakeFactoryWrapper<FakeObject>(real);

        DllInstance = GetModuleHandleA(nullptr);
        CreateDirectInputObject(DllInstance);
        MakeWTexture = true;
        DepthGetDepthResFrom = 0;
        DepthForceWidth = DepthForceHeight = 0;
        ForceWidth = ForceHeight = 0;
        InitMouse = true;
    }
    void TearDown() override {
        MakeWTexture = false;
        InitMouse = true;
        ReleaseMouseDevice();
        ReleaseDirectInputObject();
        if (factory) factory->Release();
        if (window) DestroyWindow(window);
    }

    IDirect3DDevice9* Create() {
        D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(window);
        IDirect3DDevice9* device = nullptr;
        EXPECT_EQ(factory->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
        return device;
    }
};

// Draws one pre-transformed triangle over the middle of the back buffer and reads the pixel
// there back.
D3DCOLOR DrawAndReadBack(IDirect3DDevice9* device) {
    struct Vertex { float x, y, z, rhw; D3DCOLOR color; };
    const Vertex triangle[3] = {{0, 0, 0.5f, 1, 0xFF20C040}, {64, 0, 0.5f, 1, 0xFF20C040}, {32, 48, 0.5f, 1, 0xFF20C040}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
    device->BeginScene();
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
    device->EndScene();
    return BackBufferPixel(device, 64, 48, 32, 10);
}
}  // namespace

TEST_F(WineDeviceCreation, ResourcesExistTheDeviceRendersAndItsLastReleaseLetsItGo) {
    ULONG factoryCount = Count(real);
    IDirect3DDevice9* device = Create();
    ASSERT_NE(device, nullptr);

    ASSERT_NE(WTexture, nullptr);
    ASSERT_NE(WSurface, nullptr);
    D3DSURFACE_DESC desc = {};
    WTexture->GetLevelDesc(0, &desc);
    D3DDISPLAYMODE mode = {};
    real->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    EXPECT_EQ(desc.Width, mode.Width);  // the display mode's size, not the 64x48 back buffer
    EXPECT_EQ(desc.Height, mode.Height);
    EXPECT_EQ(desc.Usage, static_cast<DWORD>(D3DUSAGE_RENDERTARGET));
    EXPECT_EQ(desc.Format, D3DFMT_R32F);
    ASSERT_NE(StereoParamTexture, nullptr);
    StereoParamTexture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 8u);
    EXPECT_EQ(desc.Height, 1u);
    EXPECT_EQ(desc.Format, D3DFMT_A32B32G32R32F);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_NE(MouseDevice, nullptr);

    EXPECT_EQ(DrawAndReadBack(device), 0xFF20C040u);

    // The game's last release: the system's own textures must not keep the device alive.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_EQ(WTexture, nullptr);
    EXPECT_EQ(StereoParamTexture, nullptr);
    EXPECT_EQ(Count(real), factoryCount);  // the device let go of its factory: it is gone
}

TEST_F(WineDeviceCreation, NoMouseDeviceWithInitMouseClear) {
    IDirect3DDevice9* first = Create();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(MouseDevice, nullptr);
    InitMouse = false;
    IDirect3DDevice9* second = Create();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MouseDevice, nullptr);  // the earlier device's mouse is released too
    second->Release();
    first->Release();
}
