#include "shaders/shader_wrappers.h"

#include "base/wrapper_protocol.h"
#include "shaders/shader_kinds.h"

FakeVertexShader9* CurrentVSWrapper = nullptr;
FakePixelShader9* CurrentPSWrapper = nullptr;

namespace {
// A wrapper's last release freed gone, the object it wrapped: its record leaves the list and goes
// with what it holds.
void DestroyWrappersRecord(std::vector<ShaderOverrideRecord*>& list, ShaderOverrideRecord* record, IUnknown* gone) {
    // Found by identity, listed or not: a Reset may have dropped it, and another record may be
    // listed under its game shader's address since the runtime gave that address out again.
    RemoveLiveRecord(list, record);
    // The game's reference was gone's, and the record's destruction must not release gone again.
    // With OverrideMethod 0 gone was the replacement, and the game's shader, which only the
    // record held, goes too; without a replacement, gone was the game's shader itself.
    if (record->ReplacementShader == gone) {
        record->ReplacementShader = nullptr;
        if (record->GameShader != gone) record->GameShader->Release();
    }
    delete record;  // the replacement (when the game did not hold it) and the paired vertex shader
}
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

    if (Record) DestroyWrappersRecord(Traits::LiveRecords(), Record, inner);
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
