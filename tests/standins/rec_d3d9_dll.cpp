// recd3d9.dll: the recording stand-in as a runtime library; its exports are named in the .def.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
