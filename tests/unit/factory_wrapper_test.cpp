#include "core/factory_wrapper.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rec_d3d9.h"
#include "slot_call.h"

namespace {
// The real factory's count, read without changing it.
ULONG Count(IUnknown* object) {
    // Release returns the count left after it, which is the count from before the AddRef: 1 goes
    // to 2 and back, and 1 is returned.
    object->AddRef();
    return object->Release();
}

struct FactoryWrapperTest : ::testing::Test {
    void SetUp() override { Rec_Reset(); }
};
}  // namespace

// Every plain slot of both factory wrappers reaches the same slot of the real factory with
// the same arguments, and the answer comes back unchanged.
TEST_F(FactoryWrapperTest, EverySlotForwardsToTheSameSlot) {
    IDirect3D9Ex* real = RecNewFactory();
    auto* object = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(real));
    auto* ex = MakeFactoryWrapper<FIDirect3D9Ex>(real);
    ASSERT_TRUE(object && ex);
    ASSERT_EQ(object->Inner, static_cast<IDirect3D9*>(real));
    // Starts the log afresh, so nothing from setting up the wrappers is in it.
    Rec_Reset();

    // Raised by 0x10 before each check, so the first gets 0x110, the next 0x120, and no two checks
    // share a seed.
    uint32_t seed = 0x100;
// The list macro expands for each method it names, so the exception is picked out by name at run
// time.
#define CHECK_SLOT(ret, name, params, args)                                              \
    if (std::strcmp(#name, "CreateDevice") != 0) {                                       \
        slot::Check<IDirect3D9>(object, &IDirect3D9::name, #name, seed += 0x10, real);   \
        slot::Check<IDirect3D9>(ex, &IDirect3D9::name, #name, seed += 0x10, real);       \
    }
    D3D9_FACTORY_METHODS(CHECK_SLOT)
#undef CHECK_SLOT
#define CHECK_EX_SLOT(ret, name, params, args)                                           \
    if (std::strcmp(#name, "CreateDeviceEx") != 0) {                                     \
        slot::Check<IDirect3D9Ex>(ex, &IDirect3D9Ex::name, #name, seed += 0x10, real);   \
    }
    D3D9EX_FACTORY_METHODS(CHECK_EX_SLOT)
#undef CHECK_EX_SLOT

    EXPECT_EQ(ex->Release(), 0u);  // FIDirect3D9Ex only forwards
    // The factory went with the Release above, so a Release through this wrapper would reach a
    // dead object.
    delete object;
}

TEST_F(FactoryWrapperTest, FakeObjectGoesWithTheLastReleaseOfTheRealFactory) {
    // Taken before the factory exists; a later reading would include it.
    int liveBefore = Rec_LiveObjects();
    IDirect3D9Ex* real = RecNewFactory();
    auto* object = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(real));
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(Count(real), 1u);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), liveBefore);
}

TEST_F(FactoryWrapperTest, ExWrapperOnlyForwardsRelease) {
    IDirect3D9Ex* real = RecNewFactory();
    auto* ex = MakeFactoryWrapper<FIDirect3D9Ex>(real);
    // A second reference keeps the factory alive through the wrapper's Release, which then answers
    // 1 instead of 0.
    real->AddRef();
    EXPECT_EQ(ex->Release(), 1u);
    EXPECT_EQ(ex->AddRef(), 2u);  // still usable: never deleted
    EXPECT_EQ(ex->Release(), 1u);
    real->Release();
    delete ex;
}

TEST_F(FactoryWrapperTest, GetDeviceCapsPausesOnlyOnFakeObject) {
    IDirect3D9Ex* real = RecNewFactory();
    auto* object = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(real));
    auto* ex = MakeFactoryWrapper<FIDirect3D9Ex>(real);
    auto elapsedMs = [](IDirect3D9* factory) {
        LARGE_INTEGER frequency, start, end;
        QueryPerformanceFrequency(&frequency);
        QueryPerformanceCounter(&start);
        factory->GetDeviceCaps(0, D3DDEVTYPE_HAL, nullptr);
        QueryPerformanceCounter(&end);
        // Ticks to milliseconds: at 10000000 ticks a second, 100000 ticks give 10.
        return 1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
    };
    EXPECT_GE(elapsedMs(object), 9.5);
    // Scheduling can lengthen a call but not shorten it, so the fastest of five is judged.
    double fastest = 1e9;
    for (int i = 0; i < 5; ++i) fastest = std::min(fastest, elapsedMs(ex));
    EXPECT_LT(fastest, 5.0);
    delete ex;
    delete object;
    real->Release();
}

TEST_F(FactoryWrapperTest, InnerSelectorSetsInnerWithoutAReference) {
    IDirect3D9Ex* first = RecNewFactory();
    IDirect3D9Ex* second = RecNewFactory();
    auto* ex = MakeFactoryWrapper<FIDirect3D9Ex>(first);
    // For this identifier the pointer is an input: what it holds becomes Inner.
    void* value = second;
    EXPECT_EQ(ex->QueryInterface(IID_IDirect3DVertexShader9, &value), WrapperMarker);
    EXPECT_EQ(ex->Inner, second);
    EXPECT_EQ(value, static_cast<void*>(second));  // the caller's variable is left as it was
    // Both counts stay at 1: the new factory gained no reference and the old one lost none, so the
    // test releases each itself.
    EXPECT_EQ(Count(second), 1u);
    EXPECT_EQ(Count(first), 1u);
    EXPECT_EQ(Rec_FindCall("QueryInterface", 0), -1);  // answered, not forwarded
    delete ex;
    first->Release();
    second->Release();
}

TEST_F(FactoryWrapperTest, SelectorsWithoutAPointerAndOtherIdentifiersAreForwarded) {
    IDirect3D9Ex* real = RecNewFactory();
    auto* object = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(real));
    Rec_Reset();

    void* none = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IDirect3DVertexShader9, &none), E_NOINTERFACE);
    EXPECT_EQ(object->QueryInterface(IID_IDirect3DVertexShader9, nullptr), E_NOINTERFACE);
    EXPECT_EQ(object->Inner, static_cast<IDirect3D9*>(real));  // nothing stored

    // Not null, so the refusal below comes from the identifier and not from a missing pointer.
    void* out = reinterpret_cast<void*>(0x1234);
    // The parent selector means nothing to a factory; the real factory refuses it.
    EXPECT_EQ(object->QueryInterface(IID_IDirect3DPixelShader9, &out), E_NOINTERFACE);
    // The probe is answered by the real factory, so factory wrappers are never recognised.
    EXPECT_FALSE(IsSystemWrapper(object));
    // Two vertex shader queries, one pixel shader query and the probe make four.
    EXPECT_EQ(Rec_CallCount(), 4);

    void* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IUnknown, &unknown), S_OK);
    EXPECT_EQ(unknown, static_cast<void*>(static_cast<IDirect3D9*>(real)));  // the real object
    // Gives back the reference QueryInterface added, so that the wrapper's Release is the last.
    static_cast<IUnknown*>(unknown)->Release();
    object->Release();
}
