/*
 * Turns the files that match a search pattern into templates appended to the caller's list. Each
 * suitable entry goes to AddTemplate, which takes the id and CRC from the file name and joins that
 * name to the pattern's folder.
 */
#include "settings/override_file_scan.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "settings/general.h"
#include "settings/values.h"

namespace {
constexpr size_t PatternNameLength = 5;  // "*.txt", replaced by each file's name

// The directory bit is tested first because a folder can carry the archive bit too.
bool IsOverrideFile(DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    return (attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL)) != 0;
}

void AddTemplate(const std::string& folder, const char* name, TemplateList& list,
                 int32_t sampler, int32_t viewSizeConst) {
    char id[OverrideIdSize + 1];
    // The name 1A2B3C4D_sky.txt gives the id 1A2B3C4D; a short one such as 1A.txt keeps its
    // extension in the id.
    size_t idLength = strnlen(name, OverrideIdSize);
    std::memcpy(id, name, idLength);
    id[idLength] = '\0';
    uint32_t crc = 0;
    if (!HexStringToUInt(id, &crc)) return;
    // Out of memory, this file is skipped and the search goes on with the next.
    try {
        std::string path = folder + name;
        std::unique_ptr<ShaderOverrideRecord> record(
            new ShaderOverrideRecord(path.c_str(), sampler, viewSizeConst, crc, id, UseAsm));
        list.push_back(record.get());
        // Given up only after push_back has succeeded, so a failure there still frees the record.
        record.release();
    } catch (const std::bad_alloc&) {
    }
}
}  // namespace

void EnumerateOverrideFiles(const char* pattern, TemplateList& list, int32_t sampler,
                            int32_t viewSizeConst) {
    if (!pattern) return;
    size_t length = std::strlen(pattern);
    if (length < PatternNameLength) return;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern, &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    // Closed on every way out, out of memory for the folder's name too.
    struct SearchCloser {
        HANDLE search;
        ~SearchCloser() { FindClose(search); }
    } closer{search};
    // Cutting "*.txt" leaves the trailing backslash in place, so a file name can be appended
    // directly.
    std::string folder(pattern, length - PatternNameLength);
    do {
        if (IsOverrideFile(entry.dwFileAttributes))
            AddTemplate(folder, entry.cFileName, list, sampler, viewSizeConst);
    } while (FindNextFileA(search, &entry));
}
