#include "stereo/stereo_param_texture.h"

#include <array>
#include <vector>

#include "nvapi_standin.h"
#include "refusal_leftovers.h"
#include "stereo_fixture.h"

namespace {
// The example of the driver's convention: eye separation 0.06, separation 50 %, convergence 4.
// s = (0.06 * 50) * 0.01 in single precision is the float nearest 0.03, 0x3CF5C28F.
constexpr uint32_t MinusS = 0xBCF5C28Fu, PlusS = 0x3CF5C28Fu;
constexpr uint32_t Four = 0x40800000u, One = 0x3F800000u, MinusOne = 0xBF800000u;
const std::array<uint8_t, 20> Header = {0x4E, 0x56, 0x33, 0x44, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00,
                                        0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

void PutWord(std::vector<uint8_t>& bytes, uint32_t offset, uint32_t word) { std::memcpy(&bytes[offset], &word, 4); }

struct StereoTextureTest : StereoFixture {
    int liveObjects = 0;

    void SetUp() override {
        StereoFixture::SetUp();
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        Nv_Reset();
        liveObjects = Rec_LiveObjects();
    }
    void TearDown() override {
        Nv_Reset();
        StereoFixture::TearDown();
    }

    void DriverActiveWithExample() {
        Nv_SetActive(1);
        Nv_SetEyeSeparation(0.06f);
        Nv_SetSeparation(50.0f);
        Nv_SetConvergence(4.0f);
    }

    void ExpectTexel0(uint32_t x, uint32_t y, uint32_t z) {
        const uint8_t* texel = TextureBytes();
        ASSERT_NE(texel, nullptr);
        EXPECT_EQ(WordAt(texel, 0), x);
        EXPECT_EQ(WordAt(texel, 4), y);
        EXPECT_EQ(WordAt(texel, 8), z);
    }

    int Calls(const char* name) {
        int count = 0;
        for (int i = Rec_FindCall(name, 0); i >= 0; i = Rec_FindCall(name, i + 1)) ++count;
        return count;
    }
};
}  // namespace

// The eye offset is rounded to single precision at each step: (0.05 * 9) * 0.01 gives
// 0x3B9374BD that way, 0x3B9374BC if the product were kept in extended precision.
TEST_F(StereoTextureTest, EyeOffsetIsRoundedAsSinglePrecision) {
    IDirect3DSurface9* staging = CreateStereoParamSurface(device, 0.05f, 9.0f, 4.0f);
    ASSERT_NE(staging, nullptr);
    int size = 0;
    const uint8_t* bytes = Rec_SurfaceBits(staging, &size);
    ASSERT_EQ(size, 16 * 2 * 16);
    EXPECT_EQ(WordAt(bytes, 0x000), 0xBB9374BDu);
    EXPECT_EQ(WordAt(bytes, 0x080), 0x3B9374BDu);
    EXPECT_EQ(staging->Release(), 0u);
}

// The whole staging surface: the values at their offsets, the header, and every other byte
// exactly as the new surface held it (the stand-in fills new memory with 0xCD).
TEST_F(StereoTextureTest, StagingSurfaceHoldsTheDriversLayout) {
    IDirect3DSurface9* staging = CreateStereoParamSurface(device, 0.06f, 50.0f, 4.0f);
    ASSERT_NE(staging, nullptr);
    int size = 0;
    const uint8_t* bytes = Rec_SurfaceBits(staging, &size);
    ASSERT_EQ(size, 16 * 2 * 16);

    std::vector<uint8_t> expected(size, 0xCD);
    PutWord(expected, 0x000, MinusS);
    PutWord(expected, 0x004, Four);
    PutWord(expected, 0x008, One);
    PutWord(expected, 0x080, PlusS);
    PutWord(expected, 0x084, Four);
    PutWord(expected, 0x088, MinusOne);
    std::memcpy(&expected[0x100], Header.data(), Header.size());
    for (int i = 0; i < size; ++i) ASSERT_EQ(bytes[i], expected[i]) << "byte 0x" << std::hex << i;

    uint32_t args[8] = {};
    int create = Rec_FindCall("CreateOffscreenPlainSurface", 0);
    ASSERT_EQ(Rec_GetCall(create, nullptr, 0, nullptr, args, 8), 6);
    EXPECT_EQ(args[0], 16u);
    EXPECT_EQ(args[1], 2u);
    EXPECT_EQ(args[2], static_cast<uint32_t>(D3DFMT_A32B32G32R32F));
    EXPECT_EQ(args[3], static_cast<uint32_t>(D3DPOOL_SYSTEMMEM));
    EXPECT_EQ(args[5], 0u) << "no shared handle";
    int lock = Rec_FindCall("LockRect", create);
    ASSERT_EQ(Rec_GetCall(lock, nullptr, 0, nullptr, args, 8), 3);
    EXPECT_EQ(args[1], 0u) << "the whole surface";
    EXPECT_EQ(args[2], 0u) << "no lock flags";
    EXPECT_GT(Rec_FindCall("UnlockRect", lock), lock);
    EXPECT_EQ(staging->Release(), 0u);
}

TEST_F(StereoTextureTest, UpdateCopiesTheLeftHalfOfRowZeroToLevelZero) {
    IDirect3DSurface9* staging = CreateStereoParamSurface(device, 0.06f, 50.0f, 4.0f);
    ASSERT_NE(staging, nullptr);
    Rec_Reset();
    UpdateStereoParamTexture(device, staging, StereoParamTexture);

    RECT rect;
    POINT point;
    ASSERT_EQ(Rec_LastUpdateSurface(&rect, &point), 3) << "a rectangle and a point";
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 8);
    EXPECT_EQ(rect.bottom, 1);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    void* self = nullptr;
    uint32_t args[4] = {};
    int update = Rec_FindCall("UpdateSurface", 0);
    ASSERT_EQ(Rec_GetCall(update, nullptr, 0, &self, args, 4), 4);
    EXPECT_EQ(self, device);
    EXPECT_EQ(args[0], reinterpret_cast<uintptr_t>(staging));
    EXPECT_EQ(args[2], reinterpret_cast<uintptr_t>(Rec_TextureLevel(StereoParamTexture, 0)));
    ExpectTexel0(MinusS, Four, One);

    EXPECT_EQ(staging->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), liveObjects) << "the level surface was released";
}

// A fresh state's first refresh makes the handle, reads the driver and fills texel 0; the
// staging surface goes again.
TEST_F(StereoTextureTest, RefreshFillsTheTextureFromTheDriver) {
    DriverActiveWithExample();
    Nv_SetHandle(reinterpret_cast<void*>(0x4A4D));
    RefreshStereoParamTexture(device);

    uint32_t args[2] = {};
    ASSERT_EQ(Nv_GetCall(0, nullptr, 0, args, 2), 2);
    EXPECT_EQ(args[0], reinterpret_cast<uintptr_t>(static_cast<IUnknown*>(device)));
    EXPECT_EQ(state.Handle, reinterpret_cast<void*>(0x4A4D));
    EXPECT_TRUE(state.HandleCreated);
    const char* order[] = {"NvAPI_Stereo_CreateHandleFromIUnknown", "NvAPI_Stereo_IsActivated",
                           "NvAPI_Stereo_GetEyeSeparation", "NvAPI_Stereo_GetSeparation",
                           "NvAPI_Stereo_GetConvergence"};
    ASSERT_EQ(Nv_CallCount(), 5);
    for (int i = 0; i < 5; ++i) {
        char name[64];
        Nv_GetCall(i, name, sizeof name, args, 2);
        EXPECT_STREQ(name, order[i]);
        if (i > 0) {
            EXPECT_EQ(args[0], 0x4A4Du) << "calls after the first pass the handle";
        }
    }
    ExpectTexel0(MinusS, Four, One);
    EXPECT_EQ(Rec_LiveObjects(), liveObjects);

    // A handle is requested once per state, whatever the driver answered.
    StereoState failed;
    CurrentStereoState = &failed;
    Nv_Reset();
    Nv_SetStatus("NvAPI_Stereo_CreateHandleFromIUnknown", -1);
    RefreshStereoParamTexture(device);
    RefreshStereoParamTexture(device);
    EXPECT_TRUE(failed.HandleCreated);
    EXPECT_EQ(failed.Handle, nullptr);
    EXPECT_EQ(Nv_FindCall("NvAPI_Stereo_CreateHandleFromIUnknown", 1), -1);
}

// Identical answers: the second refresh costs the four driver calls and no Direct3D call.
TEST_F(StereoTextureTest, RefreshWithoutChangeMakesNoDirect3DCall) {
    DriverActiveWithExample();
    RefreshStereoParamTexture(device);
    Rec_Reset();
    Nv_Reset();
    DriverActiveWithExample();
    RefreshStereoParamTexture(device);
    EXPECT_EQ(Rec_CallCount(), 0);
    EXPECT_EQ(Nv_CallCount(), 4);

    Nv_SetConvergence(2.0f);
    RefreshStereoParamTexture(device);
    EXPECT_EQ(Calls("UpdateSurface"), 1);
    ExpectTexel0(MinusS, 0x40000000u, One);
}

TEST_F(StereoTextureTest, StereoSwitchedOffAndOnRewritesTheTexture) {
    DriverActiveWithExample();
    RefreshStereoParamTexture(device);
    Nv_SetActive(0);
    RefreshStereoParamTexture(device);
    ExpectTexel0(0x80000000u, 0u, One);  // (-0.0, 0.0, 1.0)
    Rec_Reset();
    RefreshStereoParamTexture(device);
    EXPECT_EQ(Rec_CallCount(), 0) << "off stays off without a rewrite";
    Nv_SetActive(1);
    RefreshStereoParamTexture(device);
    ExpectTexel0(MinusS, Four, One);
}

// Sound behaviour where the surface cannot be locked or made: nothing is written, nothing
// leaks, nothing is read from what a refused creation left in its pointer, and the next
// refresh tries again although the driver's answer did not change.
TEST_F(StereoTextureTest, StagingFailuresRetryAtTheNextRefresh) {
    DriverActiveWithExample();
    for (const char* failing : {"LockRect", "CreateOffscreenPlainSurface"}) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << failing << ", leaving " << left);
            StereoState fresh;
            CurrentStereoState = &fresh;
            Rec_Reset();
            RefusalLeaves leaves(left);
            Rec_SetResult(failing, static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
            RefreshStereoParamTexture(device);
            EXPECT_EQ(Calls("UpdateSurface"), 0);
            EXPECT_EQ(Calls("UnlockRect"), 0);
            EXPECT_TRUE(fresh.ForceUpdate);
            EXPECT_EQ(Rec_LiveObjects(), liveObjects);

            Rec_ClearResult(failing);
            RefreshStereoParamTexture(device);
            EXPECT_EQ(Calls("UpdateSurface"), 1);
            EXPECT_FALSE(fresh.ForceUpdate);
            ExpectTexel0(MinusS, Four, One);
        }
    }
}

// A texture that gives no level surface, failing (whatever the refused call left in its
// pointer) or not, or no texture at all: the update stops without touching a null pointer, the
// staging surface still goes, and a texture that gave no level is written at the next refresh.
TEST_F(StereoTextureTest, NoLevelSurfaceStopsTheUpdate) {
    DriverActiveWithExample();
    for (uint32_t answer : {static_cast<uint32_t>(D3DERR_INVALIDCALL), 0u}) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << answer << ", leaving " << left);
            StereoState fresh;
            CurrentStereoState = &fresh;
            Rec_Reset();
            RefusalLeaves leaves(left);
            Rec_SetResult("GetSurfaceLevel", answer);
            RefreshStereoParamTexture(device);
            EXPECT_EQ(Calls("GetSurfaceLevel"), 1);
            EXPECT_EQ(Calls("UpdateSurface"), 0);
            EXPECT_EQ(Rec_LiveObjects(), liveObjects);
            EXPECT_TRUE(fresh.ForceUpdate) << "the texture is written at the next refresh";
            Rec_ClearResult("GetSurfaceLevel");
            RefreshStereoParamTexture(device);
            EXPECT_EQ(Calls("UpdateSurface"), 1);
            EXPECT_FALSE(fresh.ForceUpdate);
        }
    }
    StereoParamTexture->Release();
    StereoParamTexture = nullptr;
    StereoState fresh;
    CurrentStereoState = &fresh;
    RefreshStereoParamTexture(device);
    EXPECT_EQ(Rec_LiveObjects(), liveObjects - 2) << "texture and level gone, no staging surface left";
}
