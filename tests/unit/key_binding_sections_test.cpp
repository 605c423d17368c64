#include "settings/key_binding_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "allocation_counter.h"
#include "records/key_binding_record.h"
#include "section_fixture.h"

namespace {
// The bindings read here are freed afterwards, and the list is given back as it was.
class KeyBindingSections : public SectionTest {
protected:
    void SetUp() override {
        SectionTest::SetUp();
        saved_.swap(PresetsKeysList);
    }
    void TearDown() override {
        FreeKeyBindings();
        PresetsKeysList.swap(saved_);
        SectionTest::TearDown();
    }

    void Read(const std::string& text) {
        Load(text);
        ReadKeyBindings(reader_);
    }

    std::vector<int32_t> Keys() const {
        std::vector<int32_t> keys;
        for (const KeyBinding* binding : PresetsKeysList) keys.push_back(binding->Key);
        return keys;
    }

    static std::vector<uint32_t> PresetIds(const KeyBinding& binding) {
        std::vector<uint32_t> ids;
        for (const PresetRecord* preset : binding.Presets) ids.push_back(preset->Id);
        return ids;
    }

private:
    std::vector<KeyBinding*> saved_;
};
}  // namespace

// The list is taken in ascending order, each id once.
TEST_F(KeyBindingSections, ListedIdsInAscendingOrderOnce) {
    Read("[General]\nPresetsKeysList = 2;1;2;\n"
         "[KEY1]\nKey = 11\n"
         "[KEY2]\nKey = 22\n"
         "[KEY3]\nKey = 33\n");
    EXPECT_EQ(Keys(), (std::vector<int32_t>{11, 22}));
}

// Section names carry the id in hexadecimal without leading zeros, for bindings and presets.
TEST_F(KeyBindingSections, SectionNamesCarryTheIdWithoutLeadingZeros) {
    Read("[General]\nPresetsKeysList = A;10;\n"
         "[KEY0A]\nKey = 1\n"
         "[KEY0000000A]\nKey = 2\n"
         "[KEYA]\nKey = 3\nPresets = A;1F;\n"
         "[KEY10]\nKey = 4\n"
         "[KEY16]\nKey = 5\n"
         "[PRES0A]\nConst1 = 0x00000001\n"
         "[PRESA]\nConst1 = 0x00000002\n"
         "[PRES1F]\nConst1 = 0x00000003\n");
    ASSERT_EQ(Keys(), (std::vector<int32_t>{3, 4}));
    const KeyBinding& a = *PresetsKeysList[0];
    EXPECT_EQ(PresetIds(a), (std::vector<uint32_t>{0xA, 0x1F}));
    EXPECT_EQ(a.Presets[0]->Const[0], 2u);
    EXPECT_EQ(a.Presets[1]->Const[0], 3u);
}

// A missing section, a section without Key and a Key of -1 make no binding; 0x1B is the
// virtual-key code 27; presets whose sections are all missing leave a binding without presets.
TEST_F(KeyBindingSections, WhatMakesABinding) {
    Read("[General]\nPresetsKeysList = 1;2;3;4;5;6;\n"
         "[KEY2]\nType = 1\n"
         "[KEY3]\nKey = -1\nPresets = 1;\n"
         "[KEY4]\nKey = 0x1B\nPresets = 7;8;\n"
         "[KEY5]\nKey = 0x7\n"
         "[KEY6]\nKey = 507\nPresets = 1;\n"
         "[PRES1]\nUseByDef = true\n");
    ASSERT_EQ(Keys(), (std::vector<int32_t>{27, 7, 507}));
    EXPECT_TRUE(PresetsKeysList[0]->Presets.empty());
    EXPECT_TRUE(PresetsKeysList[1]->Presets.empty());
    EXPECT_EQ(PresetIds(*PresetsKeysList[2]), (std::vector<uint32_t>{1}));
}

// Type and Delay with their defaults, the state fields at their start, and each preset a
// record of the binding's own, read whole.
TEST_F(KeyBindingSections, FieldsAndPresetRecords) {
    Read("[General]\nPresetsKeysList = 1;2;\n"
         "[KEY1]\nKey = 0x70\nType = 2\nDelay = 500\nPresets = 5;\n"
         "[KEY2]\nKey = 0x71\nPresets = 5;\n"
         "[PRES5]\nConst2 = 0x3F800000\nConvergence = 0x40000000\nUseSepSettings = 1\n"
         "SaveSepSettings = true\nUseByDef = yes\n");
    ASSERT_EQ(PresetsKeysList.size(), 2u);
    const KeyBinding& hold = *PresetsKeysList[0];
    const KeyBinding& plain = *PresetsKeysList[1];
    EXPECT_EQ(hold.Type, 2);
    EXPECT_EQ(hold.Delay, 500);
    EXPECT_EQ(plain.Type, 0);
    EXPECT_EQ(plain.Delay, 0);
    for (const KeyBinding* binding : {&hold, &plain}) {
        EXPECT_FALSE(binding->Pressed);
        EXPECT_EQ(binding->CycleIndex, 0u);
        EXPECT_EQ(binding->PressTime, 0u);
    }
    ASSERT_EQ(hold.Presets.size(), 1u);
    ASSERT_EQ(plain.Presets.size(), 1u);
    EXPECT_NE(hold.Presets[0], plain.Presets[0]);
    const PresetRecord& preset = *hold.Presets[0];
    EXPECT_EQ(preset.Id, 5u);
    EXPECT_EQ(preset.Const[0], 0xFFFFFFFFu);
    EXPECT_EQ(preset.Const[1], 0x3F800000u);
    EXPECT_EQ(preset.Convergence, 0x40000000u);
    EXPECT_EQ(preset.Separation, 0xFFFFFFFFu);
    EXPECT_TRUE(preset.UseSepSettings);
    EXPECT_TRUE(preset.SaveSepSettings);
    EXPECT_TRUE(preset.UseByDef);
    EXPECT_EQ(preset.HoldConvergence, 0.0f);
    EXPECT_EQ(preset.HoldSeparation, 0.0f);
}

// The bindings are appended after any already in the list.
TEST_F(KeyBindingSections, AppendsToTheList) {
    Read("[General]\nPresetsKeysList = 1;\n[KEY1]\nKey = 1\n");
    SettingsReader second;
    Load(second, "[General]\nPresetsKeysList = 1;\n[KEY1]\nKey = 2\n");
    ReadKeyBindings(second);
    EXPECT_EQ(Keys(), (std::vector<int32_t>{1, 2}));
}

// Out of memory at any allocation of the read, what was made for the binding being read goes
// with it, the presets it had read too: once the listed bindings are freed, nothing is left.
TEST_F(KeyBindingSections, OutOfMemoryLeavesNothingBehind) {
    Load("[General]\nPresetsKeysList = 1;2;\n"
         "[KEY1]\nKey = 0x70\nPresets = 5;6;\n"
         "[KEY2]\nKey = 0x71\nPresets = 6;5;\n"
         "[PRES5]\nConst1 = 0x00000005\n"
         "[PRES6]\nConst1 = 0x00000006\n");
    for (long n = 0;; ++n) {
        SCOPED_TRACE(n);
        const long before = LiveAllocations;
        const bool reached = RunWithAllocationFailing(n, [&] {
            try {
                ReadKeyBindings(reader_);
            } catch (const std::bad_alloc&) {
            }
        });
        FreeKeyBindings();
        std::vector<KeyBinding*>().swap(PresetsKeysList);  // its capacity is no leak
        EXPECT_EQ(LiveAllocations, before);
        if (!reached) break;
    }
}
