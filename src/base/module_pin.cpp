#include "base/module_pin.h"

#include <windows.h>

#include <atomic>

namespace {
std::atomic<bool> Pinned{false};

LPCSTR OwnAddress() { return reinterpret_cast<LPCSTR>(&Pinned); }
}  // namespace

void PinOwnModule() {
    HMODULE module = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN, OwnAddress(),
                           &module))
        Pinned = true;
}

bool OwnCodeStaysMapped() {
    if (Pinned) return true;
    HMODULE module = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            OwnAddress(), &module))
        return false;
    return module == GetModuleHandleA(nullptr);
}
