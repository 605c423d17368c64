#pragma once
#include <d3d9.h>

#include <vector>

#include "records/override_records.h"
#include "shaders/shader_script.h"
#include "shaders/shader_wrappers.h"

// What the vertex and pixel paths of the override engine do not share, so that creation,
// binding and the wrappers each have one body for both kinds. I is IDirect3DVertexShader9 or
// IDirect3DPixelShader9.
template <class I>
struct ShaderKindTraits;

template <>
struct ShaderKindTraits<IDirect3DVertexShader9> {
    using Wrapper = FakeVertexShader9;
    static constexpr const char* ScriptName = VertexShaderScriptName;
    static constexpr const char* Profile = "vs_3_0";  // of override files that are compiled
    static TemplateList& Templates() { return VertexShaderTemplates; }
    static std::vector<ShaderOverrideRecord*>& LiveRecords() { return VertexShaderRecords; }
    static Wrapper*& Current() { return CurrentVSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, IDirect3DVertexShader9** shader) {
        return device->CreateVertexShader(code, shader);
    }
    static HRESULT Set(IDirect3DDevice9* device, IDirect3DVertexShader9* shader) {
        return device->SetVertexShader(shader);
    }
};

template <>
struct ShaderKindTraits<IDirect3DPixelShader9> {
    using Wrapper = FakePixelShader9;
    static constexpr const char* ScriptName = PixelShaderScriptName;
    static constexpr const char* Profile = "ps_3_0";
    static TemplateList& Templates() { return PixelShaderTemplates; }
    static std::vector<ShaderOverrideRecord*>& LiveRecords() { return PixelShaderRecords; }
    static Wrapper*& Current() { return CurrentPSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, IDirect3DPixelShader9** shader) {
        return device->CreatePixelShader(code, shader);
    }
    static HRESULT Set(IDirect3DDevice9* device, IDirect3DPixelShader9* shader) {
        return device->SetPixelShader(shader);
    }
};
