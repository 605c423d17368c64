// Texture identification over the recording stand-in: the CRC of the level-0 bytes, when it is
// computed, the stage tables, and the device wrappers' texture slots.
#include "render/texture_identification.h"

#include <gtest/gtest.h>

#include <new>

#include "allocation_counter.h"
#include "device_fixture.h"
#include "refusal_leftovers.h"
#include "render/texture_lifetime_watch.h"
#include "texture_fixture.h"

namespace {
ULONG Count(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

bool IsBlockFormat(D3DFORMAT format) {
    return format == D3DFMT_DXT1 || format == D3DFMT_DXT2 || format == D3DFMT_DXT3 || format == D3DFMT_DXT4 ||
           format == D3DFMT_DXT5;
}

size_t LockRows(UINT height, D3DFORMAT format) { return IsBlockFormat(format) ? (height + 3) / 4 : height; }

// How many calls named name were made on self since call index start.
size_t CallsOnSince(const char* name, const void* self, int start) {
    size_t calls = 0;
    for (const LoggedCall& call : CallsNamed(name, start)) calls += call.self == self;
    return calls;
}

class TextureIdentification : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        ResetTextureGlobals();
        liveAtStart = Rec_LiveObjects();
    }
    void TearDown() override {
        ResetTextureGlobals();
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart) << "a test left stand-in objects alive";
        DeviceTest::TearDown();
    }

    IDirect3DTexture9* NewReal(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(realDevice->CreateTexture(width, height, 1, usage, format, pool, &texture, nullptr), D3D_OK);
        return texture;
    }
    F_IDirect3DTexture9* NewWrapper(UINT width, UINT height, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
        return MakeTextureWrapper(NewReal(width, height, usage, format, pool), realDevice, width, height, format, pool);
    }
    // A texture made through the device wrapper: a wrapper for ordinary usage.
    IDirect3DTexture9* Create(IDirect3DDevice9* through, UINT width, UINT height, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(through->CreateTexture(width, height, 1, usage, format, pool, &texture, nullptr), D3D_OK);
        return texture;
    }
    // Fills level 0 of a wrapper's real texture with a pattern; returns what was written.
    std::vector<uint8_t> Fill(F_IDirect3DTexture9* wrapper, uint32_t seed) {
        return FillLevel0(wrapper->Inner, LockRows(wrapper->Height, wrapper->Format), seed);
    }

    int liveAtStart = 0;
};

struct ScriptedCase {
    const char* method;
    const char* why;
};
}  // namespace

TEST(FormatBitsPerPixel, EveryFormatOfTheTable) {
    struct Case { D3DFORMAT format; uint32_t bits; };
    const Case cases[] = {
        {D3DFMT_A1, 1},
        {D3DFMT_R3G3B2, 8}, {D3DFMT_A8, 8}, {D3DFMT_A8P8, 8}, {D3DFMT_P8, 8}, {D3DFMT_L8, 8}, {D3DFMT_A4L4, 8},
        {D3DFMT_S8_LOCKABLE, 8}, {D3DFMT_DXT2, 8}, {D3DFMT_DXT3, 8}, {D3DFMT_DXT4, 8}, {D3DFMT_DXT5, 8},
        {D3DFMT_R5G6B5, 16}, {D3DFMT_X1R5G5B5, 16}, {D3DFMT_A1R5G5B5, 16}, {D3DFMT_A4R4G4B4, 16},
        {D3DFMT_A8R3G3B2, 16}, {D3DFMT_X4R4G4B4, 16}, {D3DFMT_A8L8, 16}, {D3DFMT_V8U8, 16}, {D3DFMT_L6V5U5, 16},
        {D3DFMT_D16_LOCKABLE, 16}, {D3DFMT_D15S1, 16}, {D3DFMT_D16, 16}, {D3DFMT_L16, 16}, {D3DFMT_INDEX16, 16},
        {D3DFMT_R16F, 16}, {D3DFMT_CxV8U8, 16}, {D3DFMT_YUY2, 16}, {D3DFMT_UYVY, 16}, {D3DFMT_R8G8_B8G8, 16},
        {D3DFMT_G8R8_G8B8, 16},
        {D3DFMT_R8G8B8, 24},
        {D3DFMT_A8R8G8B8, 32}, {D3DFMT_X8R8G8B8, 32}, {D3DFMT_A2B10G10R10, 32}, {D3DFMT_A8B8G8R8, 32},
        {D3DFMT_X8B8G8R8, 32}, {D3DFMT_G16R16, 32}, {D3DFMT_A2R10G10B10, 32}, {D3DFMT_X8L8V8U8, 32},
        {D3DFMT_Q8W8V8U8, 32}, {D3DFMT_V16U16, 32}, {D3DFMT_A2W10V10U10, 32}, {D3DFMT_D32, 32}, {D3DFMT_D24S8, 32},
        {D3DFMT_D24X8, 32}, {D3DFMT_D24X4S4, 32}, {D3DFMT_D32F_LOCKABLE, 32}, {D3DFMT_D24FS8, 32},
        {D3DFMT_D32_LOCKABLE, 32}, {D3DFMT_INDEX32, 32}, {D3DFMT_G16R16F, 32}, {D3DFMT_R32F, 32},
        {D3DFMT_A16B16G16R16, 64}, {D3DFMT_Q16W16V16U16, 64}, {D3DFMT_A16B16G16R16F, 64}, {D3DFMT_G32R32F, 64},
        {D3DFMT_A32B32G32R32F, 128},
        // Everything else counts 4 bits.
        {D3DFMT_DXT1, 4}, {D3DFMT_UNKNOWN, 4}, {D3DFMT_MULTI2_ARGB8, 4}, {D3DFMT_VERTEXDATA, 4},
        {static_cast<D3DFORMAT>(MAKEFOURCC('A', 'T', 'I', '2')), 4}, {static_cast<D3DFORMAT>(-1), 4},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatBitsPerPixel(c.format), c.bits) << "format " << c.format;
}

// The CRC covers width x height x bits / 8 bytes from the start of the locked data, the bytes
// between rows included, and never more than the lock covers.
TEST_F(TextureIdentification, CrcCoversTheLevel0BytesAsLocked) {
    struct Case {
        D3DFORMAT format;
        UINT width, height;
        D3DPOOL pool;
        UINT padding;  // bytes past each row in the stand-in's pitch
        size_t bytes;  // how many bytes the CRC covers
    };
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 256, 256, D3DPOOL_MANAGED, 0, 262144},
        {D3DFMT_DXT1, 256, 256, D3DPOOL_MANAGED, 0, 32768},
        {D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 0, 4096},
        {D3DFMT_DXT1, 6, 6, D3DPOOL_SCRATCH, 0, 18},
        // Pitch 32 for rows of 20 bytes: the first 60 bytes, two rows and a half with their gaps.
        {D3DFMT_A8R8G8B8, 5, 3, D3DPOOL_MANAGED, 12, 60},
        // 8 bits a pixel in the stand-in's 4 bytes a pixel: the first quarter of the memory.
        {D3DFMT_L8, 16, 4, D3DPOOL_SYSTEMMEM, 0, 64},
        // 64 bits a pixel where the lock covers 4 bytes a pixel: only what the lock covers.
        {D3DFMT_A16B16G16R16, 8, 8, D3DPOOL_MANAGED, 0, 256},
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " " << c.width << "x" << c.height);
        Rec_SetRowPadding(c.padding);
        F_IDirect3DTexture9* wrapper = NewWrapper(c.width, c.height, 0, c.format, c.pool);
        Rec_SetRowPadding(0);
        std::vector<uint8_t> written = Fill(wrapper, ++seed);
        ASSERT_FALSE(written.empty());
        int start = Rec_CallCount();
        CalcTexCRC(wrapper);
        EXPECT_EQ(wrapper->Crc, ExpectedCrc(written, c.bytes));
        // Level 0 locked whole, for reading only, and unlocked.
        std::vector<LoggedCall> locks = CallsNamed("LockRect", start);
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(locks[0].self, wrapper->Inner);
        EXPECT_EQ(locks[0].args[0], 0u);
        EXPECT_EQ(locks[0].args[2], 0u) << "no rectangle";
        EXPECT_EQ(locks[0].args[3], static_cast<uint32_t>(D3DLOCK_READONLY));
        EXPECT_EQ(CallsOnSince("UnlockRect", wrapper->Inner, start), 1u);
        wrapper->Release();
    }
}

TEST_F(TextureIdentification, OneByOneDxt1HasNoBytesAndACrcOfZero) {
    F_IDirect3DTexture9* wrapper = NewWrapper(1, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED);
    Fill(wrapper, 7);
    wrapper->Crc = 0x1234u;
    CalcTexCRC(wrapper);
    EXPECT_EQ(wrapper->Crc, 0u);  // reads as not computed
    wrapper->Release();
}

// A texture whose level 0 cannot be locked is read through its level surface.
TEST_F(TextureIdentification, ALevelThatCannotBeLockedIsReadThroughItsSurface) {
    F_IDirect3DTexture9* wrapper = NewWrapper(16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    std::vector<uint8_t> written = Fill(wrapper, 3);
    static int locks;
    locks = 0;
    Rec_SetResult("LockRect", static_cast<uint32_t>(D3DERR_INVALIDCALL));
    // Only the first lock (the texture's) fails.
    Rec_SetCallHook([](const char* name) {
        if (std::strcmp(name, "LockRect") == 0 && ++locks == 2) Rec_ClearResult("LockRect");
    });
    int start = Rec_CallCount();
    CalcTexCRC(wrapper);
    Rec_SetCallHook(nullptr);
    EXPECT_EQ(wrapper->Crc, ExpectedCrc(written, 16 * 16 * 4));
    std::vector<LoggedCall> lockCalls = CallsNamed("LockRect", start);
    ASSERT_EQ(lockCalls.size(), 2u);
    IDirect3DSurface9* level = Rec_TextureLevel(wrapper->Inner, 0);
    EXPECT_EQ(lockCalls[1].self, level);
    EXPECT_EQ(lockCalls[1].args[1], 0u) << "no rectangle";
    EXPECT_EQ(lockCalls[1].args[2], static_cast<uint32_t>(D3DLOCK_READONLY));
    EXPECT_EQ(CallsOnSince("UnlockRect", level, start), 1u);
    EXPECT_EQ(CallsOnSince("UnlockRect", wrapper->Inner, start), 0u) << "the failed lock is not undone";
    EXPECT_EQ(Count(level), 1u) << "the level surface is released";
    wrapper->Release();
}

// A default-pool render target is copied into system memory (resolved first when multisampled);
// a default-pool texture that is no render target cannot be read.
TEST_F(TextureIdentification, DefaultPoolLevelsAreCopiedIntoSystemMemory) {
    for (D3DMULTISAMPLE_TYPE multiSample : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES}) {
        SCOPED_TRACE(multiSample);
        F_IDirect3DTexture9* wrapper = NewWrapper(32, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        Rec_SetLevelMultiSample(wrapper->Inner, multiSample);
        std::vector<uint8_t> written = Fill(wrapper, 11);
        int start = Rec_CallCount();
        CalcTexCRC(wrapper);
        EXPECT_EQ(wrapper->Crc, ExpectedCrc(written, 32 * 16 * 4));

        IDirect3DSurface9* level = Rec_TextureLevel(wrapper->Inner, 0);
        std::vector<LoggedCall> copies = CallsNamed("CreateOffscreenPlainSurface", start);
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(copies[0].args, (std::vector<uint32_t>{32, 16, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                         copies[0].args[4], 0}));
        std::vector<LoggedCall> reads = CallsNamed("GetRenderTargetData", start);
        ASSERT_EQ(reads.size(), 1u);
        std::vector<LoggedCall> targets = CallsNamed("CreateRenderTarget", start);
        std::vector<LoggedCall> stretches = CallsNamed("StretchRect", start);
        if (multiSample == D3DMULTISAMPLE_NONE) {
            EXPECT_TRUE(targets.empty());
            EXPECT_EQ(reads[0].args[0], Word32(level));
        } else {
            ASSERT_EQ(targets.size(), 1u);
            // Width, height, format, no multisampling, quality 0, not lockable, no shared handle.
            EXPECT_EQ(targets[0].args, (std::vector<uint32_t>{32, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE,
                                                              targets[0].args[6], 0}));
            ASSERT_EQ(stretches.size(), 1u);
            EXPECT_EQ(stretches[0].args[0], Word32(level));
            EXPECT_EQ(stretches[0].args[1], 0u);
            EXPECT_EQ(stretches[0].args[3], 0u);
            EXPECT_EQ(stretches[0].args[4], static_cast<uint32_t>(D3DTEXF_NONE));
            EXPECT_EQ(reads[0].args[0], stretches[0].args[2]) << "the resolved copy is read";
        }
        wrapper->Release();
    }

    F_IDirect3DTexture9* dynamic = NewWrapper(32, 16, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    Fill(dynamic, 12);
    int start = Rec_CallCount();
    CalcTexCRC(dynamic);
    EXPECT_EQ(dynamic->Crc, 0xFFFFFFFFu);
    EXPECT_TRUE(CallsNamed("CreateOffscreenPlainSurface", start).empty()) << "no copy is tried";
    dynamic->Release();
}

// Any step that fails ends the computation with 0xFFFFFFFF, and whatever was obtained is
// released (the fixture checks that no stand-in object stays alive); what a refused step left
// in its pointer is never released.
TEST_F(TextureIdentification, AFailedStepLeavesUnreadableAndReleasesWhatItGot) {
    struct Case {
        D3DPOOL pool;
        D3DMULTISAMPLE_TYPE multiSample;
        const char* failing;
    };
    const Case cases[] = {
        {D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, "GetLevelDesc"},
        {D3DPOOL_MANAGED, D3DMULTISAMPLE_NONE, "LockRect"},  // the texture's and the surface's
        {D3DPOOL_SYSTEMMEM, D3DMULTISAMPLE_NONE, "LockRect"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, "GetSurfaceLevel"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, "CreateOffscreenPlainSurface"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, "GetRenderTargetData"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, "LockRect"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_2_SAMPLES, "CreateRenderTarget"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_2_SAMPLES, "StretchRect"},
        {D3DPOOL_DEFAULT, D3DMULTISAMPLE_2_SAMPLES, "GetRenderTargetData"},
    };
    for (const Case& c : cases) {
        for (void* left : RefusalLeftovers()) {
            SCOPED_TRACE(testing::Message() << "pool " << c.pool << " samples " << c.multiSample << " " << c.failing
                                            << ", leaving " << left);
            DWORD usage = c.pool == D3DPOOL_DEFAULT ? D3DUSAGE_RENDERTARGET : 0;
            F_IDirect3DTexture9* wrapper = NewWrapper(8, 8, usage, D3DFMT_A8R8G8B8, c.pool);
            Rec_SetLevelMultiSample(wrapper->Inner, c.multiSample);
            const int live = Rec_LiveObjects();
            RefusalLeaves leaves(left);
            Rec_SetResult(c.failing, static_cast<uint32_t>(D3DERR_INVALIDCALL));
            CalcTexCRC(wrapper);
            Rec_ClearResult(c.failing);
            EXPECT_EQ(wrapper->Crc, 0xFFFFFFFFu);
            EXPECT_EQ(Rec_LiveObjects(), live) << "each surface obtained is released once";
            EXPECT_EQ(Count(wrapper->Inner), 1u);
            wrapper->Release();
        }
    }
}

TEST_F(TextureIdentification, SetTextureRecordsStagesAndHandsTheRealDeviceRealTextures) {
    for (IDirect3DDevice9* through : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        void* real = through == device ? static_cast<void*>(realDevice) : realDeviceEx;
        auto* a = AsTextureWrapper(Create(through, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        auto* b = AsTextureWrapper(Create(through, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
        IDirect3DTexture9* target = Create(through, 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
        ASSERT_TRUE(a && b && target);
        ASSERT_EQ(AsTextureWrapper(target), nullptr);

        struct Step {
            DWORD stage;
            IDirect3DBaseTexture9* given;
            IDirect3DBaseTexture9* realGets;
        };
        const Step steps[] = {
            {2, a, a->Inner},
            {2, nullptr, nullptr},  // the stage keeps A
            {257, b, b->Inner},     // beyond the tables: forwarded only
            {2, target, target},    // the other table; A stays
            {15, b, b->Inner},
            {16, target, target},
        };
        int start = Rec_CallCount();
        Rec_SetResult("SetTexture", 0x7007u);
        for (const Step& s : steps) EXPECT_EQ(through->SetTexture(s.stage, s.given), 0x7007);
        Rec_ClearResult("SetTexture");
        std::vector<LoggedCall> calls = CallsNamed("SetTexture", start);
        ASSERT_EQ(calls.size(), std::size(steps));
        for (size_t i = 0; i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].self, real);
            EXPECT_EQ(calls[i].args, (std::vector<uint32_t>{steps[i].stage, Word32(steps[i].realGets)})) << i;
        }
        for (int stage = 0; stage < StageTextureCount; ++stage) {
            EXPECT_EQ(WrappedStageTextures[stage], stage == 2 ? a : stage == 15 ? b : nullptr) << stage;
            EXPECT_EQ(UnwrappedStageTextures[stage], stage == 2 ? target : nullptr) << stage;
        }

        // The scene start empties both tables and reaches the real device, its answer unchanged.
        Rec_SetResult("BeginScene", static_cast<uint32_t>(D3DERR_INVALIDCALL));
        start = Rec_CallCount();
        EXPECT_EQ(through->BeginScene(), D3DERR_INVALIDCALL);
        Rec_ClearResult("BeginScene");
        ASSERT_EQ(CallsNamed("BeginScene", start).size(), 1u);
        EXPECT_EQ(CallsNamed("BeginScene", start)[0].self, real);
        for (int stage = 0; stage < StageTextureCount; ++stage) {
            EXPECT_EQ(WrappedStageTextures[stage], nullptr);
            EXPECT_EQ(UnwrappedStageTextures[stage], nullptr);
        }
        a->Release();
        b->Release();
        target->Release();
    }
}

// An entry for a texture without a wrapper goes when the texture goes, as does a capture of it;
// the watch that sees to it is attached once and leaves the texture's count alone.
TEST_F(TextureIdentification, UnwrappedEntriesNeverOutliveTheirTexture) {
    IDirect3DTexture9* target = Create(device, 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DTexture9* other = Create(device, 8, 8, D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT);
    const ULONG count = Count(target);
    device->SetTexture(0, target);
    device->SetTexture(1, target);
    device->SetTexture(0, target);
    device->SetTexture(4, other);
    device->BeginScene();
    device->SetTexture(0, target);
    EXPECT_EQ(RecCallsOn("SetPrivateData", target), 1) << "one watch per texture";
    EXPECT_EQ(Count(target), count);
    device->SetTexture(1, target);
    Sampler2Texture = target;
    Sampler3Texture = other;

    EXPECT_EQ(target->Release(), 0u);
    EXPECT_EQ(UnwrappedStageTextures[0], nullptr);
    EXPECT_EQ(UnwrappedStageTextures[1], nullptr);
    EXPECT_EQ(Sampler2Texture, nullptr);
    EXPECT_EQ(UnwrappedStageTextures[4], nullptr) << "cleared by the scene start";
    EXPECT_EQ(Sampler3Texture, other);
    device->SetTexture(4, other);
    EXPECT_EQ(UnwrappedStageTextures[4], other);
    other->Release();
    EXPECT_EQ(UnwrappedStageTextures[4], nullptr);
    EXPECT_EQ(Sampler3Texture, nullptr);
}

// A texture that takes no watch is not recorded, and the watch that could not be attached
// clears nothing when it goes.
TEST_F(TextureIdentification, ATextureThatTakesNoWatchIsNotRecorded) {
    IDirect3DTexture9* target = Create(device, 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    IDirect3DTexture9* earlier = Create(device, 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    device->SetTexture(3, earlier);
    ASSERT_EQ(UnwrappedStageTextures[3], earlier);
    Sampler1Texture = target;
    Rec_SetResult("SetPrivateData", static_cast<uint32_t>(E_OUTOFMEMORY));
    int start = Rec_CallCount();
    device->SetTexture(3, target);
    Rec_ClearResult("SetPrivateData");
    EXPECT_EQ(UnwrappedStageTextures[3], nullptr);
    EXPECT_EQ(Sampler1Texture, target);
    ASSERT_EQ(CallsNamed("SetTexture", start).size(), 1u);
    EXPECT_EQ(CallsNamed("SetTexture", start)[0].args[1], Word32(target)) << "the binding still goes through";
    DWORD size = 0;
    EXPECT_EQ(target->GetPrivateData(TextureLifetimeWatchGuid, nullptr, &size), D3DERR_NOTFOUND);
    Sampler1Texture = nullptr;
    target->Release();
    earlier->Release();
}

// With bCalcTexCRCatStart set, a texture gets its CRC at the next creation of an ordinary
// texture or at the next scene start, whichever comes first.
TEST_F(TextureIdentification, CrcAtStart) {
    bCalcTexCRCatStart = true;
    auto* a = AsTextureWrapper(Create(device, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(PendingCrcTexture, a);
    std::vector<uint8_t> writtenA = Fill(a, 21);
    a->Crc = 0x5555u;  // overwritten by the step

    auto* b = AsTextureWrapper(Create(device, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Crc, ExpectedCrc(writtenA, 16 * 16 * 4));
    EXPECT_EQ(PendingCrcTexture, b);
    EXPECT_EQ(b->Crc, 0u);

    // Render-target and depth-stencil textures take no part.
    IDirect3DTexture9* target = Create(device, 16, 16, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    EXPECT_EQ(PendingCrcTexture, b);

    std::vector<uint8_t> writtenB = Fill(b, 22);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(b->Crc, ExpectedCrc(writtenB, 16 * 16 * 4));
    EXPECT_EQ(PendingCrcTexture, nullptr);
    EXPECT_EQ(device->BeginScene(), D3D_OK);

    // A pending texture released before its turn gets no CRC and is no longer pending.
    IDirect3DTexture9* c = Create(device, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_EQ(PendingCrcTexture, AsTextureWrapper(c));
    c->Release();
    EXPECT_EQ(PendingCrcTexture, nullptr);

    // Without the setting nothing becomes pending.
    bCalcTexCRCatStart = false;
    IDirect3DTexture9* d = Create(device, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    EXPECT_EQ(PendingCrcTexture, nullptr);
    EXPECT_EQ(AsTextureWrapper(d)->Crc, 0u);
    a->Release();
    b->Release();
    target->Release();
    d->Release();
}

// UpdateTexture hands the real textures on and passes the source's CRC to the destination,
// computing it first for compressed system-memory sources while CalcTexCRCatUpdate is set.
TEST_F(TextureIdentification, UpdateTexturePassesTheCrcOn) {
    struct Case {
        bool calcAtUpdate;
        D3DFORMAT format;
        UINT width, height;
        D3DPOOL pool;
        uint32_t sourceCrc;  // before the call
        bool computed;
        uint32_t destinationCrc;  // after the call; 0 = the source's computed CRC
    };
    const uint32_t kept = 0x1234u;  // the destination's CRC before each call
    const Case cases[] = {
        {true, D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 0, true, 0},
        {true, D3DFMT_DXT1, 11, 11, D3DPOOL_SYSTEMMEM, 0, true, 0},
        {true, D3DFMT_DXT3, 64, 64, D3DPOOL_SYSTEMMEM, 0, true, 0},
        {true, D3DFMT_DXT5, 8, 8, D3DPOOL_SYSTEMMEM, 0, false, kept},
        {true, D3DFMT_DXT1, 10, 64, D3DPOOL_SYSTEMMEM, 0, false, kept},
        {true, D3DFMT_DXT5, 64, 64, D3DPOOL_MANAGED, 0, false, kept},
        {true, D3DFMT_A8R8G8B8, 64, 64, D3DPOOL_SYSTEMMEM, 0, false, kept},
        {true, D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 0x777u, false, 0x777u},
        {false, D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 0, false, kept},
        {false, D3DFMT_DXT5, 64, 64, D3DPOOL_SYSTEMMEM, 0xFFFFFFFFu, false, 0xFFFFFFFFu},
        {true, D3DFMT_DXT5, 8, 8, D3DPOOL_SYSTEMMEM, 0xFFFFFFFFu, false, 0xFFFFFFFFu},
    };
    uint32_t seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "calc " << c.calcAtUpdate << " format " << c.format << " " << c.width
                                        << "x" << c.height << " pool " << c.pool << " crc " << c.sourceCrc);
        CalcTexCRCatUpdate = c.calcAtUpdate;
        auto* source = AsTextureWrapper(Create(device, c.width, c.height, 0, c.format, c.pool));
        auto* destination = AsTextureWrapper(Create(device, c.width, c.height, 0, c.format, D3DPOOL_DEFAULT));
        ASSERT_TRUE(source && destination);
        std::vector<uint8_t> written = Fill(source, ++seed);
        source->Crc = c.sourceCrc;
        destination->Crc = kept;
        const uint32_t expected = ExpectedCrc(written, uint64_t{FormatBitsPerPixel(c.format)} * c.width * c.height / 8);

        int start = Rec_CallCount();
        Rec_SetResult("UpdateTexture", 0x7008u);
        EXPECT_EQ(device->UpdateTexture(source, destination), 0x7008);
        Rec_ClearResult("UpdateTexture");
        std::vector<LoggedCall> updates = CallsNamed("UpdateTexture", start);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_EQ(updates[0].args, (std::vector<uint32_t>{Word32(source->Inner), Word32(destination->Inner)}));
        EXPECT_EQ(source->Crc, c.computed ? expected : c.sourceCrc);
        EXPECT_EQ(destination->Crc, c.destinationCrc == 0 ? expected : c.destinationCrc);
        source->Release();
        destination->Release();
    }
    CalcTexCRCatUpdate = false;

    // Textures without a wrapper, and none, pass as they came.
    IDirect3DTexture9* plain = NewReal(8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM);
    auto* destination = AsTextureWrapper(Create(device, 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
    destination->Crc = kept;
    int start = Rec_CallCount();
    device->UpdateTexture(plain, destination);
    device->UpdateTexture(nullptr, nullptr);
    std::vector<LoggedCall> updates = CallsNamed("UpdateTexture", start);
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].args, (std::vector<uint32_t>{Word32(plain), Word32(destination->Inner)}));
    EXPECT_EQ(updates[1].args, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(destination->Crc, kept);
    plain->Release();
    destination->Release();
}

// Every texture the real call made whose usage is not exactly render target or exactly
// depth-stencil comes back wrapped, with the arguments of the real call.
TEST_F(TextureIdentification, CreateTextureWrapsOrdinaryUsage) {
    struct Case { DWORD usage; D3DFORMAT format; D3DPOOL pool; bool wrapped; };
    const Case cases[] = {
        {0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, true},
        {D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true},
        {D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, true},
        {0, D3DFMT_DXT1, D3DPOOL_SYSTEMMEM, true},
        {D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, false},
        {D3DUSAGE_DEPTHSTENCIL, D3DFMT_D24S8, D3DPOOL_DEFAULT, false},
    };
    for (IDirect3DDevice9* through : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        IDirect3DDevice9* real = through == device ? realDevice : realDeviceEx;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "usage " << c.usage);
            int start = Rec_CallCount();
            IDirect3DTexture9* texture = nullptr;
            EXPECT_EQ(through->CreateTexture(32, 16, 1, c.usage, c.format, c.pool, &texture, nullptr), D3D_OK);
            ASSERT_NE(texture, nullptr);
            std::vector<LoggedCall> calls = CallsNamed("CreateTexture", start);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].self, real);
            EXPECT_EQ(calls[0].args, (std::vector<uint32_t>{32, 16, 1, c.usage, static_cast<uint32_t>(c.format),
                                                            static_cast<uint32_t>(c.pool), calls[0].args[6], 0}));
            F_IDirect3DTexture9* wrapper = AsTextureWrapper(texture);
            EXPECT_EQ(wrapper != nullptr, c.wrapped);
            if (wrapper) {
                EXPECT_NE(static_cast<IDirect3DTexture9*>(wrapper->Inner), texture);
                EXPECT_EQ(wrapper->Device, real);
                EXPECT_EQ(wrapper->Crc, 0u);
                EXPECT_EQ(wrapper->Width, 32u);
                EXPECT_EQ(wrapper->Height, 16u);
                EXPECT_EQ(wrapper->Format, c.format);
                EXPECT_EQ(wrapper->Pool, c.pool);
                EXPECT_NE(Rec_TextureLevel(wrapper->Inner, 0), nullptr) << "Inner is the stand-in's texture";
            }
            texture->Release();
        }
    }
}

TEST_F(TextureIdentification, CreateTextureWrapsNothingThatFailedOrIsMissing) {
    bCalcTexCRCatStart = true;
    // A failed creation.
    Rec_SetResult("CreateTexture", static_cast<uint32_t>(D3DERR_OUTOFVIDEOMEMORY));
    IDirect3DTexture9* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(texture, nullptr);
    Rec_ClearResult("CreateTexture");
    // No place for the texture.
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    // A success that hands out nothing (the stand-in only records).
    Rec_SetPlainRecording(1);
    EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    Rec_SetPlainRecording(0);
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(PendingCrcTexture, nullptr);
}

// Out of memory for the wrapper, the game receives the real texture.
TEST_F(TextureIdentification, CreateTextureWithoutMemoryForAWrapperGivesTheRealTexture) {
    ExpectTheRealTextureWithoutMemoryForAWrapper([&] {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        return texture;
    });
}
