// The duration-curve report, the transmission graphic with its export and the result
// graph window in the started program: registered at start-up, filled from a
// calculated plant (or from a two-site hydraulic fixture whose results are set as a
// calculation leaves them), printed onto the report canvas and read back with
// pdftotext.
#include "document/KVMain.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/PlantBuilding.h"
#include "formula/KVCTimeValue.h"
#include "formula/ui/KxChartView.h"
#include "platform/report/ReportCanvas.h"
#include "platform/report/ReportRenderers.h"
#include "platform/report/ReportShell.h"
#include "platform/rtl/NumFormat.h"
#include "results/ui/DurationCurveForm.h"
#include "results/ui/GraphicResultFrm.h"
#include "results/ui/NetModelGraphicFrm.h"
#include "results/ui/TimeSeriesResult.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QMenu>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <sys/file.h>

#include <algorithm>

namespace kx {
namespace {

using namespace kx::examples;

// The text of a report page printed by RowPrint, through PDF and pdftotext.
QString PrintedText(const std::function<void(TReportCanvas&, TReportShell&, bool&)>& RowPrint, const QString& Dir)
{
    // Prints one row callback into a PDF and gives back the text pdftotext finds in it. The checks
    // here are EXPECT and not ASSERT because the function returns a value, and ASSERT may only be
    // used where a plain return is allowed. After a failure it therefore goes on and may return an
    // empty string.
    TReportCanvas canvas;
    canvas.SetMarginLeft(10);
    canvas.SetMarginTop(10);
    canvas.SetMarginRight(10);
    canvas.SetMarginBottom(10);
    canvas.ResetSection();
    TReportFontSpec body;
    body.Name = QStringLiteral("Arial");
    body.Size = 8;
    canvas.SetFont(body);
    TReportShell shell;
    shell.OnRowPrint = RowPrint;
    EXPECT_TRUE(shell.Execute(canvas));
    // The name is fixed, so a second call with the same Dir uses the same page.pdf. The text is
    // read back before the function returns.
    const QString pdf = Dir + QStringLiteral("/page.pdf");
    TReportPdfRenderer().Render(canvas.Document(), pdf);
    QProcess p;
    // "-layout" keeps the columns and lines as they stand on the page, and the last "-" sends the
    // text to standard output, where it is read below. The program must be found on the PATH.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The limit is in milliseconds, so one minute. A program that could not be started also ends
    // up here as false.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The started program with the district-heating plant in its default options, which gives one site
// and two units, a boiler and a CHP. The result graph test further down uses the same fixture but
// brings its own definitions.
class DurationCurveWindow : public test::StartedChartWindows {
protected:
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        // A failed ASSERT in the base class only leaves that SetUp, not this one. Without this
        // check the plant would be built on an Alt that may not have been set.
        if (HasFatalFailure()) return;
        BuildDistrictHeatingPlant(*Alt, {});
    }
};

TEST_F(DurationCurveWindow, OneSiteOpensFromItsReportAndPrintsItsChart)
{
    ASSERT_TRUE(ReportFormAvailable(400));
    ASSERT_EQ(OpenReportByID(400), TShowReportOutcome::ShowReport);
    auto* w = dynamic_cast<TDurationCurveForm*>(OpenedReportForm(400));
    // The cast gives null both when no window is open for report 400 and when it is of another
    // class, so the test has to stop here before it uses w.
    ASSERT_NE(w, nullptr);
    // One site: no site entries, the selector disabled, no site in the title.
    EXPECT_EQ(w->cbSelectedSite->count(), 0);
    EXPECT_FALSE(w->cbSelectedSite->isEnabled());
    // With a single site the index is 0, while "Combined" among several sites gives -1. The id is
    // 0 in both cases, so the id alone does not tell them apart.
    EXPECT_EQ(w->SelectedSiteNdx(), 0);
    EXPECT_EQ(w->SelectedSiteId(), 0u);
    EXPECT_TRUE(w->ReportTitle().startsWith(QStringLiteral("Duration curve for Heat demand"))) << w->ReportTitle().toStdString();
    // With several sites " - " stands before the site's name in the title, so its absence shows
    // that no site is named.
    EXPECT_FALSE(w->ReportTitle().contains(QStringLiteral(" - ")));
    ASSERT_GE(w->cbEnergyType->count(), 1);
    EXPECT_EQ(w->cbEnergyType->currentText(), QStringLiteral("Heat"));

    EXPECT_EQ(w->windowTitle(), QStringLiteral("Duration Curves"));

    // Type 0: the demand alone, outside the legend.
    TKxChart* chart = w->GetChart(0);
    ASSERT_NE(chart, nullptr);
    // The caption line under the chart holds both of its lines.
    QCoreApplication::processEvents();
    // The label is recognised by its text being the chart's title. Counting the matches makes the
    // test fail if no visible label has that text, as the checks inside the loop would then not
    // run at all.
    int captions = 0;
    for (QLabel* l : chart->findChildren<QLabel*>())
        if (l->isVisible() && l->text() == chart->TitleText()) {
            ++captions;
            EXPECT_TRUE(l->text().contains(QLatin1Char('\n')));
            EXPECT_GE(l->height(), l->sizeHint().height());
            // The bottom of a QRect is its last pixel row, y + height - 1. In a chart 300 pixels
            // high the label may reach row 299.
            EXPECT_LE(l->geometry().bottom(), chart->height() - 1) << "cut off below the chart";
        }
    EXPECT_EQ(captions, 1);
    EXPECT_EQ(chart->SeriesCount(), 1);
    ASSERT_EQ(w->FShown.Series.size(), 1u);
    EXPECT_FALSE(w->FShown.Series[0].InLegend);

    // Type 3: the two units' areas below the demand; their top edge falls.
    w->FGraphButtons->button(3)->click();
    // The chart is asked for again after the click, so that nothing depends on the pointer from
    // before the type changed.
    chart = w->GetChart(0);
    ASSERT_NE(chart, nullptr);
    int32_t areas = 0;
    // Ends up on the last area in series order, whose Top is the upper edge of the whole stack. It
    // points into FShown.Series, so it is used up before the data are freed and filled again
    // below.
    const TDurationSeries* top = nullptr;
    for (const TDurationSeries& s : w->FShown.Series)
        if (s.Kind == TDurationSeries::dsArea) {
            ++areas;
            top = &s;
        }
    EXPECT_EQ(areas, 2) << "boiler and CHP";
    ASSERT_NE(top, nullptr);
    // Sorted when read backwards means falling or level when read forwards: 9, 7, 7, 2 passes, 7,
    // 9 does not.
    EXPECT_TRUE(std::is_sorted(top->Top.rbegin(), top->Top.rend()));

    // A carrier that lost its last demand: the first carrier of the list is shown.
    w->FFuelId = 987654;
    // 987654 stands for a carrier that is not in the list. Filling the window again has to choose
    // the first entry and also write that entry's id back to FFuelId, otherwise the list and the
    // shown curve would speak of different carriers.
    w->FreeData();
    w->GetData(true, false);
    EXPECT_EQ(w->cbEnergyType->currentIndex(), 0);
    EXPECT_EQ(w->FFuelId, w->cbEnergyType->itemData(0).toUInt());
    chart = w->GetChart(0);
    ASSERT_NE(chart, nullptr);
    // Lets the layout settle, because the plot rectangle read next is used as a mouse position.
    QCoreApplication::processEvents();

    // The hint: the hours, then each curve with the left axis's unit.
    QString hint;
    const QRect plot = chart->PlotRect();
    ASSERT_TRUE(w->ChartHint(chart, plot.center(), hint));
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Time [Hours]: "))) << hint.toStdString();
    EXPECT_TRUE(hint.contains(QStringLiteral("\r\nDemand only: ["))) << hint.toStdString();
    // Right of the curves the hint shows their last (smallest) values.
    const TDurationSeries& demand = w->FShown.Series[size_t(w->FShown.DemandNdx)];
    QString right;
    // 40 pixels to the right of the plot at its middle height. The curve falls, so its last value,
    // Y.back(), is also its smallest.
    ASSERT_TRUE(w->ChartHint(chart, QPoint(plot.right() + 40, plot.center().y()), right));
    // The inner Format makes the left axis title and the value with two decimals, the outer one
    // puts the curve's name in front. Building the text this way keeps the expected number in the
    // program's own number format.
    EXPECT_TRUE(right.contains(Format("Demand only: %s", {Format("%s: %.2n", {chart->LeftTitle(), demand.Y.back()})})))
        << right.toStdString();
    EXPECT_TRUE(w->GraphTypeHint(1).startsWith(QStringLiteral("Duration curve demands only")));
    // The argument is a horizontal position within the radio group: 1 lies over the first type,
    // two pixels before the right edge over the last one.
    EXPECT_TRUE(w->GraphTypeHint(w->rgSelectGraphRadioGroup->width() - 2).startsWith(QStringLiteral("Duration curves for\n")));

    // Printed: the chart on the page, through the printed reports' graph form.
    const QString text = PrintedText([w](TReportCanvas& C, TReportShell& S, bool& V) { w->ReportRowPrint(C, S, V); }, FDir);
    EXPECT_TRUE(text.contains(QStringLiteral("Duration curve for Heat demand"))) << text.toStdString();
    // pdftotext finds only text, so the axis title must reach the PDF as characters; a chart
    // printed as a mere picture would not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("Time [Hours]"))) << text.toStdString();
}

TEST_F(DurationCurveWindow, TwoSitesOfferCombinedAndEachSite)
{
    TKVSubData& sites = Node(*Alt, ridSitesDataCalc);
    // The site has to exist before the report is opened, since the window fills its selector then.
    // It gets no demand, which the end of the test relies on.
    const uint32_t site2 = NewItem<TSitedata>(*Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();
    ASSERT_EQ(OpenReportByID(400), TShowReportOutcome::ShowReport);
    auto* w = dynamic_cast<TDurationCurveForm*>(OpenedReportForm(400));
    ASSERT_NE(w, nullptr);
    // "Combined" and the two sites. Row 0 stands for site index -1 and row r for index r - 1, so
    // row 2 is index 1.
    ASSERT_EQ(w->cbSelectedSite->count(), 3);
    EXPECT_TRUE(w->cbSelectedSite->isEnabled());
    EXPECT_EQ(w->cbSelectedSite->itemText(0), QStringLiteral("Combined"));
    EXPECT_EQ(w->cbSelectedSite->itemData(2).toUInt(), site2);
    // "Combined": all sites, and the title names it.
    EXPECT_EQ(w->SelectedSiteNdx(), -1);
    EXPECT_EQ(w->SelectedSiteId(), 0u);
    EXPECT_TRUE(w->ReportTitle().contains(QStringLiteral(" - Combined"))) << w->ReportTitle().toStdString();
    // The second site has no demand: its curve is empty, the selection stays.
    w->cbSelectedSite->setCurrentIndex(2);
    // QComboBox sends activated only for a choice made by the user, not for setCurrentIndex, so
    // the test sends the signal itself.
    emit w->cbSelectedSite->activated(2);
    EXPECT_EQ(w->cbSelectedSite->currentIndex(), 2);
    EXPECT_EQ(w->SelectedSiteNdx(), 1);
    EXPECT_EQ(w->SelectedSiteId(), site2);
    EXPECT_TRUE(w->ReportTitle().contains(QStringLiteral(" - Site 2")));
    ASSERT_GE(w->FShown.DemandNdx, 0);
    const TDurationSeries& d = w->FShown.Series[size_t(w->FShown.DemandNdx)];
    // all_of is also true for an empty list, so a curve of zeros and a curve without points both
    // count as empty here.
    EXPECT_TRUE(std::all_of(d.Y.begin(), d.Y.end(), [](double v) { return v == 0; }));
}

// Two sites joined by two pipes (and a simple line before them), their hydraulic
// results set for the year as a calculation leaves them.
class TransmissionGraphicWindow : public test::StartedChartWindows {
protected:
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        BuildDistrictHeatingPlant(*Alt, {});
        TKVSubData& sites = Node(*Alt, ridSitesDataCalc);
        const uint32_t site1 = sites.SubData().Items(0).BaseData()->UniqueID();
        const uint32_t site2 = NewItem<TSitedata>(*Alt, sites, 0, "TSitedata", QStringLiteral("Site 2")).UniqueID();
        // Adds a transmission of the heat carrier from the first site to the second, with a
        // greatest pressure gradient of 150. BothWays also allows the way back. The returned
        // pointer refers to an item kept by the project.
        const auto line = [&](const char* Name, TTransType Kind, bool BothWays) {
            auto& t = NewItem<TTransmissionData>(*Alt, Node(*Alt, ridTransmissionCalc), int32_t(kHeatFuelID),
                                                 "TTransmissionData", QString::fromLatin1(Name));
            t.SetTransType(Kind);
            t.SetSiteA(site1);
            t.SetSiteB(site2);
            t.SetSiteBCanTransmitToA(BothWays);
            t.SetMaxPressureGradient(150);
            return &t;
        };
        // Standing before the pipes, this line makes a pipe's place among all transmissions differ
        // from its place among the hydraulic ones: Pipe1 is second in the first list and first in
        // the second. The charts must leave it out, which the series counts and the selector's
        // four entries show.
        line("Simple", ttSimple, true);
        Pipe1 = line("Pipe1", ttHydraulic, false);
        Pipe2 = line("Pipe2", ttHydraulic, true);
        // Comes after the items have been added and before the calculation's start, end and months
        // are read.
        Alt->RootDataRegister().UpdateInternalData(0, 0);
        TExtCondCalc* ext = GetExtCondCalc();
        Start = ext->CalcStartTime();
        // TDateTime counts days, so the difference times 24 gives hours; 365 days make 8760.
        // Rounding removes the small error of the subtraction, which could otherwise cost the last
        // hour.
        const int64_t hours = std::llround((ext->CalcEndTime() - Start) * 24);
        for (TTransmissionData* t : {Pipe1, Pipe2}) {
            t->InitializeResultArray(ext->MonthsInCalculationNew());
            // Pipe2 gets twice the values of Pipe1, so a series assigned to the wrong pipe can be
            // recognised by its numbers.
            const double k = t == Pipe1 ? 1 : 2;
            // Makes a series with one point per hour of the period from a function of the hour
            // number. The result is a unique_ptr passed straight on to the setter, so the fixture
            // keeps no hold on it.
            const auto series = [&](auto value) {
                auto s = std::make_unique<TTimeValue>();
                for (int64_t h = 0; h < hours; ++h) s->InsertTimeValue(Start + double(h) / 24, value(h));
                // Closes the last hour at the end of the period. This 0 is an end mark and not a
                // value of its own: the duration curve of Pipe1's velocity is expected to end at
                // 1, not at 0.
                s->InsertTimeValue(ext->CalcEndTime(), 0);
                return s;
            };
            // A saw-tooth repeating after 100 hours. Pipe1 rises to 99 and stays below the limit
            // of 150, Pipe2 rises to 198 and exceeds it.
            t->SetAPressureGradientTimeSeries(0, series([k](int64_t h) { return k * double(h % 100); }));
            t->SetAPressureDifferenceTimeSeries(0, series([k](int64_t) { return k; }));
            // Pipe1 runs through 1, 2, 3 again and again, Pipe2 through 2, 4, 6. The duration
            // curve and the lookup by time are both checked against Pipe1's numbers.
            t->SetAFlowVelocityTimeSeries(0, series([k](int64_t h) { return k * (1 + double(h % 3)); }));
            t->SetAVolumeFlowRateTimeSeries(0, series([k](int64_t) { return 10 * k; }));
            t->SetAWorkOfPumpsTimeSeries(0, series([k](int64_t) { return 0.1 * k; }));
            t->SetATransmittedTimeSeriesAB(0, series([k](int64_t) { return 3 * k; }));
            // Only Pipe2 may transmit back, so only it gets a series from B to A; this makes three
            // series in chart 5 and not four.
            if (t == Pipe2) t->SetATransmittedTimeSeriesBA(0, series([](int64_t) { return 1.0; }));
        }
        auto* pid = GetProjectIDCalc()->GetData();
        // The transmission report is shown in the program only with this option set; the first
        // test asks its entry's IsVisibleCb.
        pid->SetIncludeTransmissionConstraints(true);
    }

    // Borrowed from the project, which owns the items.
    TTransmissionData *Pipe1 = nullptr, *Pipe2 = nullptr;
    TDateTime Start = 0;
};

TEST_F(TransmissionGraphicWindow, SixChartsFiltersDurationCurvesAndHeaderSections)
{
    ASSERT_TRUE(ReportFormAvailable(175));
    bool visible = false;
    // visible stays false when no entry has the id 175, so a missing registration fails as well as
    // a hidden report.
    for (int32_t i = 0; i < RepFormDataRegister().Count(); ++i)
        if (RepFormDataRegister().Entry(i).RootBaseID == 175) visible = RepFormDataRegister().Entry(i).IsVisibleCb();
    EXPECT_TRUE(visible) << "shown with transmission constraints";
    // Created directly by class name and owned by the test; w below is only another view of the
    // same object.
    std::unique_ptr<TKVBaseReportForm> form = CreateReportFormByClassName(QStringLiteral("TNetModelGraphicForm"));
    auto* w = dynamic_cast<TNetModelGraphicForm*>(form.get());
    ASSERT_NE(w, nullptr);
    // The window gets its size and is shown before it is filled, as the hint near the end needs
    // charts with a real plot area.
    w->resize(900, 700);
    w->show();
    w->GetData(true, false);
    ASSERT_EQ(w->OwnedChartCount(), 6);
    EXPECT_EQ(w->GetChart(0)->LeftTitle().left(19), QStringLiteral("Pressure Gradient -"));
    // Two pipes: gradient and its maximum each, one series each in charts 1 to 4, and
    // Pipe1's one direction plus Pipe2's two in chart 5.
    const int32_t expected[6] = {4, 2, 2, 2, 2, 3};
    for (int32_t c = 0; c < 6; ++c) EXPECT_EQ(w->GetChart(c)->SeriesCount(), expected[c]) << c;
    EXPECT_EQ(w->GetChart(5)->Series(0)->Title(), QStringLiteral("Transmission from Site 1 to Site 2"));
    // Chart 5 holds Pipe1 from A to B as series 0, Pipe2 from A to B as 1 and Pipe2 from B to A as
    // 2.
    EXPECT_EQ(w->GetChart(5)->Series(2)->Title(), QStringLiteral("Transmission from Site 2 to Site 1"));
    // In chart 0 each pipe takes two places, the gradient followed by its maximum: 0 and 1 for
    // Pipe1, 2 and 3 for Pipe2.
    EXPECT_EQ(w->GetChart(0)->Series(1)->Title(), QStringLiteral("Max Gradient - Pipe1"));
    EXPECT_EQ(w->VisibleChartCount, 2);
    // An ImageIndex of 1 marks a hidden chart and 0 a shown one. The loop further down relies on
    // this and clicks only the sections with 0.
    EXPECT_EQ(w->Header1->Section(1).ImageIndex, 1);
    // The selector: "All", the carrier, then the pipes.
    ASSERT_EQ(w->SiteNdxCombo->count(), 4);
    EXPECT_EQ(w->SiteNdxCombo->itemText(1), QStringLiteral("All Heat"));
    EXPECT_EQ(w->EtypeswithTransCount, 1);
    // The second pipe: its series in every chart, chart 5 shown as well.
    w->SiteNdxCombo->setCurrentIndex(3);
    EXPECT_FALSE(w->GetChart(0)->Series(0)->Active());
    EXPECT_TRUE(w->GetChart(0)->Series(2)->Active());
    EXPECT_TRUE(w->GetChart(0)->Series(3)->Active());
    EXPECT_FALSE(w->GetChart(5)->Series(0)->Active());
    EXPECT_TRUE(w->GetChart(5)->Series(1)->Active());
    EXPECT_TRUE(w->GetChart(5)->Series(2)->Active());
    // The two charts shown from the start and chart 5, which choosing a single pipe adds.
    EXPECT_EQ(w->VisibleChartCount, 3);
    EXPECT_FALSE(w->DockPanels[5]->isHidden());

    // The header: every chart hidden keeps the panels as they were.
    for (int32_t i = 0; i < 6; ++i)
        if (w->Header1->Section(i).ImageIndex == 0) w->Header1->Click(i);
    EXPECT_EQ(w->VisibleChartCount, 0);
    w->Header1->Click(2);
    EXPECT_EQ(w->VisibleChartCount, 1);
    EXPECT_FALSE(w->DockPanels[2]->isHidden());

    // Duration curves: one point per hourly step of the year, largest first; reversed rising.
    w->bbuDurationCurvesClick();
    const TChartSeriesData& d = w->GetChart(2)->Series(0)->Data();
    const int64_t steps = std::llround((w->CBegin() == 0 ? 365.0 : 365.0) * 24);
    // 8760 hourly steps less a tolerance of one day, so at least 8736 points.
    ASSERT_GE(d.Count(), int32_t(steps) - 24);
    // Pipe1's velocity takes only the values 1, 2 and 3, so the falling curve starts at 3 and ends
    // at 1.
    EXPECT_EQ(d.Y.front(), 3.0);
    EXPECT_EQ(d.Y.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(d.Y.rbegin(), d.Y.rend()));
    w->bbuDurationCurveReverseClick();
    // The data are fetched again after the order has been changed, rather than read through the
    // earlier reference.
    const TChartSeriesData& r = w->GetChart(2)->Series(0)->Data();
    EXPECT_TRUE(std::is_sorted(r.Y.begin(), r.Y.end()));
    // Back to lines over time, because the lookup by time below makes no sense on a sorted curve.
    w->bbuGraphsAsLinesClick();
    // The copy drop-down: "Currently visible" and the six charts, each once.
    EXPECT_EQ(w->popBitmapExport->actions().size(), 7);
    // The hint's point: the step that holds the time (lines carry step corners).
    const TKxSeries& velocity = *w->GetChart(2)->Series(0);
    for (int h : {6, 7}) {
        // Asks for the middle of the hour, well away from both step edges. A line has more than
        // one point per step, so the index is not the hour number and the value is compared
        // instead: hour 6 gives 1 + 6 % 3 = 1, hour 7 gives 2.
        const int32_t i = w->SeriesIndexAtTime(Start + (h + 0.5) / 24, velocity);
        ASSERT_GE(i, 0);
        EXPECT_EQ(velocity.Data().Y[size_t(i)], 1 + h % 3) << h;
    }
    // A time before the first step gives the first point and not -1.
    EXPECT_EQ(w->SeriesIndexAtTime(Start - 1, velocity), 0);
    QCoreApplication::processEvents();
    QString hint;
    bool show = false;
    ASSERT_FALSE(w->GetChart(2)->PlotRect().isEmpty());
    w->DoShowHint(w->GetChart(2), w->GetChart(2)->PlotRect().center(), hint, show);
    EXPECT_TRUE(show);
    EXPECT_TRUE(hint.contains(QStringLiteral("\r\n\r\nPipe1: "))) << hint.toStdString();
}

TEST_F(TransmissionGraphicWindow, TheExportWritesAFileAndKeepsALockedOne)
{
    std::unique_ptr<TKVBaseReportForm> form = CreateReportFormByClassName(QStringLiteral("TNetModelGraphicForm"));
    ASSERT_NE(form, nullptr);
    // A reference to the program's shared export settings, not a copy. The form reads them in
    // GetData, so they are set before each call.
    TExportConfig& cfg = ExportConfig();
    cfg.DataDestination = ddFile;
    cfg.DataResolution = rMonth;
    cfg.DataListSeparator = QLatin1Char(';');
    cfg.DecimalChar = QLatin1Char('.');
    cfg.ExportFileSaveName = FDir + QStringLiteral("/pipes.csv");
    // With both arguments false and a file as destination the form writes the export at once; the
    // transmission graphic test passes true first and gets charts.
    form->GetData(false, false);
    EXPECT_EQ(dynamic_cast<TNetModelGraphicForm*>(form.get())->OwnedChartCount(), 0) << "an export builds no charts";
    // Opened without the text flag, so the bytes keep their CR LF line ends, which the next check
    // and the later comparison need.
    QFile f(cfg.ExportFileSaveName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    EXPECT_TRUE(bytes.contains("\r\nExported hydraulic transmissions;"));
    // Reads the file as an independent program would. Row 3 holds the pipe names. From there on
    // each row must have as many cells as that one and end with an empty cell, left by a closing
    // separator. Monthly resolution gives 12 rows of values after 6 rows of heading, 18 in all.
    const QString script = QStringLiteral(
        "import csv,sys\n"
        "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252'),delimiter=';'))\n"
        "names=rows[3]\n"
        "assert names[2]=='Pipe1' and 'Pipe2' in names,names\n"
        "assert all(r[-1]=='' and len(r)==len(names) for r in rows[3:]),'cells'\n"
        "assert len(rows)==6+12,len(rows)\n");
    QProcess py;
    py.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, cfg.ExportFileSaveName});
    ASSERT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();

    // Held by another program: the message, and the file as it was.
    QFile other(cfg.ExportFileSaveName);
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    // flock belongs to the opened file and not to the process, so a lock taken through this second
    // QFile hinders the export as one from another program would. LOCK_NB makes the call return at
    // once if the lock cannot be had.
    ASSERT_EQ(::flock(other.handle(), LOCK_EX | LOCK_NB), 0);
    // Another resolution would give another content, so a file overwritten in spite of the lock
    // would differ from the bytes read before.
    cfg.DataResolution = rYear;
    QString said;
    // Has to be arranged before GetData, which does not come back while its message is open. The
    // handler collects the label texts and then presses OK.
    test::DriveModal([&said](QWidget* m) {
        for (QLabel* l : m->findChildren<QLabel*>()) said += l->text();
        test::ClickButton(m, QStringLiteral("OK"));
    });
    form->GetData(false, false);
    ::flock(other.handle(), LOCK_UN);
    other.close();
    EXPECT_TRUE(said.contains(cfg.ExportFileSaveName + " is locked")) << said.toStdString();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
}

TEST_F(DurationCurveWindow, ResultGraphWindowSampleBarsTimeAndPercentGraphs)
{
    // Without a definition: the sample stacked bars, hinted per category.
    QWidget host;
    // A fixed size gives the plot area a definite width, from which the mouse position below is
    // worked out.
    host.resize(600, 400);
    auto* layout = new QVBoxLayout(&host);
    TGraphicResultForm sample;
    sample.ShowGraphicResult(nullptr, &host);
    host.show();
    QCoreApplication::processEvents();
    QChart* c = sample.Chart1->chart();
    EXPECT_EQ(c->title(), QStringLiteral("HeatProduction"));
    EXPECT_EQ(sample.FCategories, (QStringList{"Refererence", "Alt1", "Alt2", "Alt3"}));
    const QRectF plot = c->plotArea();
    // Four categories share the width, a quarter each. Alt1 is the second and reaches from 0.25 to
    // 0.5, so 0.375 is its middle; 5 pixels above the bottom lies within the lowest bar. The point
    // goes from chart to scene to view, the coordinates the hint expects.
    const QPoint overAlt1 = sample.Chart1->mapFromScene(c->mapToScene(QPointF(plot.left() + plot.width() * 0.375, plot.bottom() - 5)));
    QString hint;
    ASSERT_TRUE(sample.ChartShowHint(overAlt1, hint));
    // The hint lists all three parts of the stack, although the mouse is over only one of them.
    EXPECT_EQ(hint, Format("Alt1\nMotor1: %.2n\nMotor2: %.2n\nBoiler: %.2n", {6.0, 6.0, 6.0}));
    (void)layout;

    // 24 monthly values over two years: stairs labelled by year, no hints.
    TGraphResultDefine time;
    time.FGraphDataSpec->FSeriesNameList << QStringLiteral("Cash");
    std::vector<double> months;
    for (int m = 0; m < 24; ++m) months.push_back(m);
    time.FGraphDataSpec->FSeriesDataList.push_back(months);
    time.FGraphVisualSpec->FGraphType = gtLineSeriesXTime;
    TGraphicResultForm tw;
    tw.ShowLineSeriesGraphicResult(&time, nullptr);
    auto* line = qobject_cast<QLineSeries*>(tw.Chart1->chart()->series().front());
    ASSERT_NE(line, nullptr);
    // Each month a stair, the last one to its month's end too.
    EXPECT_EQ(line->count(), 2 * 24);
    auto* years = qobject_cast<QDateTimeAxis*>(tw.Chart1->chart()->axes(Qt::Horizontal).front());
    ASSERT_NE(years, nullptr);
    EXPECT_EQ(years->format(), QStringLiteral("yyyy"));
    QString none;
    EXPECT_FALSE(tw.ChartShowHint(tw.Chart1->rect().center(), none));

    // Percent over percent: the value axis ends at 100, no legend.
    TGraphResultDefine pct;
    pct.FGraphDataSpec->FSeriesNameList << QStringLiteral("Efficiency");
    // Two rows but only one name: the first row holds the X values, the second the values of
    // "Efficiency". The largest of these is 60, so an axis ending at 100 was set for percent and
    // not fitted to the data.
    pct.FGraphDataSpec->FSeriesDataMat = {{25, 50, 100}, {40, 55, 60}};
    pct.FGraphVisualSpec->FGraphType = gtLineSeriesXValue;
    TGraphicResultForm pw;
    pw.ShowLineSeriesGraphicResult(&pct, nullptr);
    auto* value = qobject_cast<QValueAxis*>(pw.Chart1->chart()->axes(Qt::Vertical).front());
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->max(), 100);
    EXPECT_FALSE(pw.Chart1->chart()->legend()->isVisible());

    // Printed with the defaults whatever the definition carried, the line moved below.
    TGraphResultDefine wide;
    *wide.FGraphDataSpec = *TGraphicResultForm::SampleDefinition()->FGraphDataSpec;
    // Deliberately unlike the printed size. PrintGraphResult writes its defaults of 75 and 50 into
    // the definition it is given, which the checks after printing read back.
    wide.FGraphVisualSpec->FWidth = 200;
    wide.FGraphVisualSpec->FHeight = 100;
    double before = 0, after = 0, left = 0;
    const QString text = PrintedText(
        [&](TReportCanvas& C, TReportShell&, bool& V) {
            V = false;
            // The position is taken on both sides of the call, within the callback, because the
            // canvas exists only inside PrintedText.
            before = C.YPos();
            left = C.SectionLeft();
            PrintGraphResult(C, &wide);
            after = C.YPos();
        },
        FDir);
    EXPECT_EQ(wide.FGraphVisualSpec->FWidth, 75);
    EXPECT_EQ(wide.FGraphVisualSpec->FHeight, 50);
    // The line must move down by at least the printed height of 50, or whatever is printed next
    // would run into the graph.
    EXPECT_GE(after, before + 50);
    EXPECT_TRUE(text.contains(QStringLiteral("HeatProduction"))) << text.toStdString();
    (void)left;
}

}  // namespace
}  // namespace kx
