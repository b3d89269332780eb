// The overview grid of the storages: one row per storage of any capacity type (general,
// battery, thermal, EVs, hydro pump station) with its resource, capacity, temperatures,
// inlet/outlet, content and loss formulas. A capacity-type change decides which cells a
// row has, so it is applied at once after a question. Items of older storage classes
// are legacy rows: only the base columns.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TStStorageFuelData;

inline constexpr const char* LegacyStorageText = "<Legacy Storage>";

class TKXDataOverviewStoragesForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewStoragesForm(QWidget* parent = nullptr);

    int colType = -1, colSite = -1, colCapType = -1, colVolume = -1, colVolumeUnit = -1, colTempTop = -1,
        colTempBottom = -1, colUtilization = -1, colCapacity = -1, colCapacityUnit = -1, colUseInletOutlet = -1,
        colChargingCap = -1, colChargingEff = -1, colDischargingCap = -1, colDischargingEff = -1,
        colPrimoUltimoContent = -1, colLoss = -1, colLossAtFull = -1, colLossAtEmpty = -1;

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void ValidateChangedCells() override;

private:
    static TStStorageFuelData* StoreOf(const TKXOverviewRow* Row);
    void CapacityTypeEdited(TKXOverviewRow* Row);

    TKXEditorProps erText{TKXEditorKind::Text};
    TKXEditorProps erNumber{TKXEditorKind::Currency, QStringLiteral(",0.0"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPercent{TKXEditorKind::Currency, QStringLiteral("# %"), -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erShownNumber{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erShownCheck{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erTypeComboBox{TKXEditorKind::Combo};
    TKXEditorProps erResourceCombo{TKXEditorKind::Combo};
    bool FAsking = false;
};

}  // namespace kx
