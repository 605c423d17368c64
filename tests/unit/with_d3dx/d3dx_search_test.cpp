// A game that ships d3dx9_43.dll in its own folder, on a system that may have none: the library
// takes that copy, found by the ordinary search order, for everything it asks of D3DX. The
// program does not import the stand-in: the library's load is the only one.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/d3dx_library.h"
#include "rec_d3d9.h"
#include "saved_value.h"
#include "settings/general.h"
#include "shaders/shader_creation.h"

namespace {
std::string ProgramFolderFile(const char* name) {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    return folder.substr(0, folder.find_last_of('\\') + 1) + name;
}

std::string ModuleFileOf(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module))
        return std::string();
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    return std::string(path, length);
}

template <class Fn>
Fn StandinExport(const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("d3dx9_43.dll"), name)));
}

TEST(D3DXSearch, TheCopyInTheProgramsFolderIsTaken) {
    ASSERT_NE(D3DX().DisassembleShader, nullptr);
    std::string taken = ModuleFileOf(reinterpret_cast<void*>(D3DX().DisassembleShader));
    EXPECT_EQ(CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, taken.c_str(), -1,
                             ProgramFolderFile("d3dx9_43.dll").c_str(), -1),
              CSTR_EQUAL)
        << taken;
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
}  // namespace
