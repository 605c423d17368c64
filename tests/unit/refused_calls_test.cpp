// Calls of the game that the runtime refuses, on the recording stand-in: whatever the refused
// call left in the game's variable (its own uninitialised value, an object it released, or
// what the runtime put there), the game receives the runtime's result with that variable as
// the runtime left it, and nothing is called through it. A call through the released object
// ends the test program; one through the uninitialised value faults.
#include <gtest/gtest.h>

#include <functional>

#include "device_fixture.h"
#include "refusal_leftovers.h"
#include "render/texture_wrapper.h"

namespace {
class RefusedCalls : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        liveAtStart = Rec_LiveObjects();
    }
    void TearDown() override {
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart) << "a test left stand-in objects alive";
        DeviceTest::TearDown();
    }

    // A texture wrapper made through the device wrapper.
    IDirect3DTexture9* NewWrappedTexture() {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        EXPECT_NE(AsTextureWrapper(texture), nullptr);
        return texture;
    }
    // A shader wrapper without record (no byte code, so no override is looked for).
    IDirect3DPixelShader9* NewWrappedShader() {
        Rec_SetResult("CreatePixelShader", D3D_OK);
        IDirect3DPixelShader9* shader = nullptr;
        EXPECT_EQ(device->CreatePixelShader(nullptr, &shader), D3D_OK);
        Rec_ClearResult("CreatePixelShader");
        return shader;
    }

    int liveAtStart = 0;
};

// Queries a wrapper made for the call, which then goes.
HRESULT QueryOnce(IUnknown* wrapper, REFIID iid, void** variable) {
    HRESULT hr = wrapper->QueryInterface(iid, variable);
    wrapper->Release();
    return hr;
}

template <class I>
I** As(void** variable) {
    return reinterpret_cast<I**>(variable);
}
}  // namespace

TEST_F(RefusedCalls, TheGamesVariableKeepsWhatTheRefusedCallLeft) {
    D3DPRESENT_PARAMETERS params = {};
    params.Windowed = TRUE;
    const struct {
        const char* name;
        const char* refused;  // the stand-in's method that refuses
        std::function<HRESULT(void**)> call;
    } cases[] = {
        {"CreateTexture, ordinary usage", "CreateTexture",
         [&](void** v) {
             return device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, As<IDirect3DTexture9>(v),
                                          nullptr);
         }},
        {"CreateTexture, render target", "CreateTexture",
         [&](void** v) {
             return deviceEx->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                            As<IDirect3DTexture9>(v), nullptr);
         }},
        {"CreateRenderTarget", "CreateRenderTarget",
         [&](void** v) {
             return device->CreateRenderTarget(64, 64, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                               As<IDirect3DSurface9>(v), nullptr);
         }},
        {"CreateOffscreenPlainSurface", "CreateOffscreenPlainSurface",
         [&](void** v) {
             return deviceEx->CreateOffscreenPlainSurface(64, 64, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                          As<IDirect3DSurface9>(v), nullptr);
         }},
        {"GetSurfaceLevel of a texture wrapper", "GetSurfaceLevel",
         [&](void** v) {
             IDirect3DTexture9* texture = NewWrappedTexture();
             HRESULT hr = texture->GetSurfaceLevel(0, As<IDirect3DSurface9>(v));
             texture->Release();
             return hr;
         }},
        {"QueryInterface of a texture wrapper", "QueryInterface",
         [&](void** v) { return QueryOnce(NewWrappedTexture(), IID_IDirect3DTexture9, v); }},
        {"QueryInterface of a shader wrapper", "QueryInterface",
         [&](void** v) { return QueryOnce(NewWrappedShader(), IID_IDirect3DPixelShader9, v); }},
        {"QueryInterface of FakeDevice", "QueryInterface",
         [&](void** v) { return device->QueryInterface(IID_IDirect3DDevice9, v); }},
        {"QueryInterface of FIDirect3DDevice9Ex", "QueryInterface",
         [&](void** v) { return deviceEx->QueryInterface(IID_IDirect3DDevice9Ex, v); }},
        {"QueryInterface of FIDirect3D9Ex", "QueryInterface",
         [&](void** v) { return factory->QueryInterface(IID_IDirect3D9Ex, v); }},
        {"CreateDevice", "CreateDevice",
         [&](void** v) {
             return factory->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params,
                                          As<IDirect3DDevice9>(v));
         }},
        {"CreateDeviceEx", "CreateDeviceEx",
         [&](void** v) {
             return factory->CreateDeviceEx(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                            &params, nullptr, As<IDirect3DDevice9Ex>(v));
         }},
    };
    for (const auto& c : cases) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << c.name << ", leaving " << left);
            RefusalLeaves leaves(left);
            Rec_SetResult(c.refused, static_cast<uint32_t>(D3DERR_INVALIDCALL));
            void* variable = left;
            EXPECT_EQ(c.call(&variable), D3DERR_INVALIDCALL);
            Rec_ClearResult(c.refused);
            EXPECT_EQ(variable, left);
            EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
        }
    }
}

// A refused QueryInterface of a texture wrapper whose variable happens to hold the real
// texture (which the device's getters hand out) leaves it holding the real texture.
TEST_F(RefusedCalls, ARefusedQueryOfATextureWrapperLeavesTheRealTextureInPlace) {
    IDirect3DTexture9* texture = NewWrappedTexture();
    IDirect3DTexture9* real = AsTextureWrapper(texture)->Inner;
    Rec_SetResult("QueryInterface", static_cast<uint32_t>(E_NOINTERFACE));
    void* variable = real;  // the stand-in's refusal leaves it alone
    EXPECT_EQ(texture->QueryInterface(IID_IDirect3DTexture9, &variable), E_NOINTERFACE);
    Rec_ClearResult("QueryInterface");
    EXPECT_EQ(variable, real);
    texture->Release();
}
