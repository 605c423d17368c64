/*
 * Describes the two Direct3D 9 shader kinds at compile time for typed GoogleTest suites. A suite
 * instantiated over ShaderKinds gets one struct as its type parameter and reaches the matching
 * device calls, record list, template list and current-wrapper global through the same member
 * names. The structs hold no state: their accessors return references to globals, so a test that
 * changes one must restore it itself. A member used by shared test code has to exist in both
 * kinds.
 */
#pragma once
// What the shader creation and binding tests need to know of each kind of shader, so that one
// typed test covers both.
#include <d3d9.h>
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "records/override_records.h"
#include "shaders/shader_script.h"
#include "shaders/shader_wrappers.h"

struct VertexKind {
    using Shader = IDirect3DVertexShader9;
    using Wrapper = FakeVertexShader9;
    static constexpr const char* Name = "Vertex";
    static constexpr const char* Version = "vs_2_0";
    static constexpr const char* Output = "oPos";
    static constexpr const char* OtherVersion = "ps_2_0";  // byte code the device refuses for this kind
    static constexpr const char* OtherOutput = "oC0";
    static constexpr const char* Folder = "ShaderOverride\\VertexShaders";
    static constexpr const char* Script = VertexShaderScriptName;
    static constexpr const char* CreateName = "CreateVertexShader";
    static constexpr const char* SetName = "SetVertexShader";
    static TemplateList& Templates() { return VertexShaderTemplates; }
    static std::vector<ShaderOverrideRecord*>& Records() { return VertexShaderRecords; }
    // Returns a reference to the global pointer itself, so a test can assign through it as well as
    // read it.
    static Wrapper*& Current() { return CurrentVSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, Shader** shader) {
        return device->CreateVertexShader(code, shader);
    }
    static HRESULT Set(IDirect3DDevice9* device, Shader* shader) { return device->SetVertexShader(shader); }
};

struct PixelKind {
    using Shader = IDirect3DPixelShader9;
    using Wrapper = FakePixelShader9;
    static constexpr const char* Name = "Pixel";
    static constexpr const char* Version = "ps_2_0";
    static constexpr const char* Output = "oC0";
    static constexpr const char* OtherVersion = "vs_2_0";
    static constexpr const char* OtherOutput = "oPos";
    static constexpr const char* Folder = "ShaderOverride\\PixelShaders";
    static constexpr const char* Script = PixelShaderScriptName;
    static constexpr const char* CreateName = "CreatePixelShader";
    static constexpr const char* SetName = "SetPixelShader";
    static TemplateList& Templates() { return PixelShaderTemplates; }
    static std::vector<ShaderOverrideRecord*>& Records() { return PixelShaderRecords; }
    static Wrapper*& Current() { return CurrentPSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, Shader** shader) {
        return device->CreatePixelShader(code, shader);
    }
    static HRESULT Set(IDirect3DDevice9* device, Shader* shader) { return device->SetPixelShader(shader); }
};

using ShaderKinds = ::testing::Types<VertexKind, PixelKind>;
// GoogleTest puts the returned text in the suite name, so a failure reads Vertex or Pixel instead
// of a bare index.
struct ShaderKindNames {
    template <class T>
    static std::string GetName(int) {
        return T::Name;
    }
};

// Assembly of the kind that writes (value, 0, 0, 1): each value makes other byte code.
template <class Kind>
std::string ShaderSource(int value) {
    // For PixelKind and 3 the lines are "ps_2_0", "def c0, 3, 0, 0, 1" and "mov oC0, c0". The
    // version line has to come first for the assembler.
    return std::string(Kind::Version) + "\ndef c0, " + std::to_string(value) + ", 0, 0, 1\nmov " + Kind::Output +
           ", c0\n";
}
