// The stereo parameter texture on Wine's real d3d9 (under the test display), with the stand-in
// driver reporting the example values.
#include <windows.h>

#include <cstdio>

#include "nvapi_standin.h"
#include "stereo_fixture.h"
#include "wine_runtime.h"

namespace {
constexpr uint32_t MinusS = 0xBCF5C28Fu, PlusS = 0x3CF5C28Fu;  // -+ nearest float to 0.03
constexpr uint32_t Four = 0x40800000u, One = 0x3F800000u, MinusOne = 0xBF800000u;

// Builds a real window, device and stereo parameter texture for each test, with only the driver's
// answers simulated. The texture and the current state pointer are globals, so TearDown must put
// both back to null.
struct WineStereoTextureTest : ::testing::Test {
    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    StereoState state;

    void SetUp() override {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "StereoTextureTest";
        // The result is not checked: when both tests run in one process the class already exists
        // the second time, and CreateWindowExA finds it by name.
        RegisterClassA(&wc);
        window = CreateWindowExA(0, wc.lpszClassName, "stereo", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                 nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window, nullptr) << "no display";

        d3d = CreateWineFactory();
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = {};
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = window;
        ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &pp, &device),
                  D3D_OK);
        // Made as the device creation makes it.
        ASSERT_EQ(device->CreateTexture(StereoParamTextureWidth, StereoParamTextureHeight, 1, 0, StereoParamFormat,
                                        D3DPOOL_DEFAULT, &StereoParamTexture, nullptr),
                  D3D_OK);

        // The reset comes first so that the initialisation and the example values below are what
        // the test sees.
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        Nv_SetActive(1);
        Nv_SetEyeSeparation(0.06f);
        Nv_SetSeparation(50.0f);
        Nv_SetConvergence(4.0f);
        // The state is a new fixture member, so the first refresh counts as a change and writes
        // the texture.
        CurrentStereoState = &state;
    }

    // GoogleTest runs this even when an assertion stopped SetUp halfway, hence the null checks.
    // Objects go in reverse order of creation: texture, device, factory, window.
    void TearDown() override {
        CurrentStereoState = nullptr;
        if (StereoParamTexture) StereoParamTexture->Release();
        StereoParamTexture = nullptr;
        if (device) device->Release();
        if (d3d) d3d->Release();
        if (window) DestroyWindow(window);
        Nv_Reset();
    }

    // A default-pool texture cannot be locked: copy its level 0 into a render target and read
    // that back through system memory.
    void ReadTexel0(uint32_t texel[4]) {
        IDirect3DSurface9 *level = nullptr, *target = nullptr, *readback = nullptr;
        ASSERT_EQ(StereoParamTexture->GetSurfaceLevel(0, &level), D3D_OK);
        // GetRenderTargetData needs a target and a system memory surface of the same size and
        // format, so both are made 8 x 1 in StereoParamFormat.
        ASSERT_EQ(device->CreateRenderTarget(8, 1, StereoParamFormat, D3DMULTISAMPLE_NONE, 0, FALSE, &target, nullptr),
                  D3D_OK);
        ASSERT_EQ(device->CreateOffscreenPlainSurface(8, 1, StereoParamFormat, D3DPOOL_SYSTEMMEM, &readback, nullptr),
                  D3D_OK);
        // Point filtering blends no neighbouring texels, so the float bits can be compared
        // exactly.
        EXPECT_EQ(device->StretchRect(level, nullptr, target, nullptr, D3DTEXF_POINT), D3D_OK);
        EXPECT_EQ(device->GetRenderTargetData(target, readback), D3D_OK);
        D3DLOCKED_RECT locked = {};
        ASSERT_EQ(readback->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        // One texel is four 32-bit floats, 16 bytes.
        std::memcpy(texel, locked.pBits, 16);
        readback->UnlockRect();
        readback->Release();
        target->Release();
        level->Release();
    }
};
}  // namespace

TEST_F(WineStereoTextureTest, StagingSurfaceLayoutOnTheRealRuntime) {
    IDirect3DSurface9* staging = CreateStereoParamSurface(device, 0.06f, 50.0f, 4.0f);
    ASSERT_NE(staging, nullptr);
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(staging->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    const auto* bytes = static_cast<const uint8_t*>(locked.pBits);
    // The surface is 16 texels wide at 16 bytes each, so a row takes 0x100 bytes. Offset 0x080 is
    // texel 8, where the right half of row 0 begins with the positive offset, and 0x100 is the
    // start of row 1, which holds the header.
    EXPECT_EQ(WordAt(bytes, 0x000), MinusS);
    EXPECT_EQ(WordAt(bytes, 0x004), Four);
    EXPECT_EQ(WordAt(bytes, 0x008), One);
    EXPECT_EQ(WordAt(bytes, 0x080), PlusS);
    EXPECT_EQ(WordAt(bytes, 0x084), Four);
    EXPECT_EQ(WordAt(bytes, 0x088), MinusOne);
    const uint8_t header[20] = {0x4E, 0x56, 0x33, 0x44, 0x10, 0x00, 0x00, 0x00, 0x02, 0x00,
                                0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes + 0x100, header, sizeof header), 0);
    staging->UnlockRect();
    // A count of 0 shows that the caller held the only reference.
    EXPECT_EQ(staging->Release(), 0u);
}

// Without a stereo driver of its own Wine shows the left eye's values in texel 0.
TEST_F(WineStereoTextureTest, RefreshWritesTexelZero) {
    RefreshStereoParamTexture(device);
    // ForceUpdate is cleared once the texture has been written; a failed write would leave it set
    // for the next refresh.
    EXPECT_FALSE(state.ForceUpdate);
    uint32_t texel[4];
    ReadTexel0(texel);
    // Only three words are compared, because the fourth component is not written by
    // CreateStereoParamSurface.
    EXPECT_EQ(texel[0], MinusS);
    EXPECT_EQ(texel[1], Four);
    EXPECT_EQ(texel[2], One);

    Nv_SetActive(0);
    RefreshStereoParamTexture(device);
    ReadTexel0(texel);
    // The left eye takes the negated offset, and negating 0 gives -0.0, whose only set bit is the
    // sign. Comparing as floats would not tell it from 0.0.
    EXPECT_EQ(texel[0], 0x80000000u);
    EXPECT_EQ(texel[1], 0u);
    EXPECT_EQ(texel[2], One);
}
