#include "base/d3dx_library.h"

#include "base/system_library.h"  // ExportOf

AssembleShaderFromFileFn LegacyAssembleShaderFromFile = nullptr;

namespace {
D3DXFunctions LoadD3DX() {
    D3DXFunctions functions;
    // By the ordinary search, as a game that imports it would: a copy that the game ships in its
    // own folder comes before the system's, which a system without the DirectX runtime lacks.
    HMODULE module = LoadLibraryA("d3dx9_43.dll");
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
