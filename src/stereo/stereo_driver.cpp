#include "stereo/stereo_driver.h"

#include <windows.h>

namespace {
using QueryInterfaceFn = void*(__cdecl*)(uint32_t id);

HMODULE driverModule = nullptr;
QueryInterfaceFn queryInterface = nullptr;
// The driver accepts calls only after its own initialisation succeeded.
bool driverInitialized = false;

void* Resolve(uint32_t id) { return queryInterface ? queryInterface(id) : nullptr; }

template <class... P, class... A>
NvAPI_Status CallDriver(uint32_t id, A... args) {
    if (!driverInitialized) return NvStatusNotInitialized;
    auto fn = reinterpret_cast<NvAPI_Status(__cdecl*)(P...)>(Resolve(id));
    if (!fn) return NvStatusNoImplementation;
    return fn(args...);
}
}  // namespace

NvAPI_Status NvAPI_Initialize() {
    driverInitialized = false;
    if (!driverModule) {
        // The module handle is kept for the life of the process: the library is never unloaded.
        driverModule = LoadLibraryA("nvapi.dll");
        if (!driverModule) return NvStatusLibraryNotFound;
        queryInterface = reinterpret_cast<QueryInterfaceFn>(
            reinterpret_cast<void*>(GetProcAddress(driverModule, "nvapi_QueryInterface")));
    }
    if (!queryInterface) return NvStatusLibraryNotFound;
    auto initialize = reinterpret_cast<NvAPI_Status(__cdecl*)()>(Resolve(NvApiId::Initialize));
    if (!initialize) return NvStatusNoImplementation;
    NvAPI_Status status = initialize();
    driverInitialized = status == NvStatusOk;
    return status;
}

NvAPI_Status NvAPI_Stereo_SetDefaultProfile(const char* profileName) {
    return CallDriver<const char*>(NvApiId::Stereo_SetDefaultProfile, profileName);
}

NvAPI_Status NvAPI_Stereo_CreateConfigurationProfileRegistryKey(int32_t registryProfileType) {
    return CallDriver<int32_t>(NvApiId::Stereo_CreateConfigurationProfileRegistryKey, registryProfileType);
}

NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown* device, StereoHandle* handle) {
    return CallDriver<IUnknown*, StereoHandle*>(NvApiId::Stereo_CreateHandleFromIUnknown, device, handle);
}

NvAPI_Status NvAPI_Stereo_IsActivated(StereoHandle handle, uint8_t* isStereoOn) {
    return CallDriver<StereoHandle, uint8_t*>(NvApiId::Stereo_IsActivated, handle, isStereoOn);
}

NvAPI_Status NvAPI_Stereo_GetEyeSeparation(StereoHandle handle, float* eyeSeparation) {
    return CallDriver<StereoHandle, float*>(NvApiId::Stereo_GetEyeSeparation, handle, eyeSeparation);
}

NvAPI_Status NvAPI_Stereo_GetSeparation(StereoHandle handle, float* separationPercent) {
    return CallDriver<StereoHandle, float*>(NvApiId::Stereo_GetSeparation, handle, separationPercent);
}

NvAPI_Status NvAPI_Stereo_SetSeparation(StereoHandle handle, float separationPercent) {
    return CallDriver<StereoHandle, float>(NvApiId::Stereo_SetSeparation, handle, separationPercent);
}

NvAPI_Status NvAPI_Stereo_GetConvergence(StereoHandle handle, float* convergence) {
    return CallDriver<StereoHandle, float*>(NvApiId::Stereo_GetConvergence, handle, convergence);
}

NvAPI_Status NvAPI_Stereo_SetConvergence(StereoHandle handle, float convergence) {
    return CallDriver<StereoHandle, float>(NvApiId::Stereo_SetConvergence, handle, convergence);
}

NvAPI_Status NvAPI_Stereo_SetSurfaceCreationMode(StereoHandle handle, int32_t mode) {
    return CallDriver<StereoHandle, int32_t>(NvApiId::Stereo_SetSurfaceCreationMode, handle, mode);
}
