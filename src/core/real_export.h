#pragma once
#include <windows.h>

// Calling the real runtime's exports that the library hands on unchanged. proc is what
// GetProcAddress gave, NULL when the runtime lacks the export; the function type comes from the
// forwarder's own parameters, so each forwarder states the argument list once, in its signature.

// Resolves names[i] in runtime into procs[i] for each of count names (all NULL without a runtime).
void ResolveRealExports(HMODULE runtime, const char* const* names, FARPROC* procs, int count);

// The real function's result for these arguments, or absent when the runtime has none.
template <class R, class... A>
R CallRealOr(FARPROC proc, R absent, A... args) {
    auto fn = reinterpret_cast<R(WINAPI*)(A...)>(reinterpret_cast<void*>(proc));
    return fn ? fn(args...) : absent;
}

// The same for a function without a result: nothing happens when the runtime has none.
template <class... A>
void CallRealIfAny(FARPROC proc, A... args) {
    if (auto fn = reinterpret_cast<void(WINAPI*)(A...)>(reinterpret_cast<void*>(proc))) fn(args...);
}
