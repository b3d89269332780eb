// The list of one traded unit's block bids of one day: add, delete, edit, convert to
// price-independent hourly bids and split them, by hand at a chosen hour or where the
// price prognosis crosses each block's price; read-only it shows blocks a user enters by
// hand elsewhere. The split dialog asks for the hour of one cut.
#pragma once

#include "foundation/ui/AXBaseFrm.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QAbstractTableModel>

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableView;

namespace kx {

class TDayAheadBlockBids;
class TKmTradedUnit;

// The rows are the collection's bids that are not converted, in collection order.
class TGridBlockBidDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colUID, colStart, colEnd, colAmount, colPrice, colConverted, colConverted2, colSplit, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;
    TDateTime FBaseTime = 0;
    TDayAheadBlockBids* FBlockBids = nullptr;

    int GetRecordCount() const;
    QVariant GetValue(int ARow, int ACol) const;
    void SetValue(int ARow, int ACol, const QVariant& AValue);
    // The collection index of the ARow-th unconverted bid, or -1.
    int RowToBidNdx(int ARow) const;
    void DataChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool Editable = true;
};

class TkMarktBlockBidForm : public TAXBaseForm {
    Q_OBJECT
public:
    explicit TkMarktBlockBidForm(QWidget* Parent = nullptr);
    void SetReadOnly(bool ShowSend);

    void btAddClick();
    void btDeleteClick();
    void colConverted2PropertiesButtonClick(int Row);
    void colSplitPropertiesButtonClick(int Row);
    void btAutoSplitAllClick();
    // Rebuilds the rows and their buttons.
    void Refresh();

    TGridBlockBidDataSource* FDataSource = nullptr;
    QGroupBox* gbBlockBids = nullptr;
    QTableView* grBlockBids = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
    QPushButton* btAutoSplitAll = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QLabel* lbSendMKPlanner = nullptr;

private:
    bool FReadOnly = false;
};

class TkMarktBlockBidSplitForm : public TAXBaseForm {
    Q_OBJECT
public:
    TkMarktBlockBidSplitForm(QWidget* Parent, int lStartHour, int lEndHour);
    QLabel* lbStart = nullptr;
    QLabel* lbEnd = nullptr;
    QSpinBox* seSplitHour = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
};

// Edits lBids in place (the edits stay also on Cancel); true when closed with OK.
bool ShowBlockBidForm(TKmTradedUnit* lUnit, TDateTime lDate, TDayAheadBlockBids& lBids, bool lEdit, bool lShowSend,
                      QWidget* Parent = nullptr);
// True and lSplitHour set when closed with OK.
bool ShowBlockBidSplitForm(QWidget* Owner, int lStartHour, int lEndHour, int& lSplitHour);

}  // namespace kx
