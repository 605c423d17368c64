#include "shaders/shader_wrappers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "base/wrapper_protocol.h"
#include "rec_d3d9.h"

namespace {
// What a test needs to know of each kind: its interface, its byte code, its live list and
// current-wrapper global, and how the device makes one.
struct VertexKind {
    using Wrapper = FakeVertexShader9;
    using Shader = IDirect3DVertexShader9;
    static constexpr DWORD Version = 0xFFFE0300;
    static const IID& Iid() { return IID_IDirect3DVertexShader9; }
    static std::vector<ShaderOverrideRecord*>& Records() { return VertexShaderRecords; }
    static Wrapper*& Current() { return CurrentVSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, Shader** shader) {
        return device->CreateVertexShader(code, shader);
    }
};

struct PixelKind {
    using Wrapper = FakePixelShader9;
    using Shader = IDirect3DPixelShader9;
    static constexpr DWORD Version = 0xFFFF0300;
    static const IID& Iid() { return IID_IDirect3DPixelShader9; }
    static std::vector<ShaderOverrideRecord*>& Records() { return PixelShaderRecords; }
    static Wrapper*& Current() { return CurrentPSWrapper; }
    static HRESULT Create(IDirect3DDevice9* device, const DWORD* code, Shader** shader) {
        return device->CreatePixelShader(code, shader);
    }
};

// Reads the count without a lasting change, since Release returns what remains after undoing the
// AddRef. The object must still be alive, and both calls enter the recorder's log.
ULONG RefCount(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// A stand-in device for the shaders, and the live list and current wrapper of the kind
// emptied for each test and put back as they were afterwards.
template <class Kind>
class ShaderWrapperTest : public ::testing::Test {
protected:
    using Wrapper = typename Kind::Wrapper;
    using Shader = typename Kind::Shader;

    void SetUp() override {
        // savedRecords is empty here, so the swap parks the existing entries and leaves the live
        // list empty in one step.
        savedRecords.swap(Kind::Records());
        savedCurrent = Kind::Current();
        Kind::Current() = nullptr;
        device = RecNewDevice();
        ASSERT_NE(device, nullptr);
        // Taken after the device is made, so the device is part of the baseline and only shaders
        // move the count.
        liveAtStart = Rec_LiveObjects();
    }
    void TearDown() override {
        // Destroys what a failed test left listed. This has to come before the swap, which would
        // otherwise bring the saved records into the list being deleted, and before the device is
        // released, since a record may still release a shader.
        for (ShaderOverrideRecord* record : Kind::Records()) delete record;
        Kind::Records().swap(savedRecords);
        savedRecords.clear();
        Kind::Current() = savedCurrent;
        device->Release();
        Rec_Reset();
    }

    // A stand-in shader of the kind whose byte code carries marker (in a comment block).
    Shader* NewShader(DWORD marker = 0) {
        const DWORD code[] = {Kind::Version, 0x0001FFFE, marker, 0x0000FFFF};
        Shader* shader = nullptr;
        EXPECT_EQ(Kind::Create(device, code, &shader), D3D_OK);
        return shader;
    }
    // A live record of gameShader, not listed (as a Reset with ClearShaders 1 leaves it).
    static ShaderOverrideRecord* NewRecord(IUnknown* gameShader, IUnknown* replacement) {
        auto* record = new ShaderOverrideRecord(nullptr, 0, -1, 0, "00000000", true);
        record->GameShader = gameShader;
        record->ReplacementShader = replacement;
        return record;
    }
    // The same, listed in the kind's list.
    ShaderOverrideRecord* ListRecord(IUnknown* gameShader, IUnknown* replacement) {
        ShaderOverrideRecord* record = NewRecord(gameShader, replacement);
        EXPECT_TRUE(InsertLiveRecord(Kind::Records(), record));
        return record;
    }
    IDirect3DVertexShader9* NewPairedShader() {
        const DWORD code[] = {VertexKind::Version, 0x0000FFFF};
        IDirect3DVertexShader9* shader = nullptr;
        EXPECT_EQ(device->CreateVertexShader(code, &shader), D3D_OK);
        return shader;
    }

    IDirect3DDevice9Ex* device = nullptr;
    int liveAtStart = 0;

private:
    std::vector<ShaderOverrideRecord*> savedRecords;
    typename Kind::Wrapper* savedCurrent = nullptr;
};

using Kinds = ::testing::Types<VertexKind, PixelKind>;
class KindNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, VertexKind> ? "Vertex" : "Pixel";
    }
};
TYPED_TEST_SUITE(ShaderWrapperTest, Kinds, KindNames);
}  // namespace

TYPED_TEST(ShaderWrapperTest, AddRefAndReleaseAnswerTheInnerObjectsCounts) {
    auto* inner = this->NewShader();
    auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(inner, nullptr);
    ASSERT_NE(wrapper, nullptr);

    // The wrapper takes over the creator's single reference instead of adding one, so the first
    // AddRef answers 2.
    EXPECT_EQ(wrapper->AddRef(), 2u);
    EXPECT_EQ(wrapper->AddRef(), 3u);
    EXPECT_EQ(RefCount(inner), 3u);
    EXPECT_EQ(wrapper->Release(), 2u);
    // Raises the shared count from 2 back to 3. The two wrapper releases then answer 2 and 1,
    // which shows that the wrapper reports the inner object's count and not a tally of its own.
    inner->AddRef();  // a count the game does not hold through the wrapper
    EXPECT_EQ(wrapper->Release(), 2u);
    EXPECT_EQ(wrapper->Release(), 1u);
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

TYPED_TEST(ShaderWrapperTest, ProbeAnswersTheWrapperAndEveryOtherIdentifierTheInnerObject) {
    auto* inner = this->NewShader();
    ShaderOverrideRecord* record = this->NewRecord(inner, inner);
    auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(inner, record);
    ASSERT_NE(wrapper, nullptr);

    // Inner and Record follow the interface table, in this order.
    void** fields = reinterpret_cast<void**>(static_cast<typename TypeParam::Shader*>(wrapper));
    EXPECT_EQ(fields[1], inner);
    EXPECT_EQ(fields[2], record);

    void* scratch = nullptr;
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3D9, &scratch), 0x1000000);
    EXPECT_EQ(scratch, static_cast<typename TypeParam::Shader*>(wrapper));
    EXPECT_EQ(RefCount(inner), 1u);
    EXPECT_TRUE(IsSystemWrapper(wrapper));
    EXPECT_FALSE(IsSystemWrapper(inner));  // the real shader refuses the probe

    for (const IID* iid : {&TypeParam::Iid(), &IID_IUnknown}) {
        void* answer = nullptr;
        EXPECT_EQ(wrapper->QueryInterface(*iid, &answer), S_OK);
        EXPECT_EQ(answer, inner);
        EXPECT_EQ(RefCount(inner), 2u);
        inner->Release();
    }
    void* none = record;
    EXPECT_EQ(wrapper->QueryInterface(IID_IDirect3DTexture9, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    EXPECT_EQ(wrapper->Release(), 0u);
}

// The last release destroys the wrapper's own record, whether it is still listed or a Reset
// dropped it, and each shader that the game and the record held is released exactly once: the
// one the wrapper wraps by the game's release, the other and the paired vertex shader by the
// record's destruction.
TYPED_TEST(ShaderWrapperTest, LastReleaseDestroysItsOwnRecordAndReleasesEachShaderOnce) {
    struct Case {
        const char* name;
        bool ownReplacement;  // false: the device refused it and the record names the game's shader
        bool wrapsReplacement;  // OverrideMethod 0
    };
    const Case cases[] = {
        {"OverrideMethod 1", true, false},
        {"refused replacement", false, false},
        {"OverrideMethod 0", true, true},
    };
    const bool pixel = std::is_same_v<TypeParam, PixelKind>;
    for (const Case& c : cases) {
        for (bool listed : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (listed ? ", listed" : ", dropped by a Reset"));
            auto* game = this->NewShader(1);
            auto* replacement = c.ownReplacement ? this->NewShader(2) : game;
            IDirect3DVertexShader9* paired = pixel ? this->NewPairedShader() : nullptr;
            // Records keyed by addresses below and above every heap object, holding nothing.
            ShaderOverrideRecord* low = this->ListRecord(reinterpret_cast<IUnknown*>(0x10), nullptr);
            ShaderOverrideRecord* high = this->ListRecord(reinterpret_cast<IUnknown*>(0xFFFFFFF0), nullptr);
            ShaderOverrideRecord* record = listed ? this->ListRecord(game, replacement) : this->NewRecord(game, replacement);
            record->PairedVertexShader = paired;
            const auto others = std::vector<ShaderOverrideRecord*>{low, high};
            if (listed) {
                ASSERT_EQ(TypeParam::Records(), (std::vector<ShaderOverrideRecord*>{low, record, high}));
            }
            auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(c.wrapsReplacement ? replacement : game, record);
            ASSERT_NE(wrapper, nullptr);
            TypeParam::Current() = wrapper;

            wrapper->AddRef();
            EXPECT_EQ(wrapper->Release(), 1u);
            EXPECT_EQ(TypeParam::Records().size(), listed ? 3u : 2u);
            EXPECT_EQ(TypeParam::Current(), wrapper);
            Rec_Reset();
            EXPECT_EQ(wrapper->Release(), 0u);

            EXPECT_EQ(TypeParam::Records(), others);
            EXPECT_EQ(TypeParam::Current(), nullptr);
            EXPECT_EQ(RecCallsOn("Release", game), 1);
            if (c.ownReplacement) {
                EXPECT_EQ(RecCallsOn("Release", replacement), 1);
            }
            if (paired) {
                EXPECT_EQ(RecCallsOn("Release", paired), 1);
            }
            EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
            for (ShaderOverrideRecord* other : others) {
                EXPECT_TRUE(RemoveLiveRecord(TypeParam::Records(), other));
                delete other;
            }
        }
    }
}

// The runtime may give the address of a shader freed behind its wrapper to a new one, whose
// record then stands in the list under that address: only a wrapper's own record is its to
// destroy.
TYPED_TEST(ShaderWrapperTest, LastReleaseLeavesARecordThatIsNotItsOwn) {
    for (bool withRecord : {true, false}) {
        SCOPED_TRACE(withRecord ? "a record of its own, no longer listed" : "no record");
        auto* game = this->NewShader(1);
        IDirect3DVertexShader9* ownPaired = this->NewPairedShader();
        IDirect3DVertexShader9* listedPaired = this->NewPairedShader();
        ShaderOverrideRecord* own = this->NewRecord(game, game);
        own->PairedVertexShader = ownPaired;
        ShaderOverrideRecord* listed = this->ListRecord(game, nullptr);
        listed->PairedVertexShader = listedPaired;
        auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(game, withRecord ? own : nullptr);
        ASSERT_NE(wrapper, nullptr);
        Rec_Reset();
        EXPECT_EQ(wrapper->Release(), 0u);
        EXPECT_EQ(TypeParam::Records(), std::vector<ShaderOverrideRecord*>{listed});
        EXPECT_EQ(RecCallsOn("Release", ownPaired), withRecord ? 1 : 0);  // its record went
        EXPECT_EQ(RecCallsOn("Release", listedPaired), 0);
        if (!withRecord) delete own;
        EXPECT_TRUE(RemoveLiveRecord(TypeParam::Records(), listed));
        delete listed;
        EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
    }
}

TYPED_TEST(ShaderWrapperTest, LastReleaseClearsTheCurrentWrapperOnlyWhenItIsThatWrapper) {
    // Outlives both passes, so the second can make it current while a different wrapper is
    // released.
    auto* other = MakeShaderWrapper<typename TypeParam::Wrapper>(this->NewShader(), nullptr);
    ASSERT_NE(other, nullptr);
    for (bool releasedIsCurrent : {true, false}) {
        SCOPED_TRACE(releasedIsCurrent ? "the released wrapper is current" : "another wrapper is current");
        auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(this->NewShader(), nullptr);
        ASSERT_NE(wrapper, nullptr);
        auto* current = releasedIsCurrent ? wrapper : other;
        TypeParam::Current() = current;
        wrapper->AddRef();
        wrapper->Release();
        EXPECT_EQ(TypeParam::Current(), current);  // not the last release yet
        EXPECT_EQ(wrapper->Release(), 0u);
        EXPECT_EQ(TypeParam::Current(), releasedIsCurrent ? nullptr : other);
    }
    TypeParam::Current() = nullptr;
    other->Release();
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
}

TYPED_TEST(ShaderWrapperTest, GetFunctionAndGetDeviceAnswerForTheWrappedObject) {
    auto* game = this->NewShader(0xAAAA);
    // A scan that did not skip comment blocks would stop at this marker and report 12 bytes
    // instead of 16.
    auto* replacement = this->NewShader(0x0000FFFF);  // a comment that looks like the end token
    auto* wrapper = MakeShaderWrapper<typename TypeParam::Wrapper>(replacement, nullptr);
    ASSERT_NE(wrapper, nullptr);

    const DWORD expected[] = {TypeParam::Version, 0x0001FFFE, 0x0000FFFF, 0x0000FFFF};
    UINT size = 0;
    // A null buffer asks for the size only; the second call passes a 32-byte buffer and gets size
    // cut back to the 16 bytes written.
    EXPECT_EQ(wrapper->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, sizeof expected);
    DWORD code[8] = {};
    size = sizeof code;
    EXPECT_EQ(wrapper->GetFunction(code, &size), D3D_OK);
    ASSERT_EQ(size, sizeof expected);
    EXPECT_EQ(std::memcmp(code, expected, sizeof expected), 0);

    ULONG deviceCount = RefCount(this->device);
    IDirect3DDevice9* answered = nullptr;
    EXPECT_EQ(wrapper->GetDevice(&answered), D3D_OK);
    EXPECT_EQ(answered, static_cast<IDirect3DDevice9*>(this->device));
    // GetDevice hands the caller a new reference, which is why the answer is released below.
    EXPECT_EQ(RefCount(this->device), deviceCount + 1);
    answered->Release();

    EXPECT_EQ(wrapper->Release(), 0u);
    // Never wrapped, so the test still owns its only reference.
    game->Release();
}

// The stand-in shaders that the tests above rely on behave as the real runtime's do.
TYPED_TEST(ShaderWrapperTest, StandInShadersCountAndRefuseLikeTheRuntime) {
    typename TypeParam::Shader* shader = nullptr;
    // Flipping bit 16 turns 0xFFFE0300 into 0xFFFF0300 and the reverse, so each kind is offered
    // the other's version token.
    const DWORD otherKind[] = {TypeParam::Version ^ 0x00010000, 0x0000FFFF};
    EXPECT_EQ(TypeParam::Create(this->device, otherKind, &shader), D3DERR_INVALIDCALL);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(TypeParam::Create(this->device, nullptr, &shader), D3DERR_INVALIDCALL);

    const char* method = std::is_same_v<TypeParam, VertexKind> ? "CreateVertexShader" : "CreatePixelShader";
    // The forced result stays in force for this method until Rec_ClearResult, so it must be
    // cleared before NewShader can succeed again.
    Rec_SetResult(method, static_cast<uint32_t>(E_OUTOFMEMORY));
    const DWORD code[] = {TypeParam::Version, 0x0000FFFF};
    EXPECT_EQ(TypeParam::Create(this->device, code, &shader), E_OUTOFMEMORY);
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);
    Rec_ClearResult(method);

    shader = this->NewShader();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart + 1);
    EXPECT_NE(Rec_FindCall(method, 0), -1);
    UINT size = 0;
    EXPECT_EQ(shader->GetFunction(nullptr, &size), D3D_OK);
    EXPECT_EQ(size, 4 * sizeof(DWORD));
    // Room for 8 bytes where the shader needs 16, so the call must fail instead of copying a part.
    DWORD small[2];
    size = sizeof small;
    EXPECT_EQ(shader->GetFunction(small, &size), D3DERR_INVALIDCALL);
    EXPECT_EQ(shader->Release(), 0u);
    EXPECT_EQ(Rec_LiveObjects(), this->liveAtStart);

    Rec_SetPlainRecording(1);
    // A made-up address that is never dereferenced. Finding it unchanged shows that plain
    // recording reports success without creating a shader or writing the output, so callers in
    // that mode cannot rely on the returned pointer.
    shader = reinterpret_cast<typename TypeParam::Shader*>(0x1234);
    EXPECT_EQ(TypeParam::Create(this->device, code, &shader), D3D_OK);
    EXPECT_EQ(shader, reinterpret_cast<typename TypeParam::Shader*>(0x1234));  // only recorded
    Rec_SetPlainRecording(0);
}
