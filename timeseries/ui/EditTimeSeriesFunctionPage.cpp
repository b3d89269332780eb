// The function page of the time-series editor, the series of the whole planning period
// derived from the table, its clipboard dump, and the graph and carpet buttons.
#include "timeseries/ui/EditTimeSeriesFrm.h"

#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CycleGeneratorFrm.h"
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"
#include "timeseries/ui/TimeSeriesTableModel.h"
#include "timeseries/ui/TimeSeriesUi.h"

#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/ui/ChartType.h"
#include "document/ui/KVBaseForm.h"
#include "formula/KVCUtils.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/ReportClipBoardData.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace kx {

namespace {

// Step length of the calculation in minutes. Without a project calculation or its data it falls
// back to 60, so the callers always have a step to work with.
int32_t CalcStepMinutes()
{
    TProjectIDCalc* pid = GetProjectIDCalc();
    return pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
}

// QTableWidget creates no item for a cell that was never filled, so item() can return null. Such a
// cell reads as empty text, like one that holds only blanks.
QString CellText(const QTableWidget* T, int R, int C)
{
    const QTableWidgetItem* i = T->item(R, C);
    return i ? i->text().trimmed() : QString();
}

// Empty or unreadable text reads as 0, which the result can't tell from a typed 0. A caller that
// must know the difference has to look at CellText first, as ConversionRows does.
double CellValue(const QTableWidget* T, int R, int C)
{
    double v = 0;
    return TryStrToFloat(CellText(T, R, C), v, FormatSettings()) ? v : 0.0;
}

}  // namespace

// Builds the page once and appends it, hidden, to the form's layout; whoever needs the page shows
// it. Every widget has a Qt parent that deletes it, so the member pointers are plain references.
// The connections and the closing arrangement call use members created further up, so new widgets
// they touch must be created before them.
void TEditTimeSeriesForm::BuildFunctionPage(QVBoxLayout* Body)
{
    tsTimeSeriesFunc = new QWidget(this);
    tsTimeSeriesFunc->setObjectName(QStringLiteral("tsTimeSeriesFunc"));
    auto* v = new QVBoxLayout(tsTimeSeriesFunc);
    v->setContentsMargins(0, 0, 0, 0);
    rgConversion = new QGroupBox(tsTimeSeriesFunc);
    rgConversion->setObjectName(QStringLiteral("rgConversion"));
    rgConversionButtons = new QButtonGroup(rgConversion);
    {
        auto* h = new QHBoxLayout(rgConversion);
        const char* captions[] = {"No change of function", "Function to be modified in conversion table",
                                  "Function set by cycle periods"};
        // The loop index becomes the button's id, and that id is the conversion index used on the
        // whole page: 0 leaves the function unchanged, 1 shows the conversion table, 2 the cycle
        // frame. Reordering the captions changes the meaning of the ids.
        for (int i = 0; i < 3; ++i) {
            auto* b = new QRadioButton(QString::fromLatin1(captions[i]), rgConversion);
            rgConversionButtons->addButton(b, i);
            h->addWidget(b);
        }
        rgConversionButtons->button(0)->setChecked(true);
    }
    v->addWidget(rgConversion);

    auto* formulas = new QGroupBox(tsTimeSeriesFunc);
    {
        auto* g = new QVBoxLayout(formulas);
        auto* row1 = new QHBoxLayout();
        laFunction = new QLabel(QStringLiteral("Function:"), formulas);
        la1Parameter = new QLabel(QStringLiteral("1. Parameter"), formulas);
        edFunctionformula = new QLineEdit(formulas);
        edFunctionformula->setObjectName(QStringLiteral("edFunctionformula"));
        edFunctionformula->setProperty("Tag", FormulaFieldTag);
        buCheckFunction = new QPushButton(QStringLiteral("Check"), formulas);
        buCheckFunction->setObjectName(QStringLiteral("buCheckFunction"));
        CancelBtn2 = new QPushButton(QStringLiteral("Cancel"), formulas);
        CancelBtn2->hide();
        row1->addWidget(laFunction);
        row1->addWidget(la1Parameter);
        row1->addWidget(edFunctionformula, 1);
        row1->addWidget(buCheckFunction);
        row1->addWidget(CancelBtn2);
        g->addLayout(row1);
        auto* row2 = new QHBoxLayout();
        cbx2Parameter = new QCheckBox(formulas);
        cbx2Parameter->setObjectName(QStringLiteral("cbx2Parameter"));
        la2Parameter = new QLabel(QStringLiteral("2. Parameter:"), formulas);
        edFunctionformula2Parameter = new QLineEdit(formulas);
        edFunctionformula2Parameter->setObjectName(QStringLiteral("edFunctionformula2Parameter"));
        edFunctionformula2Parameter->setProperty("Tag", FormulaFieldTag);
        row2->addWidget(cbx2Parameter);
        row2->addWidget(la2Parameter);
        row2->addWidget(edFunctionformula2Parameter, 1);
        g->addLayout(row2);
    }
    v->addWidget(formulas);

    gbModificationParent = new QGroupBox(tsTimeSeriesFunc);
    gbModificationParent->setObjectName(QStringLiteral("gbModificationParent"));
    {
        auto* g = new QVBoxLayout(gbModificationParent);
        ConvTable = new QStackedWidget(gbModificationParent);
        ConvTable->setObjectName(QStringLiteral("ConvTable"));
        tsLinear = new QTableWidget(0, 2, ConvTable);
        tsLinear->setObjectName(QStringLiteral("tsLinear"));
        tsLinear->setHorizontalHeaderLabels({QStringLiteral("Input values"), QStringLiteral("Converted to")});
        tsLinear->horizontalHeader()->setStretchLastSection(true);
        // Row 0 and column 0 hold the parameter values, so 2 x 2 is the smallest grid with a
        // result cell. SetBilinearGrid keeps to the same minimum.
        tsBilinear = new QTableWidget(2, 2, ConvTable);
        tsBilinear->setObjectName(QStringLiteral("tsBilinear"));
        ConvTable->addWidget(tsLinear);
        ConvTable->addWidget(tsBilinear);
        auto* convButtons = new QHBoxLayout();
        auto* add = new QPushButton(QStringLiteral("Add line"), gbModificationParent);
        auto* del = new QPushButton(QStringLiteral("Delete line"), gbModificationParent);
        convButtons->addWidget(add);
        convButtons->addWidget(del);
        convButtons->addStretch(1);
        // The page shown in the stack decides which table grows. The new row has no items yet, so
        // no itemChanged fires and the graph stays as it is until something is typed.
        connect(add, &QPushButton::clicked, this, [this] {
            auto* t = ConvTable->currentWidget() == tsLinear ? tsLinear : tsBilinear;
            t->insertRow(t->rowCount());
        });
        connect(del, &QPushButton::clicked, this, [this] {
            auto* t = ConvTable->currentWidget() == tsLinear ? tsLinear : tsBilinear;
            // Without a current row the last one is removed; an empty table is left alone.
            if (t->rowCount() > 0) t->removeRow(t->currentRow() >= 0 ? t->currentRow() : t->rowCount() - 1);
        });
        auto* convRow = new QHBoxLayout();
        convRow->addWidget(ConvTable, 1);
        auto* chart = new QChart();
        chart->legend()->hide();
        auto* line = new QLineSeries(chart);
        line->setName(QStringLiteral("Converted"));
        line->setPointsVisible(true);
        chart->addSeries(line);
        // The default axes are made for the series already in the chart, so this has to follow
        // addSeries. DrawConversionGraph later only sets the ranges of these axes.
        chart->createDefaultAxes();
        chConversion = new QChartView(chart, gbModificationParent);
        chConversion->setObjectName(QStringLiteral("chConversion"));
        chConversion->setRenderHint(QPainter::Antialiasing);
        chConversion->setMinimumSize(220, 160);
        // A chart view is a scroll area, whose mouse events arrive at its viewport. A filter on
        // the view itself would not see them in the same way.
        chConversion->viewport()->installEventFilter(this);
        convRow->addWidget(chConversion, 1);
        g->addLayout(convRow);
        g->addLayout(convButtons);
        FHintTimer = new QTimer(this);
        FHintTimer->setObjectName(QStringLiteral("FHintTimer"));
        // Single shot gives one hint per rest of the mouse; start() on a running timer begins the
        // wait anew, so moving from point to point keeps postponing the hint.
        FHintTimer->setSingleShot(true);
        FHintTimer->setInterval(500);
        connect(FHintTimer, &QTimer::timeout, this, [this] {
            if (!FPendingHint.isEmpty()) QToolTip::showText(QCursor::pos(), FPendingHint, chConversion, QRect(), 10000);
        });
        connect(line, &QLineSeries::hovered, this, &TEditTimeSeriesForm::ConversionPointHovered);
        // Removing a row emits no itemChanged, so the model's rowsRemoved is connected as well.
        // With only one of the two, the graph would keep the points of deleted lines or miss typed
        // ones.
        connect(tsLinear, &QTableWidget::itemChanged, this, [this] { DrawConversionGraph(); });
        connect(tsLinear->model(), &QAbstractItemModel::rowsRemoved, this, [this] { DrawConversionGraph(); });
        FixedTariffCyclefrm = new TCycleGeneratorFrame(gbModificationParent);
        g->addWidget(FixedTariffCyclefrm);
    }
    v->addWidget(gbModificationParent, 1);
    Body->addWidget(tsTimeSeriesFunc, 1);
    tsTimeSeriesFunc->hide();

    // idClicked comes from clicks only, not from setChecked. That is why SetConversionIndex has to
    // arrange the page itself.
    connect(rgConversionButtons, &QButtonGroup::idClicked, this, [this] { rgConversionPropertiesEditValueChanged(); });
    // Unlike idClicked, toggled also fires when code changes the box, so a host that sets it gets
    // the right table too. The condition for the second formula field repeats the one in
    // rgConversionPropertiesEditValueChanged; change both together.
    connect(cbx2Parameter, &QCheckBox::toggled, this, [this](bool On) {
        edFunctionformula2Parameter->setVisible(On && ConversionIndex() == 1);
        ConvTable->setCurrentWidget(On ? tsBilinear : tsLinear);
    });
    for (QLineEdit* e : {edFunctionformula, edFunctionformula2Parameter}) e->installEventFilter(this);
    connect(buCheckFunction, &QPushButton::clicked, this, [this] {
        if (OnCheckFunction) {
            OnCheckFunction(true);
            return;
        }
        LocsetTSdata();
        if (TExtCondCalc* calc = GetExtCondCalc()) calc->FormularsArtOkNew(false, FormulaToStorage(edFunctionformula->text()));
    });
    // Brings the fresh page into the state of button 0: no table, no cycle frame, and the plain
    // function label.
    rgConversionPropertiesEditValueChanged();
}

// checkedId() is -1 when no button is checked; this counts as index 0, no change of function.
int TEditTimeSeriesForm::ConversionIndex() const { return std::max(0, rgConversionButtons->checkedId()); }

// Indexes outside the range are pulled to its ends: -1 selects 0 and 5 selects 2.
void TEditTimeSeriesForm::SetConversionIndex(int Index)
{
    if (QAbstractButton* b = rgConversionButtons->button(std::clamp(Index, 0, 2))) b->setChecked(true);
    rgConversionPropertiesEditValueChanged();
}

// Derives the whole arrangement from the index and the second-parameter box, so it can be called
// repeatedly and in any state. With index 1 and the box checked, for example, the two-parameter
// grid, both formula fields and the "1. Parameter" label show. Index 2 overwrites the formula text
// with "1", and going back to another index does not bring the earlier text back.
void TEditTimeSeriesForm::rgConversionPropertiesEditValueChanged()
{
    const int item = ConversionIndex();
    const bool table = item == 1, cycle = item == 2;
    ConvTable->setVisible(table);
    ConvTable->setCurrentWidget(cbx2Parameter->isChecked() ? tsBilinear : tsLinear);
    FixedTariffCyclefrm->setVisible(cycle);
    gbModificationParent->setVisible(table || cycle);
    edFunctionformula->setEnabled(!cycle);
    // A cycle's elements carry their own formulas: the function itself is the factor 1.
    if (cycle) edFunctionformula->setText(QStringLiteral("1"));
    cbx2Parameter->setVisible(table);
    la2Parameter->setVisible(table);
    edFunctionformula2Parameter->setVisible(table && cbx2Parameter->isChecked());
    edFunctionformula2Parameter->setEnabled(!cycle);
    laFunction->setVisible(!table);
    la1Parameter->setVisible(table);
}

// Rows with both cells blank are skipped, such as a line just added. A half-filled row counts, its
// blank side read as 0: "5" beside an empty cell gives (5, 0). The rows keep the table's order;
// only the graph sorts them.
std::vector<std::pair<double, double>> TEditTimeSeriesForm::ConversionRows() const
{
    std::vector<std::pair<double, double>> rows;
    for (int r = 0; r < tsLinear->rowCount(); ++r) {
        if (CellText(tsLinear, r, 0).isEmpty() && CellText(tsLinear, r, 1).isEmpty()) continue;
        rows.emplace_back(CellValue(tsLinear, r, 0), CellValue(tsLinear, r, 1));
    }
    return rows;
}

void TEditTimeSeriesForm::SetConversionRows(const std::vector<std::pair<double, double>>& Rows)
{
    {
        // Each setItem would fire itemChanged and redraw the graph from a half-filled table, twice
        // per row. The blocker ends with this scope, and the one redraw follows after it.
        const QSignalBlocker block(tsLinear);
        tsLinear->setRowCount(int(Rows.size()));
        for (int r = 0; r < int(Rows.size()); ++r) {
            tsLinear->setItem(r, 0, new QTableWidgetItem(FloatToStr(Rows[size_t(r)].first, FormatSettings())));
            tsLinear->setItem(r, 1, new QTableWidgetItem(FloatToStr(Rows[size_t(r)].second, FormatSettings())));
        }
    }
    DrawConversionGraph();
}

// Rebuilds the chart's single series from the table's current text. It runs on each edit, so it
// must cope with lines that are still being typed; these are left out until both cells read as
// numbers.
void TEditTimeSeriesForm::DrawConversionGraph()
{
    if (!chConversion) return;
    QChart* chart = chConversion->chart();
    auto* line = qobject_cast<QLineSeries*>(chart->series().value(0));
    if (!line) return;
    // The rows that read as two numbers, in input order (the conversion interpolates so).
    QList<QPointF> points;
    for (int r = 0; r < tsLinear->rowCount(); ++r) {
        const QTableWidgetItem* a = tsLinear->item(r, 0);
        const QTableWidgetItem* b = tsLinear->item(r, 1);
        double x = 0, y = 0;
        if (a && b && TryStrToFloat(a->text().trimmed(), x) && TryStrToFloat(b->text().trimmed(), y)) points << QPointF(x, y);
    }
    // The line joins its points in list order, so inputs typed as 10, 0, 5 must be drawn as 0, 5,
    // 10 or it would run back on itself. The table's own order is not changed.
    std::sort(points.begin(), points.end(), [](const QPointF& P, const QPointF& Q) { return P.x() < Q.x(); });
    // Done before the test for emptiness, so that deleting the last line also clears the graph.
    // The axes then keep their former range.
    line->replace(points);
    if (points.isEmpty()) return;
    // After the sort the first and last point bound the inputs. The outputs need not rise with
    // them, so their bounds are searched for.
    double x0 = points.front().x(), x1 = points.back().x(), y0 = points.front().y(), y1 = y0;
    for (const QPointF& p : points) {
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    // A margin of 5 % keeps the end points off the frame: inputs from 0 to 20 give an axis from -1
    // to 21. If all values are equal the margin is 1, since the range would otherwise have no
    // width: a single input of 5 gives 4 to 6.
    const double dx = x1 > x0 ? 0.05 * (x1 - x0) : 1.0, dy = y1 > y0 ? 0.05 * (y1 - y0) : 1.0;
    if (QAbstractAxis* ax = chart->axes(Qt::Horizontal).value(0)) ax->setRange(x0 - dx, x1 + dx);
    if (QAbstractAxis* ay = chart->axes(Qt::Vertical).value(0)) ay->setRange(y0 - dy, y1 + dy);
}

// Entering a point stores its text and starts the wait; leaving it stops the timer, drops the text
// and hides a hint already shown. The text is built here because the timer's handler no longer
// knows the point.
void TEditTimeSeriesForm::ConversionPointHovered(const QPointF& Point, bool State)
{
    if (!State) {
        FHintTimer->stop();
        FPendingHint.clear();
        QToolTip::hideText();
        return;
    }
    FPendingHint = QStringLiteral("Input: %1\nOutput: %2").arg(FloatToStr(Point.x()), FloatToStr(Point.y()));
    FHintTimer->start();
}

// Fills the grid in the layout that BilinearGrid reads back. The corner cell belongs to neither
// parameter and stays blank; it comes back as 0. A 3 x 4 matrix thus holds two function values,
// three values of the second parameter and six results.
void TEditTimeSeriesForm::SetBilinearGrid(const TDoubleMat& Mat)
{
    const int rows = std::max<int>(2, int(Mat.Rows())), cols = std::max<int>(2, int(Mat.Cols()));
    tsBilinear->setRowCount(rows);
    tsBilinear->setColumnCount(cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            tsBilinear->setItem(r, c,
                                new QTableWidgetItem(r == 0 && c == 0 ? QString() : FloatToStr(Mat.GetItem(uint32_t(r), uint32_t(c)), FormatSettings())));
}

// Copies the grid cell for cell, headings included, so the result has as many rows and columns as
// the table. Blank or unreadable cells become 0.
std::vector<std::vector<double>> TEditTimeSeriesForm::BilinearGrid() const
{
    std::vector<std::vector<double>> g(size_t(tsBilinear->rowCount()), std::vector<double>(size_t(tsBilinear->columnCount())));
    for (int r = 0; r < tsBilinear->rowCount(); ++r)
        for (int c = 0; c < tsBilinear->columnCount(); ++c) g[size_t(r)][size_t(c)] = CellValue(tsBilinear, r, c);
    return g;
}

// The object name of the direct parent is the only link to the host. Renaming that panel, or
// putting another widget between it and the form, changes what the graph button shows;
// buCarpetClick compares the same name for its message.
bool TEditTimeSeriesForm::InFunctionHost() const
{
    return parentWidget() && parentWidget()->objectName() == QStringLiteral("paTSFunc");
}

// isVisibleTo(this) asks whether the box would show if the form did, so the answer is right even
// while the form itself is hidden. isVisible() would be false then and pick the free text.
QString TEditTimeSeriesForm::ShownUnit() const
{
    return cboUnit->isVisibleTo(this) ? cboUnit->currentText() : vUnit->text();
}

// Does nothing unless the bound item is a weather series. The stored conversion lines are always
// cleared, but refilled only if the series itself reports ConvAdvanced(); the radio buttons are
// not consulted here, so the series' conversion kind has to be set beforehand for the lines to be
// kept.
void TEditTimeSeriesForm::LocsetTSdata()
{
    auto* w = dynamic_cast<TExtCondWeather*>(lData);
    if (!w) return;
    w->SetSymbol(vSymbol->text());
    w->SetWeatherUnit(vUnit->text());
    w->SetFuncFormular(FormulaToStorage(edFunctionformula->text()));
    w->SetFuncFormular2Param(FormulaToStorage(edFunctionformula2Parameter->text()));
    w->Conversiontable().Clear();
    if (w->ConvAdvanced())
        for (const auto& [in, out] : ConversionRows()) {
            TConversionItem& i = w->Conversiontable().Add();
            i.SetConvInput(in);
            i.SetConvOutput(out);
        }
}

// Works from TTVA, not from the table, so callers run TSGridExit first. Lines is cleared at the
// start, and each early return leaves it empty; the caller can't tell from the result which
// condition was the cause.
void TEditTimeSeriesForm::GetTTVAPlanningPeriod(TTimeValueAr& Lines)
{
    Lines.clear();
    auto* w = dynamic_cast<TExtCondWeather*>(lData);
    if (cbDeveloping->isChecked() && w && w->IllegalIndex(false)) {
        show();
        ReportEventMessage(QStringLiteral("Not able to show graphics due to illegal use of index"), etWarning);
        return;
    }
    TExtCondCalc* calc = GetExtCondCalc();
    if (!calc || !w || (lFrom != tsfTS && lFrom != tsfTSFunc)) return;
    try {
        // The series is computed on a scratch copy: the project's item keeps its input
        // lines until the window writes them.
        TExtCondWeather copy;
        // Assign comes first because it takes over the item's state; the settings after it replace
        // that with what the form shows now, which may not be written to the item yet.
        copy.Assign(*w);
        copy.SetUniqueID(1);
        copy.SetIsInDaylightSaving(cbIsInDaylightSaving->isChecked());
        copy.SetTimeZone(FTimeZone);
        TTZIPersistent tzi;
        tzi.SetTimeZoneInfo(FTZI);
        copy.SetTimeZoneInfo(tzi);
        // Only a plain time series takes the weekly choice from the form; for a function the copy
        // stays as Assign left it.
        if (lFrom == tsfTS) copy.SetUseWeekConservation(rbWeekly->isChecked());
        TTimeValue data;
        data.AddArray(TTVA, true);
        copy.SetWeatherData(data);
        // The call gets a local copy of the lines, so whatever it does to its array, TTVA stays as
        // the table delivered it.
        TTimeValueAr marks = TTVA;
        TTimeValue changed;
        changed.AddChangedArray(marks, CalcStepMinutes());
        copy.SetWDataChanged(changed);
        // The whole planning period at once: the copy is no series of the register.
        calc->CollateTS(&copy, false, 0, 0, false, false);
        copy.CalcWeatherData().ExtractArray(Lines, calc->CalcStartTime(), calc->CalcEndTime());
    } catch (...) {
        // An exception may come after some lines were extracted. Clearing them means callers see
        // either the complete result or none.
        Lines.clear();
    }
}

void TEditTimeSeriesForm::DumpPlanningPeriodsToClipboard()
{
    // Takes the latest edits of the table into TTVA, from which the series is calculated.
    TSGridExit();
    TTimeValueAr lines;
    GetTTVAPlanningPeriod(lines);
    TTimeValue tv;
    tv.AddArray(lines, true);
    TExtCondCalc* calc = GetExtCondCalc();
    // The step is passed in hours: 15 minutes become 0.25. Dividing by 60.0 matters, as the
    // integer division 15 / 60 would give 0.
    tv.ModifyToRespectTimeStep(CalcStepMinutes() / 60.0, calc ? calc->CalcEndTime() : 0.0);
    SetClipboardText(tv.DumpToClipboardText());
}

// Shows the table's own lines only for Tag 0 inside the function host; the other combinations
// calculate the whole period first. An empty series, as after a failed calculation, is still
// passed on to the graph window.
void TEditTimeSeriesForm::TSGraphicsBtnClick(int Tag, bool DurationCurve)
{
    TSGridExit();
    // The table page of a function works on the lines as typed; everything else on the
    // whole planning period.
    const bool wholePeriod = Tag != 0 || !InFunctionHost();
    TTimeValue series;
    if (wholePeriod) {
        TTimeValueAr lines;
        GetTTVAPlanningPeriod(lines);
        series.AddArray(lines, true);
    } else {
        series.AddArray(TTVA, true);
    }
    const QString title = lData ? lData->GetDataName() : Header;
    // The item's graph window on a copy that holds the series as its calculated one.
    if (!FGraphData) FGraphData = std::make_unique<TExtCondWeather>();
    // Assign has to precede the setters below, which replace the item's name, unit, scaling flag
    // and calculated series with those meant for the graph.
    if (auto* w = dynamic_cast<TExtCondWeather*>(lData)) FGraphData->Assign(*w);
    FGraphData->SetUniqueID(1);
    FGraphData->SetDataName(title);
    FGraphData->SetWeatherUnit(ShownUnit());
    FGraphData->SetScalingFlag(false);
    FGraphData->SetCalcWeatherData(series);
    // The hook is optional. Without one no window opens, though FGraphData has been filled.
    if (!BaseFormHooks().ShowTimeSeriesGraph) return;
    // front() and back() must not be called on an empty series, so its range becomes 0 to 0.
    const TDateTime from = series.Count() > 0 ? series.Times().front() : 0.0;
    const TDateTime to = series.Count() > 0 ? series.Times().back() : 0.0;
    // The window gets a bare pointer, so FGraphData remains owned by the form. A second click
    // refills the same object instead of making a new one.
    BaseFormHooks().ShowTimeSeriesGraph(FGraphData.get(), nullptr, from, to,
                                        DurationCurve ? ctDurationCurve : ctLines, false);
}

// Unlike the graph button, this one decides by Tag alone: 0 takes the table's lines in any host.
// An empty result opens nothing.
void TEditTimeSeriesForm::buCarpetClick(int Tag)
{
    TSGridExit();
    TTimeValueAr lines;
    if (Tag != 0) GetTTVAPlanningPeriod(lines);
    else lines = TTVA;
    if (!lines.empty()) {
        ShowTimeSeriesInvestigator(lData, lines, ShownUnit(), lData ? lData->GetDataName() : Header, QString(), QString());
        return;
    }
    // The message depends on the panel that holds the form. In a host with neither name, or
    // without a parent, the click ends without any message.
    const QString host = parentWidget() ? parentWidget()->objectName() : QString();
    if (host == QStringLiteral("paTS"))
        ReportEventMessage(QStringLiteral("No data found in generated time series"), etWarning);
    else if (host == QStringLiteral("paTSFunc"))
        ReportEventMessage(Tag != 0 ? QStringLiteral("No data found in generated time series")
                                    : QStringLiteral("No data found in generated time series function"),
                           etWarning);
}

}  // namespace kx
