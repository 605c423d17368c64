#include "render/texture_lifetime_watch.h"

#include <new>

#include "render/sampler_captures.h"
#include "render/texture_identification.h"

// {ec98bfdb-904f-49b6-beee-fe4be25cc28b}
const GUID TextureLifetimeWatchGuid = {0xec98bfdb, 0x904f, 0x49b6, {0xbe, 0xee, 0xfe, 0x4b, 0xe2, 0x5c, 0xc2, 0x8b}};

namespace {
class TextureLifetimeWatch final : public IUnknown {
public:
    explicit TextureLifetimeWatch(const IDirect3DBaseTexture9* texture) : texture_(texture) {}
    TextureLifetimeWatch(const TextureLifetimeWatch&) = delete;
    TextureLifetimeWatch& operator=(const TextureLifetimeWatch&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override {
        if (!ppvObj) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            AddRef();
            *ppvObj = static_cast<IUnknown*>(this);
            return S_OK;
        }
        *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --refs_;
        if (left != 0) return left;
        // Only the runtime's reference ends in the texture's destruction: a watch that never
        // got attached leaves the entries alone.
        if (attached_) {
            ForgetUnwrappedTexture(texture_);
            ForgetCapturedTexture(texture_);
        }
        delete this;
        return 0;
    }

    void MarkAttached() { attached_ = true; }

private:
    ~TextureLifetimeWatch() = default;

    const IDirect3DBaseTexture9* texture_;  // compared only, never called
    ULONG refs_ = 1;
    bool attached_ = false;
};
}  // namespace

bool WatchTextureLifetime(IDirect3DBaseTexture9* texture) {
    if (!texture) return false;
    DWORD size = 0;
    // Asked without a buffer, the runtime only tells the size: no reference to drop.
    if (SUCCEEDED(texture->GetPrivateData(TextureLifetimeWatchGuid, nullptr, &size))) return true;
    auto* watch = new (std::nothrow) TextureLifetimeWatch(texture);
    if (!watch) return false;
    // The data of an IUnknown entry is the interface pointer itself; the runtime adds a reference.
    IUnknown* unknown = watch;
    bool attached = SUCCEEDED(texture->SetPrivateData(TextureLifetimeWatchGuid, unknown, sizeof unknown,
                                                      D3DSPD_IUNKNOWN));
    if (attached) watch->MarkAttached();
    watch->Release();  // the runtime's reference is the only one from now on
    return attached;
}
