/*
 * Turns the settings file into rules for depth-stencil surfaces, surface creation and render
 * target creation. Loading first collects rule names from the general section, then fills each
 * rule from a section of its own, using tables that pair keys with fields. The three lists are
 * shared globals rebuilt in place, so rules from an earlier load do not survive.
 */
#include "settings/surface_rule_sections.h"

#include <new>
#include <string>

#include "settings/general.h"
#include "settings/values.h"

namespace {
struct RuleList {
    // A reference, so clearing or filling through a const RuleList still changes the global list.
    std::vector<SurfaceModeRule>& rules;
    const char* prefix;
    const char* nameKey;
    const char* resetNameKey;
};

struct LongField {
    const char* key;
    int32_t SurfaceModeRule::*field;
    int32_t def;
};
// The default also replaces malformed text: "12a" for Width gives -1, not 12.
const LongField LongFields[] = {
    {"DefMode", &SurfaceModeRule::DefMode, 0},
    {"Width", &SurfaceModeRule::Width, -1},
    {"Height", &SurfaceModeRule::Height, -1},
    {"Usage", &SurfaceModeRule::Usage, -1},
    {"Format", &SurfaceModeRule::Format, -1},
    {"Pool", &SurfaceModeRule::Pool, -1},
    {"ResStartWidth", &SurfaceModeRule::ResStartWidth, -1},
    {"ResStartHeight", &SurfaceModeRule::ResStartHeight, -1},
    {"ResEndWidth", &SurfaceModeRule::ResEndWidth, -1},
    {"ResEndHeight", &SurfaceModeRule::ResEndHeight, -1},
    {"ForceWidth", &SurfaceModeRule::ForceWidth, 0},
    {"ForceHeight", &SurfaceModeRule::ForceHeight, 0},
};

struct BoolField {
    const char* key;
    bool SurfaceModeRule::*field;
};
const BoolField BoolFields[] = {
    {"UseBackBufRes", &SurfaceModeRule::UseBackBufRes},
    {"ExceptSquare", &SurfaceModeRule::ExceptSquare},
    {"IsDisabled", &SurfaceModeRule::IsDisabled},
};

// Keys of older versions, still accepted in a rule's section; they change nothing.
const char* const RuleKeysWithoutEffect[] = {"Levels", "Index"};
}  // namespace

// Only items closed by ';' and at most 8 characters long become rules: "1;;2" gives the names "1"
// and "", and the 2 is dropped.
void ParseSurfaceRuleNames(std::vector<SurfaceModeRule>& list, const char* text) {
    ForEachListItem(text, [&list](const char* item) {
        try {
            SurfaceModeRule rule;
            rule.Name = item;
            list.push_back(std::move(rule));
        } catch (const std::bad_alloc&) {
            // this rule is lost; the rest of the list is still read
        }
    });
}

void ReadSurfaceModeRule(const char* prefix, const SettingsReader& reader, SurfaceModeRule& rule) {
    // Prefix "DS" and name "1" read section "DS1"; an empty name reads the section "DS" itself.
    const std::string name = std::string(prefix) + rule.Name;
    const char* section = name.c_str();
    for (const LongField& f : LongFields) rule.*f.field = ReadLong(reader, section, f.key, f.def);
    for (const BoolField& f : BoolFields) rule.*f.field = ReadBool(reader, section, f.key, false);
    AcceptKeys(reader, section, RuleKeysWithoutEffect);
    // ParseHexIdList adds to what the list holds, so ids from an earlier read must go first.
    rule.IndexList.clear();
    ParseHexIdList(ReadText(reader, section, "IndexList"), rule.IndexList);
}

void LoadSurfaceModeRules(const SettingsReader& reader, bool atReset) {
    // In the order their names and sections are read.
    const RuleList lists[] = {
        {DepthStencilSurfaceModeList, "DS", "DepthStencilSurfaceModeList", "DepthStencilSurfaceModeListReset"},
        {SurfaceCreationModeList, "SF", "SurfaceCreationModeList", "SurfaceCreationModeListReset"},
        {RtCreationModeList, "RT", "RtCreationModeList", "RtCreationModeListReset"},
    };
    // Must come before any parsing, as the emptiness test below would take old rules for a reset
    // list.
    for (const RuleList& list : lists) list.rules.clear();
    if (atReset) {
        for (const RuleList& list : lists) {
            ParseSurfaceRuleNames(list.rules, ReadText(reader, GeneralSection, list.resetNameKey));
        }
    }
    for (const RuleList& list : lists) {
        // Decided for each kind separately. At a reset, "1;" in the reset key gives one rule and
        // the normal key is not read, while "1" without ';' gives none and falls back to it.
        if (list.rules.empty()) ParseSurfaceRuleNames(list.rules, ReadText(reader, GeneralSection, list.nameKey));
    }
    for (const RuleList& list : lists) {
        for (SurfaceModeRule& rule : list.rules) ReadSurfaceModeRule(list.prefix, reader, rule);
    }
}
