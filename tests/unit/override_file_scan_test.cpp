#include "settings/override_file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "settings/general.h"
#include "temp_dir.h"

namespace {
struct Expected {
    const char* id;
    uint32_t crc;
};

// What each template shows, by its file name; the platform's listing order is its own.
std::map<std::string, const ShaderOverrideRecord*> ByName(const TemplateList& list,
                                                          const std::string& folder) {
    std::map<std::string, const ShaderOverrideRecord*> byName;
    for (const ShaderOverrideRecord* record : list) {
        std::string path = record->Path ? record->Path : "";
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        byName[path.substr(folder.size())] = record;
    }
    return byName;
}

TEST(OverrideFileScan, EveryOverrideFileBecomesATemplateNamedByItsFile) {
    TempDir dir;
    dir.MakeDir("VertexShaders");
    for (const char* name : {"1A2B3C4D.txt", "1A2B3C4D_night.txt", "1a2b3c4e.txt", "12AB.txt", "ABCDEFGH.txt",
                             "zz12.txt", "readme.md", "00000003.txt.ps"}) {
        dir.Write(std::string("VertexShaders\\") + name, "vs_2_0\n");
    }
    dir.MakeDir("VertexShaders\\00000001.txt");  // a folder named like a file

    const bool useAsm = UseAsm;
    UseAsm = false;
    TemplateList list;
    std::string pattern = dir.PathOf("VertexShaders\\*.txt");
    EnumerateOverrideFiles(pattern.c_str(), list, 7, 42);
    UseAsm = useAsm;

    const std::map<std::string, Expected> expected = {
        {"1A2B3C4D.txt", {"1A2B3C4D", 0x1A2B3C4Du}},
        {"1A2B3C4D_night.txt", {"1A2B3C4D", 0x1A2B3C4Du}},  // a second template for one shader
        {"1a2b3c4e.txt", {"1a2b3c4e", 0x1A2B3C4Eu}},        // the id as written
        {"12AB.txt", {"12AB.txt", 0x12ABu}},                // shorter names: all of it
        {"ABCDEFGH.txt", {"ABCDEFGH", 0xABCDEFu}},          // the digits up to the first other
    };
    auto byName = ByName(list, dir.PathOf("VertexShaders\\"));
    ASSERT_EQ(byName.size(), expected.size());
    for (const auto& [name, want] : expected) {
        ASSERT_EQ(byName.count(name), 1u) << name;
        const ShaderOverrideRecord* record = byName[name];
        EXPECT_STREQ(record->Id, want.id) << name;
        EXPECT_EQ(record->Crc, want.crc) << name;
        EXPECT_EQ(record->DefSampler, 7) << name;
        EXPECT_EQ(record->DefViewSizeConst, 42) << name;
        EXPECT_FALSE(record->UseAsm) << name;
        EXPECT_EQ(record->GameShader, nullptr);
        EXPECT_EQ(record->MatchCount, 0);
    }
    DestroyTemplates(list);
}

TEST(OverrideFileScan, AMissingOrEmptyFolderAddsNothing) {
    TempDir dir;
    dir.MakeDir("empty");
    TemplateList list;
    for (const std::string& pattern : {dir.PathOf("missing\\*.txt"), dir.PathOf("empty\\*.txt")}) {
        EnumerateOverrideFiles(pattern.c_str(), list, -1, -1);
    }
    EnumerateOverrideFiles(nullptr, list, -1, -1);  // a path that did not fit its buffer
    EXPECT_TRUE(list.empty());
}

TEST(OverrideFileScan, ARelativePatternGivesRelativePaths) {
    TempDir dir;
    dir.MakeDir("ShaderOverride");
    dir.MakeDir("ShaderOverride\\PixelShaders");
    dir.Write("ShaderOverride\\PixelShaders\\1A2B3C4D.txt", "ps_2_0\n");
    CurrentDir inDir(dir.Path());
    TemplateList list;
    EnumerateOverrideFiles(PixelOverrideRelativePattern, list, -1, -1);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_STREQ(list[0]->Path, ".\\ShaderOverride\\PixelShaders\\1A2B3C4D.txt");
    DestroyTemplates(list);
}
}  // namespace
