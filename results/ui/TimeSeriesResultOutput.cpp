// What takes the content of "Production, graphic" out of the window: the copy menu and
// the clipboard copies, the two exports of the main window, the CSV dump of the days
// shown, the printed page of the visible graphs, and the key figures beside the
// operation income.
#include "results/ui/TimeSeriesResult.h"

#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "economy/EcoAnnualReport.h"
#include "economy/EcoDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EcoKeyFigures.h"
#include "economy/RatioType.h"
#include "formula/KXArtExpression.h"
#include "formula/ui/ChartUtils.h"
#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "results/MonthReport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QLegend>
#include <QtCore/QBuffer>
#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtSvg/QSvgGenerator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

#include <cmath>
#include <map>

namespace kx {

// Built on first use and handed out by reference, so whoever installs a hook and the export
// buttons below work on the same object.
TResultChartHooks& ResultChartHooks()
{
    static TResultChartHooks hooks;
    return hooks;
}

namespace {

// What the ratio calculation answers for a ratio it cannot calculate.
constexpr double kRatioNotAvailable = -987654321;
// Entries after a header group's separator before they move into a sub-menu.
constexpr int32_t kCopyMenuGroupLimit = 15;

}  // namespace

// Numbers get a leading tab, "NA" does not. ReportRowPrint strips the tabs again for paper, so a
// change of this layout has to be matched there.
QString KeyFigureValueText(TShowtype ShownAs, double Value, const QString& Unit)
{
    // The marker is a constant passed on unchanged, so an exact comparison finds it. NaN and
    // infinity must not reach the formatter either.
    if (Value == kRatioNotAvailable || !std::isfinite(Value)) return QStringLiteral("NA");
    if (ShownAs == TShowtype::Percentage) return Format("\t%.1n", {Value * 100}) + QStringLiteral(" %");
    // Large values drop their decimal: 250.4 gives 250, while 99.5 and exactly 100 keep one. The
    // sign does not matter, so -250.4 gives -250.
    return Format(std::fabs(Value) > 100 ? "\t%.0n" : "\t%.1n", {Value}) + QLatin1Char(' ') + Unit;
}

// --- copy menu ---------------------------------------------------------------------------------

void TTimeSeriesResultForm::RebuildCopyMenu()
{
    // Sub-menus belong to the menu they hang in; the menu's own entries go with clear().
    for (QMenu* m : popupBarExport->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete m;
    popupBarExport->clear();
    popupBarExport->addAction(bbtBitmapExportAll);
    popupBarExport->addSection(QStringLiteral("Visible graphs"));
    // The action's parent is the menu it will hang in, so deleting that menu takes the entry
    // along. The index is captured by value because the click comes after this method has
    // returned.
    const auto button = [this](QWidget* Owner, int32_t Graph) {
        auto* a = new QAction(GAr[size_t(Graph)].NameForSelector, Owner);
        a->setData(Graph);
        connect(a, &QAction::triggered, this, [this, Graph] { CopyGraphToClipboardClick(Graph); });
        return a;
    };
    for (int32_t i = 0; i < int32_t(GAr.size()); ++i)
        if (GraphShown(i)) popupBarExport->addAction(button(popupBarExport, i));
    auto* hidden = new QMenu(QStringLiteral("Hidden graphs"), popupBarExport);
    hidden->setObjectName(QStringLiteral("HiddenGraphsMenu"));
    popupBarExport->addMenu(hidden);
    std::map<int32_t, QAction*> separators;  // header section -> its group's separator
    for (int32_t i = 0; i < int32_t(GAr.size()); ++i) {
        if (GraphShown(i)) continue;
        const int32_t section = GAr[size_t(i)].HeaderSection;
        // A section number outside the header gets an empty caption. Such graphs are still
        // grouped, since the map is keyed by the number and not by the caption.
        const QString caption = section >= 0 && section < HeaderControl1->Count() ? HeaderControl1->Section(section).Text
                                                                                  : QString();
        auto it = separators.find(section);
        if (it == separators.end()) {
            auto* sep = new QAction(caption, hidden);
            sep->setSeparator(true);
            // Groups met later stand above the earlier ones.
            if (!hidden->actions().isEmpty())
                hidden->insertAction(hidden->actions().front(), sep);
            else
                hidden->addAction(sep);
            it = separators.emplace(section, sep).first;
        }
        // Read again for each graph, because every insertion shifts the positions. Below the
        // separator at d comes the group's first entry, the next group's separator or the end of
        // the list.
        const QList<QAction*> entries = hidden->actions();
        const qsizetype d = entries.indexOf(it->second);
        int32_t n = 0;
        // A sub-menu right below the separator means the group has folded already; -1 tells that
        // apart from a group with 0 entries.
        if (d + 1 < entries.size() && entries[d + 1]->menu())
            n = -1;
        else
            for (qsizetype k = d + 1; k < entries.size() && !entries[k]->isSeparator(); ++k) ++n;
        if (n == -1) {
            QMenu* nested = entries[d + 1]->menu();
            nested->addAction(button(nested, i));
        } else if (n < kCopyMenuGroupLimit) {
            // The new entry goes directly under the separator, so an unfolded group lists its
            // graphs backwards: 3, 5 and 8 appear as 8, 5, 3.
            QAction* a = button(hidden, i);
            if (d + 1 < entries.size())
                hidden->insertAction(entries[d + 1], a);
            else
                hidden->addAction(a);
        } else {
            // A long group folds into a sub-menu of its own, the newest entry last.
            auto* nested = new QMenu(caption, hidden);
            if (d + 1 < entries.size())
                hidden->insertMenu(entries[d + 1], nested);
            else
                hidden->addMenu(nested);
            // The group now has exactly 15 entries, at d + 1 to d + 15, newest first. Walking
            // upwards from the last one turns them round, so graphs 0 to 15 of one section end in
            // that order in the sub-menu. The indices stay valid because the list was copied
            // before the sub-menu went in.
            for (qsizetype k = d + kCopyMenuGroupLimit; k > d; --k) {
                QAction* moved = entries[k];
                hidden->removeAction(moved);
                moved->setParent(nested);
                nested->addAction(moved);
            }
            nested->addAction(button(nested, i));
        }
    }
}

void TTimeSeriesResultForm::bbtnCopyWindowToClipoardClick()
{
    // The window the user looks at (free or hosted over the main window) as a picture.
    QGuiApplication::clipboard()->setPixmap(grab());
}

// Draws the chart at its current size, so a caller that wants another size has to set it first, as
// CopyGraphToClipboardClick does. Without such a chart the result is an empty array.
QByteArray TTimeSeriesResultForm::ChartSvg(int32_t Ndx) const
{
    TKxChart* chart = GetChart(Ndx);
    if (!chart) return {};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(chart->size());
    svg.setViewBox(QRect(QPoint(0, 0), chart->size()));
    svg.setTitle(GAr[size_t(Ndx)].NameForSelector.toHtmlEscaped());
    QPainter p(&svg);
    chart->render(&p);
    // Ending the painter completes the document; read before that, the buffer would not hold a
    // whole SVG.
    p.end();
    return buffer.data();
}

void TTimeSeriesResultForm::CopyGraphToClipboardClick(int32_t ATag)
{
    if (ATag < 0 || ATag >= ChartCount) return;
    TKxChart* chart = GetChart(ATag);
    if (!chart) return;
    // A hidden graph has no size of its own: it is drawn at the size of the window's charts.
    const QSize was = chart->size();
    const bool resized = chart->isHidden() || was.width() < 50 || was.height() < 50;
    // With a panel of 900 by 600 the chart becomes 900 by 250, because a third of 600 is below the
    // minimum height; a panel of 900 by 900 gives 900 by 300.
    if (resized) chart->resize(std::max(400, ChPanel->width()), std::max(250, ChPanel->height() / 3));
    auto* mime = new QMimeData();
    // Both formats are made while the temporary size holds, so the vector and the bitmap picture
    // match.
    mime->setData(QStringLiteral("image/svg+xml"), ChartSvg(ATag));
    mime->setImageData(chart->grab().toImage());
    if (resized) chart->resize(was);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

// --- exports -----------------------------------------------------------------------------------

void TTimeSeriesResultForm::bbuExport1Click()
{
    if (ResultChartHooks().ExportReport) ResultChartHooks().ExportReport(300);
}

void TTimeSeriesResultForm::bbuExport2Click()
{
    if (ResultChartHooks().ExportReport) ResultChartHooks().ExportReport(10000);
}

// Dumps from the left edge of the first chart, not from the calculation start. A missing project,
// chart, main window or report form ends it silently.
void TTimeSeriesResultForm::CsvDumpClick()
{
    const TProjectID* pid = ProjectIDData();
    if (!pid || !pid->OperationModuleSelected() || !pid->CsvDumpEnabled()) return;
    TKxChart* first = GetChart(0);
    TKVMain* alt = CurrentKVMain();
    if (!first || !alt) return;
    const TDateTime start = first->BottomMin();
    auto* report = dynamic_cast<TMonthReport*>(alt->ReportFormByID(300));
    if (!report) return;
    // The report is handed just the two dates, so these settings must be in place before the call.
    // Nothing here puts the earlier ones back.
    TExportConfig& cfg = TExportConfig::Construct();
    cfg.DataResolution = rHour;
    cfg.DataUnit = dEnergy;
    cfg.ExportFileSaveName.clear();
    cfg.DataDestination = ddFile;
    cfg.DataListSeparator = QLatin1Char(';');
    // A decimal comma cannot be mistaken for a column break, since the columns are split by
    // semicolons.
    cfg.DecimalChar = FormatSettings().DecimalSeparator;
    // Dates count in days, so the number of days is simply added. The spin box can hold fractions,
    // which are rounded: 6.5 exports 7 days, 2.4 exports 2.
    report->CopyValuesToCsvFile(start, start + std::round(daysInWindowSpinEdit->value()));
}

// --- printing ----------------------------------------------------------------------------------

QString TTimeSeriesResultForm::PrintTitle() const
{
    const QString title = QStringLiteral("Production, graphic");
    if (GraphCalledBy() == tgcKaloriMARKT) return title;
    TExtCondCalc* ext = GetExtCondCalc();
    // FYearNdx counts years from the calculation start. A start on 1 July 2024 with index 1 gives
    // 1 July 2025; a year on, less one day, is 30 June 2026, so the title ends in 2025/2026. The
    // day taken off keeps a calendar year from naming the following one.
    const TDateTime start = ext ? IncMonth(ext->CalcStartTime(), 12 * FYearNdx) : CalcStart();
    return title + QLatin1Char(' ') + FormatDateTime(QStringLiteral("yyyy"), start) + QLatin1Char('/') +
           FormatDateTime(QStringLiteral("yyyy"), IncMonth(start, 12) - 1);
}

void TTimeSeriesResultForm::PrintReport()
{
    TKVBaseReportForm::PrintReport();
    if (!GotData()) return;
    ExecutePrintedReport(PrintTitle(), RowPrintEvent(), poPortrait, nullptr, true);
}

void TTimeSeriesResultForm::ReportRowPrint(TReportCanvas& ReportPrinter, TReportShell& ReportShell, bool& Valid)
{
    TKVBaseReportForm::ReportRowPrint(ReportPrinter, ReportShell, Valid);
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < ChartCount; ++i)
        if (GraphShown(i)) shown.push_back(i);
    // Set after the base call, which gets the same reference. This one call draws all the visible
    // graphs.
    Valid = false;
    ReportPrinter.ClearTabs();
    ReportPrinter.SetBold(true);
    ReportPrinter.SetTab(ReportPrinter.SectionLeft() + 5, pjLeft, 10);
    // The heading is printed at one and a half times the current font size. The earlier size is
    // kept and put back before the early return below, so later printing is not affected.
    const double font = ReportPrinter.FontSize();
    ReportPrinter.SetFontSize(font * 1.5);
    bool incomeLine = false;
    const TProjectID* pid = ProjectIDData();
    const TEconomyDataCalc* eco = GetEconomyDataCalc();
    const TecoExtCondBaseData* base = eco ? eco->GetEconomyBase() : nullptr;
    if (pid && pid->OperationModuleSelected() && base && base->ShowOperationIncomeProductionGraphic()) {
        ReportPrinter.PrintTab(QStringLiteral("Operation income in whole operation period: ") +
                               Format("%.0n", {CalcOperationIncome(-1)}) + QLatin1Char(' ') + base->Currency());
        ReportPrinter.NewLine();
        // The key figures the window shows beside the income, on a line of their own.
        if (const QString figures = KeyFiguresText().replace(QLatin1Char('\t'), QString()).trimmed(); !figures.isEmpty()) {
            ReportPrinter.PrintTab(figures);
            ReportPrinter.NewLine();
        }
        ReportPrinter.NewLine();
        incomeLine = true;
    }
    ReportPrinter.SetFontSize(font);
    ReportPrinter.SetBold(false);
    ReportPrinter.ClearTabs();
    if (shown.empty()) return;
    // The graphs start below the operation-income line when there is one.
    const double top = incomeLine ? ReportPrinter.YPos() : ReportPrinter.SectionTop();
    const double left = ReportPrinter.SectionLeft();
    const double width = ReportPrinter.SectionRight() - ReportPrinter.SectionLeft() - 5;
    // The free height is shared equally: with 240 left and three graphs, each gets 80. The return
    // above keeps the divisor from being 0.
    const double h = (ReportPrinter.SectionBottom() - top) / double(shown.size());
    const auto& print = ChartUtilityHooks().PrintChart;
    double y = top;
    for (const int32_t j : shown) {
        const TKxChart* screen = GetChart(j);
        if (print && screen && j < int32_t(ChartSeries.size())) {
            try {
                print(
                    ReportPrinter,
                    [&](TKxChart& copy) {
                        // The copy draws the series as the screen shows them, on white.
                        copy.chart()->setBackgroundBrush(Qt::white);
                        copy.chart()->legend()->setVisible(true);
                        copy.chart()->legend()->setAlignment(Qt::AlignBottom);
                        copy.chart()->legend()->setColor(Qt::white);
                        copy.SetLeftTitle(screen->LeftTitle());
                        copy.SetBottomDateTime(true);
                        copy.SetBottomLabelFormat(screen->BottomLabelFormat(), screen->BottomIncrement());
                        for (const auto& s : ChartSeries[size_t(j)]) {
                            TKxSeries* k = copy.AddSeries(s->Title, s->Drawn,
                                                          s->Filled() ? TKxSeries::skBar : TKxSeries::skLine, s->Color);
                            // A series without a title would give a nameless legend entry, so it
                            // stays out even when it asks to be shown.
                            k->SetShowInLegend(s->ShowInLegend && !s->Title.isEmpty());
                            k->SetActive(s->Active);
                        }
                        copy.SetBottomRange(screen->BottomMin(), screen->BottomMax());
                        copy.SetLeftOffsets(screen->LeftMinOffset(), screen->LeftMaxOffset());
                        copy.SetLeftAutomatic(screen->LeftAutomatic());
                        // Fixed limits have to be carried over for paper and screen to match; an
                        // automatic axis has none to copy.
                        if (!screen->LeftAutomatic()) copy.SetLeftRange(screen->LeftMin(), screen->LeftMax());
                    },
                    left, y, left + width, y + h);
            } catch (const std::exception&) {
                // A graph that cannot be drawn stays blank; the page goes on.
            }
        }
        // Advanced outside the try block, so a failed graph leaves its own slot blank and the ones
        // after it keep their places.
        y += h;
    }
}

// --- key figures -------------------------------------------------------------------------------

QString TTimeSeriesResultForm::KeyFiguresText() const
{
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    TecoExtCondBaseData* base = eco ? eco->GetEconomyBase() : nullptr;
    if (!base) return {};
    // Looks for a figure to show before the annual report is calculated, so that work is spared
    // when there is none. The loop below repeats the same test, and the two must agree.
    bool any = false;
    for (int32_t i = 0; i < base->Ratios().Count(); ++i) {
        const TRatioType& r = base->Ratios()[i];
        any = any || (r.ShowOnProdGraphics() && r.ShownAs() != TShowtype::Header);
    }
    if (!any) return {};
    CalcAnnualReportRows();
    TKXArtExpression expr;
    // One expression serves all the ratios: the variables are entered once, and each turn compiles
    // another formula into it.
    eco->CreateVariableListPayment(expr);
    expr.SetecoCalcType(ectKeyFigures);
    QString text;
    for (int32_t i = 0; i < base->Ratios().Count(); ++i) {
        const TRatioType& r = base->Ratios()[i];
        if (!r.ShowOnProdGraphics() || r.ShownAs() == TShowtype::Header) continue;
        text += QStringLiteral("    ") + r.Name() + QStringLiteral(": ");
        // Preset so that an exception from compiling or calculating leaves the marker standing.
        // The remaining figures are still worked out.
        double value = kRatioNotAvailable;
        try {
            expr.Compile(r.Formula());
            value = base->CalcRatio(FYearNdx, expr);
        } catch (const std::exception&) {
            // A formula that cannot be calculated shows "NA".
        }
        text += KeyFigureValueText(r.ShownAs(), value, r.FormulaUnit());
    }
    return text;
}

}  // namespace kx
