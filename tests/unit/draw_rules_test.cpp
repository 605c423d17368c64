#include "render/draw_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/d3dx_library.h"
#include "device_fixture.h"
#include "rec_d3d9.h"
#include "records/device_resource_state.h"
#include "render/draw_constants.h"
#include "render/stream_state.h"
#include "render/texture_identification.h"
#include "render/texture_wrapper.h"

namespace {
// Marks a register, index or screen-window edge as not set. Zero cannot serve, since register 0
// and preset index 0 are both valid.
constexpr int32_t None = -1;

// A 16-byte vertex: byte 0 is 0xF0, bytes 2..3 the word 0xFFFF, bytes 4..7 the word 0x44332211
// (little-endian), bytes 12..15 the word 0x12345678.
const uint8_t Vertex16[16] = {0xF0, 0x01, 0xFF, 0xFF, 0x11, 0x22, 0x33, 0x44,
                              0x55, 0x66, 0x77, 0x88, 0x78, 0x56, 0x34, 0x12};

// The tests vary stream, offset and type; the usage is the same throughout, so no result here can
// depend on it.
D3DVERTEXELEMENT9 Element(WORD stream, WORD offset, D3DDECLTYPE type) {
    // The cast is needed because the braces would refuse the narrowing from the enum to the BYTE
    // member.
    return {stream, offset, static_cast<BYTE>(type), D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0};
}

// The answer of the stand-in for D3DXGetFVFVertexSize.
UINT fvfSizeAnswer = 0;
// Ignores the FVF code, so a test picks the vertex size freely. It is WINAPI because it takes the
// place of the D3DX entry in the function table.
UINT WINAPI FixedFVFSize(DWORD) { return fvfSizeAnswer; }

// Bitwise CRC-32 (reflected, 0xEDB88320), independent of the library's.
uint32_t ReferenceCrc32(const uint8_t* data, size_t count) {
    // The register starts as all ones and is inverted at the end, as the standard CRC-32 demands;
    // leaving out either gives a different checksum for the same bytes.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1) is 0xFFFFFFFF when the low bit is set and 0 when it is clear, so the
        // polynomial is mixed in just when a one is shifted out. Eight rounds use up the byte that
        // was xored in above.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// Puts the globals shared by the steps back to an empty state. It runs in SetUp and again in
// TearDown, so neither an earlier test nor this one leaks values into the next.
void ResetRuleGlobals() {
    std::memset(FirstVertexData, 0, sizeof FirstVertexData);
    std::memset(FirstVertexPos, 0, sizeof FirstVertexPos);
    std::memset(FirstTexVertexPos, 0, sizeof FirstTexVertexPos);
    std::memset(TexCounterValue, 0, sizeof TexCounterValue);
    // The cast reaches the matrix's first float, so the size is given as sixteen floats.
    std::memset(static_cast<float*>(FetchedTexMatrix), 0, 16 * sizeof(float));
    // A default-constructed request is one that is not pending.
    RequestedDrawPreset = DrawPresetRequest();
    // Cleared without a Release, because the rules keep this pointer without a reference of their
    // own; a Release here would take away a reference that belongs to someone else.
    StreamVertexBuffer = nullptr;
    LastSetFVF = 0;
    ClearStageTextures();
}

class DrawRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = RecNewDevice();
        // The whole function table is copied because tests overwrite its GetFVFVertexSize entry,
        // some with a fixed answer and one with null; TearDown puts the copy back.
        savedD3DX = D3DX();
        savedWidth = ScreenWidth;
        savedHeight = ScreenHeight;
        ScreenWidth = 1920;
        ScreenHeight = 1080;
        ResetRuleGlobals();
        // A record whose every register, stage and preset is "none" until a test sets it.
        record.PresIndex = None;
        // Stage 0 rather than none, so that a test needs only to fill WrappedStageTextures[0] to
        // have its texture looked up.
        record.DefStage = 0;
        record.FirstVertexPosReg = record.FirstTexVertexPosReg = record.GetMatrixTexFromReg = None;
        Rec_Reset();
    }
    void TearDown() override {
        // The wrappers and objects were made from the device, so they go first and the device goes
        // last. StreamVertexBuffer may still point at a released buffer until ResetRuleGlobals
        // clears it below.
        for (F_IDirect3DTexture9* wrapper : wrappers) wrapper->Release();
        for (IUnknown* object : objects) object->Release();
        Rec_Reset();
        D3DX() = savedD3DX;
        ScreenWidth = savedWidth;
        ScreenHeight = savedHeight;
        ResetRuleGlobals();
        device->Release();
    }

    // A wrapped 4x4 A8R8G8B8 texture of the managed pool (each byte 0xCD) with this Crc.
    F_IDirect3DTexture9* Texture(uint32_t crc) {
        // The real texture is not added to the objects list: TearDown releases the wrapper alone.
        IDirect3DTexture9* real = nullptr;
        device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &real, nullptr);
        F_IDirect3DTexture9* wrapper = MakeTextureWrapper(real, device, 4, 4, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
        // Overwrites whatever the wrapper started with. Passing TextureCrcNotComputed makes the
        // steps work the CRC out from the texels; any other value is used as it is.
        wrapper->Crc = crc;
        wrappers.push_back(wrapper);
        return wrapper;
    }
    // Appends an entry to the record's list and returns it, so that the test can add rules or a
    // preset. The list is searched by bisection on Crc, so an entry out of order could be missed.
    // The index is what a match reports as MatchedIndex.
    DefinedTexture* Defined(uint32_t crc, int32_t index = None) {
        auto* texture = new DefinedTexture();
        texture->Crc = crc;
        texture->Index = index;
        record.DefinedTextures.push_back(texture);  // tests add them in ascending order
        return texture;
    }
    // A rule without a screen window on the element at offset, with one point per value
    // (ascending), each of the group and with GetVertex set, so that a hit shows in the pass.
    static VBRule* Rule(int32_t offset, int32_t compareType, std::vector<uint32_t> values, bool isDisabledList,
                        GroupRecord* group = nullptr) {
        // The rule goes into a rule list, which DeleteRules empties between cases. The group is
        // kept as a plain pointer, so it must still exist when the step runs; tests declare it as
        // a local ahead of the call.
        auto* rule = new VBRule();
        rule->Offset = offset;
        rule->CompareType = compareType;
        // With no edge set, the rule applies whatever the screen size is.
        rule->StartResW = rule->StartResH = rule->EndResW = rule->EndResH = None;
        rule->IsDisabledList = isDisabledList;
        for (uint32_t value : values) {
            auto* point = new PointRecord();
            point->Value = value;
            point->GetVertex = true;
            // No preset by default; the preset test sets this on the point afterwards.
            point->PresIndex = None;
            point->Group = group;
            rule->Points.push_back(point);
        }
        return rule;
    }
    // The first constant is 1 to 4 and the second 5 to 8, so the values found in a register tell
    // which of the two was written there. None for a register leaves that constant without a
    // target.
    static GroupRecord Group(int32_t reg1, int32_t reg2) {
        GroupRecord group;
        group.Const1Reg = reg1;
        group.Const2Reg = reg2;
        group.Const1X = 1, group.Const1Y = 2, group.Const1Z = 3, group.Const1W = 4;
        group.Const2X = 5, group.Const2Y = 6, group.Const2Z = 7, group.Const2W = 8;
        return group;
    }
    // Fills the whole buffer from a function of the byte's position, so that a copied byte shows
    // where it came from. The Lock made here is logged too, so tests take their start count after
    // creating buffers.
    IDirect3DVertexBuffer9* Buffer(UINT length, uint8_t (*pattern)(UINT)) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        device->CreateVertexBuffer(length, 0, 0, D3DPOOL_MANAGED, &buffer, nullptr);
        void* data = nullptr;
        buffer->Lock(0, 0, &data, 0);
        for (UINT i = 0; i < length; ++i) static_cast<uint8_t*>(data)[i] = pattern(i);
        buffer->Unlock();
        objects.push_back(buffer);
        return buffer;
    }
    // Takes the list by value because it appends the end marker that CreateVertexDeclaration needs
    // to find the end of the elements. The declaration stays set on the device for the steps that
    // follow.
    void Declare(std::vector<D3DVERTEXELEMENT9> elements) {
        elements.push_back(D3DDECL_END());
        IDirect3DVertexDeclaration9* declaration = nullptr;
        device->CreateVertexDeclaration(elements.data(), &declaration);
        device->SetVertexDeclaration(declaration);
        objects.push_back(declaration);
    }
    // Step 13 on a UP draw's vertex (of which the draw uses vertexDataSize bytes), or
    // (vertexData NULL) on the bound streams.
    DrawPassState Step13(const void* vertexData, uint32_t vertexOffset = 0,
                         uint32_t vertexDataSize = sizeof Vertex16) {
        // A new state for each call, so no flag or match is carried over from an earlier draw. The
        // defaults matter: Defined starts out true and VertexRead false.
        DrawPassState pass;
        CheckVertexTextureAndRules(device, record, pass, vertexOffset, vertexData, vertexDataSize);
        return pass;
    }
    // Reads through the device, so each call adds a GetVertexShaderConstantF entry to the log. A
    // test that counts such reads has to allow for its own.
    std::vector<float> VertexConstant(UINT reg) {
        std::vector<float> value(4);
        device->GetVertexShaderConstantF(reg, value.data(), 1);
        return value;
    }
    // Registers that SetVertexShaderConstantF was called on since start.
    static std::vector<uint32_t> WrittenRegisters(int start = 0) {
        // The registers come in call order with repeats kept, so comparing with a list checks the
        // number and the order of the writes as well as their targets.
        std::vector<uint32_t> registers;
        for (const LoggedCall& call : CallsNamed("SetVertexShaderConstantF", start)) registers.push_back(call.args[0]);
        return registers;
    }

    IDirect3DDevice9Ex* device = nullptr;
    ShaderOverrideRecord record{nullptr, None, None, 0, "", true};
    // Released in TearDown; the stage table is filled with these same pointers by the tests.
    std::vector<F_IDirect3DTexture9*> wrappers;
    std::vector<IUnknown*> objects;
    // The table as it was before the test changed it.
    D3DXFunctions savedD3DX;
    uint32_t savedWidth = 0, savedHeight = 0;
};

// The keys lie on both sides of the sign bit. Compared as signed numbers, 0x80000000 and
// 0xFFFFFFFF would sort below 1, and the bisection would turn the wrong way and miss them.
TEST(DrawRulesSearch, BisectsUnsignedKeysOfTexturesAndPoints) {
    const uint32_t keys[] = {1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    std::vector<DefinedTexture*> textures;
    std::vector<PointRecord*> points;
    for (uint32_t key : keys) {
        textures.push_back(new DefinedTexture());
        textures.back()->Crc = key;
        points.push_back(new PointRecord());
        points.back()->Value = key;
    }
    struct Case { uint32_t key; int32_t position; };
    // The misses fall below the first key (0), between the first two (5) and between the last two
    // (0x80000001), so the search must end without a match at the front and inside the list.
    const Case cases[] = {{1, 0}, {0x7FFFFFFF, 1}, {0x80000000, 2}, {0xFFFFFFFF, 3},
                          {0, -1}, {5, -1}, {0x80000001, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindSorted(textures, &DefinedTexture::Crc, c.key), c.position) << std::hex << c.key;
        EXPECT_EQ(FindSorted(points, &PointRecord::Value, c.key), c.position) << std::hex << c.key;
    }
    // An empty list has no middle element to look at; the answer must still be -1, even for key 0.
    EXPECT_EQ(FindSorted(std::vector<PointRecord*>(), &PointRecord::Value, 0), -1);
    for (DefinedTexture* texture : textures) delete texture;
    for (PointRecord* point : points) delete point;
}

// Byte i of the buffer of stream 0 and of stream 1.
uint8_t Stream0Byte(UINT i) { return static_cast<uint8_t>(i & 0x7F); }
// Bit 7 tells the streams apart: position 10 holds 0x0A in stream 0 and 0x8A in stream 1. A copy
// from the wrong buffer therefore differs in each byte.
uint8_t Stream1Byte(UINT i) { return static_cast<uint8_t>(0x80 | (i & 0x7F)); }

// With no vertex passed in, the step gathers one from the bound streams. Whenever the stream
// changes along the declaration, it copies that stream's whole vertex behind the bytes gathered so
// far. The expected buffer is rebuilt here from the list of copies and compared in full.
TEST_F(DrawRulesTest, TheFirstVertexIsReadStreamAfterStream) {
    struct Copy { int stream; uint32_t at, count; };
    struct Case {
        const char* name;
        std::vector<D3DVERTEXELEMENT9> elements;
        UINT lengths[2];
        std::vector<Copy> copies;  // in the order of the locks
        int32_t vertexSize;
    };
    // A stream's size runs to the end of its furthest element. In the first case stream 0 is 16 +
    // 4 = 20 bytes and stream 1 is 8, so the parts start at 0, 20 and 28 and end at 48. In the
    // third, 984 + 16 = 1000 bytes leave room for 200 of stream 1's 400. In the last, 8 + 16 = 24
    // exceeds the 20-byte buffer, so nothing is locked, yet the size still grows from 16 to 32.
    const Case cases[] = {
        {"streams 0, 1, 0: stream 0 read twice, the second copy after stream 1's bytes",
         {Element(0, 0, D3DDECLTYPE_FLOAT4), Element(1, 0, D3DDECLTYPE_FLOAT2), Element(0, 16, D3DDECLTYPE_FLOAT1)},
         {64, 64}, {{0, 0, 20}, {1, 20, 8}, {0, 28, 20}}, 48},
        {"streams of 32 and 12 bytes",
         {Element(0, 0, D3DDECLTYPE_FLOAT4), Element(0, 16, D3DDECLTYPE_FLOAT4), Element(1, 0, D3DDECLTYPE_FLOAT3)},
         {64, 64}, {{0, 0, 32}, {1, 32, 12}}, 44},
        {"a declaration of more than 1200 bytes: only what fits is locked and copied",
         {Element(0, 0, D3DDECLTYPE_FLOAT4), Element(0, 984, D3DDECLTYPE_FLOAT4), Element(1, 384, D3DDECLTYPE_FLOAT4)},
         {1100, 500}, {{0, 0, 1000}, {1, 1000, 200}}, 1200},
        {"a buffer smaller than the offset and size is not locked; the count still advances",
         {Element(0, 0, D3DDECLTYPE_FLOAT4), Element(1, 0, D3DDECLTYPE_FLOAT4)},
         {64, 20}, {{0, 0, 16}}, 32},
    };
    // Not zero, so that a read which forgot the offset would give other bytes: the first byte of
    // stream 0 must be 0x08, not 0x00.
    const uint32_t vertexOffset = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DVertexBuffer9* buffers[2] = {Buffer(c.lengths[0], Stream0Byte), Buffer(c.lengths[1], Stream1Byte)};
        // The strides are 0 on purpose: the sizes expected above come from the declaration's
        // elements.
        device->SetStreamSource(0, buffers[0], 0, 0);
        device->SetStreamSource(1, buffers[1], 0, 0);
        Declare(c.elements);
        StreamVertexBuffer = buffers[0];
        // A filler that shows which bytes were left alone, such as the gap of the buffer that is
        // not locked and the tail behind the last copy.
        std::memset(FirstVertexData, 0xEE, sizeof FirstVertexData);
        record.CheckTexCRC = true;
        DeleteRules(record.VBRules);
        // The vertex is read just when there is a rule list to run. A rule without points is
        // enough to cause the read and cannot match anything.
        record.VBRules.push_back(Rule(0, 4, {}, false));
        // Taken after the buffers are bound, so the device's own references are included and any
        // difference afterwards comes from the step.
        ULONG counts[2] = {RefCount(buffers[0]), RefCount(buffers[1])};
        int start = Rec_CallCount();

        DrawPassState pass = Step13(nullptr, vertexOffset);

        uint8_t expected[FirstVertexDataSize];
        std::memset(expected, 0xEE, sizeof expected);
        // The copies are laid down in lock order at their positions in the gathered vertex, while
        // the source position restarts at vertexOffset for each of them.
        for (const Copy& copy : c.copies) {
            for (uint32_t k = 0; k < copy.count; ++k)
                expected[copy.at + k] = (copy.stream ? Stream1Byte : Stream0Byte)(vertexOffset + k);
        }
        EXPECT_EQ(std::memcmp(FirstVertexData, expected, sizeof expected), 0);
        EXPECT_EQ(pass.VertexSize, c.vertexSize);
        EXPECT_EQ(pass.FirstVertex, FirstVertexData);
        std::vector<LoggedCall> locks = CallsNamed("Lock", start);
        // An assertion that stops the test, because the loop below uses the lock's index to look
        // up the expected copy.
        ASSERT_EQ(locks.size(), c.copies.size());
        for (size_t i = 0; i < locks.size(); ++i) {
            EXPECT_EQ(locks[i].self, buffers[c.copies[i].stream]);
            // The arguments are logged in the order of Lock: offset, size, the pointer that
            // receives the data, then the flags.
            EXPECT_EQ(locks[i].args[0], vertexOffset);
            EXPECT_EQ(locks[i].args[1], c.copies[i].count);
            EXPECT_EQ(locks[i].args[3], static_cast<uint32_t>(D3DLOCK_READONLY));
        }
        EXPECT_EQ(CallsNamed("Unlock", start).size(), c.copies.size());
        // The buffer of the stream handled last, without a reference of the rules' own.
        EXPECT_EQ(StreamVertexBuffer, buffers[c.elements.back().Stream]);
        EXPECT_EQ(RefCount(buffers[0]), counts[0]);
        EXPECT_EQ(RefCount(buffers[1]), counts[1]);
        EXPECT_EQ(pass.FirstElementType, D3DDECLTYPE_FLOAT4);
    }
}

// Rules on a UP draw's vertex whose size D3DX gives from the FVF. The rule's IsDisabledList is
// set and its point sets the vertex-read flag, so that the three outcomes differ: a rule not
// tried leaves the flags as the texture check left them, a miss sets the defined flag, a hit
// clears it and sets the vertex-read flag.
TEST_F(DrawRulesTest, TheComparedElementIsReadByItsTypeAndOnlyFromTheBytesRead) {
    // NotTried leaves both flags false, Miss sets Defined alone, and Hit sets VertexRead alone, so
    // the two checks at the end tell the three apart.
    enum Outcome { NotTried, Miss, Hit };
    struct Case {
        const char* name;
        int32_t offset, compareType;
        int vertexSize;  // -1: D3DX without GetFVFVertexSize
        uint32_t point;
        Outcome outcome;
    };
    // Offset counts elements of the compared size, not bytes. CompareType 2 with Offset 1 reads
    // bytes 2 and 3, and a 32-bit compare with Offset 3 reads bytes 12 to 15. That element ends at
    // 16, so a 13-byte vertex is too short although the element begins inside it, and a 3-byte
    // vertex is shorter than one element.
    const Case cases[] = {
        {"CompareType 1: a byte, zero-extended", 0, 1, 16, 0xF0, Hit},
        {"CompareType 2: a word, sign-extended: 0xFFFF is 0xFFFFFFFF", 1, 2, 16, 0xFFFFFFFF, Hit},
        {"CompareType 2: 0xFFFF is not 0x0000FFFF", 1, 2, 16, 0xFFFF, Miss},
        {"CompareType 4, Offset 3 on a 16-byte vertex: bytes 12 to 15", 3, 4, 16, 0x12345678, Hit},
        {"any other CompareType: a 32-bit word", 1, 7, 16, 0x44332211, Hit},
        {"Offset 3, CompareType 4 on a 3-byte vertex", 3, 4, 3, 0x12345678, NotTried},
        {"an element past the bytes of a 13-byte vertex", 3, 4, 13, 0x12345678, NotTried},
        {"a negative Offset", -1, 1, 16, 0xF0, NotTried},
        {"no D3DX: no vertex size", 0, 1, -1, 0xF0, NotTried},
    };
    record.CheckTexCRC = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // For -1 the cast gives a huge number, but nothing asks for it, since the function pointer
        // is null in that case.
        fvfSizeAnswer = static_cast<UINT>(c.vertexSize);
        D3DX().GetFVFVertexSize = c.vertexSize < 0 ? nullptr : FixedFVFSize;
        DeleteRules(record.VBRules);
        record.VBRules.push_back(Rule(c.offset, c.compareType, {c.point}, true));

        DrawPassState pass = Step13(Vertex16);

        EXPECT_EQ(pass.Defined, c.outcome == Miss);
        EXPECT_EQ(pass.VertexRead, c.outcome == Hit);
        // Without the D3DX function the size stays 0, so no element fits and the rule is passed
        // over.
        EXPECT_EQ(pass.VertexSize, c.vertexSize < 0 ? 0 : c.vertexSize);
    }
    EXPECT_EQ(Rec_FindCall("Lock", 0), -1);  // UP vertices are read where the game has them
}

// The FVF answer of 64 must lose to the declaration's 12 bytes. Had it been used, the first rule
// would find 0x12345678 at bytes 12 to 15, which the vertex passed in does hold.
TEST_F(DrawRulesTest, AUpVertexIsSizedByTheDeclarationWhenThereIsOne) {
    fvfSizeAnswer = 64;
    D3DX().GetFVFVertexSize = FixedFVFSize;
    Declare({Element(0, 0, D3DDECLTYPE_FLOAT3)});
    record.CheckTexCRC = true;
    record.VBRules.push_back(Rule(3, 4, {0x12345678}, true));  // bytes 12 to 15: past 12 bytes
    record.VBRules.push_back(Rule(1, 4, {0x44332211}, true));
    int start = Rec_CallCount();

    DrawPassState pass = Step13(Vertex16);

    // The FLOAT3 gives 12 bytes, less than the 16 the draw uses, so the smaller number stands.
    EXPECT_EQ(pass.VertexSize, 12);
    // The state points at the caller's vertex itself; FirstVertexData is used just for vertices
    // gathered from streams.
    EXPECT_EQ(pass.FirstVertex, Vertex16);
    EXPECT_TRUE(pass.VertexRead);  // the second rule hit
    EXPECT_EQ(Rec_FindCall("GetStreamSource", start), -1);
}

namespace {
// Bytes that end where a page without access begins: a read past them faults.
class BytesBeforeANoAccessPage {
public:
    // Commits two pages, closes the second and places the bytes against the border. With 4096-byte
    // pages and 8 bytes the data starts at 4088, so reading a ninth byte faults at once instead of
    // returning a stray value. The count must not exceed one page.
    explicit BytesBeforeANoAccessPage(const void* bytes, size_t count) {
        SYSTEM_INFO system = {};
        GetSystemInfo(&system);
        page_ = system.dwPageSize;
        base_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        // If the page cannot be closed the memory is given back and Data() returns null, so the
        // test stops at its assertion rather than passing without the guard. VirtualProtect also
        // fails if it has nowhere to store the old protection.
        if (base_ && !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old)) Free();
        if (base_) {
            data_ = base_ + page_ - count;
            std::memcpy(data_, bytes, count);
        }
    }
    ~BytesBeforeANoAccessPage() { Free(); }
    const uint8_t* Data() const { return data_; }

private:
    void Free() {
        // MEM_RELEASE takes the base address of the reservation and a size of 0; it gives back
        // both pages together.
        if (base_) VirtualFree(base_, 0, MEM_RELEASE);
        // Clearing the pointers lets the destructor call Free again after the constructor has
        // already done so.
        base_ = data_ = nullptr;
    }
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
    size_t page_ = 0;
};
}  // namespace

// A declaration of a 16-byte FLOAT4 vertex over a UP draw of 8 bytes (the game's stride
// smaller than what the declaration describes): the rules and the first-vertex position read
// only those 8 bytes. The first rule's element (bytes 8 to 11) is not tried, the second's
// (bytes 4 to 7) matches, and the FLOAT4 is not decoded from 8 bytes.
TEST_F(DrawRulesTest, AUpVertexIsReadOnlyWithinTheBytesTheDrawUses) {
    // The declaration claims 16 bytes and the draw offers 8, so the smaller count must limit both
    // steps.
    Declare({Element(0, 0, D3DDECLTYPE_FLOAT4)});
    BytesBeforeANoAccessPage vertex(Vertex16, 8);
    ASSERT_NE(vertex.Data(), nullptr);
    record.CheckTexCRC = true;
    record.FirstVertexPosReg = 3;
    record.VBRules.push_back(Rule(2, 4, {0x88776655}, true));
    record.VBRules.push_back(Rule(1, 4, {0x44332211}, false));
    const float nines[4] = {9, 9, 9, 9};
    // Known values in the position, so that it can be seen to stay as it was when the vertex is
    // too short to decode.
    std::memcpy(FirstVertexPos, nines, sizeof nines);

    DrawPassState pass = Step13(vertex.Data(), 0, 8);
    WriteFirstVertexPosition(device, record, pass);

    EXPECT_EQ(pass.VertexSize, 8);
    EXPECT_TRUE(pass.Defined);     // the second rule hit; a miss of the first would clear it
    EXPECT_TRUE(pass.VertexRead);
    // The register is still written, with the position as it stood before the draw.
    EXPECT_EQ(VertexConstant(3), (std::vector<float>{9, 9, 9, 9}));
}

// A miss sets Defined to the rule's IsDisabledList and goes on to the next rule; a hit sets it to
// the opposite and stops. In the first case the miss gives true and the enabling hit gives true
// again. In the last, the disabling hit gives false, and the second rule, which would match and
// write register 9, is not reached.
TEST_F(DrawRulesTest, TheFirstRuleWhosePointMatchesEndsTheListAndSetsTheDefinedFlag) {
    struct Case {
        const char* name;
        bool disabled1, hit1, disabled2, hit2;
        bool defined;
        bool secondApplied;
    };
    const Case cases[] = {
        {"a miss in a disabling list, then a hit in an enabling one", true, false, false, true, true, true},
        {"two misses: the second rule's IsDisabledList", false, false, true, false, true, false},
        {"two misses, the second enabling", true, false, false, false, false, false},
        {"a hit in a disabling list ends the list", true, true, false, true, false, false},
    };
    // Only the second rule carries a group, so a write to register 9 proves that this rule was
    // applied.
    GroupRecord second = Group(9, None);
    record.CheckTexCRC = true;
    D3DX().GetFVFVertexSize = FixedFVFSize;
    fvfSizeAnswer = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteRules(record.VBRules);
        // Both rules compare byte 0 of the vertex, which is 0xF0; the value 0x01 therefore misses.
        record.VBRules.push_back(Rule(0, 1, {c.hit1 ? 0xF0u : 0x01u}, c.disabled1));
        record.VBRules.push_back(Rule(0, 1, {c.hit2 ? 0xF0u : 0x01u}, c.disabled2, &second));
        int start = Rec_CallCount();

        DrawPassState pass = Step13(Vertex16);

        EXPECT_EQ(pass.Defined, c.defined);
        EXPECT_EQ(WrittenRegisters(start), c.secondApplied ? std::vector<uint32_t>{9} : std::vector<uint32_t>{});
    }
}

// A matched point writes each of its group's constants whose register is set. With neither set,
// the first two numbers of the first constant go to the middle of TexCounterValue instead: 20 and
// 30 become 1 and 2, while 10 and 40 stay.
TEST_F(DrawRulesTest, AMatchedPointGivesItsGroupsConstants) {
    struct Case {
        int32_t reg1, reg2;
        std::vector<uint32_t> written;
        float y, z;  // TexCounterValue afterwards, from 20 and 30
    };
    const Case cases[] = {
        {None, None, {}, 1, 2},  // neither register: Const1X and Const1Y go to the counter value
        {5, None, {5}, 20, 30},
        {None, 7, {7}, 20, 30},
        {5, 7, {5, 7}, 20, 30},
    };
    record.CheckTexCRC = true;
    D3DX().GetFVFVertexSize = FixedFVFSize;
    fvfSizeAnswer = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.reg1 << ", " << c.reg2);
        GroupRecord group = Group(c.reg1, c.reg2);
        DeleteRules(record.VBRules);
        record.VBRules.push_back(Rule(0, 1, {0xF0}, false, &group));
        // Set again for each case, since the first case changes two of the values.
        const float counter[4] = {10, 20, 30, 40};
        std::memcpy(TexCounterValue, counter, sizeof counter);
        int start = Rec_CallCount();

        Step13(Vertex16);

        EXPECT_EQ(WrittenRegisters(start), c.written);
        if (c.reg1 != None) {
            EXPECT_EQ(VertexConstant(c.reg1), (std::vector<float>{1, 2, 3, 4}));
        }
        if (c.reg2 != None) {
            EXPECT_EQ(VertexConstant(c.reg2), (std::vector<float>{5, 6, 7, 8}));
        }
        EXPECT_EQ(TexCounterValue[0], 10);
        EXPECT_EQ(TexCounterValue[1], c.y);
        EXPECT_EQ(TexCounterValue[2], c.z);
        EXPECT_EQ(TexCounterValue[3], 40);
    }
}

// The requests are made in the order record, texture, point, and a later one replaces an earlier
// one. With ids 1, 2 and none the texture's 2 remains; with 1, 2 and 3 the point's 3 does.
TEST_F(DrawRulesTest, PresetRequestsOfRecordTextureAndPointTheLastWins) {
    struct Case {
        uint32_t recordId, textureId, pointId;  // 0: that one requests none
        uint32_t requested;                      // 0: nothing pending
    };
    const Case cases[] = {{0, 0, 0, 0}, {1, 0, 0, 1}, {1, 2, 0, 2}, {1, 2, 3, 3}, {0, 0, 3, 3}};
    WrappedStageTextures[0] = Texture(0xAB);
    record.CheckTexCRC = true;
    DefinedTexture* texture = Defined(0xAB);
    D3DX().GetFVFVertexSize = FixedFVFSize;
    fvfSizeAnswer = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recordId << c.textureId << c.pointId);
        // Drops the request of the case before, so Pending reflects this case alone.
        RequestedDrawPreset = DrawPresetRequest();
        // An index of 0 already counts as a request; None is what means no preset. The id shows
        // whose preset was taken.
        record.PresIndex = c.recordId ? 0 : None;
        record.Preset.Id = c.recordId;
        texture->PresIndex = c.textureId ? 0 : None;
        texture->Preset.Id = c.textureId;
        DeleteRules(texture->VBRules);
        texture->VBRules.push_back(Rule(0, 1, {0xF0}, false));
        texture->VBRules[0]->Points[0]->PresIndex = c.pointId ? 0 : None;
        texture->VBRules[0]->Points[0]->Preset.Id = c.pointId;

        Step13(Vertex16);

        EXPECT_EQ(RequestedDrawPreset.Pending, c.requested != 0);
        if (c.requested) {
            EXPECT_EQ(RequestedDrawPreset.Preset.Id, c.requested);
        }
    }
}

// The request must hold a copy of the preset, because the record it came from can be deleted while
// the request is still pending.
TEST_F(DrawRulesTest, ARequestedPresetOutlivesTheRecordItCameFrom) {
    // Allocated on its own instead of using the fixture's record, so that it can be deleted in the
    // middle of the test.
    auto* source = new ShaderOverrideRecord(nullptr, None, None, 0, "", true);
    source->PresIndex = 0x21;
    source->Preset.Id = 0x21;
    // A different value in each constant, so that a copy which is too short or shifted is noticed.
    for (int i = 0; i < PresetConstCount; ++i) source->Preset.Const[i] = 0x3F800000u + i;
    source->Preset.UseSepSettings = true;
    source->Preset.Convergence = 0x40000000u;
    source->Preset.Separation = 0x42480000u;
    DrawPassState pass;
    CheckVertexTextureAndRules(device, *source, pass, 0, nullptr, 0);
    delete source;
    // A new record may take the freed memory: the request must not see it.
    auto* other = new ShaderOverrideRecord(nullptr, None, None, 0, "", true);
    // Differs from the source in the id and the constants, so a request that still pointed at the
    // old memory would show these values if the allocator reused it.
    other->Preset.Id = 0x99;
    std::memset(other->Preset.Const, 0, sizeof other->Preset.Const);

    ASSERT_TRUE(RequestedDrawPreset.Pending);
    EXPECT_EQ(RequestedDrawPreset.Preset.Id, 0x21u);
    for (int i = 0; i < PresetConstCount; ++i) EXPECT_EQ(RequestedDrawPreset.Preset.Const[i], 0x3F800000u + i);
    EXPECT_TRUE(RequestedDrawPreset.Preset.UseSepSettings);
    EXPECT_EQ(RequestedDrawPreset.Preset.Convergence, 0x40000000u);
    EXPECT_EQ(RequestedDrawPreset.Preset.Separation, 0x42480000u);
    delete other;
}

// Everything that could match is in place: a texture without a CRC, an entry for Crc 0 and a rule
// that fits the vertex. With CheckTexCRC clear none of it may be touched, and Defined keeps its
// initial true.
TEST_F(DrawRulesTest, WithoutTheTextureCheckOnlyTheRecordsPresetIsRequested) {
    F_IDirect3DTexture9* bound = Texture(TextureCrcNotComputed);
    WrappedStageTextures[0] = bound;
    Defined(0);
    record.VBRules.push_back(Rule(0, 1, {0xF0}, false));
    record.CheckTexCRC = false;
    record.PresIndex = 4;
    record.Preset.Id = 4;
    int start = Rec_CallCount();

    DrawPassState pass = Step13(Vertex16);

    EXPECT_TRUE(pass.Defined);
    EXPECT_FALSE(pass.VertexRead);
    EXPECT_EQ(pass.MatchedTexture, nullptr);
    EXPECT_EQ(pass.VertexSize, 0);
    EXPECT_EQ(Rec_CallCount(), start);  // no device call, no CRC
    EXPECT_EQ(bound->Crc, TextureCrcNotComputed);
    ASSERT_TRUE(RequestedDrawPreset.Pending);
    EXPECT_EQ(RequestedDrawPreset.Preset.Id, 4u);
}

// The texture with Crc 0x30 is the third entry, so a match gives position 2 and the index 7 stored
// in it. Without a match the position is 0, the same as for a match on the first entry, so
// MatchedTexture is what tells the two apart.
TEST_F(DrawRulesTest, TheTextureAtDefStageIsSearched) {
    struct Case {
        const char* name;
        int32_t defStage;
        bool matched;
    };
    const Case cases[] = {
        {"DefStage 2 with the texture at 2 and stage 0 empty", 2, true},
        {"DefStage 0: nothing there and no rules, the step ends", 0, false},
        {"DefStage 16 finds no texture", 16, false},
        {"DefStage -1 finds no texture", -1, false},
    };
    WrappedStageTextures[2] = Texture(0x30);
    Defined(0x10);
    Defined(0x20);
    Defined(0x30, 7);
    record.CheckTexCRC = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.DefStage = c.defStage;

        // The record has no rules here, so the result comes from the lookup alone and Defined
        // stays true whether or not a texture was found.
        DrawPassState pass = Step13(nullptr);

        EXPECT_TRUE(pass.Defined);
        EXPECT_EQ(pass.MatchedTexture, c.matched ? record.DefinedTextures[2] : nullptr);
        EXPECT_EQ(pass.MatchedPosition, c.matched ? 2 : 0);
        EXPECT_EQ(pass.MatchedIndex, c.matched ? 7 : -1);
    }
}

// The entry is filed under the checksum of the texels, so it can be found only if the CRC is
// computed before the list is searched.
TEST_F(DrawRulesTest, ATextureWithoutACrcGetsItBeforeTheSearch) {
    F_IDirect3DTexture9* bound = Texture(TextureCrcNotComputed);
    WrappedStageTextures[0] = bound;
    // Four by four texels of four bytes make 64 bytes, the whole of the texture's single level.
    const std::vector<uint8_t> level(4 * 4 * 4, 0xCD);  // the stand-in's untouched texels
    uint32_t crc = ReferenceCrc32(level.data(), level.size());
    Defined(crc);
    record.CheckTexCRC = true;

    DrawPassState pass = Step13(nullptr);

    EXPECT_EQ(bound->Crc, crc);
    EXPECT_EQ(pass.MatchedTexture, record.DefinedTextures[0]);
}

// Which rule list runs: the matched texture's (also when empty), else the record's. The
// record's rule writes register 5, the texture's register 6.
TEST_F(DrawRulesTest, AMatchedTexturesRulesTakeThePlaceOfTheRecords) {
    struct Case {
        const char* name;
        bool bound;           // a texture of Crc 0x10 at DefStage
        uint32_t definedCrc;
        bool textureHasRule;
        bool matched;
        std::vector<uint32_t> written;
    };
    // The written register names the list that ran: 5 for the record's, 6 for the texture's. In
    // the last case the entry has a rule but is filed under 0x20 while 0x10 is bound, so the
    // record's rule runs. In the first, an empty stage is looked up as key 0, and a match there
    // holds back the record's rules too.
    const Case cases[] = {
        {"no texture: the key 0 matches a defined texture of Crc 0", false, 0, false, true, {}},
        {"no texture and no match: the record's rules run", false, 0x10, false, false, {5}},
        {"a matched texture without rules: none run", true, 0x10, false, true, {}},
        {"a matched texture with rules: only those run", true, 0x10, true, true, {6}},
        {"an unknown texture: the record's rules run", true, 0x20, true, false, {5}},
    };
    GroupRecord recordGroup = Group(5, None), textureGroup = Group(6, None);
    record.CheckTexCRC = true;
    record.VBRules.push_back(Rule(0, 1, {0xF0}, false, &recordGroup));
    D3DX().GetFVFVertexSize = FixedFVFSize;
    fvfSizeAnswer = 16;
    F_IDirect3DTexture9* texture = Texture(0x10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WrappedStageTextures[0] = c.bound ? texture : nullptr;
        // Each case needs a list with a single entry of its own, so the old entries are freed
        // before the list is cleared.
        for (DefinedTexture* defined : record.DefinedTextures) delete defined;
        record.DefinedTextures.clear();
        DefinedTexture* defined = Defined(c.definedCrc);
        if (c.textureHasRule) defined->VBRules.push_back(Rule(0, 1, {0xF0}, false, &textureGroup));
        int start = Rec_CallCount();

        DrawPassState pass = Step13(Vertex16);

        EXPECT_EQ(pass.MatchedTexture, c.matched ? defined : nullptr);
        EXPECT_EQ(WrittenRegisters(start), c.written);
        // The declaration is fetched only for a rule list that is not empty.
        EXPECT_EQ(Rec_FindCall("GetVertexDeclaration", start) != -1, !c.written.empty());
    }
}

// The position is decoded by the type of the first element, and just when the bytes read cover it
// whole. Components the type lacks keep their old 9. Integer types are taken as plain numbers: the
// bytes FF 7F give 32767, and 00 80 in a USHORT4N gives -32768 because the words are read as
// signed.
TEST_F(DrawRulesTest, TheFirstElementIsDecodedOnlyFromBytesRead) {
    // Lays the floats out as raw bytes, the form in which a vertex is handed over.
    auto floats = [](std::vector<float> values) {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    struct Case {
        const char* name;
        int32_t type;
        std::vector<uint8_t> bytes;
        std::vector<float> expected;  // FirstVertexPos from 9, 9, 9, 9
    };
    const Case cases[] = {
        {"FLOAT2", D3DDECLTYPE_FLOAT2, floats({1.5f, -2, 3, 4}), {1.5f, -2, 9, 9}},
        {"FLOAT3", D3DDECLTYPE_FLOAT3, floats({1.5f, -2, 3, 4}), {1.5f, -2, 3, 9}},
        {"FLOAT4", D3DDECLTYPE_FLOAT4, floats({1.5f, -2, 3, 4}), {1.5f, -2, 3, 4}},
        {"FLOAT4 with 12 bytes read", D3DDECLTYPE_FLOAT4, floats({1.5f, -2, 3}), {9, 9, 9, 9}},
        {"UBYTE4N, not normalised", D3DDECLTYPE_UBYTE4N, {1, 128, 255, 0}, {1, 128, 255, 0}},
        {"SHORT2N, not normalised", D3DDECLTYPE_SHORT2N, {0xFF, 0x7F, 0xFF, 0xFF}, {32767, -1, 9, 9}},
        {"USHORT4N, read as signed", D3DDECLTYPE_USHORT4N, {1, 0, 0xFF, 0xFF, 0, 0x80, 2, 0}, {1, -1, -32768, 2}},
        {"SHORT4 with 6 bytes read", D3DDECLTYPE_SHORT4, {1, 0, 2, 0, 3, 0}, {9, 9, 9, 9}},
        {"FLOAT1 is not decoded", D3DDECLTYPE_FLOAT1, floats({1.5f, -2, 3, 4}), {9, 9, 9, 9}},
        {"no declaration read", -1, floats({1.5f, -2, 3, 4}), {9, 9, 9, 9}},
    };
    record.FirstVertexPosReg = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float nines[4] = {9, 9, 9, 9};
        std::memcpy(FirstVertexPos, nines, sizeof nines);
        // Built by hand instead of by Step13, so that type and length can be paired freely,
        // including a type of -1 for a declaration that was not read.
        DrawPassState pass;
        pass.VertexRead = true;
        pass.FirstVertex = c.bytes.data();
        pass.VertexSize = static_cast<int32_t>(c.bytes.size());
        pass.FirstElementType = c.type;
        int start = Rec_CallCount();

        WriteFirstVertexPosition(device, record, pass);

        EXPECT_EQ(std::vector<float>(FirstVertexPos, FirstVertexPos + 4), c.expected);
        EXPECT_EQ(WrittenRegisters(start), std::vector<uint32_t>{3});  // written also when not decoded
        EXPECT_EQ(VertexConstant(3), c.expected);
    }
}

// Each round meets one of the two conditions and lacks the other. The matched texture and the
// registers for its position and matrix are set, so a step that went on regardless would make
// device calls and change LastDefinedTexture.
TEST_F(DrawRulesTest, WithoutFirstVertexPosRegOrTheVertexReadFlagNothingOfTheFirstVertexMoves) {
    DefinedTexture* matched = Defined(0x10);
    record.FirstTexVertexPosReg = 4;
    record.GetMatrixTexFromReg = 20;
    for (bool withRegister : {false, true}) {
        record.FirstVertexPosReg = withRegister ? 3 : None;
        DrawPassState pass;
        pass.VertexRead = !withRegister;
        pass.MatchedTexture = matched;
        int start = Rec_CallCount();

        WriteFirstVertexPosition(device, record, pass);

        EXPECT_EQ(Rec_CallCount(), start);
        EXPECT_EQ(record.LastDefinedTexture, nullptr);
    }
}

// Four draws through both steps: texture A, A again, B, then an unknown one. The first vertex
// is a FLOAT4 of a UP draw; the texture's rule misses, so the vertex-read flag stays its own.
TEST_F(DrawRulesTest, OnlyAChangeOfTheMatchedTextureRenewsItsPositionAndMatrix) {
    F_IDirect3DTexture9* a = Texture(0x10);
    F_IDirect3DTexture9* b = Texture(0x20);
    F_IDirect3DTexture9* unknown = Texture(0x30);
    for (uint32_t crc : {0x10u, 0x20u}) {
        DefinedTexture* defined = Defined(crc);
        // Makes a match on this texture set the vertex-read flag, without which the second step
        // does nothing.
        defined->GetVertex = true;
        // A rule without points misses, but its presence is what makes the step find the vertex's
        // size and first element type.
        defined->VBRules.push_back(Rule(0, 4, {}, false));
    }
    Declare({Element(0, 0, D3DDECLTYPE_FLOAT4)});
    record.CheckTexCRC = true;
    record.FirstVertexPosReg = 3;
    record.FirstTexVertexPosReg = 4;
    record.GetMatrixTexFromReg = 20;
    struct Draw {
        F_IDirect3DTexture9* texture;
        float vertex[4];
        float registerValue;  // every float of registers 20 to 23 during the draw
        float texPos[4];      // FirstTexVertexPos afterwards
        float matrixValue;    // every float of FetchedTexMatrix afterwards
        DefinedTexture* last; // the record's LastDefinedTexture afterwards
    };
    DefinedTexture* definedA = record.DefinedTextures[0];
    DefinedTexture* definedB = record.DefinedTextures[1];
    // The second draw repeats texture A with a new vertex and new registers, and the texture's
    // position and matrix must stay at 1 to 4 and 100. B then renews them to 9 to 12 and 300, and
    // the unknown texture leaves B's values in place.
    const Draw draws[] = {
        {a, {1, 2, 3, 4}, 100, {1, 2, 3, 4}, 100, definedA},
        {a, {5, 6, 7, 8}, 200, {1, 2, 3, 4}, 100, definedA},
        {b, {9, 10, 11, 12}, 300, {9, 10, 11, 12}, 300, definedB},
        {unknown, {13, 14, 15, 16}, 400, {9, 10, 11, 12}, 300, definedB},
    };
    for (const Draw& draw : draws) {
        SCOPED_TRACE(draw.registerValue);
        WrappedStageTextures[0] = draw.texture;
        std::vector<float> registers(16, draw.registerValue);
        // Four registers of four floats hold the matrix. They change before each draw, so the
        // matrix value shows which draw it was fetched in.
        device->SetVertexShaderConstantF(20, registers.data(), 4);
        int start = Rec_CallCount();

        DrawPassState pass = Step13(draw.vertex);
        WriteFirstVertexPosition(device, record, pass);

        if (draw.texture != unknown) {
            EXPECT_EQ(std::vector<float>(FirstVertexPos, FirstVertexPos + 4),
                      std::vector<float>(draw.vertex, draw.vertex + 4));
        }
        EXPECT_EQ(std::vector<float>(FirstTexVertexPos, FirstTexVertexPos + 4),
                  std::vector<float>(draw.texPos, draw.texPos + 4));
        EXPECT_EQ(std::vector<float>(static_cast<float*>(FetchedTexMatrix), static_cast<float*>(FetchedTexMatrix) + 16),
                  std::vector<float>(16, draw.matrixValue));
        EXPECT_EQ(record.LastDefinedTexture, draw.last);
        EXPECT_EQ(VertexConstant(4), std::vector<float>(draw.texPos, draw.texPos + 4));
        // A fetch is expected on the first draw and when the texture differs from the one before.
        // The first draw is tested for first because it has no predecessor for &draw - 1 to reach.
        bool fetched = draw.texture != unknown && (&draw == draws || draw.texture != (&draw - 1)->texture);
        std::vector<LoggedCall> reads = CallsNamed("GetVertexShaderConstantF", start);
        EXPECT_EQ(reads.size(), fetched ? 2u : 1u);  // the last one is this test's own
        if (fetched) {
            // The matrix is read straight into the global: from register 20, four registers long.
            EXPECT_EQ(reads[0].args, (std::vector<uint32_t>{20, Word32(static_cast<float*>(FetchedTexMatrix)), 4}));
        }
    }
}

// The pixel step makes sure that the texture at DefStage has its CRC and then clears Defined.
// Entries for both possible checksums are in the record, so a search would find one; the match
// fields must still keep their initial values.
TEST_F(DrawRulesTest, ThePixelPassComputesTheCrcAndClearsItsFlagWithoutSearching) {
    struct Case {
        const char* name;
        bool checkTexCRC;
        int32_t defStage;
        uint32_t crc;  // of the texture at stage 1
        bool defined;
    };
    const std::vector<uint8_t> level(4 * 4 * 4, 0xCD);
    const uint32_t computed = ReferenceCrc32(level.data(), level.size());
    const Case cases[] = {
        {"a texture with its CRC", true, 1, 0x55, false},
        {"a texture without a CRC gets it", true, 1, TextureCrcNotComputed, false},
        {"no texture at DefStage", true, 0, 0x55, true},
        {"DefStage 16", true, 16, 0x55, true},
        {"CheckTexCRC clear", false, 1, TextureCrcNotComputed, true},
    };
    Defined(0x55);
    Defined(computed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new texture for each case, since a computed CRC stays in the wrapper and would hide
        // the work in a later case.
        F_IDirect3DTexture9* texture = Texture(c.crc);
        WrappedStageTextures[1] = texture;
        record.CheckTexCRC = c.checkTexCRC;
        record.DefStage = c.defStage;
        DrawPassState pass;

        CheckPixelTexture(device, record, pass);

        EXPECT_EQ(pass.Defined, c.defined);
        EXPECT_EQ(pass.MatchedTexture, nullptr);
        EXPECT_EQ(pass.MatchedIndex, -1);
        // The CRC is computed just when the check is on, the stage is the one with the texture,
        // and there is no CRC yet; otherwise the wrapper keeps the value it was given.
        bool computes = c.checkTexCRC && c.defStage == 1 && c.crc == TextureCrcNotComputed;
        EXPECT_EQ(texture->Crc, computes ? computed : c.crc);
    }
}
}  // namespace
