/*
 * Reads preset, point and group sections into their records. A rule's groups must be parsed before
 * its points, because a point takes the group at its own position in the list. Numbered groups are
 * shared: GroupRecordList holds them, and rules and points only refer to them, while a point
 * contains its preset by value. A missing point or group section still yields a record, made of
 * fallback values.
 */
#include "settings/preset_sections.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "settings/section_names.h"
#include "settings/values.h"

namespace {
// Position decides the target: the key at index i fills Const[i], so Const1 goes to element 0.
const char* const PresetConstKeys[PresetConstCount] = {
    "Const1", "Const2", "Const3", "Const4", "Const5", "Const6", "Const7", "Const8",
};
const char* const PresetKeysWithoutEffect[] = {
    "Const1UseAdjustor", "Const2UseAdjustor", "Const3UseAdjustor", "Const4UseAdjustor",
    "Const5UseAdjustor", "Const6UseAdjustor", "Const7UseAdjustor", "Const8UseAdjustor",
};
const char* const PointKeysWithoutEffect[] = {"AddOffset", "AddPoint"};
const char* const GroupKeysWithoutEffect[] = {"DefVal1", "DefVal2"};

// Pairs a key with a member pointer, so one loop can fill the float fields of whichever group is
// passed.
struct GroupFloatKey {
    const char* key;
    float GroupRecord::*field;
};
const GroupFloatKey GroupFloatKeys[] = {
    {"Const1X", &GroupRecord::Const1X}, {"Const1Y", &GroupRecord::Const1Y},
    {"Const1Z", &GroupRecord::Const1Z}, {"Const1W", &GroupRecord::Const1W},
    {"Const2X", &GroupRecord::Const2X}, {"Const2Y", &GroupRecord::Const2Y},
    {"Const2Z", &GroupRecord::Const2Z}, {"Const2W", &GroupRecord::Const2W},
};

// Stores the bit pattern that the file gives, "not set" (0xFFFFFFFF) included. Copied as
// memory: a float passed by value through the x87 stack would lose signalling NaN patterns.
void StoreFloatBits(float& field, uint32_t bits) {
    static_assert(sizeof field == sizeof bits, "float fields hold 32 bits");
    std::memcpy(&field, &bits, sizeof bits);
}

// The group that an earlier GroupsList item with this id made; a group whose item held no
// number is never found.
GroupRecord* FindGroup(uint32_t id) {
    // HasId has to be tested as well: a group whose item held no number is stored with Id 0 and
    // would otherwise answer a search for 0.
    for (GroupRecord* group : GroupRecordList) {
        if (group->HasId && group->Id == id) return group;
    }
    return nullptr;
}
}  // namespace

void ReadPresetSection(const SettingsReader& reader, PresetRecord& preset, uint32_t id) {
    const std::string name = HexSectionName("PRES", id);
    const char* section = name.c_str();
    // Without this return the reads below would replace the caller's preset with fallback values.
    if (reader.GetSectionSize(section) == -1) return;
    preset.Id = id;
    for (int i = 0; i < PresetConstCount; ++i) {
        preset.Const[i] = ReadHex32(reader, section, PresetConstKeys[i]);
    }
    AcceptKeys(reader, section, PresetKeysWithoutEffect);
    preset.Convergence = ReadHex32(reader, section, "Convergence");
    preset.Separation = ReadHex32(reader, section, "Separation");
    preset.UseSepSettings = ReadBool(reader, section, "UseSepSettings", false);
    preset.SaveSepSettings = ReadBool(reader, section, "SaveSepSettings", false);
    preset.UseByDef = ReadBool(reader, section, "UseByDef", false);
}

int32_t ReadPresIndex(const SettingsReader& reader, const char* section, PresetRecord& preset) {
    int32_t index = ReadLong(reader, section, "PresIndex", -1);
    // The index is a number while the section name is hexadecimal, so 26 reads PRES1A. Only -1
    // means no preset; -2 would look for PRESFFFFFFFE.
    if (index != -1) ReadPresetSection(reader, preset, static_cast<uint32_t>(index));
    return index;
}

// The caller owns the point returned. rule.Groups and rule.GetVertex must be filled already, since
// both are used here.
PointRecord* ReadPointSection(uint32_t value, const SettingsReader& reader, VBRule& rule,
                              size_t ordinal) {
    auto point = std::make_unique<PointRecord>();
    point->Value = value;
    // With two groups, ordinals 0 and 1 take them and ordinal 2 gets DefaultGroup. The address is
    // stored, so points share the group and do not copy it.
    point->Group = ordinal < rule.Groups.size() ? rule.Groups[ordinal] : &DefaultGroup;
    const std::string name = HexSectionName8("PT", value);
    const char* section = name.c_str();
    point->PresIndex = ReadPresIndex(reader, section, point->Preset);
    AcceptKeys(reader, section, PointKeysWithoutEffect);
    point->GetVertex = ReadBool(reader, section, "GetVertex", rule.GetVertex);
    return point.release();
}

void ParsePointsList(VBRule& rule, const SettingsReader& reader, const char* text) {
    // Every item counts, also one that repeats a value or holds no number, so that the k-th
    // item always pairs with the k-th entry of the rule's groups.
    size_t ordinal = 0;
    ForEachListItem(text, [&](const char* item) {
        uint32_t value;
        if (HexStringToUInt(item, &value)) {
            // Finds the first point whose Value is not below value: either the duplicate or the
            // place that keeps the list ascending.
            auto at = std::lower_bound(
                rule.Points.begin(), rule.Points.end(), value,
                [](const PointRecord* point, uint32_t v) { return point->Value < v; });
            // The first of equal values stays, with the group of its own position: of the items
            // 10, 20, 10 the third adds nothing, yet the ordinal still moves on to 3.
            if (at == rule.Points.end() || (*at)->Value != value) {
                // The iterator stays valid across this call because reading the section does not
                // change rule.Points.
                std::unique_ptr<PointRecord> point(ReadPointSection(value, reader, rule, ordinal));
                rule.Points.insert(at, point.get());
                point.release();
            }
        }
        ++ordinal;
    });
}

void ParseGroupsList(const SettingsReader& reader, std::vector<GroupRecord*>& groups,
                     const char* text) {
    ForEachListItem(text, [&](const char* item) {
        uint32_t id = 0;
        const bool hasId = HexStringToUInt(item, &id);
        // An item without a number is not searched for, so each such item makes a group of its
        // own.
        GroupRecord* group = hasId ? FindGroup(id) : nullptr;
        if (!group) {
            auto made = std::make_unique<GroupRecord>();
            made->Id = id;
            made->HasId = hasId;
            // Named by the item as written: the items 1 and 01 find one group, read from the
            // section of whichever came first.
            const std::string section = std::string("GP") + item;
            ReadGroupSection(reader, *made, section.c_str());
            GroupRecordList.push_back(made.get());
            group = made.release();
        }
        // Done for every item, also when the group existed already, so that positions here match
        // the ordinals in ParsePointsList.
        groups.push_back(group);
    });
}

// Sets neither Id nor HasId; those are the caller's to fill. With the section absent, both
// registers become -1.
void ReadGroupSection(const SettingsReader& reader, GroupRecord& group, const char* section) {
    AcceptKeys(reader, section, GroupKeysWithoutEffect);
    group.Const1Reg = ReadLong(reader, section, "Const1Reg", -1);
    group.Const2Reg = ReadLong(reader, section, "Const2Reg", -1);
    for (const GroupFloatKey& k : GroupFloatKeys) {
        StoreFloatBits(group.*k.field, ReadHex32(reader, section, k.key));
    }
}

void ReadDefaultGroup(const SettingsReader& reader) {
    DefaultGroup.Id = 0xFF;
    ReadGroupSection(reader, DefaultGroup, "GPDEF");
}
