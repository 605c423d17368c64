#include "base/d3dx_library.h"

#include "base/system_library.h"

namespace {
D3DXFunctions LoadD3DX() {
    D3DXFunctions functions;
    // Both stay loaded for the process. Loaded here, not at the library's entry, where the
    // loader lock is held.
    functions.LegacyAssembleShaderFromFile =
        ExportOf<AssembleShaderFromFileFn>(LoadProgramOrSystemLibrary("d3dx9_37.dll"), "D3DXAssembleShaderFromFileA");
    HMODULE module = LoadProgramOrSystemLibrary("d3dx9_43.dll");
    if (!module) return functions;
    functions.AssembleShader = ExportOf<AssembleShaderFn>(module, "D3DXAssembleShader");
    functions.AssembleShaderFromFile = ExportOf<AssembleShaderFromFileFn>(module, "D3DXAssembleShaderFromFileA");
    functions.CompileShaderFromFile = ExportOf<CompileShaderFromFileFn>(module, "D3DXCompileShaderFromFileA");
    functions.DisassembleShader = ExportOf<DisassembleShaderFn>(module, "D3DXDisassembleShader");
    functions.MatrixInverse = ExportOf<MatrixInverseFn>(module, "D3DXMatrixInverse");
    functions.GetFVFVertexSize = ExportOf<GetFVFVertexSizeFn>(module, "D3DXGetFVFVertexSize");
    functions.GetDeclVertexSize = ExportOf<GetDeclVertexSizeFn>(module, "D3DXGetDeclVertexSize");
    return functions;
}
}  // namespace

D3DXFunctions& D3DX() {
    static D3DXFunctions functions = LoadD3DX();
    return functions;
}
