// The overview grid of the storages: one row per storage of any capacity type (general,
// battery, thermal, EVs, hydro pump station) with its resource, capacity, temperatures,
// inlet/outlet, content and loss formulas. A capacity-type change decides which cells a
// row has, so it is applied at once after a question. Items of older storage classes
// are legacy rows: only the base columns.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TEnergyTypeSelectionModule;
class TStStorageFuelData;

// A unit column and the value column it belongs to: the unit cell shows the energy unit
// (IsEnergyUnit) or the power unit while the value cell holds text.
struct TUnitColumnPair {
    int UnitColumnIndex = -1;
    int ValueColumnIndex = -1;
    bool IsEnergyUnit = false;
};

inline constexpr const char* LegacyStorageText = "<Legacy Storage>";

class TKXDataOverviewStoragesForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewStoragesForm(QWidget* parent = nullptr);

    int colType = -1, colSite = -1, colCapType = -1, colVolume = -1, colVolumeUnit = -1, colTempTop = -1,
        colTempTopUnit = -1, colTempBottom = -1, colTempBottomUnit = -1, colHeightDifference = -1,
        colUtilization = -1, colCapacity = -1, colCapacityUnit = -1, colUseInletOutlet = -1, colChargingCap = -1,
        ColChargingCapUnit = -1, colChargingEff = -1, colDischargingCap = -1, colDischargingCapUnit = -1,
        colDischargingEff = -1, colMinStoContent = -1, colPrimoUltimoContent = -1, colPrimoUltimoContentUnit = -1,
        colLoss = -1, colHeight = -1, colHeightUnit = -1, colInsulation = -1, colInsulationUnit = -1,
        colConductivity = -1, colConductivityUnit = -1, colAmbientTemp = -1, colAmbientTempUnit = -1,
        colLossAtFull = -1, colLossAtFullUnit = -1, colLossAtEmpty = -1, colLossAtEmptyUnit = -1,
        colWaterInletTS = -1, colDrivingDemandTS = -1, colAvailability = -1;

    TEnergyTypeSelectionModule* EnergyTypeModule() const { return FEnergyTypeDM; }
    const std::vector<TUnitColumnPair>& UnitColumns() const { return FUnitColumns; }
    // The seven add buttons' click: a kind 1 to 6 adds that kind; kind 0 asks for the
    // resource (GenericResource answers in place of the question, "" as if cancelled).
    void AddStorageClick(int32_t Kind);
    void AddGenericStore(const QString& ResourceName);
    // The resource of Row became FuelId: its unit cells follow the new resource.
    void ResourceChanged(TKXOverviewRow* Row, uint32_t FuelId);

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;

private:
    static TStStorageFuelData* StoreOf(const TKXOverviewRow* Row);
    void CapacityTypeEdited(TKXOverviewRow* Row);
    // A switch that decides which cells a row has: stored and applied at once after Yes.
    void SwitchEdited(TKXOverviewRow* Row, int Col);
    void SetUnitColumns(TKXOverviewRow* Row, const QString& EnergyUnit, const QString& PowerUnit);
    void EnergyUnitChosen(TKXOverviewRow* Row, const QString& EnergyUnit);
    bool Asked(const QString& What);

    std::vector<TUnitColumnPair> FUnitColumns;
    TEnergyTypeSelectionModule* FEnergyTypeDM = nullptr;

    TKXEditorProps erText{TKXEditorKind::Text};
    TKXEditorProps erNumber{TKXEditorKind::Currency, QStringLiteral(",0.0"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPercent{TKXEditorKind::Currency, QStringLiteral("# %"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erShownNumber{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erShownCheck{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erCheckBox{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erHeightDiff{TKXEditorKind::Currency, QStringLiteral(",0.0"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erWhole{TKXEditorKind::Currency, QStringLiteral("0.00"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erConductivity{TKXEditorKind::Currency, QStringLiteral("0.0000"), -1,
                                  Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps cboVolumenRep{TKXEditorKind::Combo};
    TKXEditorProps cboTemperatureRep{TKXEditorKind::Combo};
    TKXEditorProps cboDistanceRep{TKXEditorKind::Combo};
    TKXEditorProps cboinsulationThicknessRep{TKXEditorKind::Combo};
    TKXEditorProps cboConductivityRep{TKXEditorKind::Combo};
    TKXEditorProps erTimeSeriesComboBox{TKXEditorKind::Combo};
    TKXEditorProps erDDemandComboBox{TKXEditorKind::Combo};
    // Filled for the row asked about.
    mutable TKXEditorProps repEnergyUnit{TKXEditorKind::Combo};
    TKXEditorProps erTypeComboBox{TKXEditorKind::Combo};
    TKXEditorProps erResourceCombo{TKXEditorKind::Combo};
    bool FAsking = false;
};

}  // namespace kx
