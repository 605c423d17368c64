#include "shaders/shader_wrappers.h"

#include "base/wrapper_protocol.h"

FakeVertexShader9* CurrentVSWrapper = nullptr;
FakePixelShader9* CurrentPSWrapper = nullptr;

namespace {
// What the two kinds do not share: the live list searched at the last release and the
// current-wrapper global cleared there.
template <class I>
struct ShaderKindTraits;

template <>
struct ShaderKindTraits<IDirect3DVertexShader9> {
    using Wrapper = FakeVertexShader9;
    static std::vector<ShaderOverrideRecord*>& LiveRecords() { return VertexShaderRecords; }
    static Wrapper*& Current() { return CurrentVSWrapper; }
};

template <>
struct ShaderKindTraits<IDirect3DPixelShader9> {
    using Wrapper = FakePixelShader9;
    static std::vector<ShaderOverrideRecord*>& LiveRecords() { return PixelShaderRecords; }
    static Wrapper*& Current() { return CurrentPSWrapper; }
};
}  // namespace

template <class I>
HRESULT STDMETHODCALLTYPE ShaderWrapper<I>::QueryInterface(REFIID riid, void** ppvObj) {
    if (IsProbe(riid)) {
        if (ppvObj) *ppvObj = static_cast<I*>(this);
        return WrapperMarker;
    }
    return Inner->QueryInterface(riid, ppvObj);
}

template <class I>
ULONG STDMETHODCALLTYPE ShaderWrapper<I>::AddRef() {
    return Inner->AddRef();
}

template <class I>
ULONG STDMETHODCALLTYPE ShaderWrapper<I>::Release() {
    using Traits = ShaderKindTraits<I>;
    I* inner = Inner;
    ULONG count = inner->Release();
    if (count != 0) return count;

    // With OverrideMethod 0 Inner was the replacement that the record names, and it is gone
    // now: the record, which stays listed, must not name it. Checked before the walk below,
    // which may destroy that record.
    if (Record && Record->ReplacementShader == inner) Record->ReplacementShader = nullptr;
    delete RemoveLiveRecord(Traits::LiveRecords(), inner);

    auto* self = static_cast<typename Traits::Wrapper*>(this);
    if (Traits::Current() == self) Traits::Current() = nullptr;
    delete self;
    return 0;
}

template <class I>
HRESULT STDMETHODCALLTYPE ShaderWrapper<I>::GetDevice(IDirect3DDevice9** ppDevice) {
    return Inner->GetDevice(ppDevice);
}

template <class I>
HRESULT STDMETHODCALLTYPE ShaderWrapper<I>::GetFunction(void* pData, UINT* pSizeOfData) {
    return Inner->GetFunction(pData, pSizeOfData);
}

template class ShaderWrapper<IDirect3DVertexShader9>;
template class ShaderWrapper<IDirect3DPixelShader9>;
