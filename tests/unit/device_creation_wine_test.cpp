// A device created through the factory wrapper on Wine's real d3d9 (under the test display):
// its per-device resources exist, it renders, and the game's last release lets it go.
#include "core/device_resources.h"
#include "stereo/stereo_param_texture.h"
#include "wine_draw.h"
#include "wine_wrapped_device.h"

namespace {
class WineDeviceCreation : public WineWrappedDevice {};
}  // namespace

TEST_F(WineDeviceCreation, ResourcesExistTheDeviceRendersAndItsLastReleaseLetsItGo) {
    ULONG factoryCount = ReferenceCount(real);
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
    ExpectLastReleaseFrees(device, factoryCount);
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
