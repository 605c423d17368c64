#pragma once
// The system's own thin layer over the stereo driver's library "nvapi.dll": the library is
// loaded by NvAPI_Initialize and each operation is resolved through its export
// nvapi_QueryInterface by the operation's published interface id, at its first call after
// each NvAPI_Initialize (which forgets what earlier ones resolved). Without the library, before
// a successful NvAPI_Initialize, or for an id that does not resolve, every operation returns a
// non-zero status, so callers behave as with stereo inactive.
#include <cstdint>

struct IUnknown;

using NvAPI_Status = int32_t;
using StereoHandle = void*;

constexpr NvAPI_Status NvStatusOk = 0;
constexpr NvAPI_Status NvStatusError = -1;
constexpr NvAPI_Status NvStatusLibraryNotFound = -2;
constexpr NvAPI_Status NvStatusNoImplementation = -3;
constexpr NvAPI_Status NvStatusNotInitialized = -4;

// NVAPI_STEREO_DX9_REGISTRY_PROFILE
constexpr int32_t StereoDx9RegistryProfile = 1;

// NVAPI_STEREO_SURFACECREATEMODE_*
enum StereoSurfaceCreateMode : int32_t {
    StereoSurfaceAuto = 0,
    StereoSurfaceForceStereo = 1,
    StereoSurfaceForceMono = 2,
};

// Published interface ids of the operations, as nvapi_QueryInterface takes them.
namespace NvApiId {
constexpr uint32_t Initialize = 0x0150E828u;
constexpr uint32_t Stereo_SetDefaultProfile = 0x44F0ECD1u;
constexpr uint32_t Stereo_CreateConfigurationProfileRegistryKey = 0xBE7692ECu;
constexpr uint32_t Stereo_CreateHandleFromIUnknown = 0xAC7E37F4u;
constexpr uint32_t Stereo_IsActivated = 0x1FB0BC30u;
constexpr uint32_t Stereo_GetEyeSeparation = 0xCE653127u;
constexpr uint32_t Stereo_GetSeparation = 0x451F2134u;
constexpr uint32_t Stereo_SetSeparation = 0x5C069FA3u;
constexpr uint32_t Stereo_GetConvergence = 0x4AB00934u;
constexpr uint32_t Stereo_SetConvergence = 0x3DD6B54Bu;
constexpr uint32_t Stereo_SetSurfaceCreationMode = 0xF5DCFCBAu;
}  // namespace NvApiId

NvAPI_Status NvAPI_Initialize();
NvAPI_Status NvAPI_Stereo_SetDefaultProfile(const char* profileName);
NvAPI_Status NvAPI_Stereo_CreateConfigurationProfileRegistryKey(int32_t registryProfileType);
NvAPI_Status NvAPI_Stereo_CreateHandleFromIUnknown(IUnknown* device, StereoHandle* handle);
NvAPI_Status NvAPI_Stereo_IsActivated(StereoHandle handle, uint8_t* isStereoOn);
NvAPI_Status NvAPI_Stereo_GetEyeSeparation(StereoHandle handle, float* eyeSeparation);
NvAPI_Status NvAPI_Stereo_GetSeparation(StereoHandle handle, float* separationPercent);
NvAPI_Status NvAPI_Stereo_SetSeparation(StereoHandle handle, float separationPercent);
NvAPI_Status NvAPI_Stereo_GetConvergence(StereoHandle handle, float* convergence);
NvAPI_Status NvAPI_Stereo_SetConvergence(StereoHandle handle, float convergence);
NvAPI_Status NvAPI_Stereo_SetSurfaceCreationMode(StereoHandle handle, int32_t mode);
