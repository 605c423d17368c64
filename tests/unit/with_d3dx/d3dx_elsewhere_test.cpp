// A game whose own folder holds no D3DX, started with a current folder and a PATH entry that
// hold copies (planted there, or another program's): the library takes D3DX from the system
// folder, and a library that the system lacks is not taken at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "base/d3dx_library.h"
#include "base/system_library.h"
#include "module_paths.h"
#include "temp_dir.h"

namespace {
// No system has a library of this name.
constexpr const char* PlantedName = "planted_d3dx.dll";

// The stand-in D3DX, copied into a fresh folder under its own name and under PlantedName; the
// folder is current and first on PATH for the test.
class PlantedCopies : public ::testing::Test {
protected:
    PlantedCopies() : current(dir.Path()) {}

    void SetUp() override {
        std::ifstream standin(ProgramFolder() + "..\\with_d3dx\\d3dx9_43.dll", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(standin)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << "the stand-in is missing";
        dir.Write("d3dx9_43.dll", bytes);
        dir.Write(PlantedName, bytes);
        char path[32767];
        DWORD length = GetEnvironmentVariableA("PATH", path, sizeof path);
        if (length < sizeof path) savedPath.assign(path, length);
        SetEnvironmentVariableA("PATH", (dir.Path() + ";" + savedPath).c_str());
    }
    void TearDown() override { SetEnvironmentVariableA("PATH", savedPath.c_str()); }

    TempDir dir;
    CurrentDir current;
    std::string savedPath;
};

bool IsStandin(HMODULE module) { return module && GetProcAddress(module, "Dx_DisassembleCalls"); }

TEST_F(PlantedCopies, D3DXComesFromTheSystemFolder) {
    ASSERT_NE(D3DX().DisassembleShader, nullptr);
    std::string taken = ModuleFileOf(reinterpret_cast<void*>(D3DX().DisassembleShader));
    EXPECT_TRUE(SamePath(taken, SystemFolderFile("d3dx9_43.dll"))) << taken;
    EXPECT_NE(D3DX().AssembleShader, nullptr);  // which the stand-in lacks
    EXPECT_FALSE(IsStandin(GetModuleHandleA("d3dx9_43.dll")));
    // The older assembler the same way (the system here has it).
    std::string legacy = ModuleFileOf(reinterpret_cast<void*>(D3DX().LegacyAssembleShaderFromFile));
    EXPECT_TRUE(SamePath(legacy, SystemFolderFile("d3dx9_37.dll"))) << legacy;
}

// Both ways of loading from the two folders: by the loader's own search, and by full paths.
TEST_F(PlantedCopies, NeitherWayTakesACopyFromTheCurrentFolderOrPath) {
    struct Way {
        const char* name;
        HMODULE (*load)(const char*);
    };
    const Way ways[] = {
        {"searched", LoadProgramOrSystemLibrary},
        {"by full paths", LoadProgramOrSystemLibraryByPath},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_EQ(way.load(PlantedName), nullptr);
        HMODULE d3dx = way.load("d3dx9_43.dll");
        EXPECT_TRUE(SamePath(ModuleFile(d3dx), SystemFolderFile("d3dx9_43.dll"))) << ModuleFile(d3dx);
        if (d3dx) FreeLibrary(d3dx);
    }
    EXPECT_EQ(LoadProgramFolderLibrary("d3dx9_43.dll"), nullptr);

    // The ordinary search would have found the planted copy: the fixture does plant it.
    HMODULE ordinary = LoadLibraryA(PlantedName);
    EXPECT_TRUE(IsStandin(ordinary));
    if (ordinary) FreeLibrary(ordinary);
}
}  // namespace
