// The overview grid of the demands: one row per demand with its resource, symbol, site,
// way of giving (fixed, calculated, series, function), annual amount and unit, weather
// dependency, profile, development index, restricted connection period and the
// minimum, maximum and mean of its calculated series. The resource's unit lists follow
// the focused row; a resource whose units lack the row's unit replaces it.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TDemandData;
class TEnergyTypeSelectionModule;

class TKXDataOverviewDemandsForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewDemandsForm(QWidget* parent = nullptr);
    ~TKXDataOverviewDemandsForm() override;

    int colType = -1, colSymbol = -1, colSite = -1, colFixedOrCalc = -1, colAnnualDemand = -1,
        colAnnualDemandUnit = -1, colDependsOnExt = -1, colDependentFrac = -1, colDemandRestrictedFrom = -1,
        colDemandRestrictedTo = -1, colUserdefined = -1, colRefTemp = -1, colRefTempUnit = -1,
        colSymbolAmbient = -1, colDependent = -1, colFormula = -1, colFixed = -1, colFixedProfile = -1,
        colMoving = -1, colDeveloping = -1, colRestrictedConnectionFrom = -1, colRestrictedConnectionTo = -1,
        colMin = -1, colMax = -1, colMean = -1, colUnit = -1;

    TEnergyTypeSelectionModule* EnergyTypeModule() const { return FEnergyTypeDM; }
    // The resource picked for the focused row (the module's change event).
    void EnergyTypeChanged(uint32_t FuelId);
    // The "Demand" button with the resource already answered ("" as if cancelled).
    void AddDemandOfType(const QString& EnergyTypeName);

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;

private:
    static TDemandData* DemandOf(const TKXOverviewRow* Row);
    void FocusedRowChanged();
    void ValidateComboCell(int Col, const QStringList& Allowed, const QString& Caption);

    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;

    TKXEditorProps erText{TKXEditorKind::Text};
    TKXEditorProps erTextRight{TKXEditorKind::Text, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erReadOnlyCheck{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erFraction{TKXEditorKind::Currency, QStringLiteral("0.## %"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erDayMonth{TKXEditorKind::Date, QStringLiteral("dd-mm")};
    TKXEditorProps erDate{TKXEditorKind::Date};
    TKXEditorProps erStat{TKXEditorKind::Blank, QStringLiteral("0.##"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erCurrencyReadOnly{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erSitesComboBox{TKXEditorKind::Combo};
    TKXEditorProps erConservationComboBox{TKXEditorKind::Combo};
    TKXEditorProps cboTemperatureRep{TKXEditorKind::Combo};
    TKXEditorProps erTypeList{TKXEditorKind::Combo};
    TKXEditorProps erIndexList{TKXEditorKind::Combo};
    TKXEditorProps erWeatherSymbolList{TKXEditorKind::Combo};
    // Filled for the row asked about.
    mutable TKXEditorProps repEnergyUnit{TKXEditorKind::Combo};
    mutable TKXEditorProps repPowerUnit{TKXEditorKind::Combo};
};

}  // namespace kx
