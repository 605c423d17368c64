#pragma once
#include <cstdint>
#include <vector>

#include "records/preset_record.h"

// The records of the per-draw texture and vertex rules, built once by the settings load.

// Constants given to the vertex shader when a point of the group matches. Shared by every
// point that names the group; owned by GroupRecordList.
struct GroupRecord {
    uint32_t Id = 0;
    bool HasId = false;  // false for a group whose list item held no number: no item finds it
    int32_t Const1Reg = 0, Const2Reg = 0;
    float Const1X = 0, Const1Y = 0, Const1Z = 0, Const1W = 0;
    float Const2X = 0, Const2Y = 0, Const2Z = 0, Const2W = 0;
};

// One value of the element that a vertex rule compares.
struct PointRecord {
    GroupRecord* Group = nullptr;  // not owned
    uint32_t Value = 0;
    bool GetVertex = false;
    PresetRecord Preset;
    int32_t PresIndex = 0;
};

// A rule on one element of the first vertex of a draw; owns its points.
struct VBRule {
    int32_t Offset = 0;
    int32_t StartResW = 0, StartResH = 0;
    int32_t EndResW = 0, EndResH = 0;
    int32_t CompareType = 0;
    bool GetVertex = false;
    bool IsDisabledList = false;
    std::vector<PointRecord*> Points;  // ascending by Value, no duplicates
    std::vector<GroupRecord*> Groups;  // only while the points are read

    VBRule() = default;
    VBRule(const VBRule&) = delete;  // copies are deep and explicit
    VBRule& operator=(const VBRule&) = delete;
    ~VBRule();
};

// A texture recognised by the CRC-32 of its level-0 contents; owns its vertex rules.
struct DefinedTexture {
    uint32_t Crc = 0;
    int32_t Index = -1;
    bool IsDisabledList = false;
    bool GetVertex = false;
    PresetRecord Preset;
    int32_t PresIndex = -1;
    std::vector<VBRule*> VBRules;

    DefinedTexture() = default;
    DefinedTexture(const DefinedTexture&) = delete;
    DefinedTexture& operator=(const DefinedTexture&) = delete;
    ~DefinedTexture();
};

// Deletes every rule of the list (each with its points, never a group) and empties it.
void DeleteRules(std::vector<VBRule*>& rules);

// Owner of every group read from a group's section, each once.
extern std::vector<GroupRecord*> GroupRecordList;
// The group of every point beyond its rule's groups (section GPDEF).
extern GroupRecord DefaultGroup;

// Deletes every group of GroupRecordList and empties it.
void FreeGroupRecords();
