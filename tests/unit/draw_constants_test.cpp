/*
 * Runs the steps that move shader constants, matrices and textures around a draw against a
 * recording device, and checks both the calls they make and the values they leave. A test fills a
 * vertex or pixel override record with register numbers, seeds device registers and globals, runs
 * the steps in draw order, then compares the log from a stored mark onward. The steps hand data to
 * each other through globals such as FetchedConsts, FetchedMatrix and OutputMatrix, so a read in
 * one pass can feed a write in the next. Reading registers back is itself logged, so call checks
 * come before value checks.
 */
#include "render/draw_constants.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/d3dx_library.h"
#include "device_fixture.h"
#include "rec_d3d9.h"
#include "records/device_resource_state.h"
#include "render/frame_work.h"
#include "render/mouse_device.h"
#include "settings/general.h"
#include "stereo/presets.h"
#include "stereo/stereo_param_texture.h"
#include "word32.h"

namespace {
// One call the steps must make: its name and argument words.
struct Expected {
    const char* name;
    // Holds the arguments after the device pointer, in call order. The device is compared apart,
    // through the logged call's self.
    std::vector<uint32_t> args;
};

// A pointer argument's word.
uint32_t W(const void* pointer) { return Word32(pointer); }

// Every register and stage field the steps read set to none.
void ClearRegisters(ShaderOverrideRecord& r) {
    // None is -1 and not 0, because register 0 is a valid source:
    // MatrixWithoutInverseLeavesTheOutput reads its matrix from there. A register field left out
    // of this list would keep its earlier value when a record is cleared again between cases.
    for (int32_t* field : {&r.GetConst1FromReg, &r.GetConst2FromReg, &r.GetConst3FromReg, &r.SetConst1ToReg,
                           &r.SetConst2ToReg, &r.SetConst3ToReg, &r.GetMatrixFromReg, &r.MatrixReg,
                           &r.GetMatrixFromReg1, &r.MatrixReg1, &r.MatrixTexReg, &r.MousePosReg, &r.DefSampler,
                           &r.DefViewSizeConst, &r.PresetConst1, &r.PresetConst2, &r.TexCounterReg})
        *field = -1;
}

// M, with the inverse that the test states: a scale and a translation, exact in binary.
const D3DXMATRIX Invertible(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0.5f, 0, 1, 2, 3, 1);
// The diagonal holds the reciprocals 1/2, 1/4 and 1/0.5. The last row is the negated translation
// times those: -1 x 0.5 = -0.5, -2 x 0.25 = -0.5 and -3 x 2 = -6.
const D3DXMATRIX InvertibleInverse(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 2, 0, -0.5f, -0.5f, -6, 1);
const D3DXMATRIX Singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);  // row 1 = 2 x row 0
// Serves as a leftover value. It differs from Invertible, its inverse and Zero, so a matrix that
// still equals it was not written by the step under test.
const D3DXMATRIX Older(7, 7, 7, 7, 6, 6, 6, 6, 5, 5, 5, 5, 4, 4, 4, 4);
const D3DXMATRIX Zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);

// Takes a float pointer so that both a matrix global and registers read back into a vector can be
// checked; the caller must supply 16 readable floats. The tolerance leaves room for rounding in
// the inversion.
void ExpectMatrix(const float* actual, const D3DXMATRIX& expected, const char* what) {
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(actual[i], (&expected.m[0][0])[i], 1e-5f) << what << " element " << i;
}

// Gives each test a fresh recording device, one cleared record per shader kind and a mark into the
// call log. Tests set just the registers they need, so an unexpected call points to a step that
// ignored an unset register.
class DrawConstantsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceGlobals();
        // Taken before a test changes anything, because Put later writes these values back over
        // whatever the test left.
        saved = Globals::Take();
        device = RecNewDevice();
        ClearRegisters(vs);
        ClearRegisters(ps);
        // Set after the device exists, so that calls logged while it was created stay out of the
        // first ExpectCalls.
        mark = Rec_CallCount();
    }
    void TearDown() override {
        // The device is released before the log is reset, so a logged Release cannot remain for
        // the next test.
        device->Release();
        Rec_Reset();
        saved.Put();
        ResetDeviceGlobals();
    }

    // The other subsystems' globals these steps read, put back after each test.
    struct Globals {
        // The array sizes also set the memcpy lengths in Take and Put, so they must not exceed the
        // lengths of the globals they mirror.
        float mouse[4], view[4], preset[PresetConstCount];
        // A bare pointer with no reference taken. Tests replace the global with a made-up address,
        // so the former pointer has to return afterwards.
        IDirect3DTexture9* texture;
        bool once;
        int32_t vsSampler, vsViewSize;
        static Globals Take() {
            Globals g;
            std::memcpy(g.mouse, MousePos, sizeof g.mouse);
            std::memcpy(g.view, ViewSize, sizeof g.view);
            std::memcpy(g.preset, PresetConsts, sizeof g.preset);
            g.texture = StereoParamTexture;
            g.once = CalcMatrixOncePerFrame;
            g.vsSampler = DefVSSampler;
            g.vsViewSize = DefVSViewSizeConst;
            return g;
        }
        void Put() const {
            std::memcpy(MousePos, mouse, sizeof mouse);
            std::memcpy(ViewSize, view, sizeof view);
            std::memcpy(PresetConsts, preset, sizeof preset);
            StereoParamTexture = texture;
            CalcMatrixOncePerFrame = once;
            DefVSSampler = vsSampler;
            DefVSViewSizeConst = vsViewSize;
        }
    } saved;

    // Seeds registers through the device and then moves the mark past that write. Calls made
    // before a Poke therefore drop out of the next ExpectCalls, so seeding has to precede the
    // steps being checked. The count is in registers of four floats.
    void Poke(ShaderKind kind, UINT reg, const float* values, UINT count) {
        if (kind == ShaderKind::Vertex) {
            device->SetVertexShaderConstantF(reg, values, count);
        } else {
            device->SetPixelShaderConstantF(reg, values, count);
        }
        mark = Rec_CallCount();
    }
    // Reads registers back through the device, which adds a call to the log without moving the
    // mark. Use it after ExpectCalls, or set the mark again before the next check.
    std::vector<float> Peek(ShaderKind kind, UINT reg, UINT count) {
        // The filler shows up in a comparison if the device writes nothing, where zeros could pass
        // for real register contents.
        std::vector<float> values(count * 4, -99.0f);
        if (kind == ShaderKind::Vertex) {
            device->GetVertexShaderConstantF(reg, values.data(), count);
        } else {
            device->GetPixelShaderConstantF(reg, values.data(), count);
        }
        return values;
    }
    // The calls logged since the last Poke (or the start) are exactly these.
    void ExpectCalls(const std::vector<Expected>& expected) {
        // A fatal check, because the loop below would index past the end of the log if fewer calls
        // were made than expected. It leaves just this helper; the calling test goes on.
        ASSERT_EQ(Rec_CallCount() - mark, static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            LoggedCall call = CallAt(mark + static_cast<int>(i));
            EXPECT_EQ(call.name, expected[i].name) << "call " << i;
            EXPECT_EQ(call.self, device) << "call " << i;
            // Pointer arguments are compared by address, so a step must hand over the global
            // itself. A copy with equal contents fails here.
            EXPECT_EQ(call.args, expected[i].args) << "call " << i << " " << expected[i].name;
        }
    }

    IDirect3DDevice9Ex* device = nullptr;
    int mark = 0;
    ShaderOverrideRecord vs{nullptr, -1, -1, 0, "", true};
    ShaderOverrideRecord ps{nullptr, -1, -1, 0, "", true};
    DrawPassState pass;
};

// Constants travel from vertex registers 10 to 12 through FetchedConsts to pixel registers 5 to 7.
// The vertex write and the pixel read add no calls, because those records leave the matching
// registers unset.
TEST_F(DrawConstantsTest, VertexRegistersReadInOnePassReachPixelRegisters) {
    const float c10[4] = {1, 2, 3, 4}, c11[4] = {5, 6, 7, 8}, c12[4] = {9, 10, 11, 12};
    Poke(ShaderKind::Vertex, 10, c10, 1);
    Poke(ShaderKind::Vertex, 11, c11, 1);
    Poke(ShaderKind::Vertex, 12, c12, 1);
    vs.GetConst1FromReg = 10, vs.GetConst2FromReg = 11, vs.GetConst3FromReg = 12;
    ps.SetConst1ToReg = 5, ps.SetConst2ToReg = 6, ps.SetConst3ToReg = 7;
    // The second flag stays unset, so the pixel write must turn FetchedConstReset[1] from true to
    // false, not merely set the flags that are asked for.
    ps.ResetConst1AfterSet = true, ps.ResetConst3AfterSet = true;
    FetchedConstReset[1] = true;  // of an earlier writer: this one's clear flag replaces it

    ReadFetchedConsts(device, vs, ShaderKind::Vertex);
    WriteFetchedConsts(device, vs, ShaderKind::Vertex);
    ReadFetchedConsts(device, ps, ShaderKind::Pixel);
    WriteFetchedConsts(device, ps, ShaderKind::Pixel);

    ExpectCalls({{"GetVertexShaderConstantF", {10, W(FetchedConsts[0]), 1}},
                 {"GetVertexShaderConstantF", {11, W(FetchedConsts[1]), 1}},
                 {"GetVertexShaderConstantF", {12, W(FetchedConsts[2]), 1}},
                 {"SetPixelShaderConstantF", {5, W(FetchedConsts[0]), 1}},
                 {"SetPixelShaderConstantF", {6, W(FetchedConsts[1]), 1}},
                 {"SetPixelShaderConstantF", {7, W(FetchedConsts[2]), 1}}});
    // Three registers give twelve floats. They still hold the fetched values although two reset
    // flags are set, so flagging a reset does not zero what has just been written.
    EXPECT_EQ(Peek(ShaderKind::Pixel, 5, 3), std::vector<float>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(FetchedConstReset[0]);
    EXPECT_FALSE(FetchedConstReset[1]);
    EXPECT_TRUE(FetchedConstReset[2]);
}

TEST_F(DrawConstantsTest, SecondReadSeesTheMatrixJustUploadedOverTheRegister) {
    Poke(ShaderKind::Vertex, 20, &Invertible.m[0][0], 4);
    const float before[4] = {9, 9, 9, 9};
    Poke(ShaderKind::Vertex, 30, before, 1);
    // Register 30 is both the matrix destination and the first constant's source. That overlap
    // makes the order visible: the first read sees the 9s, and the read after the upload sees row
    // 0 of the matrix, 2, 0, 0, 0.
    vs.GetMatrixFromReg = 20, vs.UseMatrix = true, vs.MatrixReg = 30, vs.GetConst1FromReg = 30;

    ReadFetchedConsts(device, vs, ShaderKind::Vertex);
    EXPECT_EQ(std::vector<float>(FetchedConsts[0], FetchedConsts[0] + 4), std::vector<float>({9, 9, 9, 9}));
    FetchMatrices(device, vs, ShaderKind::Vertex);
    UploadMatrices(device, vs, ShaderKind::Vertex);
    // Reads into the same FetchedConsts[0] as the first read, replacing its value. It has to run
    // after UploadMatrices to pick up the new register contents.
    ReadFirstConstAgain(device, vs);

    ExpectCalls({{"GetVertexShaderConstantF", {30, W(FetchedConsts[0]), 1}},
                 {"GetVertexShaderConstantF", {20, W(&FetchedMatrix), 4}},
                 {"SetVertexShaderConstantF", {30, W(&OutputMatrix), 4}},
                 {"GetVertexShaderConstantF", {30, W(FetchedConsts[0]), 1}}});
    EXPECT_EQ(std::vector<float>(FetchedConsts[0], FetchedConsts[0] + 4), std::vector<float>({2, 0, 0, 0}));
}

// With the setting on, one fetch per frame is allowed and it stops at the first set that has a
// source. Upload does not depend on the fetch, so the second set still sends whatever
// OutputMatrix1 held before.
TEST_F(DrawConstantsTest, OncePerFrameFetchesOnlyTheFirstSetAndUploadsTheOlderSecond) {
    Poke(ShaderKind::Pixel, 20, &Invertible.m[0][0], 4);
    Poke(ShaderKind::Pixel, 24, &Singular.m[0][0], 4);
    ps.GetMatrixFromReg = 20, ps.UseMatrix = true, ps.MatrixReg = 40;
    ps.GetMatrixFromReg1 = 24, ps.UseMatrix1 = true, ps.MatrixReg1 = 50;
    CalcMatrixOncePerFrame = true;
    // Stands for a result from an earlier fetch. Finding it in registers 50 to 53 shows that
    // Singular, waiting in registers 24 to 27, was not read.
    OutputMatrix1 = Older;

    FetchMatrices(device, ps, ShaderKind::Pixel);
    UploadMatrices(device, ps, ShaderKind::Pixel);
    ExpectCalls({{"GetPixelShaderConstantF", {20, W(&FetchedMatrix), 4}},
                 {"SetPixelShaderConstantF", {40, W(&OutputMatrix), 4}},
                 {"SetPixelShaderConstantF", {50, W(&OutputMatrix1), 4}}});
    // The fetch clears this flag, and that is what makes later draws skip fetching until OnFrame
    // sets it again.
    EXPECT_FALSE(MatricesPending);
    std::vector<float> uploaded = Peek(ShaderKind::Pixel, 50, 4);
    ExpectMatrix(uploaded.data(), Older, "set 1");

    // Later draws of the frame fetch nothing; EndScene without UseEndScene is no frame.
    mark = Rec_CallCount();
    FetchMatrices(device, ps, ShaderKind::Pixel);
    UseEndScene = false;
    OnFrame(device, true);
    FetchMatrices(device, ps, ShaderKind::Pixel);
    ExpectCalls({});

    // A frame end that does not come from EndScene rearms the fetch. The mark has not moved since
    // the empty check, so the single call expected below also shows that OnFrame itself calls
    // nothing on the device.
    OnFrame(device, false);
    EXPECT_TRUE(MatricesPending);
    FetchMatrices(device, ps, ShaderKind::Pixel);
    ExpectCalls({{"GetPixelShaderConstantF", {20, W(&FetchedMatrix), 4}}});

    // Without the setting every draw fetches both sets.
    CalcMatrixOncePerFrame = false;
    mark = Rec_CallCount();
    MatricesPending = true;
    FetchMatrices(device, ps, ShaderKind::Pixel);
    ExpectCalls({{"GetPixelShaderConstantF", {20, W(&FetchedMatrix), 4}},
                 {"GetPixelShaderConstantF", {24, W(&FetchedMatrix1), 4}}});
    // Without the setting the fetch leaves the flag alone, so it stays true even though both sets
    // were read.
    EXPECT_TRUE(MatricesPending);
}

// The switches of one matrix set, tried on set 0 and on set 1. The output's inverse starts as
// Older (an earlier fetch's), the fetched registers hold Invertible.
struct SwitchCase {
    const char* name;
    // inverse turns the fetched matrix into its inverse on the way to the output; without it the
    // output is a copy. doubleInverse inverts that output again, but only when inverse is also on.
    // use governs the upload alone.
    bool inverse, doubleInverse, use;
    const D3DXMATRIX* output;
    const D3DXMATRIX* outputInverse;
    bool uploadsInverse;  // when use: also four registers on
};

TEST_F(DrawConstantsTest, SwitchesOfEitherMatrixSet) {
    // In the first case the output is the inverse and its own inverse is Invertible again. In the
    // third, doubleInverse without inverse computes nothing, yet the four extra registers are
    // still uploaded with the older contents.
    const SwitchCase cases[] = {
        {"inverse and its inverse", true, true, true, &InvertibleInverse, &Invertible, true},
        {"inverse only", true, false, true, &InvertibleInverse, &Older, false},
        {"copy, earlier inverse uploaded", false, true, true, &Invertible, &Older, true},
        {"copy", false, false, true, &Invertible, &Older, false},
        {"not uploaded, still inverted", true, true, false, &InvertibleInverse, &Invertible, false},
    };
    for (int set = 0; set < 2; ++set) {
        for (const SwitchCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "set " << set << ": " << c.name);
            // Each case needs zeroed outputs, because the check on the other set expects Zero.
            // Clearing the registers as well keeps set 0 idle while set 1 is tried: its switches
            // stay as its last case left them, but without a source register they do nothing.
            ResetDeviceGlobals();
            ClearRegisters(vs);
            OutputMatrixInverse = OutputMatrix1Inverse = Older;
            // Seeded after the reset. This also moves the mark past the Peek of the previous case.
            Poke(ShaderKind::Vertex, 60, &Invertible.m[0][0], 4);
            D3DXMATRIX& fetched = set ? FetchedMatrix1 : FetchedMatrix;
            D3DXMATRIX& output = set ? OutputMatrix1 : OutputMatrix;
            D3DXMATRIX& outputInverse = set ? OutputMatrix1Inverse : OutputMatrixInverse;
            (set ? vs.GetMatrixFromReg1 : vs.GetMatrixFromReg) = 60;
            (set ? vs.MatrixReg1 : vs.MatrixReg) = 70;
            (set ? vs.InverseMatrix1 : vs.InverseMatrix) = c.inverse;
            (set ? vs.DoubleInverseMatrix1 : vs.DoubleInverseMatrix) = c.doubleInverse;
            (set ? vs.UseMatrix1 : vs.UseMatrix) = c.use;

            FetchMatrices(device, vs, ShaderKind::Vertex);
            UploadMatrices(device, vs, ShaderKind::Vertex);

            std::vector<Expected> calls = {{"GetVertexShaderConstantF", {60, W(&fetched), 4}}};
            if (c.use) calls.push_back({"SetVertexShaderConstantF", {70, W(&output), 4}});
            // A matrix fills four registers, so the inverse follows its output at 70 + 4 = 74.
            if (c.use && c.uploadsInverse) calls.push_back({"SetVertexShaderConstantF", {74, W(&outputInverse), 4}});
            ExpectCalls(calls);
            ExpectMatrix(&output.m[0][0], *c.output, "output");
            ExpectMatrix(&outputInverse.m[0][0], *c.outputInverse, "output's inverse");
            // Catches a step that takes the switches or registers of one set but writes the matrix
            // of the other.
            ExpectMatrix(&(set ? OutputMatrix : OutputMatrix1).m[0][0], Zero, "other set");
            if (c.use) {
                std::vector<float> uploaded = Peek(ShaderKind::Vertex, 70, 8);
                ExpectMatrix(uploaded.data(), *c.output, "registers 70-73");
                // Sixteen floats make four registers, so this offset is where register 74 begins
                // in the eight that were read.
                if (c.uploadsInverse) ExpectMatrix(uploaded.data() + 16, *c.outputInverse, "registers 74-77");
            }
        }
    }
}

// What Wine's D3DX does with a singular matrix: no result, the output untouched.
TEST(D3DXMatrixInverse, SingularMatrixGivesNoResultAndLeavesTheOutput) {
    // Fatal, since the next lines call through this pointer.
    ASSERT_NE(D3DX().MatrixInverse, nullptr);
    D3DXMATRIX out = Older;
    EXPECT_EQ(D3DX().MatrixInverse(&out, nullptr, &Singular), nullptr);
    ExpectMatrix(&out.m[0][0], Older, "output");
}

// When an inversion gives no result, the output keeps its former value, and the second inversion
// still runs on that value. With OutputMatrix preset to Invertible, the inverse of the output
// becomes InvertibleInverse even though the fetched matrix is Singular.
TEST_F(DrawConstantsTest, MatrixWithoutInverseLeavesTheOutput) {
    vs.GetMatrixFromReg = 0, vs.InverseMatrix = true, vs.DoubleInverseMatrix = true;
    Poke(ShaderKind::Vertex, 0, &Singular.m[0][0], 4);
    OutputMatrix = Invertible, OutputMatrixInverse = Older;
    FetchMatrices(device, vs, ShaderKind::Vertex);
    ExpectMatrix(&FetchedMatrix.m[0][0], Singular, "fetched");
    ExpectMatrix(&OutputMatrix.m[0][0], Invertible, "output");
    // The second inversion works on the output as it stayed.
    ExpectMatrix(&OutputMatrixInverse.m[0][0], InvertibleInverse, "inverse of the output");

    // Without D3DX's function nothing is inverted.
    struct Restore {
        // The function pointer belongs to a table shared with other tests. It is captured here on
        // construction and put back by the destructor however the test's scope is left.
        MatrixInverseFn fn = D3DX().MatrixInverse;
        ~Restore() { D3DX().MatrixInverse = fn; }
    } restore;
    D3DX().MatrixInverse = nullptr;
    // Fresh leftovers that match neither Invertible nor its inverse, so the checks below can tell
    // an untouched output from a computed or copied one.
    OutputMatrix = Older, OutputMatrixInverse = Singular;
    Poke(ShaderKind::Vertex, 0, &Invertible.m[0][0], 4);
    FetchMatrices(device, vs, ShaderKind::Vertex);
    ExpectMatrix(&FetchedMatrix.m[0][0], Invertible, "fetched without D3DX");
    // The fetch still happens without the function, but the output does not fall back to a plain
    // copy of the fetched matrix.
    ExpectMatrix(&OutputMatrix.m[0][0], Older, "output without D3DX");
    ExpectMatrix(&OutputMatrixInverse.m[0][0], Singular, "inverse without D3DX");
}

// An address with no object behind it. The tests need only its word, to recognise it among logged
// arguments, and TearDown restores the real pointer.
IDirect3DTexture9* const FakeStereoTexture = reinterpret_cast<IDirect3DTexture9*>(0x5150);

// SetTexture(stage, texture) and the five states, in order, as the stereo texture step makes them.
std::vector<Expected> StereoTextureCalls(DWORD stage, IDirect3DTexture9* texture) {
    // The sampler states are expected for a null texture too, so unbinding makes the same six
    // calls as binding. Address mode 3 is D3DTADDRESS_CLAMP.
    return {{"SetTexture", {stage, W(texture)}},
            {"SetSamplerState", {stage, D3DSAMP_ADDRESSU, 3}},
            {"SetSamplerState", {stage, D3DSAMP_ADDRESSV, 3}},
            {"SetSamplerState", {stage, D3DSAMP_ADDRESSW, 3}},
            {"SetSamplerState", {stage, D3DSAMP_MIPMAPLODBIAS, 1}},
            {"SetSamplerState", {stage, D3DSAMP_MAXMIPLEVEL, 1}}};
}

// Null is bound in just one of the four combinations: UseDefinedOnly set while the pass is not
// defined. Even then SetTexture must be called, so that a texture from an earlier draw does not
// stay on the stage.
TEST_F(DrawConstantsTest, StereoTextureFollowsTheDefinedFlagOnlyWhenAsked) {
    StereoParamTexture = FakeStereoTexture;
    const struct {
        bool defined, useDefinedOnly;
        IDirect3DTexture9* bound;
    } cases[] = {{true, true, FakeStereoTexture}, {false, true, nullptr}, {false, false, FakeStereoTexture},
                 {true, false, FakeStereoTexture}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "defined " << c.defined << ", UseDefinedOnly " << c.useDefinedOnly);
        mark = Rec_CallCount();
        ps.DefSampler = 13;
        ps.UseDefinedOnly = c.useDefinedOnly;
        pass.Defined = c.defined;
        BindStereoParamTexture(device, ps, pass);
        ExpectCalls(StereoTextureCalls(13, c.bound));
    }
}

TEST_F(DrawConstantsTest, PairedVertexShaderGetsTheStereoTextureViewSizeAndIsBound) {
    const DWORD code[] = {0xFFFE0200, 0x0000FFFF};  // vs_2_0, end
    ASSERT_EQ(device->CreateVertexShader(code, &ps.PairedVertexShader), D3D_OK);  // the record releases it
    StereoParamTexture = FakeStereoTexture;
    const float view[4] = {1280, 720, 1.0f / 1280, 1.0f / 720};
    std::memcpy(ViewSize, view, sizeof view);
    // In Direct3D 9, 257 is D3DVERTEXTEXTURESAMPLER0, the first vertex texture stage, which lies
    // apart from the pixel stages.
    DefVSSampler = 257;
    DefVSViewSizeConst = 12;
    ps.DefSampler = 13;  // not this step's stage
    // The pixel record's own flag decides for the vertex stage as well, so with the pass not
    // defined the first call below expects a null texture.
    ps.UseDefinedOnly = true;
    pass.Defined = false;
    // Set here to leave the CreateVertexShader call out of the comparison.
    mark = Rec_CallCount();

    BindPairedVertexShader(device, ps, pass);
    std::vector<Expected> calls = StereoTextureCalls(257, nullptr);
    calls.push_back({"SetVertexShaderConstantF", {12, W(ViewSize), 1}});
    calls.push_back({"SetVertexShader", {W(ps.PairedVertexShader)}});
    ExpectCalls(calls);
    std::vector<float> written = Peek(ShaderKind::Vertex, 12, 1);
    EXPECT_EQ(written, std::vector<float>(view, view + 4));

    // Without DefVSViewSizeConst no constant; on the next draw it is bound again.
    DefVSViewSizeConst = -1;
    pass.Defined = true;
    mark = Rec_CallCount();
    BindPairedVertexShader(device, ps, pass);
    calls = StereoTextureCalls(257, FakeStereoTexture);
    calls.push_back({"SetVertexShader", {W(ps.PairedVertexShader)}});
    ExpectCalls(calls);
}

// The steps that write one global at one register of a pass.
TEST_F(DrawConstantsTest, SingleRegisterWritesTakeTheirGlobal) {
    const float mouse[4] = {100, 200, 0, 0}, view[4] = {800, 600, 1.0f / 800, 1.0f / 600};
    // Eight floats fill two registers: PresetConst1 takes elements 0 to 3 and PresetConst2 takes
    // elements 4 to 7, hence the &PresetConsts[4] expected below.
    const float preset[PresetConstCount] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(MousePos, mouse, sizeof mouse);
    std::memcpy(ViewSize, view, sizeof view);
    std::memcpy(PresetConsts, preset, sizeof preset);
    FetchedTexMatrix = Invertible;

    vs.MousePosReg = 3, vs.MatrixTexReg = 40, vs.DefViewSizeConst = 8, vs.PresetConst1 = 9, vs.PresetConst2 = 10;
    // The mouse and texture matrix steps take no shader kind and write vertex registers. The view
    // size and preset step serves both kinds, so it is run once with each record.
    WriteMousePos(device, vs);
    WriteTexMatrix(device, vs);
    WriteViewSizeAndPresetConsts(device, vs, ShaderKind::Vertex);
    ps.DefViewSizeConst = 20, ps.PresetConst1 = 21, ps.PresetConst2 = 22;
    WriteViewSizeAndPresetConsts(device, ps, ShaderKind::Pixel);

    ExpectCalls({{"SetVertexShaderConstantF", {3, W(MousePos), 1}},
                 {"SetVertexShaderConstantF", {40, W(&FetchedTexMatrix), 4}},
                 {"SetVertexShaderConstantF", {8, W(ViewSize), 1}},
                 {"SetVertexShaderConstantF", {9, W(&PresetConsts[0]), 1}},
                 {"SetVertexShaderConstantF", {10, W(&PresetConsts[4]), 1}},
                 {"SetPixelShaderConstantF", {20, W(ViewSize), 1}},
                 {"SetPixelShaderConstantF", {21, W(&PresetConsts[0]), 1}},
                 {"SetPixelShaderConstantF", {22, W(&PresetConsts[4]), 1}}});
    EXPECT_EQ(Peek(ShaderKind::Vertex, 3, 1), std::vector<float>(mouse, mouse + 4));
    // The temporary vector lives until the end of this full expression, so its data pointer stays
    // valid throughout the check.
    ExpectMatrix(Peek(ShaderKind::Vertex, 40, 4).data(), Invertible, "texture matrix");
    std::vector<float> consts = Peek(ShaderKind::Pixel, 20, 3);
    EXPECT_EQ(std::vector<float>(consts.begin(), consts.begin() + 4), std::vector<float>(view, view + 4));
    EXPECT_EQ(std::vector<float>(consts.begin() + 4, consts.end()), std::vector<float>(preset, preset + 8));
}

// Covers how the counter's x is chosen. In a vertex pass a matched Index other than -1 wins over
// everything: ValForDefined 5 with Index 7 gives 7. Otherwise a defined pass gives ValForDefined,
// or the matched position when that is -1, and an undefined pass gives ValNotDefined. A pixel pass
// ignores the Index.
TEST_F(DrawConstantsTest, CounterValue) {
    const struct {
        const char* name;
        ShaderKind kind;
        bool defined;
        int32_t forDefined, notDefined, position, index;
        float x;
    } cases[] = {
        {"defined: ValForDefined", ShaderKind::Vertex, true, 5, 1, 3, -1, 5.0f},
        {"defined, -1: the matched position", ShaderKind::Vertex, true, -1, 1, 3, -1, 3.0f},
        {"defined, -1, nothing matched", ShaderKind::Vertex, true, -1, 1, 0, -1, 0.0f},
        {"not defined: ValNotDefined", ShaderKind::Vertex, false, -1, -3, 3, -1, -3.0f},
        {"not defined, matched Index 7", ShaderKind::Vertex, false, -1, 1, 2, 7, 7.0f},
        {"defined, matched Index 7", ShaderKind::Vertex, true, 5, 1, 2, 7, 7.0f},
        {"pixel pass: no Index", ShaderKind::Pixel, false, -1, 2, 0, 7, 2.0f},
        {"pixel pass, defined", ShaderKind::Pixel, true, 4, 2, 0, 7, 4.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The two records and the pass are reused from case to case, so every input to the choice
        // is assigned again in each round.
        ShaderOverrideRecord& record = c.kind == ShaderKind::Vertex ? vs : ps;
        record.TexCounterReg = 30;
        record.ValForDefined = c.forDefined;
        record.ValNotDefined = c.notDefined;
        pass.Defined = c.defined;
        pass.MatchedPosition = c.position;
        pass.MatchedIndex = c.index;
        TexCounterValue[1] = 0.5f, TexCounterValue[2] = 0.25f;  // the rules' group values go as they are
        mark = Rec_CallCount();
        WriteTexCounter(device, record, c.kind, pass);
        ExpectCalls({{c.kind == ShaderKind::Vertex ? "SetVertexShaderConstantF" : "SetPixelShaderConstantF",
                      {30, W(TexCounterValue), 1}}});
        // The step replaces x alone: y and z keep the group values set above, and w is 0.
        EXPECT_EQ(Peek(c.kind, 30, 1), std::vector<float>({c.x, 0.5f, 0.25f, 0.0f}));
    }
}

TEST_F(DrawConstantsTest, NoRegistersNoCalls) {
    DefVSSampler = 257, DefVSViewSizeConst = 12;  // unused: no paired vertex shader
    for (ShaderKind kind : {ShaderKind::Vertex, ShaderKind::Pixel}) {
        ShaderOverrideRecord& record = kind == ShaderKind::Vertex ? vs : ps;
        // With every switch on, the missing registers are the sole reason for silence, so a step
        // that tests a switch but forgets its register is caught.
        record.InverseMatrix = record.DoubleInverseMatrix = record.UseMatrix = true;
        record.InverseMatrix1 = record.DoubleInverseMatrix1 = record.UseMatrix1 = true;
        ReadFetchedConsts(device, record, kind);
        FetchMatrices(device, record, kind);
        UploadMatrices(device, record, kind);
        ReadFirstConstAgain(device, record);
        WriteFetchedConsts(device, record, kind);
        WriteMousePos(device, record);
        WriteTexMatrix(device, record);
        BindPairedVertexShader(device, record, pass);
        BindStereoParamTexture(device, record, pass);
        WriteViewSizeAndPresetConsts(device, record, kind);
        WriteTexCounter(device, record, kind, pass);
    }
    // One check covers both rounds, since the mark has not moved since SetUp.
    ExpectCalls({});
    // A fetch that found no source must not use up the frame's turn, or a later draw that has one
    // would be skipped.
    EXPECT_TRUE(MatricesPending);
}

// A matrix set with a source but no destination is still fetched, and uploads nothing.
TEST_F(DrawConstantsTest, MatrixFetchedWithoutDestination) {
    CalcMatrixOncePerFrame = true;
    // Set 0 has no source register, so set 1 is the first that can be fetched. It counts as the
    // frame's one fetch and clears MatricesPending, although MatrixReg1 is unset and nothing is
    // uploaded.
    vs.GetMatrixFromReg1 = 4, vs.UseMatrix1 = true, vs.DoubleInverseMatrix1 = true;
    FetchMatrices(device, vs, ShaderKind::Vertex);
    UploadMatrices(device, vs, ShaderKind::Vertex);
    ExpectCalls({{"GetVertexShaderConstantF", {4, W(&FetchedMatrix1), 4}}});
    EXPECT_FALSE(MatricesPending);
}
}  // namespace
