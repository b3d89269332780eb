// The data-entry window of the external conditions: the planning period (by years, or
// begin and end with the operation module), the project's time zone and the holiday
// rule with its table, and the menu that adds or loads series, series functions and
// indexes into the three groups below the node.
#pragma once

#include "document/ui/KVBaseSiteForm.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"

class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kx {

class TExtCond;

// The two lines that describe a zone: its display name (second line empty), or for a
// zone of the user's own "User defined, UTC + hh:mm," and whether it saves daylight.
QString TimeZoneDescription(const QString& TimeZone, const TTZI& TZI, QString& SecondLine);
// A short date format without its year field and the separator that joins it to the
// rest ("dd.mm.yyyy" -> "dd.mm", "yyyy-MM-dd" -> "MM-dd").
QString DateFormatWithoutYear(const QString& Format);

// The German holidays of a year as a tab-separated table: a header with the 21 state
// texts, then one row per day that is a holiday in at least one state (its date, "X"
// in each state's column where it is one).
QString GermanHolidaysTable(int Year);

// The external conditions' set-hook callbacks (each installed once; they use only the
// item they are given).
void InstallExtCondSetHooks();

class TExternalC : public TKVBaseSiteForm {
    Q_OBJECT
public:
    explicit TExternalC(QWidget* parent = nullptr);
    QString FormClassName() const override { return QStringLiteral("TExternalC"); }

    void GetData() override;
    void SetData() override;
    void SetUpMenuLocal() override;

    // The planning period the controls hold (by the modules selected).
    void PeriodFromControls(TDateTime& Start, TDateTime& End) const;
    // vCalcEnd from vCalcStart and vYears; years outside 1-100 are reset to one.
    void RecalcEnd();
    // Leaving vCalcStart or changing vYears.
    void CalcStartChanged();
    void HolidayKindChanged();
    void ShowTimeZone();
    void EditTimeZoneClick();
    void AddLineClick();
    void RemoveLineClick();
    void LoadHolidaysClick();
    void SaveHolidaysClick();
    // Kind 0: time series, 1: time-series function, 2: index.
    void AddEntry(int Kind);
    // The German holidays of the year of vPeriodBegindate to the clipboard.
    void CopyGermanHolidaysToClipboard();
    // The time-series overview; the main window has the focus afterwards.
    void ShowTimeSeriesOverviewClick();
    void LoadEntry(int Kind);

    QString FTimeZone;
    TTZI FTZI;

    QGroupBox* gbPeriod = nullptr;
    QWidget* pnlYears = nullptr;
    QDateEdit* vCalcStart = nullptr;
    QDateEdit* vCalcEnd = nullptr;
    QSpinBox* vYears = nullptr;
    QWidget* pnlOperation = nullptr;
    QDateTimeEdit* vPeriodBegindate = nullptr;
    QDateTimeEdit* vPeriodEndDate = nullptr;
    QGroupBox* gbTimeZone = nullptr;
    QLabel* lbTimeZone = nullptr;
    QLabel* lbTimeZone2 = nullptr;
    QPushButton* btnEditTimeZone = nullptr;
    QGroupBox* gbHolidays = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QLabel* lbAreas = nullptr;
    QComboBox* germanStateComboBox = nullptr;
    QComboBox* britishStateComboBox = nullptr;
    QLabel* lbTableTitle = nullptr;
    QTableWidget* tvHolidays = nullptr;
    QPushButton* btnAddLine = nullptr;
    QPushButton* btnRemoveLine = nullptr;
    QPushButton* btnAddExternal = nullptr;

private:
    bool OperationModule() const;
    bool DesignModule() const;
    bool InvestOrBudgetModule() const;
    void FillHolidayRows(const std::vector<TDateTime>& Dates, const QStringList& Names);
    void SetHolidayRow(int Row, const QString& Name, TDateTime Date);
    void ShowHolidayDates();
    bool ManualHolidays() const;
    TDateTime RowDate(int Row) const;
    QMenu* FItemMenu = nullptr;
    bool FGetting = false;
};

}  // namespace kx
