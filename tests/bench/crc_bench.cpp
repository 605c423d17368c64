// How fast textures and shaders are named: GB/s of ComputeCrc32 on a 64 MB buffer beside the
// byte-at-a-time table loop it replaced, and of CalcTexCRC on a 2048x2048 A8R8G8B8 managed
// texture on Wine's d3d9. Prints only; never fails.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/crc32.h"
#include "render/texture_identification.h"
#include "wine_device.h"

namespace {
double Seconds() {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The best of runs timings of work, in GB/s for bytes bytes a run.
template <class Work>
double BestRate(int runs, size_t bytes, Work&& work) {
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        double start = Seconds();
        work();
        double elapsed = Seconds() - start;
        if (elapsed > 0 && bytes / elapsed / 1e9 > best) best = bytes / elapsed / 1e9;
    }
    return best;
}

// The baseline: the standard table a byte at a time.
uint32_t TableLoopCrc32(const uint8_t* bytes, size_t count) {
    uint32_t reg = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) reg = (reg >> 8) ^ Crc32Table[(reg ^ bytes[i]) & 0xFF];
    return ~reg;
}

void FillPattern(uint8_t* bytes, size_t count) {
    uint32_t state = 1;
    for (size_t i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(state >> 16);
    }
}

void BenchBuffer() {
    const size_t size = 64u << 20;
    std::vector<uint8_t> buffer(size);
    FillPattern(buffer.data(), size);
    volatile uint32_t sink = 0;
    uint32_t fast = 0, table = 0;
    double fastRate = BestRate(5, size, [&] { sink = fast = ComputeCrc32(buffer.data(), size, Crc32Table); });
    double tableRate = BestRate(2, size, [&] { sink = table = TableLoopCrc32(buffer.data(), size); });
    (void)sink;
    std::printf("crc32 64 MB: ComputeCrc32 %.2f GB/s, byte table %.2f GB/s (%.1fx)%s\n", fastRate, tableRate,
                tableRate > 0 ? fastRate / tableRate : 0.0, fast == table ? "" : "  RESULTS DIFFER");
}

void BenchTexture() {
    WineDevice wine;
    if (!wine.Open("CrcBench")) {
        std::printf("CalcTexCRC: no Wine device here, not measured\n");
        return;
    }
    const UINT side = 2048;
    IDirect3DTexture9* real = nullptr;
    if (FAILED(wine.device->CreateTexture(side, side, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &real, nullptr))) {
        std::printf("CalcTexCRC: no 2048x2048 texture, not measured\n");
        wine.Close();
        return;
    }
    D3DLOCKED_RECT locked = {};
    if (SUCCEEDED(real->LockRect(0, &locked, nullptr, 0))) {
        FillPattern(static_cast<uint8_t*>(locked.pBits), static_cast<size_t>(locked.Pitch) * side);
        real->UnlockRect(0);
    }
    F_IDirect3DTexture9* wrapper = MakeTextureWrapper(real, wine.device, side, side, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
    if (!wrapper) {
        real->Release();
        wine.Close();
        return;
    }
    const size_t bytes = size_t{side} * side * 4;
    double rate = BestRate(10, bytes, [&] { CalcTexCRC(wrapper); });
    std::printf("CalcTexCRC 2048x2048 A8R8G8B8 managed: %.2f GB/s (%zu bytes, CRC %08X)\n", rate, bytes,
                static_cast<unsigned>(wrapper->Crc));
    wrapper->Release();
    wine.Close();
}
}  // namespace

int main() {
    BenchBuffer();
    BenchTexture();
    return 0;
}
