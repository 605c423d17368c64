#include "shaders/shader_script.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <float.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "base/folder_watch.h"
#include "base/load_directory.h"
#include "folder_report.h"
#include "saved_value.h"
#include "temp_dir.h"

namespace {
// Scripts are written into a fresh folder that is current for the test; the load-directory
// globals are put back afterwards.
class ShaderScript : public ::testing::Test {
protected:
    ShaderScript() : current(dir.Path()) { GetCurDirAtLoad = false; }

    // The script's text, or "<none>" when the run gives none.
    std::string Run(const std::string& script, const std::string& disassembly = "ps_3_0\n") {
        dir.Write(PixelShaderScriptName, script);
        return RunOn(disassembly.data(), disassembly.size());
    }
    static std::string RunOn(const char* text, size_t size) {
        std::string result = "left over";
        bool found = RunShaderScript(PixelShaderScriptName, text, size, result);
        EXPECT_EQ(found, !result.empty());
        return found ? result : "<none>";
    }

    TempDir dir;
    CurrentDir current;
    SavedValue<bool> getCurDirAtLoad{GetCurDirAtLoad};
    SavedValue<char[LoadPathSize]> loadDirectory{LoadDirectory};
};

TEST_F(ShaderScript, WithoutAScriptFileThereIsNoText) {
    EXPECT_FALSE(ShaderScriptExists(PixelShaderScriptName));
    EXPECT_EQ(RunOn("ps_3_0\n", 7), "<none>");

    dir.MakeDir(VertexShaderScriptName);  // a folder of that name is no script
    EXPECT_FALSE(ShaderScriptExists(VertexShaderScriptName));

    dir.Write(PixelShaderScriptName, "return 'mov oC0, c0 text'");
    EXPECT_TRUE(ShaderScriptExists(PixelShaderScriptName));
}

TEST_F(ShaderScript, OnlyALastReturnedTextOfTenOrMoreCharactersCounts) {
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"error('broken')", "<none>"},
        {"return (", "<none>"},  // does not load
        {"local x = 1", "<none>"},
        {"return nil", "<none>"},
        {"return {}", "<none>"},
        {"return true", "<none>"},
        {"return 12345", "<none>"},             // five characters as text
        {"return 1234567890", "1234567890"},    // a number counts in its text form
        {"return '0123456789'", "0123456789"},  // exactly ten
        {"return '012345678'", "<none>"},       // nine
        {"return 'first result', 'second result'", "second result"},
        {"return 'long enough text', nil", "<none>"},
        {"return type(io)..type(os)..type(debug)..type(package)..type(string)..type(math)..type(table)",
         "tabletabletabletabletabletabletable"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.script), c.expected) << c.script;
}

TEST_F(ShaderScript, STextHoldsTheLinesOfTheDisassembly) {
    // Counts every key (an entry 0 or a string key would leave a hole in 1..count and fail)
    // and shows each line in brackets, carriage returns as <CR>.
    dir.Write(PixelShaderScriptName,
              "local count = 0\n"
              "for _ in pairs(SText) do count = count + 1 end\n"
              "local out = {}\n"
              "for i = 1, count do out[#out + 1] = '[' .. (string.gsub(SText[i], '\\r', '<CR>')) .. ']' end\n"
              "return 'line count ' .. count .. ':' .. table.concat(out)\n");
    const struct {
        std::string bytes;
        int size;  // what the buffer reports (-1: all of bytes); the bytes behind it are not read
        const char* expected;
    } cases[] = {
        {"ps_3_0\r\n    mov oC0, c0\n", -1, "line count 3:[ps_3_0<CR>][    mov oC0, c0][]"},
        {"ps_3_0\nmov oC0, c0", -1, "line count 2:[ps_3_0][mov oC0, c0]"},  // Wine's: no terminator
        {std::string("ps_3_0\nmov oC0, c0\0", 19), -1, "line count 2:[ps_3_0][mov oC0, c0]"},
        {std::string("ps_3_0\n\0", 8), -1, "line count 2:[ps_3_0][]"},
        {"ps_3_0\nmov oC0, c0", 8, "line count 2:[ps_3_0][m]"},
        {"", -1, "line count 0:"},
    };
    for (const auto& c : cases) {
        size_t size = c.size < 0 ? c.bytes.size() : static_cast<size_t>(c.size);
        EXPECT_EQ(RunOn(c.bytes.data(), size), c.expected) << c.expected;
    }
    EXPECT_EQ(RunOn(nullptr, 0), "line count 0:");
}

TEST_F(ShaderScript, NoGlobalSurvivesARun) {
    const char* script = "local before = tostring(Leftover)\nLeftover = 'set'\nreturn 'leftover: ' .. before\n";
    EXPECT_EQ(Run(script), "leftover: nil");
    EXPECT_EQ(Run(script), "leftover: nil");
}

TEST_F(ShaderScript, TheScriptFollowsTheLoadDirectoryRule) {
    TempDir loadDir;
    loadDir.Write(PixelShaderScriptName, "return 'from the load folder'");
    dir.Write(PixelShaderScriptName, "return 'from the current folder'");
    EXPECT_EQ(RunOn(nullptr, 0), "from the current folder");

    GetCurDirAtLoad = true;
    std::snprintf(LoadDirectory, sizeof LoadDirectory, "%s", loadDir.Path().c_str());
    EXPECT_TRUE(ShaderScriptExists(PixelShaderScriptName));
    EXPECT_EQ(RunOn(nullptr, 0), "from the load folder");

    // A load folder that was never remembered gives no path, hence no script.
    LoadDirectory[0] = '\0';
    EXPECT_FALSE(ShaderScriptExists(PixelShaderScriptName));
    EXPECT_EQ(RunOn(nullptr, 0), "<none>");
    std::string path = "untouched";
    EXPECT_FALSE(ShaderScriptPath(PixelShaderScriptName, path));
    EXPECT_EQ(path, "");
}

TEST_F(ShaderScript, PathsAreComposedWhateverTheirLength) {
    std::string path;
    ASSERT_TRUE(ShaderScriptPath(VertexShaderScriptName, path));
    EXPECT_EQ(path, "VSscript.lua");

    GetCurDirAtLoad = true;
    const std::string longest(LoadPathSize - 1, 'd');  // the longest folder LoadDirectory holds
    std::memcpy(LoadDirectory, longest.c_str(), LoadPathSize);
    ASSERT_TRUE(ShaderScriptPath(VertexShaderScriptName, path));
    EXPECT_EQ(path, longest + "\\VSscript.lua");

    std::memset(LoadDirectory, 'd', LoadPathSize);  // unterminated: never read past its end
    EXPECT_FALSE(ShaderScriptPath(VertexShaderScriptName, path));
}

TEST(UsePresMarker, TheLastSevenCharactersWithoutRegardToCase) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"mov oC0, c0 usepres", true},
        {"mov oC0, c0 USEPRES", true},
        {"mov oC0, c0 UsePres", true},
        {"usepres", true},
        {"mov oC0, c0 usepres ", false},
        {"mov oC0, c0 usepres\n", false},
        {"usepres mov oC0, c0", false},
        {"sepres", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(EndsInUsePresMarker(c.text), c.expected) << '"' << c.text << '"';
}
}  // namespace

// A script made, changed, removed or renamed, or a folder of its name, is seen by the first
// question after the change was reported; the kept answer is never older than that.
TEST_F(ShaderScript, EveryChangeToTheScriptsNameIsSeenByTheNextQuestionAfterItsReport) {
    const std::string folder = CurrentFolderName();
    const std::string script = dir.PathOf(PixelShaderScriptName);
    const std::string moved = dir.PathOf("moved.lua");
    auto write = [&](const char* text) { return [&, text] { dir.Write(PixelShaderScriptName, text); }; };
    const struct {
        const char* step;
        std::function<void()> change;
        bool present;
    } steps[] = {
        {"made", write("return 1"), true},
        {"removed", [&] { DeleteFileA(script.c_str()); }, false},
        {"a folder of its name", [&] { CreateDirectoryA(script.c_str(), nullptr); }, false},
        {"the folder removed", [&] { RemoveDirectoryA(script.c_str()); }, false},
        {"made again", write("return 2"), true},
        {"renamed away", [&] { MoveFileA(script.c_str(), moved.c_str()); }, false},
        {"renamed back", [&] { MoveFileA(moved.c_str(), script.c_str()); }, true},
    };
    ForgetShaderScriptChecks();
    EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
    EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));  // the kept answer
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        uint32_t count = 0;
        ASSERT_TRUE(WatchFolder(folder.c_str(), count));
        s.change();
        ASSERT_TRUE(ChangeReported(folder, count));
        EXPECT_EQ(ShaderScriptPresent(PixelShaderScriptName), s.present);
        EXPECT_EQ(ShaderScriptPresent(PixelShaderScriptName), s.present);
    }
    DeleteFileA(script.c_str());
    ForgetShaderScriptChecks();
}

// Another folder is looked at at once, and so is the first again: its changes while the other
// was current are not missed.
TEST_F(ShaderScript, AnotherFolderIsLookedAtAtOnceAndTheFirstAgainOnReturn) {
    ForgetShaderScriptChecks();
    EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
    TempDir other;
    other.Write(PixelShaderScriptName, "return 1");
    {
        CurrentDir inOther(other.Path());
        EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
        dir.Write(PixelShaderScriptName, "return 2");  // in the folder no longer current
    }
    EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
    {
        CurrentDir inOther(other.Path());
        EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
    }
    ForgetShaderScriptChecks();
}

// With GetCurDirAtLoad the load folder is the one watched, whatever folder is current; a load
// folder that does not exist (yet) cannot be watched and is looked at every time.
TEST_F(ShaderScript, TheLoadFoldersScriptIsWatchedOrLookedAtEveryTime) {
    TempDir load;
    GetCurDirAtLoad = true;
    const std::string missing = load.PathOf("later");
    for (const std::string& folder : {load.Path(), missing}) {
        SCOPED_TRACE(folder);
        std::snprintf(LoadDirectory, LoadPathSize, "%s", folder.c_str());
        ForgetShaderScriptChecks();
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
        dir.Write(PixelShaderScriptName, "return 1");  // the current folder's is not the one
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
        DeleteFileA(dir.PathOf(PixelShaderScriptName).c_str());
    }
    // The missing folder comes, with a script: seen by the next question, without any report.
    load.MakeDir("later");
    load.Write("later\\" + std::string(PixelShaderScriptName), "return 1");
    EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
    // The watched load folder reports its script.
    std::snprintf(LoadDirectory, LoadPathSize, "%s", load.Path().c_str());
    EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
    uint32_t count = 0;
    ASSERT_TRUE(WatchFolder(load.Path().c_str(), count));
    load.Write(PixelShaderScriptName, "return 1");
    ASSERT_TRUE(ChangeReported(load.Path(), count));
    EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
    ForgetShaderScriptChecks();
}

// Direct3D leaves the FPU at single precision after CreateDevice; a script that walks SText
// must still end, and the game's precision comes back.
TEST_F(ShaderScript, AScriptRunsInDoublePrecisionAndLeavesTheGamesPrecision) {
    const unsigned int saved = _controlfp(0, 0);
    _controlfp(_PC_24, _MCW_PC);
    const std::string text = "ps_3_0\ndef c1 = 0.2\nmov oC0, r0\n";
    EXPECT_EQ(Run("local n = 0\nfor _, l in ipairs(SText) do n = n + 1 end\nreturn 'lines ' .. n .. ' counted'", text),
              "lines 4 counted");
    EXPECT_EQ(_controlfp(0, 0) & _MCW_PC, static_cast<unsigned int>(_PC_24));
    _controlfp(saved, _MCW_PC);
}

namespace {
uint32_t FakeNow = 0;
uint32_t FakeClock() { return FakeNow; }
}  // namespace

// Renamed away, with another folder made at its path, the folder goes unreported: the kept
// answer ages out within a second, and the folder then at the path is the one watched. So
// too when the path stays empty for a while.
TEST_F(ShaderScript, AFolderSwappedAtItsPathIsSeenWithinASecondAndWatchedFromThen) {
    SavedValue<ClockFunction> clock{ScriptCheckClock};
    ScriptCheckClock = FakeClock;
    for (bool madeAtOnce : {true, false}) {
        SCOPED_TRACE(madeAtOnce ? "another folder made at its path at once" : "its path empty for a second");
        FakeNow = 0xFFFFFE00u;  // ages are taken across the clock's wrap
        TempDir parent;
        const std::string game = parent.PathOf("game"), swapped = parent.PathOf("swapped");
        const std::string script = game + "\\" + PixelShaderScriptName;
        auto makeAnother = [&] {
            ASSERT_TRUE(CreateDirectoryA(game.c_str(), nullptr));
            parent.Write("game\\" + std::string(PixelShaderScriptName), "return 1");
        };
        ASSERT_TRUE(CreateDirectoryA(game.c_str(), nullptr));
        GetCurDirAtLoad = true;
        std::snprintf(LoadDirectory, LoadPathSize, "%s", game.c_str());
        ForgetShaderScriptChecks();
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));

        ASSERT_TRUE(MoveFileA(game.c_str(), swapped.c_str()));
        if (madeAtOnce) makeAnother();
        FakeNow += 1000;
        EXPECT_EQ(ShaderScriptPresent(PixelShaderScriptName), madeAtOnce);
        if (!madeAtOnce) {
            makeAnother();  // the clock standing still
            EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
        }

        // The clock standing still, a change in the new folder is seen once reported.
        uint32_t count = 0;
        ASSERT_TRUE(WatchFolder(game.c_str(), count));
        DeleteFileA(script.c_str());
        EXPECT_TRUE(ChangeReported(game, count));
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
        ForgetShaderScriptChecks();
        RemoveDirectoryA(game.c_str());
        RemoveDirectoryA(swapped.c_str());
    }
}

namespace {
// Waits of a watch thread that stops watching without a word. Each counts its calls, so that
// a thread that goes on calling shows.
std::atomic<int> WaitCalls{0};
DWORD WINAPI FailingOnce(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds) {
    ++WaitCalls;
    WatchWait = WaitForMultipleObjects;
    SetLastError(ERROR_INVALID_HANDLE);  // a handle closed by another module
    return WAIT_FAILED;
}
DWORD WINAPI WokenByAnother(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds) {
    ++WaitCalls;  // the wake event's handle reused by another module for an object that stays set
    return WAIT_OBJECT_0;
}
DWORD WINAPI EndedInItsWait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds) {
    ++WaitCalls;  // ended by another module
    ExitThread(0);
}

// In a process of its own, since the watch ends for good: 0 when every expectation held. The
// failures are written to stderr, the one output a death test's child shows.
int ScriptsAfterTheWatchEnds(WatchWaitFunction wait) {
    testing::TestPartResultArray failures;
    testing::ScopedFakeTestPartResultReporter collect(&failures);
    {
        TempDir game, other;
        ScriptCheckClock = FakeClock;  // standing still: no answer ages out
        GetCurDirAtLoad = true;
        std::snprintf(LoadDirectory, LoadPathSize, "%s", game.Path().c_str());
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
        uint32_t count = 0;
        EXPECT_TRUE(WatchFolder(game.Path().c_str(), count));

        WatchWait = wait;
        game.Write("wakes the watch thread", "");  // its next wait is the one above
        bool ended = false;
        for (int waited = 0; waited < 5000 && !ended; ++waited, Sleep(1))
            ended = !WatchFolder(game.Path().c_str(), count);
        EXPECT_TRUE(ended);
        const int calls = WaitCalls;
        Sleep(50);
        EXPECT_EQ(WaitCalls, calls) << "the thread goes on waiting";
        EXPECT_FALSE(WatchFolder(game.Path().c_str(), count));
        EXPECT_FALSE(WatchFolder(other.Path().c_str(), count));

        // Every question looks: a script made or removed is seen by the next one.
        game.Write(PixelShaderScriptName, "return 1");
        EXPECT_TRUE(ShaderScriptPresent(PixelShaderScriptName));
        DeleteFileA(game.PathOf(PixelShaderScriptName).c_str());
        EXPECT_FALSE(ShaderScriptPresent(PixelShaderScriptName));
    }
    for (int i = 0; i < failures.size(); ++i) {
        const testing::TestPartResult& failure = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", failure.file_name() ? failure.file_name() : "?", failure.line_number(),
                     failure.message());
    }
    return failures.size() == 0 ? 0 : 1;
}
}  // namespace

// A watch thread that can no longer wait, or is gone, leaves no answer kept: the watch says so
// from then on and every question looks.
TEST(ShaderScriptWatchEnded, EveryQuestionLooksOnceTheWatchThreadCannotWaitOrIsGone) {
    const struct {
        const char* how;
        WatchWaitFunction wait;
    } cases[] = {
        {"its wait fails once", FailingOnce},
        {"a wake finds nothing handed over", WokenByAnother},
        {"it ends in its wait", EndedInItsWait},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EXIT(std::exit(ScriptsAfterTheWatchEnds(c.wait)), testing::ExitedWithCode(0), "");
    }
}
