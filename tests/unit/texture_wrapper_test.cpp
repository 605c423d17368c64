// The texture wrapper over stand-in textures: forwarding, the counts and answers the game sees,
// the entries its last release clears, and the CRC reset while the contents may be reloaded.
#include "render/texture_wrapper.h"

#include <gtest/gtest.h>

#include "base/wrapper_protocol.h"
#include "rec_d3d9.h"
#include "slot_call.h"
#include "texture_fixture.h"

namespace {
ULONG Count(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

struct TextureWrapperTest : ::testing::Test {
    IDirect3DDevice9Ex* device = nullptr;
    int liveAtStart = 0;

    void SetUp() override {
        Rec_Reset();
        ResetTextureGlobals();
        // Measured before the device is made, so the teardown can compare only after it has
        // released the device.
        liveAtStart = Rec_LiveObjects();
        device = RecNewDevice();
    }
    void TearDown() override {
        Rec_Reset();
        ResetTextureGlobals();
        device->Release();
        EXPECT_EQ(Rec_LiveObjects(), liveAtStart) << "a test left stand-in objects alive";
    }

    // A wrapper of a new 8x8 A8R8G8B8 managed stand-in texture.
    F_IDirect3DTexture9* NewWrapper(IDirect3DTexture9** real = nullptr) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
        if (real) *real = texture;
        return MakeTextureWrapper(texture, device, 8, 8, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    }
};
}  // namespace

TEST_F(TextureWrapperTest, FieldsFollowTheInterfaceTable) {
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    // The object is read as an array of pointers to pin its layout: word 0 is the virtual table
    // pointer, then come the real texture and the device. Reordering the fields or adding one
    // before them breaks this test.
    void** words = reinterpret_cast<void**>(wrapper);
    EXPECT_EQ(words[1], real);
    EXPECT_EQ(words[2], static_cast<IDirect3DDevice9*>(device));
    EXPECT_EQ(wrapper->Crc, 0u);
    wrapper->Release();
}

// Every slot that only forwards reaches the same slot of the real texture with the same
// arguments, and its answer comes back unchanged.
TEST_F(TextureWrapperTest, PlainSlotsForwardUnchanged) {
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    Rec_SetPlainRecording(1);
    // Calls go through the interface type, so they are dispatched by the virtual table as a game's
    // calls are.
    IDirect3DTexture9* w = wrapper;
    uint32_t seed = 0x100;
// The seed grows by 0x10 before each check, so SetPriority gets 0x110 and AddDirtyRect, the last,
// 0x1F0. Every slot thus has its own seed, and #name is the method name given to the check.
#define CHECK(name) slot::Check<IDirect3DTexture9>(w, &IDirect3DTexture9::name, #name, seed += 0x10, real)
    CHECK(SetPriority);
    CHECK(GetPriority);
    CHECK(PreLoad);
    CHECK(GetType);
    CHECK(SetLOD);
    CHECK(GetLOD);
    CHECK(GetLevelCount);
    CHECK(SetAutoGenFilterType);
    CHECK(GetAutoGenFilterType);
    CHECK(GenerateMipSubLevels);
    CHECK(GetLevelDesc);
    // This slot and LockRect can also reset the CRC, which ResetCrcAtReload covers; here only the
    // forwarding is checked.
    CHECK(GetSurfaceLevel);
    CHECK(LockRect);
    CHECK(UnlockRect);
    CHECK(AddDirtyRect);
#undef CHECK
    // Plain recording is switched off again before the wrapper is released.
    Rec_SetPlainRecording(0);
    wrapper->Release();
}

TEST_F(TextureWrapperTest, PrivateDataReachesTheRealTexture) {
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    const GUID guid = {0x12345678, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    const uint32_t value = 0xA1B2C3D4u;
    EXPECT_EQ(wrapper->SetPrivateData(guid, &value, sizeof value, 0), D3D_OK);
    uint32_t read = 0;
    DWORD size = sizeof read;
    // Read from the real texture directly, so a wrapper that merely kept its own copy of the data
    // would fail.
    EXPECT_EQ(real->GetPrivateData(guid, &read, &size), D3D_OK);
    EXPECT_EQ(read, value);
    // Cleared so that the value from the previous read cannot satisfy the next check.
    read = 0;
    EXPECT_EQ(wrapper->GetPrivateData(guid, &read, &size), D3D_OK);
    EXPECT_EQ(read, value);
    EXPECT_EQ(wrapper->FreePrivateData(guid), D3D_OK);
    EXPECT_EQ(real->GetPrivateData(guid, &read, &size), D3DERR_NOTFOUND);
    wrapper->Release();
}

TEST_F(TextureWrapperTest, CountsAreTheRealTexturesCounts) {
    const int liveBefore = Rec_LiveObjects();
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    EXPECT_EQ(wrapper->AddRef(), 2u);
    EXPECT_EQ(Count(real), 2u);
    EXPECT_EQ(real->AddRef(), 3u);
    // The third reference was taken on the real texture, yet the wrapper's Release takes it off:
    // both share one count, which goes 3, 2, 1, 0.
    EXPECT_EQ(wrapper->Release(), 2u);
    EXPECT_EQ(wrapper->Release(), 1u);
    EXPECT_EQ(wrapper->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), liveBefore) << "the real texture goes with the last release";
}

TEST_F(TextureWrapperTest, QueryInterfaceAnswersTheWrapperInPlaceOfTheRealTexture) {
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    for (const IID* iid : {&IID_IDirect3DTexture9, &IID_IDirect3DBaseTexture9, &IID_IDirect3DResource9, &IID_IUnknown}) {
        ULONG count = Count(real);
        void* answer = nullptr;
        EXPECT_EQ(wrapper->QueryInterface(*iid, &answer), S_OK);
        EXPECT_EQ(answer, static_cast<IDirect3DTexture9*>(wrapper));
        EXPECT_EQ(Count(real), count + 1);
        EXPECT_EQ(wrapper->Release(), count);
    }
    // What the real texture does not answer stays its answer.
    void* answer = reinterpret_cast<void*>(1);
    // The answer starts as a non-null dummy, so finding null afterwards proves that the failing
    // call wrote to it.
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3DSurface9, &answer), E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    // A null out pointer is answered with an error even for an interface the texture does have.
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3DTexture9, nullptr), E_NOINTERFACE);
    wrapper->Release();
}

TEST_F(TextureWrapperTest, ProbeAnswersTheWrapperWithoutAReference) {
    IDirect3DTexture9* real = nullptr;
    F_IDirect3DTexture9* wrapper = NewWrapper(&real);
    void* answer = nullptr;
    // A texture does not implement IDirect3D9, so asking for it serves as the probe. The reply is
    // WrapperMarker in place of S_OK, and no reference is added, so the caller must not release
    // the answer.
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3D9, &answer), WrapperMarker);
    EXPECT_EQ(answer, static_cast<IDirect3DTexture9*>(wrapper));
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3D9, nullptr), WrapperMarker);
    EXPECT_EQ(Count(real), 1u);
    EXPECT_EQ(AsTextureWrapper(wrapper), wrapper);
    // A texture that does not answer the probe with the marker counts as unwrapped, and null is
    // accepted and gives null.
    EXPECT_EQ(AsTextureWrapper(real), nullptr);
    EXPECT_EQ(AsTextureWrapper(nullptr), nullptr);
    wrapper->Release();
}

TEST_F(TextureWrapperTest, GetDeviceGivesTheRealDeviceWithAReference) {
    F_IDirect3DTexture9* wrapper = NewWrapper();
    ULONG count = Count(device);
    IDirect3DDevice9* first = nullptr;
    IDirect3DDevice9* second = nullptr;
    EXPECT_EQ(wrapper->GetDevice(&first), D3D_OK);
    EXPECT_EQ(wrapper->GetDevice(&second), D3D_OK);
    EXPECT_EQ(first, static_cast<IDirect3DDevice9*>(device));
    EXPECT_EQ(second, first);
    // Each call adds its own reference, so two calls raise the device's count by two and need two
    // releases.
    EXPECT_EQ(Count(device), count + 2);
    first->Release();
    second->Release();
    EXPECT_EQ(Count(device), count);
    EXPECT_EQ(wrapper->GetDevice(nullptr), D3DERR_INVALIDCALL);
    // The wrapper answers from the device pointer it keeps; the real texture is never asked.
    EXPECT_EQ(RecCallsOn("GetDevice", wrapper->Inner), 0);
    wrapper->Release();
}

TEST_F(TextureWrapperTest, LastReleaseClearsOnlyItsOwnEntries) {
    IDirect3DTexture9* realA = nullptr;
    IDirect3DTexture9* realB = nullptr;
    F_IDirect3DTexture9* a = NewWrapper(&realA);
    F_IDirect3DTexture9* b = NewWrapper(&realB);
    WrappedStageTextures[0] = a;
    WrappedStageTextures[3] = a;
    WrappedStageTextures[5] = b;
    // The stage table and PendingCrcTexture hold wrappers, while the sampler globals hold real
    // textures. The last release therefore has to match entries against both pointers.
    PendingCrcTexture = a;
    Sampler1Texture = realA;
    Sampler2Texture = realB;
    Sampler3Texture = realA;

    a->AddRef();
    EXPECT_EQ(a->Release(), 1u);  // not the last: nothing changes
    EXPECT_EQ(WrappedStageTextures[0], a);
    EXPECT_EQ(WrappedStageTextures[3], a);
    EXPECT_EQ(PendingCrcTexture, a);
    EXPECT_EQ(Sampler1Texture, realA);

    // From here a and realA are dangling. The checks below look only at the globals, where a's
    // entries must be null and b's untouched.
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(WrappedStageTextures[0], nullptr);
    EXPECT_EQ(WrappedStageTextures[3], nullptr);
    EXPECT_EQ(WrappedStageTextures[5], b);
    EXPECT_EQ(PendingCrcTexture, nullptr);
    EXPECT_EQ(Sampler1Texture, nullptr);
    EXPECT_EQ(Sampler2Texture, realB);
    EXPECT_EQ(Sampler3Texture, nullptr);

    // A pending wrapper that is not this one stays pending.
    PendingCrcTexture = b;
    // This wrapper was never recorded anywhere, so its last release must leave the pending entry
    // alone.
    F_IDirect3DTexture9* c = NewWrapper();
    c->Release();
    EXPECT_EQ(PendingCrcTexture, b);
    b->Release();
}

// While the contents may be reloaded, taking a level or locking marks the CRC as not computed,
// before the call and whatever it answers; otherwise the CRC stays.
TEST_F(TextureWrapperTest, ResetCrcAtReload) {
    F_IDirect3DTexture9* wrapper = NewWrapper();
    struct Case {
        bool reset;
        bool lock;  // else GetSurfaceLevel
        UINT level;  // 5 does not exist: the real call fails
        DWORD flags;
    };
    // With the flag off the CRC survives both calls. With it on, even a read-only lock and the
    // failing level 5 reset it, because the reset depends on neither the lock flags nor the
    // result.
    const Case cases[] = {
        {false, true, 0, 0}, {false, true, 0, D3DLOCK_READONLY}, {false, false, 0, 0},
        {true, true, 0, D3DLOCK_READONLY}, {true, true, 0, 0}, {true, true, 5, 0},
        {true, false, 0, 0}, {true, false, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reset " << c.reset << " lock " << c.lock << " level " << c.level);
        ResetCRCatReload = c.reset;
        // A known nonzero value is set anew in each round, so a reset by an earlier case cannot
        // pass for one by this case.
        wrapper->Crc = 0x1234u;
        HRESULT hr;
        if (c.lock) {
            D3DLOCKED_RECT locked = {};
            hr = wrapper->LockRect(c.level, &locked, nullptr, c.flags);
            // Only a successful lock is undone, which leaves the shared texture unlocked for the
            // next case.
            if (SUCCEEDED(hr)) wrapper->UnlockRect(c.level);
        } else {
            IDirect3DSurface9* surface = nullptr;
            hr = wrapper->GetSurfaceLevel(c.level, &surface);
            if (surface) {
                EXPECT_EQ(surface, Rec_TextureLevel(wrapper->Inner, c.level)) << "the real level surface";
                surface->Release();
            }
        }
        // The texture has a single level, so level 0 succeeds and level 5 fails whatever the flag
        // says: resetting the CRC does not alter the real answer.
        EXPECT_EQ(SUCCEEDED(hr), c.level == 0);
        EXPECT_EQ(wrapper->Crc, c.reset ? 0u : 0x1234u);
    }
    wrapper->Release();
}
