// The overview grid of the resources: one row per resource with its transmission
// restriction and its units (an energy unit, or a unit of the user's own with an optional
// calorific value), the report unit and the unit of graphs and exports, all editable in
// place. A cell choice that decides others (the unit, the calorific-value switch, the
// user's unit text) fills them at once, as the resource editor does.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

namespace kx {

class TFuels;

class TKXDataOverviewFuelsForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewFuelsForm(QWidget* parent = nullptr);

    int colRestrictedTransmission = -1, colUnit = -1, colUserUnit = -1, colUseHeatValue = -1, colHeatValue = -1,
        colHeatValueUnit = -1, colReportUnit = -1, colGraphAndExportUnit = -1;

    // The default unit of a calorific value: the second entry of the energy units.
    const QString& UnitDefaultValue() const { return FUnitDefaultValue; }
    void UpdateControls() override;

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void ValidateChangedCells() override;

private:
    static TFuels* FuelOf(const TKXOverviewRow* Row);
    bool IsOther(const TKXOverviewRow* Row) const;
    bool HeatValueOn(const TKXOverviewRow* Row) const;
    // A value the grid sets as a consequence of an edit: shown and marked changed.
    void SetChanged(TKXOverviewRow* Row, int Col, const QVariant& V);
    void CellEdited(TKXOverviewRow* Row, int Col);
    void UnitChanged(TKXOverviewRow* Row);
    void HeatValueSwitchChanged(TKXOverviewRow* Row);
    void UserUnitChanged(TKXOverviewRow* Row);
    const TKXEditorProps* GraphUnitEditor(TKXOverviewRow* Row) const;

    TKXOverviewRow* FLatestEditNode = nullptr;
    int FLatestEditColumn = -1;
    QString FUnitDefaultValue;
    class QStyledItemDelegate* FPlainDelegate = nullptr;  // draws the heat-value cells

    TKXEditorProps erCheck{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erUnitCombo{TKXEditorKind::Combo};
    TKXEditorProps erEnergyUnitCombo{TKXEditorKind::Combo};
    TKXEditorProps erTextEdit{TKXEditorKind::Text};
    TKXEditorProps erHeatValueEdit{TKXEditorKind::Currency, {}, 4, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erHeatValueShown{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    // Filled for the row asked about (each row lists its own units).
    mutable TKXEditorProps erGraphUnitCombo{TKXEditorKind::Combo};
};

// The texts of the shared energy-unit list, in its order.
QStringList EnergyUnitTexts();

}  // namespace kx
