#include "settings/override_file_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "allocation_counter.h"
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

// The value the process's next new handle gets. Wine hands out the lowest free slot, so while
// every handle opened after this was closed again, the next one gets the same value.
HANDLE NextHandle() {
    HANDLE probe = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    CloseHandle(probe);
    return probe;
}

// Out of memory at any allocation of the scan (the folder's name, a template, a path), the
// search is closed and what was made for a lost file goes with it.
TEST(OverrideFileScan, OutOfMemoryClosesTheSearchAndLeavesNothingBehind) {
    TempDir dir;
    const std::string folder = "a folder whose name no short string holds";
    dir.MakeDir(folder);
    dir.Write(folder + "\\1A2B3C4D.txt", "vs_2_0\n");
    dir.Write(folder + "\\0000ABCD.txt", "vs_2_0\n");
    const std::string pattern = dir.PathOf(folder + "\\*.txt");
    TemplateList list;
    EnumerateOverrideFiles(pattern.c_str(), list, -1, -1);  // whatever the platform keeps after a first search
    ASSERT_EQ(list.size(), 2u);
    DestroyTemplates(list);
    list = TemplateList();
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        const long before = LiveAllocations;
        const HANDLE next = NextHandle();
        const bool reached = RunWithAllocationFailing(n, [&] {
            try {
                EnumerateOverrideFiles(pattern.c_str(), list, -1, -1);
            } catch (const std::bad_alloc&) {
            }
        });
        const HANDLE nextAfter = NextHandle();
        DestroyTemplates(list);
        list = TemplateList();  // its capacity is no leak
        const long after = LiveAllocations;
        EXPECT_EQ(nextAfter, next) << "a handle of the search is still open";
        EXPECT_EQ(after, before);
        if (!reached) break;
    }
}
}  // namespace
