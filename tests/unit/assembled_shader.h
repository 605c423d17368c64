#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/d3dx_library.h"

// The byte code D3DX assembles from text (no macros, no flags), or empty when it does not
// assemble or there is no D3DX.
inline std::vector<DWORD> AssembledShader(const std::string& text) {
    AssembleShaderFn assemble = D3DX().AssembleShader;
    if (!assemble) return {};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = assemble(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, &code, &errors);
    if (errors) errors->Release();
    if (FAILED(hr) || !code) {
        if (code) code->Release();
        return {};
    }
    const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
    std::vector<DWORD> result(tokens, tokens + code->GetBufferSize() / sizeof(DWORD));
    code->Release();
    return result;
}
