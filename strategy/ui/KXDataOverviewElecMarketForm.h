// The overview grid of the markets: one row per market with its kind, resource, price
// series, CO2 factors and import/export limits, editable in place, and the ribbon
// buttons that add a fixed-tariff, day-ahead or resource market for a resource the user
// picks. Formula cells show the local decimal mark and are stored with a tab, as the
// market editor stores them.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"
#include "strategy/ui/MarketBaseForm.h"

namespace kx {

class TEnergyTypeSelectionModule;
class TPriorityPeriods;

class TKXDataOverviewElecMarketForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewElecMarketForm(QWidget* parent = nullptr);
    ~TKXDataOverviewElecMarketForm() override;

    int colType = -1, colEnergyType = -1, colSettlementPrices = -1, colPlanningPrices = -1, colCO2Import = -1,
        colCO2Export = -1, colCO2Unit = -1, colCO2PerUnit = -1, colMaxImport = -1, colMaxImportUnit = -1,
        colMaxExport = -1, colMaxExportUnit = -1;

    // An add button: asks for a resource that may carry a market and adds a market of
    // the command's kind for it below the markets' node.
    void AddMarketButtonClick(TAddMarketCommand Command);
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }
    // The focused row's resource list and unit lists (also run on a focus change).
    void FocusedNodeChanged();

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;

private:
    static TPriorityPeriods* MarketOf(const TKXOverviewRow* Row);
    // The resource the row's cell names (it may have been changed and not applied yet).
    uint32_t RowFuelId(const TKXOverviewRow* Row) const;
    void SetChanged(TKXOverviewRow* Row, int Col, const QVariant& V);
    void CellEdited(TKXOverviewRow* Row, int Col);
    // A row's resource changed: units the new resource lacks become its own.
    void EnergyTypeChanged(TKXOverviewRow* Row);
    void DblClick();
    const TKXEditorProps* SeriesEditor(TKXOverviewRow* Row) const;
    const TKXEditorProps* CO2Editor(TKXOverviewRow* Row, const TKXEditorProps* Props) const;
    const TKXEditorProps* LimitEditor(TKXOverviewRow* Row, const TKXEditorProps* Props) const;

    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;

    TKXEditorProps erResourceCombo{TKXEditorKind::Combo};
    TKXEditorProps erSeriesCombo{TKXEditorKind::Combo};
    TKXEditorProps erMassUnitCombo{TKXEditorKind::Combo, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erBlankRight{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    // Filled for the row asked about (each resource has its own units).
    mutable TKXEditorProps erEnergyUnitCombo{TKXEditorKind::Combo};
    mutable TKXEditorProps erPowerUnitCombo{TKXEditorKind::Combo};
};

// The grid's text of a market kind: "Fixed tariff", "Day ahead", "Resource market" or empty.
QString MarketTypeText(TMarketType Kind);

}  // namespace kx
