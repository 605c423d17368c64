// A game that ships d3dx9_43.dll in its own folder, on a system that may have none: the library
// takes that copy, before the system's, for everything it asks of D3DX. The program does not
// import the stand-in: the library's load is the only one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/d3dx_library.h"
#include "base/system_library.h"
#include "module_paths.h"
#include "rec_d3d9.h"
#include "saved_value.h"
#include "settings/general.h"
#include "shaders/shader_creation.h"

namespace {
template <class Fn>
Fn StandinExport(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3dx9_43.dll"), name)));
}

TEST(D3DXSearch, TheCopyInTheProgramsFolderIsTaken) {
    ASSERT_NE(D3DX().DisassembleShader, nullptr);
    std::string taken = ModuleFileOf(reinterpret_cast<void*>(D3DX().DisassembleShader));
    EXPECT_TRUE(SamePath(taken, ProgramFolder() + "d3dx9_43.dll")) << taken;
    // The stand-in has no assembler: nothing of the system's copy is mixed in.
    EXPECT_EQ(D3DX().AssembleShader, nullptr);
}

TEST(D3DXSearch, ShaderCreationDisassemblesWithIt) {
    ASSERT_NE(D3DX().DisassembleShader, nullptr);  // loads it
    auto calls = StandinExport<int (*)()>("Dx_DisassembleCalls");
    auto last = StandinExport<const DWORD* (*)()>("Dx_LastDisassembled");
    ASSERT_TRUE(calls && last);
    SavedValue<bool> alternate{UseAlternateCRC};
    UseAlternateCRC = true;  // the alternate identity needs the disassembly, script or not
    static const DWORD code[] = {0xFFFF0200, 0x0000FFFF};  // ps_2_0 and the end token
    IDirect3DDevice9Ex* device = RecNewDevice();
    IDirect3DPixelShader9* shader = nullptr;
    int before = calls();
    EXPECT_EQ(CreateWrappedPixelShader(device, code, &shader), D3D_OK);
    EXPECT_EQ(calls(), before + 1);
    EXPECT_EQ(last(), code);
    if (shader) shader->Release();
    device->Release();
}
// Where the loader refuses to be told where to search, the two folders are tried by their full
// paths: the game's copy comes first there too.
TEST(D3DXSearch, ByFullPathsTheProgramsFolderComesFirst) {
    for (HMODULE (*load)(const char*) : {LoadProgramOrSystemLibraryByPath, LoadProgramFolderLibrary}) {
        HMODULE module = load("d3dx9_43.dll");
        EXPECT_TRUE(SamePath(ModuleFile(module), ProgramFolder() + "d3dx9_43.dll")) << ModuleFile(module);
        if (module) FreeLibrary(module);
    }
}
}  // namespace
