// Creations that Wine's own d3d9 refuses, made through the device wrapper: shaders as games
// probe shader models (the game's variable uninitialised, or still naming a shader it released
// a line earlier, with and without an override file for the refused byte code), and textures.
// The game receives Wine's answer with its variable as Wine alone leaves it, and nothing is
// read from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembled_shader.h"
#include "core/device_wrapper.h"
#include "refusal_leftovers.h"
#include "saved_value.h"
#include "shader_test_kinds.h"
#include "shaders/shader_script.h"
#include "temp_dir.h"
#include "wine_wrapped_device.h"

namespace {
// The standard CRC-32, bit by bit, to name the override file.
uint32_t Crc32Of(const std::vector<DWORD>& code) {
    uint32_t crc = 0xFFFFFFFFu;
    for (DWORD token : code) {
        for (int byte = 0; byte < 4; ++byte) {
            crc ^= (token >> (8 * byte)) & 0xFFu;
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string Hex(uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

template <class Kind>
class WineRefusedShaders : public WineWrappedDevice {
protected:
    using Shader = typename Kind::Shader;

    WineRefusedShaders() : current(dir.Path()) {}

    void SetUp() override {
        WineWrappedDevice::SetUp();
        Kind::Templates().clear();
        dir.MakeDir("ShaderOverride");
        dir.MakeDir(Kind::Folder);
        factoryCount = ReferenceCount(real);
        device = Create();
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override {
        if (device) ExpectLastReleaseFrees(device, factoryCount);
        DestroyTemplates(Kind::Templates());
        DeleteFileA(dir.PathOf(Kind::Script).c_str());
        ForgetShaderScriptChecks();
        WineWrappedDevice::TearDown();
    }

    IDirect3DDevice9* Real() { return static_cast<FakeDevice*>(device)->Inner; }

    std::vector<DWORD> Assemble(const std::string& text) { return AssembledShader(text); }

    // A template for the byte code's CRC with an override file that builds, and a script that
    // returns shader text: everything that could make a refused creation look for an override.
    ShaderOverrideRecord* AddOverrides(const std::vector<DWORD>& code) {
        const std::string name = Hex(Crc32Of(code)) + ".txt";
        dir.Write(std::string(Kind::Folder) + "\\" + name, ShaderSource<Kind>(2));
        dir.Write(Kind::Script, "return [[" + ShaderSource<Kind>(3) + "]]");
        ForgetShaderScriptChecks();
        const std::string path = std::string(".\\") + Kind::Folder + "\\" + name;
        auto* record = new ShaderOverrideRecord(path.c_str(), 0, -1, Crc32Of(code), name.substr(0, 8).c_str(), true);
        Kind::Templates().push_back(record);
        return record;
    }

    TempDir dir;
    CurrentDir current;
    IDirect3DDevice9* device = nullptr;
    ULONG factoryCount = 0;

private:
    SavedValue<TemplateList> templates{Kind::Templates()};
    SavedValue<int32_t> method{OverrideMethod};
};

TYPED_TEST_SUITE(WineRefusedShaders, ShaderKinds, ShaderKindNames);
}  // namespace

TYPED_TEST(WineRefusedShaders, TheGameReceivesWinesAnswerAndItsVariableAsWineLeavesIt) {
    using Shader = typename TypeParam::Shader;
    const std::vector<DWORD> valid = this->Assemble(ShaderSource<TypeParam>(1));
    ASSERT_FALSE(valid.empty()) << "no D3DX";
    std::vector<DWORD> tooNew = valid;  // shader model 4, which no Direct3D 9 runtime takes
    tooNew[0] = (valid[0] & 0xFFFF0000u) | 0x0400u;
    const struct {
        const char* name;
        std::vector<DWORD> code;
    } codes[] = {
        {"byte code of the other kind", this->Assemble(std::string(TypeParam::OtherVersion) + "\nmov " +
                                                       TypeParam::OtherOutput + ", c0\n")},
        {"shader model 4", tooNew},
    };
    FaultsEndTheTest faults;
    OverrideMethod = 0;
    for (const auto& c : codes) {
        ASSERT_FALSE(c.code.empty()) << c.name;
        for (bool overrides : {false, true}) {
            ShaderOverrideRecord* candidate = overrides ? this->AddOverrides(c.code) : nullptr;
            for (const char* left : {"uninitialised", "a shader released a line earlier"}) {
                SCOPED_TRACE(testing::Message() << c.name << (overrides ? ", with overrides, " : ", ") << left);
                Shader* shader = static_cast<Shader*>(UninitialisedValue());
                if (left[0] == 'a') {
                    ASSERT_EQ(TypeParam::Create(this->device, valid.data(), &shader), D3D_OK);
                    EXPECT_EQ(shader->Release(), 0u);
                }
                Shader* const before = shader;
                // What Wine alone answers and leaves for the same call.
                Shader* alone = before;
                const HRESULT wine = TypeParam::Create(this->Real(), c.code.data(), &alone);
                if (SUCCEEDED(wine) && alone) alone->Release();
                EXPECT_EQ(wine, D3DERR_INVALIDCALL);

                EXPECT_EQ(TypeParam::Create(this->device, c.code.data(), &shader), wine);
                EXPECT_EQ(shader, alone);
                EXPECT_EQ(shader, before);
                if (candidate) {
                    EXPECT_EQ(candidate->MatchCount, 0);
                }
                EXPECT_TRUE(TypeParam::Records().empty());
            }
            DestroyTemplates(TypeParam::Templates());
        }
    }
}

// Texture creations Wine refuses, ordinary and render target (the two paths of the wrapper's
// CreateTexture): the same answer and variable as Wine alone gives.
TEST_F(WineWrappedDevice, RefusedTexturesLeaveTheVariableAsWineAloneDoes) {
    const ULONG factoryCount = ReferenceCount(real);
    IDirect3DDevice9* device = Create();
    ASSERT_NE(device, nullptr);
    IDirect3DDevice9* inner = static_cast<FakeDevice*>(device)->Inner;
    const struct {
        const char* name;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    } cases[] = {
        {"ordinary, no format", 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED},
        {"render target, managed", D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
    };
    FaultsEndTheTest faults;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* alone = static_cast<IDirect3DTexture9*>(UninitialisedValue());
        const HRESULT wine = inner->CreateTexture(16, 16, 1, c.usage, c.format, c.pool, &alone, nullptr);
        ASSERT_TRUE(FAILED(wine));
        auto* texture = static_cast<IDirect3DTexture9*>(UninitialisedValue());
        EXPECT_EQ(device->CreateTexture(16, 16, 1, c.usage, c.format, c.pool, &texture, nullptr), wine);
        EXPECT_EQ(texture, alone);
    }
    ExpectLastReleaseFrees(device, factoryCount);
}
