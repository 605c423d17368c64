// A stand-in game for the end-to-end tests: loads the built d3d9.dll from the folder given as
// first argument (with the DX9Settings.ini of its working folder) and runs the commands that
// follow, printing what it sees as key=value lines.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// g_dir is set once from the first argument. g_library stays null until the load command, and Proc
// then answers null for it.
std::string g_dir;
HMODULE g_library = nullptr;

// Booleans and HRESULTs convert to the long long overload, so a bool prints as 0 or 1.
void Print(const char* key, const std::string& value) { std::printf("%s=%s\n", key, value.c_str()); }
void Print(const char* key, long long value) { std::printf("%s=%lld\n", key, value); }

// Two upper-case digits per byte with no separator: the bytes E9 0A give "E90A". buf has room for
// the two digits and the terminator.
std::string Hex(const uint8_t* bytes, int count) {
    std::string out;
    char buf[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        out += buf;
    }
    return out;
}

// The full path matters because the library under test is also called d3d9.dll; a lookup by base
// name could not tell the two apart.
std::string SystemRuntimePath() {
    char path[MAX_PATH];
    GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path) + "\\d3d9.dll";
}

// A null module and a missing export both give null, so callers test one pointer. The step through
// void* lets Fn be a data pointer too, which ReportPatch uses to read code bytes.
template <class Fn>
Fn Proc(HMODULE module, const char* name) {
    return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

// The recording runtime, with or without Direct3DCreate9Ex.
HMODULE Rec() {
    HMODULE rec = GetModuleHandleA("recd3d9.dll");
    return rec ? rec : GetModuleHandleA("recd3d9_noex.dll");
}

// Whether the named export of module begins with a near jump into the library's own export.
void ReportPatch(const char* key, HMODULE module, const char* name) {
    const uint8_t* code = Proc<const uint8_t*>(module, name);
    if (!code) {
        Print(key, "none");
        return;
    }
    // Five bytes are the length of a near jump: the opcode E9 and a 32-bit displacement.
    Print((std::string(key) + "_bytes").c_str(), Hex(code, 5));
    const uint8_t* own = Proc<const uint8_t*>(g_library, name);
    int32_t displacement;
    // Copied with memcpy because the displacement starts at an odd offset in the code and need not
    // be aligned.
    std::memcpy(&displacement, code + 1, 4);
    // The displacement counts from the end of the five-byte jump. With code at 0x1000 and own at
    // 0x3000 it must be 0x1FFB, since 0x1000 + 5 + 0x1FFB = 0x3000.
    bool jumps = code[0] == 0xE9 && own && code + 5 + displacement == own;
    Print(key, jumps ? "jump" : "code");
}

// Runs one command and returns false only for an unknown name; a failing Direct3D call is printed
// as a result and the run goes on. Commands share the process, so their order counts: those that
// go through g_library need load first.
bool Run(const std::string& cmd) {
    if (cmd == "load") {
        g_library = LoadLibraryA((g_dir + "\\d3d9.dll").c_str());
        Print("loaded", g_library != nullptr);
    } else if (cmd == "modules") {
        Print("rec", Rec() != nullptr);
        Print("system_runtime", GetModuleHandleA(SystemRuntimePath().c_str()) != nullptr);
        Print("d3dx9_37", GetModuleHandleA("d3dx9_37.dll") != nullptr);
    } else if (cmd == "patch") {
        ReportPatch("rec_create9", Rec(), "Direct3DCreate9");
        ReportPatch("rec_create9ex", Rec(), "Direct3DCreate9Ex");
        HMODULE system = GetModuleHandleA(SystemRuntimePath().c_str());
        ReportPatch("system_create9", system, "Direct3DCreate9");
    } else if (cmd == "create9_via_rec") {
        // The game's call reaches the patched runtime first, then the library's jump.
        auto create = Proc<IDirect3D9*(WINAPI*)(UINT)>(Rec(), "Direct3DCreate9");
        IDirect3D9* factory = create ? create(D3D_SDK_VERSION) : nullptr;
        auto last = Proc<IDirect3D9Ex*(*)()>(Rec(), "Rec_LastFactory");
        auto bytesAtCall = Proc<void (*)(uint8_t*)>(Rec(), "Rec_Create9BytesAtCall");
        Print("factory", factory != nullptr);
        // Compares addresses: a factory other than the one the recording runtime reports last
        // counts as wrapped. A null on either side prints 0.
        Print("wrapped", factory && last && static_cast<void*>(factory) != static_cast<void*>(last()));
        if (bytesAtCall) {
            uint8_t bytes[5];
            bytesAtCall(bytes);
            Print("bytes_at_call", Hex(bytes, 5));
        }
    } else if (cmd == "create9ex_via_rec") {
        auto create = Proc<HRESULT(WINAPI*)(UINT, IDirect3D9Ex**)>(Rec(), "Direct3DCreate9Ex");
        IDirect3D9Ex* factory = nullptr;
        // A missing export reads as E_FAIL, the same as a call that fails that way. Here hr prints
        // signed, so 0x80004005 appears as -2147467259.
        HRESULT hr = create ? create(D3D_SDK_VERSION, &factory) : E_FAIL;
        auto last = Proc<IDirect3D9Ex*(*)()>(Rec(), "Rec_LastFactory");
        auto bytesAtCall = Proc<void (*)(uint8_t*)>(Rec(), "Rec_Create9ExBytesAtCall");
        Print("hr", hr);
        Print("wrapped", factory && last && factory != last());
        if (bytesAtCall) {
            uint8_t bytes[5];
            bytesAtCall(bytes);
            Print("bytes_at_call", Hex(bytes, 5));
        }
    } else if (cmd == "create9") {
        auto create = Proc<IDirect3D9*(WINAPI*)(UINT)>(g_library, "Direct3DCreate9");
        IDirect3D9* factory = create ? create(D3D_SDK_VERSION) : nullptr;
        Print("factory", factory != nullptr);
    } else if (cmd == "create9ex") {
        auto create = Proc<HRESULT(WINAPI*)(UINT, IDirect3D9Ex**)>(g_library, "Direct3DCreate9Ex");
        // Starts as a non-null dummy, so factory_null=1 proves that the call itself wrote null. It
        // must not be used as an object.
        auto* factory = reinterpret_cast<IDirect3D9Ex*>(0x1234);
        HRESULT hr = create ? create(D3D_SDK_VERSION, &factory) : E_FAIL;
        // Goes through uint32_t to print unsigned: 0x80004005 appears as 2147500037.
        Print("hr", static_cast<long long>(static_cast<uint32_t>(hr)));
        Print("factory_null", factory == nullptr);
    } else if (cmd == "rec_factory_null") {
        auto set = Proc<void (*)(int)>(Rec(), "Rec_SetFactoryNull");
        if (set) set(1);
    } else if (cmd == "perf") {
        auto begin = Proc<int(WINAPI*)(D3DCOLOR, LPCWSTR)>(g_library, "D3DPERF_BeginEvent");
        auto end = Proc<int(WINAPI*)()>(g_library, "D3DPERF_EndEvent");
        auto repeat = Proc<BOOL(WINAPI*)()>(g_library, "D3DPERF_QueryRepeatFrame");
        auto status = Proc<DWORD(WINAPI*)()>(g_library, "D3DPERF_GetStatus");
        auto marker = Proc<void(WINAPI*)(D3DCOLOR, LPCWSTR)>(g_library, "D3DPERF_SetMarker");
        auto region = Proc<void(WINAPI*)(D3DCOLOR, LPCWSTR)>(g_library, "D3DPERF_SetRegion");
        auto options = Proc<void(WINAPI*)(DWORD)>(g_library, "D3DPERF_SetOptions");
        auto setResult = Proc<void (*)(const char*, uint32_t)>(Rec(), "Rec_SetResult");
        // The results are scripted before the calls below, with different numbers for three of
        // them, so a value passed on from the wrong function shows in the output.
        if (setResult) {
            setResult("D3DPERF_BeginEvent", 41);
            setResult("D3DPERF_EndEvent", 42);
            setResult("D3DPERF_QueryRepeatFrame", 1);
            setResult("D3DPERF_GetStatus", 43);
        }
        Print("begin", begin(0x11223344, L"event"));
        Print("end", end());
        Print("repeat", repeat());
        Print("status", status());
        marker(0x55, L"m");
        region(0x66, L"r");
        options(7);
        auto find = Proc<int (*)(const char*, int)>(Rec(), "Rec_FindCall");
        auto get = Proc<int (*)(int, char*, int, void**, uint32_t*, int)>(Rec(), "Rec_GetCall");
        if (find && get) {
            const char* names[] = {"D3DPERF_BeginEvent", "D3DPERF_SetMarker", "D3DPERF_SetRegion",
                                   "D3DPERF_SetOptions"};
            for (const char* name : names) {
                int index = find(name, 0);
                uint32_t args[4] = {};
                // Only the arguments are asked for, so the name and pointer outputs are null. A
                // call that was not found gives -1 without asking.
                int count = index >= 0 ? get(index, nullptr, 0, nullptr, args, 4) : -1;
                // Prints the first recorded argument in decimal, or -1 for no call: the colour
                // 0x55 given to the marker appears as 85.
                Print((std::string("rec_") + name).c_str(), count < 0 ? -1 : static_cast<long long>(args[0]));
            }
        }
    } else if (cmd == "cbt") {
        auto cbt = Proc<LRESULT(CALLBACK*)(int, WPARAM, LPARAM)>(g_library, "CBTProc");
        // Tries an ordinary hook code and a negative one, and expects the same answers as calling
        // CallNextHookEx directly. A missing export gives 0 through the short circuit.
        bool same = cbt && cbt(HCBT_ACTIVATE, 0x1234, 0) == CallNextHookEx(nullptr, HCBT_ACTIVATE, 0x1234, 0) &&
                    cbt(-1, 0, 0x55) == CallNextHookEx(nullptr, -1, 0, 0x55);
        Print("cbt_same", same);
    } else if (cmd == "free") {
        FreeLibrary(g_library);
        // FreeLibrary drops one reference, so 1 here means something else still holds the library.
        // g_library keeps its old value, so commands that use it need a new load first.
        Print("still_loaded", GetModuleHandleA((g_dir + "\\d3d9.dll").c_str()) != nullptr);
    } else {
        std::printf("unknown command %s\n", cmd.c_str());
        return false;
    }
    // Flushed after each command, so its lines survive if a later command brings the process down.
    std::fflush(stdout);
    return true;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::printf("usage: host_game <library folder> commands...\n");
        return 2;
    }
    g_dir = argv[1];
    // Commands run in the order given. An unknown one ends the run with exit code 3, after those
    // before it have already taken effect.
    for (int i = 2; i < argc; ++i) {
        if (!Run(argv[i])) return 3;
    }
    return 0;
}
