// Replaced shaders on Wine's real d3d9: whatever the game makes, binds, resets and releases,
// nothing the system made or kept for its shaders holds the device once the game has let them
// go, so the game's last release of the device frees it.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "back_buffer_pixel.h"
#include "base/d3dx_library.h"
#include "base/load_directory.h"
#include "records/override_records.h"
#include "saved_value.h"
#include "settings/shader_sections.h"
#include "shader_record_fixture.h"
#include "shaders/shader_script.h"
#include "shaders/shader_wrappers.h"
#include "temp_dir.h"
#include "wine_wrapped_device.h"

namespace {
// The game's pixel shader draws blue; its override file draws red, and the paired vertex shader
// passes the position through.
const char GamePixelSource[] = "ps_2_0\ndef c0, 0, 0, 1, 1\nmov oC0, c0\n";
const char ReplacementPixelSource[] = "ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n";
const char PairedSource[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
// A pixel shader whose override file holds vertex shader code, which the device refuses.
const char RefusedPixelSource[] = "ps_2_0\ndef c0, 0, 1, 0, 1\nmov oC0, c0\n";
// The game's vertex shader, which the vertex script replaces with its own text.
const char GameVertexSource[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
const char ScriptVertexSource[] = "vs_2_0\ndef c0, 0, 0, 0, 0\ndcl_position v0\nadd oPos, v0, c0\n";

class WineReplacedShaders : public WineWrappedDevice {
protected:
    void SetUp() override {
        WineWrappedDevice::SetUp();
        MakeWTexture = false;
        InitMouse = false;
        PixelShaderTemplates.clear();
        VertexShaderTemplates.clear();
        PixelShaderRecords.clear();
        VertexShaderRecords.clear();
        GetCurDirAtLoad = false;
        ASSERT_NE(D3DX().AssembleShader, nullptr) << "no D3DX";
        // The built-in template of script text, as the settings load makes it, with no per-draw step.
        AutoVSTemplate = MakeBuiltInTemplate("AUTO", "00000000");
        ASSERT_NE(AutoVSTemplate, nullptr);
        ClearRecord(*AutoVSTemplate);

        dir.MakeDir("ShaderOverride");
        dir.MakeDir("ShaderOverride\\VertexShaders");
        dir.MakeDir("ShaderOverride\\PixelShaders");
        AddOverride(GamePixelSource, ReplacementPixelSource, true);
        AddOverride(RefusedPixelSource, PairedSource, false);
        dir.Write(VertexShaderScriptName, std::string("return [[") + ScriptVertexSource + "]]");
        ForgetShaderScriptChecks();
    }
    void TearDown() override {
        DestroyTemplates(PixelShaderTemplates);
        delete AutoVSTemplate;
        ForgetShaderScriptChecks();
        WineWrappedDevice::TearDown();
    }

    std::vector<DWORD> Assemble(const char* source) {
        ID3DXBuffer* code = nullptr;
        std::vector<DWORD> tokens;
        if (SUCCEEDED(D3DX().AssembleShader(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0,
                                            &code, nullptr)) && code) {
            const auto* begin = static_cast<const DWORD*>(code->GetBufferPointer());
            tokens.assign(begin, begin + code->GetBufferSize() / sizeof(DWORD));
        }
        if (code) code->Release();
        EXPECT_FALSE(tokens.empty()) << source;
        return tokens;
    }
    // A pixel shader template for the game's source, its file holding the replacement's source,
    // with a paired vertex shader file when asked.
    void AddOverride(const char* gameSource, const char* fileSource, bool paired) {
        const std::vector<DWORD> code = Assemble(gameSource);
        const auto crc = static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(code.data()), static_cast<uInt>(code.size() * sizeof(DWORD))));
        char id[9];
        std::snprintf(id, sizeof id, "%08X", crc);
        dir.Write(std::string("ShaderOverride\\PixelShaders\\") + id + ".txt", fileSource);
        if (paired) dir.Write(std::string("ShaderOverride\\VertexShaders\\") + id + ".txt.ps", PairedSource);
        const std::string path = std::string(".\\ShaderOverride\\PixelShaders\\") + id + ".txt";
        auto* found = new ShaderOverrideRecord(path.c_str(), -1, -1, crc, id, true);
        ClearRecord(*found);  // no per-draw step: only the replacement draws
        PixelShaderTemplates.push_back(found);
    }

    template <class S>
    static std::vector<DWORD> CodeOf(S* shader) {
        UINT size = 0;
        shader->GetFunction(nullptr, &size);
        std::vector<DWORD> code(size / sizeof(DWORD));
        shader->GetFunction(code.data(), &size);
        return code;
    }

    // A triangle over the whole back buffer in clip space, and the pixel at its middle.
    static D3DCOLOR DrawAndReadBack(IDirect3DDevice9* device) {
        const float triangle[3][3] = {{-1, -1, 0.5f}, {-1, 3, 0.5f}, {3, -1, 0.5f}};
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000080, 1.0f, 0);
        device->BeginScene();
        device->SetFVF(D3DFVF_XYZ);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof triangle[0]);
        device->EndScene();
        return BackBufferPixel(device, 64, 48, 32, 24);
    }

    TempDir dir;
    CurrentDir current{dir.Path()};

private:
    SavedValue<TemplateList> pixelTemplates{PixelShaderTemplates};
    SavedValue<TemplateList> vertexTemplates{VertexShaderTemplates};
    SavedValue<std::vector<ShaderOverrideRecord*>> pixelRecords{PixelShaderRecords};
    SavedValue<std::vector<ShaderOverrideRecord*>> vertexRecords{VertexShaderRecords};
    SavedValue<ShaderOverrideRecord*> autoVS{AutoVSTemplate};
    SavedValue<int32_t> clearShaders{ClearShaders}, method{OverrideMethod};
    SavedValue<bool> curDirAtLoad{GetCurDirAtLoad};
    SavedValue<FakeVertexShader9*> currentVS{CurrentVSWrapper};
    SavedValue<FakePixelShader9*> currentPS{CurrentPSWrapper};
};

enum class ResetAt { None, BeforeTheRelease, AfterTheRelease };
}  // namespace

// Shaders replaced from an override file (with its paired vertex shader) and from the vertex
// script, and one whose replacement the device refused, created, bound, drawn with and
// released in the orders a game uses, with either OverrideMethod and around a Reset that drops
// the live records: the device's last release returns 0.
TEST_F(WineReplacedShaders, TheDevicesLastReleaseFreesItAfterTheGameReleasedItsReplacedShaders) {
    const struct {
        const char* name;
        int32_t method;
        ResetAt reset;
        bool releasedWhileBound;
    } cases[] = {
        {"OverrideMethod 0", 0, ResetAt::None, false},
        {"OverrideMethod 1", 1, ResetAt::None, false},
        {"OverrideMethod 0, a Reset before the release", 0, ResetAt::BeforeTheRelease, false},
        {"OverrideMethod 1, a Reset before the release", 1, ResetAt::BeforeTheRelease, false},
        {"OverrideMethod 0, released while bound, then a Reset", 0, ResetAt::AfterTheRelease, true},
        {"OverrideMethod 1, released while bound, then a Reset", 1, ResetAt::AfterTheRelease, true},
    };
    const std::vector<DWORD> gamePixel = Assemble(GamePixelSource), refusedPixel = Assemble(RefusedPixelSource);
    const std::vector<DWORD> gameVertex = Assemble(GameVertexSource);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OverrideMethod = c.method;
        ClearShaders = 1;
        const ULONG factoryCount = ReferenceCount(real);
        IDirect3DDevice9* device = Create();
        ASSERT_NE(device, nullptr);

        IDirect3DPixelShader9 *pixel = nullptr, *refused = nullptr;
        IDirect3DVertexShader9* vertex = nullptr;
        ASSERT_EQ(device->CreatePixelShader(gamePixel.data(), &pixel), D3D_OK);
        ASSERT_EQ(device->CreatePixelShader(refusedPixel.data(), &refused), D3D_OK);
        ASSERT_EQ(device->CreateVertexShader(gameVertex.data(), &vertex), D3D_OK);
        const ShaderOverrideRecord* pixelRecord = static_cast<FakePixelShader9*>(pixel)->Record;
        const ShaderOverrideRecord* refusedRecord = static_cast<FakePixelShader9*>(refused)->Record;
        const ShaderOverrideRecord* vertexRecord = static_cast<FakeVertexShader9*>(vertex)->Record;
        ASSERT_NE(pixelRecord, nullptr) << "the override file was not taken";
        ASSERT_NE(pixelRecord->PairedVertexShader, nullptr) << "no paired vertex shader";
        ASSERT_NE(refusedRecord, nullptr);
        EXPECT_EQ(refusedRecord->ReplacementShader, refusedRecord->GameShader);
        ASSERT_NE(vertexRecord, nullptr) << "the script's text was not taken";
        EXPECT_EQ(PixelShaderRecords.size(), 2u);
        EXPECT_EQ(VertexShaderRecords.size(), 1u);
        // The game holds the replacement with OverrideMethod 0, and it answers with its own code.
        EXPECT_EQ(CodeOf(pixel), Assemble(c.method == 0 ? ReplacementPixelSource : GamePixelSource));
        EXPECT_EQ(CodeOf(vertex), Assemble(c.method == 0 ? ScriptVertexSource : GameVertexSource));

        device->SetVertexShader(vertex);
        device->SetPixelShader(refused);  // the game's own, with the vertex script's replacement
        EXPECT_EQ(DrawAndReadBack(device), 0xFF00FF00u);
        device->SetPixelShader(pixel);  // with its paired vertex shader
        EXPECT_EQ(DrawAndReadBack(device), 0xFFFF0000u);

        D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(nullptr);
        if (c.reset == ResetAt::BeforeTheRelease) {
            ASSERT_EQ(device->Reset(&pp), D3D_OK);
            EXPECT_TRUE(PixelShaderRecords.empty());
            EXPECT_TRUE(VertexShaderRecords.empty());
            device->SetVertexShader(vertex);
            device->SetPixelShader(pixel);  // a Reset unbinds everything
            EXPECT_EQ(DrawAndReadBack(device), 0xFFFF0000u);
        }
        if (!c.releasedWhileBound) {
            device->SetPixelShader(nullptr);
            device->SetVertexShader(nullptr);
        }
        EXPECT_EQ(pixel->Release(), 0u);
        EXPECT_EQ(refused->Release(), 0u);
        EXPECT_EQ(vertex->Release(), 0u);
        EXPECT_TRUE(PixelShaderRecords.empty());
        EXPECT_TRUE(VertexShaderRecords.empty());
        EXPECT_EQ(CurrentPSWrapper, nullptr);
        EXPECT_EQ(CurrentVSWrapper, nullptr);
        if (c.reset == ResetAt::AfterTheRelease) {
            pp = SmallWindowedPresentation(nullptr);
            EXPECT_EQ(device->Reset(&pp), D3D_OK);
        }
        ExpectLastReleaseFrees(device, factoryCount);
    }
}
