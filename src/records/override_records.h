#pragma once
#include <d3d9.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "records/preset_record.h"
#include "records/rule_records.h"

// The two kinds of shader the override engine replaces.
enum class ShaderKind { Vertex, Pixel };

constexpr int OverrideIdSize = 8;  // characters of an override file's name that name it

// Everything known about one replaced shader. Templates (one per override file, and the three
// built-in ones) carry the settings of their section; live records are copies made for each
// created shader that received a replacement, and also hold the game's shader and its
// replacement. Registers and stages of -1 mean none.
struct ShaderOverrideRecord {
    char* Path = nullptr;                  // own copy, or none (replacements made from script text)
    // Live records: the game's shader and its replacement, the list key being the game's. The
    // game holds the one its wrapper wraps, the record the other: the replacement's creation
    // reference, or with OverrideMethod 0 the game's shader's (the wrapper's last release lets
    // it go). Without a replacement ReplacementShader is the game's shader, without a reference.
    IUnknown* GameShader = nullptr;
    IUnknown* ReplacementShader = nullptr;
    IDirect3DVertexShader9* PairedVertexShader = nullptr;  // live pixel records, one reference
    int32_t DefSampler = -1;
    int32_t DefViewSizeConst = -1;
    int32_t PresetConst1 = -1, PresetConst2 = -1;
    char Id[OverrideIdSize + 1] = "";
    uint32_t Crc = 0;
    bool UseAsm = true;
    bool UseMatrix = false, InverseMatrix = false, DoubleInverseMatrix = false;
    int32_t MatchCount = 0;
    bool CheckTexCRC = false;
    int32_t TexCounterReg = -1;
    int32_t GetMatrixFromReg = -1, MatrixReg = -1;
    int32_t GetMatrixFromReg1 = 0, GetMatrixTexFromReg = 0, MatrixTexReg = 0, MatrixReg1 = 0;
    bool UseMatrix1 = false, InverseMatrix1 = false, DoubleInverseMatrix1 = false;
    bool UseDefinedOnly = true;
    int32_t ValForDefined = 0, ValNotDefined = 1;
    int32_t DefStage = 0;
    int32_t GetSampler1FromReg = 0, Sampler1RTType = 0, S1TexW = 0, S1TexH = 0;
    int32_t Sampler2RTType = 0, S2TexW = 0, S2TexH = 0;
    int32_t GetSampler2FromReg = 0, GetSampler3FromReg = 0;
    int32_t SetSampler1ToReg = 0, SetSampler2ToReg = 0, SetSampler3ToReg = 0;
    int32_t FirstVertexPosReg = 0, FirstTexVertexPosReg = 0, MousePosReg = 0;
    int32_t GetConst1FromReg = 0, GetConst2FromReg = 0, GetConst3FromReg = 0;
    int32_t SetConst1ToReg = 0, SetConst2ToReg = 0, SetConst3ToReg = 0;
    bool ResetConst1AfterSet = false, ResetConst2AfterSet = false, ResetConst3AfterSet = false;
    int32_t DepthWRT = 0, DepthWReg = 0;
    bool GetVertex = false;
    PresetRecord Preset;
    int32_t PresIndex = 0;
    DefinedTexture* LastDefinedTexture = nullptr;  // live records: matched last; not owned
    std::vector<VBRule*> VBRules;                  // owned
    std::vector<DefinedTexture*> DefinedTextures;  // owned, ascending by Crc

    // path (or NULL) is copied; id is copied up to OverrideIdSize characters. Touches no object.
    ShaderOverrideRecord(const char* path, int32_t sampler, int32_t viewSizeConst, uint32_t crc,
                         const char* id, bool useAsm);
    ~ShaderOverrideRecord();
    ShaderOverrideRecord(const ShaderOverrideRecord&) = delete;
    ShaderOverrideRecord& operator=(const ShaderOverrideRecord&) = delete;
};

// Fills dest, a new and empty rule, from source: its scalar fields, the group references
// (shared) and a new copy of every point (sharing its group).
void CopyVBRule(VBRule& dest, const VBRule& source);

// Templates in the order of the folder scan, with their CRCs kept sorted beside them: a created
// shader's search for its identity reads a few words of one array in place of every template
// record (hundreds of scattered records cost more than the shader's creation). A template's Crc
// must not change while it is listed.
class TemplateList {
public:
    using const_iterator = std::vector<ShaderOverrideRecord*>::const_iterator;

    // Lists record last. Out of memory it throws std::bad_alloc and lists nothing.
    void push_back(ShaderOverrideRecord* record);
    void clear() noexcept;
    size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    ShaderOverrideRecord* operator[](size_t index) const { return records_[index]; }
    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }

    // Calls visit with each template whose Crc is crc, in list order, until visit returns true;
    // true when one did.
    template <class Visit>
    bool ForEachMatching(uint32_t crc, Visit visit) const;

private:
    static uint64_t Key(uint32_t crc, size_t position) { return (uint64_t{crc} << 32) | position; }

    std::vector<ShaderOverrideRecord*> records_;
    std::vector<uint64_t> byCrc_;  // Crc above, position below, ascending
};

template <class Visit>
bool TemplateList::ForEachMatching(uint32_t crc, Visit visit) const {
    auto it = std::lower_bound(byCrc_.begin(), byCrc_.end(), Key(crc, 0));
    for (; it != byCrc_.end() && (*it >> 32) == crc; ++it) {
        if (visit(records_[static_cast<size_t>(*it & 0xFFFFFFFFu)])) return true;
    }
    return false;
}

// Templates; destroyed and refilled by the settings load.
extern TemplateList VertexShaderTemplates;
extern TemplateList PixelShaderTemplates;
// Live records, ascending by GameShader (unsigned addresses), no two with the same one.
extern std::vector<ShaderOverrideRecord*> VertexShaderRecords;
extern std::vector<ShaderOverrideRecord*> PixelShaderRecords;
// The built-in templates of replacements made from script text (made by the settings load).
extern ShaderOverrideRecord* AutoVSTemplate;
extern ShaderOverrideRecord* AutoPSTemplate;
extern ShaderOverrideRecord* DAutoPSTemplate;

// Lists the record before the first one whose GameShader is greater. False, listing nothing,
// when a record with the same GameShader comes first.
bool InsertLiveRecord(std::vector<ShaderOverrideRecord*>& list, ShaderOverrideRecord* record);

// Takes this very record out of the list, the others keeping their order; false, changing
// nothing, when it is not listed (a Reset dropped it, or a newer record took its place). A
// search by GameShader could meet another record: the runtime gives a freed shader's address out
// again.
bool RemoveLiveRecord(std::vector<ShaderOverrideRecord*>& list, const ShaderOverrideRecord* record);

// Empties a live list without destroying its records (their wrappers own them).
void ClearLiveRecords(std::vector<ShaderOverrideRecord*>& list);

// Destroys every template of the list and empties it.
void DestroyTemplates(TemplateList& list);
