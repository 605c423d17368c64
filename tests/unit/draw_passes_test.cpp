// The per-draw work as the device wrapper's draws run it on the recording stand-in: the pass
// structure, the W render target and W texture, and the sampler captures with their restores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "records/device_resource_state.h"
#include "refusal_leftovers.h"
#include "render/draw_depth_target.h"
#include "render/draw_rules.h"
#include "render/mouse_device.h"
#include "render/sampler_captures.h"
#include "shader_record_fixture.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "texture_fixture.h"
#include "word32.h"

namespace {
constexpr DWORD VertexCode[] = {0xFFFE0300, 0x0000FFFF};
constexpr DWORD PixelCode[] = {0xFFFF0300, 0x0000FFFF};
constexpr int States = CapturedSamplerStateCount;

uint32_t W(const void* pointer) { return Word32(pointer); }

// One call the passes must make on the real device; args marked in any are not compared (the
// addresses of the passes' own locals).
struct Expected {
    const char* name;
    std::vector<uint32_t> args;
    uint32_t any = 0;  // bit i: argument i may be anything
};

class DrawPasses : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ResetTextureGlobals();
        saved = {WTexture, WSurface, WTextureWidth, WTextureHeight, ScreenWidth, ScreenHeight};
        ClearRecord(vsRecord);
        ClearRecord(psRecord);
        IDirect3DVertexShader9* vs = nullptr;
        IDirect3DPixelShader9* ps = nullptr;
        realDevice->CreateVertexShader(VertexCode, &vs);
        realDevice->CreatePixelShader(PixelCode, &ps);
        vsWrapper = MakeShaderWrapper<FakeVertexShader9>(vs, &vsRecord);
        psWrapper = MakeShaderWrapper<FakePixelShader9>(ps, &psRecord);
        wTexture = NewTexture(1024, 768, D3DUSAGE_RENDERTARGET, D3DFMT_R32F);
        WTexture = wTexture;
        WSurface = Rec_TextureLevel(wTexture, 0);
        WTextureWidth = 1024;
        WTextureHeight = 768;
        ScreenWidth = 640;
        ScreenHeight = 480;
        Rec_Reset();
    }
    void TearDown() override {
        CurrentVSWrapper = nullptr;
        CurrentPSWrapper = nullptr;
        vsWrapper->Release();
        psWrapper->Release();
        for (IDirect3DBaseTexture9* texture : made) texture->Release();
        WTexture = saved.texture;
        WSurface = saved.surface;
        WTextureWidth = saved.width;
        WTextureHeight = saved.height;
        ScreenWidth = saved.screenWidth;
        ScreenHeight = saved.screenHeight;
        ResetTextureGlobals();
        DeviceTest::TearDown();
    }

    // A texture of the real device, released at the end of the test.
    IDirect3DTexture9* NewTexture(UINT width, UINT height, DWORD usage = 0, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* texture = nullptr;
        realDevice->CreateTexture(width, height, 1, usage, format, D3DPOOL_DEFAULT, &texture, nullptr);
        made.push_back(texture);
        return texture;
    }
    // A render-target texture whose level 0 is the real device's render target index.
    IDirect3DTexture9* NewRenderTarget(DWORD index, UINT width, UINT height) {
        IDirect3DTexture9* texture = NewTexture(width, height, D3DUSAGE_RENDERTARGET);
        realDevice->SetRenderTarget(index, Rec_TextureLevel(texture, 0));
        return texture;
    }
    // Sampler states 1 to 13 of the real device's stage set to first + s.
    void SetStates(DWORD stage, DWORD first) {
        for (DWORD s = 1; s <= States; ++s)
            realDevice->SetSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(s), first + s);
    }
    static void ExpectStates(const DWORD* states, DWORD first, const char* what) {
        for (int s = 1; s <= States; ++s) EXPECT_EQ(states[s - 1], first + s) << what << " state " << s;
    }

    void Bind(bool vertex, bool pixel) {
        CurrentVSWrapper = vertex ? vsWrapper : nullptr;
        CurrentPSWrapper = pixel ? psWrapper : nullptr;
    }
    HRESULT Draw() { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1); }

    // The calls on the real device logged from start on.
    std::vector<LoggedCall> DeviceCalls(int start) {
        std::vector<LoggedCall> calls;
        for (int i = start; i < Rec_CallCount(); ++i) {
            LoggedCall call = CallAt(i);
            if (call.self == realDevice) calls.push_back(call);
        }
        return calls;
    }
    // The calls on the real device from start on are exactly these.
    void ExpectDeviceCalls(int start, const std::vector<Expected>& expected) {
        std::vector<LoggedCall> calls = DeviceCalls(start);
        ASSERT_EQ(calls.size(), expected.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].name, expected[i].name) << "call " << i;
            ASSERT_EQ(calls[i].args.size(), expected[i].args.size()) << "call " << i << " " << expected[i].name;
            for (size_t a = 0; a < calls[i].args.size(); ++a) {
                if (expected[i].any & (1u << a)) continue;
                EXPECT_EQ(calls[i].args[a], expected[i].args[a]) << "call " << i << " " << expected[i].name;
            }
        }
    }
    int Count(const std::vector<LoggedCall>& calls, const char* name, const std::vector<uint32_t>& args) {
        int n = 0;
        for (const LoggedCall& call : calls) n += call.name == name && call.args == args;
        return n;
    }
    // The restore of one capture: its thirteen states, then its texture, at stage.
    static void AddRestore(std::vector<Expected>& calls, DWORD stage, const DWORD* states,
                           IDirect3DBaseTexture9* texture) {
        for (DWORD s = 1; s <= States; ++s) calls.push_back({"SetSamplerState", {stage, s, states[s - 1]}});
        calls.push_back({"SetTexture", {stage, W(texture)}});
    }
    static void AddClampedStage(std::vector<Expected>& calls, DWORD stage, const void* texture) {
        calls.push_back({"SetTexture", {stage, W(texture)}});
        for (DWORD state : {D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_ADDRESSW})
            calls.push_back({"SetSamplerState", {stage, state, D3DTADDRESS_CLAMP}});
        calls.push_back({"SetSamplerState", {stage, D3DSAMP_MIPMAPLODBIAS, 1}});
        calls.push_back({"SetSamplerState", {stage, D3DSAMP_MAXMIPLEVEL, 1}});
    }

    // Owned by the wrappers, which TearDown releases for the last time.
    ShaderOverrideRecord& vsRecord = *new ShaderOverrideRecord(nullptr, -1, -1, 0, "vs", true);
    ShaderOverrideRecord& psRecord = *new ShaderOverrideRecord(nullptr, -1, -1, 0, "ps", true);
    FakeVertexShader9* vsWrapper = nullptr;
    FakePixelShader9* psWrapper = nullptr;
    IDirect3DTexture9* wTexture = nullptr;
    std::vector<IDirect3DBaseTexture9*> made;
    struct {
        IDirect3DTexture9* texture;
        IDirect3DSurface9* surface;
        uint32_t width, height, screenWidth, screenHeight;
    } saved = {};
};
}  // namespace

TEST_F(DrawPasses, WithoutAReplacementOnlyTheCounterIsClearedAndNothingIsCalled) {
    vsRecord.DepthWRT = 1;
    vsRecord.DefSampler = 0;
    psRecord.DepthWReg = 2;
    Sampler1Texture = wTexture;
    vsRecord.SetSampler1ToReg = 3;
    // Bound wrappers without a record (the game's shader had no replacement) count as none.
    IDirect3DVertexShader9* plain = nullptr;
    realDevice->CreateVertexShader(VertexCode, &plain);
    FakeVertexShader9* bare = MakeShaderWrapper<FakeVertexShader9>(plain, nullptr);
    for (FakeVertexShader9* vertex : {static_cast<FakeVertexShader9*>(nullptr), bare}) {
        CurrentVSWrapper = vertex;
        CurrentPSWrapper = nullptr;
        const float counter[4] = {3, 4, 5, 6};
        std::memcpy(TexCounterValue, counter, sizeof counter);
        int start = Rec_CallCount();
        EXPECT_EQ(Draw(), D3D_OK);
        ASSERT_EQ(Rec_CallCount(), start + 1) << "the draw alone";
        EXPECT_EQ(CallAt(start).name, "DrawPrimitive");
        const float cleared[4] = {3, 0, 5, 6};
        EXPECT_EQ(std::memcmp(TexCounterValue, cleared, sizeof cleared), 0);
    }
    CurrentVSWrapper = nullptr;
    bare->Release();
    Sampler1Texture = nullptr;
}

// With CheckDepthResolution the W surface joins only a surface that matches the W texture in
// width or height: render target 0 in the vertex pass, the depth-stencil surface in the pixel pass.
TEST_F(DrawPasses, CheckDepthResolutionComparesTheSurfaceOfEachPass) {
    struct Case {
        bool vertexPass;
        UINT width, height;  // of the compared surface; 0: there is none
        UINT otherWidth, otherHeight;  // of the surface the pass must not look at; 0: none
        bool binds;
    };
    const Case cases[] = {
        {true, 1024, 600, 0, 0, true},   // the width matches
        {true, 800, 768, 0, 0, true},    // the height matches
        {true, 800, 600, 1024, 768, false},
        {true, 0, 0, 0, 0, true},        // no render target 0
        {false, 1024, 600, 800, 600, true},
        {false, 800, 600, 1024, 768, false},
        {false, 0, 0, 800, 600, true},   // no depth-stencil surface
    };
    CheckDepthResolution = true;
    for (const Case& c : cases) {
        ShaderOverrideRecord& record = c.vertexPass ? vsRecord : psRecord;
        record.DepthWRT = 1;
        Bind(c.vertexPass, !c.vertexPass);
        const UINT target0[2] = {c.vertexPass ? c.width : c.otherWidth, c.vertexPass ? c.height : c.otherHeight};
        const UINT depth[2] = {c.vertexPass ? c.otherWidth : c.width, c.vertexPass ? c.otherHeight : c.height};
        IDirect3DTexture9* rt = target0[0] ? NewRenderTarget(0, target0[0], target0[1]) : nullptr;
        IDirect3DTexture9* ds = nullptr;
        if (depth[0]) {
            ds = NewTexture(depth[0], depth[1], D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8);
            realDevice->SetDepthStencilSurface(Rec_TextureLevel(ds, 0));
        }
        int start = Rec_CallCount();
        Draw();
        std::vector<LoggedCall> calls = DeviceCalls(start);
        const char* what = c.vertexPass ? "vertex pass" : "pixel pass";
        EXPECT_EQ(Count(calls, "SetRenderTarget", {1, W(WSurface)}), c.binds ? 1 : 0) << what << " " << c.width;
        EXPECT_EQ(Count(calls, "SetRenderTarget", {1, 0}), c.binds ? 1 : 0) << what << " " << c.width;
        EXPECT_EQ(DepthIsNil, c.binds ? FALSE : TRUE);
        EXPECT_EQ(WRenderTargetsBound, 0u);
        // The surface compared was released again; the binding goes with the textures.
        for (IDirect3DTexture9* texture : {rt, ds}) {
            if (!texture) continue;
            EXPECT_EQ(RefCount(Rec_TextureLevel(texture, 0)), 1u);
            made.erase(std::find(made.begin(), made.end(), texture));
            texture->Release();
        }
        record.DepthWRT = -1;
        DepthIsNil = TRUE;
    }
}

// Two records binding the W surface at two indices: both are unbound after the draw.
TEST_F(DrawPasses, EveryIndexBoundInADrawIsUnboundAfterIt) {
    NewRenderTarget(0, 640, 480);
    vsRecord.DepthWRT = 1;
    psRecord.DepthWRT = 2;
    Bind(true, true);
    int start = Rec_CallCount();
    Rec_SetResult("DrawPrimitive", static_cast<uint32_t>(D3DERR_INVALIDCALL));
    EXPECT_EQ(Draw(), D3DERR_INVALIDCALL);
    std::vector<LoggedCall> calls = DeviceCalls(start);
    const std::vector<std::vector<uint32_t>> targets = {{1, W(WSurface)}, {2, W(WSurface)}, {1, 0}, {2, 0}};
    std::vector<std::vector<uint32_t>> seen;
    for (const LoggedCall& call : calls) {
        if (call.name == "SetRenderTarget") seen.push_back(call.args);
    }
    EXPECT_EQ(seen, targets);
    EXPECT_EQ(calls.back().name, "SetRenderTarget");
    EXPECT_EQ(WRenderTargetsBound, 0u);
    EXPECT_EQ(DepthIsNil, FALSE);
    for (DWORD index : {1u, 2u}) {
        IDirect3DSurface9* left = nullptr;
        EXPECT_EQ(realDevice->GetRenderTarget(index, &left), D3DERR_NOTFOUND);
    }
}

// Index 0 is the game's render target: it is saved and given back with the viewport and
// scissor rectangle that setting it resets, never unbound; both passes binding there save it
// once. The scissor rectangle goes back on the real device also when the game's own calls of
// SetScissorRect are dropped.
TEST_F(DrawPasses, RenderTargetZeroIsGivenBackAfterTheDraw) {
    IDirect3DTexture9* game = NewRenderTarget(0, 640, 480);
    IDirect3DSurface9* gameSurface = Rec_TextureLevel(game, 0);
    const D3DVIEWPORT9 viewport = {10, 20, 300, 200, 0.25f, 0.75f};
    const RECT scissor = {5, 6, 100, 120};
    vsRecord.DepthWRT = 0;
    psRecord.DepthWRT = 0;
    Bind(true, true);
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "SkipSetScissorRect" : "game's SetScissorRect forwarded");
        realDevice->SetRenderTarget(0, gameSurface);
        realDevice->SetViewport(&viewport);
        realDevice->SetScissorRect(&scissor);
        SkipSetScissorRect = skip;
        const ULONG count = RefCount(gameSurface);
        int start = Rec_CallCount();
        Draw();
        const std::vector<Expected> expected = {{"GetRenderTarget", {0, 0}, 2u},
                                                {"GetViewport", {0}, 1u},
                                                {"GetScissorRect", {0}, 1u},
                                                {"SetRenderTarget", {0, W(WSurface)}},
                                                {"SetRenderTarget", {0, W(WSurface)}},
                                                {"DrawPrimitive", {D3DPT_TRIANGLELIST, 0, 1}},
                                                {"SetRenderTarget", {0, W(gameSurface)}},
                                                {"SetViewport", {0}, 1u},
                                                {"SetScissorRect", {0}, 1u}};
        ExpectDeviceCalls(start, expected);
        SkipSetScissorRect = false;
        IDirect3DSurface9* now = nullptr;
        ASSERT_EQ(realDevice->GetRenderTarget(0, &now), D3D_OK);
        EXPECT_EQ(now, gameSurface);
        now->Release();
        EXPECT_EQ(RefCount(gameSurface), count) << "the saved reference is dropped";
        D3DVIEWPORT9 after = {};
        realDevice->GetViewport(&after);
        EXPECT_EQ(std::memcmp(&after, &viewport, sizeof viewport), 0);
        RECT afterScissor = {};
        realDevice->GetScissorRect(&afterScissor);
        EXPECT_EQ(std::memcmp(&afterScissor, &scissor, sizeof scissor), 0);
        EXPECT_EQ(WRenderTargetsBound, 0u);
    }
}

// A refused read of render target 0 saves nothing: nothing is given back or released through
// what the refused call left in its pointer.
TEST_F(DrawPasses, ARefusedReadOfRenderTargetZeroGivesNothingBack) {
    NewRenderTarget(0, 640, 480);
    vsRecord.DepthWRT = 0;
    Bind(true, false);
    for (void* left : RefusalLeftovers()) {
        SCOPED_TRACE(left);
        RefusalLeaves leaves(left);
        Rec_SetResult("GetRenderTarget", static_cast<uint32_t>(D3DERR_INVALIDCALL));
        int start = Rec_CallCount();
        EXPECT_EQ(Draw(), D3D_OK);
        Rec_ClearResult("GetRenderTarget");
        std::vector<std::vector<uint32_t>> targets;
        for (const LoggedCall& call : CallsNamed("SetRenderTarget", start)) targets.push_back(call.args);
        EXPECT_EQ(targets, (std::vector<std::vector<uint32_t>>{{0, W(WSurface)}}));
        EXPECT_EQ(WRenderTargetsBound, 0u);
    }
}

// Capture 1 of the vertex pass reads any sampler of the device, the vertex-texture ones too,
// with its states; a texture captured already is neither tested nor has its states saved again.
TEST_F(DrawPasses, VertexCaptureFromADeviceStage) {
    IDirect3DTexture9* texture = NewTexture(64, 64);
    realDevice->SetTexture(D3DVERTEXTEXTURESAMPLER0, texture);
    SetStates(D3DVERTEXTEXTURESAMPLER0, 100);
    const ULONG count = RefCount(texture);
    vsRecord.GetSampler1FromReg = 257;
    Bind(true, false);
    Draw();
    EXPECT_EQ(Sampler1Texture, texture);
    ExpectStates(Sampler1States, 100, "first capture");
    EXPECT_EQ(RefCount(texture), count) << "held without a reference";

    realDevice->SetSamplerState(D3DVERTEXTEXTURESAMPLER0, D3DSAMP_ADDRESSU, 999);
    int start = Rec_CallCount();
    Draw();
    ExpectStates(Sampler1States, 100, "found again");
    EXPECT_EQ(CallsNamed("GetSamplerState", start).size(), 0u);
    EXPECT_EQ(CallsNamed("GetLevelDesc", start).size(), 0u);
    EXPECT_EQ(CallsNamed("GetTexture", start).size(), 1u);
}

// The size and format tests of vertex captures 1 and 2, each with its own fields; the states
// are saved, into the capture's own array, whether or not the texture is taken.
TEST_F(DrawPasses, VertexCaptureSizeAndFormatTests) {
    struct Case {
        int capture;  // 1 or 2
        int32_t w, h, format;
        UINT width, height;
        D3DFORMAT textureFormat;
        bool taken;
    };
    const Case cases[] = {
        {1, -2, -2, -1, 640, 480, D3DFMT_A8R8G8B8, true},  // exactly the screen
        {1, -2, -2, -1, 640, 240, D3DFMT_A8R8G8B8, false},
        {1, -2, -1, -1, 640, 480, D3DFMT_A8R8G8B8, false},  // -2 with -1 takes nothing
        {1, -1, -2, -1, 640, 480, D3DFMT_A8R8G8B8, false},
        {1, -1, -1, -1, 33, 17, D3DFMT_A8R8G8B8, true},
        {1, 256, 128, -1, 256, 128, D3DFMT_A8R8G8B8, true},
        {1, 256, 128, -1, 256, 64, D3DFMT_A8R8G8B8, false},
        {2, -1, -1, D3DFMT_A8R8G8B8, 16, 16, D3DFMT_A8R8G8B8, true},
        {2, -1, -1, D3DFMT_A8R8G8B8, 16, 16, D3DFMT_R5G6B5, false},
        {2, 64, 64, -1, 64, 64, D3DFMT_A8R8G8B8, true},
    };
    Bind(true, false);
    for (const Case& c : cases) {
        // The other capture's fields would refuse everything, to show that they are not read.
        vsRecord.S1TexW = vsRecord.S1TexH = vsRecord.S2TexW = vsRecord.S2TexH = 1;
        vsRecord.Sampler1RTType = vsRecord.Sampler2RTType = D3DFMT_UNKNOWN;
        vsRecord.GetSampler1FromReg = vsRecord.GetSampler2FromReg = -1;
        Sampler1Texture = Sampler2Texture = nullptr;
        std::memset(Sampler1States, 0, sizeof Sampler1States);
        std::memset(Sampler2States, 0, sizeof Sampler2States);
        const DWORD stage = c.capture == 1 ? 2 : 4;
        (c.capture == 1 ? vsRecord.GetSampler1FromReg : vsRecord.GetSampler2FromReg) = static_cast<int32_t>(stage);
        (c.capture == 1 ? vsRecord.S1TexW : vsRecord.S2TexW) = c.w;
        (c.capture == 1 ? vsRecord.S1TexH : vsRecord.S2TexH) = c.h;
        (c.capture == 1 ? vsRecord.Sampler1RTType : vsRecord.Sampler2RTType) = c.format;
        IDirect3DTexture9* texture = NewTexture(c.width, c.height, 0, c.textureFormat);
        realDevice->SetTexture(stage, texture);
        SetStates(stage, 10 * stage);
        Draw();
        IDirect3DBaseTexture9* taken = c.capture == 1 ? Sampler1Texture : Sampler2Texture;
        IDirect3DBaseTexture9* other = c.capture == 1 ? Sampler2Texture : Sampler1Texture;
        EXPECT_EQ(taken, c.taken ? texture : nullptr) << "capture " << c.capture << " " << c.width << "x" << c.height;
        EXPECT_EQ(other, nullptr);
        ExpectStates(c.capture == 1 ? Sampler1States : Sampler2States, 10 * stage, "saved");
        EXPECT_EQ((c.capture == 1 ? Sampler2States : Sampler1States)[0], 0u);
        realDevice->SetTexture(stage, nullptr);
    }
}

// A cube texture at a vertex capture stage: its states are saved, the earlier capture stays.
TEST_F(DrawPasses, VertexCaptureOfACubeTextureKeepsTheEarlierTexture) {
    IDirect3DTexture9* earlier = NewTexture(32, 32);
    IDirect3DCubeTexture9* cube = nullptr;
    realDevice->CreateCubeTexture(32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr);
    made.push_back(cube);
    vsRecord.GetSampler1FromReg = 3;
    Bind(true, false);
    realDevice->SetTexture(3, earlier);
    Draw();
    ASSERT_EQ(Sampler1Texture, earlier);
    realDevice->SetTexture(3, cube);
    SetStates(3, 200);
    Draw();
    EXPECT_EQ(Sampler1Texture, earlier);
    ExpectStates(Sampler1States, 200, "cube");
}

// Render-target sources: vertex capture 1 tests the render target's texture; pixel captures 2
// and 3 take it untested and save no states; a source without a render target takes nothing.
TEST_F(DrawPasses, CapturesFromRenderTargets) {
    IDirect3DTexture9* target0 = NewRenderTarget(0, 640, 480);
    IDirect3DTexture9* target1 = NewRenderTarget(1, 100, 50);
    struct Case {
        bool vertexPass;
        int capture;
        int32_t source;
        IDirect3DBaseTexture9* taken;
    };
    const Case cases[] = {
        {true, 1, 500, target0},   // the screen size that S1TexW and S1TexH ask for
        {true, 1, 501, nullptr},   // 100x50 fails the test
        {false, 1, 501, nullptr},  // pixel capture 1 tests as well
        {false, 2, 501, target1},
        {false, 3, 501, target1},
        {false, 3, 500, target0},
        {false, 3, 509, nullptr},  // no such render target
    };
    for (const Case& c : cases) {
        ShaderOverrideRecord& record = c.vertexPass ? vsRecord : psRecord;
        ClearRecord(record);
        record.S1TexW = record.S1TexH = -2;
        record.S2TexW = record.S2TexH = 1;  // not read by pixel capture 2
        int32_t* sources[] = {&record.GetSampler1FromReg, &record.GetSampler2FromReg, &record.GetSampler3FromReg};
        *sources[c.capture - 1] = c.source;
        Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
        Bind(c.vertexPass, !c.vertexPass);
        int start = Rec_CallCount();
        Draw();
        IDirect3DBaseTexture9* captures[] = {Sampler1Texture, Sampler2Texture, Sampler3Texture};
        EXPECT_EQ(captures[c.capture - 1], c.taken) << "capture " << c.capture << " from " << c.source;
        EXPECT_EQ(CallsNamed("GetSamplerState", start).size(), 0u);
        EXPECT_EQ(RefCount(target0), 1u);
        EXPECT_EQ(RefCount(target1), 1u);
    }
    Sampler1Texture = Sampler2Texture = Sampler3Texture = nullptr;
}

// The pixel pass takes a stage source of 0 to 15 from the game's unwrapped textures, untested
// and with the stage's states; sources 16 to 499 take nothing and call nothing.
TEST_F(DrawPasses, PixelCaptureFromTheUnwrappedStages) {
    IDirect3DTexture9* target = NewTexture(8, 8, D3DUSAGE_RENDERTARGET);
    device->SetTexture(5, target);  // through the wrapper: recorded in UnwrappedStageTextures
    ASSERT_EQ(UnwrappedStageTextures[5], target);
    IDirect3DTexture9* wrapped = nullptr;
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &wrapped, nullptr);
    made.push_back(wrapped);
    device->SetTexture(6, wrapped);
    SetStates(5, 300);
    Bind(false, true);
    for (int32_t source : {16, 100, 257, 499, 6}) {
        psRecord.GetSampler2FromReg = source;
        int start = Rec_CallCount();
        Draw();
        EXPECT_EQ(Sampler2Texture, nullptr) << source;
        EXPECT_EQ(Rec_CallCount(), start + 1) << source << ": the draw alone";
    }
    psRecord.GetSampler2FromReg = 5;
    Draw();
    EXPECT_EQ(Sampler2Texture, target);
    ExpectStates(Sampler2States, 300, "pixel capture 2");
}

// A stage that holds nothing later keeps what was captured, and every restore binds it.
TEST_F(DrawPasses, AnEmptyStageKeepsTheCaptureThatTheRestoreBinds) {
    IDirect3DTexture9* texture = NewTexture(16, 16);
    realDevice->SetTexture(2, texture);
    SetStates(2, 40);
    vsRecord.GetSampler1FromReg = 2;
    vsRecord.SetSampler1ToReg = 6;
    Bind(true, false);
    for (int draw = 0; draw < 2; ++draw) {
        int start = Rec_CallCount();
        Draw();
        std::vector<LoggedCall> calls = DeviceCalls(start);
        EXPECT_EQ(Count(calls, "SetTexture", {6, W(texture)}), 1) << "draw " << draw;
        for (DWORD s = 1; s <= States; ++s)
            EXPECT_EQ(Count(calls, "SetSamplerState", {6, s, 40 + s}), 1) << "draw " << draw << " state " << s;
        realDevice->SetTexture(2, nullptr);
    }
    EXPECT_EQ(Sampler1Texture, texture);
}

// A captured texture without a wrapper that the game releases is forgotten, whichever way it
// was captured, and no restore binds it afterwards.
TEST_F(DrawPasses, AReleasedUnwrappedTextureIsNotRestoredAfterwards) {
    enum Path { DeviceStage, RenderTarget, UnwrappedStage };
    for (Path path : {DeviceStage, RenderTarget, UnwrappedStage}) {
        ClearRecord(vsRecord);
        ClearRecord(psRecord);
        IDirect3DTexture9* texture = nullptr;
        realDevice->CreateTexture(640, 480, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                  nullptr);
        // What the game renders to next: a surface of no texture, so that nothing new is captured.
        IDirect3DSurface9* other = nullptr;
        realDevice->CreateRenderTarget(640, 480, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &other, nullptr);
        ShaderOverrideRecord& record = path == UnwrappedStage ? psRecord : vsRecord;
        record.SetSampler1ToReg = 7;
        if (path == DeviceStage) {
            realDevice->SetTexture(2, texture);
            record.GetSampler1FromReg = 2;
        } else if (path == RenderTarget) {
            realDevice->SetRenderTarget(0, Rec_TextureLevel(texture, 0));
            record.GetSampler1FromReg = 500;
        } else {
            device->SetTexture(2, texture);
            record.GetSampler1FromReg = 2;
        }
        Bind(path != UnwrappedStage, path == UnwrappedStage);
        Draw();
        ASSERT_EQ(Sampler1Texture, texture) << path;
        // The game unbinds and releases it; the next draw finds nothing new to capture.
        realDevice->SetTexture(2, nullptr);
        realDevice->SetRenderTarget(0, other);
        EXPECT_EQ(texture->Release(), 0u) << path;
        EXPECT_EQ(Sampler1Texture, nullptr) << path;
        int start = Rec_CallCount();
        Draw();
        EXPECT_EQ(CallsNamed("SetTexture", start).size(), 0u) << path;
        other->Release();
    }
}

// One draw with a vertex and a pixel record: every step in its place, on the real device.
TEST_F(DrawPasses, TheFullPassOrder) {
    IDirect3DTexture9* game = NewRenderTarget(0, 640, 480);
    IDirect3DTexture9* sampled = NewTexture(32, 32);
    realDevice->SetTexture(2, sampled);
    IDirect3DVertexShader9* paired = nullptr;
    realDevice->CreateVertexShader(VertexCode, &paired);
    psRecord.PairedVertexShader = paired;  // the record's reference, released with it
    DeptIsNilReg = 3;
    const int32_t savedVsSampler = DefVSSampler, savedVsViewSize = DefVSViewSizeConst;
    DefVSSampler = 257;
    DefVSViewSizeConst = -1;

    ShaderOverrideRecord& v = vsRecord;
    v.DepthWRT = 1;
    v.DepthWReg = 8;
    v.GetSampler1FromReg = 2;
    v.GetConst1FromReg = 10;
    v.GetMatrixFromReg = 20;
    v.UseMatrix = true;
    v.MatrixReg = 30;
    v.SetConst1ToReg = 11;
    v.MousePosReg = 12;
    v.MatrixTexReg = 40;
    v.DefSampler = 0;
    v.SetSampler1ToReg = 5;
    v.SetSampler3ToReg = 7;  // nothing captured yet in this draw's vertex pass
    v.DefViewSizeConst = 50;
    v.PresetConst1 = 51;
    v.TexCounterReg = 52;
    ShaderOverrideRecord& p = psRecord;
    p.DepthWRT = 2;
    p.DepthWReg = 9;
    p.GetConst2FromReg = 1;
    p.SetConst1ToReg = 2;
    p.GetSampler3FromReg = 500;
    p.DefSampler = 1;
    p.SetSampler3ToReg = 6;
    p.DefViewSizeConst = 3;
    p.TexCounterReg = 4;
    Bind(true, true);

    int start = Rec_CallCount();
    Draw();

    std::vector<Expected> e;
    // Vertex pass.
    e.push_back({"SetRenderTarget", {1, W(WSurface)}});
    AddClampedStage(e, 8, wTexture);
    e.insert(e.begin() + 2, Expected{"SetVertexShaderConstantB", {3, W(&DepthIsNil), 1}});
    e.push_back({"GetTexture", {2, 0}, 2u});
    for (DWORD s = 1; s <= States; ++s) e.push_back({"GetSamplerState", {2, s, W(&Sampler1States[s - 1])}});
    e.push_back({"GetVertexShaderConstantF", {10, W(FetchedConsts[0]), 1}});
    e.push_back({"GetVertexShaderConstantF", {20, W(&FetchedMatrix), 4}});
    e.push_back({"SetVertexShaderConstantF", {30, W(&OutputMatrix), 4}});
    e.push_back({"GetVertexShaderConstantF", {10, W(FetchedConsts[0]), 1}});
    e.push_back({"SetVertexShaderConstantF", {11, W(FetchedConsts[0]), 1}});
    e.push_back({"SetVertexShaderConstantF", {12, W(MousePos), 1}});
    e.push_back({"SetVertexShaderConstantF", {40, W(&FetchedTexMatrix), 4}});
    AddClampedStage(e, 0, StereoParamTexture);
    AddRestore(e, 5, Sampler1States, sampled);
    e.push_back({"SetVertexShaderConstantF", {50, W(ViewSize), 1}});
    e.push_back({"SetVertexShaderConstantF", {51, W(&PresetConsts[0]), 1}});
    e.push_back({"SetVertexShaderConstantF", {52, W(TexCounterValue), 1}});
    // Pixel pass.
    e.push_back({"SetRenderTarget", {2, W(WSurface)}});
    const size_t wTextureAt = e.size();
    AddClampedStage(e, 9, wTexture);
    e.insert(e.begin() + static_cast<std::ptrdiff_t>(wTextureAt) + 1,
             Expected{"SetVertexShaderConstantB", {3, W(&DepthIsNil), 1}});
    e.push_back({"GetPixelShaderConstantF", {1, W(FetchedConsts[1]), 1}});
    e.push_back({"SetPixelShaderConstantF", {2, W(FetchedConsts[0]), 1}});
    e.push_back({"GetRenderTarget", {0, 0}, 2u});
    AddClampedStage(e, 257, StereoParamTexture);
    e.push_back({"SetVertexShader", {W(paired)}});
    AddClampedStage(e, 1, StereoParamTexture);
    AddRestore(e, 6, Sampler3States, game);
    e.push_back({"SetPixelShaderConstantF", {3, W(ViewSize), 1}});
    e.push_back({"SetPixelShaderConstantF", {4, W(TexCounterValue), 1}});
    // The draw, then both indices unbound.
    e.push_back({"DrawPrimitive", {D3DPT_TRIANGLELIST, 0, 1}});
    e.push_back({"SetRenderTarget", {1, 0}});
    e.push_back({"SetRenderTarget", {2, 0}});

    ExpectDeviceCalls(start, e);
    EXPECT_EQ(Sampler1Texture, sampled);
    EXPECT_EQ(Sampler3Texture, game);

    // The next draw's vertex pass restores capture 3, which this draw's pixel pass took.
    start = Rec_CallCount();
    Draw();
    EXPECT_EQ(Count(DeviceCalls(start), "SetTexture", {7, W(game)}), 1);
    DefVSSampler = savedVsSampler;
    DefVSViewSizeConst = savedVsViewSize;
}

// Each step runs when only its own field asks for it, in each pass it belongs to: the pass
// calls a step only when the record needs it, and none may be left out that way.
TEST_F(DrawPasses, EachStepRunsOnItsOwnField) {
    using Setter = void (*)(ShaderOverrideRecord&);
    struct Case {
        const char* what;
        Setter set;
        const char* vertexCall;  // the first call each pass makes; NULL: not a step of that pass
        const char* pixelCall;
        uint32_t firstArg;
    };
    const Case cases[] = {
        {"matrix set 1 fetched", [](ShaderOverrideRecord& r) { r.GetMatrixFromReg1 = 20; },
         "GetVertexShaderConstantF", "GetPixelShaderConstantF", 20},
        {"matrix set 1 uploaded", [](ShaderOverrideRecord& r) { r.UseMatrix1 = true; r.MatrixReg1 = 30; },
         "SetVertexShaderConstantF", "SetPixelShaderConstantF", 30},
        {"constant 3 read", [](ShaderOverrideRecord& r) { r.GetConst3FromReg = 7; }, "GetVertexShaderConstantF",
         "GetPixelShaderConstantF", 7},
        {"constant 3 written", [](ShaderOverrideRecord& r) { r.SetConst3ToReg = 8; }, "SetVertexShaderConstantF",
         "SetPixelShaderConstantF", 8},
        {"preset constant 2", [](ShaderOverrideRecord& r) { r.PresetConst2 = 9; }, "SetVertexShaderConstantF",
         "SetPixelShaderConstantF", 9},
        {"W texture", [](ShaderOverrideRecord& r) { r.DepthWReg = 3; }, "SetTexture", "SetTexture", 3},
        {"capture 2", [](ShaderOverrideRecord& r) { r.GetSampler2FromReg = 501; }, "GetRenderTarget",
         "GetRenderTarget", 1},
        {"capture 3", [](ShaderOverrideRecord& r) { r.GetSampler3FromReg = 502; }, nullptr, "GetRenderTarget", 2},
        {"restore 2", [](ShaderOverrideRecord& r) { r.SetSampler2ToReg = 6; }, "SetSamplerState",
         "SetSamplerState", 6},
        // Without the texture check nothing reads the first vertex, so its position is not written.
        {"first vertex position", [](ShaderOverrideRecord& r) { r.FirstVertexPosReg = 5; }, nullptr, nullptr, 0},
        {"mouse", [](ShaderOverrideRecord& r) { r.MousePosReg = 12; }, "SetVertexShaderConstantF", nullptr, 12},
        {"counter", [](ShaderOverrideRecord& r) { r.TexCounterReg = 13; }, "SetVertexShaderConstantF",
         "SetPixelShaderConstantF", 13},
    };
    Sampler2Texture = NewTexture(4, 4);
    for (const Case& c : cases) {
        for (bool vertexPass : {true, false}) {
            ShaderOverrideRecord& record = vertexPass ? vsRecord : psRecord;
            ClearRecord(vsRecord);
            ClearRecord(psRecord);
            c.set(record);
            Bind(vertexPass, !vertexPass);
            int start = Rec_CallCount();
            Draw();
            std::vector<LoggedCall> calls = DeviceCalls(start);
            const char* expected = vertexPass ? c.vertexCall : c.pixelCall;
            const char* pass = vertexPass ? "vertex pass" : "pixel pass";
            if (!expected) {
                EXPECT_EQ(calls.size(), 1u) << c.what << " in the " << pass << ": the draw alone";
                continue;
            }
            if (calls.size() < 2) {
                ADD_FAILURE() << c.what << " in the " << pass << ": no call before the draw";
                continue;
            }
            EXPECT_EQ(calls[0].name, expected) << c.what << " in the " << pass;
            EXPECT_EQ(calls[0].args[0], c.firstArg) << c.what << " in the " << pass;
        }
    }
    Sampler2Texture = nullptr;

    // The record's own preset request makes no device call.
    ClearRecord(vsRecord);
    vsRecord.PresIndex = 0;
    vsRecord.Preset.Id = 0x42;
    RequestedDrawPreset.Pending = false;
    Bind(true, false);
    int start = Rec_CallCount();
    Draw();
    EXPECT_EQ(Rec_CallCount(), start + 1);
    EXPECT_TRUE(RequestedDrawPreset.Pending);
    EXPECT_EQ(RequestedDrawPreset.Preset.Id, 0x42u);
    RequestedDrawPreset = DrawPresetRequest();
}
