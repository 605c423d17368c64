// A stand-in game for the end-to-end tests: loads the built d3d9.dll from the folder given as
// first argument (with the DX9Settings.ini of its working folder) and runs the commands that
// follow, printing what it sees as key=value lines.
#include <windows.h>
#include <d3d9.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

std::string Hex32(uint32_t word) {
    char buf[12];
    std::snprintf(buf, sizeof buf, "%08X", word);
    return buf;
}

// The parts of text between the separators.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Calls fn as a game's compiled call does, with the 32-bit words args[0..count) pushed last to
// first, and gives back what it left in EAX, and in popped how many bytes of them the callee took
// off the stack (4 for each argument of a __stdcall function, none for __cdecl). A function that
// takes more or fewer than its caller pushed leaves the caller's stack shifted; this sees it.
__attribute__((noinline)) uint32_t CallCountingPops(const void* fn, const uint32_t* args, int count, int* popped) {
    uint32_t result;
    int left = count;
    const void* target = fn;
    asm volatile(
        "mov %%esp, %%edi\n\t"
        "1:\n\t"
        "test %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%esi,%%ecx,4)\n\t"
        "dec %%ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "call *%%edx\n\t"
        "mov %%edi, %%ecx\n\t"
        "sub %%esp, %%ecx\n\t"
        "mov %%edi, %%esp\n\t"
        : "=a"(result), "+c"(left), "+d"(target)
        : "S"(args)
        : "edi", "memory", "cc");
    *popped = count * 4 - left;
    return result;
}

// call:NAME:WORDS calls the library's export NAME with the comma-separated hexadecimal words;
// the word "out" stands for the address of a pointer that holds 0x1234 before the call. Prints
// what came back and what the recording runtime, when loaded, saw of it.
void CallExport(const std::string& name, const std::string& words) {
    const void* fn = Proc<const void*>(g_library, name.c_str());
    if (!fn) {
        Print((name + "_export").c_str(), "none");
        return;
    }
    void* out = reinterpret_cast<void*>(0x1234);
    std::vector<uint32_t> args;
    bool hasOut = false;
    for (const std::string& word : Split(words, ',')) {
        if (word.empty()) continue;
        hasOut = hasOut || word == "out";
        args.push_back(word == "out" ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&out))
                                     : static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16)));
    }
    auto find = Proc<int (*)(const char*, int)>(Rec(), "Rec_FindCall");
    auto count = Proc<int (*)()>(Rec(), "Rec_CallCount");
    int firstNew = count ? count() : 0;
    int popped = 0;
    uint32_t result = CallCountingPops(fn, args.data(), static_cast<int>(args.size()), &popped);
    Print((name + "_popped").c_str(), popped);
    Print((name + "_result").c_str(), Hex32(result));
    if (hasOut) {
        Print((name + "_out_at").c_str(), Hex32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&out))));
        Print((name + "_out").c_str(), Hex32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out))));
    }
    auto get = Proc<int (*)(int, char*, int, void**, uint32_t*, int)>(Rec(), "Rec_GetCall");
    auto last = Proc<IDirect3D9Ex* (*)()>(Rec(), "Rec_LastFactory");
    if (!find || !get || !last) return;
    int first = find(name.c_str(), firstNew);
    int calls = 0;
    for (int at = first; at >= 0; at = find(name.c_str(), at + 1)) ++calls;
    std::string seen = "none";
    if (first >= 0) {
        uint32_t recorded[8] = {};
        int n = get(first, nullptr, 0, nullptr, recorded, 8);
        seen.clear();
        for (int i = 0; i < n && i < 8; ++i) seen += (i ? "," : "") + Hex32(recorded[i]);
    }
    Print((name + "_rec_calls").c_str(), calls);
    Print((name + "_rec_args").c_str(), seen);
    Print((name + "_rec_factory").c_str(), Hex32(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(last()))));
}

// The runtime's shader validator as D3DX and Wine's tests call it; no header publishes it.
struct ShaderValidator;
using ValidatorCallback = HRESULT(WINAPI*)(const char* file, int line, DWORD_PTR unknown, DWORD_PTR messageId,
                                           const char* message, void* context);
struct ShaderValidatorMethods {
    HRESULT(WINAPI* QueryInterface)(ShaderValidator*, REFIID, void**);
    ULONG(WINAPI* AddRef)(ShaderValidator*);
    ULONG(WINAPI* Release)(ShaderValidator*);
    HRESULT(WINAPI* Begin)(ShaderValidator*, ValidatorCallback callback, void* context, DWORD_PTR unknown);
    HRESULT(WINAPI* Instruction)(ShaderValidator*, const char* file, int line, const DWORD* tokens, UINT count);
    HRESULT(WINAPI* End)(ShaderValidator*);
};
struct ShaderValidator {
    const ShaderValidatorMethods* methods;
};

int g_validatorMessages = 0;
HRESULT WINAPI CountValidatorMessage(const char*, int, DWORD_PTR, DWORD_PTR, const char*, void*) {
    ++g_validatorMessages;
    return S_OK;
}

// The library's Direct3DShaderValidatorCreate9 against the loaded system runtime's: whether it
// gives the runtime's own validator, and what that validator says of a valid vs_1_1 shader fed
// an instruction at a time, as D3DX feeds it.
void ValidateThroughLibrary() {
    using Create = ShaderValidator*(WINAPI*)();
    auto viaLibrary = Proc<Create>(g_library, "Direct3DShaderValidatorCreate9");
    auto direct = Proc<Create>(GetModuleHandleA(SystemRuntimePath().c_str()), "Direct3DShaderValidatorCreate9");
    ShaderValidator* validator = viaLibrary ? viaLibrary() : nullptr;
    ShaderValidator* own = direct ? direct() : nullptr;
    Print("validator", validator != nullptr);
    Print("validator_runtimes_own", validator && own && validator->methods == own->methods);
    if (own) own->methods->Release(own);
    if (!validator) return;

    static const DWORD shader[] = {
        0xfffe0101,                          // vs_1_1
        0x0000001f, 0x80000000, 0x900f0000,  // dcl_position v0
        0x00000001, 0xc00f0000, 0x90e40000,  // mov oPos, v0
        0x0000ffff,                          // end
    };
    const UINT lengths[] = {1, 3, 3, 1};
    std::string results = Hex32(static_cast<uint32_t>(
        validator->methods->Begin(validator, CountValidatorMessage, nullptr, 0)));
    const DWORD* at = shader;
    for (UINT length : lengths) {
        results += "," + Hex32(static_cast<uint32_t>(validator->methods->Instruction(validator, "shader", 1, at, length)));
        at += length;
    }
    results += "," + Hex32(static_cast<uint32_t>(validator->methods->End(validator)));
    validator->methods->Release(validator);
    Print("validator_results", results);
    Print("validator_messages", g_validatorMessages);
}

bool Run(const std::string& cmd) {
    std::vector<std::string> parts = Split(cmd, ':');
    if (parts[0] == "call" && parts.size() == 3) {
        CallExport(parts[1], parts[2]);
    } else if (parts[0] == "rec_result" && parts.size() == 3) {
        auto setResult = Proc<void (*)(const char*, uint32_t)>(Rec(), "Rec_SetResult");
        if (setResult) setResult(parts[1].c_str(), static_cast<uint32_t>(std::strtoul(parts[2].c_str(), nullptr, 16)));
    } else if (parts[0] == "ordinal" && parts.size() == 2) {
        // What the library gives for an export looked up by number, as the runtime's unnamed ones are.
        WORD ordinal = static_cast<WORD>(std::strtoul(parts[1].c_str(), nullptr, 10));
        FARPROC proc = g_library ? GetProcAddress(g_library, MAKEINTRESOURCEA(ordinal)) : nullptr;
        FARPROC named = Proc<FARPROC>(g_library, "Direct3DCreate9");
        Print(("ordinal_" + parts[1]).c_str(), !proc ? "none" : proc == named ? "Direct3DCreate9" : "other");
    } else if (cmd == "validator") {
        ValidateThroughLibrary();
    } else if (cmd == "load") {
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
        Print("wrapped", factory && last && static_cast<void*>(factory) != static_cast<void*>(last()));
        if (bytesAtCall) {
            uint8_t bytes[5];
            bytesAtCall(bytes);
            Print("bytes_at_call", Hex(bytes, 5));
        }
    } else if (cmd == "create9ex_via_rec") {
        auto create = Proc<HRESULT(WINAPI*)(UINT, IDirect3D9Ex**)>(Rec(), "Direct3DCreate9Ex");
        IDirect3D9Ex* factory = nullptr;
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
        auto* factory = reinterpret_cast<IDirect3D9Ex*>(0x1234);
        HRESULT hr = create ? create(D3D_SDK_VERSION, &factory) : E_FAIL;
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
                int count = index >= 0 ? get(index, nullptr, 0, nullptr, args, 4) : -1;
                Print((std::string("rec_") + name).c_str(), count < 0 ? -1 : static_cast<long long>(args[0]));
            }
        }
    } else if (cmd == "cbt") {
        auto cbt = Proc<LRESULT(CALLBACK*)(int, WPARAM, LPARAM)>(g_library, "CBTProc");
        bool same = cbt && cbt(HCBT_ACTIVATE, 0x1234, 0) == CallNextHookEx(nullptr, HCBT_ACTIVATE, 0x1234, 0) &&
                    cbt(-1, 0, 0x55) == CallNextHookEx(nullptr, -1, 0, 0x55);
        Print("cbt_same", same);
    } else if (cmd == "free") {
        FreeLibrary(g_library);
        Print("still_loaded", GetModuleHandleA((g_dir + "\\d3d9.dll").c_str()) != nullptr);
    } else {
        std::printf("unknown command %s\n", cmd.c_str());
        return false;
    }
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
