// Reset through the device wrapper on Wine's real d3d9, which refuses a Reset while any
// default-pool resource lives: the system's own textures must not stand in the way, the device
// renders afterwards, and the game's last release still frees it.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/d3dx_library.h"
#include "core/device_resources.h"
#include "core/device_wrapper.h"
#include "records/override_records.h"
#include "saved_value.h"
#include "shader_record_fixture.h"
#include "shaders/shader_wrappers.h"
#include "stereo/stereo_param_texture.h"
#include "temp_dir.h"
#include "wine_draw.h"
#include "wine_wrapped_device.h"

namespace {
class WineDeviceReset : public WineWrappedDevice {
protected:
    // Windowed at width x height into the focus window, which the parameters do not name.
    D3DPRESENT_PARAMETERS Presentation(UINT width, UINT height) {
        D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(nullptr);
        pp.BackBufferWidth = width;
        pp.BackBufferHeight = height;
        return pp;
    }

    static void ExpectSize(IDirect3DTexture9* texture, UINT width, UINT height) {
        ASSERT_NE(texture, nullptr);
        D3DSURFACE_DESC desc = {};
        ASSERT_EQ(texture->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, width);
        EXPECT_EQ(desc.Height, height);
    }
};
}  // namespace

TEST_F(WineDeviceReset, TheSystemsTexturesDoNotBlockAResetAndTheDeviceRendersAfterIt) {
    ULONG factoryCount = ReferenceCount(real);
    IDirect3DDevice9* device = Create();
    ASSERT_NE(device, nullptr);
    ASSERT_NE(WTexture, nullptr);
    ASSERT_NE(StereoParamTexture, nullptr);

    // What the runtime makes of them when they are left alive.
    IDirect3DDevice9* realDevice = static_cast<FakeDevice*>(device)->Inner;
    D3DPRESENT_PARAMETERS pp = Presentation(96, 64);
    EXPECT_EQ(realDevice->Reset(&pp), D3DERR_INVALIDCALL);

    // Nothing more on a device the runtime left unreset: Wine's faults there.
    pp = Presentation(96, 64);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(ScreenWidth, 96u);
    EXPECT_EQ(ScreenHeight, 64u);
    ExpectSize(WTexture, 96, 64);  // the new back buffer's size
    EXPECT_NE(WSurface, nullptr);
    ExpectSize(StereoParamTexture, 8, 1);
    EXPECT_NE(MouseDevice, nullptr);  // made for the focus window
    EXPECT_EQ(DrawAndReadBack(device), 0xFF20C040u);

    // Once more, back to the first size: nothing of the first Reset is left in the way.
    pp = Presentation(64, 48);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(DrawAndReadBack(device), 0xFF20C040u);

    // Only the game's true last release lets the device and the textures go.
    device->AddRef();
    EXPECT_NE(device->Release(), 0u);
    EXPECT_NE(WTexture, nullptr);
    EXPECT_NE(StereoParamTexture, nullptr);
    ExpectLastReleaseFrees(device, factoryCount);
}

TEST_F(WineDeviceReset, AResetTheRuntimeRefusesStillMakesTheResourcesAgain) {
    ULONG factoryCount = ReferenceCount(real);
    IDirect3DDevice9* device = Create();
    ASSERT_NE(device, nullptr);
    IDirect3DTexture9* gameTexture = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &gameTexture, nullptr), D3D_OK);
    ReleaseMouseDevice();

    // The game's own default-pool texture blocks it.
    D3DPRESENT_PARAMETERS pp = Presentation(96, 64);
    EXPECT_EQ(device->Reset(&pp), D3DERR_INVALIDCALL);
    ExpectSize(WTexture, 96, 64);
    EXPECT_NE(WSurface, nullptr);
    ExpectSize(StereoParamTexture, 8, 1);
    EXPECT_NE(MouseDevice, nullptr);

    // Without it the next Reset goes through.
    gameTexture->Release();
    pp = Presentation(96, 64);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_EQ(DrawAndReadBack(device), 0xFF20C040u);
    ExpectLastReleaseFrees(device, factoryCount);
}

// A shader replaced from its override file before a Reset that empties the live lists still
// draws with its replacement once the game binds it again.
TEST_F(WineDeviceReset, AReplacedShaderStillDrawsWithItsReplacementAfterAReset) {
    SavedValue<TemplateList> templates{PixelShaderTemplates};
    SavedValue<std::vector<ShaderOverrideRecord*>> records{PixelShaderRecords};
    SavedValue<int32_t> clearShaders{ClearShaders}, method{OverrideMethod};
    PixelShaderTemplates.clear();
    PixelShaderRecords.clear();
    ClearShaders = 1;
    OverrideMethod = 1;

    // The game's shader draws blue; the file named by the CRC-32 of its code draws red.
    const char gameSource[] = "ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0\n";
    ID3DXBuffer* code = nullptr;
    ASSERT_NE(D3DX().AssembleShader, nullptr);
    ASSERT_EQ(D3DX().AssembleShader(gameSource, sizeof gameSource - 1, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, static_cast<const Bytef*>(code->GetBufferPointer()), static_cast<uInt>(code->GetBufferSize())));
    char id[9];
    std::snprintf(id, sizeof id, "%08X", crc);
    TempDir dir;
    dir.MakeDir("ShaderOverride");
    dir.MakeDir("ShaderOverride\\PixelShaders");
    dir.Write(std::string("ShaderOverride\\PixelShaders\\") + id + ".txt", "ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n");
    CurrentDir inDir(dir.Path());
    const std::string path = std::string(".\\ShaderOverride\\PixelShaders\\") + id + ".txt";
    auto* found = new ShaderOverrideRecord(path.c_str(), 0, -1, crc, id, true);
    ClearRecord(*found);  // no per-draw step: only the replacement draws
    PixelShaderTemplates.push_back(found);

    ULONG factoryCount = ReferenceCount(real);
    IDirect3DDevice9* device = Create();
    ASSERT_NE(device, nullptr);
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
    code->Release();
    ASSERT_TRUE(IsSystemWrapper(shader));
    ShaderOverrideRecord* record = static_cast<FakePixelShader9*>(shader)->Record;
    ASSERT_NE(record, nullptr) << "the override file was not taken";
    device->SetPixelShader(shader);
    EXPECT_EQ(DrawAndReadBack(device), 0xFFFF0000u);

    D3DPRESENT_PARAMETERS pp = Presentation(96, 64);
    ASSERT_EQ(device->Reset(&pp), D3D_OK);
    EXPECT_TRUE(PixelShaderRecords.empty());
    device->SetPixelShader(shader);  // a Reset unbinds everything
    EXPECT_EQ(DrawAndReadBack(device), 0xFFFF0000u);

    // Dropped from its list, the record still goes with its wrapper, and the replacement with it.
    device->SetPixelShader(nullptr);
    EXPECT_EQ(shader->Release(), 0u);
    DestroyTemplates(PixelShaderTemplates);
    ExpectLastReleaseFrees(device, factoryCount);
}
