// Keeps data-tree nodes that are taken out of use, per alternative, so that they can be
// brought back: when an energy carrier leaves use, its transmissions move out of the
// tree into the manager, and back when the carrier returns. The main window copies an
// alternative's kept nodes when it copies the alternative and drops them when it
// deletes one. The kept nodes live in memory only (not in the project file).
#pragma once

#include <QtCore/QHash>
#include <functional>
#include <memory>

namespace kx {

class TKVMain;
class TKVSubData;
class TKVSubDataColl;

// Selects a node; Main is the alternative the operation was started in.
using TEvaluationFunction = std::function<bool(TKVSubData* Node, TKVMain* Main)>;

class TDisabledDataManager {
public:
    TDisabledDataManager();
    ~TDisabledDataManager();
    TDisabledDataManager(const TDisabledDataManager&) = delete;
    TDisabledDataManager& operator=(const TDisabledDataManager&) = delete;

    // Moves the selected children of Parent (last to first) into Main's collection; in
    // the reference alternative also in every other alternative, which are made current
    // in turn (the first alternative is current afterwards).
    void DisableData(TKVMain& Main, TKVSubData& Parent, const TEvaluationFunction& Eval);
    // Moves the selected kept nodes (last to first) back under Parent, likewise.
    void EnableData(TKVMain& Main, TKVSubData& Parent, const TEvaluationFunction& Eval);
    void RemoveData(TKVMain&, const TEvaluationFunction&) {}
    // ToMain's kept nodes become a deep copy of FromMain's.
    void CopyDisabledData(TKVMain& FromMain, TKVMain& ToMain);
    void DeleteAlternative(TKVMain& Main);
    // The kept nodes of an alternative (created empty on first use).
    TKVSubDataColl& DisabledData(TKVMain& Main);
    bool HasDisabledData(TKVMain& Main) const { return FDisabledData.contains(&Main); }

private:
    QHash<TKVMain*, std::shared_ptr<TKVSubDataColl>> FDisabledData;

    void DisableChildren(TKVMain& Alt, TKVSubData& Parent, TKVMain& Main, const TEvaluationFunction& Eval);
    void EnableNodes(TKVMain& Alt, TKVSubData& Parent, TKVMain& Main, const TEvaluationFunction& Eval);
};

// The process-wide manager (created by RegisterSitesUnits, freed by FinalizeSitesUnits;
// a stand-in is made on first use when no unit registered it).
TDisabledDataManager& DisabledDataManager();
void CreateDisabledDataManager();
void FreeDisabledDataManager();

}  // namespace kx
