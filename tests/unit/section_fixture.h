#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/preset_record.h"
#include "records/rule_records.h"
#include "settings/settings_file.h"
#include "temp_dir.h"

// A settings file written to disk and loaded, for the section readers. The groups that the
// readers make are freed afterwards, and GroupRecordList and DefaultGroup are given back as
// they were.
class SectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedGroups_.swap(GroupRecordList);
        savedDefaultGroup_ = DefaultGroup;
    }
    void TearDown() override {
        FreeGroupRecords();
        GroupRecordList.swap(savedGroups_);
        DefaultGroup = savedDefaultGroup_;
    }

    // Loads text as the settings file into reader (a fresh reader for each text).
    void Load(SettingsReader& reader, const std::string& text) {
        std::string path = dir_.Write("settings" + std::to_string(++files_) + ".ini", text);
        ASSERT_TRUE(LoadSettingsFile(reader, path.c_str()));
    }
    void Load(const std::string& text) { Load(reader_, text); }

    TempDir dir_;
    SettingsReader reader_;

private:
    int files_ = 0;
    std::vector<GroupRecord*> savedGroups_;
    GroupRecord savedDefaultGroup_;
};

// A preset that no section filled.
inline void ExpectZeroPreset(const PresetRecord& preset) {
    EXPECT_EQ(preset.Id, 0u);
    for (uint32_t value : preset.Const) EXPECT_EQ(value, 0u);
    EXPECT_EQ(preset.Convergence, 0u);
    EXPECT_EQ(preset.Separation, 0u);
    EXPECT_FALSE(preset.UseSepSettings);
    EXPECT_FALSE(preset.SaveSepSettings);
    EXPECT_FALSE(preset.UseByDef);
    EXPECT_EQ(preset.HoldConvergence, 0.0f);
    EXPECT_EQ(preset.HoldSeparation, 0.0f);
}
