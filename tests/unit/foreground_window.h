#pragma once
#include <windows.h>

// Makes window the desktop's foreground window (DirectInput acquires a foreground mouse only
// for it), pumping messages while it waits; false when the desktop would not.
inline bool BringToForeground(HWND window) {
    for (int i = 0; i < 50 && GetForegroundWindow() != window; ++i) {
        SetForegroundWindow(window);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        Sleep(10);
    }
    return GetForegroundWindow() == window;
}

// A visible top-level window of its own class; shown without being activated when background
// is set (a game's window while its launcher or another program stays in front). NULL without
// a display.
inline HWND MakeTopLevelWindow(const char* className, bool background) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = className;
    RegisterClassA(&wc);
    DWORD style = WS_OVERLAPPEDWINDOW | (background ? 0 : WS_VISIBLE);
    HWND window = CreateWindowExA(0, className, className, style, 0, 0, 160, 120, nullptr, nullptr, wc.hInstance,
                                  nullptr);
    if (window && background) ShowWindow(window, SW_SHOWNOACTIVATE);
    return window;
}

// A visible top-level window that is the desktop's foreground window; NULL without a display.
inline HWND MakeForegroundWindow(const char* className) {
    HWND window = MakeTopLevelWindow(className, false);
    if (window) BringToForeground(window);
    return window;
}
