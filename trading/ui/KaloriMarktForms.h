// The windows of the trading set-up in the data tree: the configuration window of the
// "KaloriMARKT" root with its six tabs, the root's overview grid, the traded-unit window
// and its group window, and the demand-group and heat-production-group windows.
#pragma once

#include "document/ui/KVBaseSiteForm.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QHash>
#include <QtCore/QTime>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QStyledItemDelegate>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class QTableWidget;

namespace kx {

class TEnergyPlant;
class TKaloriMarktData;
class TKmDemandGroup;
class TKmHeatProdGroup;
class TKmTradedUnit;
class TDemandData;

// Formula fields are stored with a tab where the decimal separator was typed, so a value
// reads the same under every regional setting.
QString FormulaToStored(const QString& Shown);
QString FormulaToShown(const QString& Stored);

// A combo-box cell editor with a fixed list of texts (per row when Lists is set).
class TListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TListDelegate(QStringList Texts, QObject* parent) : QStyledItemDelegate(parent), FTexts(std::move(Texts)) {}
    std::function<QStringList(const QModelIndex&)> Lists;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    QStringList FTexts;
};

// The schedule's "Days in week" cell: a list of eight check boxes, "All" and the weekdays
// "1" (Monday) to "7" (Sunday). Its value is ";" before each checked position (";0" for
// "All", ";1;3;5" for Monday, Wednesday and Friday); the cell shows the checked entries.
class TDaysInWeekDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QStringList Entries();
    // The checked positions of a value, and the value of checked positions.
    static QList<int> CheckedPositions(const QString& Value);
    static QString ValueOf(const QList<int>& Positions);
    QString displayText(const QVariant& value, const QLocale& locale) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The schedule's "Time of day" cell: a line editor for hours and minutes ("9:30",
// "09:30", or "930"); what is no time is not taken.
class TTimeOfDayDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The time typed, invalid for a text that is none.
    static QTime TimeOf(const QString& Text);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

// A whole-number box that lets a number out of its range be typed and then refuses it
// with the range in a message (the value stays as it was), where a plain spin box took
// the digits that still fit (a 60 typed into 1 to 14 became 6).
class TRangeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    // Caption names the field in the message.
    TRangeSpinBox(const QString& Caption, QWidget* Parent);
    QValidator::State validate(QString& Input, int& Pos) const override;
    void fixup(QString& Input) const override;
    // The message of a refused value ("Number of days in optimization: 60 is out of
    // range; allowed are 1 to 14.").
    QString RefusalText(qint64 Value) const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void focusInEvent(QFocusEvent* Event) override;

private:
    QString FCaption;
    std::optional<int> FAccepted;
    mutable std::optional<qint64> FRefused;
    bool FShown = false;  // a refusal was shown during the key being handled
    void ShowRefusal();
};

// Combo boxes whose list opens below them, never over them (where a second click on the
// box would land on a row of the list and close it).
void OpenListsBelow(QWidget& Window);

// The grids' common base: rows of a table model whose check columns are check boxes.
class TTradingGridSource : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void Refresh()
    {
        beginResetModel();
        endResetModel();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(Headers().size());
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : GetRecordCount();
    }
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    virtual int GetRecordCount() const = 0;
    virtual QVariant GetValue(int Row, int Col) const = 0;
    virtual void SetValue(int Row, int Col, const QVariant& V) = 0;
    virtual QStringList Headers() const = 0;
    virtual bool IsCheck(int /*Col*/) const { return false; }
    virtual bool IsEditable(int /*Row*/, int /*Col*/) const { return false; }
};

// The automatic-calculation schedule of the set-up.
class TAutoCalcSetupDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    TKaloriMarktData* FTradeData = nullptr;
    int GetRecordCount() const override;
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override;
    bool IsCheck(int Col) const override { return Col == 1 || Col == 2 || Col == 6 || Col == 8 || Col == 9; }
    bool IsEditable(int, int) const override { return true; }
    // Appends the default row (08:00, 60 min, nothing sent, every day).
    void Add();
    static QStringList IntervalTexts();
    static QStringList DayTexts();
    static QStringList HourTexts();
};

// The notification types: their alerts and first setting.
class TNotiSetupDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    TKaloriMarktData* FTradeData = nullptr;
    int GetRecordCount() const override;
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override;
    bool IsCheck(int Col) const override { return Col >= 2 && Col <= 4; }
    bool IsEditable(int Row, int Col) const override;
};

// Every series of the external conditions with its "Show in toolbar" flag.
class TTimeSeriesDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    int GetRecordCount() const override;
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override;
    bool IsCheck(int Col) const override { return Col == 2; }
    bool IsEditable(int, int Col) const override { return Col == 2; }
};

class TKaloriMarktConfForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktConfForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktConfForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    TKaloriMarktData* Item() const;

    void btAddAutoCalcClick();
    void btDeleteAutoCalcClick();
    void btProdPlanSelectFolderClick();
    void buAddLinePeriodsClick();
    void buDeleteLineLowerClick();
    void UpdateAutoCalcColumns();
    void ShowGroups();
    // The separators as they would be stored; the message when both are the same.
    void CheckSeparators();

    TTimeSeriesDataSource* FTimeSeriesDataSource = nullptr;
    TNotiSetupDataSource* FNotiSetupDataSource = nullptr;
    TAutoCalcSetupDataSource* FAutoCalcSetupDataSource = nullptr;
    // Energy-type texts of the units listed in the units' history grid, by unit name.
    QHash<QString, QStringList> EtypeComboDic;

    QTabWidget* pcMain = nullptr;
    QSpinBox* seNumOptiDays = nullptr;
    QSpinBox* seNumDaysBefore = nullptr;
    QSpinBox* seNumOfLastDaysNotShown = nullptr;
    QGroupBox* gbPrimary = nullptr;
    QComboBox* cbPosPrice = nullptr;
    QComboBox* cbPosProgPrice = nullptr;
    QComboBox* cbNegPrice = nullptr;
    QComboBox* cbNegProgPrice = nullptr;
    QGroupBox* rgPrimCalcSetup = nullptr;
    std::vector<QRadioButton*> rbPrimCalc;
    QTableView* grTimeSeries = nullptr;
    QTableView* grNotiSetup = nullptr;
    QTableWidget* grHistUnits2 = nullptr;
    QPushButton* buAddLinePeriods = nullptr;
    QPushButton* buDeleteLineLower = nullptr;
    QTableWidget* grHistDemands = nullptr;
    QCheckBox* cbProdPlanExportToFolder = nullptr;
    QLineEdit* teProdPlanFolder = nullptr;
    QPushButton* btProdPlanSelectFolder = nullptr;
    QLineEdit* seProdPlanMaxHours = nullptr;
    QComboBox* cbList = nullptr;
    QComboBox* cbDecimal = nullptr;
    QCheckBox* cbAutoUpdateProviders = nullptr;
    QWidget* gbIntervals = nullptr;
    QComboBox* cbIntervalsProviders = nullptr;
    QCheckBox* cbReceiveUpdateWarning = nullptr;
    QCheckBox* cbAutomaticRecalc = nullptr;
    QWidget* gbSchedule = nullptr;
    QCheckBox* cbAutoSpotMarket = nullptr;
    QCheckBox* cbAutoRegulatingPowerMarket = nullptr;
    QCheckBox* cbAutoPrimaryPowerMarket = nullptr;
    QCheckBox* cbAutoPrognosis = nullptr;
    QTableView* grAutoCalcSetup = nullptr;
    QPushButton* btAddAutoCalc = nullptr;
    QPushButton* btDeleteAutoCalc = nullptr;

private:
    void FillHistory();
    void StoreHistory();
    QStringList FUnitNames;
    QStringList FSeriesNames;
};

// The units of a traded unit: production units that produce or consume electricity.
class TECUDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    void SetData(TKmTradedUnit* Data);
    int GetRecordCount() const override { return int(FECUList.size()); }
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override;
    bool IsCheck(int Col) const override { return Col >= 2; }
    bool IsEditable(int, int Col) const override { return Col >= 2; }
    TKmTradedUnit* FData = nullptr;
    std::vector<std::pair<QString, TEnergyPlant*>> FECUList;
};

class TKaloriMarktUnitBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktUnitBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktUnitBaseForm"); }
    void SetUpMenuLocal() override;
};

class TKaloriMarktUnitForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktUnitForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktUnitForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    virtual void StoreEditedData();
    void UpdateMarketControls();
    TKmTradedUnit* Unit() const;

    TECUDataSource* FECUDataSource = nullptr;
    QTableView* grECU = nullptr;
    QComboBox* cbTsPlannedEl = nullptr;
    QComboBox* cbTsPlannedElLastTimeStamp = nullptr;
    QComboBox* cbDayAheadProvider = nullptr;
    QComboBox* cbDayAheadItem = nullptr;
    QLabel* lbDayAheadItem = nullptr;
    QComboBox* cbReg = nullptr;
    QComboBox* cbRegItem = nullptr;
    QComboBox* cbPrim = nullptr;
    QComboBox* cbPrimItem = nullptr;
    QComboBox* cbRegReserve = nullptr;
    QComboBox* cbRegReserveItem = nullptr;
    QWidget* paPrimRow = nullptr;
    QWidget* paRegRow = nullptr;
    QWidget* paRegReserveRow = nullptr;
    QCheckBox* cbNoWarnProdPlanChange = nullptr;
    // Why a provider list above is empty (hidden while every list offers providers).
    QLabel* lbProviderHint = nullptr;
    QGroupBox* gbRegReserve = nullptr;
    QCheckBox* cbRegReserveEnabled = nullptr;
    QGroupBox* gbPrimary = nullptr;
    QCheckBox* cbPrimEnabled = nullptr;
    QWidget* paPrimContent = nullptr;
    QDoubleSpinBox* cePrimPosStand = nullptr;
    QDoubleSpinBox* cePrimPosOffer = nullptr;
    QDoubleSpinBox* cePrimPosPrice = nullptr;
    QDoubleSpinBox* cePrimNegStand = nullptr;
    QDoubleSpinBox* cePrimNegOffer = nullptr;
    QDoubleSpinBox* cePrimNegPrice = nullptr;
    QGroupBox* gbDayAhead = nullptr;
    QCheckBox* cbSplitBlockBids = nullptr;
    std::vector<QRadioButton*> rgDayAheadBidType;
    QCheckBox* cbShowPriceInGraph = nullptr;
    QCheckBox* cbUserPriceDep = nullptr;
    QLineEdit* teUserPriceDep = nullptr;
    QLabel* lbUserPriceDepUnit = nullptr;
    QCheckBox* cbUseFullCapacity = nullptr;
    QCheckBox* cbUserBlockBids = nullptr;
    QLineEdit* teUserBlockBid = nullptr;
    QLabel* lbUserBlockBidUnit = nullptr;
    QGroupBox* gbRegulating = nullptr;
    QCheckBox* cbRegEnabled = nullptr;
    QWidget* paRegContent = nullptr;
    QLabel* lbUpDownBelow = nullptr;
    QDoubleSpinBox* ceDownMinEffect = nullptr;
    QDoubleSpinBox* ceDownMaxDiff = nullptr;
    QDoubleSpinBox* ceUpMaxDiff = nullptr;
    QDoubleSpinBox* ceDownMinDiff = nullptr;
    QDoubleSpinBox* ceUpMinDiff = nullptr;
    QCheckBox* cbRegAllowBlowOff = nullptr;
    QComboBox* cbSpecialRegTS = nullptr;
    QDoubleSpinBox* ceSpecialMargin = nullptr;
    QCheckBox* cbRegUserDefined = nullptr;
    QWidget* paRegUserRows = nullptr;
    QLineEdit* teRegUserDownPrice = nullptr;
    QLineEdit* teRegUserUpPrice = nullptr;
    QRadioButton* rbRegEffCalcMean = nullptr;
    QRadioButton* rbRegEffCalcMiddle = nullptr;

private:
    void FillProviderItems(QComboBox* Providers, QComboBox* Items, bool DayAhead);
    bool FDayAheadHidden = false;
    bool FFilling = false;
};

// Demand groups and heat production groups: the group-level windows and one group's.
class TKaloriMarktDemandGroupBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktDemandGroupBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktDemandGroupBaseForm"); }
    void SetUpMenuLocal() override;
};

class TKaloriMarktHeatProdGroupBaseForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktHeatProdGroupBaseForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktHeatProdGroupBaseForm"); }
    void SetUpMenuLocal() override;
};

// Heat demands of the project, in the demand calculation's order.
class TDemandDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    void SetData(TKmDemandGroup* Data);
    int GetRecordCount() const override { return int(FDemandList.size()); }
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override { return {QStringLiteral("UID"), QStringLiteral("Name"), QStringLiteral("Use")}; }
    bool IsCheck(int Col) const override { return Col == 2; }
    bool IsEditable(int, int Col) const override { return Col == 2; }
    TKmDemandGroup* FData = nullptr;
    std::vector<std::pair<QString, TDemandData*>> FDemandList;
};

// Heat-producing units that no traded unit contains.
class THeatProdDataSource : public TTradingGridSource {
    Q_OBJECT
public:
    using TTradingGridSource::TTradingGridSource;
    void SetData(TKmHeatProdGroup* Data);
    int GetRecordCount() const override { return int(FHeatProdList.size()); }
    QVariant GetValue(int Row, int Col) const override;
    void SetValue(int Row, int Col, const QVariant& V) override;
    QStringList Headers() const override { return {QStringLiteral("UID"), QStringLiteral("Name"), QStringLiteral("Use")}; }
    bool IsCheck(int Col) const override { return Col == 2; }
    bool IsEditable(int, int Col) const override { return Col == 2; }
    TKmHeatProdGroup* FData = nullptr;
    std::vector<std::pair<QString, TEnergyPlant*>> FHeatProdList;
};

class TKaloriMarktDemandGroupForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktDemandGroupForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktDemandGroupForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    virtual void StoreEditedData();
    TKmDemandGroup* Group() const;
    TDemandDataSource* FDemandDataSource = nullptr;
    QTableView* grDemand = nullptr;
    QComboBox* cbTsHistory = nullptr;
    QCheckBox* cbStoreDuringCalc = nullptr;
};

class TKaloriMarktHeatProdGroupForm : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TKaloriMarktHeatProdGroupForm(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TKaloriMarktHeatProdGroupForm"); }
    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;
    virtual void StoreEditedData();
    TKmHeatProdGroup* Group() const;
    THeatProdDataSource* FHeatProdDataSource = nullptr;
    QTableView* grHeatProd = nullptr;
};

// The set-up windows in the data-form factory and the root's overview grid.
void RegisterKaloriMarktForms();

}  // namespace kx
