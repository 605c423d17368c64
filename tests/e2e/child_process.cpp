/*
 * Starts a child program with its output on a pipe, then watches the pipe, the child's dialogs and
 * the process in one loop, and at last turns the collected text into key=value results. The loop
 * ends when the pipe breaks, the child exits or the time limit passes. The folder and file helpers
 * prepare the place a child runs in, and the internal ones build its environment, answer its
 * dialog and split its output.
 */
#include "child_process.h"

#include <cstdio>
#include <cstring>
#include <sstream>

std::string BinDir() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string full(path, length);
    // The cut drops the separator as well, so callers add their own before a file name.
    return full.substr(0, full.find_last_of("\\/"));
}

std::string MakeTempDir(const std::string& tag) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The process id in the name keeps test programs that run at once apart, and the counter keeps
    // the calls within one apart. A name left over from an earlier run only moves the counter on.
    static int counter = 0;
    for (;;) {
        std::string dir = std::string(temp) + "varnoset_" + tag + "_" + std::to_string(GetCurrentProcessId()) +
                          "_" + std::to_string(++counter);
        if (CreateDirectoryA(dir.c_str(), nullptr)) return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return dir;
    }
}

void WriteTextFile(const std::string& path, const std::string& text) {
    // Binary mode keeps the line ends just as the caller wrote them.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

namespace {
std::string EnvironmentBlock(const std::vector<std::string>& extra) {
    std::vector<std::string> vars;
    char* block = GetEnvironmentStringsA();
    // The block is a run of null-terminated strings, and an empty string ends it.
    for (const char* p = block; *p; p += std::strlen(p) + 1) vars.emplace_back(p);
    FreeEnvironmentStringsA(block);
    for (const std::string& entry : extra) {
        // The name keeps its '=', so that an entry for PATH does not also remove PATHEXT. The
        // comparison ignores case, as Windows does for variable names.
        std::string name = entry.substr(0, entry.find('=') + 1);
        for (auto it = vars.begin(); it != vars.end();) {
            if (_strnicmp(it->c_str(), name.c_str(), name.size()) == 0) it = vars.erase(it); else ++it;
        }
        vars.push_back(entry);
    }
    std::string out;
    for (const std::string& v : vars) {
        out += v;
        out.push_back('\0');
    }
    // This second null, after the one of the last entry, ends the whole block.
    out.push_back('\0');
    return out;
}

struct DialogSearch {
    DWORD processId;
    const std::string* title;
    HWND found;
};

BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param) {
    auto* search = reinterpret_cast<DialogSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(hwnd, &owner);
    char title[256] = "";
    GetWindowTextA(hwnd, title, sizeof title);
    // Both the process and the full title must match, so a dialog of the same title in another
    // process is left alone. Returning FALSE ends the enumeration at the first match.
    if (owner == search->processId && *search->title == title) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Answers the child's dialog with OK; true once one was found.
bool CloseDialog(DWORD processId, const std::string& title, std::string* text) {
    DialogSearch search{processId, &title, nullptr};
    EnumWindows(FindDialog, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return false;
    char message[512] = "";
    GetDlgItemTextA(search.found, 0xFFFF, message, sizeof message);  // a message box's static text
    *text = message;
    // Posted, not sent, so the test does not wait while the child handles it.
    PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    return true;
}

// Splits at the first '=', so a value may contain more of them. A key printed twice keeps its last
// value: "rec=1" and later "rec=0" leaves "0".
void ParseValues(ChildResult& result) {
    std::istringstream lines(result.output);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t eq = line.find('=');
        if (eq != std::string::npos) result.values[line.substr(0, eq)] = line.substr(eq + 1);
    }
}
}  // namespace

ChildResult RunChild(const std::string& exe, const std::string& args, const std::string& cwd,
                     const std::vector<std::string>& env, const std::string& dialogTitle,
                     DWORD timeoutMs) {
    ChildResult result;
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &sa, 0)) return result;
    // The security attributes made both ends inheritable; the child should get only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::string commandLine = "\"" + exe + "\" " + args;
    std::string block = EnvironmentBlock(env);
    result.started = CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, &block[0],
                                    cwd.c_str(), &si, &pi) != 0;
    // The child has its own copy. With this one still open the pipe would never break, and the
    // loop could not see the child close its end.
    CloseHandle(writeEnd);
    if (!result.started) {
        CloseHandle(readEnd);
        return result;
    }
    // Read until the child closes its end, within the time limit.
    DWORD start = GetTickCount();
    char buffer[4096];
    for (;;) {
        DWORD available = 0;
        // Peeking does not block, so a silent child still leaves the loop free to look for the
        // dialog and the time limit.
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr)) break;
        if (available) {
            DWORD got = 0;
            if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
            result.output.append(buffer, got);
            continue;
        }
        if (!dialogTitle.empty() && result.dialogText.empty()) {
            CloseDialog(pi.dwProcessId, dialogTitle, &result.dialogText);
        }
        // The 10 ms wait also paces the polling while there is nothing to read.
        if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) {
            // Drain what is left.
            while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available) {
                DWORD got = 0;
                if (!ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
                result.output.append(buffer, got);
            }
            break;
        }
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms.
        if (GetTickCount() - start > timeoutMs) {
            result.timedOut = true;
            TerminateProcess(pi.hProcess, 0xDEAD);
            // Termination is only requested above; the wait gives the process time to be gone
            // before its exit code is read.
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    CloseHandle(readEnd);
    ParseValues(result);
    return result;
}
