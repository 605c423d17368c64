#include "rec_d3d9.h"

#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "core/d3d9_methods.h"

namespace {
struct Call {
    std::string name;
    void* self;
    std::vector<uint32_t> args;
};

struct State {
    std::vector<Call> log;
    std::map<std::string, uint32_t> results;
    bool factoryNull = false;
    IDirect3D9Ex* lastFactory = nullptr;
    IDirect3DDevice9Ex* lastDevice = nullptr;
    int live = 0;
    uint8_t create9Bytes[5] = {};
    uint8_t create9ExBytes[5] = {};
};

State& S() {
    static State state;
    return state;
}

template <class T>
uint32_t Word(const T& value) {
    static_assert(sizeof(T) <= 4, "every Direct3D 9 argument fits 32 bits");
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof value);
    return word;
}

template <class... A>
void Log(void* self, const char* name, const A&... args) {
    S().log.push_back(Call{name, self, {Word(args)...}});
}

bool Scripted(const char* name, uint32_t* value) {
    auto it = S().results.find(name);
    if (it == S().results.end()) return false;
    *value = it->second;
    return true;
}

template <class R>
R Result(const char* name) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else {
        uint32_t word = 0;
        Scripted(name, &word);
        R result;
        std::memset(&result, 0, sizeof result);
        std::memcpy(&result, &word, sizeof result < 4 ? sizeof result : 4);
        return result;
    }
}

// Logs the call with its arguments and answers the scripted result (0 by default).
template <class R>
struct Recorder {
    void* self;
    const char* name;
    template <class... A>
    R operator()(const A&... args) const {
        Log(self, name, args...);
        return Result<R>(name);
    }
};

#define REC_METHOD(ret, name, params, args) \
    ret STDMETHODCALLTYPE name params override { return Recorder<ret>{this, #name} args; }

// Reference counting shared by every stand-in object.
template <class I>
class RecObject : public I {
public:
    RecObject() { ++S().live; }
    virtual ~RecObject() { --S().live; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        Log(this, "QueryInterface", &riid, ppv);
        uint32_t scripted;
        if (Scripted("QueryInterface", &scripted)) return static_cast<HRESULT>(scripted);
        if (ppv && Answers(riid)) {
            *ppv = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        if (ppv) *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        Log(this, "AddRef");
        return ++refs;
    }
    ULONG STDMETHODCALLTYPE Release() override {
        Log(this, "Release");
        ULONG left = --refs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual bool Answers(REFIID riid) const = 0;

private:
    ULONG refs = 1;
};

// Every device slot records; RecDevice below adds the slots that need real behaviour.
class RecDeviceBase : public RecObject<IDirect3DDevice9Ex> {
public:
    D3D9_DEVICE_METHODS(REC_METHOD)
    D3D9EX_DEVICE_METHODS(REC_METHOD)
};

// Like the real runtime's devices, a device holds a reference on its factory.
class RecDevice final : public RecDeviceBase {
public:
    explicit RecDevice(IDirect3D9Ex* factory) : factory(factory) { factory->AddRef(); }
    ~RecDevice() override { factory->Release(); }

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3DDevice9) ||
               IsEqualGUID(riid, IID_IDirect3DDevice9Ex);
    }

private:
    IDirect3D9Ex* factory;
};

// Every factory slot records; RecFactory below hands out devices on top of that.
class RecFactoryBase : public RecObject<IDirect3D9Ex> {
public:
    D3D9_FACTORY_METHODS(REC_METHOD)
    D3D9EX_FACTORY_METHODS(REC_METHOD)
};

class RecFactory final : public RecFactoryBase {
public:
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                           DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                           IDirect3DDevice9** ppDevice) override {
        Log(this, "CreateDevice", Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, ppDevice);
        uint32_t scripted;
        if (Scripted("CreateDevice", &scripted)) return static_cast<HRESULT>(scripted);
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = NewDevice();
        return D3D_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateDeviceEx(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                             DWORD BehaviorFlags, D3DPRESENT_PARAMETERS* pp,
                                             D3DDISPLAYMODEEX* mode, IDirect3DDevice9Ex** ppDevice) override {
        Log(this, "CreateDeviceEx", Adapter, DeviceType, hFocusWindow, BehaviorFlags, pp, mode, ppDevice);
        uint32_t scripted;
        if (Scripted("CreateDeviceEx", &scripted)) return static_cast<HRESULT>(scripted);
        if (!ppDevice) return D3DERR_INVALIDCALL;
        *ppDevice = NewDevice();
        return D3D_OK;
    }

protected:
    bool Answers(REFIID riid) const override {
        return IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IDirect3D9Ex);
    }

private:
    IDirect3DDevice9Ex* NewDevice() {
        auto* device = new RecDevice(this);
        S().lastDevice = device;
        return device;
    }
};

void CopyOwnBytes(const void* fn, uint8_t bytes[5]) { std::memcpy(bytes, fn, 5); }
}  // namespace

IDirect3D9Ex* RecNewFactory() {
    auto* factory = new RecFactory();
    S().lastFactory = factory;
    return factory;
}

extern "C" {
void Rec_Reset() {
    S().log.clear();
    S().results.clear();
    S().factoryNull = false;
}
int Rec_CallCount() { return static_cast<int>(S().log.size()); }
int Rec_GetCall(int index, char* name, int nameSize, void** self, uint32_t* args, int maxArgs) {
    if (index < 0 || index >= Rec_CallCount()) return -1;
    const Call& call = S().log[index];
    if (name && nameSize > 0) {
        std::strncpy(name, call.name.c_str(), nameSize - 1);
        name[nameSize - 1] = '\0';
    }
    if (self) *self = call.self;
    int count = static_cast<int>(call.args.size());
    for (int i = 0; i < count && i < maxArgs; ++i) args[i] = call.args[i];
    return count;
}
int Rec_FindCall(const char* name, int start) {
    for (int i = start < 0 ? 0 : start; i < Rec_CallCount(); ++i) {
        if (S().log[i].name == name) return i;
    }
    return -1;
}
void Rec_SetResult(const char* method, uint32_t value) { S().results[method] = value; }
void Rec_ClearResult(const char* method) { S().results.erase(method); }
void Rec_SetFactoryNull(int yes) { S().factoryNull = yes != 0; }
IDirect3D9Ex* Rec_LastFactory() { return S().lastFactory; }
IDirect3DDevice9Ex* Rec_LastDevice() { return S().lastDevice; }
int Rec_LiveObjects() { return S().live; }
void Rec_Create9BytesAtCall(uint8_t bytes[5]) { std::memcpy(bytes, S().create9Bytes, 5); }
void Rec_Create9ExBytesAtCall(uint8_t bytes[5]) { std::memcpy(bytes, S().create9ExBytes, 5); }

IDirect3D9* WINAPI RecDirect3DCreate9(UINT sdkVersion) {
    CopyOwnBytes(reinterpret_cast<const void*>(&RecDirect3DCreate9), S().create9Bytes);
    Log(nullptr, "Direct3DCreate9", sdkVersion);
    if (S().factoryNull) return nullptr;
    return RecNewFactory();
}

HRESULT WINAPI RecDirect3DCreate9Ex(UINT sdkVersion, IDirect3D9Ex** ppD3D) {
    CopyOwnBytes(reinterpret_cast<const void*>(&RecDirect3DCreate9Ex), S().create9ExBytes);
    Log(nullptr, "Direct3DCreate9Ex", sdkVersion, ppD3D);
    uint32_t scripted = 0;
    bool failed = Scripted("Direct3DCreate9Ex", &scripted);
    if (S().factoryNull) {
        *ppD3D = nullptr;
        return failed ? static_cast<HRESULT>(scripted) : D3DERR_NOTAVAILABLE;
    }
    *ppD3D = RecNewFactory();
    return failed ? static_cast<HRESULT>(scripted) : D3D_OK;
}

int WINAPI RecPerfBeginEvent(D3DCOLOR color, LPCWSTR name) {
    Log(nullptr, "D3DPERF_BeginEvent", color, name);
    return Result<int>("D3DPERF_BeginEvent");
}
int WINAPI RecPerfEndEvent() {
    Log(nullptr, "D3DPERF_EndEvent");
    return Result<int>("D3DPERF_EndEvent");
}
void WINAPI RecPerfSetMarker(D3DCOLOR color, LPCWSTR name) { Log(nullptr, "D3DPERF_SetMarker", color, name); }
void WINAPI RecPerfSetRegion(D3DCOLOR color, LPCWSTR name) { Log(nullptr, "D3DPERF_SetRegion", color, name); }
BOOL WINAPI RecPerfQueryRepeatFrame() {
    Log(nullptr, "D3DPERF_QueryRepeatFrame");
    return Result<BOOL>("D3DPERF_QueryRepeatFrame");
}
void WINAPI RecPerfSetOptions(DWORD options) { Log(nullptr, "D3DPERF_SetOptions", options); }
DWORD WINAPI RecPerfGetStatus() {
    Log(nullptr, "D3DPERF_GetStatus");
    return Result<DWORD>("D3DPERF_GetStatus");
}
}
