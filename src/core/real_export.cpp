#include "core/real_export.h"

void ResolveRealExports(HMODULE runtime, const char* const* names, FARPROC* procs, int count) {
    for (int i = 0; i < count; ++i) procs[i] = runtime ? GetProcAddress(runtime, names[i]) : nullptr;
}
