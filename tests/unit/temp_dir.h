#pragma once
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

// A fresh folder under the temp folder; the files and folders made through it are removed
// with it.
class TempDir {
public:
    TempDir() {
        static int counter = 0;
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        path_ = std::string(base) + "stereo_unit_" + std::to_string(GetCurrentProcessId()) + "_" +
                std::to_string(++counter);
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    ~TempDir() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (!DeleteFileA(it->c_str())) RemoveDirectoryA(it->c_str());
        }
        RemoveDirectoryA(path_.c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string PathOf(const std::string& name) const { return path_ + "\\" + name; }

    // Writes bytes, exactly as given, into the file name; returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) {
        std::string path = PathOf(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        made_.push_back(path);
        return path;
    }

    std::string MakeDir(const std::string& name) {
        std::string path = PathOf(name);
        CreateDirectoryA(path.c_str(), nullptr);
        made_.push_back(path);
        return path;
    }

    // A file of size bytes that begins with start and holds no data beyond it (sparse
    // where the file system allows).
    std::string WriteSized(const std::string& name, const std::string& start, LONGLONG size) {
        std::string path = Write(name, start);
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER end;
            end.QuadPart = size;
            SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
            SetEndOfFile(file);
            CloseHandle(file);
        }
        return path;
    }

private:
    std::string path_;
    std::vector<std::string> made_;
};

// Makes a folder current for its lifetime.
class CurrentDir {
public:
    explicit CurrentDir(const std::string& path) {
        GetCurrentDirectoryA(MAX_PATH, previous_);
        SetCurrentDirectoryA(path.c_str());
    }
    ~CurrentDir() { SetCurrentDirectoryA(previous_); }
    CurrentDir(const CurrentDir&) = delete;
    CurrentDir& operator=(const CurrentDir&) = delete;

private:
    char previous_[MAX_PATH] = "";
};
