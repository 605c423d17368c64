/*
 * Answers driver queries with functions whose behaviour a test can script. nvapi_QueryInterface
 * turns an id into a function pointer through Lookup, and each such function goes through Called,
 * which logs the call, runs the hook and picks the status. Get and Set then move a value only if
 * that status is 0. Everything lives in the one State behind S(), which the Nv_ functions script
 * and read, so a script must be in place before the call it should affect.
 */
#include "nvapi_standin.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "word32.h"

namespace {
struct Call {
    std::string name;
    std::vector<uint32_t> args;
};

void* const DefaultHandle = reinterpret_cast<void*>(0x5E7E0001);

// The initial values here are also what Nv_Reset restores, so a new field needs a default that
// suits a fresh test.
struct State {
    void (*hook)(const char* name) = nullptr;
    std::vector<Call> log;
    std::map<std::string, int32_t> statuses;
    std::set<uint32_t> unresolved;
    std::map<uint32_t, int> queries;
    uint8_t active = 0;
    float eyeSeparation = 0.0f, separation = 0.0f, convergence = 0.0f;
    void* handle = DefaultHandle;
    int profileSeen = -1;
    std::string profile;
};

// Built on first use, so it exists however early an export is called.
State& S() {
    static State state;
    return state;
}

// Logs the call and answers its scripted status.
template <class... A>
int32_t Called(const char* name, A... args) {
    S().log.push_back(Call{name, {Word32(args)...}});
    // The hook runs after logging and before the status lookup: it can already find this call as
    // the last log entry, and a status it sets applies to this same call.
    if (S().hook) S().hook(name);
    auto it = S().statuses.find(name);
    return it == S().statuses.end() ? 0 : it->second;
}

int32_t __cdecl Initialize() { return Called("NvAPI_Initialize"); }

int32_t __cdecl SetDefaultProfile(const char* name) {
    int32_t status = Called("NvAPI_Stereo_SetDefaultProfile", name);
    // Recorded whatever the status, unlike the values that Set changes.
    S().profileSeen = name ? 1 : 0;
    S().profile = name ? name : "";
    return status;
}

int32_t __cdecl CreateConfigurationProfileRegistryKey(int32_t type) {
    return Called("NvAPI_Stereo_CreateConfigurationProfileRegistryKey", type);
}

int32_t __cdecl CreateHandleFromIUnknown(void* device, void** handle) {
    int32_t status = Called("NvAPI_Stereo_CreateHandleFromIUnknown", device, handle);
    if (status == 0 && handle) *handle = S().handle;
    return status;
}

int32_t __cdecl IsActivated(void* handle, uint8_t* on) {
    int32_t status = Called("NvAPI_Stereo_IsActivated", handle, on);
    if (status == 0 && on) *on = S().active;
    return status;
}

// value is copied before Called runs, so a change made by the hook shows only in the next Get.
int32_t Get(const char* name, void* handle, float* out, float value) {
    int32_t status = Called(name, handle, out);
    if (status == 0 && out) *out = value;
    return status;
}

// value refers to a field of State, which is how a later Get sees the change. After a successful
// SetSeparation of 40, GetSeparation reads 40; with a scripted status of -1 the old value stays.
int32_t Set(const char* name, void* handle, float in, float& value) {
    int32_t status = Called(name, handle, in);
    if (status == 0) value = in;
    return status;
}

int32_t __cdecl GetEyeSeparation(void* handle, float* out) {
    return Get("NvAPI_Stereo_GetEyeSeparation", handle, out, S().eyeSeparation);
}
int32_t __cdecl GetSeparation(void* handle, float* out) {
    return Get("NvAPI_Stereo_GetSeparation", handle, out, S().separation);
}
int32_t __cdecl GetConvergence(void* handle, float* out) {
    return Get("NvAPI_Stereo_GetConvergence", handle, out, S().convergence);
}
int32_t __cdecl SetSeparation(void* handle, float in) {
    return Set("NvAPI_Stereo_SetSeparation", handle, in, S().separation);
}
int32_t __cdecl SetConvergence(void* handle, float in) {
    return Set("NvAPI_Stereo_SetConvergence", handle, in, S().convergence);
}
int32_t __cdecl SetSurfaceCreationMode(void* handle, int32_t mode) {
    return Called("NvAPI_Stereo_SetSurfaceCreationMode", handle, mode);
}

template <class F>
void* Entry(F fn) {
    return reinterpret_cast<void*>(fn);
}

void* Lookup(uint32_t id) {
    switch (id) {
    case 0x0150E828u: return Entry(&Initialize);
    case 0x44F0ECD1u: return Entry(&SetDefaultProfile);
    case 0xBE7692ECu: return Entry(&CreateConfigurationProfileRegistryKey);
    case 0xAC7E37F4u: return Entry(&CreateHandleFromIUnknown);
    case 0x1FB0BC30u: return Entry(&IsActivated);
    case 0xCE653127u: return Entry(&GetEyeSeparation);
    case 0x451F2134u: return Entry(&GetSeparation);
    case 0x5C069FA3u: return Entry(&SetSeparation);
    case 0x4AB00934u: return Entry(&GetConvergence);
    case 0x3DD6B54Bu: return Entry(&SetConvergence);
    case 0xF5DCFCBAu: return Entry(&SetSurfaceCreationMode);
    default: return nullptr;
    }
}
}  // namespace

extern "C" {
void* __cdecl nvapi_QueryInterface(uint32_t id) {
    // Counted before any refusal, so unresolved and unknown ids are counted too.
    ++S().queries[id];
    if (S().unresolved.count(id)) return nullptr;
    return Lookup(id);
}

// Replaces the whole state, the hook included. Function pointers already handed out stay valid.
void Nv_Reset() { S() = State(); }
void Nv_SetCallHook(void (*hook)(const char* name)) { S().hook = hook; }
int Nv_CallCount() { return static_cast<int>(S().log.size()); }
int Nv_GetCall(int index, char* name, int nameSize, uint32_t* args, int maxArgs) {
    if (index < 0 || index >= Nv_CallCount()) return -1;
    const Call& call = S().log[index];
    if (name && nameSize > 0) {
        // strncpy adds no terminator when the name fills the space, so the next line sets it. With
        // nameSize 4, "NvAPI_Initialize" is cut to "NvA".
        std::strncpy(name, call.name.c_str(), nameSize - 1);
        name[nameSize - 1] = '\0';
    }
    int count = static_cast<int>(call.args.size());
    // Copies at most maxArgs words but returns the full count, which can be larger.
    for (int i = 0; i < count && i < maxArgs; ++i) args[i] = call.args[i];
    return count;
}
int Nv_FindCall(const char* name, int start) {
    // A negative start means 0. Passing the last found index plus one walks through all calls of
    // that name.
    for (int i = start < 0 ? 0 : start; i < Nv_CallCount(); ++i) {
        if (S().log[i].name == name) return i;
    }
    return -1;
}
void Nv_SetStatus(const char* operation, int32_t status) { S().statuses[operation] = status; }
void Nv_ClearStatus(const char* operation) { S().statuses.erase(operation); }
void Nv_SetUnresolved(uint32_t id, int yes) {
    if (yes) S().unresolved.insert(id);
    else S().unresolved.erase(id);
}
int Nv_QueryCount(uint32_t id) {
    auto it = S().queries.find(id);
    return it == S().queries.end() ? 0 : it->second;
}
void Nv_SetActive(int on) { S().active = static_cast<uint8_t>(on); }
void Nv_SetEyeSeparation(float value) { S().eyeSeparation = value; }
void Nv_SetSeparation(float value) { S().separation = value; }
void Nv_SetConvergence(float value) { S().convergence = value; }
float Nv_Separation() { return S().separation; }
float Nv_Convergence() { return S().convergence; }
void Nv_SetHandle(void* handle) { S().handle = handle; }
// The name comes out empty both before any call and after a null one; only the returned -1 or 0
// tells them apart.
int Nv_LastProfile(char* name, int size) {
    if (name && size > 0) {
        std::strncpy(name, S().profile.c_str(), size - 1);
        name[size - 1] = '\0';
    }
    return S().profileSeen;
}
}

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
