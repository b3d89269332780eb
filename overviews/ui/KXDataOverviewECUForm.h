// The overview grid of the energy conversion units: one row per unit with its site and
// type, the capacities of the carriers it takes in and gives out (two columns per
// carrier and side, built from the project's carriers at every rebuild), and its
// operational and load-change settings. Which cell a row may edit follows the kind of
// unit; Apply writes the edited cells back through the unit's setters.
#pragma once

#include "overviews/ui/KXDataOverviewBaseForm.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace kx {

class TEnergyPlant;

class TKXDataOverviewECUForm : public TKXDataOverviewBaseForm {
    Q_OBJECT
public:
    explicit TKXDataOverviewECUForm(QWidget* parent = nullptr);

    // A carrier column: the carrier's unique id, its band (1 Inputs, 2 Outputs) and
    // whether it is the unit column.
    struct TColumnKey {
        uint32_t ID = 0;
        int Band = 1;
        bool IsUnit = false;
        bool operator==(const TColumnKey& O) const { return ID == O.ID && Band == O.Band && IsUnit == O.IsUnit; }
    };
    // The column of a carrier (-1 when the project has no such carrier).
    int IOColumn(uint32_t FuelID, int Band, bool IsUnit) const;
    // The carrier cells that were given a value (the only ones that may be edited).
    // Kept by row object, so a sort keeps them on their cells.
    bool InIOCells(const TKXOverviewRow* Row, int Col) const { return FIOCells.value(Row).contains(Col); }

    // Fixed columns; the band-3 and band-4 indexes move with the carrier columns.
    int colSite = -1, colType = -1;
    int colPartialLoad = -1, colProdToStore = -1, colAllowTransmit = -1, colAlwaysOperating = -1, colPriority = -1,
        colProductionOn = -1, colNoProductionOn = -1, colNonAvailPeriods = -1, colOperPeriodMin = -1,
        colNonOperPeriodMin = -1, colNoMoreFreq = -1, colOperRestrictedFrom = -1, colOperRestrictedTo = -1,
        colStartupTime = -1, colShutdownTime = -1;
    int colRampUpTo = -1, colRampDownFrom = -1, colEnergyType = -1, colMaxRampUp = -1, colMaxRampUpUnit = -1,
        colMaxRampDown = -1, colMaxRampDownUnit = -1;

    // The add-new items: a production unit of the type, a rejection unit of the kind
    // (0 heat, 1 cooling, 2 process heat).
    void AddProductionUnit(int32_t Type);
    void AddRejectionUnit(int32_t Kind);
    // The function list of the focused carrier cell.
    void ShowFunctionListOfFocusedCell();

protected:
    void ShowDataInNode(TKXOverviewRow* Row, TKVSubData* Data) override;
    void ApplyNodeToData(TKXOverviewRow* Row, TKVSubData* Data) override;
    void FillEditorLists() override;
    void AddOwnRibbonItems() override;
    void ValidateChangedCells() override;
    // A carrier column is named with its band: "Gas input", "Heat output".
    QString ColumnCaption(int Col) const override;

private:
    TEnergyPlant* UnitOf(TKXOverviewRow* Row) const;
    bool IsOperational(TKXOverviewRow* Row) const;
    // The column definitions of bands 3 and 4, added after the carrier columns.
    void AddOperationalColumns();
    void WriteIOCell(TKXOverviewRow* Row, uint32_t FuelID, int Band, double V, const QString& X, const QString& N);
    void ShowEnergyTypeCells(TKXOverviewRow* Row, TEnergyPlant& U);
    void ShowOperationalCells(TKXOverviewRow* Row, TEnergyPlant& U);
    void ShowLoadChangeCells(TKXOverviewRow* Row, TEnergyPlant& U);
    // The output carriers of state 0 (each once) that have a simple store (Store) or a
    // transmission (else) at the unit's site.
    QList<uint32_t> QualifyingOutputs(const TEnergyPlant& U, bool Store) const;
    QString StateText(const TEnergyPlant& U, bool Store) const;
    void ApplyEnergyTypeCells(TKXOverviewRow* Row, TEnergyPlant& U);
    void ApplyOperationalCells(TKXOverviewRow* Row, TEnergyPlant& U);
    bool Changed(TKXOverviewRow* Row, int Col) { return Col >= 0 && ChangedCells().HasItem(Row->AbsoluteIndex, Col); }

    // The editor choosers.
    const TKXEditorProps* IOColumnGetEditProperties(TKXOverviewRow* Row, int Col) const;
    const TKXEditorProps* UnitColumnGetEditProperties(TKXOverviewRow* Row, int Col) const;
    const TKXEditorProps* NotEditableWhenNotOperational(TKXOverviewRow* Row, const TKXEditorProps* Props) const;
    const TKXEditorProps* ProdToStoreGetEditProperties(TKXOverviewRow* Row, bool Store) const;
    const TKXEditorProps* RampUpToGetEditProperties(TKXOverviewRow* Row) const;
    const TKXEditorProps* MaxRampUpGetEditProperties(TKXOverviewRow* Row) const;
    const TKXEditorProps* EnergyTypeGetEditProperties(TKXOverviewRow* Row) const;

    int FFixedColumns = 0;  // base columns with Site and Type
    QHash<quint64, int> FIOTypeColumnDict;
    QHash<const TKXOverviewRow*, QSet<int>> FIOCells;
    int FCalcStepMinutes = 60;

    TKXEditorProps erBlankRight{TKXEditorKind::Blank, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erTextEdit{TKXEditorKind::Text};
    TKXEditorProps erIOTextEdit{TKXEditorKind::Text, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erCurrencyEdit{TKXEditorKind::Text, {}, -1, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erPartialLoad{TKXEditorKind::Check, {}, -1, Qt::AlignCenter};
    TKXEditorProps erNonAvail{TKXEditorKind::ReadOnlyCheck, {}, -1, Qt::AlignCenter};
    TKXEditorProps erCboForcedOperation{TKXEditorKind::Combo};
    TKXEditorProps erPriorityCombo{TKXEditorKind::Combo, {}, -1, Qt::AlignLeft | Qt::AlignVCenter,
                                   {QStringLiteral("Calculated"), QStringLiteral("High"), QStringLiteral("Low")}};
    TKXEditorProps erPerMinutesCurrencyEdit{TKXEditorKind::Currency, {}, 0, Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erNoDecimalCurrencyEdit{TKXEditorKind::Currency, QStringLiteral("0"), 0,
                                           Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erMinutesEdit{TKXEditorKind::Currency, QStringLiteral("0 minutes"), 0,
                                 Qt::AlignRight | Qt::AlignVCenter};
    TKXEditorProps erDateEdit{TKXEditorKind::Date};
    TKXEditorProps erPowerRep{TKXEditorKind::Combo};
    TKXEditorProps erAreaRep{TKXEditorKind::Combo};
    // Filled for the row asked about (the lists differ per row).
    mutable TKXEditorProps erPowerFuelRep{TKXEditorKind::Combo};
    mutable TKXEditorProps erChbCbOutputFuels{TKXEditorKind::CheckList};
    mutable TKXEditorProps erChbCbTransmitFuels{TKXEditorKind::CheckList};
    mutable TKXEditorProps erEnergyTypeList{TKXEditorKind::Combo};
};

}  // namespace kx
