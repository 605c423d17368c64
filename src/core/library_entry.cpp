#include "core/library_entry.h"

#include "base/fatal_error.h"
#include "base/load_directory.h"
#include "base/module_pin.h"
#include "base/no_throw.h"
#include "base/system_library.h"
#include "core/entry_patch.h"
#include "core/perf_forward.h"
#include "core/runtime_exports.h"
#include "records/rule_records.h"
#include "render/mouse_device.h"
#include "settings/direct_input.h"
#include "settings/general.h"
#include "settings/settings_file.h"

HMODULE RealD3D9Module = nullptr;
HINSTANCE DllInstance = nullptr;
Direct3DCreate9Fn RealDirect3DCreate9 = nullptr;
Direct3DCreate9ExFn RealDirect3DCreate9Ex = nullptr;

namespace {
void ReadEntrySettings() {
    RunWithoutThrowing([] {
        SettingsReader reader;
        // Always the current folder's file: the load directory is not known yet.
        if (LoadSettingsFile(reader, SettingsFileName)) ReadEntryKeys(reader);
    });
}

HMODULE LoadRealRuntime(HINSTANCE self) {
    if (ProxyLib.size() > 2) {
        HMODULE proxy = LoadLibraryA(ProxyLib.c_str());
        // A ProxyLib that resolves to this library would make the jumps recurse without end.
        if (proxy && proxy == self) {
            FreeLibrary(proxy);
            proxy = nullptr;
        }
        if (proxy) return proxy;
    }
    return LoadSystemLibrary("d3d9.dll");
}

void LoadLegacyAssembler() {
    LegacyAssembleShaderFromFile =
        ExportOf<AssembleShaderFromFileFn>(LoadLibraryA("d3dx9_37.dll"), "D3DXAssembleShaderFromFileA");
}

}  // namespace

bool IsTargetProcess() {
    return DefModuleName[0] != '\0' && GetModuleHandleA(DefModuleName) != nullptr;
}

BOOL AttachProcess(HINSTANCE instance, void* ownCreate9, void* ownCreate9Ex) {
    ReadEntrySettings();
    RememberLoadDirectory();

    // Decided before anything is loaded: the global hook maps the library into unrelated
    // programs, which must see no runtime load and no message box.
    bool target = IsTargetProcess();
    if (!target && GetModuleHandleA(LauncherModuleName) == nullptr) return FALSE;

    RealD3D9Module = LoadRealRuntime(instance);
    LoadLegacyAssembler();
    DllInstance = instance;
    if (RealD3D9Module) {
        RealDirect3DCreate9 = ExportOf<Direct3DCreate9Fn>(RealD3D9Module, "Direct3DCreate9");
        RealDirect3DCreate9Ex = ExportOf<Direct3DCreate9ExFn>(RealD3D9Module, "Direct3DCreate9Ex");
    }
    if (!RealDirect3DCreate9) {
        FatalError("Failed to load real direct x dll");
        return FALSE;  // only reached when the handler does not end the process
    }

    if (target && !EntryPointsPatched) {
        PatchEntryPoints(ownCreate9, ownCreate9Ex);
        ResolvePerfFunctions(RealD3D9Module);
        ResolveRuntimeExports(RealD3D9Module);
        // Once the runtime jumps into this library, unloading it would leave the jumps and the
        // game's wrappers pointing into nothing: keep it for the life of the process.
        PinOwnModule();
    }
    return TRUE;
}

void DetachProcess(bool processEnding) {
    if (processEnding) return;
    FreeGroupRecords();
    ReleaseMouseDevice();
    ReleaseDirectInputObject();
    if (RealD3D9Module) {
        FreeLibrary(RealD3D9Module);
        RealD3D9Module = nullptr;
    }
}
