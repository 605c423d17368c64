/*
 * Tears the rule tree down from the top: a texture deletes its rules and a rule its points, while
 * shared groups go separately.
 */
#include "records/rule_records.h"

std::vector<GroupRecord*> GroupRecordList;
GroupRecord DefaultGroup = [] {
    GroupRecord group;
    group.Id = 0xFF;
    return group;
}();

VBRule::~VBRule() {
    for (PointRecord* point : Points) delete point;  // their groups belong to GroupRecordList
}

DefinedTexture::~DefinedTexture() { DeleteRules(VBRules); }

void DeleteRules(std::vector<VBRule*>& rules) {
    for (VBRule* rule : rules) delete rule;
    rules.clear();
}

// Points keep their Group pointers, so none may be followed after this.
void FreeGroupRecords() {
    for (GroupRecord* group : GroupRecordList) delete group;
    GroupRecordList.clear();
}
