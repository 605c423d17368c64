// A minimal Direct3D 9 game: a window, a HAL device, an assembled vertex and pixel shader, one
// triangle over the middle of a render target, and the pixels read back. It imports d3d9.dll
// like any game, so it runs on Wine's runtime or on whichever d3d9.dll sits next to it.
//
// Prints: pixel=AARRGGBB (middle of the triangle), background=AARRGGBB (a corner the triangle
// leaves alone), wrapped=0/1 (the factory is not the system runtime's own), patched=0/1 (the
// system runtime's own Direct3DCreate9 hands out such a factory too), factory=<module>.
//
// Options:
//   --crc         also prints vs_crc=XXXXXXXX and ps_crc=XXXXXXXX: the CRC-32 of each shader's
//                 byte code over the length its created shader reports, the name its override
//                 file takes
//   --save FILE   writes the frame read back to FILE (PNG when the name ends in .png, else BMP)
//                 and prints saved=FILE
//   --code        writes each shader's byte code, as the assembler gave it, to vs.bin and ps.bin
//                 in the current folder: the files a game ships compiled shaders in
#include <windows.h>
#include <d3d9.h>
#include <d3dx9shader.h>
#include <d3dx9tex.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
constexpr UINT TargetSize = 64;
constexpr D3DCOLOR ClearColour = D3DCOLOR_ARGB(0xFF, 0x10, 0x20, 0x30);

// c0 comes from SetPixelShaderConstantF, c1 from the shader's own def: the drawn colour is
// their sum, (0.8, 0.2, 0.4, 0.8), which is exactly CC/33/66/CC in eight bits.
const char* const VertexShaderText =
    "vs_2_0\n"
    "dcl_position v0\n"
    "mov oPos, v0\n";
const char* const PixelShaderText =
    "ps_2_0\n"
    "def c1, 0.2, 0.2, 0.2, 0.0\n"
    "add r0, c0, c1\n"
    "mov oC0, r0\n";
const float PixelConstant[4] = {0.6f, 0.0f, 0.2f, 0.8f};

struct Vertex {
    float x, y, z;
};
// Clip space: covers the middle of the target, not its corners.
const Vertex Triangle[3] = {{-0.8f, -0.8f, 0.5f}, {0.0f, 0.8f, 0.5f}, {0.8f, -0.8f, 0.5f}};

struct Options {
    bool printCrcs = false;
    bool saveCode = false;
    const char* savePath = nullptr;
};

struct Frame {
    DWORD middle = 0, corner = 0;
    uint32_t vsCrc = 0, psCrc = 0;
};

// Standard reflected CRC-32 (polynomial 0xEDB88320), as override files are named.
uint32_t Crc32(const void* data, size_t count) {
    static uint32_t table[256];
    if (table[1] == 0) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// The CRC-32 of code over the length of byte code that the created shader reports.
template <class Shader>
uint32_t ShaderCrc(Shader* shader, const void* code) {
    UINT size = 0;
    if (FAILED(shader->GetFunction(nullptr, &size))) return 0;
    return Crc32(code, size);
}

bool EndsWith(const char* text, const char* tail) {
    size_t n = std::strlen(text), m = std::strlen(tail);
    return n >= m && _stricmp(text + n - m, tail) == 0;
}

int Fail(const char* what, HRESULT hr) {
    std::fprintf(stderr, "render_demo: %s failed (hr=0x%08lx)\n", what,
                 static_cast<unsigned long>(hr));
    return 1;
}

template <class T>
void SafeRelease(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// The module whose code implements the object's interface table.
HMODULE ModuleOfObject(IUnknown* obj) {
    HMODULE module = nullptr;
    void* table = *reinterpret_cast<void**>(obj);
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCSTR>(table), &module);
    return module;
}

// The runtime in the system folder, when loaded: Wine's own d3d9.
HMODULE SystemRuntime() {
    char folder[MAX_PATH], path[MAX_PATH + 16];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    std::snprintf(path, sizeof path, "%s\\d3d9.dll", folder);
    return GetModuleHandleA(path);
}

HWND MakeWindow(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "RenderDemoWindow";
    if (!RegisterClassA(&wc)) return nullptr;
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "render_demo", WS_OVERLAPPEDWINDOW,
                                CW_USEDEFAULT, CW_USEDEFAULT, 160, 160, nullptr, nullptr,
                                instance, nullptr);
    if (hwnd) ShowWindow(hwnd, SW_SHOWNORMAL);
    return hwnd;
}

HRESULT Assemble(const char* text, ID3DXBuffer** code) {
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXAssembleShader(text, static_cast<UINT>(std::strlen(text)), nullptr, nullptr,
                                    0, code, &errors);
    if (FAILED(hr) && errors) {
        std::fprintf(stderr, "render_demo: assembler says: %.*s\n",
                     static_cast<int>(errors->GetBufferSize()),
                     static_cast<const char*>(errors->GetBufferPointer()));
    }
    SafeRelease(errors);
    return hr;
}

// The whole buffer into the file name; false when it cannot be written.
bool WriteCode(const char* name, ID3DXBuffer* code) {
    FILE* file = std::fopen(name, "wb");
    if (!file) return false;
    const size_t size = code->GetBufferSize();
    const bool written = std::fwrite(code->GetBufferPointer(), 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

DWORD PixelAt(const D3DLOCKED_RECT& locked, UINT x, UINT y) {
    const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
    DWORD value;
    std::memcpy(&value, row + x * sizeof(DWORD), sizeof value);
    return value;
}

struct Scene {
    IDirect3DDevice9* device = nullptr;
    IDirect3DVertexShader9* vs = nullptr;
    IDirect3DPixelShader9* ps = nullptr;
    IDirect3DVertexDeclaration9* decl = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* readback = nullptr;

    ~Scene() {
        SafeRelease(readback);
        SafeRelease(target);
        SafeRelease(vb);
        SafeRelease(decl);
        SafeRelease(ps);
        SafeRelease(vs);
        SafeRelease(device);
    }
};

// Draws the triangle and reads back the middle and a corner of the render target.
int Render(IDirect3D9* d3d, HWND hwnd, const Options& options, Frame* frame) {
    Scene s;
    D3DPRESENT_PARAMETERS pp = {};
    pp.BackBufferWidth = TargetSize;
    pp.BackBufferHeight = TargetSize;
    pp.BackBufferFormat = D3DFMT_UNKNOWN;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hwnd;
    pp.Windowed = TRUE;
    HRESULT hr = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd,
                                   D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &s.device);
    if (FAILED(hr) || !s.device) return Fail("CreateDevice", hr);
    IDirect3DDevice9* dev = s.device;

    ID3DXBuffer* code = nullptr;
    if (FAILED(hr = Assemble(VertexShaderText, &code))) return Fail("D3DXAssembleShader (vs)", hr);
    hr = dev->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &s.vs);
    if (SUCCEEDED(hr)) frame->vsCrc = ShaderCrc(s.vs, code->GetBufferPointer());
    const bool vsWritten = !options.saveCode || WriteCode("vs.bin", code);
    SafeRelease(code);
    if (!vsWritten) return Fail("writing vs.bin", E_FAIL);
    if (FAILED(hr)) return Fail("CreateVertexShader", hr);
    if (FAILED(hr = Assemble(PixelShaderText, &code))) return Fail("D3DXAssembleShader (ps)", hr);
    hr = dev->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &s.ps);
    if (SUCCEEDED(hr)) frame->psCrc = ShaderCrc(s.ps, code->GetBufferPointer());
    const bool psWritten = !options.saveCode || WriteCode("ps.bin", code);
    SafeRelease(code);
    if (!psWritten) return Fail("writing ps.bin", E_FAIL);
    if (FAILED(hr)) return Fail("CreatePixelShader", hr);

    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        D3DDECL_END()};
    if (FAILED(hr = dev->CreateVertexDeclaration(elements, &s.decl)))
        return Fail("CreateVertexDeclaration", hr);
    if (FAILED(hr = dev->CreateVertexBuffer(sizeof Triangle, D3DUSAGE_WRITEONLY, 0,
                                            D3DPOOL_DEFAULT, &s.vb, nullptr)))
        return Fail("CreateVertexBuffer", hr);
    void* bits = nullptr;
    if (FAILED(hr = s.vb->Lock(0, sizeof Triangle, &bits, 0))) return Fail("Lock (vb)", hr);
    std::memcpy(bits, Triangle, sizeof Triangle);
    s.vb->Unlock();

    // An A8R8G8B8 target of our own, so that the alpha the shader writes is kept.
    if (FAILED(hr = dev->CreateRenderTarget(TargetSize, TargetSize, D3DFMT_A8R8G8B8,
                                            D3DMULTISAMPLE_NONE, 0, FALSE, &s.target, nullptr)))
        return Fail("CreateRenderTarget", hr);
    if (FAILED(hr = dev->CreateOffscreenPlainSurface(TargetSize, TargetSize, D3DFMT_A8R8G8B8,
                                                     D3DPOOL_SYSTEMMEM, &s.readback, nullptr)))
        return Fail("CreateOffscreenPlainSurface", hr);
    if (FAILED(hr = dev->SetRenderTarget(0, s.target))) return Fail("SetRenderTarget", hr);

    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    if (FAILED(hr = dev->Clear(0, nullptr, D3DCLEAR_TARGET, ClearColour, 1.0f, 0)))
        return Fail("Clear", hr);
    if (FAILED(hr = dev->BeginScene())) return Fail("BeginScene", hr);
    dev->SetVertexDeclaration(s.decl);
    dev->SetVertexShader(s.vs);
    dev->SetPixelShader(s.ps);
    dev->SetPixelShaderConstantF(0, PixelConstant, 1);
    dev->SetStreamSource(0, s.vb, 0, sizeof(Vertex));
    hr = dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1);
    dev->EndScene();
    if (FAILED(hr)) return Fail("DrawPrimitive", hr);

    if (FAILED(hr = dev->GetRenderTargetData(s.target, s.readback)))
        return Fail("GetRenderTargetData", hr);
    D3DLOCKED_RECT locked;
    if (FAILED(hr = s.readback->LockRect(&locked, nullptr, D3DLOCK_READONLY)))
        return Fail("LockRect", hr);
    frame->middle = PixelAt(locked, TargetSize / 2, TargetSize / 2);
    frame->corner = PixelAt(locked, 0, 0);
    s.readback->UnlockRect();

    if (options.savePath) {
        D3DXIMAGE_FILEFORMAT format = EndsWith(options.savePath, ".png") ? D3DXIFF_PNG : D3DXIFF_BMP;
        if (FAILED(hr = D3DXSaveSurfaceToFileA(options.savePath, format, s.readback, nullptr, nullptr)))
            return Fail("D3DXSaveSurfaceToFile", hr);
    }

    // A game presents its frames; the back buffer holds only the clear here.
    if (FAILED(hr = dev->Present(nullptr, nullptr, nullptr, nullptr))) return Fail("Present", hr);
    return 0;
}

// Whether the system runtime's own entry point, called directly, also leads to a factory
// that is not its own: true once something has redirected that entry point.
bool SystemEntryRedirected(HMODULE system) {
    using Create9Fn = IDirect3D9*(WINAPI*)(UINT);
    auto create = reinterpret_cast<Create9Fn>(
        reinterpret_cast<void*>(GetProcAddress(system, "Direct3DCreate9")));
    if (!create) return false;
    IDirect3D9* other = create(D3D_SDK_VERSION);
    if (!other) return false;
    bool redirected = ModuleOfObject(other) != system;
    other->Release();
    return redirected;
}

bool ParseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--crc") == 0) {
            options->printCrcs = true;
        } else if (std::strcmp(argv[i], "--code") == 0) {
            options->saveCode = true;
        } else if (std::strcmp(argv[i], "--save") == 0 && i + 1 < argc) {
            options->savePath = argv[++i];
        } else {
            std::fprintf(stderr, "render_demo: unknown argument '%s' (--crc, --code, --save FILE)\n", argv[i]);
            return false;
        }
    }
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, &options)) return 2;
    HWND hwnd = MakeWindow(GetModuleHandleA(nullptr));
    if (!hwnd) return Fail("CreateWindowEx", HRESULT_FROM_WIN32(GetLastError()));

    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return Fail("Direct3DCreate9", E_FAIL);

    HMODULE system = SystemRuntime();
    HMODULE factoryModule = ModuleOfObject(d3d);
    if (!system || !factoryModule) {
        d3d->Release();
        return Fail("finding the runtime's module", E_FAIL);
    }
    char factoryPath[MAX_PATH] = "?";
    GetModuleFileNameA(factoryModule, factoryPath, sizeof factoryPath);

    Frame frame;
    int rc = Render(d3d, hwnd, options, &frame);
    d3d->Release();
    if (rc != 0) return rc;
    bool patched = SystemEntryRedirected(system);
    // The window goes with the process. DestroyWindow would first wait for the window to be
    // withdrawn, which under Wine on a display without a window manager takes two seconds.

    std::printf("pixel=%08lX\n", static_cast<unsigned long>(frame.middle));
    std::printf("background=%08lX\n", static_cast<unsigned long>(frame.corner));
    std::printf("wrapped=%d\n", factoryModule != system ? 1 : 0);
    std::printf("patched=%d\n", patched ? 1 : 0);
    std::printf("factory=%s\n", factoryPath);
    if (options.printCrcs) {
        std::printf("vs_crc=%08lX\n", static_cast<unsigned long>(frame.vsCrc));
        std::printf("ps_crc=%08lX\n", static_cast<unsigned long>(frame.psCrc));
    }
    if (options.savePath) std::printf("saved=%s\n", options.savePath);
    std::fflush(stdout);
    return 0;
}
