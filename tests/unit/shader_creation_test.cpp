#include "shaders/shader_creation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "allocation_counter.h"
#include "base/d3dx_library.h"
#include "base/load_directory.h"
#include "base/wrapper_protocol.h"
#include "device_fixture.h"
#include "folder_report.h"
#include "refusal_leftovers.h"
#include "saved_value.h"
#include "settings/shader_sections.h"
#include "shader_test_kinds.h"
#include "temp_dir.h"

namespace {
// The standard CRC-32, bit by bit, to name the shaders independently of the table the system
// uses.
uint32_t Crc32Of(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}
uint32_t Crc32Of(const std::vector<DWORD>& code) { return Crc32Of(code.data(), code.size() * sizeof(DWORD)); }

// A D3DX buffer that counts its releases and stays alive for the check, whether it stands for
// a buffer that D3DX made or holds bytes of its own.
class CountedBuffer final : public ID3DXBuffer {
public:
    CountedBuffer(std::string origin, ID3DXBuffer* inner) : origin(std::move(origin)), inner(inner) {}
    CountedBuffer(std::string origin, std::string bytes, DWORD size)
        : origin(std::move(origin)), bytes(std::move(bytes)), size(size) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ++releases;
        if (refs == 0) return 0;  // a release too many: counted, nothing more
        if (--refs == 0 && inner) inner->Release();
        return refs;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return inner ? inner->GetBufferPointer() : &bytes[0]; }
    DWORD STDMETHODCALLTYPE GetBufferSize() override { return inner ? inner->GetBufferSize() : size; }

    const std::string origin;
    int releases = 0;

private:
    ID3DXBuffer* inner = nullptr;
    std::string bytes;
    DWORD size = 0;
    ULONG refs = 1;
};

// The D3DX table seen through counters: every buffer handed out is a CountedBuffer, and the
// disassembler may be told to answer a made-up text.
struct D3DXSeam {
    D3DXFunctions real;
    std::vector<std::unique_ptr<CountedBuffer>> buffers;
    int disassemblies = 0;
    int assemblies = 0;  // of texts (D3DXAssembleShader), not files
    bool fakeDisassembly = false;
    std::string fakeBytes;
    DWORD fakeSize = 0;
};
D3DXSeam* seam = nullptr;

void Track(const char* origin, ID3DXBuffer** buffer) {
    if (!buffer || !*buffer) return;
    seam->buffers.push_back(std::make_unique<CountedBuffer>(origin, *buffer));
    *buffer = seam->buffers.back().get();
}

HRESULT WINAPI SeamAssemble(LPCSTR data, UINT length, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                            LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    ++seam->assemblies;
    HRESULT hr = seam->real.AssembleShader(data, length, defines, include, flags, shader, errors);
    Track("AssembleShader code", shader);
    Track("AssembleShader errors", errors);
    return hr;
}
HRESULT WINAPI SeamAssembleFile(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include, DWORD flags,
                                LPD3DXBUFFER* shader, LPD3DXBUFFER* errors) {
    HRESULT hr = seam->real.AssembleShaderFromFile(file, defines, include, flags, shader, errors);
    Track("AssembleShaderFromFile code", shader);
    Track("AssembleShaderFromFile errors", errors);
    return hr;
}
HRESULT WINAPI SeamDisassemble(const DWORD* shader, WINBOOL colorCode, LPCSTR comments, LPD3DXBUFFER* disassembly) {
    ++seam->disassemblies;
    if (seam->fakeDisassembly) {
        seam->buffers.push_back(std::make_unique<CountedBuffer>("fake disassembly", seam->fakeBytes, seam->fakeSize));
        *disassembly = seam->buffers.back().get();
        return D3D_OK;
    }
    HRESULT hr = seam->real.DisassembleShader(shader, colorCode, comments, disassembly);
    Track("DisassembleShader", disassembly);
    return hr;
}

// Counts the script's runs by appending to a file in the current folder, then returns body.
std::string CountingScript(const std::string& body) {
    return "local f = io.open('ran.txt', 'a') if f then f:write('x') f:close() end\n" + body;
}
// A script whose text is the given shader assembly.
std::string ReturningScript(const std::string& text) { return CountingScript("return [[" + text + "]]"); }

constexpr char BrokenSource[] = "not_an_instruction r0\n";

// Creation through both device wrappers, with templates, live records, built-in templates and
// the settings that creation reads put back afterwards. The folder of the override files and
// scripts is current for the test.
template <class Kind>
class ShaderCreationTest : public DeviceTest {
protected:
    using Shader = typename Kind::Shader;
    using Wrapper = typename Kind::Wrapper;

    ShaderCreationTest() : current(dir.Path()) {}

    void SetUp() override {
        DeviceTest::SetUp();
        for (auto* list : {&VertexShaderTemplates, &PixelShaderTemplates}) list->clear();
        for (auto* list : {&VertexShaderRecords, &PixelShaderRecords}) list->clear();
        // Room made now is no allocation of a measured creation.
        for (auto* list : {&VertexShaderRecords, &PixelShaderRecords}) list->reserve(16);
        // As the settings load makes them, with samplers that tell them apart.
        AutoVSTemplate = MakeBuiltInTemplate("AUTO", "00000000");
        AutoPSTemplate = MakeBuiltInTemplate("AUTO", "00000000");
        DAutoPSTemplate = MakeBuiltInTemplate("DAUTO", "FFFFFFFF");
        AutoVSTemplate->DefSampler = 11;
        AutoPSTemplate->DefSampler = 12;
        DAutoPSTemplate->DefSampler = 13;
        UseAlternateCRC = false;
        OverrideMethod = 1;
        GetCurDirAtLoad = false;
        D3DX().LegacyAssembleShaderFromFile = nullptr;

        counters.real = d3dx.Saved();
        counters.buffers.reserve(256);  // no reallocation inside a measured creation
        seam = &counters;
        D3DX().AssembleShader = SeamAssemble;
        D3DX().AssembleShaderFromFile = SeamAssembleFile;
        D3DX().DisassembleShader = SeamDisassemble;
        dir.MakeDir("ShaderOverride");
        dir.MakeDir("ShaderOverride\\VertexShaders");
        dir.MakeDir("ShaderOverride\\PixelShaders");
        dir.Write("ran.txt", "");
        liveAtStart = Rec_LiveObjects();
    }
    void TearDown() override {
        CheckBuffersReleasedOnce();
        D3DX() = d3dx.Saved();
        seam = nullptr;
        EXPECT_TRUE(Kind::Records().empty()) << "a test left live records";
        for (auto* list : {&VertexShaderRecords, &PixelShaderRecords}) {
            for (ShaderOverrideRecord* record : *list) delete record;
        }
        DestroyTemplates(VertexShaderTemplates);
        DestroyTemplates(PixelShaderTemplates);
        delete AutoVSTemplate;
        delete AutoPSTemplate;
        delete DAutoPSTemplate;
        DeviceTest::TearDown();
    }

    void CheckBuffersReleasedOnce() {
        for (const auto& buffer : counters.buffers) EXPECT_EQ(buffer->releases, 1) << buffer->origin;
        counters.buffers.clear();
    }

    // Byte code assembled by Wine's D3DX, outside the counters.
    std::vector<DWORD> Assemble(const std::string& text) {
        ID3DXBuffer* code = nullptr;
        ID3DXBuffer* errors = nullptr;
        HRESULT hr = d3dx.Saved().AssembleShader(text.c_str(), static_cast<UINT>(text.size()), nullptr, nullptr, 0,
                                              &code, &errors);
        if (errors) errors->Release();
        EXPECT_EQ(hr, D3D_OK) << text;
        if (FAILED(hr) || !code) return {};
        const auto* tokens = static_cast<const DWORD*>(code->GetBufferPointer());
        std::vector<DWORD> result(tokens, tokens + code->GetBufferSize() / sizeof(DWORD));
        code->Release();
        return result;
    }
    std::vector<DWORD> Code(int value) { return Assemble(ShaderSource<Kind>(value)); }

    // The override file's path as the folder scan makes it.
    static std::string OverridePath(const std::string& name) { return std::string(".\\") + Kind::Folder + "\\" + name; }
    std::string WriteOverride(const std::string& name, const std::string& text) {
        dir.Write(std::string(Kind::Folder) + "\\" + name, text);
        return OverridePath(name);
    }
    // A template of the kind for the file name (written with text unless text is NULL).
    ShaderOverrideRecord* AddTemplate(const std::string& name, uint32_t crc, const char* text) {
        if (text) WriteOverride(name, text);
        auto* record = new ShaderOverrideRecord(OverridePath(name).c_str(), 0, -1, crc, name.substr(0, 8).c_str(), true);
        Kind::Templates().push_back(record);
        return record;
    }
    // The pipeline keeps its answer on a script's presence until the folder's change is
    // reported: a test that adds or removes one asks it to look again at once.
    void WriteScript(const std::string& script) {
        dir.Write(Kind::Script, script);
        ForgetShaderScriptChecks();
    }
    int ScriptRuns() {
        FILE* file = std::fopen(dir.PathOf("ran.txt").c_str(), "rb");
        if (!file) return -1;
        std::fseek(file, 0, SEEK_END);
        long size = std::ftell(file);
        std::fclose(file);
        return static_cast<int>(size);
    }

    Shader* Create(IDirect3DDevice9* on, const std::vector<DWORD>& code, HRESULT expected = D3D_OK) {
        Shader* shader = nullptr;
        EXPECT_EQ(Kind::Create(on, code.empty() ? nullptr : code.data(), &shader), expected);
        return shader;
    }
    static Wrapper* WrapperOf(Shader* shader) {
        EXPECT_TRUE(IsSystemWrapper(shader));
        return static_cast<Wrapper*>(shader);
    }
    template <class S>
    static std::vector<DWORD> CodeOf(S* shader) {
        if (!shader) return {};
        UINT size = 0;
        shader->GetFunction(nullptr, &size);
        std::vector<DWORD> code(size / sizeof(DWORD));
        shader->GetFunction(code.data(), &size);
        return code;
    }
    static std::vector<DWORD> ReplacementCode(const ShaderOverrideRecord* record) {
        return CodeOf(static_cast<Shader*>(record->ReplacementShader));
    }
    std::vector<IDirect3DDevice9*> Devices() const { return {device, deviceEx}; }

    TempDir dir;
    CurrentDir current;
    D3DXSeam counters;
    int liveAtStart = 0;

private:
    SavedValue<TemplateList> vertexTemplates{VertexShaderTemplates};
    SavedValue<TemplateList> pixelTemplates{PixelShaderTemplates};
    SavedValue<std::vector<ShaderOverrideRecord*>> vertexRecords{VertexShaderRecords};
    SavedValue<std::vector<ShaderOverrideRecord*>> pixelRecords{PixelShaderRecords};
    SavedValue<ShaderOverrideRecord*> autoVS{AutoVSTemplate}, autoPS{AutoPSTemplate}, dautoPS{DAutoPSTemplate};
    SavedValue<bool> alternateCrc{UseAlternateCRC};
    SavedValue<int32_t> method{OverrideMethod};
    SavedValue<bool> curDirAtLoad{GetCurDirAtLoad};
    SavedValue<FakeVertexShader9*> currentVS{CurrentVSWrapper};
    SavedValue<FakePixelShader9*> currentPS{CurrentPSWrapper};

protected:
    SavedValue<D3DXFunctions> d3dx{D3DX()};
};

TYPED_TEST_SUITE(ShaderCreationTest, ShaderKinds, ShaderKindNames);
}  // namespace

// Each creation of one byte code counts the template once more and takes the numbered variant
// of that count when it exists.
TYPED_TEST(ShaderCreationTest, NumberedVariantsFollowTheTemplatesMatchCount) {
    const struct {
        const char* variant;
        int fromVariant;  // the creation (1 to 3) that the variant serves
    } cases[] = {{".1", 1}, {".2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        std::vector<DWORD> game = this->Code(1);
        const std::string name = std::string("1A2B3C4") + c.variant[1] + ".txt";  // a file of its own
        ShaderOverrideRecord* t = this->AddTemplate(name, Crc32Of(game), ShaderSource<TypeParam>(10).c_str());
        const std::string variant = this->WriteOverride(name + c.variant, ShaderSource<TypeParam>(20));
        std::vector<typename TypeParam::Shader*> shaders;
        for (int n = 1; n <= 3; ++n) {
            auto* shader = this->Create(this->Devices()[n % 2], game);
            ASSERT_NE(shader, nullptr);
            shaders.push_back(shader);
            EXPECT_EQ(t->MatchCount, n);
            const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
            ASSERT_NE(record, nullptr);
            const bool fromVariant = n == c.fromVariant;
            EXPECT_STREQ(record->Path, (fromVariant ? variant : t->Path).c_str()) << n;
            EXPECT_EQ(this->ReplacementCode(record), this->Code(fromVariant ? 20 : 10)) << n;
            EXPECT_EQ(record->MatchCount, 0);
            EXPECT_EQ(record->Crc, Crc32Of(game));
        }
        EXPECT_EQ(TypeParam::Records().size(), 3u);
        for (auto* shader : shaders) EXPECT_EQ(shader->Release(), 0u);
        EXPECT_TRUE(TypeParam::Records().empty());
        EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
        DestroyTemplates(TypeParam::Templates());
    }
}

TYPED_TEST(ShaderCreationTest, TheFirstCandidateThatBuildsGivesTheRecordItsSettings) {
    std::vector<DWORD> game = this->Code(1);
    const uint32_t crc = Crc32Of(game);
    ShaderOverrideRecord* missing = this->AddTemplate("ABCDEF01.txt", crc, nullptr);
    ShaderOverrideRecord* other = this->AddTemplate("12345678.txt", crc + 1, ShaderSource<TypeParam>(9).c_str());
    ShaderOverrideRecord* broken = this->AddTemplate("ABCDEF01_broken.txt", crc,
                                                     (std::string(TypeParam::Version) + "\n" + BrokenSource).c_str());
    ShaderOverrideRecord* chosen = this->AddTemplate("abcdef01_night.txt", crc, ShaderSource<TypeParam>(30).c_str());
    ShaderOverrideRecord* behind = this->AddTemplate("ABCDEF01_late.txt", crc, ShaderSource<TypeParam>(31).c_str());
    this->WriteScript(ReturningScript(ShaderSource<TypeParam>(40)));

    // Settings of the chosen template, each unlike the constructor's value.
    GroupRecord group;
    chosen->DefSampler = 5;
    chosen->DefViewSizeConst = 20;
    chosen->PresetConst1 = 21;
    chosen->TexCounterReg = 7;
    chosen->S2TexH = 600;
    chosen->UseMatrix1 = true;
    chosen->UseDefinedOnly = false;
    chosen->ValNotDefined = 9;
    chosen->PresIndex = 3;
    chosen->Preset.Id = 3;
    chosen->Preset.Const[7] = 0x3F800000u;
    chosen->Preset.UseByDef = true;  // not a value field: stays behind
    chosen->UseAsm = true;
    auto* rule = new VBRule();
    rule->Offset = 12;
    auto* point = new PointRecord();
    point->Group = &group;
    point->Value = 4;
    rule->Points.push_back(point);
    chosen->VBRules.push_back(rule);
    auto* texture = new DefinedTexture();
    texture->Crc = 0xCAFE;
    texture->Index = 2;
    texture->PresIndex = 1;
    texture->Preset.Separation = 0x40000000u;
    auto* textureRule = new VBRule();
    textureRule->CompareType = 2;
    texture->VBRules.push_back(textureRule);
    chosen->DefinedTextures.push_back(texture);

    auto* shader = this->Create(this->device, game);
    ASSERT_NE(shader, nullptr);
    const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
    ASSERT_NE(record, nullptr);

    EXPECT_EQ(missing->MatchCount, 1);
    EXPECT_EQ(broken->MatchCount, 1);
    EXPECT_EQ(chosen->MatchCount, 1);
    EXPECT_EQ(other->MatchCount, 0);
    EXPECT_EQ(behind->MatchCount, 0);
    EXPECT_EQ(this->ScriptRuns(), 1);  // it ran, and its text was not used
    EXPECT_EQ(this->ReplacementCode(record), this->Code(30));

    EXPECT_STREQ(record->Path, chosen->Path);
    EXPECT_NE(record->Path, chosen->Path);
    EXPECT_STREQ(record->Id, "abcdef01");
    EXPECT_EQ(record->Crc, crc);
    EXPECT_EQ(record->DefSampler, 5);
    EXPECT_EQ(record->DefViewSizeConst, 20);
    EXPECT_EQ(record->PresetConst1, 21);
    EXPECT_EQ(record->PresetConst2, -1);
    EXPECT_EQ(record->TexCounterReg, 7);
    EXPECT_EQ(record->S2TexH, 600);
    EXPECT_TRUE(record->UseMatrix1);
    EXPECT_FALSE(record->UseDefinedOnly);
    EXPECT_EQ(record->ValNotDefined, 9);
    EXPECT_EQ(record->PresIndex, 3);
    EXPECT_EQ(record->Preset.Id, 3u);
    EXPECT_EQ(record->Preset.Const[7], 0x3F800000u);
    EXPECT_FALSE(record->Preset.UseByDef);
    EXPECT_EQ(record->LastDefinedTexture, nullptr);
    EXPECT_EQ(record->PairedVertexShader, nullptr);
    // Deep copies that share only the group.
    ASSERT_EQ(record->VBRules.size(), 1u);
    EXPECT_NE(record->VBRules[0], rule);
    EXPECT_EQ(record->VBRules[0]->Offset, 12);
    ASSERT_EQ(record->VBRules[0]->Points.size(), 1u);
    EXPECT_NE(record->VBRules[0]->Points[0], point);
    EXPECT_EQ(record->VBRules[0]->Points[0]->Group, &group);
    EXPECT_EQ(record->VBRules[0]->Points[0]->Value, 4u);
    ASSERT_EQ(record->DefinedTextures.size(), 1u);
    const DefinedTexture* copied = record->DefinedTextures[0];
    EXPECT_NE(copied, texture);
    EXPECT_EQ(copied->Crc, 0xCAFEu);
    EXPECT_EQ(copied->Index, 2);
    EXPECT_EQ(copied->PresIndex, 1);
    EXPECT_EQ(copied->Preset.Separation, 0x40000000u);
    ASSERT_EQ(copied->VBRules.size(), 1u);
    EXPECT_NE(copied->VBRules[0], textureRule);
    EXPECT_EQ(copied->VBRules[0]->CompareType, 2);

    EXPECT_EQ(shader->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

TYPED_TEST(ShaderCreationTest, TheScriptsTextServesWhenNoCandidateBuilds) {
    const bool vertex = std::is_same_v<TypeParam, VertexKind>;
    const struct {
        const char* name;
        bool withTemplate;
        std::string text;
        bool replaced;
    } cases[] = {
        {"a candidate that fails", true, ShaderSource<TypeParam>(50), true},
        {"no candidate", false, ShaderSource<TypeParam>(50), true},
        {"a text that does not assemble", true, std::string(TypeParam::Version) + "\n" + BrokenSource, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DWORD> game = this->Code(2);
        ShaderOverrideRecord* t = c.withTemplate ? this->AddTemplate("0BADF11E.txt", Crc32Of(game), BrokenSource) : nullptr;
        this->WriteScript(ReturningScript(c.text));
        auto* shader = this->Create(this->deviceEx, game);
        ASSERT_NE(shader, nullptr);
        auto* wrapper = this->WrapperOf(shader);
        if (t) {
            EXPECT_EQ(t->MatchCount, 1);
        }
        if (!c.replaced) {
            EXPECT_EQ(wrapper->Record, nullptr);
            EXPECT_EQ(this->CodeOf(wrapper->Inner), game);
            EXPECT_TRUE(TypeParam::Records().empty());
        } else {
            const ShaderOverrideRecord* record = wrapper->Record;
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(this->ReplacementCode(record), this->Code(50));
            EXPECT_EQ(record->Path, nullptr);
            // The vertex template, or the pixel one without presets (no marker at the end).
            EXPECT_STREQ(record->Id, vertex ? "00000000" : "FFFFFFFF");
            EXPECT_EQ(record->DefSampler, vertex ? 11 : 13);
            EXPECT_EQ(record->Crc, 0u);
            EXPECT_EQ(TypeParam::Records(), std::vector<ShaderOverrideRecord*>{wrapper->Record});
        }
        EXPECT_EQ(shader->Release(), 0u);
        EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
        DestroyTemplates(TypeParam::Templates());
    }
}

// A script made while the game runs serves the first shader created after its report, a
// changed one gives its new text to the very next, and a removed one serves none after its
// report: each creation runs the script as it is then.
TYPED_TEST(ShaderCreationTest, AScriptMadeChangedOrRemovedWhileTheGameRunsServesTheNextCreation) {
    const std::string folder = CurrentFolderName();
    const std::vector<DWORD> game = this->Code(3);
    // The replacement's code of the next creation, or the game's own without one.
    auto created = [&] {
        auto* shader = this->Create(this->device, game);
        if (!shader) return std::vector<DWORD>();
        const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
        std::vector<DWORD> code = record ? this->ReplacementCode(record) : this->CodeOf(shader);
        shader->Release();
        return code;
    };
    ForgetShaderScriptChecks();
    EXPECT_EQ(created(), game);

    uint32_t count = 0;
    ASSERT_TRUE(WatchFolder(folder.c_str(), count));
    this->dir.Write(TypeParam::Script, ReturningScript(ShaderSource<TypeParam>(60)));
    ASSERT_TRUE(ChangeReported(folder, count));
    EXPECT_EQ(created(), this->Code(60));

    this->dir.Write(TypeParam::Script, ReturningScript(ShaderSource<TypeParam>(61)));  // no name changes
    EXPECT_EQ(created(), this->Code(61));

    ASSERT_TRUE(WatchFolder(folder.c_str(), count));
    DeleteFileA(this->dir.PathOf(TypeParam::Script).c_str());
    ASSERT_TRUE(ChangeReported(folder, count));
    EXPECT_EQ(created(), game);
    EXPECT_EQ(this->ScriptRuns(), 2);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

// The disassembly is made only for the script or for the alternate identity; a template of
// another identity is never counted, so its file is never looked for.
TYPED_TEST(ShaderCreationTest, TheDisassemblyIsMadeOnlyWhenSomethingReadsIt) {
    const struct {
        bool script;
        bool alternateCrc;
        int disassemblies;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "script " << c.script << ", UseAlternateCRC " << c.alternateCrc);
        std::vector<DWORD> game = this->Code(3);
        ShaderOverrideRecord* other = this->AddTemplate("00000001.txt", Crc32Of(game) ^ 1, ShaderSource<TypeParam>(4).c_str());
        if (c.script) this->WriteScript(CountingScript("return nil"));
        UseAlternateCRC = c.alternateCrc;
        this->counters.disassemblies = 0;

        auto* shader = this->Create(this->device, game);
        ASSERT_NE(shader, nullptr);
        auto* wrapper = this->WrapperOf(shader);
        EXPECT_EQ(wrapper->Record, nullptr);
        EXPECT_EQ(this->CodeOf(wrapper->Inner), game);
        EXPECT_TRUE(TypeParam::Records().empty());
        EXPECT_EQ(this->counters.disassemblies, c.disassemblies);
        EXPECT_EQ(this->ScriptRuns(), c.script ? 1 : 0);
        EXPECT_EQ(other->MatchCount, 0);
        EXPECT_EQ(shader->Release(), 0u);
        EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);

        DestroyTemplates(TypeParam::Templates());
        DeleteFileA(this->dir.PathOf(TypeParam::Script).c_str());
        ForgetShaderScriptChecks();
        this->dir.Write("ran.txt", "");
    }
}

TYPED_TEST(ShaderCreationTest, OverrideMethodAndARefusedReplacementDecideWhatTheWrapperWraps) {
    const struct {
        int32_t method;
        bool refused;  // the file holds byte code of the other kind
        bool wrapsReplacement;
    } cases[] = {{0, false, true}, {1, false, false}, {0, true, false}, {1, true, false}};
    for (const auto& c : cases) {
        for (IDirect3DDevice9* on : this->Devices()) {
            SCOPED_TRACE(testing::Message() << "OverrideMethod " << c.method << (c.refused ? ", refused" : "")
                                            << (on == this->device ? ", FakeDevice" : ", FIDirect3DDevice9Ex"));
            OverrideMethod = c.method;
            std::vector<DWORD> game = this->Code(5);
            const std::string file = c.refused ? std::string(TypeParam::OtherVersion) + "\nmov " + TypeParam::OtherOutput + ", c0\n"
                                               : ShaderSource<TypeParam>(6);
            this->AddTemplate("5A5A5A5A.txt", Crc32Of(game), file.c_str());
            auto* shader = this->Create(on, game);
            ASSERT_NE(shader, nullptr);
            auto* wrapper = this->WrapperOf(shader);
            ShaderOverrideRecord* record = wrapper->Record;
            ASSERT_NE(record, nullptr);
            auto* gameShader = static_cast<typename TypeParam::Shader*>(record->GameShader);
            EXPECT_EQ(this->CodeOf(gameShader), game);
            if (c.refused) {
                EXPECT_EQ(record->ReplacementShader, record->GameShader);
            } else {
                EXPECT_EQ(this->ReplacementCode(record), this->Code(6));
            }
            EXPECT_EQ(static_cast<IUnknown*>(wrapper->Inner), c.wrapsReplacement ? record->ReplacementShader : record->GameShader);
            EXPECT_EQ(TypeParam::Records(), std::vector<ShaderOverrideRecord*>{record});
            EXPECT_EQ(RefCount(gameShader), 1u);

            // The record goes with the wrapper, and with it the shader the game did not hold.
            EXPECT_EQ(shader->Release(), 0u);
            EXPECT_TRUE(TypeParam::Records().empty());
            EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
            DestroyTemplates(TypeParam::Templates());
        }
    }
}

// A replaced shader's last release frees every shader its creation made, with either
// OverrideMethod and whether or not a Reset dropped its record from the list: the game's shader,
// the replacement and the paired vertex shader are each released once. A record listed since
// for another shader of the same code stays with that shader.
TYPED_TEST(ShaderCreationTest, AReplacedShadersLastReleaseFreesEveryShaderItsCreationMade) {
    const bool pixel = std::is_same_v<TypeParam, PixelKind>;
    this->dir.Write("ShaderOverride\\VertexShaders\\9C9C9C9C.txt.ps", ShaderSource<VertexKind>(98));
    for (int32_t method : {0, 1}) {
        for (bool reset : {false, true}) {
            SCOPED_TRACE(testing::Message() << "OverrideMethod " << method << (reset ? ", dropped by a Reset" : ", listed"));
            OverrideMethod = method;
            std::vector<DWORD> game = this->Code(99);
            this->AddTemplate("9C9C9C9C.txt", Crc32Of(game), ShaderSource<TypeParam>(100).c_str());
            auto* shader = this->Create(this->device, game);
            ASSERT_NE(shader, nullptr);
            const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
            ASSERT_NE(record, nullptr);
            IUnknown* gameShader = record->GameShader;
            IUnknown* replacement = record->ReplacementShader;
            IUnknown* paired = record->PairedVertexShader;
            ASSERT_NE(replacement, gameShader);
            EXPECT_EQ(paired != nullptr, pixel);
            // What the game holds answers with the replacement's code under OverrideMethod 0.
            EXPECT_EQ(this->CodeOf(shader), this->Code(method == 0 ? 100 : 99));
            if (reset) ClearLiveRecords(TypeParam::Records());  // as a Reset with ClearShaders 1
            auto* later = this->Create(this->deviceEx, game);
            ASSERT_NE(later, nullptr);
            ShaderOverrideRecord* laterRecord = this->WrapperOf(later)->Record;
            ASSERT_NE(laterRecord, nullptr);

            Rec_Reset();
            EXPECT_EQ(shader->Release(), 0u);
            EXPECT_EQ(TypeParam::Records(), std::vector<ShaderOverrideRecord*>{laterRecord});
            EXPECT_EQ(RecCallsOn("Release", gameShader), 1);
            EXPECT_EQ(RecCallsOn("Release", replacement), 1);
            if (paired) {
                EXPECT_EQ(RecCallsOn("Release", paired), 1);
            }
            EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart + (pixel ? 3 : 2));  // the later shader's
            EXPECT_EQ(later->Release(), 0u);
            EXPECT_TRUE(TypeParam::Records().empty());
            EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
            DestroyTemplates(TypeParam::Templates());
        }
    }
}

TYPED_TEST(ShaderCreationTest, LiveRecordsStandInAscendingOrderOfTheirGameShaders) {
    std::vector<typename TypeParam::Shader*> shaders;
    for (int n = 0; n < 6; ++n) {
        std::vector<DWORD> game = this->Code(100 + n);
        this->AddTemplate("0000000" + std::to_string(n) + ".txt", Crc32Of(game), ShaderSource<TypeParam>(200 + n).c_str());
        shaders.push_back(this->Create(this->Devices()[n % 2], game));
        ASSERT_NE(shaders.back(), nullptr);
    }
    auto ascending = [](const std::vector<ShaderOverrideRecord*>& list) {
        return std::is_sorted(list.begin(), list.end(), [](const ShaderOverrideRecord* a, const ShaderOverrideRecord* b) {
            return reinterpret_cast<uintptr_t>(a->GameShader) < reinterpret_cast<uintptr_t>(b->GameShader);
        });
    };
    EXPECT_EQ(TypeParam::Records().size(), 6u);
    EXPECT_TRUE(ascending(TypeParam::Records()));
    for (size_t i : {3u, 0u, 5u}) EXPECT_EQ(shaders[i]->Release(), 0u);
    EXPECT_EQ(TypeParam::Records().size(), 3u);
    EXPECT_TRUE(ascending(TypeParam::Records()));
    for (size_t i : {1u, 2u, 4u}) EXPECT_EQ(shaders[i]->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

TYPED_TEST(ShaderCreationTest, WithoutByteCodeTheShaderIsWrappedWithoutRecordAndNoScriptRuns) {
    this->WriteScript(ReturningScript(ShaderSource<TypeParam>(7)));
    UseAlternateCRC = true;
    Rec_SetResult(TypeParam::CreateName, D3D_OK);  // the stand-in makes a shader of no byte code
    typename TypeParam::Shader* shader = nullptr;
    EXPECT_EQ(TypeParam::Create(this->device, nullptr, &shader), D3D_OK);
    Rec_ClearResult(TypeParam::CreateName);
    ASSERT_NE(shader, nullptr);
    auto* wrapper = this->WrapperOf(shader);
    EXPECT_EQ(wrapper->Record, nullptr);
    EXPECT_EQ(RecCallsOn("GetFunction", wrapper->Inner), 0);
    EXPECT_EQ(this->ScriptRuns(), 0);
    EXPECT_EQ(this->counters.disassemblies, 0);
    EXPECT_EQ(shader->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

TYPED_TEST(ShaderCreationTest, TheRealCreationsResultReachesTheGame) {
    std::vector<DWORD> game = this->Code(8);
    this->AddTemplate("8A8A8A8A.txt", Crc32Of(game), ShaderSource<TypeParam>(9).c_str());

    Rec_SetResult(TypeParam::CreateName, static_cast<uint32_t>(E_OUTOFMEMORY));
    typename TypeParam::Shader* shader = nullptr;
    EXPECT_EQ(TypeParam::Create(this->device, game.data(), &shader), E_OUTOFMEMORY);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(TypeParam::Templates()[0]->MatchCount, 0);
    EXPECT_EQ(TypeParam::Create(this->device, game.data(), nullptr), D3DERR_INVALIDCALL);

    // A success other than D3D_OK passes through a creation that replaces the shader.
    Rec_SetResult(TypeParam::CreateName, static_cast<uint32_t>(S_FALSE));
    EXPECT_EQ(TypeParam::Create(this->deviceEx, game.data(), &shader), S_FALSE);
    Rec_ClearResult(TypeParam::CreateName);
    ASSERT_NE(shader, nullptr);
    EXPECT_NE(this->WrapperOf(shader)->Record, nullptr);
    EXPECT_EQ(shader->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

namespace {
// Refuses the kind's creations from the first GetFunction on: the game's shader is made, its
// replacement is not.
const char* refusedFromGetFunction = nullptr;
void RefuseCreationsAfterGetFunction(const char* name) {
    if (std::strcmp(name, "GetFunction") != 0) return;
    Rec_SetResult(refusedFromGetFunction, static_cast<uint32_t>(D3DERR_INVALIDCALL));
    Rec_SetCallHook(nullptr);
}
}  // namespace

// A refused creation leaves in the out pointer what the game had there (an uninitialised value,
// a shader it released) or what the runtime put there: the game's own creation returns the
// runtime's answer with its variable untouched, and a refused replacement counts as none.
// Nothing is called through the leftover (a call through the released object ends the test).
TYPED_TEST(ShaderCreationTest, NothingIsReadFromWhatARefusedCreationLeaves) {
    const struct {
        const char* name;
        bool overrides;  // an override file for the identity and a script that returns text
        bool gamesRefused;  // else the replacement's
    } cases[] = {
        {"the game's, no override", false, true},
        {"the game's, with an override file and a script", true, true},
        {"the replacement's", true, false},
    };
    for (const auto& c : cases) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << c.name << ", leaving " << left);
            OverrideMethod = 0;
            std::vector<DWORD> game = this->Code(64);
            ShaderOverrideRecord* t = nullptr;
            if (c.overrides) {
                t = this->AddTemplate("6A6A6A6A.txt", Crc32Of(game), ShaderSource<TypeParam>(65).c_str());
                this->WriteScript(ReturningScript(ShaderSource<TypeParam>(66)));
            }
            this->dir.Write("ran.txt", "");
            this->counters.disassemblies = 0;
            RefusalLeaves leaves(left);
            if (c.gamesRefused) {
                Rec_SetResult(TypeParam::CreateName, static_cast<uint32_t>(D3DERR_INVALIDCALL));
            } else {
                refusedFromGetFunction = TypeParam::CreateName;
                Rec_SetCallHook(RefuseCreationsAfterGetFunction);
            }
            auto* shader = static_cast<typename TypeParam::Shader*>(left);
            HRESULT hr = TypeParam::Create(this->deviceEx, game.data(), &shader);
            Rec_SetCallHook(nullptr);
            Rec_ClearResult(TypeParam::CreateName);

            if (c.gamesRefused) {
                EXPECT_EQ(hr, D3DERR_INVALIDCALL);
                EXPECT_EQ(static_cast<void*>(shader), left);
                EXPECT_EQ(Rec_FindCall("GetFunction", 0), -1);
                EXPECT_EQ(this->ScriptRuns(), 0);
                EXPECT_EQ(this->counters.disassemblies, 0);
                if (t) {
                    EXPECT_EQ(t->MatchCount, 0);
                }
            } else {
                EXPECT_EQ(hr, D3D_OK);
                ASSERT_NE(static_cast<void*>(shader), left);
                auto* wrapper = this->WrapperOf(shader);
                ShaderOverrideRecord* record = wrapper->Record;
                ASSERT_NE(record, nullptr);
                EXPECT_EQ(record->ReplacementShader, record->GameShader);
                EXPECT_EQ(static_cast<IUnknown*>(wrapper->Inner), record->GameShader);
                EXPECT_EQ(this->CodeOf(wrapper->Inner), game);
                EXPECT_EQ(shader->Release(), 0u);
            }
            EXPECT_TRUE(TypeParam::Records().empty());
            EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
            DestroyTemplates(TypeParam::Templates());
            DeleteFileA(this->dir.PathOf(TypeParam::Script).c_str());
            ForgetShaderScriptChecks();
            Rec_Reset();
        }
    }
}

TYPED_TEST(ShaderCreationTest, TheAlternateIdentityIsTheCrcOfTheReassembledDisassembly) {
    const std::string withLine = std::string(TypeParam::Version) + "\n#line 1 \"a.hlsl\"\ndef c0, 60, 0, 0, 1\nmov " +
                                 TypeParam::Output + ", c0\n";
    const std::string brokenWithLine = std::string(TypeParam::Version) + "\n#line 1 \"a.hlsl\"\n" + BrokenSource;
    const std::string plain = ShaderSource<TypeParam>(60);
    const struct {
        const char* name;
        bool alternateCrc;
        std::string bytes;
        size_t size;
        bool alternate;  // the identity is the re-assembly's
        int assemblies;
    } cases[] = {
        {"re-assembled", true, withLine, withLine.size(), true, 1},
        {"re-assembled with its zero", true, withLine + '\0', withLine.size() + 1, true, 1},
        {"re-assembly fails", true, brokenWithLine, brokenWithLine.size(), false, 1},
        {"UseAlternateCRC off", false, withLine, withLine.size(), false, 0},
        {"no #line", true, plain, plain.size(), false, 0},
        {"#line after the terminating zero", true, plain + '\0' + "#line 1\n", plain.size() + 9, false, 0},
        {"#line beyond the buffer's size", true, plain + "#line", plain.size() + 3, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseAlternateCRC = c.alternateCrc;
        this->counters.fakeDisassembly = true;
        this->counters.fakeBytes = c.bytes;
        this->counters.fakeSize = static_cast<DWORD>(c.size);
        this->counters.assemblies = 0;
        std::vector<DWORD> game = this->Code(61);
        // The identity that the system's D3DX gives the disassembly, and the byte code's.
        const std::vector<DWORD> reassembled = this->Assemble(withLine);
        ShaderOverrideRecord* byAlternate =
            this->AddTemplate("AAAAAAAA.txt", Crc32Of(reassembled), ShaderSource<TypeParam>(62).c_str());
        ShaderOverrideRecord* byCode = this->AddTemplate("BBBBBBBB.txt", Crc32Of(game), ShaderSource<TypeParam>(63).c_str());

        auto* shader = this->Create(this->device, game);
        ASSERT_NE(shader, nullptr);
        const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Crc, c.alternate ? Crc32Of(reassembled) : Crc32Of(game));
        EXPECT_EQ(this->ReplacementCode(record), this->Code(c.alternate ? 62 : 63));
        EXPECT_EQ((c.alternate ? byAlternate : byCode)->MatchCount, 1);
        EXPECT_EQ((c.alternate ? byCode : byAlternate)->MatchCount, 0);
        EXPECT_EQ(this->counters.assemblies, c.assemblies);
        EXPECT_EQ(shader->Release(), 0u);
        this->CheckBuffersReleasedOnce();
        DestroyTemplates(TypeParam::Templates());
    }
    this->counters.fakeDisassembly = false;
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

namespace {
// Ends the stand-in's plain recording at the first logged call: the game's creation answers
// the object the test put in its out pointer, the later ones make real objects.
void EndPlainRecording(const char*) {
    Rec_SetPlainRecording(0);
    Rec_SetCallHook(nullptr);
}
}  // namespace

// The runtime gave a new shader the address of one that was freed behind its wrapper, whose
// record is still listed. The device hands out the listed shader again to stand for that.
TYPED_TEST(ShaderCreationTest, ANewShaderAtAStaleAddressTakesTheListedRecordsPlace) {
    std::vector<DWORD> game = this->Code(70);
    this->AddTemplate("7A7A7A7A.txt", Crc32Of(game), ShaderSource<TypeParam>(71).c_str());
    auto* first = this->Create(this->device, game);
    ASSERT_NE(first, nullptr);
    auto* oldWrapper = this->WrapperOf(first);
    ShaderOverrideRecord* stale = oldWrapper->Record;
    ASSERT_NE(stale, nullptr);
    auto* address = oldWrapper->Inner;
    IUnknown* oldReplacement = stale->ReplacementShader;

    address->AddRef();  // the new shader's own reference
    Rec_SetPlainRecording(1);
    Rec_SetCallHook(EndPlainRecording);
    typename TypeParam::Shader* second = address;
    EXPECT_EQ(TypeParam::Create(this->deviceEx, game.data(), &second), D3D_OK);
    auto* newWrapper = this->WrapperOf(second);
    ShaderOverrideRecord* fresh = newWrapper->Record;
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, stale);
    EXPECT_EQ(fresh->GameShader, static_cast<IUnknown*>(address));
    EXPECT_EQ(TypeParam::Records(), std::vector<ShaderOverrideRecord*>{fresh});
    // The stale record is left whole to the wrapper that holds it, and keeps its own
    // replacement: no two records share one.
    EXPECT_EQ(oldWrapper->Record, stale);
    EXPECT_EQ(stale->ReplacementShader, oldReplacement);
    EXPECT_NE(fresh->ReplacementShader, oldReplacement);
    EXPECT_EQ(RefCount(oldReplacement), 1u);
    EXPECT_EQ(this->ReplacementCode(stale), this->Code(71));

    // The old wrapper's reference goes behind its back, as it did for the real freed shader.
    address->Release();
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_TRUE(TypeParam::Records().empty());
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart + 1);  // the stale record's replacement
    delete stale;
    ::operator delete(oldWrapper);  // the game never releases a wrapper whose shader is gone
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

namespace {
int allocationsLeft = -1;
// Arms the allocation failure once the game's shader exists (the stand-in's own allocations
// before it are no part of the creation).
void ArmAllocationFailure(const char* name) {
    if (std::strcmp(name, "GetFunction") != 0) return;
    AllocationsBeforeFailure = allocationsLeft;
    Rec_SetCallHook(nullptr);
}
}  // namespace

// Every allocation of a creation that makes a record and a replacement fails in turn: the game
// always receives a shader it can release, the real creation's result stands, and nothing is
// left behind. (The stand-in's own allocations fail too, as its replacement creation logs the
// call; a real runtime throws nothing, so the paired vertex shader, made by code that relies on
// that, stays out of this test.)
TYPED_TEST(ShaderCreationTest, OutOfMemoryAtAnyStepLeavesNothingBehind) {
    std::vector<DWORD> game = this->Code(80);
    this->AddTemplate("8B8B8B8B.txt", Crc32Of(game), ShaderSource<TypeParam>(81).c_str());
    this->WriteScript(ReturningScript(ShaderSource<TypeParam>(83)));
    // The answer on the script's presence stays for later creations: have it made before counting.
    EXPECT_TRUE(ShaderScriptPresent(TypeParam::Script));
    bool completed = false;
    for (int n = 0; n < 400 && !completed; ++n) {
        SCOPED_TRACE(n);
        Rec_Reset();
        this->CheckBuffersReleasedOnce();
        const long allocationsBefore = LiveAllocations;
        allocationsLeft = n;
        Rec_SetCallHook(ArmAllocationFailure);
        typename TypeParam::Shader* shader = nullptr;
        HRESULT hr = TypeParam::Create(this->Devices()[n % 2], game.data(), &shader);
        completed = AllocationsBeforeFailure >= 0;  // the creation needed fewer allocations
        AllocationsBeforeFailure = -1;
        Rec_SetCallHook(nullptr);
        EXPECT_EQ(hr, D3D_OK);
        ASSERT_NE(shader, nullptr);
        if (IsSystemWrapper(shader) && completed) {
            const ShaderOverrideRecord* record = this->WrapperOf(shader)->Record;
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(this->ReplacementCode(record), this->Code(81));
        }
        EXPECT_EQ(this->CodeOf(shader), game);  // the game's shader, wrapped or not
        EXPECT_EQ(shader->Release(), 0u);
        EXPECT_TRUE(TypeParam::Records().empty());
        EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
        Rec_Reset();
        this->CheckBuffersReleasedOnce();
        EXPECT_EQ(LiveAllocations, allocationsBefore);
    }
    EXPECT_TRUE(completed);
}

using PixelShaderCreationTest = ShaderCreationTest<PixelKind>;

TEST_F(PixelShaderCreationTest, TheUsePresMarkerChoosesTheBuiltInTemplate) {
    const struct {
        const char* ending;
        const char* id;
        int32_t sampler;
    } cases[] = {
        {"//usepres", "00000000", 12},
        {"//UsePres", "00000000", 12},
        {"//usepres\n", "FFFFFFFF", 13},
        {"//usepres ", "FFFFFFFF", 13},
        {"", "FFFFFFFF", 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ending);
        WriteScript(ReturningScript(ShaderSource<PixelKind>(90) + c.ending));
        auto* shader = Create(device, Code(91));
        ASSERT_NE(shader, nullptr);
        const ShaderOverrideRecord* record = WrapperOf(shader)->Record;
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->Id, c.id);
        EXPECT_EQ(record->DefSampler, c.sampler);
        EXPECT_EQ(record->Path, nullptr);
        EXPECT_EQ(ReplacementCode(record), Code(90));
        EXPECT_EQ(shader->Release(), 0u);
    }
    EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
}

// The paired vertex shader's creation refused: the record has none, whatever the refused
// call left in its pointer.
TEST_F(PixelShaderCreationTest, ARefusedPairedVertexShaderLeavesNone) {
    dir.Write("ShaderOverride\\VertexShaders\\7B7B7B7B.txt.ps", ShaderSource<VertexKind>(95));
    for (void* left : RefusalLeftovers()) {
        SCOPED_TRACE(left);
        std::vector<DWORD> game = Code(96);
        AddTemplate("7B7B7B7B.txt", Crc32Of(game), ShaderSource<PixelKind>(97).c_str());
        RefusalLeaves leaves(left);
        Rec_SetResult("CreateVertexShader", static_cast<uint32_t>(D3DERR_INVALIDCALL));
        auto* shader = Create(device, game);
        Rec_ClearResult("CreateVertexShader");
        ASSERT_NE(shader, nullptr);
        const ShaderOverrideRecord* record = WrapperOf(shader)->Record;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(CallsNamed("CreateVertexShader").size(), 1u);
        EXPECT_EQ(record->PairedVertexShader, nullptr);
        EXPECT_EQ(shader->Release(), 0u);
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
        DestroyTemplates(PixelKind::Templates());
        Rec_Reset();
    }
}

TEST_F(PixelShaderCreationTest, ThePairedVertexShaderComesFromTheFileNamedByTheRecordsId) {
    const struct {
        const char* name;
        bool fromScript;  // with the marker: the built-in template "00000000"
        const char* pairedFile;  // written, or none
        bool paired;
    } cases[] = {
        {"override file", false, "1A2B3C4D.txt.ps", true},
        {"script text", true, "00000000.txt.ps", true},
        {"no paired file", false, nullptr, false},
        {"another id's file", false, "1A2B3C4E.txt.ps", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;  // fresh files for each case
        CurrentDir inFolder(folder.Path());
        folder.MakeDir("ShaderOverride");
        folder.MakeDir("ShaderOverride\\VertexShaders");
        folder.MakeDir("ShaderOverride\\PixelShaders");
        std::vector<DWORD> game = Code(92);
        if (c.fromScript) {
            folder.Write(PixelKind::Script, "return [[" + ShaderSource<PixelKind>(93) + "//usepres]]");
        } else {
            folder.Write("ShaderOverride\\PixelShaders\\1A2B3C4D.txt", ShaderSource<PixelKind>(93));
            PixelKind::Templates().push_back(new ShaderOverrideRecord(OverridePath("1A2B3C4D.txt").c_str(), 0, -1,
                                                                 Crc32Of(game), "1A2B3C4D", true));
        }
        if (c.pairedFile) folder.Write(std::string("ShaderOverride\\VertexShaders\\") + c.pairedFile, ShaderSource<VertexKind>(94));

        Rec_Reset();
        auto* shader = Create(deviceEx, game);
        ASSERT_NE(shader, nullptr);
        const ShaderOverrideRecord* record = WrapperOf(shader)->Record;
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(ReplacementCode(record), Code(93));
        // The game's shader, its replacement, then the paired vertex shader.
        std::vector<std::string> creations;
        for (int i = 0; i < Rec_CallCount(); ++i) {
            std::string name = CallAt(i).name;
            if (name == "CreatePixelShader" || name == "CreateVertexShader") creations.push_back(name);
        }
        std::vector<std::string> expected = {"CreatePixelShader", "CreatePixelShader"};
        if (c.paired) {
            expected.push_back("CreateVertexShader");
            EXPECT_EQ(CodeOf(record->PairedVertexShader), Assemble(ShaderSource<VertexKind>(94)));
        } else {
            EXPECT_EQ(record->PairedVertexShader, nullptr);
        }
        EXPECT_EQ(creations, expected);
        EXPECT_EQ(shader->Release(), 0u);  // the record goes with both of its shaders
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
        DestroyTemplates(PixelKind::Templates());
    }
}
