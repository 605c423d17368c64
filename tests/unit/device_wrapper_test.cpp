#include <tuple>
#include <type_traits>
#include <utility>

#include "device_fixture.h"

namespace {
// A value of type T that no other argument of the run shares: slot and position in its bits.
template <class T>
T Distinct(int slot, size_t arg) {
    // Slot 3, first argument: 0x00A00000 | 0x300 | 1 = 0x00A00301. The + 1 keeps the low byte from
    // being zero, and the slot numbers used here stay far below the bits of the 0x00A00000 prefix.
    uint32_t word = 0x00A00000u | (static_cast<uint32_t>(slot) << 8) | static_cast<uint32_t>(arg + 1);
    if constexpr (std::is_pointer_v<T>) {
        // Points at nothing, so it suits only operations that pass the pointer on unread;
        // AnsweredByWrapper keeps the others out.
        return reinterpret_cast<T>(static_cast<uintptr_t>(word));
    } else if constexpr (std::is_floating_point_v<T>) {
        // Slot 2, second argument: 2 * 16 + 1 + 0.25 = 33.25. Such a value is exact in a float, so
        // its bits can be compared, and the fraction shows a detour through an integer.
        return static_cast<T>(slot * 16 + static_cast<int>(arg)) + static_cast<T>(0.25);
    } else {
        return static_cast<T>(word);
    }
}

// What the stand-in answers for slot: a float's bits for a float, else a plain word.
template <class R>
uint32_t ScriptedResult(int slot) {
    if constexpr (std::is_floating_point_v<R>) return Word32(static_cast<float>(slot) + 0.5f);
    // The prefix differs from that of the arguments, so an argument returned by mistake shows.
    // Read as an HRESULT the word is positive, a success other than D3D_OK.
    return 0x00B00000u | static_cast<uint32_t>(slot);
}

// Calls one method through the wrapper and requires exactly one call of that name on the real
// device, with equal arguments and an unchanged result. N numbers the arguments, which lets one
// body serve any signature.
template <class R, class C, class... A, size_t... N>
void CheckSlotImpl(const char* name, R (STDMETHODCALLTYPE C::*method)(A...), C* wrapper, void* real, int slot,
                   std::index_sequence<N...>) {
    // Kept in a tuple so that the values sent are the very ones compared afterwards.
    std::tuple<A...> args{Distinct<A>(slot, N)...};
    // The extra 0 keeps the array from being empty for a method without arguments; the loop at the
    // end stops before it.
    const uint32_t expected[] = {Word32(std::get<N>(args))..., 0};
    const uint32_t result = ScriptedResult<R>(slot);
    Rec_SetResult(name, result);
    int start = Rec_CallCount();
    // A void method has no result to compare, and its answer could not be stored in a variable.
    if constexpr (std::is_void_v<R>) {
        (wrapper->*method)(std::get<N>(args)...);
    } else {
        R answer = (wrapper->*method)(std::get<N>(args)...);
        EXPECT_EQ(Word32(answer), result) << name << ": the result changed on the way back";
    }
    // Filtered by name from start on: calls of other names do not disturb the count, while a lost
    // or doubled call does.
    std::vector<LoggedCall> calls = CallsNamed(name, start);
    ASSERT_EQ(calls.size(), 1u) << name << " reached the real device " << calls.size() << " times";
    EXPECT_EQ(calls[0].self, real) << name;
    ASSERT_EQ(calls[0].args.size(), sizeof...(A)) << name;
    for (size_t i = 0; i < sizeof...(A); ++i) EXPECT_EQ(calls[0].args[i], expected[i]) << name << " argument " << i;
}

// Deduces the argument types from the method pointer and numbers them: a method with three
// arguments gets the indices 0, 1, 2.
template <class R, class C, class... A>
void CheckSlot(const char* name, R (STDMETHODCALLTYPE C::*method)(A...), C* wrapper, void* real, int slot) {
    CheckSlotImpl(name, method, wrapper, real, slot, std::index_sequence_for<A...>{});
}

// One operation with its signature hidden behind a plain function pointer, so that methods of
// different types fit in one array.
template <class I>
struct Slot {
    const char* name;
    void (*check)(I* wrapper, void* real, int slot);
};

// Takes the four columns of the method table but uses only the name, both as text for the log
// search and as the method itself. The lambda captures nothing, which lets it turn into the
// function pointer of Slot; the trailing comma separates the array's entries.
#define DEVICE_SLOT(ret, name, params, args) \
    Slot<IDirect3DDevice9>{#name, [](IDirect3DDevice9* w, void* r, int s) { CheckSlot(#name, &IDirect3DDevice9::name, w, r, s); }},
#define DEVICE_EX_SLOT(ret, name, params, args) \
    Slot<IDirect3DDevice9Ex>{#name, [](IDirect3DDevice9Ex* w, void* r, int s) { CheckSlot(#name, &IDirect3DDevice9Ex::name, w, r, s); }},

const Slot<IDirect3DDevice9> DeviceSlots[] = {D3D9_DEVICE_METHODS(DEVICE_SLOT)};
// Only what the Ex interface adds; the inherited operations are run from DeviceSlots through the
// base interface.
const Slot<IDirect3DDevice9Ex> DeviceExSlots[] = {D3D9EX_DEVICE_METHODS(DEVICE_EX_SLOT)};

// Answered by the wrapper itself, never by the real device (tested on its own below), or
// looking into the objects they are given, which made-up pointers cannot stand (tested with
// real objects where their work is tested).
bool AnsweredByWrapper(const char* name) {
    // Compared as text with the names from the method table: a misspelt entry here would exclude
    // nothing, and its operation would run with made-up pointers.
    for (const char* own : {"GetDirect3D", "CreateTexture", "SetTexture", "UpdateTexture", "CreateVertexShader",
                            "SetVertexShader", "CreatePixelShader", "SetPixelShader"}) {
        if (std::strcmp(name, own) == 0) return true;
    }
    return false;
}

// slot also advances for operations that are left out, so a number follows the position in the
// table. It is a reference so that the caller can go on counting where this loop ended.
void CheckEverySlot(IDirect3DDevice9* wrapper, void* real, int& slot) {
    for (const auto& s : DeviceSlots) {
        ++slot;
        if (!AnsweredByWrapper(s.name)) s.check(wrapper, real, slot);
    }
}
}  // namespace

// A line missing from a method table would shorten the forwarding tests without failing them; the
// fixed counts make it show.
TEST(DeviceSlotTables, HoldEveryOperationOfBothInterfaces) {
    // IDirect3DDevice9 has 119 operations and IDirect3DDevice9Ex 15 more; IUnknown's three apart.
    EXPECT_EQ(std::size(DeviceSlots), 116u);
    EXPECT_EQ(std::size(DeviceExSlots), 15u);
}

TEST_F(DeviceTest, FakeDeviceForwardsEverySlotUnchanged) {
    Rec_SetPlainRecording(1);
    int slot = 0;
    CheckEverySlot(device, realDevice, slot);
}

TEST_F(DeviceTest, ExDeviceForwardsEverySlotUnchanged) {
    Rec_SetPlainRecording(1);
    int slot = 0;
    CheckEverySlot(deviceEx, realDeviceEx, slot);
    // Numbering goes on at 117, after the 116 of the base interface, so no slot number is used
    // twice. None of these operations is left out.
    for (const auto& s : DeviceExSlots) s.check(deviceEx, realDeviceEx, ++slot);
}

// Reads the wrappers as arrays of pointers: index 0 is the interface table, 1 is Inner, 2 is
// Parent. A member or a further base class placed before Inner would shift them and fail here.
TEST_F(DeviceTest, InnerAndParentFollowTheInterfaceTable) {
    void** fake = reinterpret_cast<void**>(device);
    void** ex = reinterpret_cast<void**>(deviceEx);
    EXPECT_EQ(fake[1], realDevice);
    EXPECT_EQ(fake[2], static_cast<IDirect3D9*>(factory));
    EXPECT_EQ(ex[1], realDeviceEx);
    EXPECT_EQ(ex[2], static_cast<IDirect3D9*>(factory));
}

// The wrapper has no count of its own to answer with: if the real device stands at 1, AddRef
// through the wrapper answers 2 and Release answers 1 again.
TEST_F(DeviceTest, AddRefAndReleaseAnswerTheRealCount) {
    for (IDirect3DDevice9* wrapper : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        // One arm is cast to IUnknown so that both arms of the conditional have a common type.
        IUnknown* real = wrapper == device ? static_cast<IUnknown*>(realDevice) : realDeviceEx;
        ULONG count = RefCount(real);
        EXPECT_EQ(wrapper->AddRef(), count + 1);
        EXPECT_EQ(RefCount(real), count + 1);
        EXPECT_EQ(wrapper->Release(), count);
        EXPECT_EQ(RefCount(real), count);
    }
}

TEST_F(DeviceTest, QueryInterfaceForADeviceInterfaceGivesTheRealDevice) {
    struct Case { IDirect3DDevice9* wrapper; IDirect3DDevice9Ex* real; const IID* iid; };
    const Case cases[] = {
        {device, realDevice, &IID_IDirect3DDevice9},
        {device, realDevice, &IID_IDirect3DDevice9Ex},
        {device, realDevice, &IID_IUnknown},
        {deviceEx, realDeviceEx, &IID_IDirect3DDevice9},
        {deviceEx, realDeviceEx, &IID_IDirect3DDevice9Ex},
    };
    for (const Case& c : cases) {
        ULONG count = RefCount(c.real);
        void* answer = nullptr;
        EXPECT_EQ(c.wrapper->QueryInterface(*c.iid, &answer), S_OK);
        EXPECT_EQ(answer, c.real);
        EXPECT_EQ(RefCount(c.real), count + 1);
        // Gives back the reference that came with the answer; answer and c.real are the same
        // object.
        c.real->Release();
    }
    // Calls through that pointer bypass the wrapper: the stand-in sees them on itself.
    void* answer = nullptr;
    device->QueryInterface(IID_IDirect3DDevice9, &answer);
    int start = Rec_CallCount();
    static_cast<IDirect3DDevice9*>(answer)->SetRenderState(D3DRS_ZENABLE, 1);
    ASSERT_EQ(CallsNamed("SetRenderState", start).size(), 1u);
    EXPECT_EQ(CallsNamed("SetRenderState", start)[0].self, realDevice);
    // Drops the reference taken by the QueryInterface above, whose answer is realDevice itself.
    realDevice->Release();
}

// A device wrapper does not answer IID_IDirect3D9 with WrapperMarker. The request goes on to the
// real device, and IsSystemWrapper is false for a device wrapper.
TEST_F(DeviceTest, TheProbeIsAnsweredByTheRealDevice) {
    void* answer = nullptr;
    int start = Rec_CallCount();
    EXPECT_NE(device->QueryInterface(IID_IDirect3D9, &answer), WrapperMarker);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(CallsNamed("QueryInterface", start).size(), 1u);
    EXPECT_FALSE(IsSystemWrapper(deviceEx));
}

// Two interface ids serve as setters: with the vertex shader's the pointer in the out variable
// becomes Inner, with the pixel shader's it becomes Parent. The answer is WrapperMarker instead of
// S_OK, and no reference is added, so the caller must keep the object alive.
TEST_F(DeviceTest, SelectorsSetInnerAndParentWithoutAReference) {
    auto* fake = dynamic_cast<FakeDevice*>(device);
    ASSERT_NE(fake, nullptr);
    IDirect3DDevice9Ex* other = realDeviceEx;
    ULONG count = RefCount(other);
    int start = Rec_CallCount();

    void* value = other;
    EXPECT_EQ(fake->QueryInterface(IID_IDirect3DVertexShader9, &value), WrapperMarker);
    EXPECT_EQ(fake->Inner, other);
    EXPECT_EQ(value, other);  // the caller's variable is left as it was

    // No object lies at this address, so a wrapper that took a reference on it would fault here.
    IDirect3D9* parent = reinterpret_cast<IDirect3D9*>(0x1234);
    value = parent;
    EXPECT_EQ(fake->QueryInterface(IID_IDirect3DPixelShader9, &value), WrapperMarker);
    EXPECT_EQ(fake->Parent, parent);

    EXPECT_EQ(Rec_CallCount(), start);  // nothing reached a device
    EXPECT_EQ(RefCount(other), count);
    // TearDown releases through Inner: left on the other device, it would drop that one's count
    // twice and never release realDevice.
    fake->Inner = realDevice;
    fake->Parent = factory;
}

// The setters above work only with a pointer to store. A null out pointer and a variable holding
// null both count as ordinary queries, which the real device refuses, so Inner and Parent can
// never be cleared this way.
TEST_F(DeviceTest, SelectorsCarryingNothingAreForwardedAndStoreNothing) {
    auto* ex = dynamic_cast<FIDirect3DDevice9Ex*>(deviceEx);
    ASSERT_NE(ex, nullptr);
    for (const IID* iid : {&IID_IDirect3DVertexShader9, &IID_IDirect3DPixelShader9}) {
        void* null = nullptr;
        for (void** out : {static_cast<void**>(nullptr), &null}) {
            int start = Rec_CallCount();
            EXPECT_EQ(ex->QueryInterface(*iid, out), E_NOINTERFACE);
            EXPECT_EQ(ex->Inner, realDeviceEx);
            EXPECT_EQ(ex->Parent, static_cast<IDirect3D9*>(factory));
            std::vector<LoggedCall> calls = CallsNamed("QueryInterface", start);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].self, realDeviceEx);
        }
    }
}

// The real device would hand out the bare factory, and devices created from that would escape the
// wrappers. So the wrapper answers with Parent, and the reference it adds shows in the real
// factory's count.
TEST_F(DeviceTest, GetDirect3DGivesTheFactoryWrapperWithARealReference) {
    for (IDirect3DDevice9* wrapper : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        ULONG count = RefCount(realFactory);
        int start = Rec_CallCount();
        IDirect3D9* answer = nullptr;
        EXPECT_EQ(wrapper->GetDirect3D(&answer), D3D_OK);
        EXPECT_EQ(answer, static_cast<IDirect3D9*>(factory));
        EXPECT_EQ(RefCount(realFactory), count + 1);
        EXPECT_TRUE(CallsNamed("GetDirect3D", start).empty());
        answer->Release();
    }
}

// A reference added here would have no holder to drop it, and the factory would never go.
TEST_F(DeviceTest, GetDirect3DWithoutAnOutPointerFailsAndAddsNoReference) {
    ULONG count = RefCount(realFactory);
    EXPECT_EQ(device->GetDirect3D(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(deviceEx->GetDirect3D(nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(RefCount(realFactory), count);
}

TEST_F(DeviceTest, ForcedResolutionReplacesEveryViewportsSize) {
    struct Case { int32_t forceWidth, forceHeight; DWORD width, height; };
    const Case cases[] = {
        {1280, 720, 1280, 720},
        {1280, 0, 512, 512},  // both are needed
        {0, 720, 512, 512},
    };
    for (const Case& c : cases) {
        for (IDirect3DDevice9* wrapper : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
            ForceWidth = c.forceWidth;
            ForceHeight = c.forceHeight;
            // Built anew in each round because the wrapper writes the forced size into the
            // caller's structure. With 1280x720 forced, 512x512 turns into 1280x720, while the
            // position and depth range stay.
            D3DVIEWPORT9 viewport = {16, 32, 512, 512, 0.25f, 0.75f};
            int start = Rec_CallCount();
            EXPECT_EQ(wrapper->SetViewport(&viewport), D3D_OK);
            EXPECT_EQ(viewport.Width, c.width);
            EXPECT_EQ(viewport.Height, c.height);
            EXPECT_EQ(viewport.X, 16u);
            EXPECT_EQ(viewport.Y, 32u);
            EXPECT_EQ(viewport.MinZ, 0.25f);
            EXPECT_EQ(viewport.MaxZ, 0.75f);
            std::vector<LoggedCall> calls = CallsNamed("SetViewport", start);
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].args[0], Word32(&viewport));  // the game's own structure
        }
    }
    // With forcing on, a null viewport must be passed on without an attempt to write the size into
    // it.
    ForceWidth = 1280;
    ForceHeight = 720;
    int start = Rec_CallCount();
    EXPECT_EQ(device->SetViewport(nullptr), D3D_OK);
    EXPECT_EQ(CallsNamed("SetViewport", start).size(), 1u);
}

// The size is replaced only when width and height both equal the game's and both forced values are
// set: 1920x1080 becomes 1280x720, but 1920x1000 stays. A game resolution of 0x0 means not yet
// known, so even a 0x0 request does not match it.
TEST_F(DeviceTest, OffscreenSurfacesAtTheGameResolutionAreForced) {
    struct Case { uint32_t gameWidth, gameHeight; int32_t forceWidth, forceHeight; UINT width, height, wantWidth, wantHeight; };
    const Case cases[] = {
        {1920, 1080, 1280, 720, 1920, 1080, 1280, 720},
        {1920, 1080, 1280, 720, 1920, 1000, 1920, 1000},
        {1920, 1080, 1280, 720, 1000, 1080, 1000, 1080},
        {1920, 1080, 1280, 720, 512, 512, 512, 512},
        {0, 0, 1280, 720, 1920, 1080, 1920, 1080},    // no game resolution yet
        {0, 0, 1280, 720, 0, 0, 0, 0},
        {1920, 1080, 1280, 0, 1920, 1080, 1920, 1080},
        {1920, 1080, 0, 0, 1920, 1080, 1920, 1080},
    };
    for (const Case& c : cases) {
        GameWidth = c.gameWidth;
        GameHeight = c.gameHeight;
        ForceWidth = c.forceWidth;
        ForceHeight = c.forceHeight;
        IDirect3DSurface9* surface = nullptr;
        HANDLE* shared = reinterpret_cast<HANDLE*>(0x5678);
        int start = Rec_CallCount();
        // A success code unlike D3D_OK, to show that the real result comes back and not one made
        // up by the wrapper.
        Rec_SetResult("CreateOffscreenPlainSurface", 0x00C0FFEE);
        EXPECT_EQ(deviceEx->CreateOffscreenPlainSurface(c.width, c.height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                        &surface, shared),
                  0x00C0FFEE);
        std::vector<LoggedCall> calls = CallsNamed("CreateOffscreenPlainSurface", start);
        ASSERT_EQ(calls.size(), 1u);
        // The out pointer and the shared handle must arrive as the caller gave them; only the two
        // sizes may differ.
        const std::vector<uint32_t> want = {c.wantWidth, c.wantHeight, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                            Word32(&surface), Word32(shared)};
        EXPECT_EQ(calls[0].args, want) << c.width << "x" << c.height;
    }
}

// The same settings and size that are forced in CreateOffscreenPlainSurface, so only the choice of
// operation makes the difference.
TEST_F(DeviceTest, TheExOffscreenSurfaceIsNeverForced) {
    GameWidth = 1920;
    GameHeight = 1080;
    ForceWidth = 1280;
    ForceHeight = 720;
    IDirect3DSurface9* surface = nullptr;
    int start = Rec_CallCount();
    deviceEx->CreateOffscreenPlainSurfaceEx(1920, 1080, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &surface, nullptr, 0);
    std::vector<LoggedCall> calls = CallsNamed("CreateOffscreenPlainSurfaceEx", start);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], 1920u);
    EXPECT_EQ(calls[0].args[1], 1080u);
}

TEST_F(DeviceTest, SkippedScissorRectsNeverReachTheDevice) {
    RECT rect = {1, 2, 3, 4};
    // With a failure scripted, D3D_OK can come only from the wrapper, and the failure returned
    // further down proves that the call is forwarded again.
    Rec_SetResult("SetScissorRect", static_cast<uint32_t>(D3DERR_INVALIDCALL));
    SkipSetScissorRect = true;
    int start = Rec_CallCount();
    EXPECT_EQ(device->SetScissorRect(&rect), D3D_OK);
    EXPECT_EQ(deviceEx->SetScissorRect(&rect), D3D_OK);
    EXPECT_TRUE(CallsNamed("SetScissorRect", start).empty());

    SkipSetScissorRect = false;
    EXPECT_EQ(device->SetScissorRect(&rect), D3DERR_INVALIDCALL);
    EXPECT_EQ(CallsNamed("SetScissorRect", start).size(), 1u);
}

TEST_F(DeviceTest, SetStreamSourceRecordsTheLastBufferAndOffset) {
    // Addresses without objects: recording a buffer must neither read it nor take a reference.
    // StreamVertexBuffer is a bare pointer that does not keep the buffer alive.
    auto* a = reinterpret_cast<IDirect3DVertexBuffer9*>(0xA000);
    auto* b = reinterpret_cast<IDirect3DVertexBuffer9*>(0xB000);
    device->SetStreamSource(0, a, 64, 32);
    EXPECT_EQ(StreamVertexBuffer, a);
    EXPECT_EQ(StreamOffset, 64u);
    deviceEx->SetStreamSource(1, b, 0, 16);  // any stream, any device wrapper
    EXPECT_EQ(StreamVertexBuffer, b);
    EXPECT_EQ(StreamOffset, 0u);
    device->SetStreamSource(0, nullptr, 0, 0);
    EXPECT_EQ(StreamVertexBuffer, nullptr);

    // Recorded before the real call, whatever it answers.
    Rec_SetResult("SetStreamSource", static_cast<uint32_t>(D3DERR_INVALIDCALL));
    EXPECT_EQ(device->SetStreamSource(2, a, 96, 12), D3DERR_INVALIDCALL);
    EXPECT_EQ(StreamVertexBuffer, a);
    EXPECT_EQ(StreamOffset, 96u);
}

TEST_F(DeviceTest, OnlyTheFakeDeviceRecordsTheFVF) {
    // A failing call shows that the format is recorded whatever the real device answers.
    Rec_SetResult("SetFVF", static_cast<uint32_t>(D3DERR_INVALIDCALL));
    EXPECT_EQ(device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3DERR_INVALIDCALL);
    EXPECT_EQ(LastSetFVF, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    int start = Rec_CallCount();
    EXPECT_EQ(deviceEx->SetFVF(D3DFVF_XYZRHW), D3DERR_INVALIDCALL);
    // Still the value from the FakeDevice: the Ex wrapper forwards its format, as the logged call
    // below shows, but leaves LastSetFVF alone.
    EXPECT_EQ(LastSetFVF, static_cast<DWORD>(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    ASSERT_EQ(CallsNamed("SetFVF", start).size(), 1u);
    EXPECT_EQ(CallsNamed("SetFVF", start)[0].args[0], static_cast<uint32_t>(D3DFVF_XYZRHW));
}
