#include "shaders/override_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/d3dx_library.h"
#include "base/load_directory.h"
#include "rec_d3d9.h"
#include "saved_value.h"
#include "temp_dir.h"

namespace {
constexpr char PixelAsm[] = "ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n";
constexpr char VertexAsm[] = "vs_2_0\ndef c0, 0, 0, 0, 1\nmov oPos, c0\n";
constexpr char VertexSource[] = "float4 main(float4 p : POSITION) : POSITION { return p; }\n";
// The version line is valid and the instruction is not, so the assembler itself has to refuse the
// text.
constexpr char BrokenAsm[] = "ps_2_0\nnot_an_instruction r0\n";
// Shader code opens with a version token: the high word is FFFF for a pixel shader and FFFE for a
// vertex shader, the low word is the version, so 0x0300 is 3.0.
constexpr DWORD PixelShader20 = 0xFFFF0200, VertexShader20 = 0xFFFE0200, VertexShader30 = 0xFFFE0300;

DWORD FirstToken(ID3DXBuffer* code) { return *static_cast<const DWORD*>(code->GetBufferPointer()); }

// A file that this process may only read while the object lives: read-only, and held open by
// a handle that shares reading only (as root, Wine opens a read-only file for writing all the
// same). An empty path makes nothing.
class ReadOnly {
public:
    // The file has to exist already. The handle asks for reading only, so the read-only attribute
    // does not stop it; while it is open, another open that asks for write access fails on the
    // sharing mode.
    explicit ReadOnly(std::string path) : path_(std::move(path)) {
        if (path_.empty()) return;
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
        handle_ = CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    }
    // An object of this class is declared after the TempDir that holds its file, so it is
    // destroyed first; an open handle that does not share deletion would keep the folder from
    // being removed.
    ~ReadOnly() {
        if (path_.empty()) return;
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the temp folder can delete it
    }
    // A copy would close the same handle a second time.
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

private:
    std::string path_;
    // Stays at this value for an empty path and after a failed open, and the destructor then has
    // nothing to close.
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Files are written into a fresh folder that is current for the test; the D3DX table and the
// load-directory globals are put back afterwards. The older assembler, which would win over
// the test's own, is absent unless a test sets it.
class OverrideFiles : public ::testing::Test {
protected:
    // Members are initialised before this body runs, so d3dx has saved the table with its legacy
    // entry still in place.
    OverrideFiles() : current(dir.Path()) { D3DX().LegacyAssembleShaderFromFile = nullptr; }

    // Declared before current, which needs its path; destruction runs the other way, so the folder
    // outlives the object that made it current.
    TempDir dir;
    CurrentDir current;
    SavedValue<D3DXFunctions> d3dx{D3DX()};
    SavedValue<bool> getCurDirAtLoad{GetCurDirAtLoad};
    SavedValue<char[LoadPathSize]> loadDirectory{LoadDirectory};
};

TEST_F(OverrideFiles, ANumberedVariantServesTheCandidateOfItsCount) {
    const struct {
        const char* variant;  // the one variant next to the base file, or none
        bool readOnly;
        int count;
        const char* expected;
    } cases[] = {
        {"1", false, 1, "00000001.txt.1"},
        {"1", false, 2, "00000001.txt"},
        {"2", false, 1, "00000001.txt"},
        {"2", false, 2, "00000001.txt.2"},
        {"12", false, 12, "00000001.txt.12"},
        {"1", true, 1, "00000001.txt"},  // it must open with full access
        {nullptr, false, 1, "00000001.txt"},
        {"0", false, 0, "00000001.txt"},  // no count, no variant
    };
    // The number must match exactly: with only variant 1 on disk, count 2 gives the base file and
    // not the lower variant. The count is written in decimal, so 12 looks for 00000001.txt.12.
    for (const auto& c : cases) {
        TempDir folder;
        const std::string base = folder.Write("00000001.txt", PixelAsm);
        const std::string variant = c.variant ? folder.Write(std::string("00000001.txt.") + c.variant, PixelAsm) : "";
        ReadOnly readOnly(c.readOnly ? variant : std::string());
        EXPECT_EQ(OverrideFileName(base.c_str(), c.count), folder.PathOf(c.expected))
            << "variant " << (c.variant ? c.variant : "none") << ", count " << c.count;
    }
    EXPECT_EQ(OverrideFileName(nullptr, 1), "");
}

TEST_F(OverrideFiles, FilesAssembleOrCompileThroughD3DX) {
    const struct {
        const char* text;
        bool useAsm;
        const char* profile;
        DWORD expectedToken;  // 0: the build fails
    } cases[] = {
        {PixelAsm, true, "ps_3_0", PixelShader20},  // assembly names its own version
        {BrokenAsm, true, "ps_3_0", 0},
        {VertexSource, false, "vs_3_0", VertexShader30},
        {"float4 other(float4 p : POSITION) : POSITION { return p; }\n", false, "vs_3_0", 0},  // no main
    };
    // The profile matters to the compiler alone: ps_2_0 assembly built with "ps_3_0" still starts
    // with 0xFFFF0200, while the HLSL source built with "vs_3_0" starts with 0xFFFE0300.
    for (const auto& c : cases) {
        const std::string file = dir.Write("shader.txt", c.text);
        ID3DXBuffer* code = BuildShaderFromFile(file.c_str(), c.useAsm, c.profile);
        if (c.expectedToken == 0) {
            EXPECT_EQ(code, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(code, nullptr) << c.text;
        EXPECT_EQ(FirstToken(code), c.expectedToken) << c.text;
        // The caller owns the buffer that a successful build returns.
        code->Release();
    }
    EXPECT_EQ(BuildShaderFromFile(dir.PathOf("absent.txt").c_str(), true, "ps_3_0"), nullptr);
    EXPECT_EQ(BuildShaderFromFile(nullptr, true, "ps_3_0"), nullptr);
}

// A buffer that counts its releases.
class CountingBuffer final : public ID3DXBuffer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // Nothing is deleted here, since the buffer is a member of the global fake; the count is what
    // the tests compare.
    ULONG STDMETHODCALLTYPE Release() override {
        ++releases;
        return 1;
    }
    void* STDMETHODCALLTYPE GetBufferPointer() override { return &token; }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return sizeof token; }

    int releases = 0;
    DWORD token = PixelShader20;
};

// What the stand-in D3DX functions answer and what they were given.
struct FakeD3DX {
    HRESULT result = S_OK;
    bool giveCode = true;
    CountingBuffer code, errors;
    std::string caller, file, entry, profile;
    DWORD flags = 0;
    bool defaultsPassed = false;  // no macros, no include handler, no constant table
};
// Global because the D3DX function types have no parameter through which a test could pass its own
// state.
FakeD3DX fake;

HRESULT Answer(const char* caller, LPCSTR file, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    fake.caller = caller;
    fake.file = file;
    fake.flags = flags;
    *shader = fake.giveCode ? &fake.code : nullptr;
    *errors = &fake.errors;
    return fake.result;
}
HRESULT WINAPI FakeAssemble(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                            LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    fake.defaultsPassed = !defines && !include;
    return Answer("assemble", file, flags, shader, errors);
}
// Same parameters as FakeAssemble; the recorded caller is what tells a test which of the two was
// chosen.
HRESULT WINAPI FakeLegacyAssemble(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                  LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    fake.defaultsPassed = !defines && !include;
    return Answer("legacy", file, flags, shader, errors);
}
// The constant table pointer is expected to be null, so it is checked and not written through.
HRESULT WINAPI FakeCompile(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, LPCSTR entry,
                           LPCSTR profile, DWORD flags, LPD3DXBUFFER* shader, LPD3DXBUFFER* errors,
                           LPD3DXCONSTANTTABLE* constants) {
    fake.defaultsPassed = !defines && !include && !constants;
    fake.entry = entry;
    fake.profile = profile;
    return Answer("compile", file, flags, shader, errors);
}

TEST_F(OverrideFiles, EveryBufferOfABuildIsReleasedOnceExceptTheCodeItGives) {
    D3DX().AssembleShaderFromFile = FakeAssemble;
    D3DX().CompileShaderFromFile = FakeCompile;
    const struct {
        bool useAsm;
        HRESULT result;
        bool giveCode;
        const char* caller;
        bool succeeds;
    } cases[] = {
        {true, S_OK, true, "assemble", true},  // the error buffer carries warnings
        {true, E_FAIL, true, "assemble", false},
        {true, E_FAIL, false, "assemble", false},
        {true, S_FALSE, true, "assemble", false},  // only 0 is success
        {false, S_OK, true, "compile", true},
        {false, E_FAIL, true, "compile", false},
    };
    for (const auto& c : cases) {
        // Assigning a new value clears the release counts and the recorded arguments but keeps the
        // addresses, so &fake.code stays comparable.
        fake = FakeD3DX();
        fake.result = c.result;
        fake.giveCode = c.giveCode;
        ID3DXBuffer* code = BuildShaderFromFile("C:\\shader.txt", c.useAsm, "ps_3_0");
        SCOPED_TRACE(std::string(c.caller) + " result " + std::to_string(c.result));
        EXPECT_EQ(fake.caller, c.caller);
        EXPECT_EQ(fake.file, "C:\\shader.txt");
        EXPECT_TRUE(fake.defaultsPassed);
        EXPECT_EQ(code, c.succeeds ? &fake.code : nullptr);
        // Failure with code gives 1, because the build must drop it; success gives 0, because the
        // reference passes to the caller; failure without code gives 0, because there was nothing
        // to release.
        EXPECT_EQ(fake.code.releases, c.giveCode && !c.succeeds ? 1 : 0);
        EXPECT_EQ(fake.errors.releases, 1);
    }
    // These read what the last row of the table left behind, so that row has to be a compile: the
    // assemblers record no entry or profile.
    EXPECT_EQ(fake.entry, "main");
    EXPECT_EQ(fake.profile, "ps_3_0");
    EXPECT_EQ(fake.flags, static_cast<DWORD>(D3DXSHADER_OPTIMIZATION_LEVEL3));
}

TEST_F(OverrideFiles, TheLegacyAssemblerWinsAndAMissingFunctionFails) {
    D3DX().AssembleShaderFromFile = FakeAssemble;
    D3DX().LegacyAssembleShaderFromFile = FakeLegacyAssemble;
    fake = FakeD3DX();
    EXPECT_EQ(BuildShaderFromFile("C:\\shader.txt", true, "ps_3_0"), &fake.code);
    EXPECT_EQ(fake.caller, "legacy");
    EXPECT_EQ(fake.flags, 0u);

    D3DX().LegacyAssembleShaderFromFile = nullptr;
    D3DX().AssembleShaderFromFile = nullptr;
    D3DX().CompileShaderFromFile = nullptr;
    fake = FakeD3DX();
    EXPECT_EQ(BuildShaderFromFile("C:\\shader.txt", true, "ps_3_0"), nullptr);
    EXPECT_EQ(BuildShaderFromFile("C:\\shader.txt", false, "ps_3_0"), nullptr);
    EXPECT_EQ(fake.caller, "");
}

TEST_F(OverrideFiles, APairedVertexShaderIsBuiltFromItsFileOnTheDevice) {
    // A relative path, resolved against the current folder, which each case below sets to a new
    // one.
    const char* name = "ShaderOverride\\VertexShaders\\1A2B3C4D.txt.ps";
    const struct {
        const char* text;  // the paired file, or none
        bool useAsm;
        bool readOnly;
        bool reachesDevice;
        DWORD expectedToken;  // 0: none
    } cases[] = {
        {VertexAsm, true, false, true, VertexShader20},
        {VertexAsm, true, true, true, VertexShader20},  // it is only read
        {VertexSource, false, false, true, VertexShader30},
        {nullptr, true, false, false, 0},
        {BrokenAsm, true, false, false, 0},
        {PixelAsm, true, false, true, 0},  // the device refuses a pixel shader
    };
    IDirect3DDevice9Ex* device = RecNewDevice();
    for (const auto& c : cases) {
        TempDir folder;
        CurrentDir inFolder(folder.Path());
        folder.MakeDir("ShaderOverride");
        folder.MakeDir("ShaderOverride\\VertexShaders");
        if (c.text) folder.Write(name, c.text);
        ReadOnly readOnly(c.readOnly ? folder.PathOf(name) : std::string());
        ShaderOverrideRecord record(nullptr, 0, -1, 0x1A2B3C4D, "1A2B3C4D", c.useAsm);
        // The device serves all cases and its recorded calls add up, so each case compares the
        // difference.
        const int before = RecCallsOn("CreateVertexShader", device);
        BuildPairedVertexShader(device, record, record.Id, c.useAsm);
        SCOPED_TRACE(c.text ? c.text : "no file");
        // Broken assembly yields no code and so makes no call. The pixel shader assembles, so it
        // makes one call, and the device's refusal leaves the record without a shader.
        EXPECT_EQ(RecCallsOn("CreateVertexShader", device) - before, c.reachesDevice ? 1 : 0);
        if (c.expectedToken == 0) {
            EXPECT_EQ(record.PairedVertexShader, nullptr);
            continue;
        }
        ASSERT_NE(record.PairedVertexShader, nullptr);
        DWORD code[64] = {};
        // GetFunction takes the size in bytes: 64 tokens make 256.
        UINT size = sizeof code;
        ASSERT_EQ(record.PairedVertexShader->GetFunction(code, &size), D3D_OK);
        EXPECT_EQ(code[0], c.expectedToken);
    }
    // The records went out of scope with their loop passes, so a count of 0 shows that no paired
    // shader still holds the device.
    EXPECT_EQ(device->Release(), 0u);
}

TEST_F(OverrideFiles, ThePairedFileIsFoundInTheCurrentFolderOnly) {
    TempDir loadFolder;
    for (TempDir* folder : {&dir, &loadFolder}) {
        folder->MakeDir("ShaderOverride");
        folder->MakeDir("ShaderOverride\\VertexShaders");
    }
    // Each folder gets a file the other lacks, so the id that succeeds tells which folder was
    // searched.
    loadFolder.Write("ShaderOverride\\VertexShaders\\00000000.txt.ps", VertexAsm);
    dir.Write("ShaderOverride\\VertexShaders\\FFFFFFFF.txt.ps", VertexAsm);
    // With this on and LoadDirectory naming the other folder, a lookup that followed the load
    // directory would find 00000000 and miss FFFFFFFF.
    GetCurDirAtLoad = true;
    std::snprintf(LoadDirectory, sizeof LoadDirectory, "%s", loadFolder.Path().c_str());

    IDirect3DDevice9Ex* device = RecNewDevice();
    {
        // The enclosing block ends both records before the device's final release, which expects a
        // count of 0.
        ShaderOverrideRecord fromLoadFolder(nullptr, 0, -1, 0, "00000000", true);
        BuildPairedVertexShader(device, fromLoadFolder, fromLoadFolder.Id, true);
        EXPECT_EQ(fromLoadFolder.PairedVertexShader, nullptr);
        ShaderOverrideRecord fromCurrent(nullptr, 0, -1, 0xFFFFFFFF, "FFFFFFFF", true);
        BuildPairedVertexShader(device, fromCurrent, fromCurrent.Id, true);
        EXPECT_NE(fromCurrent.PairedVertexShader, nullptr);
    }
    EXPECT_EQ(device->Release(), 0u);
}
}  // namespace
