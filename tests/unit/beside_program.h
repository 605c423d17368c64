#pragma once
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

// The bytes of the file name in the test program's folder (where the build copies the release's
// example files), or empty when it cannot be read.
inline std::string FileBesideTheProgram(const char* name) {
    char exe[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe);
    path = path.substr(0, path.find_last_of('\\') + 1) + name;
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
