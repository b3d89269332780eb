// The windows of the data providers in the data tree: the group window of the
// "Data providers" node (provider variables, "Add" menu of the provider kinds), the base
// provider window ("Enabled"), the text-file provider's window, and the start/end dialog
// with which a period is asked before a provider series is fetched.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "platform/rtl/DateUtils.h"

#include <QtCore/QAbstractTableModel>
#include <QtWidgets/QDialog>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableView;
class QVBoxLayout;

namespace kx {

class TDataProviderBaseBaseData;
class TDataProviderBaseData;
class TDataProviderFileLineReader;
class TDataProviderItems;
class TDatProvVariableItems;
class TDataProviderBaseBaseData;

// The variables grid's data: one row per variable, "Name" and "Value".
class TVarsDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The variables of the group item, whose edits mark it changed.
    void SetVars(TDataProviderBaseBaseData* Owner);
    void Refresh();
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The cell text; empty for a row or column outside.
    QString Cell(int row, int col) const;

private:
    TDatProvVariableItems* FVars = nullptr;
    TDataProviderBaseBaseData* FOwner = nullptr;
};

class TDataProviderBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TDataProviderBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderBaseForm"); }
    void GetData() override;
    void SetUpMenuLocal() override;
    TDataProviderBaseBaseData* Item() const;

    void btAddUnitClick();
    void btDeleteUnitClick();
    // Adds a provider of the register entry's kind below the group's node.
    TKVBaseData* AddProvider(int RegisterIndex);

    QGroupBox* gbVariables = nullptr;
    QTableView* grVars = nullptr;
    QPushButton* btAddUnit = nullptr;
    QPushButton* btDeleteUnit = nullptr;
    QAction* AddMenu = nullptr;
    TVarsDataSource* VarsDataSource = nullptr;
};

class TDataProviderBaseDataForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TDataProviderBaseDataForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderBaseDataForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderBaseData* Provider() const;

    QCheckBox* cbEnabled = nullptr;

protected:
    // The body below the "Enabled" box, for the windows of the concrete kinds.
    QVBoxLayout* Body() const { return FBody; }

private:
    QVBoxLayout* FBody = nullptr;
};

// Refills a checkable list from names: checked when the items hold one of that name.
void FillProviderItemList(QListWidget* List, const QStringList& Names, const TDataProviderItems& Items);
// A check in such a list: adds an item of the name (new random id) to the provider's
// items unless one exists; an uncheck deletes the first of that name; either marks the
// provider changed when it changed its items.
void ApplyProviderItemCheck(QListWidgetItem* Entry, TDataProviderBaseData& Provider);

class TDataProviderFileLineReaderForm : public TDataProviderBaseDataForm {
    Q_OBJECT
public:
    explicit TDataProviderFileLineReaderForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TDataProviderFileLineReaderForm"); }
    void GetData() override;
    void SetData() override;
    TDataProviderFileLineReader* Reader() const;

    void btUpdateProviderClick();
    void btSelectFileClick();
    void SetSourceCaptions();
    void FillVars();

    QGroupBox* gbFilename = nullptr;
    QGroupBox* rgSource = nullptr;
    QRadioButton* rbFile = nullptr;
    QRadioButton* rbHttp = nullptr;
    QLabel* lFilename = nullptr;
    QLineEdit* teFilename = nullptr;
    QPushButton* btSelectFile = nullptr;
    QLineEdit* teFnDateFormat = nullptr;
    QSpinBox* seFnDateOffset = nullptr;
    QCheckBox* cbMoreFilesPerDay = nullptr;
    QGroupBox* gbData = nullptr;
    QSpinBox* seHeader = nullptr;
    QSpinBox* seData = nullptr;
    QComboBox* cbSep = nullptr;
    QLabel* lColDateTime = nullptr;
    QSpinBox* seColDateTime = nullptr;
    QCheckBox* cbDateTimeInSep = nullptr;
    QLabel* lColTime = nullptr;
    QSpinBox* seColTime = nullptr;
    QSpinBox* seDataCol = nullptr;
    QLineEdit* teDateFormat = nullptr;
    QLineEdit* teDateSep = nullptr;
    QLineEdit* teTimeFormat = nullptr;
    QLineEdit* teTimeSep = nullptr;
    QSpinBox* seTimeOffset = nullptr;
    QLineEdit* teDecSep = nullptr;
    QCheckBox* cbReadAll = nullptr;
    QGroupBox* gbAvail = nullptr;
    QListWidget* cblVars = nullptr;
    QPushButton* btUpdateProvider = nullptr;

private:
    // The window's own part of SetData: the controls into the reader.
    void ControlsToReader();
    bool FFilling = false;
};

class TDataProviderSelStartEndTimeForm : public QDialog {
    Q_OBJECT
public:
    explicit TDataProviderSelStartEndTimeForm(QWidget* parent = nullptr);
    QDateTimeEdit* deStart = nullptr;
    QDateTimeEdit* deEnd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
};

// Asks for a period, proposing lStart and lEnd; true with both set on "Ok", false with
// both unchanged on "Cancel".
bool SelectStartEndTime(TDateTime& lStart, TDateTime& lEnd);

// The windows in the data-form factory.
void RegisterTradingUi();

}  // namespace kx
