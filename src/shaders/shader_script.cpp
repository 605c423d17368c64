#include "shaders/shader_script.h"

#include <windows.h>

#include <float.h>

#include <cctype>
#include <cstring>
#include <cwchar>

#include "base/folder_watch.h"
#include "base/load_directory.h"

extern "C" {
#include <lua.h>
#include <lauxlib.h>
#include <lualib.h>
}

namespace {
constexpr size_t MinScriptTextLength = 10;  // shorter results are not shader text
constexpr char MarkerText[] = "usepres";
constexpr size_t MarkerLength = sizeof MarkerText - 1;
constexpr uint32_t KeptAnswerMilliseconds = 1000;  // bounds what an unreported change costs

// What the protected part of a run reads and answers. Plain data only: Lua leaves that part
// by longjmp on an error, past any destructor.
struct ScriptRun {
    const char* path;
    const char* text;
    size_t length;     // bytes of text that belong to lines
    int resultRef;     // the script text anchored in the registry, or LUA_NOREF
};

// SText: the lines of the text, keys 1 to n. A line ends at each line feed; what follows the
// last one is the last line, so a text that ends with a line feed gives an empty last line.
void PushLines(lua_State* L, const char* text, size_t length) {
    lua_newtable(L);
    if (length == 0) return;
    size_t start = 0;
    lua_Number key = 1;
    for (size_t i = 0; i <= length; ++i) {
        if (i < length && text[i] != '\n') continue;
        lua_pushnumber(L, key++);
        lua_pushlstring(L, text + start, i - start);
        lua_rawset(L, -3);
        start = i + 1;
    }
}

// Every step that can run out of memory runs here, under lua_cpcall, so that a failure
// unwinds to the caller instead of reaching the panic function, which ends the process.
int LoadAndRun(lua_State* L) {
    ScriptRun* run = static_cast<ScriptRun*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    if (luaL_loadfile(L, run->path) != 0) return 0;
    luaL_openlibs(L);
    PushLines(L, run->text, run->length);
    lua_setglobal(L, "SText");
    if (lua_pcall(L, 0, LUA_MULTRET, 0) != 0) return 0;
    if (lua_gettop(L) == 0) return 0;
    const char* result = lua_tostring(L, -1);
    if (!result || std::strlen(result) < MinScriptTextLength) return 0;
    run->resultRef = luaL_ref(L, LUA_REGISTRYINDEX);
    return 0;
}

// The last answer for one script name, with the folder it is about: the load folder, or the
// current folder as the system gives it (kept as read, so that the question compares it as is).
// Fixed buffers, the answers beside their lock and the folders after them: a question that
// finds its answer kept touches little memory and allocates nothing.
struct ScriptCheck {
    bool Valid = false;  // kept: the folder was watched when it was looked at
    bool Exists = false;
    bool ByLoadFolder = false;
    uint32_t Changes = 0;  // the folder watch's count before the look
    uint32_t LookedAt = 0;  // ScriptCheckClock before the look
    DWORD CurrentLength = 0;
};
struct ScriptFolders {
    wchar_t Current[MAX_PATH + 1] = L"";
    char Load[LoadPathSize] = "";
};
struct ScriptChecks {
    SRWLOCK Lock = SRWLOCK_INIT;
    ScriptCheck Answers[2];  // the vertex and the pixel script
    ScriptFolders Folders[2];
} Checks;

class ChecksLockScope {
public:
    ChecksLockScope() { AcquireSRWLockExclusive(&Checks.Lock); }
    ~ChecksLockScope() { ReleaseSRWLockExclusive(&Checks.Lock); }
    ChecksLockScope(const ChecksLockScope&) = delete;
    ChecksLockScope& operator=(const ChecksLockScope&) = delete;
};

// The slot of Checks for the script, or -1.
int CheckSlotOf(const char* scriptName) {
    if (!scriptName) return -1;
    if (std::strcmp(scriptName, VertexShaderScriptName) == 0) return 0;
    if (std::strcmp(scriptName, PixelShaderScriptName) == 0) return 1;
    return -1;
}

// The load folder is terminated within its buffer (checked before).
bool SameFolder(const ScriptCheck& check, const ScriptFolders& folders, const wchar_t* current,
                DWORD currentLength) {
    if (check.ByLoadFolder != GetCurDirAtLoad) return false;
    if (GetCurDirAtLoad) return std::strcmp(folders.Load, LoadDirectory) == 0;
    return check.CurrentLength == currentLength && std::wmemcmp(folders.Current, current, currentLength) == 0;
}

// The current folder in the code page of the ANSI file functions.
bool AnsiFolder(const wchar_t* folder, char* ansi, int size) {
    const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
    return WideCharToMultiByte(codePage, 0, folder, -1, ansi, size, nullptr, nullptr) > 0;
}

// Lua 5.1 turns numbers into integers with a rounding trick that needs double precision, and
// Direct3D leaves the FPU at single precision after CreateDevice unless the game asked it not
// to: a table walk over SText then never ends. Scripts run in double precision; the game's
// setting comes back afterwards.
class DoublePrecisionScope {
public:
    DoublePrecisionScope() : saved_(_controlfp(0, 0)) { _controlfp(_PC_53, _MCW_PC); }
    ~DoublePrecisionScope() { _controlfp(saved_, _MCW_PC); }
    DoublePrecisionScope(const DoublePrecisionScope&) = delete;
    DoublePrecisionScope& operator=(const DoublePrecisionScope&) = delete;

private:
    unsigned int saved_;
};

// The bytes of a disassembly that hold its lines: a final zero byte is its terminator (the
// native D3DX adds one), any other final byte is text (Wine's buffer has no terminator).
size_t LineBytes(const char* text, size_t size) {
    if (!text || size == 0) return 0;
    return text[size - 1] == '\0' ? size - 1 : size;
}

bool IsFileAt(const std::string& path) {
    DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

ClockFunction ScriptCheckClock = TickMilliseconds;

bool ShaderScriptPath(const char* scriptName, std::string& path) {
    try {
        path.clear();
        if (!scriptName) return false;
        if (!GetCurDirAtLoad) {
            path = scriptName;
            return true;
        }
        size_t directoryLength = strnlen(LoadDirectory, LoadPathSize);
        // An empty or unterminated load folder was never remembered: no path to compose.
        if (directoryLength == 0 || directoryLength == static_cast<size_t>(LoadPathSize)) return false;
        path.assign(LoadDirectory, directoryLength);
        path += '\\';
        path += scriptName;
        return true;
    } catch (...) {
        path.clear();
        return false;
    }
}

bool ShaderScriptExists(const char* scriptName) {
    std::string path;
    return ShaderScriptPath(scriptName, path) && IsFileAt(path);
}

bool ShaderScriptPresent(const char* scriptName) {
    const int slot = CheckSlotOf(scriptName);
    if (slot < 0) return ShaderScriptExists(scriptName);
    // The folder the script's name is found in: the load folder, or the current one.
    wchar_t current[MAX_PATH + 1];
    DWORD currentLength = 0;
    current[0] = L'\0';
    if (GetCurDirAtLoad) {
        size_t length = strnlen(LoadDirectory, LoadPathSize);
        if (length == 0 || length == static_cast<size_t>(LoadPathSize)) return false;  // no path, as ShaderScriptPath
    } else {
        currentLength = GetCurrentDirectoryW(MAX_PATH + 1, current);
        if (currentLength == 0 || currentLength > MAX_PATH) return ShaderScriptExists(scriptName);
    }

    ChecksLockScope lock;
    ScriptCheck* check = &Checks.Answers[slot];
    ScriptFolders& folders = Checks.Folders[slot];
    const uint32_t now = ScriptCheckClock();
    const bool unchanged =
        check->Valid && check->Changes == FolderChanges() && SameFolder(*check, folders, current, currentLength);
    if (unchanged && MillisecondsSince(check->LookedAt, now) < KeptAnswerMilliseconds) return check->Exists;
    char ansi[2 * MAX_PATH + 2];
    const char* folder = LoadDirectory;
    if (!GetCurDirAtLoad) folder = AnsiFolder(current, ansi, sizeof ansi) ? ansi : nullptr;
    uint32_t changes = 0;
    // An answer that only aged out: the folder at the path may not be the one watched any more.
    const bool watched = folder && WatchFolder(folder, changes, unchanged);
    const bool exists = ShaderScriptExists(scriptName);
    if (GetCurDirAtLoad) {
        std::memcpy(folders.Load, LoadDirectory, sizeof folders.Load);
    } else {
        std::wmemcpy(folders.Current, current, currentLength);
    }
    check->CurrentLength = currentLength;
    check->ByLoadFolder = GetCurDirAtLoad;
    check->Changes = changes;
    check->LookedAt = now;
    check->Exists = exists;
    check->Valid = watched;
    return exists;
}

void ForgetShaderScriptChecks() {
    ChecksLockScope lock;
    for (ScriptCheck& check : Checks.Answers) check.Valid = false;
}

bool RunShaderScript(const char* scriptName, const char* text, size_t size, std::string& scriptText) {
    scriptText.clear();
    std::string path;
    if (!ShaderScriptPath(scriptName, path)) return false;
    DoublePrecisionScope precision;
    lua_State* L = luaL_newstate();
    if (!L) return false;
    ScriptRun run{path.c_str(), text, LineBytes(text, size), LUA_NOREF};
    bool found = false;
    if (lua_cpcall(L, LoadAndRun, &run) == 0 && run.resultRef != LUA_NOREF) {
        // The anchored string is already a string: reading it back allocates nothing in Lua.
        lua_rawgeti(L, LUA_REGISTRYINDEX, run.resultRef);
        const char* result = lua_tostring(L, -1);
        try {
            if (result) {
                scriptText = result;
                found = true;
            }
        } catch (...) {
            scriptText.clear();
        }
    }
    lua_close(L);
    return found;
}

bool EndsInUsePresMarker(const std::string& scriptText) {
    if (scriptText.size() < MarkerLength) return false;
    const char* end = scriptText.data() + scriptText.size() - MarkerLength;
    for (size_t i = 0; i < MarkerLength; ++i) {
        if (std::tolower(static_cast<unsigned char>(end[i])) != MarkerText[i]) return false;
    }
    return true;
}
