#include "base/fatal_error.h"

#include <windows.h>

void ShowFatalErrorAndExit(const char* text) {
    MessageBoxA(nullptr, text, "Quillet Error", MB_OK);
    ExitProcess(static_cast<UINT>(-1));
}

FatalErrorHandler FatalError = ShowFatalErrorAndExit;
