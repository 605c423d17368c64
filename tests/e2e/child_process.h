#pragma once
// Runs a Windows program as a child of the test, in a folder of its own, and collects what
// it printed as key=value lines.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

struct ChildResult {
    bool started = false;
    bool timedOut = false;
    DWORD exitCode = 0;
    std::string output;
    std::map<std::string, std::string> values;
    std::string dialogText;  // the text of a dialog that was closed, when one was asked for

    std::string operator[](const std::string& key) const {
        auto it = values.find(key);
        return it == values.end() ? std::string("<missing>") : it->second;
    }
};

// The folder of the running test program (build/bin: the library and stand-ins are there).
std::string BinDir();

// A new empty folder under the temporary folder.
std::string MakeTempDir(const std::string& tag);
void WriteTextFile(const std::string& path, const std::string& text);

// Runs exe with the command line args in folder cwd. env entries ("NAME=value") are added to
// the test's own environment, replacing variables of the same name.
// When dialogTitle is given, a top-level window of the child with that title is answered with
// OK as soon as it shows, and its text is kept.
ChildResult RunChild(const std::string& exe, const std::string& args, const std::string& cwd,
                     const std::vector<std::string>& env, const std::string& dialogTitle = "",
                     DWORD timeoutMs = 60000);
