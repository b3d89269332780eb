/*
 * Lists the project's time series in a grid, lets the user edit name, symbol, unit and formula,
 * and leads on to graphs, carpets, clipboard export and the series' own edit dialog. A row number
 * is also the series' index in the calculation object. Edits first land in ChangedList;
 * buUpdateClick then compares the listed rows with their series and writes the differences.
 * FFilling has to be set while code fills cells, or its own writes would be recorded as edits.
 * Cancelling writes the texts saved by TakeInitialProperties back the same way.
 */
#include "timeseries/ui/TimeSeriesOverviewFrm.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/ChartType.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "formula/FunctionList.h"
#include "formula/KVCPersistent.h"
#include "formula/KVCTimeValue.h"
#include "formula/KVCUtils.h"
#include "foundation/DateFormats.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include <QtCore/QDateTime>
#include <QtCore/QEvent>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDateTimeEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <memory>

namespace kx {

namespace {

// Each cell keeps the text last accepted, which lets the change handler tell an edit from other
// item changes. The second role holds the icon code of the information cell.
constexpr int kOldTextRole = Qt::UserRole + 1;
constexpr int kNumberRole = Qt::UserRole + 2;

// Returns null for a row out of range, including the -1 Qt reports without a current row, so
// callers can pass currentRow() unchecked and test the result.
TExtCondWeather* Series(int32_t Row)
{
    TExtCondCalc* calc = GetExtCondCalc();
    return calc && Row >= 0 && Row < calc->GetWeatherCount() ? calc->GetWeather(Row) : nullptr;
}

// Falls back to one hour when no project data is available, so the result can be used in step
// calculations.
int32_t StepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
}

bool OperationModule()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() && pid->GetData()->OperationModuleSelected();
}

// A series counts as having values when it has reported no error and its first calculation year
// holds data. Other years are not looked at.
bool HasValues(TExtCondWeather& W) { return W.ErrorList().isEmpty() && W.GetACalcWeatherData(0) != nullptr; }

// The series' calculated value of t's calculation year; false without values for that year.
bool ValueAt(TExtCondCalc& Calc, const TExtCondWeather& W, TDateTime T, double& Value)
{
    // Values are kept per calculation year, so the year's index is found from the time before the
    // value is read.
    const TTimeValue* tv = W.GetACalcWeatherData(Calc.YearNdx(T));
    if (!tv) return false;
    Value = tv->Value(T);
    return true;
}

QString Number(double V) { return FormatFloat(QStringLiteral("#,##0.00;-#,##0.00"), V); }

// Draws the precedent/dependent frame of the symbol cell and the change marker.
class TOverviewDelegate : public QStyledItemDelegate {
public:
    // The form is parent and data source at once. The grid does not own its delegate, so the
    // parent deletes it, and the reference stays valid that long.
    TOverviewDelegate(TTimeSeriesOverviewform& Form) : QStyledItemDelegate(&Form), FForm(Form) {}
    // Every in-place text editor reports its caret to the dialog.
    QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The editor is made by the base class and only registered here, so editing itself works
        // as in a plain table.
        QWidget* e = QStyledItemDelegate::createEditor(Parent, Option, Index);
        if (e) FForm.HookEditor(e);
        return e;
    }
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The normal cell is painted first; frame and marker then lie on top of it.
        QStyledItemDelegate::paint(P, Option, Index);
        const int col = Index.column();
        if (col > TTimeSeriesOverviewform::colFunctionTxt) return;
        const int row = Index.row();
        P->save();
        if (col == TTimeSeriesOverviewform::colTsSymbol) {
            const int32_t dep = FForm.Dependents(row);
            if (dep != 0) {
                // A negative mark is a series the focused one draws on, framed red; a positive one
                // depends on it, framed green. FocusedRecordChanged sets these marks.
                P->setPen(QPen(dep < 0 ? QColor(Qt::red) : QColor(Qt::green), 1));
                P->setBrush(Qt::NoBrush);
                // An outline of one pixel reaches past the given size, so the rectangle is made
                // one smaller to stay inside the cell.
                P->drawRect(Option.rect.adjusted(0, 0, -1, -1));
            }
        }
        // A recorded edit shows as a pink square of 10 by 10 in the upper right corner.
        if (FForm.CellChanged(row, col))
            P->fillRect(QRect(Option.rect.right() - 9, Option.rect.top(), 10, 10), QColor(255, 182, 193));
        P->restore();
    }

private:
    TTimeSeriesOverviewform& FForm;
};

}  // namespace

// Builds the controls and connects them but loads no series; RefreshOverview fills the grid later.
// The buttons and Panel1 come from the base class.
TTimeSeriesOverviewform::TTimeSeriesOverviewform(QWidget* Parent) : TKVOverviewBaseFormDialog(Parent)
{
    setObjectName(QStringLiteral("TimeSeriesOverviewform"));
    setWindowTitle(QStringLiteral("Time series overview"));
    resize(1100, 560);
    auto* lay = new QVBoxLayout(Panel1);
    lay->setContentsMargins(0, 0, 0, 0);
    edDateTime = new QDateTimeEdit(Panel1);
    edDateTime->setTimeSpec(Qt::UTC);  // the project's times, zone-free
    edDateTime->setObjectName(QStringLiteral("edDateTime"));
    edDateTime->setDisplayFormat(DateEditFormat(true));
    // The date box stands above the Value column (PlaceDateBox).
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    // An empty spacer whose width pushes the date box to the right.
    FDateIndent = new QWidget(Panel1);
    top->addWidget(FDateIndent);
    top->addWidget(edDateTime);
    top->addStretch(1);
    lay->addLayout(top);
    tvTimeSeriesOverview = new QTableWidget(0, ColumnCount, Panel1);
    tvTimeSeriesOverview->setObjectName(QStringLiteral("tvTimeSeriesOverview"));
    tvTimeSeriesOverview->setHorizontalHeaderLabels({QStringLiteral("Series Name"), QStringLiteral("Symbol"),
                                                     QStringLiteral("Unit"), QStringLiteral("Function"), QString(),
                                                     QStringLiteral("Value"), QStringLiteral("Min."),
                                                     QStringLiteral("Max."), QStringLiteral("Mean"), QString(),
                                                     QString(), QString(), QStringLiteral("Edit"),
                                                     QStringLiteral("Dependents"), QString()});
    tvTimeSeriesOverview->horizontalHeaderItem(colShowGraph)
        ->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    tvTimeSeriesOverview->horizontalHeaderItem(colComment)->setToolTip(QStringLiteral("Information"));
    // Hidden columns still hold their cells. The type and dependents columns serve as storage per
    // row, read by Kind and Dependents.
    for (int c : {colFxBtn, colShowCarpet, colOpenEdit, colDependents, colType}) tvTimeSeriesOverview->setColumnHidden(c, true);
    tvTimeSeriesOverview->setColumnWidth(colTsName, 200);
    tvTimeSeriesOverview->setColumnWidth(colFunctionTxt, 220);
    tvTimeSeriesOverview->setColumnWidth(colShowGraph, 28);
    tvTimeSeriesOverview->setColumnWidth(colComment, 40);
    tvTimeSeriesOverview->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvTimeSeriesOverview->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTimeSeriesOverview->setItemDelegate(new TOverviewDelegate(*this));
    lay->addWidget(tvTimeSeriesOverview, 1);
    // Never shown: it carries a formula to and from the function list, which works on a line edit.
    MyTextEdit = new QLineEdit(this);
    MyTextEdit->setObjectName(QStringLiteral("MyTextEdit"));
    MyTextEdit->hide();

    // Update stays off until a cell is edited.
    buUpdate->setEnabled(false);
    connect(buUpdate, &QPushButton::clicked, this, [this] { buUpdateClick(); });
    // Connections from this button to the dialog are removed first, so that a click runs the
    // handler below and not an inherited one as well.
    disconnect(OKBtn, nullptr, this, nullptr);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    disconnect(CancelBtn, nullptr, this, nullptr);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    SetClickHandler(btnOpen, [this] { bthOpenClick(); });
    SetClickHandler(buFxTest, [this] { buTestFormulaClick(); });
    SetClickHandler(buFx, [this] { buFxClick(); });
    SetClickHandler(buSingleGraph, [this] { buSingleGraphClick(); });
    SetClickHandler(buMultipleGraphs, [this] { buMultipleGraphsClick(); });
    SetClickHandler(buCarpet, [this] { buCarpetClick(); });
    SetClickHandler(buExportTSToClipbord, [this] { buExportTSToClipbordClick(); });
    SetClickHandler(buDurationCurve, [this] { buDurationCurveClick(); });

    connect(tvTimeSeriesOverview, &QTableWidget::cellClicked, this, [this](int r, int c) { CellClick(r, c); });
    connect(tvTimeSeriesOverview, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { CellDblClick(r, c); });
    // Moving within a row keeps the focused series, so the dependency marks are recomputed only
    // when the row changes.
    connect(tvTimeSeriesOverview, &QTableWidget::currentCellChanged, this,
            [this](int r, int, int pr, int) { if (r != pr) FocusedRecordChanged(); });
    connect(tvTimeSeriesOverview, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* It) {
        // Changes made by the code itself are not edits.
        if (FFilling) return;
        const int col = It->column();
        // Only the columns up to the formula can be edited; check marks and computed values end
        // here.
        if (col > colFunctionTxt) return;
        const QString now = It->text();
        const QString old = It->data(kOldTextRole).toString();
        // itemChanged also fires for changes of other item data, such as a background, where the
        // text is still the same.
        if (now == old) return;
        // This call fires itemChanged again. As the stored text is already the new one, the nested
        // call ends at the comparison above and the edit is recorded once.
        It->setData(kOldTextRole, now);
        RecordCellChange(It->row(), col, now, old);
        // A formula applies at once; the grid is rebuilt after the editor has let go.
        if (col == colFunctionTxt)
            QTimer::singleShot(0, this, [this] {
                // The update has to come first, because refreshing rebuilds the cells from the
                // series and would drop a formula not yet written.
                buUpdateClick();
                RefreshOverview();
            });
    });
    connect(tvTimeSeriesOverview->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { PlaceDateBox(); });
    PlaceDateBox();
    // RefreshOverview also sets the date and fills the column itself afterwards, so its own change
    // is ignored here.
    connect(edDateTime, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!FFilling) FillValueColumn();
    });
}

// Adds up the row header, the frame and the columns left of the Value column. It has to run again
// whenever one of these widths changes.
void TTimeSeriesOverviewform::PlaceDateBox()
{
    // The size hint gives a width even before the grid has been laid out.
    int left = tvTimeSeriesOverview->verticalHeader()->sizeHint().width() + tvTimeSeriesOverview->frameWidth() + 1;
    for (int c : {colTsName, colTsSymbol, colTSUnit, colFunctionTxt, colShowGraph}) left += tvTimeSeriesOverview->columnWidth(c);
    FDateIndent->setFixedWidth(left);
}

// The constructor measured before the window was on screen, so the position is computed once more
// on showing.
void TTimeSeriesOverviewform::showEvent(QShowEvent* e)
{
    TKVOverviewBaseFormDialog::showEvent(e);
    PlaceDateBox();
}

// A missing cell reads as empty text, which Kind and Dependents in turn convert to 0.
QString TTimeSeriesOverviewform::CellText(int32_t Row, int32_t Col) const
{
    const QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, Col);
    return it ? it->text() : QString();
}

// A missing cell counts as not marked.
bool TTimeSeriesOverviewform::Marked(int32_t Row) const
{
    const QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, colShowGraph);
    return it && it->checkState() == Qt::Checked;
}

int32_t TTimeSeriesOverviewform::Kind(int32_t Row) const { return CellText(Row, colType).toInt(); }

// Gives -1 for a missing cell, the same code SeriesInfoHint uses for a row without an icon.
int32_t TTimeSeriesOverviewform::IconCode(int32_t Row) const
{
    const QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, colComment);
    return it ? it->data(kNumberRole).toInt() : -1;
}

int32_t TTimeSeriesOverviewform::Dependents(int32_t Row) const { return CellText(Row, colDependents).toInt(); }

// buUpdateClick does not empty the list, so a cell keeps its marker after its change has been
// written, until the dialog is closed.
bool TTimeSeriesOverviewform::CellChanged(int32_t Row, int32_t Col) const
{
    for (const TChangedRec& r : ChangedList)
        if (r.row == Row && r.col == Col) return true;
    return false;
}

// Setting the text raises itemChanged, so the change is recorded just like a typed one. Cells that
// are not editable are left alone.
void TTimeSeriesOverviewform::EditCell(int32_t Row, int32_t Col, const QString& Text)
{
    if (QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, Col))
        if (it->flags() & Qt::ItemIsEditable) it->setText(Text);
}

// Has to run before the first edit, as these texts are what a cancel returns to. Entry i belongs
// to row i, and the formula is kept in its storage form.
void TTimeSeriesOverviewform::TakeInitialProperties()
{
    InitPropList.clear();
    TExtCondCalc* calc = GetExtCondCalc();
    for (int32_t i = 0; calc && i < calc->GetWeatherCount(); ++i) {
        const TExtCondWeather* w = calc->GetWeather(i);
        InitPropList.push_back({w->GetDataName(), w->Symbol(), w->WeatherUnit(), w->FuncFormular()});
    }
}

// Returns the icon code of a series and appends its hint to HintList. It must be called once per
// row in rising order, because the hint is later looked up by row number.
int32_t TTimeSeriesOverviewform::SeriesInfoHint(int32_t i)
{
    TExtCondWeather* w = Series(i);
    if (!w) {
        // An empty hint keeps the following entries aligned with their rows.
        HintList.append(QString());
        return -1;
    }
    // W, N and C stand for warning, notice and comment. They decide both which lines go into the
    // hint and which code is returned.
    const bool W = !HasValues(*w);
    const bool N = w->TSFConversionType() == tsfcConvTable || w->TSFConversionType() == tsfcCycle;
    const bool C = !w->Description().isEmpty();
    QStringList lines;
    if (W) lines << QStringLiteral("Warning") + QStringLiteral(": ") + QStringLiteral("Error in data");
    if (N)
        lines << QStringLiteral("Notice") + QStringLiteral(": ") +
                     (w->TSFConversionType() == tsfcConvTable ? QStringLiteral("Conversiontable is present")
                                                              : QStringLiteral("Cycle function is used"));
    if (C) lines << QStringLiteral("Comment") + QStringLiteral(": ") + w->Description();
    HintList.append(lines.join(QLatin1Char('\n')));
    // A comment alone gives 0, a notice 1, a warning 2, notice with comment 3, warning with
    // comment 4, warning with notice 5, all three 6 and none -1.
    if (C) return N ? (W ? 6 : 3) : (W ? 4 : 0);
    return N ? (W ? 5 : 1) : (W ? 2 : -1);
}

// Averages the series over the whole calculation period, one sample per step. A step without a
// value adds 0 and still counts in the divisor. Without data for the first year the result is 0.
double TTimeSeriesOverviewform::SeriesPlanningMean(int32_t i)
{
    TExtCondCalc* calc = GetExtCondCalc();
    TExtCondWeather* w = Series(i);
    if (!calc || !w || !w->GetACalcWeatherData(0)) return 0;
    const int32_t step = StepMinutes();
    const TDateTime start = calc->CalcStartTime();
    const TDateTime end = calc->CalcEndTime();
    // One day in steps of 15 minutes gives 24 / 0.25 = 96. Rounding removes the small error of the
    // date difference, which could otherwise cost a step.
    const int64_t n = std::llround((end - start) * 24.0 / (step / 60.0));
    // An empty or reversed period has no steps to divide by.
    if (n <= 0) return 0;
    TTimeValue grid;
    const bool oper = OperationModule();
    // With the operation module the series is first copied to a grid for the period and sampled
    // from there. Otherwise each step reads the values of its own year.
    if (oper) {
        TProjectIDCalc* pid = GetProjectIDCalc();
        grid.CopyTimeSeries(*w->GetACalcWeatherData(0), false, start, end,
                            pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthForCalculation() : step,
                            w->UseWeekConservation(), nullptr, 0, 0);
    }
    double sum = 0;
    for (int64_t k = 0; k < n; ++k) {
        // Each time is computed from the start, so rounding errors do not add up over a long
        // period.
        const TDateTime t = start + double(k) * step / 1440.0;
        double v = 0;
        if (oper)
            v = grid.Value(t);
        else
            ValueAt(*calc, *w, t, v);
        sum += v;
    }
    return sum / double(n);
}

// Rebuilds all rows from the series, so edits not yet written are lost; callers with such edits
// run buUpdateClick first. Painting is switched off meanwhile to avoid flicker.
void TTimeSeriesOverviewform::RefreshOverview()
{
    FFilling = true;
    tvTimeSeriesOverview->setUpdatesEnabled(false);
    // Going down to no rows first discards the old items, so no cell keeps an earlier icon, colour
    // or check mark.
    tvTimeSeriesOverview->setRowCount(0);
    HintList.clear();
    TExtCondCalc* calc = GetExtCondCalc();
    const int32_t count = calc ? calc->GetWeatherCount() : 0;
    // HasValues looks at the error lists, so old entries must be gone before the loop below tests
    // the series.
    for (int32_t i = 0; i < count; ++i) calc->GetWeather(i)->ErrorList().clear();
    tvTimeSeriesOverview->setRowCount(count);
    const QColor buttonFace = palette().color(QPalette::Button);
    for (int32_t i = 0; i < count; ++i) {
        TExtCondWeather* w = calc->GetWeather(i);
        const bool noValues = !HasValues(*w);
        // Only a time series function without a cycle gets an editable formula. The kind is kept
        // in the hidden type column for later clicks.
        const int32_t kind = !w->IsTimeSeriesFunction()            ? kindSeries
                             : w->TSFConversionType() == tsfcCycle ? kindCycle
                                                                   : kindFunction;
        auto put = [&](int col, const QString& text, bool editable) {
            auto* it = new QTableWidgetItem(text);
            // The starting text is stored with the cell, so a later edit has something to be
            // compared with.
            it->setData(kOldTextRole, text);
            Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (editable) f |= Qt::ItemIsEditable;
            it->setFlags(f);
            tvTimeSeriesOverview->setItem(i, col, it);
            return it;
        };
        put(colTsName, w->GetDataName(), true);
        put(colTsSymbol, w->Symbol(), true);
        put(colTSUnit, w->WeatherUnit(), true);
        const QString formula = FormulaFromStorage(w->FuncFormular());
        QTableWidgetItem* fx = put(colFunctionTxt, formula, kind == kindFunction);
        QTableWidgetItem* fxBtn = put(colFxBtn, formula, false);
        // The button colour shows that the formula of this row cannot be edited.
        if (kind != kindFunction) {
            fx->setBackground(buttonFace);
            fxBtn->setBackground(buttonFace);
        }
        QTableWidgetItem* mark = put(colShowGraph, QString(), false);
        mark->setCheckState(Qt::Unchecked);
        put(colCalcTimeValue, QString(), false)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int col : {colMin, colMax, colMean}) {
            double v = 0;
            if (!noValues)
                v = col == colMin ? calc->TSMinValuePlanning(i) : col == colMax ? calc->TSMaxValuePlanning(i)
                                                                                 : SeriesPlanningMean(i);
            // A series without values shows empty cells here, not zeros, which could be taken for
            // results.
            put(col, noValues ? QString() : Number(v), false)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        const int32_t code = SeriesInfoHint(i);
        QTableWidgetItem* info = put(colComment, QString(), false);
        info->setData(kNumberRole, code);
        info->setToolTip(HintList.value(i));
        if (code >= 0) {
            // When several states meet, the warning icon wins over the notice and the notice over
            // the comment. The tooltip still lists them all.
            const bool warn = code == 2 || code == 4 || code == 5 || code == 6;
            const bool notice = code == 1 || code == 3;
            info->setIcon(style()->standardIcon(warn     ? QStyle::SP_MessageBoxWarning
                                                : notice ? QStyle::SP_MessageBoxInformation
                                                         : QStyle::SP_FileDialogInfoView));
        }
        put(colShowCarpet, QString(), false)->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
        put(colOpenEdit, QStringLiteral("…"), false)->setTextAlignment(Qt::AlignCenter);
        put(colDependents, QStringLiteral("0"), false);
        put(colType, QString::number(kind), false);
    }
    tvTimeSeriesOverview->setColumnHidden(colMin, false);
    tvTimeSeriesOverview->setColumnHidden(colMax, false);
    // Each refresh returns the date box to the start of the calculation. FFilling is still set, so
    // this does not fill the column yet.
    if (calc) edDateTime->setDateTime(DateTimeToQDateTime(calc->CalcStartTime()));
    FFilling = false;
    // Called directly, because the date box sends no signal when its date stays the same.
    FillValueColumn();
    PlaceDateBox();
    tvTimeSeriesOverview->setUpdatesEnabled(true);
}

// Shows the values at the date box's time and touches no other column, so changing the date does
// not need a full refresh.
void TTimeSeriesOverviewform::FillValueColumn()
{
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc) return;
    const TDateTime d = QDateTimeToDateTime(edDateTime->dateTime());
    // The earlier state is put back at the end, so a caller that is filling the grid itself keeps
    // its protection.
    const bool was = FFilling;
    FFilling = true;
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i) {
        TExtCondWeather* w = Series(i);
        if (!w || !HasValues(*w)) continue;  // keeps its cell
        double v = 0;
        if (ValueAt(*calc, *w, d, v))
            if (QTableWidgetItem* it = tvTimeSeriesOverview->item(i, colCalcTimeValue)) it->setText(Number(v));
    }
    FFilling = was;
}

// Entries are appended, so a cell edited twice appears twice. Lookups only ask whether a row or
// cell is present.
void TTimeSeriesOverviewform::RecordCellChange(int32_t Row, int32_t Col, const QString& NewText, const QString& OldText)
{
    ChangedList.push_back({Col, Row, NewText, OldText});
    buUpdate->setEnabled(true);
    // The marker is painted by the delegate from the list, so the grid needs a repaint to show it.
    tvTimeSeriesOverview->viewport()->update();
}

// Takes over text still being typed. The editor is found through the focus and must lie inside the
// grid; otherwise nothing happens.
void TTimeSeriesOverviewform::PostPendingEdit()
{
    QWidget* editor = QApplication::focusWidget();
    if (editor && tvTimeSeriesOverview->viewport()->isAncestorOf(editor)) {
        // The two slots are protected in Qt's view class and are therefore called by name. The
        // text has to be committed before the editor is closed, and the direct call records the
        // edit before this method returns.
        QMetaObject::invokeMethod(tvTimeSeriesOverview, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(tvTimeSeriesOverview, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

// Writes recorded edits to their series and recalculates when a formula changed. Each field is
// compared with the series first, so running it again without new edits writes nothing.
void TTimeSeriesOverviewform::buUpdateClick()
{
    PostPendingEdit();
    TKVMain* alt = CurrentKVMain();
    TExtCondCalc* calc = GetExtCondCalc();
    if (!alt || !calc) return;
    // Editing elsewhere is ended before the series are changed from here.
    StopEditForms(*alt);
    bool changed = false;
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i) {
        bool inList = false;
        for (const TChangedRec& r : ChangedList) inList = inList || r.row == i;
        TExtCondWeather* w = Series(i);
        if (!inList || !w) continue;
        bool itemChanged = false;
        const QString symbol = CellText(i, colTsSymbol).trimmed();
        // An empty symbol is not accepted, and a difference in upper and lower case alone counts
        // as no change.
        if (!symbol.isEmpty() && symbol.compare(w->Symbol(), Qt::CaseInsensitive) != 0) {
            // The references elsewhere are updated while the series still has its old symbol, as
            // that is passed along; SetSymbol replaces it right after.
            alt->WeatherSymbolUpdateAnyWhere(w->UniqueID(), w->UniqueID(), w->Symbol(), symbol);
            w->SetSymbol(symbol);
            itemChanged = true;
        }
        const QString unit = CellText(i, colTSUnit);
        // Unlike symbol and name, the unit may be cleared.
        if (unit.compare(w->WeatherUnit(), Qt::CaseInsensitive) != 0) {
            w->SetWeatherUnit(unit);
            itemChanged = true;
        }
        const QString name = CellText(i, colTsName).trimmed();
        if (!name.isEmpty() && name.compare(w->GetDataName(), Qt::CaseInsensitive) != 0) {
            // The node's rename tells the economy data and the formulas that name the
            // series; a name the tree refuses leaves the item as it was.
            if (TKVSubData* sd = alt->GetSubData(w))
                if (alt->SetName(sd, name, true, true, false)) itemChanged = true;
        }
        if (Kind(i) == kindFunction) {
            const QString formula = FormulaToStorage(CellText(i, colFunctionTxt));
            // Formulas are compared in storage form and exactly, so here a change of letter case
            // does count.
            if (formula != w->FuncFormular()) {
                // Asks for the recalculation further down, since a new formula can change the
                // values of other series too.
                alt->FFullUpdateTimeseriesFlag = true;
                w->SetFuncFormular(formula);
                itemChanged = true;
            }
        }
        if (itemChanged) {
            w->SetChanged(true);
            changed = true;
        }
        // Tests the series' own flag and not itemChanged, so a series already marked as changed is
        // passed on as well.
        if (w->GetChanged()) alt->RestoreDataChanged([alt](TKVBaseData* d) { alt->PropagateEditToAlternatives(d); });
    }
    if (alt->FFullUpdateTimeseriesFlag && alt->ReadyForCalculation(false)) {
        // In the reference, the series of each alternative in the list are recalculated; elsewhere
        // only those of the current one.
        if (alt->IsReference()) {
            TKVMainList& list = KVMainList();
            for (int32_t a = 0; a < list.Count(); ++a) {
                // GetExtCondCalc is asked again after each switch, so that it answers for the
                // alternative just made current.
                SetCurrentKVMain(list.Items(a));
                if (TExtCondCalc* c = GetExtCondCalc()) c->TimeSeriesFullUpdate();
            }
            // The loop leaves the last alternative current, so entry 0 is selected again.
            if (list.Count() > 0) SetCurrentKVMain(list.Items(0));
        } else {
            calc->TimeSeriesFullUpdate();
        }
    }
    // Done after the recalculation, so the grid shows the new values.
    if (changed) RefreshOverview();
    buUpdate->setEnabled(false);
}

// Puts the starting texts back into the grid and lets buUpdateClick write them. This also takes
// back edits that had already been applied, because their rows are still in ChangedList.
void TTimeSeriesOverviewform::RevertOverviewChanges()
{
    if (!ChangedList.empty()) {
        // Without the flag each restored text would be recorded as a new edit, and a formula would
        // start another update.
        FFilling = true;
        // Both sizes limit the loop, since the rows and the saved entries are counted at different
        // times.
        for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount() && i < int32_t(InitPropList.size()); ++i) {
            const TDataRec& r = InitPropList[size_t(i)];
            auto set = [&](int col, const QString& text) {
                if (QTableWidgetItem* it = tvTimeSeriesOverview->item(i, col)) it->setText(text);
            };
            set(colTsName, r.dName);
            set(colTsSymbol, r.dSymbol);
            set(colTSUnit, r.dUnit);
            set(colFunctionTxt, FormulaFromStorage(r.dFormula));
        }
        FFilling = false;
    }
    buUpdateClick();
    buUpdate->setEnabled(false);
}

// The flag is set before the dialog ends, so closeEvent does not ask about changes.
void TTimeSeriesOverviewform::OKBtnClick()
{
    ClosedFromButton = true;
    accept();
}

void TTimeSeriesOverviewform::CancelBtnClick()
{
    ClosedFromButton = true;
    RevertOverviewChanges();
    // Calls the base class directly, because this class's own reject leads to close and its
    // question.
    QDialog::reject();
}

// The base version would hide the dialog without a close event, and changes would not be asked
// about.
void TTimeSeriesOverviewform::reject()
{
    // Escape goes the way of the window frame.
    close();
}

// Asks about recorded edits unless OK or Cancel was used. Yes keeps them; any other answer
// restores the starting state.
void TTimeSeriesOverviewform::closeEvent(QCloseEvent* e)
{
    // Text still in an open editor has to be recorded first, or the test below would miss it.
    PostPendingEdit();
    if (!ClosedFromButton && !ChangedList.empty() && !FClosing) {
        // Guards against a second close request arriving while the question is open.
        FClosing = true;
        const TModalResult r = axsMessageDlg(QStringLiteral("Update changes"), mtConfirmation, {mbYes, mbCancel}, 0);
        if (r == mrYes) {
            // The button is enabled only while edits wait to be written. If they were applied
            // earlier, Yes has nothing left to do.
            if (buUpdate->isEnabled()) buUpdateClick();
        } else {
            RevertOverviewChanges();
        }
    }
    e->accept();
    // Ends the modal loop with the result of a cancelled dialog, whatever the answer was.
    done(QDialog::Rejected);
}

void TTimeSeriesOverviewform::HookEditor(QWidget* Editor)
{
    // Only line edits have the caret position read in eventFilter, so other editors are not
    // watched.
    if (qobject_cast<QLineEdit*>(Editor)) Editor->installEventFilter(this);
}

// Only watches: every event is passed on to the base class, so typing and clicking work as usual.
bool TTimeSeriesOverviewform::eventFilter(QObject* Watched, QEvent* Event)
{
    // The caret as a key or the mouse leaves it: the function list inserts there, also
    // after the editor closed on the click of the list's button.
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        if (auto* le = qobject_cast<QLineEdit*>(Watched)) {
            const bool after = Event->type() == QEvent::KeyRelease || Event->type() == QEvent::MouseButtonRelease;
            if (!after) {
                // The filter runs before the editor handles the event, so this is the caret before
                // the key or click takes effect.
                selstart = le->cursorPosition();
            } else {
                // The editor may be deleted before the timer fires, and the guarded pointer then
                // turns null. The position read below at once remains as the last known one.
                QPointer<QLineEdit> guard(le);
                QTimer::singleShot(0, this, [this, guard] {
                    if (guard) selstart = guard->cursorPosition();
                });
                selstart = le->cursorPosition();
            }
        }
        break;
    default:
        break;
    }
    return TKVOverviewBaseFormDialog::eventFilter(Watched, Event);
}

// Shows the formula buttons only while a formula cell of an editable function was clicked last.
void TTimeSeriesOverviewform::CellClick(int32_t Row, int32_t Col)
{
    if (Col == colFunctionTxt) {
        const bool fx = Kind(Row) == kindFunction;
        bbtFx->setVisible(fx);
        bbtFxTest->setVisible(fx);
    } else {
        bbtFx->setVisible(false);
        bbtFxTest->setVisible(false);
    }
    // The cell is not user checkable, so Qt does not toggle the mark itself and it is switched
    // here.
    if (Col == colShowGraph)
        if (QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, colShowGraph))
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    // The button columns (hidden unless a layout shows them) act on their row at once.
    if (Col == colShowCarpet) Carpet(Row);
    if (Col == colOpenEdit) OpenRow(Row, false);
}

// Lets the function list work on a copy of the cell's formula and tells whether the text differs
// afterwards. The new text stays in MyTextEdit for the caller; neither the grid nor the series is
// changed here.
bool TTimeSeriesOverviewform::EditFormulaInList(int32_t Row, bool UseCaret)
{
    TExtCondWeather* w = Series(Row);
    if (!w || Kind(Row) != kindFunction) return false;
    const QString before = CellText(Row, colFunctionTxt);
    MyTextEdit->setText(before);
    // The caret saved by eventFilter decides where a function is inserted. Without it, or with an
    // empty formula, insertion starts at the front.
    MyTextEdit->setCursorPosition(UseCaret && !before.isEmpty() ? selstart : 0);
    // Without a registered function list the text stays as it was and the method returns false.
    if (BaseFormHooks().ShowFunctionList) BaseFormHooks().ShowFunctionList(MyTextEdit, FlTSFunc, w);
    return MyTextEdit->text().compare(before, Qt::CaseInsensitive) != 0;
}

void TTimeSeriesOverviewform::buFxClick()
{
    const int32_t row = tvTimeSeriesOverview->currentRow();
    if (row < 0) {
        axsShowMessage(QStringLiteral("No checked/Focussed Line"));
        return;
    }
    if (!EditFormulaInList(row, true)) return;
    TKVMain* alt = CurrentKVMain();
    if (alt) {
        // Marks the time series for a full recalculation before the new formula is written.
        alt->FFullUpdateTimeseriesFlag = true;
        alt->ReadyForCalculation(false);
    }
    // Set so that the change handler does not record the new text and start its own delayed
    // update; both are done by hand below.
    FFilling = true;
    // The old text has to be read before the cell is overwritten, since it goes into the change
    // record.
    const QString old = CellText(row, colFunctionTxt);
    if (QTableWidgetItem* it = tvTimeSeriesOverview->item(row, colFunctionTxt)) {
        it->setText(MyTextEdit->text());
        it->setData(kOldTextRole, MyTextEdit->text());
    }
    FFilling = false;
    RecordCellChange(row, colFunctionTxt, MyTextEdit->text(), old);
    buUpdateClick();
    RefreshOverview();
}

void TTimeSeriesOverviewform::CellDblClick(int32_t Row, int32_t Col)
{
    if (Col != colFunctionTxt || Kind(Row) != kindFunction) return;
    // A double click may already have opened the cell's editor. It is committed and closed, so the
    // function list starts from the current text.
    PostPendingEdit();
    if (!EditFormulaInList(Row, false)) return;
    const QString text = MyTextEdit->text();
    // The series gets the formula here directly, so buUpdateClick finds no difference in it. That
    // is why the recalculation flag is set by hand in the next step.
    if (TExtCondWeather* w = Series(Row)) w->SetFuncFormular(FormulaToStorage(text));
    if (TKVMain* alt = CurrentKVMain()) alt->FFullUpdateTimeseriesFlag = true;
    FFilling = true;
    const QString old = CellText(Row, colFunctionTxt);
    if (QTableWidgetItem* it = tvTimeSeriesOverview->item(Row, colFunctionTxt)) {
        it->setText(text);
        it->setData(kOldTextRole, text);
    }
    FFilling = false;
    RecordCellChange(Row, colFunctionTxt, text, old);
    buUpdateClick();
    // Needed here because buUpdateClick refreshes only when it has changed something itself.
    RefreshOverview();
}

void TTimeSeriesOverviewform::buTestFormulaClick()
{
    const int32_t row = tvTimeSeriesOverview->currentRow();
    if (row < 0) {
        axsShowMessage(QStringLiteral("No Focussed row"));
        return;
    }
    if (Kind(row) != kindFunction) return;
    // Tests the text in the grid, which may be newer than the formula stored in the series.
    if (TExtCondWeather* w = Series(row)) w->FormularsArtOk(false, FormulaToStorage(CellText(row, colFunctionTxt)));
}

// Marks the direct neighbours of the focused series in the hidden dependents column; the delegate
// turns the marks into frames. Skipped while the grid is being filled, when the rows are
// incomplete.
void TTimeSeriesOverviewform::FocusedRecordChanged()
{
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc || FFilling) return;
    // Both lists are brought up to date first, as formulas may have changed since the last focus
    // change.
    calc->UpdateDependentsLists();
    calc->UpdatePrecedentsLists();
    FFilling = true;
    // The marks of the previously focused series are cleared before new ones are set.
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i)
        if (QTableWidgetItem* it = tvTimeSeriesOverview->item(i, colDependents)) it->setText(QStringLiteral("0"));
    auto mark = [this](int32_t ndx, const char* v) {
        if (QTableWidgetItem* it = tvTimeSeriesOverview->item(ndx, colDependents)) it->setText(QLatin1String(v));
    };
    if (TExtCondWeather* w = Series(tvTimeSeriesOverview->currentRow())) {
        for (TExtCondWeather* p : w->Precedents1Level) mark(calc->UIDToNdxWeather(p->UniqueID()), "-1");
        // Runs second, so a series that is both source and dependent ends with 1 and a green
        // frame.
        for (TExtCondWeather* d : w->Dependents1Level) mark(calc->UIDToNdxWeather(d->UniqueID()), "1");
    }
    FFilling = false;
    tvTimeSeriesOverview->viewport()->update();
}

// Opens the series' own edit dialog. UpdateBefore decides whether recorded grid edits are written
// before that dialog or after it.
void TTimeSeriesOverviewform::OpenRow(int32_t Row, bool UpdateBefore)
{
    TKVMain* alt = CurrentKVMain();
    TExtCondWeather* w = Series(Row);
    if (alt && w) {
        StopEditForms(*alt);
        if (UpdateBefore) buUpdateClick();
        if (TKVSubData* sd = alt->GetSubData(w)) {
            if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(sd);
            alt->StartEditInDlg(sd);
        }
        if (!UpdateBefore) buUpdateClick();
        // The data tree shows the category again; nothing else is opened for editing.
        if (TKVSubData* ext = alt->SubDataById(200))
            if (KVMainHooks().SelectTreeEntry) KVMainHooks().SelectTreeEntry(*alt, ext, false, false);
    }
    // The dialog may have changed the series, so the grid is read again in any case.
    RefreshOverview();
}

void TTimeSeriesOverviewform::bthOpenClick()
{
    const int32_t row = tvTimeSeriesOverview->currentRow();
    if (row < 0) {
        axsShowMessage(QStringLiteral("No Focussed row"));
        RefreshOverview();
        return;
    }
    OpenRow(row, true);
}

// Marked rows take precedence, and the focused row counts only when none is marked. The list can
// be empty, and the pointers are not owned by it.
std::vector<TExtCondWeather*> TTimeSeriesOverviewform::SelectedSeriesList() const
{
    std::vector<TExtCondWeather*> list;
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i)
        if (Marked(i))
            if (TExtCondWeather* w = Series(i)) list.push_back(w);
    if (list.empty())
        if (TExtCondWeather* w = Series(tvTimeSeriesOverview->currentRow())) list.push_back(w);
    return list;
}

void TTimeSeriesOverviewform::Graphs(int32_t ChartType, bool Separate)
{
    const std::vector<TExtCondWeather*> chosen = SelectedSeriesList();
    if (chosen.empty()) {
        axsShowMessage(QStringLiteral("No checked/Focussed Line"));
        // The duration curve still asks for its (empty) window.
        if (ChartType != ctDurationCurve) return;
    }
    // The list is handed over to the graph window below. If the method returns before that, it is
    // freed here.
    auto list = std::make_unique<TNamedList>();
    list->SetName(windowTitle());
    for (TExtCondWeather* w : chosen) list->append(w);
    TExtCondCalc* calc = GetExtCondCalc();
    // The graph window is an optional hook, and without it the call ends quietly.
    if (!calc || !BaseFormHooks().ShowTimeSeriesGraph) return;
    // For a list the window's last flag chooses one chart per series over all in one chart.
    BaseFormHooks().ShowTimeSeriesGraph(nullptr, std::move(list), calc->CalcStartTime(), calc->CalcEndTime(),
                                        TChartType(ChartType), Separate);
}

void TTimeSeriesOverviewform::buSingleGraphClick() { Graphs(ctLines, false); }
void TTimeSeriesOverviewform::buMultipleGraphsClick() { Graphs(ctLines, true); }
void TTimeSeriesOverviewform::buDurationCurveClick() { Graphs(ctDurationCurve, false); }

// Joins the values of all calculation years into one series, so the carpet runs over the whole
// period.
void TTimeSeriesOverviewform::Carpet(int32_t Row)
{
    TExtCondCalc* calc = GetExtCondCalc();
    TExtCondWeather* w = Series(Row);
    if (!calc || !w) return;
    TTimeValue all;
    const int32_t years = calc->YearsInCalculation();
    // Years without values are skipped. If none has any, the list is empty and the investigator
    // does not open.
    for (int32_t y = 0; y < years; ++y)
        if (const TTimeValue* tv = w->GetACalcWeatherData(y)) all.AddTimeValue(*tv, nullptr);
    TTimeValueAr values;
    all.ExtractArray(values);
    ShowTimeSeriesInvestigator(w, values, w->WeatherUnit(), w->GetDataName(), QString(), QString());
}

// Works on the focused row alone and ignores check marks, as a carpet shows one series.
void TTimeSeriesOverviewform::buCarpetClick()
{
    const int32_t row = tvTimeSeriesOverview->currentRow();
    if (row < 0) {
        axsShowMessage(QStringLiteral("No Focussed row"));
        return;
    }
    Carpet(row);
}

// Builds a heading and one line per step with one field per chosen series. The result is empty
// when no series is chosen or no calculation exists.
QString TTimeSeriesOverviewform::ClipboardText() const
{
    TExtCondCalc* calc = GetExtCondCalc();
    std::vector<TExtCondWeather*> marked;
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i)
        if (Marked(i))
            if (TExtCondWeather* w = Series(i)) marked.push_back(w);
    const bool useMarked = !marked.empty();
    // As for the graphs, the focused row stands in when no row is marked.
    std::vector<TExtCondWeather*> chosen = marked;
    if (!useMarked)
        if (TExtCondWeather* w = Series(tvTimeSeriesOverview->currentRow())) chosen.push_back(w);
    if (!calc || chosen.empty()) return QString();
    QStringList lines;
    QString head = QStringLiteral("Date-Time");
    for (TExtCondWeather* w : chosen) head += QLatin1Char('\t') + w->GetDataName();
    lines << head;
    // Times are counted in days, so 15 minutes become 15 / 1440.
    const double step = StepMinutes() / 1440.0;
    const TDateTime start = calc->CalcStartTime();
    const TDateTime end = calc->CalcEndTime();
    // Steps counted from the start, so that rounding does not add or drop the last one.
    for (int64_t j = 0;; ++j) {
        const TDateTime t = start + double(j) * step;
        // The end itself is included, and the tolerance of 1e-9 day keeps rounding from dropping
        // it. One day in hourly steps thus gives 25 lines.
        if (t > end + 1e-9) break;
        QString line = DateTimeToStr(t);
        for (TExtCondWeather* w : chosen) {
            line += useMarked ? QStringLiteral("\t") : QStringLiteral(";");
            double v = 0;
            // A year without values gives an empty field.
            if (ValueAt(*calc, *w, t, v)) line += FloatToStr(v);
        }
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

void TTimeSeriesOverviewform::buExportTSToClipbordClick()
{
    bool anyMarked = false;
    for (int32_t i = 0; i < tvTimeSeriesOverview->rowCount(); ++i) anyMarked = anyMarked || Marked(i);
    // Tested first, so the clipboard keeps its contents when there is nothing to export.
    if (!anyMarked && tvTimeSeriesOverview->currentRow() < 0) {
        axsShowMessage(QStringLiteral("No checked/Focussed Line"));
        return;
    }
    // Building the text can take a while for long periods. Each override cursor must be matched by
    // one restore, or the wait cursor would stay.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString text = ClipboardText();
    if (QClipboard* c = QGuiApplication::clipboard()) c->setText(text);
    QApplication::restoreOverrideCursor();
}

void TTimeSeriesOverviewform::helpButtonClick()
{
    TKVOverviewBaseFormDialog::helpButtonClick();
    if (OverviewDialogHooks().ShowHelpContext) OverviewDialogHooks().ShowHelpContext(10250);
}

// Creates, fills and runs the dialog modally. It returns true whichever way the dialog was closed.
bool ShowTimeSeriesOverview(QWidget* Owner)
{
    auto form = std::make_unique<TTimeSeriesOverviewform>(Owner);
    form->ChangedList.clear();
    form->ClosedFromButton = false;
    form->buFxTest->setVisible(false);
    form->buFx->setVisible(false);
    // The starting texts are taken before the dialog runs, while no edit can have changed the
    // series yet.
    form->TakeInitialProperties();
    form->RefreshOverview();
    form->raise();
    form->exec();
    // The dialog is destroyed before its owner is activated, so the focus returns to a window that
    // remains.
    form.reset();
    if (Owner) Owner->activateWindow();
    return true;
}

}  // namespace kx
