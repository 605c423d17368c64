// The per-draw work on Wine's own d3d9: a replaced pixel shader that reads the constants its
// record asks for renders with the values the passes put there.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "back_buffer_pixel.h"
#include "base/d3dx_library.h"
#include "core/device_creation.h"
#include "core/device_resources.h"
#include "core/device_wrapper.h"
#include "core/factory_wrapper.h"
#include "foreground_window.h"
#include "records/device_resource_state.h"
#include "render/draw_constants.h"
#include "shader_record_fixture.h"
#include "shaders/shader_wrappers.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "wine_device.h"

namespace {
// Red from the screen size at c0 (1 / height x 32), green from c3, where the pass moves the
// game's c5, blue from the first preset constant at c2.
const char ReplacementSource[] =
    "ps_2_0\n"
    "def c1, 32, 0, 0, 1\n"
    "mul r0.x, c0.w, c1.x\n"
    "mov r0.y, c3.x\n"
    "mov r0.z, c2.x\n"
    "mov r0.w, c1.w\n"
    "mov oC0, r0\n";

struct WineDrawPasses : ::testing::Test {
    HWND window = nullptr;
    IDirect3D9* real = nullptr;
    FakeObject* factory = nullptr;
    IDirect3DDevice9* device = nullptr;
    FakePixelShader9* wrapper = nullptr;  // holds the replacement's only reference
    // The wrapper's once it is made: its last release destroys the record.
    ShaderOverrideRecord& record = *new ShaderOverrideRecord(nullptr, -1, -1, 0, "wine", true);
    float savedPresets[PresetConstCount] = {};

    void SetUp() override {
        std::memcpy(savedPresets, PresetConsts, sizeof savedPresets);
        window = MakeForegroundWindow("WineDrawPasses");
        ASSERT_NE(window, nullptr) << "no display";
        real = CreateWineFactory();
        ASSERT_NE(real, nullptr);
        factory = MakeFactoryWrapper<FakeObject>(real);
        InitMouse = false;
        MakeWTexture = false;
        GameWidth = GameHeight = 0;
        D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(window);
        pp.BackBufferHeight = 64;
        ASSERT_EQ(factory->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                        D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
                  D3D_OK);
    }
    void TearDown() override {
        CurrentPSWrapper = nullptr;
        if (wrapper) {
            wrapper->Release();
        } else {
            delete &record;
        }
        if (device) device->Release();
        if (factory) factory->Release();
        if (window) DestroyWindow(window);
        std::memcpy(PresetConsts, savedPresets, sizeof savedPresets);
        InitMouse = true;
        GameWidth = GameHeight = 0;
    }

    // The real device, which the per-draw work and the system's own binding talk to.
    IDirect3DDevice9* Real() { return static_cast<FakeDevice*>(device)->Inner; }

    IDirect3DPixelShader9* Assemble(const char* source) {
        AssembleShaderFn assemble = D3DX().AssembleShader;
        if (!assemble) return nullptr;
        ID3DXBuffer* code = nullptr;
        IDirect3DPixelShader9* shader = nullptr;
        if (SUCCEEDED(assemble(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, &code, nullptr)))
            Real()->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
        if (code) code->Release();
        return shader;
    }

    // A pre-transformed triangle over the whole back buffer, drawn through the device wrapper,
    // and the pixel at its middle read back (without its alpha).
    D3DCOLOR DrawAndReadBack() {
        struct Vertex { float x, y, z, rhw; };
        const Vertex triangle[3] = {{-64, 0, 0.5f, 1}, {192, 0, 0.5f, 1}, {32, 192, 0.5f, 1}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZRHW);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(Vertex));
        device->EndScene();
        return BackBufferPixel(device, 64, 64, 32, 32) & 0xFFFFFF;
    }
};

// Within one step of 255 per channel: the rasteriser may round 0.5 either way.
void ExpectColour(D3DCOLOR actual, D3DCOLOR expected) {
    for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_LE(a > e ? a - e : e - a, 1) << std::hex << "colour " << actual << ", expected " << expected;
    }
}
}  // namespace

TEST_F(WineDrawPasses, AReplacedPixelShaderReadsTheConstantsItsRecordAsksFor) {
    // The 64x64 back buffer made the screen constant (64, 64, 1/64, 1/64).
    ASSERT_FLOAT_EQ(ViewSize[3], 1.0f / 64);
    IDirect3DPixelShader9* replacement = Assemble(ReplacementSource);
    ASSERT_NE(replacement, nullptr) << "D3DX could not assemble the replacement";
    ClearRecord(record);
    record.DefViewSizeConst = 0;
    record.PresetConst1 = 2;
    record.GetConst1FromReg = 5;
    record.SetConst1ToReg = 3;
    PresetConsts[0] = 0.75f;
    // The game's constants: c5 holds what the pass moves to c3; c3 itself would give nothing.
    const float moved[4] = {0.25f, 0, 0, 0}, zero[4] = {};
    device->SetPixelShaderConstantF(5, moved, 1);
    device->SetPixelShaderConstantF(3, zero, 1);

    // The replacement bound as binding binds it; the wrapper holds the live record.
    wrapper = MakeShaderWrapper<FakePixelShader9>(replacement, &record);
    Real()->SetPixelShader(replacement);
    CurrentPSWrapper = wrapper;
    ExpectColour(DrawAndReadBack(), 0x8040BF);

    // Without the wrapper bound the same shader reads the game's own registers.
    CurrentPSWrapper = nullptr;
    device->SetPixelShaderConstantF(0, zero, 1);
    device->SetPixelShaderConstantF(2, zero, 1);
    device->SetPixelShaderConstantF(3, zero, 1);
    ExpectColour(DrawAndReadBack(), 0x000000);
}

// Binding the W surface at render target 0, and giving the game's surface back there, each
// reset the scissor rectangle on Wine's device; the game's comes back after the draw, so its
// next scissored draw is still clipped.
TEST_F(WineDrawPasses, AScissoredDrawAfterTheWSurfaceAtRenderTargetZeroIsStillClipped) {
    IDirect3DPixelShader9* replacement = Assemble(ReplacementSource);
    ASSERT_NE(replacement, nullptr) << "D3DX could not assemble the replacement";
    MakeWTextureNow(Real(), 64, 64);
    ASSERT_NE(WSurface, nullptr);
    ClearRecord(record);
    record.DepthWRT = 0;
    wrapper = MakeShaderWrapper<FakePixelShader9>(replacement, &record);

    struct Vertex { float x, y, z, rhw; D3DCOLOR color; };
    const Vertex cover[3] = {{-64, 0, 0.5f, 1, 0xFFFFFFFF}, {192, 0, 0.5f, 1, 0xFFFFFFFF},
                             {32, 192, 0.5f, 1, 0xFFFFFFFF}};
    const RECT leftHalf = {0, 0, 32, 64};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);  // before the test clips it
    device->SetScissorRect(&leftHalf);
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    device->BeginScene();
    // The replacement bound as binding binds it: its draw goes to the W surface.
    Real()->SetPixelShader(replacement);
    CurrentPSWrapper = wrapper;
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cover, sizeof(Vertex));
    // The game's own draw over the whole back buffer, white by its vertex colour.
    CurrentPSWrapper = nullptr;
    device->SetPixelShader(nullptr);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cover, sizeof(Vertex));
    device->EndScene();
    device->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);

    RECT now = {};
    EXPECT_EQ(Real()->GetScissorRect(&now), D3D_OK);
    EXPECT_EQ(std::memcmp(&now, &leftHalf, sizeof now), 0)
        << now.left << ", " << now.top << ", " << now.right << ", " << now.bottom;
    EXPECT_EQ(BackBufferPixel(device, 64, 64, 16, 32), 0xFFFFFFFFu) << "inside the scissor rectangle";
    EXPECT_EQ(BackBufferPixel(device, 64, 64, 48, 32), 0xFF000000u) << "outside it";
    ReleaseWTexture();
}
