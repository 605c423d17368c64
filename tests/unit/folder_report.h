#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "base/folder_watch.h"

inline std::string CurrentFolderName() {
    char folder[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
    return std::string(folder, length < sizeof folder ? length : 0);
}

// Waits until the watch on folder has counted a change since count: the time the system takes
// to report it, nothing more. False when no report comes within seconds.
inline bool ChangeReported(const std::string& folder, uint32_t count) {
    for (int waited = 0; waited < 5000; ++waited) {
        uint32_t now = count;
        if (!WatchFolder(folder.c_str(), now)) return false;
        if (now != count) return true;
        Sleep(1);
    }
    return false;
}
