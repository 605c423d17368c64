#pragma once
#include <windows.h>

// A visible top-level window that is the desktop's foreground window (DirectInput acquires a
// foreground mouse only for it); NULL without a display.
inline HWND MakeForegroundWindow(const char* className) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, className, className, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 160, 120,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return nullptr;
    for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    return window;
}
