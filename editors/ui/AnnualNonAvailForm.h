// The editor of the non-availability periods of a unit, a transmission or a storage: a
// switch that puts them into force, a table of periods (start, end, occurrence: once,
// yearly, monthly, weekly, daily) and buttons to add, delete, show as a graph, load and
// save (".nap" files: the object stream of one periods object). It is never a window of
// its own: the editors embed its group box cxGroupBox1 in their panel and hand it the
// item's periods on load and on store.
#pragma once

#include "platform/rtl/DateUtils.h"

#include <QtWidgets/QWidget>

class QCheckBox;
class QGroupBox;
class QTableWidget;
class QToolButton;

namespace kx {

class TNonAvailableTimesData;

inline constexpr const char* NapFileFilter = "Non availability periods files|*.nap";

class TAnnualNonAvailForm : public QWidget {
    Q_OBJECT
public:
    explicit TAnnualNonAvailForm(QWidget* parent = nullptr);
    ~TAnnualNonAvailForm() override;

    // Fills the table from the periods; StartTime and EndTime are the planning period
    // (new rows start there). Clears the change flags.
    void GetData(TNonAvailableTimesData& Data, TDateTime StartTime, TDateTime EndTime);
    // Writes the table into the periods (a repeating end rebuilt, see UnitEditorRules.h);
    // NonAvailChanged tells whether anything was edited since GetData.
    void SetData(TNonAvailableTimesData& Data);

    // The table's rows: start, end, occurrence ("Once" .. "Daily").
    int RowCount() const;
    TDateTime RowStart(int Row) const;
    TDateTime RowEnd(int Row) const;
    QString RowOccurrence(int Row) const;
    void SetRow(int Row, TDateTime Start, TDateTime End, const QString& Occurrence);
    void AddPeriodRow(TDateTime Start, TDateTime End, const QString& Occurrence);
    void DeletePeriodRow(int Row);
    // The text a date cell shows.
    QString CellText(int Row, int Col) const;

    // The buttons; the file ones take the file chosen in their dialog.
    void TilfojUdetidslinieClick();
    void SletUdetidslinieClick();
    void ShowAsGraphClick();
    void loadButtonClick();
    void saveButtonClick();
    // Load and save without the dialogs; false (after the error box) on failure.
    bool LoadFromFile(const QString& FileName);
    bool SaveToFile(const QString& FileName);

    QGroupBox* cxGroupBox1 = nullptr;
    QCheckBox* showAnNonAvail = nullptr;
    QWidget* cxGroupBox3 = nullptr;
    QTableWidget* tvUdetider = nullptr;
    QWidget* mainGroupBox = nullptr;
    QToolButton* btnAddLine = nullptr;
    QToolButton* btnDeleteLine = nullptr;
    QToolButton* btnShowAsGraph = nullptr;
    QToolButton* loadButton = nullptr;
    QToolButton* saveButton = nullptr;

    // Columns of the table.
    enum { cStart = 0, cSlut = 1, cRepeat = 2, cRepeatFreq = 3 };

    bool lChanged = false;
    TDateTime FStartTime = 0, FEndTime = 0;

private:
    void RefreshRow(int Row);
    void UpdateVisibility();
    bool FFilling = false;
};

}  // namespace kx
