// The report window "Production, carpets" (report id 150): after a calculation it lists,
// for a chosen site and calculation year, the energy conversion units with the energy
// types they consume and produce, the energy that could not be balanced, and the
// demands; a cell opens the time-series investigator for the series behind it. This is
// the window's content without widgets; the windows layer shows it
// (InvestigatorSelectorWindow) and opens the investigator for a request.
#pragma once

#include "document/KVBaseReportForm.h"
#include "formula/KVCTimeValue.h"

#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace kx {

class TKVBaseData;

// What the investigator is opened with for a cell.
struct TInvestigateRequest {
    TKVBaseData* Item = nullptr;
    TTimeValueAr Values;
    QString Unit, Title, SubTitle, Year;
};

class TTimeseriesInvestigatorSelectorform : public TKVBaseReportForm {
public:
    TTimeseriesInvestigatorSelectorform();
    ~TTimeseriesInvestigatorSelectorform() override;
    QString ClassName() const override { return QStringLiteral("TTimeseriesInvestigatorSelectorform"); }
    // True while no unit has power series yet.
    bool NeedCalculationUncond() override;
    bool IsFullscreenReport() override { return true; }
    void GetData(bool FromNode, bool DoPrintNow) override;

    // The site box: "Combined" and every site's name when the project has more than one
    // site (else hidden); the year box: one text per calculation year.
    QStringList SiteTexts;
    std::vector<uint32_t> SiteIds;
    bool SiteBoxShown = false;
    QStringList YearTexts;
    int32_t SelSiteNdx = -1;
    int32_t SelYearNdx = 0;
    // Box indexes (the site box's first entry is "Combined"); both rebuild the grids.
    void SelectSite(int32_t BoxIndex);
    void SelectYear(int32_t BoxIndex);

    struct TColumn {
        QString Caption, Name, AltCaption;
        uint32_t FuelId = 0;
        QString FuelName;
        bool Production = false;
    };
    struct TCell {
        TTimeValue* Series = nullptr;
        TKVBaseData* Item = nullptr;
    };
    // The production grid: column 0 holds the row labels.
    std::vector<TColumn> Columns;
    std::vector<std::vector<QString>> Rows;
    // Keyed by (column, row): no two cells share a key, however many rows there are.
    std::map<std::pair<int32_t, int32_t>, TCell> Cells;
    QString Text(int32_t Column, int32_t Row) const;

    struct TDemandRow {
        QString Text, Unit;
        int32_t ListNdx = -1;
    };
    std::vector<TDemandRow> DemandRows;
    // The demand series shown, in order of appearance; only GetData empties it.
    std::vector<TTimeValue*> list;

    void BuildProductionGrid();
    void BuildDemandGrid();
    // The investigator's request for a clicked cell; false when the cell holds nothing.
    bool ProductionCellRequest(int32_t Column, int32_t Row, TInvestigateRequest& Request) const;
    bool DemandCellRequest(int32_t Row, TInvestigateRequest& Request) const;
};

// Shows the window of the report (filled by the windows layer; empty: nothing shown).
std::function<void(TTimeseriesInvestigatorSelectorform& Report)>& InvestigatorSelectorWindow();
// Told when a report goes (its window must not show it any longer).
std::function<void(const TTimeseriesInvestigatorSelectorform* Report)>& InvestigatorSelectorGone();

}  // namespace kx
