#include "shaders/override_files.h"

#include <windows.h>

#include <string>

#include "base/d3dx_library.h"

namespace {
constexpr const char* PairedFolder = ".\\ShaderOverride\\VertexShaders\\";
constexpr const char* PairedExtension = ".txt.ps";
constexpr const char* PairedProfile = "vs_3_0";
constexpr const char* EntryPoint = "main";

// Whether the file opens with the given access; the handle is closed at once.
bool FileOpens(const char* path, DWORD access) {
    HANDLE file = CreateFileA(path, access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

// "<path>.<count>".
bool ComposeVariantName(const char* path, int32_t count, std::string& name) noexcept {
    try {
        name = std::string(path) + "." + std::to_string(count);
        return true;
    } catch (...) {
        return false;
    }
}

void ReleaseBuffer(ID3DXBuffer* buffer) {
    if (buffer) buffer->Release();
}
}  // namespace

std::string OverrideFileName(const char* path, int32_t count) {
    if (!path) return std::string();
    std::string variant;
    // A variant name that cannot be composed (out of memory) counts as no variant.
    if (count > 0 && ComposeVariantName(path, count, variant) && FileOpens(variant.c_str(), GENERIC_ALL)) {
        // Full access, so a variant the user may not write counts as absent.
        return variant;
    }
    try {
        return std::string(path);
    } catch (...) {
    }
    // Out of memory: an empty name, which no build accepts.
    return std::string();
}

ID3DXBuffer* BuildShaderFromFile(const char* file, bool useAsm, const char* profile) {
    if (!file) return nullptr;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT result = E_FAIL;
    if (useAsm) {
        const D3DXFunctions& d3dx = D3DX();
        AssembleShaderFromFileFn assemble =
            d3dx.LegacyAssembleShaderFromFile ? d3dx.LegacyAssembleShaderFromFile : d3dx.AssembleShaderFromFile;
        if (assemble) result = assemble(file, nullptr, nullptr, 0, &code, &errors);
    } else {
        CompileShaderFromFileFn compile = D3DX().CompileShaderFromFile;
        if (compile && profile)
            result = compile(file, nullptr, nullptr, EntryPoint, profile, D3DXSHADER_OPTIMIZATION_LEVEL3, &code,
                             &errors, nullptr);
    }
    // The error text (warnings, on success) is never read.
    ReleaseBuffer(errors);
    if (result == D3D_OK) return code;
    ReleaseBuffer(code);
    return nullptr;
}

void BuildPairedVertexShader(IDirect3DDevice9* device, ShaderOverrideRecord& record, const char* id, bool useAsm) {
    if (!device || !id) return;
    std::string name;
    try {
        name = std::string(PairedFolder) + id + PairedExtension;
    } catch (...) {
        return;
    }
    // The paired file is only read, so reading access is enough; it is always relative to the
    // current folder.
    if (!FileOpens(name.c_str(), GENERIC_READ)) return;
    ID3DXBuffer* code = BuildShaderFromFile(name.c_str(), useAsm, PairedProfile);
    if (!code) return;
    IDirect3DVertexShader9* shader = nullptr;
    HRESULT result = device->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader);
    code->Release();
    if (FAILED(result)) shader = nullptr;
    if (record.PairedVertexShader) record.PairedVertexShader->Release();
    record.PairedVertexShader = shader;
}
