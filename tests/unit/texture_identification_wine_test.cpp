// Texture identification and the texture wrapper on Wine's own d3d9: the CRC of textures of
// every pool the real runtime makes, counts and answers as the real runtime gives them, and an
// unwrapped texture's entries going with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "render/texture_identification.h"
#include "render/texture_lifetime_watch.h"
#include "texture_fixture.h"
#include "wine_device.h"

namespace {
// These tests run texture identification and the texture wrapper on a real device and compare the
// results with values worked out independently. The fixture opens a device for each test and wraps
// real textures. A test then writes known bytes or clears known rectangles, has the CRC computed,
// and checks it against a reference over the same bytes. The stage tables, sampler pointers and
// flags are globals shared by the tests, so they are reset before the device opens and again
// before it closes. Reference counts are checked throughout, because a leaked or missing reference
// changes when a texture dies.
ULONG Count(IUnknown* object) {
    // COM has no call that reads a count, so a reference is taken and given back: at a count of 2,
    // AddRef makes 3 and Release returns 2. Taking it first keeps the object from reaching zero
    // here.
    object->AddRef();
    return object->Release();
}

// A texture whose level 0 is a given surface, so that a multisampled render target (which
// Direct3D 9 textures cannot be made as) can stand as a texture's level. Only what the
// identification calls does anything.
class SurfaceLevelTexture final : public IDirect3DTexture9 {
public:
    // The level gets a reference of its own, given back in the last Release, so the caller keeps
    // and must still release the one it holds.
    explicit SurfaceLevelTexture(IDirect3DSurface9* level) : level_(level) { level_->AddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is copied to a local because refs_ is gone once the object has deleted
        // itself, and the value is still to be returned.
        ULONG left = --refs_;
        if (left == 0) {
            level_->Release();
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, const void*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, void*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreePrivateData(REFGUID) override { return E_NOTIMPL; }
    DWORD STDMETHODCALLTYPE SetPriority(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetPriority() override { return 0; }
    void STDMETHODCALLTYPE PreLoad() override {}
    D3DRESOURCETYPE STDMETHODCALLTYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD STDMETHODCALLTYPE SetLOD(DWORD) override { return 0; }
    DWORD STDMETHODCALLTYPE GetLOD() override { return 0; }
    DWORD STDMETHODCALLTYPE GetLevelCount() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetAutoGenFilterType(D3DTEXTUREFILTERTYPE) override { return E_NOTIMPL; }
    D3DTEXTUREFILTERTYPE STDMETHODCALLTYPE GetAutoGenFilterType() override { return D3DTEXF_NONE; }
    void STDMETHODCALLTYPE GenerateMipSubLevels() override {}
    HRESULT STDMETHODCALLTYPE GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override {
        // The description is the surface's own, so a caller sees its real multisample type and
        // pool.
        return level == 0 ? level_->GetDesc(desc) : D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override {
        if (level != 0 || !surface) return D3DERR_INVALIDCALL;
        // This reference belongs to the caller. Without it, the caller's Release would use up the
        // one this object holds.
        level_->AddRef();
        *surface = level_;
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE LockRect(UINT, D3DLOCKED_RECT*, const RECT*, DWORD) override {
        // Locking is refused, so the contents can be reached only through GetSurfaceLevel.
        return D3DERR_INVALIDCALL;
    }
    HRESULT STDMETHODCALLTYPE UnlockRect(UINT) override { return D3DERR_INVALIDCALL; }
    HRESULT STDMETHODCALLTYPE AddDirtyRect(const RECT*) override { return E_NOTIMPL; }

private:
    // Being private, the destructor rules out stack objects and outside deletes; only Release ends
    // the object.
    ~SurfaceLevelTexture() = default;
    IDirect3DSurface9* level_;
    // The count starts at 1 for the creator, as with a texture from CreateTexture, so the object
    // can be handed to a wrapper in the same way.
    ULONG refs_ = 1;
};

struct WineTextures : ::testing::Test {
    WineDevice wine;
    IDirect3DDevice9* device = nullptr;

    void SetUp() override {
        ResetTextureGlobals();
        // A failed assertion here skips the test body, but TearDown still runs; Close copes with
        // that because it tests each pointer and nulls it afterwards.
        ASSERT_TRUE(wine.Open("WineTextures")) << "no display or no device";
        // This is a borrowed pointer without a reference of its own; it must not be used after
        // wine.Close().
        device = wine.device;
    }
    void TearDown() override {
        ResetTextureGlobals();
        wine.Close();
    }

    bool Supports(D3DFORMAT format, DWORD usage = 0) {
        return SUCCEEDED(wine.factory->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, usage,
                                                         D3DRTYPE_TEXTURE, format));
    }
    F_IDirect3DTexture9* NewWrapper(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        IDirect3DTexture9* real = nullptr;
        if (FAILED(device->CreateTexture(width, height, 1, usage, format, pool, &real, nullptr)) || !real)
            return nullptr;
        // The creation reference passes to the wrapper and is not released here. That is why a
        // test's single wrapper->Release() is expected to return 0.
        return MakeTextureWrapper(real, device, width, height, format, pool);
    }
};

// Colour rectangles in a 64x32 A8R8G8B8 image, and the bytes that image has.
struct ColourRect {
    D3DRECT rect;
    D3DCOLOR colour;
};
// Order matters, since later rectangles overwrite earlier ones. The second and third overlap at x
// 33 to 39, y 10 to 19, so pixel (35, 12) ends as 0x01FF0080. ClearPattern and PatternBytes must
// both walk the array from the front to agree.
const ColourRect Pattern[] = {
    {{0, 0, 64, 32}, 0xFF102030},
    {{8, 4, 40, 20}, 0x80C0E0F0},
    {{33, 10, 64, 31}, 0x01FF0080},
};

std::vector<uint8_t> PatternBytes() {
    std::vector<uint8_t> image(64 * 32 * 4);
    for (const ColourRect& r : Pattern) {
        // The right and bottom edges are exclusive, as they are for Clear: the second rectangle
        // covers x 8 to 39 and y 4 to 19.
        for (LONG y = r.rect.y1; y < r.rect.y2; ++y) {
            for (LONG x = r.rect.x1; x < r.rect.x2; ++x) {
                // Rows are packed without padding, 256 bytes each. Pixel (8, 4) starts at (4 * 64
                // + 8) * 4 = 1056 and holds F0 E0 C0 80.
                uint8_t* pixel = &image[(y * 64 + x) * 4];
                pixel[0] = r.colour & 0xFF;  // B, G, R, A in memory
                pixel[1] = (r.colour >> 8) & 0xFF;
                pixel[2] = (r.colour >> 16) & 0xFF;
                pixel[3] = r.colour >> 24;
            }
        }
    }
    return image;
}

// Draws the pattern into surface with Clear, surface bound as render target 0 for the while.
void ClearPattern(IDirect3DDevice9* device, IDirect3DSurface9* surface) {
    IDirect3DSurface9* previous = nullptr;
    // GetRenderTarget adds a reference to the surface it returns, hence the release at the end.
    device->GetRenderTarget(0, &previous);
    // Binding a target also sets the viewport to its full size. Clear is clipped to the viewport,
    // so this is what lets the rectangles reach the whole surface.
    device->SetRenderTarget(0, surface);
    for (const ColourRect& r : Pattern) device->Clear(1, &r.rect, D3DCLEAR_TARGET, r.colour, 1.0f, 0);
    // Putting the old target back ends the device's hold on surface, which would otherwise upset
    // the counts the callers check.
    device->SetRenderTarget(0, previous);
    if (previous) previous->Release();
}
}  // namespace

TEST_F(WineTextures, LockableTexturesAreIdentifiedByTheirLevel0Bytes) {
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        D3DPOOL pool;
        // Size of level 0 without row padding. 7x5 in R5G6B5 is 7 * 5 * 2 = 70; DXT1 takes 8 bytes
        // per 4x4 block, so 256x256 is 64 * 64 * 8 = 32768; DXT5 takes 16, so 64x64 is 16 * 16 *
        // 16 = 4096.
        size_t bytes;
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 64, 32, D3DPOOL_MANAGED, 8192},
        {D3DFMT_A8R8G8B8, 5, 3, D3DPOOL_MANAGED, 60},
        {D3DFMT_A8R8G8B8, 64, 32, D3DPOOL_SYSTEMMEM, 8192},
        {D3DFMT_R5G6B5, 7, 5, D3DPOOL_SYSTEMMEM, 70},
        {D3DFMT_DXT1, 256, 256, D3DPOOL_MANAGED, 32768},
        {D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 4096},
        // (Wine makes no DXT texture smaller than a block: the 1x1 case is the stand-in's.)
    };
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height << " pool "
                                        << c.pool);
        if (!Supports(c.format)) {
            std::printf("format %d not offered: case skipped\n", static_cast<int>(c.format));
            continue;
        }
        F_IDirect3DTexture9* wrapper = NewWrapper(c.width, c.height, 0, c.format, c.pool);
        ASSERT_NE(wrapper, nullptr);
        bool blocks = c.format == D3DFMT_DXT1 || c.format == D3DFMT_DXT5;
        // A block format stores one row of memory for four rows of pixels, rounded up, so a height
        // of 256 gives 64 rows. The seed changes with each case, so a CRC left over from the case
        // before would not match.
        std::vector<uint8_t> written = FillLevel0(wrapper->Inner, blocks ? (c.height + 3) / 4 : c.height, ++seed);
        ASSERT_FALSE(written.empty());
        CalcTexCRC(wrapper);
        EXPECT_EQ(wrapper->Crc, ExpectedCrc(written, c.bytes));
        // Zero shows that CalcTexCRC gave back whatever references it took on the texture.
        EXPECT_EQ(wrapper->Release(), 0u);
    }
}

TEST_F(WineTextures, DefaultPoolRenderTargetsAreReadThroughSystemMemory) {
    // The temporary vector lives until the end of this full expression, so the pointer stays valid
    // during the call.
    const uint32_t expected = ReferenceCrc32(PatternBytes().data(), 64 * 32 * 4);
    F_IDirect3DTexture9* target = NewWrapper(64, 32, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(target, nullptr);
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(target->Inner->GetSurfaceLevel(0, &level), D3D_OK);
    ClearPattern(device, level);
    // The level must be released before the final count is checked, since a level surface that is
    // still held keeps its texture alive.
    level->Release();
    CalcTexCRC(target);
    EXPECT_EQ(target->Crc, expected);
    EXPECT_EQ(target->Release(), 0u);

    // Dynamic textures of the default pool are no render targets: they are not read (Wine
    // would copy them, where the usual runtime refuses).
    F_IDirect3DTexture9* dynamic = NewWrapper(64, 32, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    ASSERT_NE(dynamic, nullptr);
    FillLevel0(dynamic->Inner, 32, 5);
    CalcTexCRC(dynamic);
    // This differs from the 0 a new wrapper starts with, so it shows that CalcTexCRC ran and
    // settled on a value without using the pixels written above.
    EXPECT_EQ(dynamic->Crc, 0xFFFFFFFFu);
    EXPECT_EQ(dynamic->Release(), 0u);
}

TEST_F(WineTextures, AMultisampledLevelIsResolvedFirst) {
    D3DMULTISAMPLE_TYPE samples = D3DMULTISAMPLE_NONE;
    // Four samples are tried first and two only as a fallback; if neither is offered, samples
    // stays NONE and the test is skipped before anything is created.
    for (D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_2_SAMPLES}) {
        if (SUCCEEDED(wine.factory->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8,
                                                               TRUE, type, nullptr))) {
            samples = type;
            break;
        }
    }
    if (samples == D3DMULTISAMPLE_NONE) GTEST_SKIP() << "Wine offers no multisampling here";
    IDirect3DSurface9* multisampled = nullptr;
    ASSERT_EQ(device->CreateRenderTarget(64, 32, D3DFMT_A8R8G8B8, samples, 0, FALSE, &multisampled, nullptr), D3D_OK);
    ClearPattern(device, multisampled);
    // Taken before SurfaceLevelTexture adds its own reference, so the count must return to exactly
    // this number once the wrapper and its texture are gone.
    const ULONG count = Count(multisampled);
    // There is no delete for this object: its first reference goes to the wrapper, whose last
    // Release destroys it.
    auto* texture = new SurfaceLevelTexture(multisampled);
    F_IDirect3DTexture9* wrapper = MakeTextureWrapper(texture, device, 64, 32, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    CalcTexCRC(wrapper);
    // The rectangles end on whole pixels, so the samples within a pixel are equal and resolving
    // them leaves the colours exact. The plain pattern bytes are therefore the right reference.
    EXPECT_EQ(wrapper->Crc, ReferenceCrc32(PatternBytes().data(), 64 * 32 * 4));
    EXPECT_EQ(wrapper->Release(), 0u);
    EXPECT_EQ(Count(multisampled), count) << "the level is released as often as it was taken";
    multisampled->Release();
}

TEST_F(WineTextures, TheGameSeesTheRealCountsAnswersAndDevice) {
    F_IDirect3DTexture9* wrapper = NewWrapper(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(wrapper, nullptr);
    IDirect3DTexture9* real = wrapper->Inner;
    const ULONG added = wrapper->AddRef();
    // The wrapper's answer is compared with the real texture's count, so a separate count kept in
    // the wrapper would show up as soon as the two differed.
    EXPECT_EQ(added, Count(real));
    const ULONG left = wrapper->Release();
    EXPECT_EQ(left, Count(real));
    EXPECT_EQ(left, added - 1);
    for (const IID* iid : {&IID_IDirect3DTexture9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DResource9, &IID_IUnknown}) {
        const ULONG count = Count(real);
        void* answer = nullptr;
        EXPECT_EQ(wrapper->QueryInterface(*iid, &answer), S_OK);
        EXPECT_EQ(answer, static_cast<IDirect3DTexture9*>(wrapper));
        EXPECT_EQ(Count(real), count + 1);
        // The reference that QueryInterface added is given back through the wrapper, which brings
        // the real count to where this round began.
        EXPECT_EQ(wrapper->Release(), count);
    }
    void* answer = nullptr;
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3DSurface9, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);

    const ULONG deviceCount = Count(device);
    IDirect3DDevice9* got = nullptr;
    EXPECT_EQ(wrapper->GetDevice(&got), D3D_OK);
    EXPECT_EQ(got, device);
    EXPECT_EQ(Count(device), deviceCount + 1);
    got->Release();
    EXPECT_EQ(wrapper->Release(), 0u);
}

// The real device receives the real textures, and reports them bound; the scene start empties
// the tables.
TEST_F(WineTextures, TheRealDeviceGetsRealTextures) {
    F_IDirect3DTexture9* wrapper = NewWrapper(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(SetTextureRecordingStage(device, 0, wrapper), D3D_OK);
    EXPECT_EQ(WrappedStageTextures[0], wrapper);
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
    // The recording call was given the wrapper, yet the device reports the inner texture, so the
    // wrapper was exchanged for it before binding.
    EXPECT_EQ(bound, static_cast<IDirect3DBaseTexture9*>(wrapper->Inner));
    if (bound) bound->Release();
    EXPECT_EQ(BeginSceneClearingStages(device), D3D_OK);
    EXPECT_EQ(WrappedStageTextures[0], nullptr);
    device->EndScene();
    // Unbound directly on the device, so that no binding holds the texture when the wrapper's last
    // release is checked.
    device->SetTexture(0, nullptr);
    EXPECT_EQ(wrapper->Release(), 0u);

    // A compressed upload: the real UpdateTexture works on the real textures, and the
    // destination is named like its source.
    if (!Supports(D3DFMT_DXT5)) GTEST_SKIP() << "no DXT5";
    // With this flag set, the update itself has to compute the source's CRC; the test makes no
    // CalcTexCRC call for either texture.
    CalcTexCRCatUpdate = true;
    F_IDirect3DTexture9* source = NewWrapper(64, 64, 0, D3DFMT_DXT5, D3DPOOL_SYSTEMMEM);
    F_IDirect3DTexture9* destination = NewWrapper(64, 64, 0, D3DFMT_DXT5, D3DPOOL_DEFAULT);
    ASSERT_TRUE(source && destination);
    // 64 rows of pixels are 16 rows of DXT5 blocks, each 16 blocks of 16 bytes, which gives the
    // 4096 bytes checked below.
    std::vector<uint8_t> written = FillLevel0(source->Inner, 16, 9);
    EXPECT_EQ(UpdateTexturePassingCrc(device, source, destination), D3D_OK);
    EXPECT_EQ(source->Crc, ExpectedCrc(written, 4096));
    EXPECT_EQ(destination->Crc, source->Crc);
    source->Release();
    destination->Release();
}

// A texture without a wrapper keeps its count when recorded, and its entry goes when the
// runtime destroys it (Wine keeps a bound texture alive until it is unbound).
TEST_F(WineTextures, AnUnwrappedEntryGoesWithItsTexture) {
    IDirect3DTexture9* target = nullptr;
    IDirect3DTexture9* control = nullptr;
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                    nullptr),
              D3D_OK);
    ASSERT_EQ(device->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &control,
                                    nullptr),
              D3D_OK);
    // What binding alone does to a count on this runtime.
    const ULONG controlBefore = Count(control);
    device->SetTexture(2, control);
    const ULONG controlAfter = Count(control);
    device->SetTexture(2, nullptr);

    const ULONG before = Count(target);
    EXPECT_EQ(SetTextureRecordingStage(device, 1, target), D3D_OK);
    EXPECT_EQ(SetTextureRecordingStage(device, 3, target), D3D_OK);
    // Differences are compared, so a change that binding itself makes to the count is not mistaken
    // for a reference kept by the recording.
    EXPECT_EQ(Count(target) - before, controlAfter - controlBefore);
    EXPECT_EQ(UnwrappedStageTextures[1], target);
    EXPECT_EQ(UnwrappedStageTextures[3], target);
    DWORD size = 0;
    // A null buffer asks only for the size. The answer, one interface pointer, shows that
    // recording attached a watch to the texture as private data.
    EXPECT_EQ(target->GetPrivateData(TextureLifetimeWatchGuid, nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof(IUnknown*));
    Sampler1Texture = target;

    // This drops the test's own reference while stages 1 and 3 still have the texture bound, so
    // the entries are checked only after both are unbound.
    target->Release();
    // The device is called directly, not through SetTextureRecordingStage, so the table entries
    // can be emptied only by the texture's destruction.
    device->SetTexture(1, nullptr);
    device->SetTexture(3, nullptr);
    EXPECT_EQ(UnwrappedStageTextures[1], nullptr);
    EXPECT_EQ(UnwrappedStageTextures[3], nullptr);
    EXPECT_EQ(Sampler1Texture, nullptr);
    control->Release();
}
