// Times pixel shader creation on Wine's real d3d9, straight on its device and through the
// library's device wrapper, in a game folder with 500 override files (none matching) and no
// shader script. Prints us per creation with the ratio; never fails, since timings are not a
// test (and a machine without a device only gets told why).
#include <windows.h>
#include <d3d9.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "bench_clock.h"
#include "base/d3dx_library.h"
#include "core/device_wrapper.h"
#include "core/factory_wrapper.h"
#include "core/library_entry.h"
#include "core/load_settings.h"
#include "foreground_window.h"
#include "records/override_records.h"
#include "settings/direct_input.h"
#include "temp_dir.h"
#include "wine_device.h"

namespace {
constexpr int Shaders = 1000;
constexpr int OverrideFiles = 500;
constexpr int Rounds = 10;
constexpr double Target = 1.2;

int Skip(const char* why) {
    std::printf("shader_bench: skipped: %s\n", why);
    return 0;
}

struct Code {
    std::vector<DWORD> tokens;
    uint32_t crc = 0;
};

// Shaders that differ only in a def constant, so each has a CRC of its own.
bool AssembleShaders(std::vector<Code>& codes) {
    AssembleShaderFn assemble = D3DX().AssembleShader;
    if (!assemble) return false;
    uint32_t table[256];
    BuildCrc32Table(table);
    for (int i = 0; i < Shaders; ++i) {
        char text[128];
        std::snprintf(text, sizeof text, "ps_2_0\ndef c0, %d.0, 0.5, 0.25, 1.0\nmov oC0, c0\n", i);
        ID3DXBuffer *code = nullptr, *errors = nullptr;
        HRESULT hr = assemble(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr, 0, &code, &errors);
        if (errors) errors->Release();
        if (FAILED(hr) || !code) return false;
        const auto* begin = static_cast<const DWORD*>(code->GetBufferPointer());
        Code c;
        c.tokens.assign(begin, begin + code->GetBufferSize() / sizeof(DWORD));
        c.crc = ComputeCrc32(begin, code->GetBufferSize(), table);
        codes.push_back(std::move(c));
        code->Release();
    }
    return true;
}

// The game folder: override files named after CRCs that none of the shaders has.
void WriteOverrideFiles(TempDir& game, const std::vector<Code>& codes) {
    std::set<uint32_t> taken;
    for (const Code& c : codes) taken.insert(c.crc);
    game.MakeDir("ShaderOverride");
    game.MakeDir("ShaderOverride\\PixelShaders");
    uint32_t name = 0x10000000;
    for (int written = 0; written < OverrideFiles; name += 0x01234567) {
        if (taken.count(name)) continue;
        char file[64];
        std::snprintf(file, sizeof file, "ShaderOverride\\PixelShaders\\%08X.txt", name);
        game.Write(file, "ps_2_0\ndef c0, 1.0, 0.0, 0.0, 1.0\nmov oC0, c0\n");
        ++written;
    }
}

// us per creation of every shader on the device; the shaders are released after the clock stops.
double CreateAll(IDirect3DDevice9* device, const std::vector<Code>& codes, int* failures) {
    std::vector<IDirect3DPixelShader9*> made(codes.size(), nullptr);
    double start = NowNs();
    for (size_t i = 0; i < codes.size(); ++i) {
        if (FAILED(device->CreatePixelShader(codes[i].tokens.data(), &made[i]))) ++*failures;
    }
    double perShader = (NowNs() - start) / 1e3 / static_cast<double>(codes.size());
    for (IDirect3DPixelShader9* shader : made) {
        if (shader) shader->Release();
    }
    // wined3d frees them on its command thread: let it finish before the next round's clock.
    Sleep(20);
    return perShader;
}

IDirect3DDevice9* CreateDeviceThrough(IDirect3D9* factory, HWND window) {
    D3DPRESENT_PARAMETERS pp = SmallWindowedPresentation(window);
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = factory->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                       D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device);
    return SUCCEEDED(hr) ? device : nullptr;
}

int Run() {
    std::vector<Code> codes;
    if (!AssembleShaders(codes)) return Skip("D3DX cannot assemble the shaders (no d3dx9_43.dll?)");

    // The settings load scans the folders, as it does when the library loads in a game.
    TempDir game;
    WriteOverrideFiles(game, codes);
    CurrentDir inGame(game.Path());
    DllInstance = GetModuleHandleA(nullptr);
    LoadSettings();
    size_t templates = PixelShaderTemplates.size();

    HWND window = MakeForegroundWindow("ShaderBench");
    IDirect3D9* real = window ? CreateWineFactory() : nullptr;
    FakeObject* factory = real ? MakeFactoryWrapper<FakeObject>(real) : nullptr;
    IDirect3DDevice9* wrapped = factory ? CreateDeviceThrough(factory, window) : nullptr;
    int rc = 0;
    if (!window) {
        rc = Skip("no window (no display?)");
    } else if (!real) {
        rc = Skip("no Direct3D 9 factory from the system folder's d3d9.dll");
    } else if (!wrapped) {
        rc = Skip("no device through the factory wrapper");
    } else {
        // The same real device both ways: the wrapper's own.
        IDirect3DDevice9* direct = static_cast<FakeDevice*>(wrapped)->Inner;
        int failures = 0;
        double d = 1e300, w = 1e300;
        // Rounds alternate between the two; the best round of each is the least disturbed.
        for (int round = 0; round < Rounds; ++round) {
            double nd = CreateAll(direct, codes, &failures), nw = CreateAll(wrapped, codes, &failures);
            if (nd < d) d = nd;
            if (nw < w) w = nw;
        }
        std::printf("pixel shader creation: %d shaders, %zu override templates (none matching), no script\n",
                    Shaders, templates);
        std::printf("  Wine's device %8.2f us  library's wrapper %8.2f us  ratio %5.2f (target <= %.1f)\n", d, w,
                    w / d, Target);
        if (failures) std::printf("  %d creations failed\n", failures);
    }

    if (wrapped) wrapped->Release();
    if (factory) factory->Release();
    DestroyTemplates(VertexShaderTemplates);
    DestroyTemplates(PixelShaderTemplates);
    ReleaseDirectInputObject();
    // The window goes with the process: DestroyWindow waits seconds for a window manager that
    // the test display does not have.
    return rc;
}
}  // namespace

int main() {
    try {
        return Run();
    } catch (const std::exception& e) {
        return Skip(e.what());
    }
}
