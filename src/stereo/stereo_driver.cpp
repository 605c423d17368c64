/*
 * Forwards each stereo call to the driver function that nvapi_QueryInterface returns for its id.
 * The public wrappers only name an Operation and the argument types; CallDriver checks
 * driverInitialized, takes the pointer from Entry and makes the call. NvAPI_Initialize has to
 * succeed before any of them reaches the driver, and it resets the flag and the table of pointers
 * that they share.
 */
#include "stereo/stereo_driver.h"

#include <windows.h>

#include "base/system_library.h"

namespace {
using QueryInterfaceFn = void*(__cdecl*)(uint32_t id);

HMODULE driverModule = nullptr;
QueryInterfaceFn queryInterface = nullptr;
// The driver accepts calls only after its own initialisation succeeded.
bool driverInitialized = false;

void* Resolve(uint32_t id) { return queryInterface ? queryInterface(id) : nullptr; }

// The operations called after initialisation, each resolved at its first call and kept:
// the per-frame work must not pay a lookup on every call. Every NvAPI_Initialize forgets them,
// so an initialisation always works on what the driver answers now.
enum Operation {
    OpSetDefaultProfile,
    OpCreateConfigurationProfileRegistryKey,
    OpCreateHandleFromIUnknown,
    OpIsActivated,
    OpGetEyeSeparation,
    OpGetSeparation,
    OpSetSeparation,
    OpGetConvergence,
    OpSetConvergence,
    OpSetSurfaceCreationMode,
    OperationCount
};

// Indexed by Operation, so the order must follow the enum: an id out of place would call another
// driver function through the wrong signature. The array size rejects a surplus id, but a missing
// one would silently become 0.
constexpr uint32_t OperationIds[OperationCount] = {
    NvApiId::Stereo_SetDefaultProfile,
    NvApiId::Stereo_CreateConfigurationProfileRegistryKey,
    NvApiId::Stereo_CreateHandleFromIUnknown,
    NvApiId::Stereo_IsActivated,
    NvApiId::Stereo_GetEyeSeparation,
    NvApiId::Stereo_GetSeparation,
    NvApiId::Stereo_SetSeparation,
    NvApiId::Stereo_GetConvergence,
    NvApiId::Stereo_SetConvergence,
    NvApiId::Stereo_SetSurfaceCreationMode,
};

void* resolvedEntries[OperationCount] = {};
bool entryLookedUp[OperationCount] = {};  // also when the driver answered null

void ForgetResolvedEntries() {
    for (int op = 0; op < OperationCount; ++op) {
        resolvedEntries[op] = nullptr;
        entryLookedUp[op] = false;
    }
}

// The flag, not the pointer, tells whether a lookup was made, so an id that resolves to null costs
// one lookup per initialisation instead of one per call.
void* Entry(Operation op) {
    if (!entryLookedUp[op]) {
        resolvedEntries[op] = Resolve(OperationIds[op]);
        entryLookedUp[op] = true;
    }
    return resolvedEntries[op];
}

// P is the driver function's parameter list, spelled out by each wrapper, while A is deduced from
// the arguments. The untyped pointer is cast to exactly P, so P must match the driver's signature;
// the compiler cannot check it.
template <class... P, class... A>
NvAPI_Status CallDriver(Operation op, A... args) {
    // Tested before Entry, so a call made too early neither queries the driver nor fills a slot.
    if (!driverInitialized) return NvStatusNotInitialized;
    auto fn = reinterpret_cast<NvAPI_Status(__cdecl*)(P...)>(Entry(op));
    if (!fn) return NvStatusNoImplementation;
    return fn(args...);
}
}  // namespace

NvAPI_Status NvAPI_Initialize() {
    // Cleared first, so that each early return below leaves the operations refused, even if an
    // earlier initialisation had succeeded.
    driverInitialized = false;
    ForgetResolvedEntries();
    // After a failed load driverModule stays null and the next call tries again; once loaded, the
    // module and its export are reused.
    if (!driverModule) {
        // The module handle is kept for the life of the process: the library is never unloaded.
        driverModule = LoadLibraryA("nvapi.dll");
        if (!driverModule) return NvStatusLibraryNotFound;
        queryInterface = ExportOf<QueryInterfaceFn>(driverModule, "nvapi_QueryInterface");
    }
    if (!queryInterface) return NvStatusLibraryNotFound;
    // Resolved directly: this id has no Operation slot, and CallDriver would refuse it while
    // driverInitialized is false.
    auto initialize = reinterpret_cast<NvAPI_Status(__cdecl*)()>(Resolve(NvApiId::Initialize));
    if (!initialize) return NvStatusNoImplementation;
    NvAPI_Status status = initialize();
    driverInitialized = status == NvStatusOk;
    return status;
}

NvAPI_Status NvAPI_Stereo_SetDefaultProfile(const char* profileName) {
    return CallDriver<const char*>(OpSetDefaultProfile, profileName);
}

NvAPI_Status NvAPI_Stereo_CreateConfigurationProfileRegistryKey(int32_t registryProfileType) {
    return CallDriver<int32_t>(OpCreateConfigurationProfileRegistryKey, registryProfileType);
}

NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown* device, StereoHandle* handle) {
    return CallDriver<IUnknown*, StereoHandle*>(OpCreateHandleFromIUnknown, device, handle);
}

// When CallDriver itself answers -4 or -3, isStereoOn is not written. The same goes for the other
// output pointers, so callers preset the variable and test the status.
NvAPI_Status NvAPI_Stereo_IsActivated(StereoHandle handle, uint8_t* isStereoOn) {
    return CallDriver<StereoHandle, uint8_t*>(OpIsActivated, handle, isStereoOn);
}

NvAPI_Status NvAPI_Stereo_GetEyeSeparation(StereoHandle handle, float* eyeSeparation) {
    return CallDriver<StereoHandle, float*>(OpGetEyeSeparation, handle, eyeSeparation);
}

NvAPI_Status NvAPI_Stereo_GetSeparation(StereoHandle handle, float* separationPercent) {
    return CallDriver<StereoHandle, float*>(OpGetSeparation, handle, separationPercent);
}

NvAPI_Status NvAPI_Stereo_SetSeparation(StereoHandle handle, float separationPercent) {
    return CallDriver<StereoHandle, float>(OpSetSeparation, handle, separationPercent);
}

NvAPI_Status NvAPI_Stereo_GetConvergence(StereoHandle handle, float* convergence) {
    return CallDriver<StereoHandle, float*>(OpGetConvergence, handle, convergence);
}

NvAPI_Status NvAPI_Stereo_SetConvergence(StereoHandle handle, float convergence) {
    return CallDriver<StereoHandle, float>(OpSetConvergence, handle, convergence);
}

NvAPI_Status NvAPI_Stereo_SetSurfaceCreationMode(StereoHandle handle, int32_t mode) {
    return CallDriver<StereoHandle, int32_t>(OpSetSurfaceCreationMode, handle, mode);
}
