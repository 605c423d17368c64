#pragma once
#include <d3d9.h>

#include <new>

#include "records/override_records.h"

// The wrappers the game receives for the vertex and pixel shaders it creates. Each forwards
// to Inner (the game's shader, or with OverrideMethod 0 its replacement) and keeps no count of
// its own; it owns its live record, which goes with it at the last Release.
class FakeVertexShader9;
class FakePixelShader9;

// The wrappers whose replacements binding put on the device; NULL when none is bound.
extern FakeVertexShader9* CurrentVSWrapper;
extern FakePixelShader9* CurrentPSWrapper;

// One body for both kinds; I is IDirect3DVertexShader9 or IDirect3DPixelShader9. The fields
// follow the interface table in this order, as the wrapper protocol requires.
template <class I>
class ShaderWrapper : public I {
public:
    using Interface = I;

    I* Inner;
    ShaderOverrideRecord* Record;  // the live record made for this shader, or NULL; owned

    ShaderWrapper(I* inner, ShaderOverrideRecord* record) : Inner(inner), Record(record) {}
    ShaderWrapper(const ShaderWrapper&) = delete;
    ShaderWrapper& operator=(const ShaderWrapper&) = delete;

    // The probe (IID_IDirect3D9) answers the wrapper itself and WrapperMarker without a
    // reference; every other identifier is Inner's to answer.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObj) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    // At zero: takes its record out of the live list when it stands there and destroys it
    // with the shaders it holds, clears the current-wrapper global that names this wrapper,
    // and deletes the wrapper.
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT STDMETHODCALLTYPE GetFunction(void* pData, UINT* pSizeOfData) override;

protected:
    ~ShaderWrapper() = default;  // only Release deletes, as the most derived class
};

class FakeVertexShader9 final : public ShaderWrapper<IDirect3DVertexShader9> {
public:
    using ShaderWrapper::ShaderWrapper;
};

class FakePixelShader9 final : public ShaderWrapper<IDirect3DPixelShader9> {
public:
    using ShaderWrapper::ShaderWrapper;
};

// A new wrapper of inner holding record (or NULL); NULL when out of memory.
template <class Wrapper>
Wrapper* MakeShaderWrapper(typename Wrapper::Interface* inner, ShaderOverrideRecord* record) {
    return new (std::nothrow) Wrapper(inner, record);
}
