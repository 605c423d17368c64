/*
 * Writes well-formed, malformed and oversized settings files to a temporary folder, loads them
 * with LoadSettingsFile and reads keys back to see what the reader kept. Each test makes its own
 * folder and readers, so nothing passes from one test to the next. A failed load is told by the
 * return value, a missing section by a size of -1, and a missing or refused number by the fallback
 * Def.
 */
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/values.h"
#include "temp_dir.h"

namespace {
// No test text assigns this value, so reading it back means that the key was missing or its value
// refused.
constexpr int32_t Def = -77;

TEST(SettingsFile, LoadsAFileByItsFullPath) {
    TempDir dir;
    std::string path = dir.Write(SettingsFileName,
                                 "; comment line\r\n"
                                 "[General]\r\n"
                                 "ForceWidth = 1280\r\n"
                                 "\r\n"
                                 "[pres1]\r\n"
                                 "const1 = 0x3f800000\r\n");
    SettingsReader reader;
    ASSERT_TRUE(LoadSettingsFile(reader, path.c_str()));
    // Section and key are asked for in another case than the file has them, so the lookup has to
    // ignore case.
    EXPECT_EQ(ReadLong(reader, "general", "FORCEWIDTH", Def), 1280);
    EXPECT_EQ(ReadHex32(reader, "PRES1", "Const1"), 0x3F800000u);
    EXPECT_EQ(reader.GetSectionSize("Pres1"), 1);
    EXPECT_EQ(reader.GetSectionSize("PRES2"), -1);
}

TEST(SettingsFile, NothingToOpenIsNotLoaded) {
    TempDir dir;
    // A folder with an .ini name exists but cannot be opened as a file, so a check for existence
    // alone would not be enough.
    dir.MakeDir("folder.ini");
    SettingsReader reader;
    EXPECT_FALSE(LoadSettingsFile(reader, nullptr));
    EXPECT_FALSE(LoadSettingsFile(reader, dir.PathOf("missing.ini").c_str()));
    EXPECT_FALSE(LoadSettingsFile(reader, dir.PathOf("folder.ini").c_str()));
}

TEST(SettingsFile, AFileTheReaderCannotTakeIsNotLoaded) {
    // Larger than the reader can measure: it refuses the file, although its start is valid.
    TempDir dir;
    // 3LL << 30 is 3221225472 bytes, above the 2147483647 that a signed 32-bit size can hold. The
    // LL is needed because 3 << 30 does not fit an int.
    std::string path = dir.WriteSized("huge.ini", "[General]\nForceWidth=5\n", 3LL << 30);
    SettingsReader reader;
    EXPECT_FALSE(LoadSettingsFile(reader, path.c_str()));
    EXPECT_EQ(ReadLong(reader, "General", "ForceWidth", Def), Def);
}

TEST(SettingsFile, EmptyFileLoadsWithoutSections) {
    TempDir dir;
    std::string path = dir.Write(SettingsFileName, "");
    SettingsReader reader;
    // An empty file counts as loaded, so success does not promise that [General] exists.
    EXPECT_TRUE(LoadSettingsFile(reader, path.c_str()));
    EXPECT_EQ(reader.GetSectionSize("General"), -1);
}

TEST(SettingsFile, ByteOrderMarkDoesNotHideTheFirstSection) {
    TempDir dir;
    // EF BB BF is the UTF-8 byte order mark. Taken as text, it would stand before the bracket and
    // the line would no longer begin as a section header.
    std::string path = dir.Write(SettingsFileName, "\xEF\xBB\xBF[General]\nForceWidth=5\n");
    SettingsReader reader;
    ASSERT_TRUE(LoadSettingsFile(reader, path.c_str()));
    EXPECT_EQ(ReadLong(reader, "General", "ForceWidth", Def), 5);
}

TEST(SettingsFile, TextIsReadAsEightBitBytes) {
    TempDir dir;
    // E9 followed by a space, and FF anywhere, are not valid UTF-8, so the bytes come back equal
    // only if they are not decoded as such.
    std::string path = dir.Write(SettingsFileName, "[General]\nName=caf\xE9 \xFF\x80\n");
    SettingsReader reader;
    ASSERT_TRUE(LoadSettingsFile(reader, path.c_str()));
    EXPECT_STREQ(ReadText(reader, "General", "Name"), "caf\xE9 \xFF\x80");
}

// Hostile files: each must load or be refused without a crash or a hang, and give the
// values that its readable part holds.
void LoadHostile(TempDir& dir, const std::string& bytes, SettingsReader& reader) {
    std::string path = dir.Write("hostile.ini", bytes);
    EXPECT_TRUE(LoadSettingsFile(reader, path.c_str()));
}

TEST(SettingsFile, HostileVeryLongLinesAndValues) {
    TempDir dir;
    const std::string digits(1 << 20, '7');
    // Gives "0;1;2;" and so on up to "99999;", 588890 bytes in one value.
    const std::string list = [] {
        std::string text;
        for (int i = 0; i < 100000; ++i) text += std::to_string(i) + ";";
        return text;
    }();
    SettingsReader reader;
    LoadHostile(dir,
                std::string(4 << 20, 'A') + "\n"            // a 4 MB line that is no entry
                    + "[General]\n"
                    + "ForceWidth=" + digits + "\n"          // a 1 MB number
                    + "Ids=" + list + "\n"
                    + std::string(1 << 20, 'k') + "=v\n"    // a 1 MB key
                    + "ForceHeight=600\n",
                reader);
    // A million sevens fit no 32-bit number, so both number readers refuse the value, while the
    // text reader still returns it whole.
    EXPECT_EQ(ReadLong(reader, "General", "ForceWidth", Def), Def);
    EXPECT_EQ(ReadHex32(reader, "General", "ForceWidth"), HexNotSet);
    EXPECT_EQ(std::string(ReadText(reader, "General", "ForceWidth")), digits);
    // This key stands after all the long lines, so finding it shows that none of them stopped the
    // parsing.
    EXPECT_EQ(ReadLong(reader, "General", "ForceHeight", Def), 600);
    std::vector<uint32_t> ids;
    ParseHexIdList(ReadText(reader, "General", "Ids"), ids);
    EXPECT_FALSE(ids.empty());
}

TEST(SettingsFile, HostileTenThousandSections) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 10000; ++i) {
        text += "[S" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
    }
    text += "[General]\nForceWidth=5\n";
    SettingsReader reader;
    LoadHostile(dir, text, reader);
    // The last numbered section and the one after it are read, so a limit on the number of
    // sections would show.
    EXPECT_EQ(ReadLong(reader, "s9999", "key", Def), 9999);
    EXPECT_EQ(ReadLong(reader, "General", "ForceWidth", Def), 5);
}

TEST(SettingsFile, HostileBinaryBytes) {
    TempDir dir;
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 1 << 16; ++i) {
        // A linear congruential generator with a fixed seed, so each run tests the same bytes. The
        // unsigned product wraps modulo 2^32, and the top byte is taken because the low bits of
        // such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 24);
    }
    // Without NUL bytes the whole file is parsed; with them, only the part before the first.
    std::string noNul = bytes;
    // The replacement keeps the length and adds section headers that may never be closed.
    for (char& c : noNul) if (c == '\0') c = '[';
    // In the third text the random bytes follow directly on the 5, so the width is not predictable
    // and only the absent ForceHeight is checked.
    for (const std::string& data : {bytes, noNul, "[General]\nForceWidth=5" + bytes}) {
        SettingsReader reader;
        LoadHostile(dir, data, reader);
        EXPECT_EQ(ReadLong(reader, "General", "ForceHeight", Def), Def);
    }
}

TEST(SettingsFile, HostileFileCutInTheMiddleOfALine) {
    struct Case { const char* bytes; int32_t width; int32_t height; };
    // The end of the file ends a line as a newline does: "ForceHeight=1" gives 1. "ForceHei" has
    // no equals sign and "ForceHeight=" has no value, so both give Def.
    const Case cases[] = {
        {"[General]\nForceWidth=12\nForceHei", 12, Def},
        {"[General]\nForceWidth=12\nForceHeight=1", 12, 1},
        {"[General]\nForceWidth=12\nForceHeight=", 12, Def},
        {"[General]\nForceWidth=12\n[Gen", 12, Def},
        {"[Gene", Def, Def},
        {"[", Def, Def},
        {"=", Def, Def},
    };
    TempDir dir;
    for (const Case& c : cases) {
        // A new reader for each case, so that a value from the case before cannot answer for a
        // missing one.
        SettingsReader reader;
        LoadHostile(dir, c.bytes, reader);
        EXPECT_EQ(ReadLong(reader, "General", "ForceWidth", Def), c.width) << c.bytes;
        EXPECT_EQ(ReadLong(reader, "General", "ForceHeight", Def), c.height) << c.bytes;
    }
}
}  // namespace
