/*
 * Runs the factory creation entries against recording functions set in place of the real Direct3D
 * 9 ones, and checks when a caller gets a wrapper and when the real factory. The fixture puts the
 * globals that steer this into a known state before each test: the real function pointers, the
 * target module name, UseExtInterfaceOnly and SettingsPending. SettingsPending shows whether a
 * call went as far as loading the settings, and the recorder tells which real factory was made
 * last. Fatal errors are collected as texts so that the program survives them. Two tests without
 * the fixture cover the forwarding of the D3DPERF functions and the building of paths from the
 * remembered folder.
 */
#include "core/factory_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/entry_patch.h"
#include "core/factory_wrapper.h"
#include "base/fatal_error.h"
#include "core/library_entry.h"
#include "base/load_directory.h"
#include "core/perf_forward.h"
#include "rec_d3d9.h"
#include "refusal_leftovers.h"
#include "settings/general.h"

namespace {
std::vector<std::string> fatalTexts;
// Returns to its caller, so the entries run on after a fatal error and their return value can
// still be checked.
void RecordFatal(const char* text) { fatalTexts.emplace_back(text); }

struct FactoryEntryTest : ::testing::Test {
    void SetUp() override {
        Rec_Reset();
        fatalTexts.clear();
        FatalError = RecordFatal;
        // Set again for each test, because one test clears the Ex pointer to act out a missing
        // function.
        RealDirect3DCreate9 = RecDirect3DCreate9;
        RealDirect3DCreate9Ex = RecDirect3DCreate9Ex;
        EntryPointsPatched = false;
        DefModuleName[0] = '\0';
        UseExtInterfaceOnly = false;
        // An earlier test may have loaded the settings and left this false; the tests read it to
        // see whether their own call did the load.
        SettingsPending = true;
    }
    void TearDown() override { FatalError = ShowFatalErrorAndExit; }
};
}  // namespace

TEST_F(FactoryEntryTest, Create9LoadsSettingsOnceAndWrapsEachNewFactory) {
    IDirect3D9* first = Create9Entry(D3D_SDK_VERSION);
    EXPECT_FALSE(SettingsPending);
    // Has to be taken before the second Create9Entry, after which the recorder names the second
    // factory.
    IDirect3D9Ex* firstReal = Rec_LastFactory();
    IDirect3D9* second = Create9Entry(D3D_SDK_VERSION);
    IDirect3D9Ex* secondReal = Rec_LastFactory();

    ASSERT_NE(first, second);
    EXPECT_NE(firstReal, secondReal);
    EXPECT_EQ(static_cast<FakeObject*>(first)->Inner, static_cast<IDirect3D9*>(firstReal));
    EXPECT_EQ(static_cast<FakeObject*>(second)->Inner, static_cast<IDirect3D9*>(secondReal));
    int call = Rec_FindCall("Direct3DCreate9", 0);
    uint32_t sdk = 0;
    // The returned 1 is the number of arguments recorded: the SDK version must reach the real
    // function unchanged.
    ASSERT_EQ(Rec_GetCall(call, nullptr, 0, nullptr, &sdk, 1), 1);
    EXPECT_EQ(sdk, static_cast<uint32_t>(D3D_SDK_VERSION));
    first->Release();
    second->Release();
}

TEST_F(FactoryEntryTest, Create9OutsideTheTargetPassesTheRealFactoryThrough) {
    // No module of this name is in the process, so the entry must take the process for one that is
    // not the target.
    std::strcpy(DefModuleName, "not_loaded_module.dll");
    IDirect3D9* factory = Create9Entry(D3D_SDK_VERSION);
    EXPECT_EQ(factory, static_cast<IDirect3D9*>(Rec_LastFactory()));
    EXPECT_TRUE(SettingsPending);
    factory->Release();
}

TEST_F(FactoryEntryTest, Create9ExWrapsOnlyWithUseExtInterfaceOnly) {
    IDirect3D9Ex* factory = nullptr;
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), D3D_OK);
    EXPECT_EQ(factory, Rec_LastFactory());  // the real one
    EXPECT_TRUE(SettingsPending);           // and no settings load
    factory->Release();

    UseExtInterfaceOnly = true;
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), D3D_OK);
    ASSERT_NE(factory, Rec_LastFactory());
    EXPECT_EQ(static_cast<FIDirect3D9Ex*>(factory)->Inner, Rec_LastFactory());
    EXPECT_FALSE(SettingsPending);
    factory->Release();
    delete static_cast<FIDirect3D9Ex*>(factory);

    // UseExtInterfaceOnly is still true here, so it is the module name alone that makes the entry
    // hand out the real factory.
    std::strcpy(DefModuleName, "not_loaded_module.dll");
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), D3D_OK);
    EXPECT_EQ(factory, Rec_LastFactory());
    factory->Release();
}

TEST_F(FactoryEntryTest, Create9ExSuccessCodeOtherThanOkIsReturnedWithTheWrapper) {
    UseExtInterfaceOnly = true;
    // S_FALSE is 1, a success code that is not D3D_OK. A test for equality with D3D_OK would take
    // it for a refusal and drop the wrapper.
    Rec_SetResult("Direct3DCreate9Ex", static_cast<uint32_t>(S_FALSE));
    IDirect3D9Ex* factory = nullptr;
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), S_FALSE);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(static_cast<FIDirect3D9Ex*>(factory)->Inner, Rec_LastFactory());
    factory->Release();
    EXPECT_TRUE(fatalTexts.empty());
}

// A refused Direct3DCreate9Ex that leaves something in its pointer made no factory: the game
// receives the result and its variable as it was; nothing is wrapped or called through.
TEST_F(FactoryEntryTest, Create9ExRefusedWithSomethingLeftIsReturnedAlone) {
    // Four rounds: each of the two leftover pointers, with wrapping off and on.
    for (bool wrapping : {false, true}) {
        for (void* left : {UninitialisedValue(), ReleasedObject()}) {
            SCOPED_TRACE(testing::Message() << (wrapping ? "wrapping" : "passing through") << ", leaving " << left);
            UseExtInterfaceOnly = wrapping;
            RefusalLeaves leaves(left);
            Rec_SetResult("Direct3DCreate9Ex", static_cast<uint32_t>(D3DERR_NOTAVAILABLE));
            // The variable starts with the very value that the refused call leaves, so any other
            // value afterwards, null included, was put there by the entry.
            auto* factory = static_cast<IDirect3D9Ex*>(left);
            EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), D3DERR_NOTAVAILABLE);
            Rec_ClearResult("Direct3DCreate9Ex");
            EXPECT_EQ(static_cast<void*>(factory), left);
            // A refusal with an error code is an ordinary answer for the game, unlike a missing
            // factory, which is reported as fatal.
            EXPECT_TRUE(fatalTexts.empty());
        }
    }
}

TEST_F(FactoryEntryTest, Create9ExRefusesANullOutPointerAndAMissingRealFunction) {
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, nullptr), D3DERR_INVALIDCALL);
    // The null pointer must be refused before the real function is reached, so nothing is
    // recorded.
    EXPECT_EQ(Rec_CallCount(), 0);

    RealDirect3DCreate9Ex = nullptr;
    // Starts as a non-null value, so the null found afterwards must have been written by the
    // entry.
    IDirect3D9Ex* factory = reinterpret_cast<IDirect3D9Ex*>(0x1234);
    EXPECT_EQ(Create9ExEntry(D3D_SDK_VERSION, &factory), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    EXPECT_TRUE(SettingsPending);
}

TEST_F(FactoryEntryTest, NoRealFactoryIsFatal) {
    Rec_SetFactoryNull(1);
    EXPECT_EQ(Create9Entry(D3D_SDK_VERSION), nullptr);
    // Takes the Ex entry down its wrapping path, where a missing factory is reported too; that
    // makes the second of the two equal texts.
    UseExtInterfaceOnly = true;
    IDirect3D9Ex* factory = nullptr;
    Create9ExEntry(D3D_SDK_VERSION, &factory);
    EXPECT_EQ(fatalTexts, (std::vector<std::string>{"IDirect3D creation failed", "IDirect3D creation failed"}));
}

TEST(PerfForward, AnswersNeutrallyWithoutRealFunctionsAndForwardsOtherwise) {
    for (FARPROC& fn : RealD3DPerfFunctions) fn = nullptr;
    EXPECT_EQ(ForwardPerfBeginEvent(1, L"x"), -1);
    EXPECT_EQ(ForwardPerfEndEvent(), -1);
    EXPECT_EQ(ForwardPerfQueryRepeatFrame(), FALSE);
    EXPECT_EQ(ForwardPerfGetStatus(), 0u);
    // These three return nothing; the check is that they come back without calling through a null
    // pointer.
    ForwardPerfSetMarker(1, L"x");
    ForwardPerfSetRegion(1, L"x");
    ForwardPerfSetOptions(1);

    Rec_Reset();
    RealD3DPerfFunctions[PerfBeginEvent] = reinterpret_cast<FARPROC>(&RecPerfBeginEvent);
    RealD3DPerfFunctions[PerfGetStatus] = reinterpret_cast<FARPROC>(&RecPerfGetStatus);
    Rec_SetResult("D3DPERF_BeginEvent", 5);
    Rec_SetResult("D3DPERF_GetStatus", 9);
    EXPECT_EQ(ForwardPerfBeginEvent(0xAABBCCDD, L"e"), 5);
    EXPECT_EQ(ForwardPerfGetStatus(), 9u);
    uint32_t args[2] = {};
    // Both arguments must be recorded, but only the colour is compared.
    ASSERT_EQ(Rec_GetCall(Rec_FindCall("D3DPERF_BeginEvent", 0), nullptr, 0, nullptr, args, 2), 2);
    EXPECT_EQ(args[0], 0xAABBCCDDu);
    // The table is global, so the recording functions are taken out again for the tests that
    // follow.
    for (FARPROC& fn : RealD3DPerfFunctions) fn = nullptr;
}

TEST(LoadDirectory, PathsFollowGetCurDirAtLoad) {
    GetCurDirAtLoad = false;
    EXPECT_STREQ(LoadDirPath("DX9Settings.ini"), "DX9Settings.ini");

    GetCurDirAtLoad = true;
    char current[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, current);
    // Must follow any change of the current folder, since it is the folder at this moment that
    // LoadDirPath puts before the name.
    RememberLoadDirectory();
    EXPECT_STREQ(LoadDirectory, current);
    EXPECT_EQ(std::string(LoadDirPath("DX9Settings.ini")), std::string(current) + "\\DX9Settings.ini");

    // A name that does not fit beside the folder gives no path at all, never a cut one.
    std::string longName(LoadPathSize, 'n');
    // The name alone has LoadPathSize characters, which leaves no room for the folder, the
    // backslash or the closing zero.
    EXPECT_EQ(LoadDirPath(longName.c_str()), nullptr);
    GetCurDirAtLoad = false;
    LoadDirectory[0] = '\0';
}
