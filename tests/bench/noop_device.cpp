#include "noop_device.h"

#include "core/d3d9_methods.h"

namespace {
#define NOOP_METHOD(ret, name, params, args) \
    ret STDMETHODCALLTYPE name params override { return ret(); }

class NoopDevice final : public IDirect3DDevice9Ex {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    D3D9_DEVICE_METHODS(NOOP_METHOD)
    D3D9EX_DEVICE_METHODS(NOOP_METHOD)
};
}  // namespace

IDirect3DDevice9Ex* NewNoopDevice() { return new NoopDevice(); }
