#include "stereo/presets.h"

#include <fstream>
#include <sstream>

#include "base/load_directory.h"
#include "nvapi_standin.h"
#include "settings/general.h"
#include "settings/settings_file.h"
#include "settings/values.h"
#include "stereo_fixture.h"
#include "temp_dir.h"
#include "word32.h"

namespace {
// The bit patterns of 1.0, 2.0 and 0.5. Records hold constants, separation and convergence as raw
// words, so expectations compare bits.
constexpr uint32_t One = 0x3F800000u, Two = 0x40000000u, Half = 0x3F000000u;

// A freshly built record will not do here: its zero words count as set values of 0.0, and applying
// it would overwrite constants. Each word has to be marked unset explicitly.
PresetRecord AllUnset() {
    PresetRecord preset;
    for (uint32_t& c : preset.Const) c = PresetValueUnset;
    preset.Convergence = PresetValueUnset;
    preset.Separation = PresetValueUnset;
    return preset;
}

// The hold values are floats and go through Word32, so equal NaN patterns match and 0.0 differs
// from -0.0. A field added to PresetRecord must be added here too, or the tests that expect an
// unchanged record will not notice it changing.
bool SameRecord(const PresetRecord& a, const PresetRecord& b) {
    return a.Id == b.Id && Word32(a.HoldConvergence) == Word32(b.HoldConvergence) &&
           Word32(a.HoldSeparation) == Word32(b.HoldSeparation) &&
           std::memcmp(a.Const, b.Const, sizeof a.Const) == 0 && a.UseSepSettings == b.UseSepSettings &&
           a.SaveSepSettings == b.SaveSepSettings && a.Convergence == b.Convergence &&
           a.Separation == b.Separation && a.UseByDef == b.UseByDef;
}

// Binary mode keeps the \r\n pairs and a byte-order mark as they are on disk, which the
// byte-for-byte comparisons need. A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Only compared here, never dereferenced. It fits in 32 bits, so it also matches the uint32_t
// argument words of the call log.
const StereoHandle Handle = reinterpret_cast<StereoHandle>(0x7A11);

struct PresetTest : ::testing::Test {
    StereoState state;

    void SetUp() override {
        Nv_Reset();
        ASSERT_EQ(NvAPI_Initialize(), NvStatusOk);
        // The second reset drops the NvAPI_Initialize call from the log; tests that expect
        // Nv_CallCount() to be 0 depend on it.
        Nv_Reset();
        state.Handle = Handle;
        state.HandleCreated = true;
        CurrentStereoState = &state;
        std::memset(PresetConsts, 0, sizeof PresetConsts);
        DefaultPreset = PresetRecord();
        // The default's other words start at 0, so a test can tell an untouched convergence from
        // one that was set.
        DefaultPreset.Convergence = PresetValueUnset;
        CurrentPreset = nullptr;
    }
    // The globals point at members of the fixture, which is destroyed after each test, so they
    // must not outlive it.
    void TearDown() override {
        CurrentStereoState = nullptr;
        CurrentPreset = nullptr;
        Nv_Reset();
    }

    // The float the last call of a Set operation passed, by its bits.
    static uint32_t LastSetArgument(const char* name) {
        int index = -1;
        for (int i = Nv_FindCall(name, 0); i >= 0; i = Nv_FindCall(name, i + 1)) index = i;
        uint32_t args[2] = {};
        // 0xDEADDEAD equals none of the expected words, so a call that was never made, or one
        // without exactly two argument words, fails the caller's comparison.
        if (index < 0 || Nv_GetCall(index, nullptr, 0, args, 2) != 2) return 0xDEADDEADu;
        EXPECT_EQ(args[0], reinterpret_cast<uintptr_t>(Handle)) << name;
        return args[1];
    }
};
}  // namespace

TEST_F(PresetTest, AllUnsetChangesNothing) {
    PresetConsts[0] = 3.0f;
    PresetConsts[7] = -2.0f;
    float before[8];
    std::memcpy(before, PresetConsts, sizeof before);
    PresetRecord defaults = DefaultPreset;
    PresetRecord preset = AllUnset();
    // With the flag on, only the unset marks keep separation and convergence from reaching the
    // driver.
    preset.UseSepSettings = true;
    ApplyPreset(preset);
    EXPECT_EQ(std::memcmp(before, PresetConsts, sizeof before), 0);
    EXPECT_TRUE(SameRecord(defaults, DefaultPreset));
    EXPECT_EQ(Nv_CallCount(), 0);
}

// Set constants, 0.0 included, are applied bit for bit and followed by DefaultPreset.
TEST_F(PresetTest, SetConstantsReachPresetConstsAndTheDefault) {
    // Starts non-zero so that writing the set value 0.0 can be told from skipping the constant.
    PresetConsts[0] = 9.0f;
    PresetRecord preset = AllUnset();
    preset.Const[2] = One;
    preset.Const[0] = 0x00000000u;
    preset.Const[5] = 0x7FC00123u;  // a NaN pattern survives unchanged
    ApplyPreset(preset);
    EXPECT_EQ(PresetConsts[2], 1.0f);
    EXPECT_EQ(Word32(PresetConsts[0]), 0u);
    // A NaN is unequal even to itself, so the word at byte offset 20, that of PresetConsts[5], is
    // compared instead of the float.
    EXPECT_EQ(WordAt(reinterpret_cast<const uint8_t*>(PresetConsts), 5 * 4), 0x7FC00123u);
    EXPECT_EQ(DefaultPreset.Const[2], One);
    EXPECT_EQ(DefaultPreset.Const[5], 0x7FC00123u);
    EXPECT_EQ(DefaultPreset.Const[1], 0u) << "an unset constant leaves the default's";
    EXPECT_EQ(DefaultPreset.Convergence, PresetValueUnset);
}

// Three conditions are lifted in turn: the UseSepSettings flag, a current stereo state, and a
// value that is set. While one of the first two is missing, DefaultPreset keeps its separation of
// 0 as well.
TEST_F(PresetTest, SeparationAndConvergenceGoToTheDriverOnlyWhenAsked) {
    PresetRecord preset = AllUnset();
    preset.Separation = Half;
    ApplyPreset(preset);  // UseSepSettings false
    EXPECT_EQ(Nv_CallCount(), 0);
    EXPECT_EQ(DefaultPreset.Separation, 0u);

    preset.UseSepSettings = true;
    CurrentStereoState = nullptr;
    ApplyPreset(preset);  // no device yet
    EXPECT_EQ(Nv_CallCount(), 0);
    EXPECT_EQ(DefaultPreset.Separation, 0u);

    CurrentStereoState = &state;
    preset.Convergence = Two;
    ApplyPreset(preset);
    EXPECT_EQ(LastSetArgument("NvAPI_Stereo_SetSeparation"), Half);
    EXPECT_EQ(LastSetArgument("NvAPI_Stereo_SetConvergence"), Two);
    EXPECT_EQ(DefaultPreset.Separation, Half);
    EXPECT_EQ(DefaultPreset.Convergence, Two);

    // A driver that refuses changes nothing of its own; the default follows all the same.
    Nv_Reset();
    // The reset put the driver's separation at 0 and the refused call leaves it there, while the
    // default moves on from 0.5 to 1.0.
    Nv_SetStatus("NvAPI_Stereo_SetSeparation", -1);
    preset.Separation = One;
    ApplyPreset(preset);
    EXPECT_EQ(Nv_Separation(), 0.0f);
    EXPECT_EQ(DefaultPreset.Separation, One);
}

// DefaultPreset follows every other preset and, applied itself, restores them all unchanged.
TEST_F(PresetTest, DefaultPresetFollowsOthersAndNeverChangesItself) {
    // The two records overlap in Const[0]: the first sets 1.0, the second replaces it with 0.5.
    // The second leaves separation unset, so the default keeps 0.5 from the first and takes
    // convergence 2.0 from the second.
    PresetRecord first = AllUnset(), second = AllUnset();
    first.Const[0] = One;
    first.UseSepSettings = true;
    first.Separation = Half;
    second.Const[1] = Two;
    second.Const[0] = Half;
    second.UseSepSettings = true;
    second.Convergence = Two;
    // Needed for the last step, where applying the default has to send separation and convergence
    // to the driver and not just the constants.
    DefaultPreset.UseSepSettings = true;
    ApplyPreset(first);
    ApplyPreset(second);
    EXPECT_EQ(DefaultPreset.Const[0], Half);
    EXPECT_EQ(DefaultPreset.Const[1], Two);
    EXPECT_EQ(DefaultPreset.Separation, Half);
    EXPECT_EQ(DefaultPreset.Convergence, Two);

    // As after a reset: everything else changed, then the default applied.
    std::memset(PresetConsts, 0, sizeof PresetConsts);
    // Clears the driver's values too, so the 0.5 and 2.0 read at the end can only come from
    // applying the default.
    Nv_Reset();
    PresetRecord before = DefaultPreset;
    ApplyPreset(DefaultPreset);
    EXPECT_TRUE(SameRecord(before, DefaultPreset));
    EXPECT_EQ(PresetConsts[0], 0.5f);
    EXPECT_EQ(PresetConsts[1], 2.0f);
    EXPECT_EQ(PresetConsts[2], 0.0f);
    EXPECT_EQ(Nv_Separation(), 0.5f);
    EXPECT_EQ(Nv_Convergence(), 2.0f);
}

// A capture replaces the constants, separation and convergence and turns UseSepSettings on. The
// id, the hold values and the other flags are given distinct values first to show that they stay.
TEST_F(PresetTest, CaptureTakesConstantsAndTheDriversValues) {
    PresetConsts[3] = 1.0f;
    const uint32_t nan = 0x7FC00123u;
    std::memcpy(&PresetConsts[6], &nan, 4);
    Nv_SetSeparation(35.0f);
    Nv_SetConvergence(2.0f);
    PresetRecord preset;
    preset.Id = 0x1A;
    preset.HoldSeparation = 7.0f;
    preset.SaveSepSettings = true;
    preset.UseByDef = true;
    CapturePreset(preset);
    EXPECT_EQ(preset.Const[3], One);
    EXPECT_EQ(preset.Const[6], 0x7FC00123u);
    EXPECT_EQ(preset.Const[0], 0u);
    EXPECT_EQ(preset.Separation, Word32(35.0f));
    EXPECT_EQ(preset.Convergence, Two);
    EXPECT_TRUE(preset.UseSepSettings);
    EXPECT_EQ(preset.Id, 0x1Au);
    EXPECT_EQ(preset.HoldSeparation, 7.0f);
    EXPECT_TRUE(preset.SaveSepSettings);
    EXPECT_TRUE(preset.UseByDef);

    // A failed read leaves its field as it was.
    Nv_SetStatus("NvAPI_Stereo_GetConvergence", -1);
    // Both driver values change but only one can be read: separation becomes 10.0, convergence
    // stays at the 2.0 captured before.
    Nv_SetSeparation(10.0f);
    Nv_SetConvergence(3.0f);
    CapturePreset(preset);
    EXPECT_EQ(preset.Separation, Word32(10.0f));
    EXPECT_EQ(preset.Convergence, Two);
}

namespace {
struct PresetSaveTest : PresetTest {
    TempDir folder;
    std::string file;
    PresetRecord preset;

    void SetUp() override {
        // Must come first, because the base sets CurrentPreset to null and resets the driver.
        PresetTest::SetUp();
        GetCurDirAtLoad = false;
        preset.Id = 0x1A;
        preset.SaveSepSettings = true;
        // A marker that no test sets in the driver, so a field that was overwritten differs
        // visibly from one left alone.
        preset.Convergence = 0x12345678u;
        preset.Separation = 0x12345678u;
        CurrentPreset = &preset;
        // The section and one key are in lower case to test matching without regard to case, and
        // PRES1 is there because its name is a prefix of PRES1A. The entries have no spaces around
        // the equals sign, whereas a save writes them with spaces, which shows that the file was
        // rewritten.
        file = folder.Write(SettingsFileName,
                            "[General]\r\nGameProfile=Racer\r\n"
                            "[pres1a]\r\nconvergence=0x11111111\r\nConst1=0x3F800000\r\n"
                            "[PRES1]\r\nSeparation=0x22222222\r\n");
    }
    void TearDown() override {
        // SavesIntoTheLoadFolder turns this global on; left so, it would redirect the saves of
        // later tests.
        GetCurDirAtLoad = false;
        PresetTest::TearDown();
    }

    // Saves with the folder current, as a game that keeps the settings file in its own.
    static void SaveIn(const std::string& path) {
        CurrentDir current(path);
        SaveCurrentPreset();
    }

    // Loads the file anew at each call, so it sees what is on disk and not what the preset holds
    // in memory. A missing key becomes a text of its own, distinct from an empty value.
    std::string Value(const char* section, const char* key) {
        SettingsReader reader;
        EXPECT_TRUE(LoadSettingsFile(reader, file.c_str()));
        const char* value = reader.GetValue(section, key);
        return value ? value : "(missing)";
    }
};
}  // namespace

// 0.0 and 1.0 are written as eight lower-case digits into the section of the preset's id,
// and the hex32 reader reads the same bits back.
TEST_F(PresetSaveTest, RoundTripThroughTheSettingsFile) {
    Nv_SetSeparation(0.0f);
    Nv_SetConvergence(1.0f);
    SaveIn(folder.Path());
    EXPECT_EQ(Value("PRES1A", "Separation"), "0x00000000");
    EXPECT_EQ(Value("PRES1A", "Convergence"), "0x3f800000");
    EXPECT_EQ(ParseHexLiteral(Value("PRES1A", "Separation").c_str()), 0x00000000u);
    EXPECT_EQ(ParseHexLiteral(Value("PRES1A", "Convergence").c_str()), 0x3F800000u);
    EXPECT_EQ(Value("PRES1A", "UseSepSettings"), "true");
    // Still in upper-case digits: the save rewrites only the entries it owns and carries the
    // others over as text.
    EXPECT_EQ(Value("PRES1A", "Const1"), "0x3F800000");
    EXPECT_EQ(Value("PRES1", "Separation"), "0x22222222") << "another preset's section stays";
    EXPECT_EQ(Value("General", "GameProfile"), "Racer");
    std::string text = ReadAll(file);
    EXPECT_NE(text.find("convergence = 0x3f800000"), std::string::npos) << text;
    EXPECT_EQ(text.find("[PRES1A]"), std::string::npos) << "one section, spelt as the file had it";

    // The save also updates the record in memory, so it agrees with the file afterwards.
    EXPECT_EQ(preset.Separation, 0x00000000u);
    EXPECT_EQ(preset.Convergence, One);
    EXPECT_TRUE(preset.UseSepSettings);
    // The new text goes through a .tmp file beside the settings file, and none may be left after a
    // successful save.
    EXPECT_EQ(GetFileAttributesA((file + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Without the flag the driver is not even asked, yet the file is still written back, as the spaces
// around the equals sign show.
TEST_F(PresetSaveTest, WithoutSaveSepSettingsValuesStay) {
    preset.SaveSepSettings = false;
    Nv_SetSeparation(60.0f);
    SaveIn(folder.Path());
    EXPECT_EQ(Value("pres1a", "Convergence"), "0x11111111");
    EXPECT_EQ(Value("pres1a", "Separation"), "(missing)");
    EXPECT_EQ(Value("pres1a", "UseSepSettings"), "(missing)");
    EXPECT_EQ(Value("PRES1", "Separation"), "0x22222222");
    EXPECT_EQ(preset.Separation, 0x12345678u);
    EXPECT_FALSE(preset.UseSepSettings);
    EXPECT_EQ(Nv_FindCall("NvAPI_Stereo_GetSeparation", 0), -1);
    EXPECT_NE(ReadAll(file).find("convergence = 0x11111111"), std::string::npos) << "written back";
}

// An unset value whose read fails is not written; the preset's section is made when missing.
TEST_F(PresetSaveTest, UnsetValueIsNotWritten) {
    preset.Id = 0x2B;
    // The fixture's marker counts as a set value, so it has to be cleared for the failed read to
    // leave nothing to write.
    preset.Convergence = PresetValueUnset;
    Nv_SetStatus("NvAPI_Stereo_GetConvergence", -1);
    Nv_SetSeparation(42.0f);
    SaveIn(folder.Path());
    EXPECT_EQ(Value("PRES2B", "Convergence"), "(missing)");
    EXPECT_EQ(Value("PRES2B", "Separation"), "0x42280000");
    EXPECT_EQ(Value("PRES2B", "UseSepSettings"), "true");
}

// Nothing is written without a device, without a readable file, or when the new file cannot
// be written: the old one stays byte for byte.
TEST_F(PresetSaveTest, NothingIsLostOrWrittenOnFailure) {
    const std::string original = ReadAll(file);
    Nv_SetSeparation(60.0f);

    CurrentStereoState = nullptr;
    SaveIn(folder.Path());
    EXPECT_EQ(ReadAll(file), original);
    CurrentStereoState = &state;

    // A directory already holding the .tmp name makes creating the file fail, and the old settings
    // must survive that.
    folder.MakeDir(std::string(SettingsFileName) + ".tmp");  // the new file cannot be made
    SaveIn(folder.Path());
    EXPECT_EQ(ReadAll(file), original);

    TempDir empty;
    // A save does not create a settings file in a folder that has none.
    SaveIn(empty.Path());
    EXPECT_EQ(GetFileAttributesA(empty.PathOf(SettingsFileName).c_str()), INVALID_FILE_ATTRIBUTES);

    TempDir broken;
    std::string unreadable = broken.MakeDir(SettingsFileName);  // exists, cannot be read
    SaveIn(broken.Path());
    EXPECT_NE(GetFileAttributesA(unreadable.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// With GetCurDirAtLoad the file of the folder current at load is the one written.
TEST_F(PresetSaveTest, SavesIntoTheLoadFolder) {
    GetCurDirAtLoad = true;
    {
        // The inner scope ends before the save, so the remembered folder and the current one
        // differ when SaveCurrentPreset runs.
        CurrentDir inFolder(folder.Path());
        RememberLoadDirectory();
    }
    TempDir elsewhere;
    CurrentDir inElsewhere(elsewhere.Path());
    Nv_SetConvergence(1.0f);
    SaveCurrentPreset();
    EXPECT_EQ(Value("PRES1A", "Convergence"), "0x3f800000");
    EXPECT_EQ(GetFileAttributesA(elsewhere.PathOf(SettingsFileName).c_str()), INVALID_FILE_ATTRIBUTES);
}

// The byte-order mark an editor put at the start of the file is still there after a save, and
// a file without one gains none.
TEST_F(PresetSaveTest, TheFileKeepsItsByteOrderMark) {
    const std::string bom = "\xEF\xBB\xBF";
    for (bool marked : {true, false}) {
        file = folder.Write(SettingsFileName, (marked ? bom : "") + "[PRES1A]\r\nConst1=0x3F800000\r\n");
        Nv_SetConvergence(1.0f);
        SaveIn(folder.Path());
        std::string text = ReadAll(file);
        // Without a mark the text starts with a bracket, so the comparison is false and must equal
        // marked in both rounds.
        EXPECT_EQ(text.compare(0, 3, bom) == 0, marked) << text;
        // The mark sits directly before the section header, so finding the value also shows that
        // it does not hide the first section from the reader.
        EXPECT_EQ(Value("PRES1A", "Convergence"), "0x3f800000") << marked;
        EXPECT_EQ(Value("PRES1A", "Const1"), "0x3F800000") << marked;
    }
}
