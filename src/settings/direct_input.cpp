#include "settings/direct_input.h"

#include "base/system_library.h"

IDirectInput8A* DirectInput = nullptr;

namespace {
using DirectInput8CreateFn = HRESULT(WINAPI*)(HINSTANCE, DWORD, REFIID, void**, IUnknown*);

// dinput8.dll is loaded here, by the settings load of the target process, and never imported:
// the launcher's hook maps this library into every program, which must not all pay for it.
DirectInput8CreateFn DirectInput8CreateFunction() {
    static HMODULE module = LoadSystemLibrary("dinput8.dll");
    return ExportOf<DirectInput8CreateFn>(module, "DirectInput8Create");
}
}  // namespace

void CreateDirectInputObject(HINSTANCE instance) {
    ReleaseDirectInputObject();
    DirectInput8CreateFn create = DirectInput8CreateFunction();
    if (!create) return;  // no DirectInput: no mouse device, as after a failed creation
    void* made = nullptr;
    if (SUCCEEDED(create(instance, 0x0800, IID_IDirectInput8A, &made, nullptr)))
        DirectInput = static_cast<IDirectInput8A*>(made);
}

void ReleaseDirectInputObject() {
    if (DirectInput) {
        DirectInput->Release();
        DirectInput = nullptr;
    }
}
