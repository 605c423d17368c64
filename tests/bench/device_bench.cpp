// Times a plain forwarded call and a draw, straight on a no-op device and through the device
// wrapper, and prints ns per call with the ratio. Prints only: timings are not a test.
#include <windows.h>

#include <cstdio>

#include "core/device_wrapper.h"
#include "noop_device.h"
#include "records/key_binding_record.h"
#include "records/preset_record.h"
#include "render/frame_work.h"

namespace {
constexpr int Calls = 4'000'000;
constexpr int Rounds = 15;

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) * 1e9 / static_cast<double>(frequency.QuadPart);
}

using Workload = void (*)(IDirect3DDevice9* device, int calls);

__attribute__((noinline)) void RenderStates(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->SetRenderState(D3DRS_ZENABLE, static_cast<DWORD>(i));
}

__attribute__((noinline)) void Draws(IDirect3DDevice9* device, int calls) {
    for (int i = 0; i < calls; ++i) device->DrawPrimitive(D3DPT_TRIANGLELIST, static_cast<UINT>(i & 63), 1);
}

double NsPerCall(Workload work, IDirect3DDevice9* device) {
    double start = Now();
    work(device, Calls);
    return (Now() - start) / Calls;
}

// Rounds alternate between the two, so that both see the same machine; the best round of each
// is the one least disturbed by the rest of it.
void Report(const char* name, Workload work, IDirect3DDevice9* direct, IDirect3DDevice9* wrapped, double target) {
    double d = 1e300, w = 1e300;
    for (int round = 0; round < Rounds; ++round) {
        double nd = NsPerCall(work, direct), nw = NsPerCall(work, wrapped);
        if (nd < d) d = nd;
        if (nw < w) w = nw;
    }
    std::printf("%-15s direct %6.2f ns  wrapper %6.2f ns  ratio %5.2f (target <= %.1f)\n", name, d, w, w / d, target);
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
        double start = Now();
        Presents(direct, Frames);
        double middle = Now();
        Presents(wrapped, Frames);
        double end = Now();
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
    auto* wrapper = new FakeDevice();
    void* inner = noop;
    wrapper->QueryInterface(IID_IDirect3DVertexShader9, &inner);

    Report("SetRenderState", RenderStates, noop, wrapper, 1.5);
    Report("DrawPrimitive", Draws, noop, wrapper, 2.5);
    ReportIdleFrame(noop, wrapper);
    return 0;
}
