#include "device_fixture.h"

namespace {
// SetUp creates no device, so a search of the log from index 0 meets only the creations the test
// itself asked for.
class CreationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeviceGlobals();
        realFactory = RecNewFactory();
        plain = MakeFactoryWrapper<FakeObject>(static_cast<IDirect3D9*>(realFactory));
        realFactory->AddRef();  // one count for each wrapper
        ex = MakeFactoryWrapper<FIDirect3D9Ex>(realFactory);
        params.Windowed = TRUE;
        params.BackBufferWidth = 640;
        params.BackBufferHeight = 480;
        Rec_Reset();
    }
    void TearDown() override {
        Rec_Reset();
        ResetDeviceGlobals();
        ex->Release();
        plain->Release();  // the last count: the FakeObject goes with the real factory
    }

    // Not a real window: the value only has to turn up again among the logged arguments.
    HWND window = reinterpret_cast<HWND>(0x7070);
    D3DPRESENT_PARAMETERS params = {};
    IDirect3D9Ex* realFactory = nullptr;
    FakeObject* plain = nullptr;
    FIDirect3D9Ex* ex = nullptr;
};
}  // namespace

// The Ex factory's CreateDevice must give a FakeDevice too; the Ex device wrapper comes from
// CreateDeviceEx alone.
TEST_F(CreationTest, CreateDeviceOfEitherFactoryWrapperGivesAFakeDevice) {
    for (IDirect3D9* factory : {static_cast<IDirect3D9*>(plain), static_cast<IDirect3D9*>(ex)}) {
        IDirect3DDevice9* device = nullptr;
        // Taken anew in each round, so the second factory's search does not find the first one's
        // call.
        int start = Rec_CallCount();
        EXPECT_EQ(factory->CreateDevice(1, D3DDEVTYPE_REF, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &params,
                                        &device),
                  D3D_OK);
        auto* fake = dynamic_cast<FakeDevice*>(device);
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->Inner, Rec_LastDevice());
        EXPECT_EQ(fake->Parent, factory);

        std::vector<LoggedCall> calls = CallsNamed("CreateDevice", start);
        ASSERT_EQ(calls.size(), 1u);
        // Both wrappers stand on the same real factory, so self is the same in both rounds.
        EXPECT_EQ(calls[0].self, realFactory);
        ASSERT_EQ(calls[0].args.size(), 6u);
        const std::vector<uint32_t> given = {1, D3DDEVTYPE_REF, Word32(window),
                                             static_cast<uint32_t>(D3DCREATE_HARDWARE_VERTEXPROCESSING),
                                             Word32(&params)};
        // The presentation parameters are compared by address: the real factory gets the caller's
        // own structure, not a copy.
        EXPECT_EQ(std::vector<uint32_t>(calls[0].args.begin(), calls[0].args.begin() + 5), given);
        EXPECT_NE(calls[0].args[5], Word32(&device)) << "the real device is made into a pointer of our own";
        device->Release();
    }
}

TEST_F(CreationTest, CreateDeviceExGivesAnExDeviceWrapper) {
    D3DDISPLAYMODEEX mode = {};
    IDirect3DDevice9Ex* device = nullptr;
    int start = Rec_CallCount();
    EXPECT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &mode,
                                 &device),
              D3D_OK);
    auto* wrapper = dynamic_cast<FIDirect3DDevice9Ex*>(device);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->Inner, Rec_LastDevice());
    EXPECT_EQ(wrapper->Parent, static_cast<IDirect3D9*>(ex));
    std::vector<LoggedCall> calls = CallsNamed("CreateDeviceEx", start);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[4], Word32(&params));
    EXPECT_EQ(calls[0].args[5], Word32(&mode));
    device->Release();
}

TEST_F(CreationTest, AFailedCreationReturnsTheRealResultAndLeavesTheOutPointer) {
    // Two different failure codes, so that a result taken from the wrong operation would show.
    Rec_SetResult("CreateDevice", static_cast<uint32_t>(D3DERR_NOTAVAILABLE));
    Rec_SetResult("CreateDeviceEx", static_cast<uint32_t>(D3DERR_DEVICELOST));
    // A value that is neither null nor a device: it shows an out pointer that was cleared as well
    // as one that was written.
    auto* sentinel = reinterpret_cast<IDirect3DDevice9Ex*>(0x5E5E);
    IDirect3DDevice9* device = sentinel;
    IDirect3DDevice9Ex* deviceEx = sentinel;
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, &device), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, 0, &params, nullptr, &deviceEx), D3DERR_DEVICELOST);
    EXPECT_EQ(device, sentinel);
    EXPECT_EQ(deviceEx, sentinel);
}

// A success code other than D3D_OK still comes with a device: it is wrapped and the code is
// passed on, so that the game neither loses the device nor gets an unwritten variable.
TEST_F(CreationTest, ASuccessCodeOtherThanOkGivesTheWrapperAndTheCode) {
    // A positive HRESULT: SUCCEEDED accepts it, while a comparison with D3D_OK would take it for a
    // failure.
    const HRESULT code = S_PRESENT_MODE_CHANGED;
    Rec_SetResult("CreateDevice", static_cast<uint32_t>(code));
    Rec_SetResult("CreateDeviceEx", static_cast<uint32_t>(code));
    IDirect3DDevice9* device = nullptr;
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, &device), code);
    auto* fake = dynamic_cast<FakeDevice*>(device);
    ASSERT_NE(fake, nullptr);
    EXPECT_EQ(fake->Inner, Rec_LastDevice());
    device->Release();
    IDirect3DDevice9Ex* deviceEx = nullptr;
    EXPECT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, 0, &params, nullptr, &deviceEx), code);
    auto* wrapper = dynamic_cast<FIDirect3DDevice9Ex*>(deviceEx);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->Inner, Rec_LastDevice());
    deviceEx->Release();
}

TEST_F(CreationTest, NoOutPointerMeansNoRealDevice) {
    EXPECT_EQ(plain->CreateDevice(0, D3DDEVTYPE_HAL, window, 0, &params, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, 0, &params, nullptr, nullptr), D3DERR_INVALIDCALL);
    // -1 means no such call was logged: the wrapper has to refuse before it asks the real factory,
    // or a device would be made that nobody could release.
    EXPECT_EQ(Rec_FindCall("CreateDevice", 0), -1);
    EXPECT_EQ(Rec_FindCall("CreateDeviceEx", 0), -1);
}

TEST_F(CreationTest, BehaviorFlagsReplaceOnlyThoseOfCreateDevice) {
    BehaviorFlags = D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    const uint32_t game = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    IDirect3DDevice9* device = nullptr;
    IDirect3DDevice9Ex* deviceEx = nullptr;
    plain->CreateDevice(0, D3DDEVTYPE_HAL, window, game, &params, &device);
    ex->CreateDeviceEx(0, D3DDEVTYPE_HAL, window, game, &params, nullptr, &deviceEx);
    // Replaced, not combined: hardware processing (0x40) is gone and 0x80 | 0x04 = 0x84 arrives.
    // Combined flags would give 0xC4.
    EXPECT_EQ(CallAt(Rec_FindCall("CreateDevice", 0)).args[3],
              static_cast<uint32_t>(D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED));
    EXPECT_EQ(CallAt(Rec_FindCall("CreateDeviceEx", 0)).args[3], game);
    device->Release();
    deviceEx->Release();
}
