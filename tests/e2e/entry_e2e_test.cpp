// The library loaded as a game loads it: which processes keep it, what it patches in the real
// runtime, and its exports.
#include <windows.h>
#include <d3d9.h>

#include <gtest/gtest.h>

#include "child_process.h"

namespace {
const char* const RecSettings = "[General]\nProxyLib=recd3d9.dll\nDefModuleName=host_game.exe\n";
// There is no DefModuleName here, so only the launcher's executable name can make the library
// stay. The full path is needed because the launcher is a copy run from a temporary folder.
const char* const LauncherSettings = "[General]\nProxyLib=@BIN@\\recd3d9.dll\n";

// Runs the stand-in game (under the name exeName) in a folder of its own with this settings
// file (none when empty) and these commands.
ChildResult Host(const std::string& settings, const std::string& commands,
                 const std::string& exeName = "host_game.exe", const std::string& dialogTitle = "") {
    // Each call gets a new folder, so settings and copied executables of one run cannot reach
    // another.
    std::string dir = MakeTempDir("host");
    // @BIN@ stands for the build's folder: a copied executable finds nothing next to itself.
    std::string text = settings;
    for (size_t at; (at = text.find("@BIN@")) != std::string::npos;) text.replace(at, 5, BinDir());
    if (!settings.empty()) WriteTextFile(dir + "\\DX9Settings.ini", text);
    std::string exe = BinDir() + "\\host_game.exe";
    // The library tells processes apart by name, so another role needs a copy under that name. The
    // build's folder goes along as the first argument for the same reason as @BIN@.
    if (exeName != "host_game.exe") {
        std::string copy = dir + "\\" + exeName;
        CopyFileA(exe.c_str(), copy.c_str(), FALSE);
        exe = copy;
    }
    // The override makes Wine try a native d3d9.dll before its builtin one; otherwise the builtin
    // could be loaded in place of the library under test.
    ChildResult result = RunChild(exe, "\"" + BinDir() + "\" " + commands, dir, {"WINEDLLOVERRIDES=d3d9=n,b"},
                                  dialogTitle);
    // These are EXPECTs because ASSERT cannot be used in a function that returns a value. After a
    // failed start the callers' lookups simply give "<missing>".
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut) << result.output;
    return result;
}
}  // namespace

TEST(Attach, TargetPatchesBothFactoryFunctionsWithJumpsToTheLibrary) {
    ChildResult r = Host(RecSettings, "load patch modules");
    EXPECT_EQ(r["loaded"], "1") << r.output;
    EXPECT_EQ(r["rec_create9"], "jump");
    EXPECT_EQ(r["rec_create9ex"], "jump");
    EXPECT_EQ(r["system_runtime"], "0");  // ProxyLib loaded, so the system's runtime is not
}

// "rec" at 1 shows that the runtime was loaded, so "code" means it was left as it is, not that it
// was absent.
TEST(Attach, LauncherKeepsTheLibraryAndPatchesNothing) {
    ChildResult r = Host(LauncherSettings, "load patch modules", "VarnosetLauncher.exe");
    EXPECT_EQ(r["loaded"], "1");
    EXPECT_EQ(r["rec"], "1");
    EXPECT_EQ(r["rec_create9"], "code");
    EXPECT_EQ(r["rec_create9ex"], "code");
}

TEST(Attach, AnyOtherProcessRefusesTheLoadBeforeLoadingAnything) {
    const char* settings[] = {
        "",                                                             // no settings file
        "[General]\nProxyLib=recd3d9.dll\n",                            // no DefModuleName
        "[General]\nProxyLib=recd3d9.dll\nDefModuleName=notloaded.exe\n",  // module not loaded
    };
    // The modules are listed after the refused load, so a runtime or D3DX library loaded before
    // the decision would show here. Exit code 0 shows that the refusal did not end the process.
    for (const char* ini : settings) {
        ChildResult r = Host(ini, "load modules");
        EXPECT_EQ(r["loaded"], "0") << ini;
        EXPECT_EQ(r["rec"], "0") << ini;
        EXPECT_EQ(r["system_runtime"], "0") << ini;
        EXPECT_EQ(r["d3dx9_37"], "0") << ini;
        EXPECT_EQ(r.exitCode, 0u) << ini;
    }
}

TEST(Attach, DefModuleNameTooLongForItsBufferIsTreatedAsEmpty) {
    // The result must be that of a missing name: the load is refused and the runtime is not
    // loaded.
    std::string name(520, 'a');
    ChildResult r = Host("[General]\nProxyLib=recd3d9.dll\nDefModuleName=" + name + "\n", "load modules");
    EXPECT_EQ(r["loaded"], "0");
    EXPECT_EQ(r["rec"], "0");
}

TEST(Attach, ProxyLibRules) {
    // The second field names the one runtime that must carry the jump. The other must report
    // "none", so a case also fails when both are patched: "ab" expects system_create9 "jump" and
    // rec_create9 "none".
    struct Case { const char* proxyLib; const char* patched; };
    const Case cases[] = {
        {"recd3d9.dll", "rec"},
        {"ab", "system"},            // two characters: ignored
        {"xyz", "system"},           // names nothing loadable
        {"d3d9.dll", "system"},      // resolves to the library itself
    };
    for (const Case& c : cases) {
        ChildResult r = Host(std::string("[General]\nDefModuleName=host_game.exe\nProxyLib=") + c.proxyLib + "\n",
                             "load patch");
        EXPECT_EQ(r["loaded"], "1") << c.proxyLib;
        bool rec = std::string(c.patched) == "rec";
        EXPECT_EQ(r["rec_create9"], rec ? "jump" : "none") << c.proxyLib;
        EXPECT_EQ(r["system_create9"], rec ? "none" : "jump") << c.proxyLib;
    }
}

TEST(Attach, TheRealFunctionRunsItsOwnCodeAndTheJumpIsBackAfterwards) {
    // The unpatched code, as the launcher's process sees it.
    ChildResult original = Host(LauncherSettings, "load patch", "VarnosetLauncher.exe");
    // The bytes of this run are the reference for those below; if they were patched or missing,
    // the comparison would prove nothing.
    ASSERT_EQ(original["rec_create9"], "code");

    ChildResult r = Host(RecSettings, "load create9_via_rec patch");
    EXPECT_EQ(r["factory"], "1");
    EXPECT_EQ(r["wrapped"], "1");
    // The function's start is as unpatched while the real call runs, and the patch command that
    // follows must find the jump in place again.
    EXPECT_EQ(r["bytes_at_call"], original["rec_create9_bytes"]);
    EXPECT_EQ(r["rec_create9"], "jump");
}

TEST(Attach, Create9ExWrapsOnlyWithUseExtInterfaceOnly) {
    ChildResult original = Host(LauncherSettings, "load patch", "VarnosetLauncher.exe");
    // Without the setting the call still passes through the patch and succeeds, but the caller
    // gets the runtime's own object.
    ChildResult plain = Host(RecSettings, "load create9ex_via_rec patch");
    EXPECT_EQ(plain["hr"], "0");
    EXPECT_EQ(plain["wrapped"], "0");
    EXPECT_EQ(plain["bytes_at_call"], original["rec_create9ex_bytes"]);
    EXPECT_EQ(plain["rec_create9ex"], "jump");

    // RecSettings ends with a newline inside [General], so the added key lands in that section.
    ChildResult ext = Host(std::string(RecSettings) + "UseExtInterfaceOnly=1\n", "load create9ex_via_rec patch");
    EXPECT_EQ(ext["hr"], "0");
    EXPECT_EQ(ext["wrapped"], "1");
    EXPECT_EQ(ext["bytes_at_call"], original["rec_create9ex_bytes"]);
    EXPECT_EQ(ext["rec_create9ex"], "jump");
}

TEST(Attach, RuntimeWithoutCreate9ExHasOnlyCreate9Patched) {
    // UseExtInterfaceOnly is set although this runtime lacks the Ex function: the load must still
    // succeed, and the call must fail with an error code and a null factory.
    ChildResult r = Host("[General]\nProxyLib=recd3d9_noex.dll\nDefModuleName=host_game.exe\nUseExtInterfaceOnly=1\n",
                         "load patch create9ex");
    EXPECT_EQ(r["loaded"], "1");
    EXPECT_EQ(r["rec_create9"], "jump");
    EXPECT_EQ(r["rec_create9ex"], "none");
    // The host prints the result as an unsigned decimal, so the cast is needed: 0x8876086A is
    // compared as 2289436778, not as a negative number.
    EXPECT_EQ(r["hr"], std::to_string(static_cast<uint32_t>(D3DERR_NOTAVAILABLE)));
    EXPECT_EQ(r["factory_null"], "1");
}

// The patched runtime jumps into the library's code, so unloading the library would leave those
// jumps pointing at unmapped memory.
TEST(Attach, PatchedLibraryStaysLoadedAfterTheGameFreesIt) {
    ChildResult r = Host(RecSettings, "load free patch");
    EXPECT_EQ(r["still_loaded"], "1");
    EXPECT_EQ(r["rec_create9"], "jump");
}

// Run as the launcher, because a process with patches keeps the library loaded, as the test above
// shows, and would never get to the detach.
TEST(Detach, FreesTheRealRuntime) {
    ChildResult r = Host(LauncherSettings, "load modules free modules", "VarnosetLauncher.exe");
    EXPECT_EQ(r["still_loaded"], "0");
    EXPECT_EQ(r["rec"], "0");  // the last of the two "rec" lines: after the detach
}

TEST(Exports, PerfFunctionsForwardInTheTarget) {
    ChildResult r = Host(RecSettings, "load perf");
    EXPECT_EQ(r["begin"], "41");
    EXPECT_EQ(r["end"], "42");
    EXPECT_EQ(r["repeat"], "1");
    EXPECT_EQ(r["status"], "43");
    EXPECT_EQ(r["rec_D3DPERF_BeginEvent"], std::to_string(0x11223344));
    EXPECT_EQ(r["rec_D3DPERF_SetMarker"], "85");
    EXPECT_EQ(r["rec_D3DPERF_SetRegion"], "102");
    EXPECT_EQ(r["rec_D3DPERF_SetOptions"], "7");
}

// The launcher has the runtime loaded but not patched, so the exports must answer by themselves:
// -1 for the two event calls and 0 for the other two.
TEST(Exports, PerfFunctionsAnswerNeutrallyWhereNothingWasPatched) {
    ChildResult r = Host(LauncherSettings, "load perf", "VarnosetLauncher.exe");
    EXPECT_EQ(r["begin"], "-1");
    EXPECT_EQ(r["end"], "-1");
    EXPECT_EQ(r["repeat"], "0");
    EXPECT_EQ(r["status"], "0");
    EXPECT_EQ(r["rec_D3DPERF_BeginEvent"], "-1");  // never reached the runtime
}

namespace {
// The runtime's exports the library hands on, each with the bytes of arguments the runtime's
// function takes (each a __stdcall function), the words it is called with here, and what the
// recording runtime is told to answer (none: it answers nothing of its own).
struct ForwardedExport {
    const char* name;
    int argumentBytes;
    const char* args;
    const char* scripted;
};
const ForwardedExport ForwardedExports[] = {
    {"Direct3DShaderValidatorCreate9", 0, "", "0BADF00D"},
    {"DebugSetMute", 0, "", nullptr},
    {"DebugSetLevel", 0, "", "00000007"},
    {"PSGPError", 12, "0D0D0001,00000002,00000003", nullptr},
    {"PSGPSampleTexture", 20, "0D0D0001,00000002,0D0D0003,00000004,0D0D0005", nullptr},
    {"Direct3D9EnableMaximizedWindowedModeShim", 4, "00000001", "00000009"},
    {"Direct3DCreate9On12", 12, "00000020,0D0D0002,00000003", nullptr},
    {"Direct3DCreate9On12Ex", 16, "00000020,0D0D0002,00000003,out", "00000001"},  // S_FALSE
};

std::string CallAll() {
    std::string commands = "load";
    for (const ForwardedExport& e : ForwardedExports) {
        if (e.scripted) commands += std::string(" rec_result:") + e.name + ":" + e.scripted;
        commands += std::string(" call:") + e.name + ":" + e.args;
    }
    return commands;
}
}  // namespace

TEST(Exports, RuntimeExportsForwardEachCallOnceWithItsArgumentsAndResult) {
    ChildResult r = Host(RecSettings, CallAll());
    for (const ForwardedExport& e : ForwardedExports) {
        SCOPED_TRACE(e.name);
        std::string key = e.name;
        EXPECT_EQ(r[key + "_popped"], std::to_string(e.argumentBytes)) << r.output;
        EXPECT_EQ(r[key + "_rec_calls"], "1");
        // The out pointer that arrives is the game's own: the runtime writes its factory there.
        std::string args = e.args;
        size_t out = args.find("out");
        if (out != std::string::npos) args.replace(out, 3, r[key + "_out_at"]);
        EXPECT_EQ(r[key + "_rec_args"], args);
        if (e.scripted) {
            EXPECT_EQ(r[key + "_result"], e.scripted);
        }
    }
    // The 9On12 factories come back as the runtime made them, wrapped in nothing.
    EXPECT_EQ(r["Direct3DCreate9On12_result"], r["Direct3DCreate9On12_rec_factory"]);
    EXPECT_NE(r["Direct3DCreate9On12_result"], "00000000");
    EXPECT_EQ(r["Direct3DCreate9On12Ex_out"], r["Direct3DCreate9On12Ex_rec_factory"]);
    EXPECT_NE(r["Direct3DCreate9On12Ex_out"], r["Direct3DCreate9On12_rec_factory"]);
}

TEST(Exports, RuntimeExportsMissingFromTheRuntimeAnswerAsARuntimeWithoutThem) {
    // Last, Direct3DCreate9On12Ex once more without an out pointer: nothing is written through it.
    ChildResult r = Host("[General]\nProxyLib=recd3d9_noex.dll\nDefModuleName=host_game.exe\n",
                         CallAll() + " call:Direct3DCreate9On12Ex:20,0,0,0");
    EXPECT_EQ(r.exitCode, 0u);
    for (const ForwardedExport& e : ForwardedExports) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(r[std::string(e.name) + "_popped"], std::to_string(e.argumentBytes)) << r.output;
        EXPECT_EQ(r[std::string(e.name) + "_rec_calls"], "0");
    }
    // No validator, no factory, level and shim 0; Direct3DCreate9Ex's failure for a missing feature.
    EXPECT_EQ(r["Direct3DShaderValidatorCreate9_result"], "00000000");
    EXPECT_EQ(r["DebugSetLevel_result"], "00000000");
    EXPECT_EQ(r["Direct3D9EnableMaximizedWindowedModeShim_result"], "00000000");
    EXPECT_EQ(r["Direct3DCreate9On12_result"], "00000000");
    EXPECT_EQ(r["Direct3DCreate9On12Ex_result"], "8876086A");  // D3DERR_NOTAVAILABLE
    EXPECT_EQ(r["Direct3DCreate9On12Ex_out"], "00000000");    // it held 0x1234
}

// Native D3DX and Wine's own tests look the validator up in the loaded d3d9.dll: through the
// library it is Wine's, and it takes a valid shader as Wine's does.
TEST(Exports, ShaderValidatorThroughTheLibraryIsTheRuntimesOwnAndWorks) {
    ChildResult r = Host("[General]\nDefModuleName=host_game.exe\n", "load validator");
    EXPECT_EQ(r["validator"], "1") << r.output;
    EXPECT_EQ(r["validator_runtimes_own"], "1");
    EXPECT_EQ(r["validator_results"], "00000000,00000000,00000000,00000000,00000000,00000000");  // S_OK each
    EXPECT_EQ(r["validator_messages"], "0");
}

// Programs look the runtime's unnamed exports up by number (Direct3D9ForceHybridEnumeration is
// 16 in Windows 10): the library answers to none of those numbers.
TEST(Exports, NumbersOfTheRuntimesUnnamedExportsGiveNothing) {
    ChildResult r = Host(RecSettings, "load ordinal:9 ordinal:16 ordinal:17 ordinal:18 ordinal:19 ordinal:22 ordinal:23");
    EXPECT_EQ(r["ordinal_9"], "Direct3DCreate9") << r.output;
    for (const char* n : {"16", "17", "18", "19", "22", "23"}) EXPECT_EQ(r[std::string("ordinal_") + n], "none") << n;
}

TEST(Exports, CBTProcPassesEachCallOn) {
    // No ProxyLib is needed, since the launcher's name alone keeps the library loaded.
    ChildResult r = Host("[General]\n", "load cbt", "VarnosetLauncher.exe");
    EXPECT_EQ(r["cbt_same"], "1");
}

TEST(FatalErrors, RuntimeWithoutDirect3DCreate9EndsTheProcess) {
    // kernel32.dll does load but exports no Direct3DCreate9. That is fatal, unlike the "xyz" case
    // above, where nothing loads and the system's runtime is used.
    ChildResult r = Host("[General]\nDefModuleName=host_game.exe\nProxyLib=kernel32.dll\n", "load", "host_game.exe",
                         "Quillet Error");
    EXPECT_EQ(r.dialogText, "Failed to load real direct x dll");
    EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
    // The host never printed its "loaded" line, so the process ended within the load itself.
    EXPECT_EQ(r["loaded"], "<missing>");
}

TEST(FatalErrors, FactoryWithoutObjectEndsTheProcess) {
    ChildResult r = Host(RecSettings, "load rec_factory_null create9", "host_game.exe", "Quillet Error");
    EXPECT_EQ(r.dialogText, "IDirect3D creation failed");
    EXPECT_EQ(r.exitCode, 0xFFFFFFFFu);
    // The missing line shows that create9 never returned to the host with a null factory.
    EXPECT_EQ(r["factory"], "<missing>");
}
