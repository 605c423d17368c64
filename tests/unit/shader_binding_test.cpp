/*
 * Checks what reaches the real device when a shader is bound through either device wrapper. Each
 * case makes shaders and wrappers, clears the call log, binds, and compares the logged calls with
 * an expected list in which the order counts. The typed tests run for both shader kinds; the last
 * one covers the extra work a pixel shader's record brings. Binding depends on globals such as
 * StereoActivated and the current wrappers, so the fixture sets them to known values first. Live
 * object counts around each test catch leaked references.
 */
#include "shaders/shader_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/wrapper_protocol.h"
#include "device_fixture.h"
#include "records/device_resource_state.h"
#include "saved_value.h"
#include "shader_test_kinds.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "stereo/stereo_state.h"

namespace {
// A call as the stand-in logs it: its name and its arguments as 32-bit words.
struct Call {
    std::string name;
    std::vector<uint32_t> args;
    // The vector comparisons in the tests rely on this, so a call matches only if the name and the
    // full argument list agree.
    bool operator==(const Call& other) const { return name == other.name && args == other.args; }
};
// GoogleTest finds this operator through the type of its argument and uses it to print mismatches
// readably, for example as SetTexture(3, 0).
std::ostream& operator<<(std::ostream& out, const Call& call) {
    out << call.name << "(";
    for (size_t i = 0; i < call.args.size(); ++i) out << (i ? ", " : "") << call.args[i];
    return out << ")";
}

// The calls logged on one object, in order.
std::vector<Call> CallsOn(const void* self) {
    std::vector<Call> calls;
    for (int i = 0; i < Rec_CallCount(); ++i) {
        LoggedCall call = CallAt(i);
        // The log is shared between objects. Filtering by self leaves only what arrived at the
        // device in question, so a call sent to the wrong device shows up as missing.
        if (call.self == self) calls.push_back({call.name, call.args});
    }
    return calls;
}

// Binding through both device wrappers, with shaders made on the stand-in, and the globals
// that binding reads and writes put back afterwards. The stereo parameter texture is the one
// that the fixture's device creation made.
template <class Kind>
class ShaderBindingTest : public DeviceTest {
protected:
    using Shader = typename Kind::Shader;
    using Wrapper = typename Kind::Wrapper;

    void SetUp() override {
        DeviceTest::SetUp();
        VertexShaderRecords.clear();
        PixelShaderRecords.clear();
        CurrentVSWrapper = nullptr;
        CurrentPSWrapper = nullptr;
        DefVSSampler = 257;
        DefVSViewSizeConst = -1;
        StereoActivated = false;
        // Counted after the base class has created the devices and the stereo texture, so those
        // belong to the baseline and only objects made by the test itself make a difference.
        liveAtStart = Rec_LiveObjects();
    }
    void TearDown() override {
        // A record should leave its list when the last reference to its wrapper goes. A leftover
        // fails the test and is deleted here, before the lists get their old contents back.
        for (auto* list : {&VertexShaderRecords, &PixelShaderRecords}) {
            EXPECT_TRUE(list->empty()) << "a test left live records";
            for (ShaderOverrideRecord* record : *list) delete record;
        }
        // This must come before the base class tears down its devices, which were part of the
        // count at the start.
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
        DeviceTest::TearDown();
    }

    // A stand-in shader of kind K, made on the real device behind the FakeDevice.
    template <class K = Kind>
    typename K::Shader* NewShader() {
        // The smallest shader code there is: a version token, 0xFFFE0200 for vs_2_0 or 0xFFFF0200
        // for ps_2_0, followed directly by the end token.
        const DWORD code[] = {std::string(K::Version) == "vs_2_0" ? 0xFFFE0200u : 0xFFFF0200u, 0x0000FFFFu};
        typename K::Shader* shader = nullptr;
        EXPECT_EQ(K::Create(realDevice, code, &shader), D3D_OK);
        return shader;
    }
    // A wrapper of a new game shader with a listed record that holds a new replacement (and a
    // new paired vertex shader when asked), as creation makes them with OverrideMethod 1.
    Wrapper* NewReplacedShader(bool paired = false) {
        Shader* game = NewShader();
        // The 3 is the sampler that the pixel tests expect in their SetTexture calls.
        auto* record = new ShaderOverrideRecord(nullptr, 3, 20, 0, "1A2B3C4D", true);
        record->GameShader = game;
        // The replacement is a different object from the game's shader, so the logged pointer
        // tells which of the two was bound. The record owns it, and the paired shader too:
        // releasing the wrapper brings the live count back to the start.
        record->ReplacementShader = NewShader();
        if (paired) record->PairedVertexShader = NewShader<VertexKind>();
        EXPECT_TRUE(InsertLiveRecord(Kind::Records(), record));
        return MakeShaderWrapper<Wrapper>(game, record);
    }
    // Each pair holds the wrapper to call and the real device behind it, whose log entries are
    // then checked.
    std::vector<std::pair<IDirect3DDevice9*, void*>> Devices() const {
        return {{device, realDevice}, {deviceEx, realDeviceEx}};
    }

    int liveAtStart = 0;

private:
    // These members copy the globals while the fixture is being constructed, before SetUp clears
    // them. They are destroyed after TearDown, so its checks still see the state the test left.
    SavedValue<std::vector<ShaderOverrideRecord*>> vertexRecords{VertexShaderRecords};
    SavedValue<std::vector<ShaderOverrideRecord*>> pixelRecords{PixelShaderRecords};
    SavedValue<FakeVertexShader9*> currentVS{CurrentVSWrapper};
    SavedValue<FakePixelShader9*> currentPS{CurrentPSWrapper};
    SavedValue<bool> stereoActivated{StereoActivated};
    SavedValue<float[4]> viewSize{ViewSize};
    SavedValue<float[PresetConstCount]> presetConsts{PresetConsts};
    SavedValue<int32_t> vsSampler{DefVSSampler};
    SavedValue<int32_t> vsViewSizeConst{DefVSViewSizeConst};
};

TYPED_TEST_SUITE(ShaderBindingTest, ShaderKinds, ShaderKindNames);
}  // namespace

// Stereo is inactive, so the pixel kind's record also clears its sampler before the bind.
TYPED_TEST(ShaderBindingTest, AReplacedShaderBindsItsReplacementAndAnythingElsePassesThrough) {
    auto* replaced = this->NewReplacedShader();
    auto* plain = MakeShaderWrapper<typename TypeParam::Wrapper>(this->NewShader(), nullptr);
    auto* real = this->NewShader();
    // This wrapper is never bound. It serves as the previous current wrapper, so that the cases
    // expecting null have something to clear.
    auto* other = MakeShaderWrapper<typename TypeParam::Wrapper>(this->NewShader(), nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(other, nullptr);
    const struct {
        const char* name;
        typename TypeParam::Shader* given;
        IUnknown* bound;
        typename TypeParam::Wrapper* current;
    } cases[] = {
        {"replaced", replaced, replaced->Record->ReplacementShader, replaced},
        {"wrapper without record", plain, plain->Inner, nullptr},
        {"real shader", real, real, nullptr},
        {"null", nullptr, nullptr, nullptr},
    };
    // A failure code distinct from the E_FAIL given to SetTexture shows that the caller gets the
    // result of the shader bind, and that a failed texture call does not stop it.
    const HRESULT bindResult = static_cast<HRESULT>(0x88760101);
    for (const auto& c : cases) {
        for (auto [on, inner] : this->Devices()) {
            SCOPED_TRACE(testing::Message() << c.name << (on == this->device ? ", FakeDevice" : ", FIDirect3DDevice9Ex"));
            TypeParam::Current() = other;  // whatever was bound before
            Rec_Reset();
            Rec_SetResult(TypeParam::SetName, static_cast<uint32_t>(bindResult));
            Rec_SetResult("SetTexture", static_cast<uint32_t>(E_FAIL));
            EXPECT_EQ(TypeParam::Set(on, c.given), bindResult);
            std::vector<Call> expected;
            // The arguments are the record's sampler 3 and a null texture. A vertex shader's
            // record adds no call before the bind.
            if (c.current && std::is_same_v<TypeParam, PixelKind>) expected.push_back({"SetTexture", {3, 0}});
            expected.push_back({TypeParam::SetName, {Word32(c.bound)}});
            EXPECT_EQ(CallsOn(inner), expected);
            EXPECT_EQ(TypeParam::Current(), c.current);
        }
    }
    TypeParam::Current() = nullptr;
    // A count of 0 from the first Release shows that binding kept no reference to the objects it
    // was given.
    for (IUnknown* shader : std::initializer_list<IUnknown*>{replaced, plain, real, other}) EXPECT_EQ(shader->Release(), 0u);
}

TYPED_TEST(ShaderBindingTest, ReleasingTheBoundWrapperForTheLastTimeClearsTheCurrentWrapper) {
    auto* replaced = this->NewReplacedShader();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(TypeParam::Set(this->device, replaced), D3D_OK);
    EXPECT_EQ(TypeParam::Current(), replaced);
    // The count goes from 1 to 2 and back to 1, which must leave the wrapper current. Only the
    // next Release reaches 0, and it has to clear the global, or that would point at a destroyed
    // object.
    replaced->AddRef();
    replaced->Release();
    EXPECT_EQ(TypeParam::Current(), replaced);
    EXPECT_EQ(replaced->Release(), 0u);
    EXPECT_EQ(TypeParam::Current(), nullptr);
}

using PixelShaderBindingTest = ShaderBindingTest<PixelKind>;

// The paired vertex shader comes first, with its texture, constant and bind, followed by the pixel
// sampler and constants, and last the pixel shader itself.
TEST_F(PixelShaderBindingTest, AReplacedPixelShaderBringsItsPairedShaderStereoTextureAndConstants) {
    ASSERT_NE(StereoParamTexture, nullptr);
    const auto texture = Word32(StereoParamTexture);
    const auto viewSize = Word32(static_cast<const float*>(ViewSize));
    // The log holds the address passed for the constant data, not the floats. One register takes
    // four floats, so the first preset constant starts at element 0 and the second at element 4.
    const auto presets1 = Word32(static_cast<const float*>(&PresetConsts[0]));
    const auto presets2 = Word32(static_cast<const float*>(&PresetConsts[4]));
    // The stereo texture on a sampler, with its addressing and both mipmap states the DWORD 1.
    auto stereoTexture = [texture](uint32_t sampler, uint32_t address) {
        return std::vector<Call>{
            {"SetTexture", {sampler, texture}},
            {"SetSamplerState", {sampler, D3DSAMP_ADDRESSU, address}},
            {"SetSamplerState", {sampler, D3DSAMP_ADDRESSV, address}},
            {"SetSamplerState", {sampler, D3DSAMP_ADDRESSW, address}},
            {"SetSamplerState", {sampler, D3DSAMP_MIPMAPLODBIAS, 1}},
            {"SetSamplerState", {sampler, D3DSAMP_MAXMIPLEVEL, 1}},
        };
    };
    auto join = [](std::vector<std::vector<Call>> parts) {
        std::vector<Call> all;
        for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    const struct {
        const char* name;
        bool paired;
        bool stereo;
        int32_t vsViewSizeConst;
        // A register of -1 means that no constant is uploaded: 20, 21, -1 gives two calls. With
        // stereo inactive there are none even for 20, 21, 22, and the samplers just get a null
        // texture.
        int32_t viewSizeConst, presetConst1, presetConst2;
        std::vector<Call> before;  // the calls before SetPixelShader, with the paired shader's as "P"
    } cases[] = {
        {"stereo, 20, 21, -1", false, true, -1, 20, 21, -1,
         join({stereoTexture(3, D3DTADDRESS_WRAP),
               {{"SetPixelShaderConstantF", {20, viewSize, 1}}, {"SetPixelShaderConstantF", {21, presets1, 1}}}})},
        {"stereo, -1, -1, 22", false, true, -1, -1, -1, 22,
         join({stereoTexture(3, D3DTADDRESS_WRAP), {{"SetPixelShaderConstantF", {22, presets2, 1}}}})},
        {"no stereo", false, false, -1, 20, 21, 22, {{"SetTexture", {3, 0}}}},
        {"paired, stereo, no vertex constant", true, true, -1, 20, -1, -1,
         join({stereoTexture(257, D3DTADDRESS_CLAMP), {{"SetVertexShader", {0}}},
               stereoTexture(3, D3DTADDRESS_WRAP), {{"SetPixelShaderConstantF", {20, viewSize, 1}}}})},
        {"paired, stereo, vertex constant 4", true, true, 4, -1, -1, -1,
         join({stereoTexture(257, D3DTADDRESS_CLAMP),
               {{"SetVertexShaderConstantF", {4, viewSize, 1}}, {"SetVertexShader", {0}}},
               stereoTexture(3, D3DTADDRESS_WRAP)})},
        {"paired, no stereo", true, false, 4, 20, 21, 22,
         {{"SetTexture", {257, 0}}, {"SetVertexShader", {0}}, {"SetTexture", {3, 0}}}},
    };
    const HRESULT bindResult = static_cast<HRESULT>(0x88760102);
    for (const auto& c : cases) {
        for (auto [on, inner] : Devices()) {
            SCOPED_TRACE(testing::Message() << c.name << (on == device ? ", FakeDevice" : ", FIDirect3DDevice9Ex"));
            // Made anew on each pass, because the release at the end destroys the wrapper together
            // with its record.
            auto* wrapper = NewReplacedShader(c.paired);
            ASSERT_NE(wrapper, nullptr);
            ShaderOverrideRecord* record = wrapper->Record;
            // These are set after the wrapper exists, so binding has to read the record at the
            // time of the call.
            record->DefViewSizeConst = c.viewSizeConst;
            record->PresetConst1 = c.presetConst1;
            record->PresetConst2 = c.presetConst2;
            StereoActivated = c.stereo;
            DefVSViewSizeConst = c.vsViewSizeConst;
            auto* vertexCurrent = reinterpret_cast<FakeVertexShader9*>(0x1000);  // never dereferenced
            CurrentVSWrapper = vertexCurrent;

            Rec_Reset();
            // Only the final bind's result counts.
            for (const char* method : {"SetTexture", "SetSamplerState", "SetVertexShader", "SetVertexShaderConstantF",
                                       "SetPixelShaderConstantF"}) {
                Rec_SetResult(method, static_cast<uint32_t>(E_FAIL));
            }
            Rec_SetResult("SetPixelShader", static_cast<uint32_t>(bindResult));
            EXPECT_EQ(on->SetPixelShader(wrapper), bindResult);

            std::vector<Call> expected = c.before;
            for (Call& call : expected) {
                // The paired shader does not exist yet when the table is built, so its address
                // replaces the 0 there.
                if (call.name == "SetVertexShader") call.args = {Word32(record->PairedVertexShader)};
            }
            expected.push_back({"SetPixelShader", {Word32(record->ReplacementShader)}});
            EXPECT_EQ(CallsOn(inner), expected);
            EXPECT_EQ(CurrentPSWrapper, wrapper);
            EXPECT_EQ(CurrentVSWrapper, vertexCurrent);  // the paired shader is no vertex wrapper

            // The made-up address is dropped before the release below, so that no code run by it
            // can come across the pointer.
            CurrentVSWrapper = nullptr;
            Rec_Reset();
            EXPECT_EQ(wrapper->Release(), 0u);
            // Checking the count on each pass ties a leaked game, replacement or paired shader to
            // the case that caused it.
            EXPECT_EQ(Rec_LiveObjects(), liveAtStart);
        }
    }
}
