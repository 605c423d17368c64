#include "records/override_records.h"

#include <algorithm>
#include <cstring>

TemplateList VertexShaderTemplates;
TemplateList PixelShaderTemplates;
std::vector<ShaderOverrideRecord*> VertexShaderRecords;
std::vector<ShaderOverrideRecord*> PixelShaderRecords;
ShaderOverrideRecord* AutoVSTemplate = nullptr;
ShaderOverrideRecord* AutoPSTemplate = nullptr;
ShaderOverrideRecord* DAutoPSTemplate = nullptr;

ShaderOverrideRecord::ShaderOverrideRecord(const char* path, int32_t sampler, int32_t viewSizeConst,
                                           uint32_t crc, const char* id, bool useAsm)
    : DefSampler(sampler), DefViewSizeConst(viewSizeConst), Crc(crc), UseAsm(useAsm) {
    // The path is copied, so the caller's buffer may go away; with NULL no buffer is allocated.
    if (path) {
        size_t length = std::strlen(path);
        Path = new char[length + 1];
        std::memcpy(Path, path, length + 1);
    }
    if (id) {
        // An id longer than OverrideIdSize is cut there, so Id needs one more byte for the
        // terminator.
        size_t length = strnlen(id, OverrideIdSize);
        std::memcpy(Id, id, length);
        Id[length] = '\0';
    }
}

ShaderOverrideRecord::~ShaderOverrideRecord() {
    // A record whose replacement the device refused holds the game's shader without a reference.
    if (ReplacementShader && ReplacementShader != GameShader) ReplacementShader->Release();
    // Gives back the reference the record holds on the paired shader.
    if (PairedVertexShader) PairedVertexShader->Release();
    DeleteRules(VBRules);
    for (DefinedTexture* texture : DefinedTextures) delete texture;  // with its rules and points
    DefinedTextures.clear();
    delete[] Path;
}

// Overwrites the plain fields but appends groups and points: a dest with 2 groups and a source
// with 3 end up with 5. Points are copied as new records, so each rule can delete its own.
void CopyVBRule(VBRule& dest, const VBRule& source) {
    dest.Offset = source.Offset;
    dest.StartResW = source.StartResW;
    dest.StartResH = source.StartResH;
    dest.EndResW = source.EndResW;
    dest.EndResH = source.EndResH;
    dest.CompareType = source.CompareType;
    dest.GetVertex = source.GetVertex;
    dest.IsDisabledList = source.IsDisabledList;
    dest.Groups.insert(dest.Groups.end(), source.Groups.begin(), source.Groups.end());
    // With the room reserved, the push_back below cannot fail and lose a new point.
    dest.Points.reserve(dest.Points.size() + source.Points.size());
    for (const PointRecord* from : source.Points) {
        auto* point = new PointRecord();
        point->Group = from->Group;
        point->Value = from->Value;
        point->GetVertex = from->GetVertex;
        point->PresIndex = from->PresIndex;
        // PresIndex -1 means the point has no preset values to copy.
        if (from->PresIndex != -1) CopyPresetValues(point->Preset, from->Preset);
        dest.Points.push_back(point);
    }
}

// Keeps the list ascending and free of duplicates. With shaders at 0x10 and 0x30 listed, 0x20 goes
// in before 0x30, while a second 0x30 returns false and the record stays with the caller.
bool InsertLiveRecord(std::vector<ShaderOverrideRecord*>& list, ShaderOverrideRecord* record) {
    auto key = reinterpret_cast<uintptr_t>(record->GameShader);
    auto it = list.begin();
    for (; it != list.end(); ++it) {
        auto listed = reinterpret_cast<uintptr_t>((*it)->GameShader);
        if (listed == key) return false;
        if (listed > key) break;
    }
    list.insert(it, record);
    return true;
}

bool RemoveLiveRecord(std::vector<ShaderOverrideRecord*>& list, const ShaderOverrideRecord* record) {
    auto it = std::find(list.begin(), list.end(), record);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

void ClearLiveRecords(std::vector<ShaderOverrideRecord*>& list) { list.clear(); }

namespace {
// Room for one more element, so that the insertion that follows cannot fail.
template <class T>
void MakeRoom(std::vector<T>& list) {
    // Grows ahead of need: a capacity of 0 becomes at least 8, and a full 8 at least 24.
    if (list.size() == list.capacity()) list.reserve(list.size() * 2 + 8);
}
}  // namespace

void TemplateList::push_back(ShaderOverrideRecord* record) {
    // Both lists get room before either changes, so a failed allocation cannot leave them out of
    // step.
    MakeRoom(records_);
    MakeRoom(byCrc_);
    // The position is the size before the append, so the first record gets 0.
    const uint64_t key = Key(record->Crc, records_.size());
    // The largest position of its Crc: after every key of that Crc.
    byCrc_.insert(std::upper_bound(byCrc_.begin(), byCrc_.end(), key), key);
    records_.push_back(record);
}

// Forgets the records without deleting them; DestroyTemplates is the one that deletes.
void TemplateList::clear() noexcept {
    records_.clear();
    byCrc_.clear();
}

void DestroyTemplates(TemplateList& list) {
    for (ShaderOverrideRecord* record : list) delete record;
    list.clear();
}
