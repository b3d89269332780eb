// The differences between the alternatives of the project: every data item that some
// alternative adds, changes or deletes against the reference (alternative 0), one row an
// item with one state per alternative. The walk makes each alternative current in turn
// (the economy objects read the current one) and restores the alternative that was
// current when it ends, also when an exception passes. Main thread only.
//
// The walk writes the items' run-time flags AddedInAlternative and
// RefHasDeletedInAlternative (kept on the items afterwards) and reads the stored
// ModifiedInAlternative, which editing an item in an alternative other than the
// reference sets.
#pragma once

#include "economy/EcoDataCalc.h"

#include <QtCore/QString>

#include <cstdint>
#include <vector>

namespace kx {

class TKVBaseData;
class TKVMain;

// The state of one item in one alternative.
enum TChangedModifiesType : uint8_t {
    cmtNotFound,  // the alternative does not hold the item
    cmtAdded,
    cmtModified,
    cmtUnchangedModified,  // the alternative holds the item unchanged
    cmtDeleted,
};

// One row: the item's category ("Root") and name, its state in each alternative (indexed
// like the project's list of alternatives) and its unique id.
struct TChangedModifiedRec {
    QString Path;
    QString Name;
    std::vector<TChangedModifiesType> CMList;
    uint32_t UID = 0;
};
using TChangedModifiedList = std::vector<TChangedModifiedRec>;

// The text a state shows in its alternative's column: "Added", "Changed", "Deleted", or
// empty.
QString ChangedModifiedText(TChangedModifiesType State);

// The rows of the open project, categories in ascending base id; within a category the
// items in the order first met (the reference's first, then each further alternative's
// new ones).
class TChangedModifiedBuilder {
public:
    TChangedModifiedList Generate();

private:
    // The items of one category: the group at Index below the root of BaseID (200, 800),
    // or the root itself (Index -1).
    void CompareCategory(int32_t BaseID, int32_t Index);
    void ComparePaymentTree(TEcoMergeType Kind);
    void CompareEconomyItemInAlternatives(uint32_t UID);
    TKVBaseData* CategoryNode(TKVMain& Alt, int32_t BaseID, int32_t Index) const;

    TChangedModifiedList FRows;
    TChangedModifiedRec FRec;        // the row under construction
    std::vector<uint32_t> FUidList;  // the ids to examine, in order of first addition
};

inline TChangedModifiedList GenerateChangedModifiedList()
{
    return TChangedModifiedBuilder().Generate();
}

}  // namespace kx
