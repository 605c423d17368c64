// Times a plain forwarded call and a draw, straight on a no-op device and through the device
// wrapper, and prints ns per call with the ratio; then the draws of the per-draw work: with no
// replacement bound against the draw hook as it was before the passes, and with a replaced
// vertex and pixel shader bound (typical settings) against the plain draw, on the no-op device
// and on Wine's d3d9 with a real triangle. Prints only: timings are not a test.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "base/d3dx_library.h"
#include "bench_clock.h"
#include "core/device_wrapper.h"
#include "noop_device.h"
#include "records/key_binding_record.h"
#include "records/preset_record.h"
#include "records/rule_records.h"
#include "render/draw_work.h"
#include "render/frame_work.h"
#include "shader_record_fixture.h"
#include "shaders/shader_wrappers.h"
#include "wine_device.h"

// The draw hook as it was before the per-draw work had its passes: the observer test of the
// inline OnDraw, the test of the one bound index, then the forwarded draw. Globals of their own
// (never set) so that the tests stay in the code.
void (*PreviousDrawObserver)(IDirect3DDevice9*, uint32_t, const void*) = nullptr;
int32_t PreviousBoundIndex = -1;

namespace {
constexpr int Calls = 4'000'000;
constexpr int Rounds = 15;

using Workload = void (*)(IDirect3DDevice9* device, int calls);

__attribute__((noinline)) void RenderStates(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->SetRenderState(D3DRS_ZENABLE, static_cast<DWORD>(i));
}

__attribute__((noinline)) void Draws(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(i & 63), 1);
}

// A pre-transformed triangle of position and colour (16 bytes a vertex, D3DFVF_XYZRHW is 20:
// D3DFVF_XYZ | D3DFVF_DIFFUSE).
struct Vertex {
    float x, y, z;
    D3DCOLOR colour;
};
const Vertex Triangle[3] = {{-1, -1, 0.5f, 0xFF4080C0}, {1, -1, 0.5f, 0xFF4080C0}, {0, 1, 0.5f, 0xFF4080C0}};

__attribute__((noinline)) void UpDraws(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, Triangle, sizeof(Vertex));
}

class PreviousDrawHook final : public DeviceForward<IDirect3DDevice9> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT STDMETHODCALLTYPE DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) override {
        if (PreviousDrawObserver) PreviousDrawObserver(Inner, StreamOffset + start, nullptr);
        if (PreviousBoundIndex == -1) return Inner->DrawPrimitive(type, start, count);
        HRESULT hr = Inner->DrawPrimitive(type, start, count);
        Inner->SetRenderTarget(static_cast<DWORD>(PreviousBoundIndex), nullptr);
        PreviousBoundIndex = -1;
        return hr;
    }
};

double NsPerCall(Workload work, IDirect3DDevice9* device, int calls) {
    double start = NowNs();
    work(device, calls);
    return (NowNs() - start) / calls;
}

// Rounds alternate between the two, so that both see the same machine; the best round of each
// is the one least disturbed by the rest of it.
void Best(Workload work, IDirect3DDevice9* first, IDirect3DDevice9* second, int calls, int rounds, double& a,
          double& b) {
    a = b = 1e300;
    for (int round = 0; round < rounds; ++round) {
        double na = NsPerCall(work, first, calls), nb = NsPerCall(work, second, calls);
        if (na < a) a = na;
        if (nb < b) b = nb;
    }
}

void Report(const char* name, Workload work, IDirect3DDevice9* direct, IDirect3DDevice9* wrapped, double target) {
    double d, w;
    Best(work, direct, wrapped, Calls, Rounds, d, w);
    std::printf("%-15s direct %6.2f ns  wrapper %6.2f ns  ratio %5.2f (target <= %.1f)\n", name, d, w, w / d, target);
}

// A wrapper of the device class the game receives around device.
FakeDevice* WrapDevice(IDirect3DDevice9* device) {
    auto* wrapper = new FakeDevice();
    void* inner = device;
    wrapper->QueryInterface(IID_IDirect3DVertexShader9, &inner);
    return wrapper;
}

// Typical records: one matrix fetched and inverted on every draw, the screen size and a
// preset constant, the stereo parameter texture's stage; the vertex record checks its
// texture and has one vertex rule whose point the draw's first vertex misses.
struct ReplacedShaders {
    // Owned by the wrappers, as the system's records are: they go with the wrappers' last release.
    ShaderOverrideRecord& vs = *new ShaderOverrideRecord(nullptr, 257, -1, 0, "benchvs", true);
    ShaderOverrideRecord& ps = *new ShaderOverrideRecord(nullptr, 0, -1, 0, "benchps", true);
    VBRule* rule = new VBRule();
    FakeVertexShader9* vsWrapper;
    FakePixelShader9* psWrapper;

    ReplacedShaders(IDirect3DVertexShader9* vertex, IDirect3DPixelShader9* pixel) {
        ClearRecord(vs);
        ClearRecord(ps);
        vs.DefSampler = 257;
        vs.GetMatrixFromReg = 0;
        vs.InverseMatrix = true;
        vs.UseMatrix = true;
        vs.MatrixReg = 4;
        vs.DefViewSizeConst = 8;
        vs.PresetConst1 = 9;
        vs.CheckTexCRC = true;
        vs.DefStage = 0;
        rule->StartResW = rule->StartResH = rule->EndResW = rule->EndResH = -1;
        rule->CompareType = 4;
        auto* point = new PointRecord();
        point->Group = &DefaultGroup;
        point->Value = 0x12345678;
        point->PresIndex = -1;
        rule->Points.push_back(point);
        vs.VBRules.push_back(rule);  // the record owns it
        ps.DefSampler = 0;
        ps.DefViewSizeConst = 0;
        ps.PresetConst1 = 1;
        vsWrapper = MakeShaderWrapper<FakeVertexShader9>(vertex, &vs);
        psWrapper = MakeShaderWrapper<FakePixelShader9>(pixel, &ps);
    }
    void Bind(bool bound) {
        CurrentVSWrapper = bound ? vsWrapper : nullptr;
        CurrentPSWrapper = bound ? psWrapper : nullptr;
    }
};

// The one inversion of a draw above, on its own: D3DX's share of that draw.
__attribute__((noinline)) double NsPerInverse() {
    MatrixInverseFn inverse = D3DX().MatrixInverse;
    if (!inverse) return 0;
    D3DXMATRIX m(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2), out;
    double best = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        double start = NowNs();
        for (int i = 0; i < Calls / 8; ++i) {
            inverse(&out, nullptr, &m);
            m._44 = out._11 * 4;  // the next call depends on this one, as in a draw
        }
        double ns = (NowNs() - start) / (Calls / 8);
        if (ns < best) best = ns;
    }
    return best;
}

void ReportNoopDraws() {
    IDirect3DDevice9Ex* noop = NewNoopDevice();
    FakeDevice* wrapper = WrapDevice(noop);
    auto* previous = new PreviousDrawHook();
    previous->Inner = noop;
    ReplacedShaders shaders(nullptr, nullptr);  // never released, so never called
    wrapper->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);

    double before, now;
    Best(Draws, previous, wrapper, Calls, Rounds, before, now);
    std::printf("no replacement  before %6.2f ns  now %6.2f ns  ratio %5.2f (target <= 1.1)\n", before, now,
                now / before);

    shaders.Bind(true);
    double direct, replaced;
    Best(UpDraws, noop, wrapper, Calls / 8, Rounds, direct, replaced);
    shaders.Bind(false);
    const double inverse = NsPerInverse();
    std::printf("replaced VS+PS  direct %6.2f ns  wrapper %6.2f ns  work %6.2f ns\n", direct, replaced,
                replaced - direct);
    std::printf("  D3DXMatrixInverse %6.2f ns, the library's own %6.2f ns (target <= 150)\n", inverse,
                replaced - direct - inverse);
}

// The same replaced draw on Wine's d3d9: a real triangle with a real vertex and pixel shader.
const char VertexSource[] = "vs_2_0\ndcl_position v0\nmov oPos, v0\n";
const char PixelSource[] = "ps_2_0\ndef c2, 0.25, 0.5, 0.75, 1\nmul r0, c0.zwzw, c2\nmov oC0, r0\n";

template <class Shader>
Shader* MakeShader(IDirect3DDevice9* device, const char* source) {
    AssembleShaderFn assemble = D3DX().AssembleShader;
    if (!assemble) return nullptr;
    ID3DXBuffer* code = nullptr;
    Shader* shader = nullptr;
    if (SUCCEEDED(assemble(source, static_cast<UINT>(std::strlen(source)), nullptr, nullptr, 0, &code, nullptr))) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        if constexpr (std::is_same_v<Shader, IDirect3DVertexShader9>) {
            device->CreateVertexShader(words, &shader);
        } else {
            device->CreatePixelShader(words, &shader);
        }
    }
    if (code) code->Release();
    return shader;
}

void ReportWineDraws() {
    WineDevice wine;
    if (!wine.Open("DeviceBench")) {
        std::printf("Wine d3d9: no display or device, not timed\n");
        return;
    }
    IDirect3DDevice9* real = wine.device;
    IDirect3DVertexShader9* vertex = MakeShader<IDirect3DVertexShader9>(real, VertexSource);
    IDirect3DPixelShader9* pixel = MakeShader<IDirect3DPixelShader9>(real, PixelSource);
    if (!vertex || !pixel) {
        std::printf("Wine d3d9: the shaders did not assemble, not timed\n");
        if (vertex) vertex->Release();
        if (pixel) pixel->Release();
        wine.Close();
        return;
    }
    FakeDevice* wrapper = WrapDevice(real);
    {
        ReplacedShaders shaders(vertex, pixel);  // the wrappers hold the shaders' references
        wrapper->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
        real->SetVertexShader(vertex);
        real->SetPixelShader(pixel);
        real->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        real->BeginScene();
        constexpr int WineCalls = 20'000;
        double direct, replaced;
        shaders.Bind(true);
        Best(UpDraws, real, wrapper, WineCalls, 5, direct, replaced);
        shaders.Bind(false);
        real->EndScene();
        real->Present(nullptr, nullptr, nullptr, nullptr);
        std::printf("Wine VS+PS      direct %6.0f ns  wrapper %6.0f ns  own work %6.0f ns\n", direct, replaced,
                    replaced - direct);
        real->SetVertexShader(nullptr);
        real->SetPixelShader(nullptr);
        shaders.vsWrapper->Release();
        shaders.psWrapper->Release();
    }
    wine.Close();
}

__attribute__((noinline)) void Presents(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->Present(nullptr, nullptr, nullptr, nullptr);
}

// Present with the per-frame work of a frame with nothing to do (four key bindings up, no
// poll due, no mouse) against the plain Present of the no-op device: ns per frame.
void ReportIdleFrame(IDirect3DDevice9* direct, IDirect3DDevice9* wrapped) {
    constexpr int Frames = 200'000;
    PresetRecord preset;
    KeyBinding bindings[4];
    for (int i = 0; i < 4; ++i) {
        bindings[i].Key = 0x70 + i;  // F1 to F4
        bindings[i].Presets = {&preset};
        PresetsKeysList.push_back(&bindings[i]);
    }
    Presents(wrapped, 1);  // the first frame's poll and refresh, and the clock's loading
    double d = 1e300, w = 1e300;
    for (int round = 0; round < 5; ++round) {
        double start = NowNs();
        Presents(direct, Frames);
        double middle = NowNs();
        Presents(wrapped, Frames);
        double end = NowNs();
        if ((middle - start) / Frames < d) d = (middle - start) / Frames;
        if ((end - middle) / Frames < w) w = (end - middle) / Frames;
    }
    PresetsKeysList.clear();
    std::printf("%-15s direct %6.2f ns  wrapper %6.2f ns  per-frame work %6.2f ns per frame\n", "Present idle", d, w,
                w - d);
}
}  // namespace

int main() {
    IDirect3DDevice9Ex* noop = NewNoopDevice();
    FakeDevice* wrapper = WrapDevice(noop);

    Report("SetRenderState", RenderStates, noop, wrapper, 1.5);
    Report("DrawPrimitive", Draws, noop, wrapper, 2.5);
    ReportIdleFrame(noop, wrapper);
    ReportNoopDraws();
    ReportWineDraws();
    return 0;
}
