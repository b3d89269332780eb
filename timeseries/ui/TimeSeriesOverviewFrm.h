// "Time series overview": every time series of the current alternative in one grid with
// name, symbol, unit, formula, the value at a chosen date-time and the planning period's
// minimum, maximum and mean. Names, symbols and units are edited in the grid and applied
// with Update; formulas are applied at once. Marked (or the focused) series are charted,
// carpeted and copied to the clipboard.
#pragma once

#include "platform/rtl/DateUtils.h"
#include "timeseries/ui/OverviewBaseFormDlg.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

class QDateTimeEdit;
class QLineEdit;
class QTableWidget;

namespace kx {

class TExtCondWeather;

struct TChangedRec {
    int32_t col = 0;
    int32_t row = 0;
    QString StrNew;
    QString StrOld;
};

struct TDataRec {
    QString dName;
    QString dSymbol;
    QString dUnit;
    QString dFormula;  // as stored
};

class TTimeSeriesOverviewform : public TKVOverviewBaseFormDialog {
public:
    enum TColumn {
        colTsName,
        colTsSymbol,
        colTSUnit,
        colFunctionTxt,
        colShowGraph,
        colCalcTimeValue,
        colMin,
        colMax,
        colMean,
        colComment,
        colFxBtn,
        colShowCarpet,
        colOpenEdit,
        colDependents,
        colType,
        ColumnCount
    };
    // Kind of a row's series: plain series, function, cycle function.
    enum TKind { kindSeries = 0, kindFunction = 1, kindCycle = 2 };

    explicit TTimeSeriesOverviewform(QWidget* Parent = nullptr);

    QTableWidget* tvTimeSeriesOverview = nullptr;
    QDateTimeEdit* edDateTime = nullptr;
    QLineEdit* MyTextEdit = nullptr;
    QStringList HintList;
    std::vector<TChangedRec> ChangedList;
    std::vector<TDataRec> InitPropList;
    bool ClosedFromButton = false;
    int32_t selstart = 0;

    void TakeInitialProperties();
    void RefreshOverview();
    // The hint of row i (appended to HintList) and its information icon code (-1: none).
    int32_t SeriesInfoHint(int32_t i);
    double SeriesPlanningMean(int32_t i);
    void RecordCellChange(int32_t Row, int32_t Col, const QString& NewText, const QString& OldText);
    void RevertOverviewChanges();
    // The marked series, else the focused one; empty when there is neither.
    std::vector<TExtCondWeather*> SelectedSeriesList() const;

    // The grid's text of a cell, and whether a row is marked.
    QString CellText(int32_t Row, int32_t Col) const;
    bool Marked(int32_t Row) const;
    int32_t Kind(int32_t Row) const;
    int32_t IconCode(int32_t Row) const;
    int32_t Dependents(int32_t Row) const;
    bool CellChanged(int32_t Row, int32_t Col) const;
    // A cell's text as the user types it (runs the column's value-changed handling).
    void EditCell(int32_t Row, int32_t Col, const QString& Text);
    // The value of every series at the date box's date-time.
    void FillValueColumn();

    // Grid events. HookEditor: an in-place editor's keys and mouse clicks keep selstart.
    void HookEditor(QWidget* Editor);
    void CellClick(int32_t Row, int32_t Col);
    void CellDblClick(int32_t Row, int32_t Col);
    void FocusedRecordChanged();

    // Buttons.
    void buUpdateClick();
    void OKBtnClick();
    void CancelBtnClick();
    void bthOpenClick();
    void buTestFormulaClick();
    void buFxClick();
    void buSingleGraphClick();
    void buMultipleGraphsClick();
    void buDurationCurveClick();
    void buCarpetClick();
    void buExportTSToClipbordClick();
    void helpButtonClick() override;

    // The text buExportTSToClipbordClick puts on the clipboard.
    QString ClipboardText() const;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    void showEvent(QShowEvent* e) override;

private:
    // The date box's indent: the widths of the columns left of Value.
    void PlaceDateBox();
    QWidget* FDateIndent = nullptr;
    void PostPendingEdit();
    void Graphs(int32_t ChartType, bool Separate);
    void Carpet(int32_t Row);
    void OpenRow(int32_t Row, bool UpdateBefore);
    // The function list on MyTextEdit for a function series; true when the text changed.
    bool EditFormulaInList(int32_t Row, bool UseCaret);
    bool FFilling = false;
    bool FClosing = false;
};

// Shows the dialog modally for the current alternative; always true.
bool ShowTimeSeriesOverview(QWidget* Owner = nullptr);

}  // namespace kx
