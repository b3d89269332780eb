// The overview grid of the transmissions: one row per line with its resource, sites and
// directions, capacity and loss (simple lines), the pipe data of a hydraulic line with its
// zone, flow and return temperatures and the capacity and loss calculated from them at
// the calculation start, the non-availability flag and the operation period. Cells are
// edited in place; the ribbon's "Transmission" adds a line for a resource the user picks.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TEnergyTypeSelectionModule;
class TTransmissionData;

class TKXDataOverviewTransmissionsForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewTransmissionsForm(QWidget* parent = nullptr);
    ~TKXDataOverviewTransmissionsForm() override;

    int colEnergyType = -1, colSiteA = -1, colSiteB = -1, colAtoB = -1, colBtoA = -1, colCapacity = -1,
        ColCapacityUnit = -1, colLoss = -1, colLossUnit = -1, colZoneNdx = -1, colSuplyTemp = -1,
        colRetrurnTemp = -1, colPipeLength = -1, colInternalDiameter = -1, colPipeRoughness = -1, colHeatLoss = -1,
        colVelocity = -1, colPressure = -1, colGroundTemp = -1, colGroundTempUnit = -1, colTransCapacity = -1,
        colTransLoss = -1, colNonAvailPeriods = -1, colOperationFrom = -1, colOperationTo = -1;

    // The ribbon's "Transmission": asks for a resource with restricted transmission and
    // adds a line of it for the first pair of sites not yet connected with it.
    void AddTransmissionClick();
    TEnergyTypeSelectionModule* EnergyTypeDM() const { return FEnergyTypeDM; }
    // The ribbon's "Transmission" (null before the grid's ribbon tab exists).
    QToolButton* AddTransmissionButton() const { return FAddButton; }
    // The zones, site temperatures and ground temperatures the calculated columns need.
    static bool ComputeHydraulicValues();

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;

private:
    static TTransmissionData* LineOf(const TKXOverviewRow* Row);
    uint32_t RowFuelId(const TKXOverviewRow* Row) const;
    void FocusedNodeChanged();
    void EnergyTypeChanged(TKXOverviewRow* Row);
    void DblClick();

    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;
    QToolButton* FAddButton = nullptr;
    bool FHasHydraulicSettings = false;
    bool FHasOperationRestrictions = false;

    TKXEditorProps erTypeCombo{TKXEditorKind::Combo};
    TKXEditorProps erCboSites{TKXEditorKind::Combo};
    TKXEditorProps erCheck{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erShownCheck{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erShown{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erDate{TKXEditorKind::Date};
    TKXEditorProps erLength{TKXEditorKind::Currency, QStringLiteral("0.## m"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erDiameter{TKXEditorKind::Currency, QStringLiteral("0.## mm"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erRoughness{TKXEditorKind::Currency, QStringLiteral("0.###### mm"), -1,
                               Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erHeatLoss{TKXEditorKind::Currency, QStringLiteral("0.## W/(m*K)"), -1,
                              Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erVelocity{TKXEditorKind::Currency, QStringLiteral("0.## m/s"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPressure{TKXEditorKind::Currency, QStringLiteral("0.## Pa/m"), -1, Qt::AlignRight | Qt::AlignVCenter};
    // Filled for the row asked about (each resource has its own units).
    mutable TKXEditorProps erPowerUnitCombo{TKXEditorKind::Combo};
};

}  // namespace kx
