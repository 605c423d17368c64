// Times a plain forwarded call and a draw, straight on a no-op device and through the device
// wrapper, and prints ns per call with the ratio. Prints only: timings are not a test.
#include <windows.h>

#include <cstdio>

#include "bench_clock.h"
#include "core/device_wrapper.h"
#include "noop_device.h"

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

double NsPerCall(Workload work, IDirect3DDevice9* device) {
    double start = NowNs();
    work(device, Calls);
    return (NowNs() - start) / Calls;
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
}  // namespace

int main() {
    IDirect3DDevice9Ex* noop = NewNoopDevice();
    auto* wrapper = new FakeDevice();
    void* inner = noop;
    wrapper->QueryInterface(IID_IDirect3DVertexShader9, &inner);

    Report("SetRenderState", RenderStates, noop, wrapper, 1.5);
    Report("DrawPrimitive", Draws, noop, wrapper, 2.5);
    return 0;
}
