/*
 * Turns one time series into a carpet chart, shows it in a dialog and prints it. BuildCarpetCells
 * samples the series into a day by step grid, and PaintCarpet draws that grid for the screen and,
 * through a QPicture, for the report. The dialog holds a single set of cells and a single set-up,
 * and its two charts, one per orientation, read both through pointers. After a change of the
 * set-up FillCarpets has to run before ApplySetup, because the limits for extreme values are
 * already worked into the cells.
 */
#include "timeseries/ui/TimeSeriesInvestigatorFrm.h"

#include "timeseries/ExtCondWeather.h"
#include "timeseries/ui/CarpetSetupFrm.h"

#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/NumFormat.h"

#include <QtCore/QEvent>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace kx {

// --- rules ---------------------------------------------------------------------------------------

TCarpetDateStep CarpetDateStep(double Days)
{
    // Rounding comes first, so 31.4 days still gets a label per day while 31.5 becomes 32 and
    // falls to months.
    const double d = std::round(Days);
    if (d <= 31) return cdsDay;
    if (d <= 799) return cdsMonth;
    return cdsYear;
}

int32_t CarpetTimeAxisMinutes(int32_t CalcStepMinutes)
{
    // Steps of 60, 30 and 15 minutes can label each of their cells. Other steps use a 10 minute
    // raster, so with 5 minute cells every second one qualifies for a label.
    switch (CalcStepMinutes) {
    case 60: return 60;
    case 30: return 30;
    case 15: return 15;
    default: return 10;
    }
}

QString CarpetValueFormat(double Range)
{
    // The smaller the spread, the more decimals are needed to tell neighbouring legend values
    // apart: a range of 0.5 allows three, a range of 250 none.
    if (Range < 1) return QStringLiteral("#,##0.###");
    if (Range < 10) return QStringLiteral("#,##0.##");
    if (Range < 100) return QStringLiteral("#,##0.#");
    return QStringLiteral("#,##0");
}

// Needs the loaded series, because the number of colour intervals is taken from its values.
TCarpetSetupParams CarpetDefaultSetup(const TTimeValue& Values)
{
    TCarpetSetupParams p;
    // The lowest byte is red, so 0x0000FF is red and 0x00FFFF yellow. CarpetColor converts these
    // numbers for Qt.
    p.ColorHigh = 0x0000FF;
    p.ColorMid = 0x00FFFF;
    p.ColorLow = 0x008000;
    p.ExtremeValues = false;
    p.ExtremeAbove = p.ExtremeBelow = CarpetNoLimit;
    p.DatesOnVertAxis = true;
    p.VertAxisStartsFromTop = false;
    std::set<double> distinct;
    for (double v : Values.ValuesArray()) {
        distinct.insert(v);
        // Ten distinct values are enough for the upper limit, so a long series is not scanned to
        // its end.
        if (distinct.size() >= 10) break;
    }
    // An empty series still gets one interval, since the number later serves as a divisor.
    p.NumOfLegends = std::max<int32_t>(1, int32_t(distinct.size()));
    return p;
}

// With an upper limit of 100 a value of 130 is returned as 100. A limit holding the no-limit mark
// leaves its side open, and without ExtremeValues nothing is changed.
double CarpetCellValue(double Value, const TCarpetSetupParams& S)
{
    if (!S.ExtremeValues) return Value;
    if (!IsCarpetNoLimit(S.ExtremeAbove) && Value > S.ExtremeAbove) return S.ExtremeAbove;
    if (!IsCarpetNoLimit(S.ExtremeBelow) && Value < S.ExtremeBelow) return S.ExtremeBelow;
    return Value;
}

// Samples the series at each step of each day instead of copying its entries, so the grid is
// complete whatever the spacing of the entries. An empty series returns with Days and Steps at 0,
// which the drawing code tests for.
TCarpetCells BuildCarpetCells(const TTimeValue& V, int32_t CalcStepMinutes, const TCarpetSetupParams& S)
{
    TCarpetCells c;
    c.StepMinutes = CalcStepMinutes > 0 ? CalcStepMinutes : 60;
    if (V.Count() == 0) return c;
    const double first = V.Times().front(), last = V.Times().back();
    // The last entry stands at the start of its step: a day of hourly values spans 0.958 days and
    // rounds to 1. A single entry spans 0 and is raised to 1.
    c.Days = std::max<int32_t>(1, int32_t(std::lround(last - first)));
    // Steps of 15 minutes give 96 cells per day.
    c.Steps = std::max<int32_t>(1, int32_t(std::lround(1440.0 / c.StepMinutes)));
    c.FirstDay = int32_t(std::lround(first));
    c.Values.resize(size_t(c.Days) * size_t(c.Steps));
    bool any = false;
    for (int32_t d = 0; d < c.Days; ++d)
        for (int32_t o = 0; o < c.Steps; ++o) {
            const TDateTime t = double(c.FirstDay + d) + double(o) * c.StepMinutes / 1440.0;
            // The added 1e-6 day, about 0.09 seconds, keeps a time that rounding left just below a
            // step boundary from reading the previous step's value.
            const double v = CarpetCellValue(V.Value(t + 1e-6), S);
            c.Values[size_t(d) * size_t(c.Steps) + size_t(o)] = v;
            // Min and Max are taken after the limits are applied, so the colour scale spans only
            // what the cells show. The any flag lets the first cell replace the initial zeros.
            if (!any || v < c.Min) c.Min = v;
            if (!any || v > c.Max) c.Max = v;
            any = true;
        }
    return c;
}

// Places the value between Min and Max, picks one of NumOfLegends intervals and blends low to
// middle in the lower half of the scale, middle to high in the upper half.
QColor CarpetCellColor(double Value, double Min, double Max, const TCarpetSetupParams& S)
{
    const int32_t steps = std::max<int32_t>(1, S.NumOfLegends);
    // A series with one constant value has no range. It takes the low colour and avoids a division
    // by zero.
    double f = Max > Min ? (Value - Min) / (Max - Min) : 0.0;
    f = std::clamp(f, 0.0, 1.0);
    // Palette steps: a value takes the colour of its interval's lower edge.
    int32_t k = std::min<int32_t>(steps - 1, int32_t(f * steps));
    // Dividing by steps - 1 lets the top interval reach the pure high colour. With 4 steps and f =
    // 0.6, k is 2 and g is 0.667, which is a third of the way from middle to high.
    const double g = steps > 1 ? double(k) / double(steps - 1) : 0.0;
    const QColor low = CarpetColor(S.ColorLow), mid = CarpetColor(S.ColorMid), high = CarpetColor(S.ColorHigh);
    auto mix = [](const QColor& a, const QColor& b, double t) {
        return QColor(int(std::lround(a.red() + (b.red() - a.red()) * t)), int(std::lround(a.green() + (b.green() - a.green()) * t)),
                      int(std::lround(a.blue() + (b.blue() - a.blue()) * t)));
    };
    return g <= 0.5 ? mix(low, mid, g * 2) : mix(mid, high, (g - 0.5) * 2);
}

QString CarpetHintText(TDateTime Day, int32_t MinuteOfDay, double Value)
{
    // The day's own time part is dropped before the minutes are added as a fraction: 90 minutes
    // are 0.0625 day, shown as 01:30.
    const TDateTime t = std::floor(Day) + MinuteOfDay / 1440.0;
    return FormatDateTime(QStringLiteral("dddd dd/mm"), t) + FormatDateTime(QStringLiteral(" hh:nn "), t) +
           QStringLiteral("\nValue:") + Format(QStringLiteral(" %.4n"), {Value});
}

namespace {

// The areas shared by drawing and hit testing, in the coordinates of the rectangle they were
// computed from.
struct TCarpetGeometry {
    QRectF Plot, Legend;
    double TitleHeight = 0;
};

// Margins follow from the widths of sample texts in the given font. PaintCarpet and CellAt must
// therefore pass the same font size, or the hint would name another cell than the one under the
// mouse.
TCarpetGeometry Geometry(const QRectF& R, const QFontMetricsF& Fm)
{
    TCarpetGeometry g;
    g.TitleHeight = Fm.height() * 2;
    const double left = Fm.horizontalAdvance(QStringLiteral("00/00/00")) + 12;
    const double legendWidth = Fm.horizontalAdvance(QStringLiteral("-000,000.000")) + 30;
    const double bottom = Fm.height() * 2;
    // In a small rectangle the margins can exceed the space and leave a negative width or height.
    // PaintCarpet checks this before it divides the area.
    g.Plot = QRectF(R.left() + left, R.top() + g.TitleHeight, R.width() - left - legendWidth - 10,
                    R.height() - g.TitleHeight - bottom);
    g.Legend = QRectF(g.Plot.right() + 10, g.Plot.top(), legendWidth, g.Plot.height());
    return g;
}

QString DayLabel(int32_t Day) { return FormatDateTime(QStringLiteral("dd/mm/yy"), double(Day)); }

// Chooses the days that may carry a label: each day, the first of a month, or 1 January. Label
// positions thus follow the calendar and not the start of the series.
bool DayLabelled(int32_t Day, TCarpetDateStep Step)
{
    uint16_t y, m, d;
    DecodeDate(double(Day), y, m, d);
    switch (Step) {
    case cdsDay: return true;
    case cdsMonth: return d == 1;
    case cdsYear: return d == 1 && m == 1;
    }
    return true;
}

}  // namespace

// Works on whatever painter it is given, so screen and print share one drawing. Changes to pen,
// brush and font are undone by the final restore, which the early exit must call as well.
void PaintCarpet(QPainter& P, const QRectF& R, const TCarpetCells& C, const TCarpetSetupParams& S, bool DatesVertical,
                 const QString& Title, const QString& Unit)
{
    P.save();
    P.fillRect(R, Qt::white);
    QFont titleFont = P.font();
    titleFont.setPointSizeF(13);
    P.setFont(titleFont);
    P.setPen(Qt::black);
    QFont axisFont = P.font();
    axisFont.setPointSizeF(8);
    const QFontMetricsF fm(axisFont);
    const TCarpetGeometry g = Geometry(R, fm);
    P.drawText(QRectF(R.left(), R.top(), R.width(), g.TitleHeight), Qt::AlignCenter, Title);
    P.setFont(axisFont);
    // An empty carpet or a plot without room shows just its title. Beyond this point the row and
    // column counts are used as divisors.
    if (C.Days <= 0 || C.Steps <= 0 || g.Plot.width() <= 0 || g.Plot.height() <= 0) {
        P.restore();
        return;
    }
    const int32_t rows = DatesVertical ? C.Days : C.Steps, cols = DatesVertical ? C.Steps : C.Days;
    const double cw = g.Plot.width() / cols, rh = g.Plot.height() / rows;
    // Row 0 is at the top or at the bottom depending on the set-up. Labels use the same function
    // as the cells, so they follow the direction by themselves.
    auto rowTop = [&](int32_t i) { return S.VertAxisStartsFromTop ? g.Plot.top() + i * rh : g.Plot.bottom() - (i + 1) * rh; };
    P.setPen(Qt::NoPen);
    for (int32_t d = 0; d < C.Days; ++d)
        for (int32_t o = 0; o < C.Steps; ++o) {
            const int32_t row = DatesVertical ? d : o, col = DatesVertical ? o : d;
            // A hair of overlap so that no seam shows between cells.
            P.fillRect(QRectF(g.Plot.left() + col * cw, rowTop(row), cw + 0.5, rh + 0.5),
                       CarpetCellColor(C.At(d, o), C.Min, C.Max, S));
        }
    // The frame comes after the cells because their overlap reaches slightly past the plot's right
    // and lower edges.
    P.setPen(Qt::black);
    P.setBrush(Qt::NoBrush);
    P.drawRect(g.Plot);

    const TCarpetDateStep dateStep = CarpetDateStep(C.Days);
    const int32_t timeStep = CarpetTimeAxisMinutes(C.StepMinutes);
    // Labels that would overlap the previous one are left out.
    double lastVertical = -1e9, lastHorizontal = -1e9;
    // The label is centred on its row. The distance is taken as an absolute value because rows may
    // run upwards, where y decreases from one label to the next.
    auto vertLabel = [&](int32_t i, const QString& Text) {
        const double y = rowTop(i) + rh / 2;
        if (std::fabs(y - lastVertical) < fm.height()) return;
        lastVertical = y;
        P.drawText(QRectF(R.left(), y - fm.height() / 2, g.Plot.left() - R.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, Text);
    };
    // The tick and label stand at the left edge of the column, which is where its step begins.
    // Columns are visited from left to right, so the plain difference is enough for the overlap
    // test.
    auto horLabel = [&](int32_t i, const QString& Text) {
        const double x = g.Plot.left() + i * cw;
        const double w = fm.horizontalAdvance(Text);
        if (x - lastHorizontal < w + 6) return;
        lastHorizontal = x;
        P.drawLine(QPointF(x, g.Plot.bottom()), QPointF(x, g.Plot.bottom() + 3));
        P.drawText(QRectF(x - w / 2 - 2, g.Plot.bottom() + 3, w + 4, fm.height()), Qt::AlignCenter, Text);
    };
    // An empty text means no label. With 5 minute cells and a 10 minute raster, cell 1 stays empty
    // and cell 18 gives 01:30.
    auto timeLabel = [&](int32_t o) {
        const int32_t minutes = o * C.StepMinutes;
        return minutes % timeStep == 0 ? QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'))
                                       : QString();
    };
    for (int32_t d = 0; d < C.Days; ++d) {
        if (!DayLabelled(C.FirstDay + d, dateStep)) continue;
        if (DatesVertical) vertLabel(d, DayLabel(C.FirstDay + d));
        else horLabel(d, DayLabel(C.FirstDay + d));
    }
    for (int32_t o = 0; o < C.Steps; ++o) {
        const QString t = timeLabel(o);
        if (t.isEmpty()) continue;
        if (DatesVertical) horLabel(o, t);
        else vertLabel(o, t);
    }

    // The legend: the unit above, one swatch per interval, highest first.
    const int32_t steps = std::max<int32_t>(1, S.NumOfLegends);
    P.drawText(QRectF(g.Legend.left(), g.Legend.top() - fm.height() - 2, g.Legend.width(), fm.height()), Qt::AlignLeft, Unit);
    // Swatches shrink when the list would be taller than the plot, so all intervals fit beside it.
    const double lh = std::min(fm.height() + 4, g.Legend.height() / steps);
    const QString fmt = CarpetValueFormat(C.Max - C.Min);
    for (int32_t k = 0; k < steps; ++k) {
        const int32_t level = steps - 1 - k;
        // The number printed is the interval's lower edge: for values from 0 to 100 in 4 intervals
        // the rows read 75, 50, 25 and 0.
        const double v = C.Min + (C.Max - C.Min) * level / steps;
        const QRectF sw(g.Legend.left(), g.Legend.top() + k * lh + 1, 14, lh - 2);
        P.fillRect(sw, CarpetCellColor(v, C.Min, C.Max, S));
        P.drawRect(sw);
        P.drawText(QRectF(sw.right() + 4, sw.top(), g.Legend.width() - 18, lh - 2), Qt::AlignLeft | Qt::AlignVCenter,
                   FormatFloat(fmt, v, FormatSettings()));
    }
    P.restore();
}

// --- the chart ---------------------------------------------------------------------------------

TCarpetChart::TCarpetChart(bool Vertical, QWidget* Parent) : QWidget(Parent), DatesVertical(Vertical)
{
    // The orientation passed in decides the object name: Chart1 has the dates vertical, Chart2
    // horizontal.
    setObjectName(Vertical ? QStringLiteral("Chart1") : QStringLiteral("Chart2"));
    setMinimumSize(400, 300);
    setMouseTracking(true);
}

// Cells and Setup are borrowed pointers assigned after construction, and until both are set the
// widget draws nothing.
void TCarpetChart::paintEvent(QPaintEvent*)
{
    if (!Cells || !Setup) return;
    QPainter p(this);
    PaintCarpet(p, QRectF(rect()), *Cells, *Setup, DatesVertical, Title, Unit);
}

// Records the drawing commands at the widget's current size, so the report can scale them without
// pixel loss. The painter has to end before the picture is handed out.
QPicture TCarpetChart::Picture() const
{
    QPicture pic;
    if (!Cells || !Setup) return pic;
    QPainter p(&pic);
    PaintCarpet(p, QRectF(rect()), *Cells, *Setup, DatesVertical, Title, Unit);
    p.end();
    return pic;
}

// Reverses PaintCarpet's mapping from cell to position. Day and Step are written only when the
// result is true.
bool TCarpetChart::CellAt(const QPointF& Pos, int32_t& Day, int32_t& Step) const
{
    if (!Cells || !Setup || Cells->Days <= 0) return false;
    // PaintCarpet measures its margins with the painter's font at 8 points, and the painter starts
    // from the widget's font. The same size is needed here to get the same plot area.
    QFont f = font();
    f.setPointSizeF(8);
    const TCarpetGeometry g = Geometry(QRectF(rect()), QFontMetricsF(f));
    if (!g.Plot.contains(Pos)) return false;
    const int32_t rows = DatesVertical ? Cells->Days : Cells->Steps, cols = DatesVertical ? Cells->Steps : Cells->Days;
    // In a plot 480 wide with 24 columns, a point 100 from the left gives column 5. The clamp
    // catches the right edge itself, which would compute as column 24.
    const int32_t col = std::clamp(int32_t((Pos.x() - g.Plot.left()) / g.Plot.width() * cols), 0, cols - 1);
    int32_t row = int32_t((Pos.y() - g.Plot.top()) / g.Plot.height() * rows);
    // Pixels count from the top, so a carpet starting at the bottom is mirrored: of 10 rows, row 2
    // from the top is row 7.
    row = std::clamp(Setup->VertAxisStartsFromTop ? row : rows - 1 - row, 0, rows - 1);
    Day = DatesVertical ? row : col;
    Step = DatesVertical ? col : row;
    return true;
}

bool TCarpetChart::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* h = static_cast<QHelpEvent*>(e);
        int32_t d = 0, o = 0;
        if (CellAt(h->pos(), d, o))
            QToolTip::showText(h->globalPos(),
                               CarpetHintText(Cells->FirstDay + d, o * Cells->StepMinutes, Cells->At(d, o)), this, QRect(), 10000);
        else
            QToolTip::hideText();
        // Reported as handled also when no cell was hit, so that the base class does not show a
        // tooltip of its own.
        return true;
    }
    return QWidget::event(e);
}

// --- the window --------------------------------------------------------------------------------

std::function<void(TTimeSeriesInvestigatorForm&)>& OnInvestigatorShown()
{
    // One hook for the whole program, created on first use and returned by reference so that a
    // caller can assign it.
    static std::function<void(TTimeSeriesInvestigatorForm&)> hook;
    return hook;
}

// The values have to be loaded before the set-up is chosen, because the default set-up counts
// them, and the set-up before the cells are built.
TTimeSeriesInvestigatorForm::TTimeSeriesInvestigatorForm(TKVBaseData* aData, const TTimeValueAr& aValues, const QString& aUnit,
                                                         const QString& aTitle, const QString& aSubTitle, const QString& aYear,
                                                         QWidget* Parent)
    : QDialog(Parent), lData(aData), Unit(aUnit)
{
    setObjectName(QStringLiteral("TimeSeriesInvestigatorForm"));
    lstrMain = aTitle;
    // The separator belongs to the subtitle, so titles can join it with the year and an empty
    // subtitle leaves no stray comma.
    lstrSub = aSubTitle.isEmpty() ? QString() : aSubTitle + QStringLiteral(", ");
    lstrYear = aYear;
    auto* weather = dynamic_cast<TExtCondWeather*>(aData);
    lDataFrom = weather ? dfWeather : dfOther;
    // Points at the set-up owned by the series, so the series must outlive this dialog. For other
    // data it stays null.
    if (weather) lSetUPdata = &weather->TSInvestigateSetUP();
    const QString name = aData ? aData->GetDataName() : aTitle;
    setWindowTitle(name + QStringLiteral(", ") + lstrSub + lstrYear);

    auto* layout = new QVBoxLayout(this);
    Menu = new QMenuBar(this);
    Menu->addAction(QStringLiteral("Setup"), this, &TTimeSeriesInvestigatorForm::SetupClick);
    Menu->addAction(QStringLiteral("Print"), this, &TTimeSeriesInvestigatorForm::PrintClick);
    layout->setMenuBar(Menu);
    Chart1 = new TCarpetChart(true, this);
    Chart2 = new TCarpetChart(false, this);
    // Both charts read the form's own cells and set-up. New contents need only a repaint, not
    // another assignment.
    for (TCarpetChart* c : {Chart1, Chart2}) {
        c->Title = name;
        c->Unit = aUnit;
        c->Cells = &Cells;
        c->Setup = &CSPParam;
        layout->addWidget(c, 1);
    }

    Values.AddArray(aValues, true);
    TProjectIDCalc* pid = GetProjectIDCalc();
    StepMinutes = pid && pid->GetData() ? pid->GetData()->CalcPeriodLengthMinutes() : 60;
    // A stored set-up counts only once the series is flagged as having one; until then the
    // defaults come from the values.
    if (lDataFrom == dfWeather && weather->TSInvestigateSetUPUsed())
        CSPParam = lSetUPdata->TimeSeriesCarpetSetup;
    else
        CSPParam = CarpetDefaultSetup(Values);
    if (Values.Count() > 0) DateStep = CarpetDateStep(Values.Times().back() - Values.Times().front());
    TimeAxisMinutes = CarpetTimeAxisMinutes(StepMinutes);
    FillCarpets();
    ApplySetup();
    resize(900, 650);
}

// Just one orientation is visible at a time. Both are repainted, because the cells may have
// changed along with the orientation.
void TTimeSeriesInvestigatorForm::ApplySetup()
{
    Chart1->setVisible(CSPParam.DatesOnVertAxis);
    Chart2->setVisible(!CSPParam.DatesOnVertAxis);
    Chart1->update();
    Chart2->update();
}

void TTimeSeriesInvestigatorForm::FillCarpets()
{
    Cells = BuildCarpetCells(Values, StepMinutes, CSPParam);
    ValueFormat = CarpetValueFormat(Cells.Max - Cells.Min);
}

// The dialog edits CSPParam in place. For a weather series the result is copied back and flagged
// as used, so the next investigator for that series starts from it.
void TTimeSeriesInvestigatorForm::SetupClick()
{
    EditCarpetSetup(CSPParam);
    if (lSetUPdata && (lDataFrom == dfWeather || lDataFrom == dfDemand)) {
        lSetUPdata->TimeSeriesCarpetSetup = CSPParam;
        if (auto* w = dynamic_cast<TExtCondWeather*>(lData)) {
            w->SetTSInvestigateSetUPUsed(true);
            // The set-up is part of the project: it is saved with it.
            w->SetChanged(true);
        }
    }
    FillCarpets();
    ApplySetup();
}

// Visibility is asked relative to this form, so the chosen chart counts even while the form itself
// is not on screen.
void TTimeSeriesInvestigatorForm::PrintClick()
{
    for (TCarpetChart* c : {Chart1, Chart2})
        if (c->isVisibleTo(this)) PrintInvestigatorChart(*c, lstrMain, lstrSub, lstrYear);
}

void ShowTimeSeriesInvestigator(TKVBaseData* aData, const TTimeValueAr& aValues, const QString& aUnit, const QString& aTitle,
                                const QString& aSubTitle, const QString& aYear)
{
    if (aValues.empty()) return;
    TTimeSeriesInvestigatorForm form(aData, aValues, aUnit, aTitle, aSubTitle, aYear, QApplication::activeWindow());
    // The hook runs on the finished form before exec blocks, since exec returns only after the
    // dialog has closed.
    if (OnInvestigatorShown()) OnInvestigatorShown()(form);
    form.exec();
}

// --- printing ------------------------------------------------------------------------------------

void TTimeseriesInvestigatorPrintForm::GetData(bool FromNode, bool DoPrintNow)
{
    TKVBaseReportForm::GetData(FromNode, DoPrintNow);
    FStartOrientation = poPortrait;
    TKVMain* alt = CurrentKVMain();
    // Sub already ends with its separator when it is not empty, so the year follows directly.
    FReportTitle = ReportHeader(QStringLiteral("CarpetView: ") + Main + QStringLiteral(", ") + Sub + Year,
                                alt ? alt->GetAltName() : QString());
    if (DoPrintNow) ExecutePrintedReport(FReportTitle, RowPrintEvent(), poPortrait, this, true);
}

void TTimeseriesInvestigatorPrintForm::ReportRowPrint(TReportCanvas& C, TReportShell& Shell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(C, Shell, Valid);
    // Set after the base call, so the base cannot overwrite it, and before the size check, so it
    // also holds when nothing is drawn.
    Valid = false;
    if (ChartSize.width() <= 0) return;
    const double left = C.SectionLeft() + 5, width = 170;
    // Keeps the proportions of the widget: a chart of 900 by 600 becomes 170 by 113.3. The check
    // above keeps the width from being a zero divisor.
    const double height = ChartSize.height() * width / ChartSize.width();
    const QRectF rect(left, C.YPos(), width, height);
    C.DrawPicture(rect, Chart);
    // Moves the print position below the picture, so later output does not run over it.
    C.SetYPos(rect.bottom());
    C.NewLine();
}

// All fields must be filled before GetData, because its second argument makes it print at once and
// the row printing reads them.
void PrintInvestigatorChart(const TCarpetChart& Chart, const QString& aMain, const QString& aSub, const QString& aYear)
{
    TTimeseriesInvestigatorPrintForm form;
    form.Chart = Chart.Picture();
    form.ChartSize = Chart.size();
    form.Main = aMain;
    form.Sub = aSub;
    form.Year = aYear;
    form.GetData(false, true);
    form.FreeData();
}

}  // namespace kx
