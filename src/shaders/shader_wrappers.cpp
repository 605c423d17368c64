#include "shaders/shader_wrappers.h"

#include <algorithm>

#include "base/wrapper_protocol.h"
#include "shaders/shader_kinds.h"

FakeVertexShader9* CurrentVSWrapper = nullptr;
FakePixelShader9* CurrentPSWrapper = nullptr;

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
    // The first record keyed by Inner, and only when it is this wrapper's own: after the
    // runtime gave a freed shader's address to a new one, the record listed under that key
    // belongs to the newer wrapper.
    std::vector<ShaderOverrideRecord*>& list = Traits::LiveRecords();
    auto keyed = std::find_if(list.begin(), list.end(),
                              [inner](const ShaderOverrideRecord* r) { return r->GameShader == inner; });
    if (Record && keyed != list.end() && *keyed == Record) {
        list.erase(keyed);
        delete Record;
    }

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
