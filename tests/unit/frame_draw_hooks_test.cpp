/*
 * Checks what the device wrappers do around Present, PresentEx, EndScene and the four draws.
 * HookTest installs ObserveFrame and ObserveDraw as observers; each stores what the per-frame or
 * per-draw work was given, with the length of the call log at that moment. A test then compares
 * that length with the position of the real call in the log to prove which came first. Most
 * behaviour is checked on both device and deviceEx, whose calls must land on realDevice and
 * realDeviceEx.
 */
#include <functional>

#include "device_fixture.h"

namespace {
struct FrameRun {
    IDirect3DDevice9* device;
    bool fromEndScene;
    // Doubles as a log position: with 3 calls logged, the next one gets index 3, so a call made
    // later has an index of at least this value.
    int loggedBefore;         // calls the stand-in had logged when the per-frame work ran
    float firstFetched[4];    // FetchedConsts[0] as the per-frame work saw it
};
// At file level because the observer is a plain function with no test object to write to.
std::vector<FrameRun> frames;

struct DrawRun {
    IDirect3DDevice9* device;
    uint32_t offset;
    // Kept for comparing the address only.
    const void* data;
    uint32_t dataSize;
    int loggedBefore;
};
std::vector<DrawRun> draws;
// An index of a render target, or -1 for no binding.
int32_t bindDuringDraw = -1;  // what the per-draw work "binds" the W surface at

void ObserveFrame(IDirect3DDevice9* device, bool fromEndScene) {
    FrameRun run{device, fromEndScene, Rec_CallCount(), {}};
    // Copied at once, since the globals may have changed by the time the test looks.
    std::memcpy(run.firstFetched, FetchedConsts[0], sizeof run.firstFetched);
    frames.push_back(run);
}

void ObserveDraw(IDirect3DDevice9* device, uint32_t offset, const void* data, uint32_t dataSize) {
    draws.push_back(DrawRun{device, offset, data, dataSize, Rec_CallCount()});
    // Index 1 gives the mask 2; the assignment replaces the whole mask.
    if (bindDuringDraw != -1) WRenderTargetsBound = 1u << bindDuringDraw;
}

class HookTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        frames.clear();
        draws.clear();
        // A test that stopped at a failed ASSERT may have left an index here.
        bindDuringDraw = -1;
        FrameWorkObserver = ObserveFrame;
        DrawWorkObserver = ObserveDraw;
    }
};

// The four draws, called on a wrapper with fixed arguments apart from those a case sets.
struct Draw {
    // Also the key for Rec_SetResult and the name expected in the log, so it must be the exact
    // method name.
    const char* name;
    std::function<HRESULT(IDirect3DDevice9*)> call;
};

// Some cases below claim more than these 64 bytes, up to sizes past 32 bits, so ObserveDraw must
// never read through the pointer it is given.
const char Vertices[64] = {};
const WORD Indices[6] = {};

std::vector<Draw> FourDraws() {
    return {
        {"DrawPrimitive", [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 3, 1); }},
        {"DrawIndexedPrimitive",
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 2, 6, 0, 2); }},
        {"DrawPrimitiveUP",
         [](IDirect3DDevice9* d) { return d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Vertices, 16); }},
        {"DrawIndexedPrimitiveUP",
         [](IDirect3DDevice9* d) {
             return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 5, 4, 2, Indices, D3DFMT_INDEX16, Vertices, 16);
         }},
    };
}
}  // namespace

TEST_F(HookTest, PresentZeroesTheMarkedFetchedConstantsFirst) {
    using PresentCall = std::function<HRESULT()>;
    // Present appears twice, once for each wrapper, as each has its own.
    const std::pair<const char*, PresentCall> presents[] = {
        {"Present", [&] { return device->Present(nullptr, nullptr, nullptr, nullptr); }},
        {"Present", [&] { return deviceEx->Present(nullptr, nullptr, nullptr, nullptr); }},
        {"PresentEx", [&] { return deviceEx->PresentEx(nullptr, nullptr, nullptr, nullptr, D3DPRESENT_DONOTWAIT); }},
    };
    for (const auto& [name, present] : presents) {
        for (int i = 0; i < FetchedConstCount; ++i) {
            // Constant 0 becomes 1 to 4 and constant 1 becomes 5 to 8, so no component starts at
            // zero. The fill is repeated for each call because the one before left zeros behind.
            for (int c = 0; c < 4; ++c) FetchedConsts[i][c] = 1.0f + i * 4 + c;
        }
        FetchedConstReset[0] = true;
        FetchedConstReset[1] = false;
        FetchedConstReset[2] = true;
        frames.clear();
        present();
        const float zero[4] = {0, 0, 0, 0};
        // The fill of constant 1, whose first component is 1 + 1 * 4 + 0 = 5.
        const float second[4] = {5, 6, 7, 8};
        EXPECT_EQ(std::memcmp(FetchedConsts[0], zero, sizeof zero), 0) << name;
        EXPECT_EQ(std::memcmp(FetchedConsts[1], second, sizeof second), 0) << name;
        EXPECT_EQ(std::memcmp(FetchedConsts[2], zero, sizeof zero), 0) << name;
        // The marks outlast the Present, so a marked constant is zeroed at each one and not just
        // at the next.
        EXPECT_TRUE(FetchedConstReset[0]);
        EXPECT_FALSE(FetchedConstReset[1]);
        EXPECT_TRUE(FetchedConstReset[2]);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(std::memcmp(frames[0].firstFetched, zero, sizeof zero), 0) << name << ": zeroed after the frame work";
    }
}

TEST_F(HookTest, PresentsRunTheFrameWorkOnTheRealDeviceBeforeTheRealCall) {
    RECT src = {0, 0, 10, 10}, dst = {5, 5, 15, 15};
    // Made-up handles: only their values are compared in the log.
    HWND window = reinterpret_cast<HWND>(0x4242);
    RGNDATA* region = reinterpret_cast<RGNDATA*>(0x4343);
    // One failure and one success code other than D3D_OK, so a wrapper that turned its answer into
    // plain success or failure would be noticed.
    Rec_SetResult("Present", static_cast<uint32_t>(D3DERR_DEVICELOST));
    Rec_SetResult("PresentEx", static_cast<uint32_t>(S_PRESENT_OCCLUDED));

    EXPECT_EQ(device->Present(&src, &dst, window, region), D3DERR_DEVICELOST);
    EXPECT_EQ(deviceEx->PresentEx(&src, &dst, window, region, D3DPRESENT_DONOTWAIT), S_PRESENT_OCCLUDED);

    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].device, realDevice);
    EXPECT_FALSE(frames[0].fromEndScene);
    EXPECT_EQ(frames[1].device, realDeviceEx);
    EXPECT_FALSE(frames[1].fromEndScene);
    int present = Rec_FindCall("Present", 0), presentEx = Rec_FindCall("PresentEx", 0);
    // At least, not equal: the frame work may log calls of its own before the real one. A call
    // that was not found gives -1 and fails here too.
    EXPECT_GE(present, frames[0].loggedBefore);
    EXPECT_GE(presentEx, frames[1].loggedBefore);
    // Pointers are compared in the 32-bit form in which the log keeps arguments.
    const std::vector<uint32_t> args = {Word32(&src), Word32(&dst), Word32(window), Word32(region)};
    EXPECT_EQ(CallAt(present).args, args);
    std::vector<uint32_t> argsEx = args;
    argsEx.push_back(D3DPRESENT_DONOTWAIT);
    EXPECT_EQ(CallAt(presentEx).args, argsEx);
}

TEST_F(HookTest, EndSceneRunsTheFrameWorkOnlyWithUseEndScene) {
    // With the setting on, two EndScenes and one Present give 3 runs; with it off, only the
    // Present gives 1.
    struct Case { bool useEndScene; size_t frames; };
    for (const Case& c : {Case{true, 3}, Case{false, 1}}) {
        UseEndScene = c.useEndScene;
        frames.clear();
        // Later searches begin here, so the previous round's EndScene calls are not found again.
        int start = Rec_CallCount();
        Rec_SetResult("EndScene", static_cast<uint32_t>(D3DERR_INVALIDCALL));
        EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
        EXPECT_EQ(deviceEx->EndScene(), D3DERR_INVALIDCALL);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        // The real EndScene is reached on both devices whatever the setting.
        EXPECT_EQ(CallsNamed("EndScene", start).size(), 2u);
        ASSERT_EQ(frames.size(), c.frames) << "UseEndScene " << c.useEndScene;
        if (c.useEndScene) {
            EXPECT_TRUE(frames[0].fromEndScene);
            EXPECT_EQ(frames[0].device, realDevice);
            EXPECT_EQ(frames[1].device, realDeviceEx);
            // Before the real EndScene; the frame work's own calls (the first frame refreshes
            // the stereo parameter texture) may come between.
            EXPECT_GE(Rec_FindCall("EndScene", start), frames[0].loggedBefore);
        }
        // In both rounds the last run is the Present's.
        EXPECT_FALSE(frames.back().fromEndScene);
    }
}

// The first vertex's offset, and for the UP draws the game's vertex pointer with the bytes of
// it that the draw uses: as many vertices as its primitives take, stride apart; of an indexed
// UP draw the array up to the end of its index range (MinVertexIndex plus NumVertices).
TEST_F(HookTest, DrawsHandTheFirstVertexAndTheBytesTheDrawUsesToTheDrawWork) {
    auto* vb = reinterpret_cast<IDirect3DVertexBuffer9*>(0xB0B0);
    struct Case {
        const char* name;
        uint32_t streamOffset;
        std::function<HRESULT(IDirect3DDevice9*)> draw;
        // Stream offset plus start vertex, or plus base vertex and minimum index: 256 + 4 + 2 =
        // 262 and 256 - 6 + 2 = 252. The sum wraps at 32 bits: 0xFFFFFFF0 + 0x20 = 0x10.
        uint32_t offset;
        const void* data;
        // Held at 0xFFFFFFFF when the product does not fit, and 0 for draws from a vertex buffer.
        uint32_t dataSize;
    };
    // Vertices by type, times stride: a list takes 3 per triangle or 2 per line, a line strip
    // count + 1, a triangle strip or fan count + 2. So 3 lines at stride 8 give 6 * 8 = 48, the
    // same as a strip 4 * 8 = 32. The captures are by value because the parameters are gone when
    // the draw runs.
    auto up = [](D3DPRIMITIVETYPE type, UINT count, UINT stride) {
        return [=](IDirect3DDevice9* d) { return d->DrawPrimitiveUP(type, count, Vertices, stride); };
    };
    // The size is (minIndex + vertexCount) * stride: (5 + 4) * 16 = 144. In the last case the sum
    // 0xFFFFFFF0 + 0x20 itself passes 32 bits; wrapped to 0x10 it would give a small, wrong size
    // instead of the cap.
    auto indexedUp = [](UINT minIndex, UINT vertexCount, UINT stride) {
        return [=](IDirect3DDevice9* d) {
            return d->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, minIndex, vertexCount, 2, Indices, D3DFMT_INDEX16,
                                             Vertices, stride);
        };
    };
    // Several UP cases set a stream offset of 256 and still expect 0, since their vertices do not
    // come from the stream.
    const Case cases[] = {
        {"DrawPrimitive", 256, [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); }, 256,
         nullptr, 0},
        // Vertex indices are added as they are, not scaled by the stride.
        {"DrawPrimitive from vertex 10", 256,
         [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 10, 2); }, 266, nullptr, 0},
        {"DrawIndexedPrimitive", 256,
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 4, 2, 6, 0, 2); }, 262,
         nullptr, 0},
        {"DrawIndexedPrimitive, negative base", 256,
         [](IDirect3DDevice9* d) { return d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, -6, 2, 6, 0, 2); }, 252,
         nullptr, 0},
        {"DrawPrimitive, offset wrapping", 0xFFFFFFF0u,
         [](IDirect3DDevice9* d) { return d->DrawPrimitive(D3DPT_TRIANGLELIST, 0x20, 2); }, 0x10, nullptr, 0},
        {"1 triangle, stride 16", 256, up(D3DPT_TRIANGLELIST, 1, 16), 0, Vertices, 48},
        {"5 points, stride 12", 0, up(D3DPT_POINTLIST, 5, 12), 0, Vertices, 60},
        {"3 lines, stride 8", 0, up(D3DPT_LINELIST, 3, 8), 0, Vertices, 48},
        {"a strip of 3 lines, stride 8", 0, up(D3DPT_LINESTRIP, 3, 8), 0, Vertices, 32},
        {"a strip of 2 triangles, stride 20", 0, up(D3DPT_TRIANGLESTRIP, 2, 20), 0, Vertices, 80},
        {"a fan of 3 triangles, stride 4", 0, up(D3DPT_TRIANGLEFAN, 3, 4), 0, Vertices, 20},
        {"no primitive", 0, up(D3DPT_TRIANGLESTRIP, 0, 16), 0, Vertices, 0},
        {"a primitive type of no meaning", 0, up(static_cast<D3DPRIMITIVETYPE>(0), 3, 16), 0, Vertices, 0},
        {"more bytes than 32 bits hold", 0, up(D3DPT_TRIANGLELIST, 0x40000000u, 16), 0, Vertices, 0xFFFFFFFFu},
        {"indexed, from vertex 0", 256, indexedUp(0, 4, 16), 0, Vertices, 64},
        {"indexed, from vertex 5", 256, indexedUp(5, 4, 16), 0, Vertices, 144},
        {"indexed, no vertex", 256, indexedUp(0, 0, 16), 0, Vertices, 0},
        {"indexed, more bytes than 32 bits hold", 256, indexedUp(0xFFFFFFF0u, 0x20, 0x100000), 0, Vertices,
         0xFFFFFFFFu},
    };
    for (IDirect3DDevice9* wrapper : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        IDirect3DDevice9* real = wrapper == device ? realDevice : realDeviceEx;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Set for each case, as an UP draw before it has cleared the stream, and ahead of
            // start so that its own log entry is not counted.
            wrapper->SetStreamSource(0, vb, c.streamOffset, 32);
            draws.clear();
            int start = Rec_CallCount();
            c.draw(wrapper);
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].offset, c.offset);
            EXPECT_EQ(draws[0].data, c.data);
            EXPECT_EQ(draws[0].dataSize, c.dataSize);
            EXPECT_EQ(draws[0].device, real);
            EXPECT_EQ(draws[0].loggedBefore, start) << "the draw work runs before the real draw";
            // Exactly one call was added: the real draw, with no unbinding after it.
            EXPECT_EQ(Rec_CallCount(), start + 1);
        }
    }
}

TEST_F(HookTest, UpDrawsForgetTheStreamBuffer) {
    auto* vb = reinterpret_cast<IDirect3DVertexBuffer9*>(0xB0B0);
    for (const Draw& draw : FourDraws()) {
        device->SetStreamSource(0, vb, 0, 32);
        draw.call(device);
        // Case matters: only the two names ending in UP contain it.
        bool up = std::strstr(draw.name, "UP") != nullptr;
        EXPECT_EQ(StreamVertexBuffer, up ? nullptr : vb) << draw.name;
    }
    // Direct3D 9 itself leaves stream 0 unset after an UP draw. A plain draw that follows must not
    // bring the old buffer back.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Vertices, 16);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    EXPECT_EQ(StreamVertexBuffer, nullptr);
}

TEST_F(HookTest, TheWSurfaceIsUnboundAfterEveryDrawThatBoundIt) {
    // A failed draw must be followed by the unbinding just like a successful one.
    const HRESULT answers[] = {D3D_OK, D3DERR_INVALIDCALL};
    for (IDirect3DDevice9* wrapper : {device, static_cast<IDirect3DDevice9*>(deviceEx)}) {
        IDirect3DDevice9* real = wrapper == device ? realDevice : realDeviceEx;
        for (const Draw& draw : FourDraws()) {
            for (HRESULT answer : answers) {
                Rec_SetResult(draw.name, static_cast<uint32_t>(answer));
                // The observer will set the mask to 1 << 1 = 2, as if the draw work had bound
                // target 1.
                bindDuringDraw = 1;
                int start = Rec_CallCount();
                EXPECT_EQ(draw.call(wrapper), answer) << draw.name;
                EXPECT_EQ(WRenderTargetsBound, 0u);
                // Two calls, in this order: the real draw, which still needs the surface, then the
                // unbinding.
                ASSERT_EQ(Rec_CallCount(), start + 2) << draw.name;
                EXPECT_EQ(CallAt(start).name, draw.name);
                LoggedCall unbind = CallAt(start + 1);
                EXPECT_EQ(unbind.name, "SetRenderTarget");
                EXPECT_EQ(unbind.self, real);
                // Render target 1 with a null surface.
                EXPECT_EQ(unbind.args, (std::vector<uint32_t>{1, 0}));

                // The same draw with the same answer but nothing bound: a SetRenderTarget here
                // would disturb a target the game had set itself.
                bindDuringDraw = -1;
                start = Rec_CallCount();
                EXPECT_EQ(draw.call(wrapper), answer);
                EXPECT_EQ(Rec_CallCount(), start + 1) << draw.name << " without a binding unbinds nothing";
            }
        }
    }
}
