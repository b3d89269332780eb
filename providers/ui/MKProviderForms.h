// The windows of the Markedskraft (MK) and Energi Danmark providers: the service's
// address and login with a "Test", the MK FTP server, and the grid of traded units; and
// the block-bid dialog that shows a day's block bids (read-only for MK, whose planning
// tool takes them by hand).
#pragma once

#include <QtWidgets/QDialog>

#include "platform/rtl/DateUtils.h"
#include "trading/ui/DataProviderForms.h"

class QLabel;
class QLineEdit;
class QTableWidget;
class QDialogButtonBox;

namespace kx {

class TDataProviderMK;
class TDataProviderEnergiDkWeb;
class TDayAheadBlockBids;

class TBlockBidDialog : public QDialog {
    Q_OBJECT
public:
    TBlockBidDialog(const QString& UnitName, TDateTime Date, TDayAheadBlockBids& Bids, bool Editable,
                    bool ShowPlannerNote, QWidget* parent = nullptr);
    // Editable: the table's prices and amounts back into the bids.
    void accept() override;

    QTableWidget* grBids = nullptr;
    QLabel* lPlannerNote = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    TDayAheadBlockBids& FBids;
    bool FEditable;
};

// The dialog of the trading module's ShowBlockBidDialog.
bool ShowBlockBidDialog(const QString& UnitName, TDateTime Date, TDayAheadBlockBids& Bids, bool Editable,
                        bool ShowPlannerNote);

class TDataProviderMKForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderMKForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderMKForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderMK* MK() const;

    void btTestWSClick();
    void btTestFTPClick();
    void btAddClick();
    void btDeleteClick();

    QLineEdit* teWSURL = nullptr;
    QLineEdit* teWSUser = nullptr;
    QLineEdit* teWSPass = nullptr;
    QPushButton* btTestWS = nullptr;
    QLineEdit* teFTPURL = nullptr;
    QLineEdit* teFTPUser = nullptr;
    QLineEdit* teFTPPass = nullptr;
    QPushButton* btTestFTP = nullptr;
    QCheckBox* cbIsWest = nullptr;
    QLineEdit* teSqlitePath = nullptr;
    QTableWidget* grUnits = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
};

class TDataProviderEnergiDkWebForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderEnergiDkWebForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderEnergiDkWebForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderEnergiDkWeb* EnergiDk() const;

    void btTestClick();
    void btAddClick();
    void btDeleteClick();

    QLineEdit* teURL = nullptr;
    QLineEdit* teUser = nullptr;
    QLineEdit* tePass = nullptr;
    QPushButton* btTest = nullptr;
    QTableWidget* grUnits = nullptr;
    QPushButton* btAdd = nullptr;
    QPushButton* btDelete = nullptr;
};

void RegisterMKProvidersUi();

}  // namespace kx
