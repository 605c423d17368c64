#pragma once

// The two unrecoverable start-up failures: a "Quillet Error" message box, then the end of the
// process with exit code -1. Tests replace the handler so that no dialog ever blocks them.
using FatalErrorHandler = void (*)(const char* text);
extern FatalErrorHandler FatalError;

void ShowFatalErrorAndExit(const char* text);
