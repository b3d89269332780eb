// The bid and production table of the trading module: one day (or, with daily values,
// the days to the end of the calculation period) of every traded unit's planned and
// realisable production and its bids on every market in one banded grid, beside the heat
// bid curves and the production of one energy type. The trading main window places one
// as its `bidTable`; the expanded copy shows every band at once.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "trading/BidSending.h"
#include "trading/KmarktReportSpecifier.h"
#include "trading/ui/BandedGrid.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace kx {

class TDayAheadBlockBids;
class TKmTradedUnit;
class TkMarktBidProdTableForm;

// The table types, carried as the data of the selector's entries.
enum TBidTableType : int32_t {
    kmttPlanned = 0,
    kmttCalcDayAhead = 1,
    kmttOfferedDayAhead = 2,
    kmttOfferedDayAheadProg = 3,
    kmttCalcReg = 4,
    kmttOfferedReg = 5,
    kmttCalcPrim = 6,
    kmttOfferedPrim = 7,
    kmttHeatBid = 8,
    kmttSelectResource = 9,
    kmttWonRegReserve = 10,
    kmttExpanded = 99
};

// The rows of the grids: 24 hours of the day of BaseTime, or its days to the end of the
// calculation period.
struct TTableRows {
    TDateTime BaseTime = 0;
    bool DailyValues = false;
    int Count() const;
    TDateTime Start(int Row) const;
    TDateTime End(int Row) const;
    QString TimeText(int Row) const;
};

class TGridProdBidDataSource : public TGridDataSource {
    Q_OBJECT
public:
    using TGridDataSource::TGridDataSource;
    TDateTime BaseTime = 0;
    int32_t ColumnsPerUnit = 1;
    bool DailyValues = false;
    std::function<void(TGridProdBidDataSource&)> OnDayAheadEdited, OnPrimaryEdited, OnAnyEdited;

    int GetRecordCount() const override;
    QVariant GetValue(int ARecord, int AItem) const override;
    // The day-ahead cells unrounded, so that a total is the sum of what is held.
    QVariant GetSumValue(int ARecord, int AItem) const override { return Value(ARecord, AItem, false); }
    void SetValue(int ARecord, int AItem, const QVariant& AValue) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The unit of a column, or null (the two first columns, a unit that no longer exists).
    TKmTradedUnit* UnitOfItem(int AItem) const;
    int PositionOfItem(int AItem) const { return AItem < 2 ? -1 : (AItem - 2) % std::max(1, ColumnsPerUnit); }

private:
    QVariant Value(int ARecord, int AItem, bool Rounded) const;
    TTableRows Rows() const { return {BaseTime, DailyValues}; }
    // Writes the value; false when the position has nothing to write into.
    bool Write(TKmTradedUnit& Unit, int Pos, int ARecord, double V);
};

// The heat bid curves: per traded unit "#", amount, average and marginal price.
class TGridHeatBidDataSource : public TGridDataSource {
    Q_OBJECT
public:
    using TGridDataSource::TGridDataSource;
    TDateTime BaseTime = 0;
    int32_t ColumnsPerUnit = 4;
    int GetRecordCount() const override;
    QVariant GetValue(int ARecord, int AItem) const override;
};

// One energy type's production and consumption.
class TGridEnergyTypeDataSource : public TGridDataSource {
    Q_OBJECT
public:
    using TGridDataSource::TGridDataSource;
    TDateTime BaseTime = 0;
    int32_t TradedUnitCount = 0;
    bool DailyValues = false;
    QString MyEnergyType;
    int GetRecordCount() const override;
    QVariant GetValue(int ARecord, int AItem) const override;
};

// Does the traded unit's first production unit have the energy type (key "Heat_Prod",
// "Elec_Prod", "ProcHeat_Prod", "Cool_Prod" or a fuel's name)?
bool TradedUnitHasEnergyType(const TKmTradedUnit& Unit, const QString& Key);
// Gets a production unit no column of its own under that key.
class TEnergyPlant;
bool ExcludedFromEnergyType(const TEnergyPlant& Unit, const QString& Key);
// "Total" and the key's energy unit in parentheses.
QString EnergyTypeTotalText(const QString& Key);

class TkMarktBidProdTableForm : public QWidget {
    Q_OBJECT
public:
    explicit TkMarktBidProdTableForm(QWidget* Parent = nullptr);
    ~TkMarktBidProdTableForm() override;

    // --- what the trading main window calls ----------------------------------------------
    // Rebuilds columns, bands, selector entries and the energy-type views, selects a table
    // type and a date, and refreshes.
    void UpdateGridCols();
    // Refreshes the data for the selected table type and date.
    void UpdateGridData();
    void SetDate(TDateTime lDate);
    TDateTime TableDate() const;
    void BeginUpdate();
    void EndUpdate();
    // Called with the table after every edit of a bid cell (and of the user-defined box).
    std::function<void(QObject* Sender)> OnDataChanged;
    // The print button: the trading report (its specifier filled here) is the owner's.
    std::function<void(const TReportSpecifier&)> OnPrintReport;
    TReportSpecifier ReportSpecifier;

    // --- state ----------------------------------------------------------------------------
    int32_t SelectedTableType() const;
    // Selects the entry with that code; false when the selector has none.
    bool SelectTableType(int32_t Code);
    bool IsExpandedCopy() const { return FExpanded; }
    int32_t FColumnsPerUnit = 0;
    QStringList* EnergyTypes() { return energyTypesList.get(); }

    // --- handlers (the window's own) -------------------------------------------------------
    void cbTableTypePropertiesChange();
    void btDecDayClick();
    void btIncDayClick();
    void cbDailyValuesClick();
    void cbUserDefinedBidsClick();
    void btUpdateOfferedClick();
    // The three send buttons: a sending with the table's context, the period asked.
    void btSendDayAheadClick();
    void btSendRegBidsClick();
    void btSendPrimBidsClick();
    // What a sending gets from the table: its date, the period dialog, whether the
    // trading window's automatic calculation runs, the notification list's update.
    TBidSendContext SendContext() const;
    void PrintBiddingTableClick();
    void CalcDayAheadHeaderClick(int Col);
    void BlockBidHeaderClick(int Col);
    void ColumnHeaderClick(int Col);
    void BandHeaderClick(int Band);
    void cxGroupBox1DblClick();

    // --- controls -----------------------------------------------------------------------------
    QGroupBox* gbBids = nullptr;
    QWidget* topBar = nullptr;
    QComboBox* cbTableType = nullptr;
    QDateEdit* deTableDate = nullptr;
    QPushButton* btDecDay = nullptr;
    QPushButton* btIncDay = nullptr;
    QCheckBox* cbDailyValues = nullptr;
    QComboBox* cbEnergyType = nullptr;
    QStackedWidget* gridArea = nullptr;
    TBandedGrid* grBidPlanned = nullptr;
    TBandedGrid* grHeatBid = nullptr;
    QStackedWidget* grEnergyTypes = nullptr;
    std::vector<TBandedGrid*> FGridEnergyTypesTableView;
    QPushButton* btSendRegBids = nullptr;
    QPushButton* btSendPrimBids = nullptr;
    QPushButton* btUpdateOffered = nullptr;
    QPushButton* btSendDayAhead = nullptr;
    QCheckBox* cbUserDefinedBids = nullptr;
    QToolButton* PringBiddingTable = nullptr;
    QWidget* gbCloseBox = nullptr;
    QPushButton* btClose = nullptr;

    TGridProdBidDataSource* GridDataSource() const { return FGridDataSource; }
    TGridHeatBidDataSource* HeatBidDataSource() const { return FGridHeatBidDataSource; }
    const std::vector<TGridEnergyTypeDataSource*>& EnergyTypeDataSources() const { return FGridEnergyTypeDataSource; }
    // The grid shown now (bid, heat or the energy type's view).
    TBandedGrid* VisibleGrid() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend void ShowBidProdTableExpanded(TDateTime, const std::function<void(QObject*)>&, QWidget*);
    void MakeEnergyTypes();
    void BuildEnergyTypeColumns(int Ndx);
    void BuildUnitColumns(int UnitNdx, bool& HeatTrader);
    // The calculated amount column of a block-bid unit whose shown day is held by the hour.
    void ShowHourlyDays();
    void FillTableTypes();
    void GridDayAheadEdited(TGridProdBidDataSource&);
    void GridPrimaryEdited(TGridProdBidDataSource&);
    void GridAnyEdited(TGridProdBidDataSource&);
    void MirrorUserDefined();
    void SetShownDayUserDefined(bool DayAhead, double Value);
    void ApplyVisibility();
    void DateChanged();

    TGridProdBidDataSource* FGridDataSource = nullptr;
    TGridHeatBidDataSource* FGridHeatBidDataSource = nullptr;
    std::vector<TGridEnergyTypeDataSource*> FGridEnergyTypeDataSource;
    std::unique_ptr<QStringList> energyTypesList;
    bool FExpanded = false;
    bool FSettingDate = false;
    bool FMirroring = false;
};

// The table placed client-aligned and without border in the trading window's bids panel,
// with the window's change handler; the window keeps the result as its `bidTable` and
// calls its UpdateGridCols when it is first shown.
TkMarktBidProdTableForm* PlaceBidTable(QWidget* BidsPanel, std::function<void(QObject*)> OnDataChanged);

// The expanded copy: every band of every table type, modal and maximised.
void ShowBidProdTableExpanded(TDateTime lDate, const std::function<void(QObject*)>& OnDataChanged, QWidget* Parent);

}  // namespace kx
