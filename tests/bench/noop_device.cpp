#include "noop_device.h"

#include "core/d3d9_methods.h"

namespace {
#define NOOP_METHOD(ret, name, params, args) \
    ret STDMETHODCALLTYPE name params override { return ret(); }

class NoopDeviceSlots : public IDirect3DDevice9Ex {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    D3D9_DEVICE_METHODS(NOOP_METHOD)
    D3D9EX_DEVICE_METHODS(NOOP_METHOD)
};

// Constant reads give rows of twice the identity, so that four registers from a multiple of
// four read as an invertible matrix, as a game's would.
class NoopDevice final : public NoopDeviceSlots {
public:
    HRESULT STDMETHODCALLTYPE GetVertexShaderConstantF(UINT reg, float* data, UINT count) override {
        return Rows(reg, data, count);
    }
    HRESULT STDMETHODCALLTYPE GetPixelShaderConstantF(UINT reg, float* data, UINT count) override {
        return Rows(reg, data, count);
    }

private:
    static HRESULT Rows(UINT reg, float* data, UINT count) {
        for (UINT i = 0; i < count; ++i) {
            for (UINT c = 0; c < 4; ++c) data[i * 4 + c] = c == (reg + i) % 4 ? 2.0f : 0.0f;
        }
        return D3D_OK;
    }
};
}  // namespace

IDirect3DDevice9Ex* NewNoopDevice() { return new NoopDevice(); }
