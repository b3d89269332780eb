/*
 * Links the data forms to the graph windows through hooks, so that a form can open or close such
 * windows by calling a function it finds in the hook table. RegisterResultsUi fills that table and
 * registers the report windows; ReleaseNode does the recursive work behind one hook.
 */
#include "results/ui/ResultsUi.h"

#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "results/ui/DurationCurveForm.h"
#include "results/ui/NetModelGraphicFrm.h"
#include "results/ui/TimeSeriesResult.h"

namespace kx {

namespace {

// Closes the graph windows of the node's own item first and then descends through its sub-data, so
// one call covers the whole subtree. A null node, or one without base data, is accepted.
void ReleaseNode(const TKVSubData* Node)
{
    if (!Node) return;
    if (Node->BaseData()) CloseEnergyUnitsTimeSeriesFormsOf(Node->BaseData());
    const TKVSubDataColl& kids = Node->SubData();
    for (int32_t i = 0; i < kids.Count(); ++i) ReleaseNode(&kids.Items(i));
}

}  // namespace

void RegisterResultsUi()
{
    TBaseFormHooks& hooks = BaseFormHooks();
    hooks.ShowTimeSeriesGraph = [](TPersistent* Item, std::unique_ptr<TNamedList> List, TDateTime StartTime,
                                   TDateTime EndTime, TChartType ChartType, bool IsInputTS) {
        if (List)
            ShowEnergyUnitsTimeSeriesForm(std::move(List), StartTime, EndTime, ChartType, IsInputTS);
        else
            ShowEnergyUnitsTimeSeriesForm(Item, StartTime, EndTime, ChartType, IsInputTS);
    };
    hooks.ReleaseNodeGraphs = [](TKVSubData* Node) { ReleaseNode(Node); };
    hooks.ReleaseItemGraphs = [](const TPersistent* Item) { CloseEnergyUnitsTimeSeriesFormsOf(Item); };
    // The report "Production, graphic".
    RegisterTimeSeriesResultForm();
    // The report "Transmission, graphic".
    RegisterNetModelGraphicForm();
    // The report "Duration Curves".
    RegisterDurationCurveForm();
}

}  // namespace kx
