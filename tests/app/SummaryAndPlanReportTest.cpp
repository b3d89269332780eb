// The energy conversion summary and the production plan as the started program shows
// them: the district-heating plant calculated over two years (summary from the ribbon,
// its key figures against each year's annual report, PDF read back), and the plant in the
// operation module over two days with an electric boiler beside the CHP unit (plan from
// the ribbon, PDF read back, "Resource setup" running it again for another resource).
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/PlantBuilding.h"
#include "examples/SolarHeatPumpPlant.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/SetUpProdPlanFrm.h"
#include "results/ConversionExport.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>

namespace kx {
namespace {

// Splits each line at the table's own delimiter, so a cell is addressed as rows[line][column].
// QString::split keeps empty parts, so a blank cell holds its place and the columns after it do
// not shift.
QList<QStringList> Cells(const TReportClipBoardData& Table)
{
    QList<QStringList> rows;
    for (const QString& l : Table.Lines()) rows << l.split(Table.delim);
    return rows;
}

// Gives the first row at or after From whose cell in Column is exactly Text, or -1. value(Column)
// yields an empty string on a row too short for the column, so headings and data rows of different
// lengths can be searched alike. Tests find a heading first and pass its row as From, since the
// same label or unit name may stand in several blocks.
qsizetype RowAt(const QList<QStringList>& Rows, qsizetype Column, const QString& Text, qsizetype From = 0)
{
    for (qsizetype i = From; i < Rows.size(); ++i)
        if (Rows[i].value(Column) == Text) return i;
    return -1;
}

double Number(const QString& Cell) { return QString(Cell).remove(QLatin1Char(',')).toDouble(); }

// StartWith must have run before the helpers are used, as they work on its main window. SetModule
// comes next, because Open expects its ribbon button enabled; OnlyPreview then picks up the
// preview that the report opened, and SavePdf prints it.
class SummaryAndPlan : public test::TStartedPlantTest {
protected:
    SummaryAndPlan() : TStartedPlantTest(QStringLiteral("summary")) {}

    // Operation and invest exclude each other here, while budget and design are off in both cases.
    // The ribbon is refreshed last, once all four flags are set.
    void SetModule(bool Operation)
    {
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetOperationModuleSelected(Operation);
        pid->SetInvestModuleSelected(!Operation);
        pid->SetBudgetModuleSelected(false);
        pid->SetDesignModuleSelected(false);
        FForm->UpdateRibbonReports();
    }
    // Runs a report as a click in the ribbon does and returns a copy of its clipboard table, which
    // stays readable after the report runs again. The checks are EXPECT because gtest's ASSERT
    // cannot be used in a function that returns a value; a missing button or report gives an empty
    // table, in which RowAt finds nothing.
    TReportClipBoardData Open(TKVMain& Alt, const char* Button, int32_t Id)
    {
        QAction* a = FForm->Ribbon()->Action(QString::fromLatin1(Button));
        EXPECT_NE(a, nullptr) << Button;
        if (!a) return {};
        EXPECT_TRUE(a->isEnabled()) << Button;
        a->trigger();
        TKVBaseReportForm* report = Alt.ReportFormByID(Id);
        EXPECT_NE(report, nullptr) << Button;
        return report && report->ClipBoardData() ? *report->ClipBoardData() : TReportClipBoardData();
    }
    // Records a failure unless exactly one preview is open, yet still returns the last one if
    // there are more. With none it returns null, which the caller has to check.
    TAXPreviewForm* OnlyPreview()
    {
        const std::vector<TAXPreviewForm*> previews = OpenReportPreviews();
        EXPECT_EQ(previews.size(), 1u);
        return previews.empty() ? nullptr : previews.back();
    }
    // The preview saved as PDF, its text by pdftotext; page 1 rendered to Name-1.png.
    QString SavePdf(TAXPreviewForm& Preview, const QString& Name)
    {
        const QString pdf = FDir + "/" + Name + ".pdf";
        // The answers are set up before the trigger because the action does not return until its
        // dialogs are closed: first the save dialog gets the file name, then the next window is
        // confirmed with Ok.
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        Preview.actnFile_Save->trigger();
        test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "70", "-f", "1", "-l", "1", pdf, FDir + "/" + Name});
        // QFileInfo gives size 0 for a file that does not exist, so this catches a failed
        // rendering as well as an almost empty image.
        EXPECT_GT(QFileInfo(FDir + "/" + Name + "-1.png").size(), 1000);
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty())
            for (const QString& f : {Name + "-1.png", Name + ".pdf"}) {
                // QFile::copy does not overwrite, so a file kept from an earlier run has to go
                // first or the old one would stay.
                QFile::remove(keep + "/" + f);
                QFile::copy(FDir + "/" + f, keep + "/" + f);
            }
        // With -layout the columns stay side by side as on the page, and "-" sends the text to
        // standard output, from where it is returned.
        return QString::fromUtf8(test::RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
};

TEST_F(SummaryAndPlan, TwoYearSummaryHasEachYearsAnnualKeyFiguresAndPrintsLandscape)
{
    examples::TDistrictHeatingOptions options;
    options.Years = 2;
    TKVMain& alt = StartWith([&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, options); });
    SetModule(false);
    const QList<QStringList> summary = Cells(Open(alt, "bbtEnergySummary", 350));
    // The heading row is known by its first year in column 3, with the second year in column 4.
    // Below it, 3 + year therefore addresses a year's cell: year 1 is column 4, 2026.
    const qsizetype head = RowAt(summary, 3, QStringLiteral("2025"));
    ASSERT_GE(head, 0);
    EXPECT_EQ(summary[head].value(4), QStringLiteral("2026"));
    TAXPreviewForm* p = OnlyPreview();
    ASSERT_NE(p, nullptr);
    const QString text = SavePdf(*p, QStringLiteral("summary"));
    // The summary's preview is closed, and the event loop runs for a while, before the annual
    // reports are opened.
    p->close();
    test::ProcessEventsFor(50);

    for (int32_t year = 0; year < 2; ++year) {
        OpenReportByID(200, year);
        ASSERT_NE(alt.ReportFormByID(200), nullptr);
        const QList<QStringList> annual = Cells(*alt.ReportFormByID(200)->ClipBoardData());
        for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
            SCOPED_TRACE(unit.toStdString() + " year " + std::to_string(year));
            // The search for the unit starts at the key figures heading, so a row of the same name
            // further up cannot be taken. In the row found, column 1 holds the turn ons and column
            // 2 the operating hours.
            const qsizetype key = RowAt(annual, 0, unit, RowAt(annual, 0, QStringLiteral("Various key figures:")));
            ASSERT_GE(key, 0);
            const qsizetype block = RowAt(summary, 0, QStringLiteral("Energy unit: ") + unit);
            ASSERT_GE(block, 0);
            // The labels are the same in every unit's block, so both searches start at this unit's
            // heading and take the first hit after it.
            const qsizetype turnOns = RowAt(summary, 1, QStringLiteral("Turn ons"), block);
            const qsizetype hours = RowAt(summary, 1, QStringLiteral("Operating hours"), block);
            ASSERT_GT(turnOns, block);
            // The summary shows whole numbers, so the annual figure is rounded before comparing:
            // 1,234.6 hours there must be 1,235 here.
            EXPECT_EQ(Number(summary[turnOns].value(3 + year)), std::round(Number(annual[key].value(1))));
            EXPECT_EQ(Number(summary[hours].value(3 + year)), std::round(Number(annual[key].value(2))));
            // Two empty or zero cells would pass the comparisons above; a real running time rules
            // that out.
            EXPECT_GT(Number(summary[hours].value(3 + year)), 100);
        }
    }
    for (const char* expected : {"Energy conversion, summary", "2025", "2026", "Heat demand[MWh]", "Energy unit: Boiler",
                                 "Turn ons", "Operating hours", "Resources", "Production: The sum of outputs and imports"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
    // pdfinfo gives the page size in points, width first. A4 is about 595 x 842, so 841 or 842 in
    // front means landscape; an upright page would read the other way round.
    const QString info = QString::fromUtf8(test::RunTool(QStringLiteral("pdfinfo"), {FDir + "/summary.pdf"}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.[0-9]+)? x 595")))) << info.toStdString();
}

TEST_F(SummaryAndPlan, ASolarCollectorsFullLoadHoursAndUtilisationAreReckonedOnItsRating)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) { examples::BuildSolarHeatPumpPlant(Alt); });
    OpenReportByID(200, 0);
    ASSERT_NE(alt.ReportFormByID(200), nullptr);
    const QList<QStringList> annual = Cells(*alt.ReportFormByID(200)->ClipBoardData());
    const qsizetype key =
        RowAt(annual, 0, examples::shp::Collector, RowAt(annual, 0, QStringLiteral("Various key figures:")));
    ASSERT_GE(key, 0);
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    // Stays -1 if no unit has the collector's name, which stops the test before the index is used.
    int32_t u = -1;
    for (int32_t i = 0; i < units->ProductionUnitCount(); ++i)
        if (units->EnergyPlantName(i) == examples::shp::Collector) u = i;
    ASSERT_GE(u, 0);
    const double heat = units->GetAFuelProduction2(0, u, GetFuelDataCalc()->UIDToNdx(kHeatFuelID), fctAll);
    ASSERT_GT(heat, 100);
    // 1500 m2 at 0.8 under 1000 W/m2, less 2 % in the pipes: 1.176 MW.
    const double rated = 1500 * 0.8 * 1000 / 1e6 * 0.98;
    // The key figures row continues after the operating hours with the full load hours in column 3
    // and the utilisation in percent in column 4.
    const double hours = Number(annual[key].value(2)), fullLoad = Number(annual[key].value(3)),
                 utilisation = Number(annual[key].value(4));
    // Full load hours are the year's heat over the rating: 1176 MWh at 1.176 MW would be 1000
    // hours, and with the 1 % tolerance 990 to 1010 would pass.
    EXPECT_NEAR(fullLoad, heat / rated, 0.01 * heat / rated) << annual[key].join(QLatin1Char('|')).toStdString();
    // The two would be equal only if the collector gave its full rating in each hour it ran.
    EXPECT_LT(fullLoad, hours);
    // The utilisation sets the same heat against the rating held for all 8760 hours of the year:
    // 1000 full load hours would be 11.42 %.
    EXPECT_NEAR(utilisation, 100 * heat / (rated * 8760), 0.01) << annual[key].join(QLatin1Char('|')).toStdString();
}

TEST_F(SummaryAndPlan, OperationPlanHourByHourAndResourceSetupRunsItAgain)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
        examples::AddUnit(Alt, examples::FirstSiteId(Alt), puElecboiler, QStringLiteral("Electric boiler"),
                          QStringLiteral("Electricity"), 103, 3, 2.9, nullptr);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(Alt, ridExtCondCalc).BaseData());
        // The period starts at 06:00 on the first day and ends at midnight after the second, which
        // gives the 18 + 24 hour rows counted further down.
        ext->SetCalcStart(EncodeDate(2025, 1, 1) + EncodeTime(6, 0, 0, 0));
        ext->SetCalcEnd(EncodeDate(2025, 1, 3));
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    SetModule(true);
    TFuelDataCalc* fuels = GetFuelDataCalc();
    ASSERT_NE(fuels, nullptr);
    // These are positions in the fuel list, not fuel IDs. The same position sets the report's
    // resource and picks the entry in the setup dialog's list.
    int32_t elec = -1, heat = -1;
    for (int32_t i = 0; i < fuels->FuelCount(); ++i) {
        if (fuels->FuelName(i) == QStringLiteral("Electricity")) elec = i;
        if (fuels->FuelName(i) == QStringLiteral("Heat")) heat = i;
    }
    ASSERT_GE(elec, 0);
    ASSERT_GE(heat, 0);
    // Heat first: all three units give it, nobody takes it.
    ReportSetupConfig().FuelIndex = heat;
    const QList<QStringList> first = Cells(Open(alt, "bbtnProductionPlan", 1000));
    const qsizetype h1 = RowAt(first, 0, QStringLiteral("Hour"));
    ASSERT_GE(h1, 0);
    // With heat as the resource, each of the three units has a column, followed by their sum. One
    // more row stands between this header and the first hour, hence h1 + 2 below.
    EXPECT_EQ(first[h1].mid(0, 5),
              (QStringList{"Hour", examples::dh::Boiler, examples::dh::Chp, "Electric boiler", "Sum"}));
    EXPECT_EQ(first[h1 + 2].value(0), QStringLiteral("06:00-07:00"));
    TAXPreviewForm* p = OnlyPreview();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->actnFile_ResourceSelect->isVisible());

    // The boiler's plan as the operation module keeps it after a calculation: on at 08:00
    // of the first day, off at midnight (listed on both days).
    TProdPlan entry;
    // Entered after the first plan was made, so its start and stop are looked for in the second
    // run only.
    entry.StartTime = EncodeDate(2025, 1, 1) + EncodeTime(8, 0, 0, 0);
    entry.StopTime = EncodeDate(2025, 1, 2);
    GetEnergyPlantCalc()->SetProdPlan(0, {entry});

    // Cancel keeps the resource and the preview.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); });
    // The action opens the setup dialog and waits for it, so the answer had to be in place
    // beforehand.
    p->actnFile_ResourceSelect->trigger();
    EXPECT_EQ(ReportSetupConfig().FuelIndex, heat);
    EXPECT_EQ(OpenReportPreviews().size(), 1u);
    // OK with electricity: the plan runs again, the CHP giving it and the electric boiler taking it.
    test::DriveModal([elec](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("cxComboBox1"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(elec);
        test::ClickButton(w, QStringLiteral("OK"));
    });
    p->actnFile_ResourceSelect->trigger();
    test::ProcessEventsFor(50);
    EXPECT_EQ(ReportSetupConfig().FuelIndex, elec);
    const QList<QStringList> plan = Cells(*alt.ReportFormByID(1000)->ClipBoardData());
    const qsizetype header = RowAt(plan, 0, QStringLiteral("Hour"));
    ASSERT_GE(header, 0);
    // The boiler's column is gone, as it neither gives nor takes electricity.
    EXPECT_EQ(plan[header].mid(0, 4), (QStringList{"Hour", examples::dh::Chp, "Electric boiler", "Sum"}));
    EXPECT_EQ(plan[header + 2].value(0), QStringLiteral("06:00-07:00"));
    int hours = 0;
    // The anchored pattern picks out the hour rows alone, whichever day they belong to, and passes
    // over headings, totals and the event list.
    for (const QStringList& r : plan)
        if (r.value(0).contains(QRegularExpression(QStringLiteral("^\\d\\d:00-\\d\\d:00$")))) {
            ++hours;
            // The sum is net: what the CHP gives less what the electric boiler takes. With 3 and 1
            // it would be 2, not 4.
            EXPECT_NEAR(Number(r.value(3)), Number(r.value(1)) - Number(r.value(2)), 1e-3) << r.join('|').toStdString();
        }
    EXPECT_EQ(hours, 18 + 24);
    int starts = 0, stops = 0;
    for (const QStringList& r : plan) {
        // In the event rows column 1 names the unit and column 2 the event. Each comparison adds 0
        // or 1, so events of other units are not counted.
        starts += r.value(2) == QStringLiteral("Start begin") && r.value(1) == examples::dh::Boiler;
        stops += r.value(2) == QStringLiteral("Shutdown begin") && r.value(1) == examples::dh::Boiler;
    }
    EXPECT_EQ(starts, 1);
    // There is one stop, but at midnight it belongs to the end of the first day and the start of
    // the second, so it is listed twice.
    EXPECT_EQ(stops, 2);

    // Fetched again rather than using p, as this also checks that the second run left a single
    // preview open.
    TAXPreviewForm* again = OnlyPreview();
    ASSERT_NE(again, nullptr);
    const QString text = SavePdf(*again, QStringLiteral("plan"));
    // The printed plan writes its hours shorter than the clipboard table does: "6-7" instead of
    // "06:00-07:00".
    for (const char* expected : {"Production Plan", "Operation income in whole operation period", "Electricity", "Hour",
                                 "6-7", "23-24", "Electric boiler", "Sum", "Time", "Production unit", "Event",
                                 "Start begin", "Shutdown begin"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
}

// At quarter-hour steps a start counts once, as at hourly steps: the annual and the
// monthly report give the starts that the step export shows (a step with output after
// one without), and the months add up to the year.
TEST_F(SummaryAndPlan, StartsAtQuarterHourStepsAreThoseOfTheStepExport)
{
    TKVMain& alt = StartWith([&](TKVMain& Alt) {
        examples::BuildDistrictHeatingPlant(Alt, {});
        GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15);
    });
    SetModule(false);
    OpenReportByID(200, 0);
    ASSERT_NE(alt.ReportFormByID(200), nullptr);
    const QList<QStringList> annual = Cells(*alt.ReportFormByID(200)->ClipBoardData());
    OpenReportByID(300, 0);
    ASSERT_NE(alt.ReportFormByID(300), nullptr);
    const QList<QStringList> monthly = Cells(*alt.ReportFormByID(300)->ClipBoardData());

    TConversionExportOptions o;
    o.Resolution = rStep;
    o.Destination = ddSL;
    o.DecimalChar = QLatin1Char('.');
    const QStringList rows = TConversionExport(o).Lines();
    ASSERT_GT(rows.size(), 35000);  // a year of quarter hours
    // The export's heading is read by position: row 4 names the units, row 5 the categories and
    // row 6 the resource of each column. The steps begin at row 8.
    const QStringList names = rows[4].split(QLatin1Char(';'));
    const QStringList categories = rows[5].split(QLatin1Char(';'));
    int checked = 0;
    for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
        SCOPED_TRACE(unit.toStdString());
        // The unit's heat output, step by step.
        qsizetype col = -1;
        for (qsizetype c = 0; c < names.size(); ++c)
            if (names[c] == unit && rows[6].split(QLatin1Char(';')).value(c) == QStringLiteral("Heat") &&
                categories[c].contains(QStringLiteral("Output"), Qt::CaseInsensitive))
                col = c;
        ASSERT_GE(col, 0) << rows.mid(3, 5).join(QLatin1Char('\n')).toStdString();
        int starts = 0;
        bool was = false;
        // Counts the changes from no output to output: 0, 5, 5, 0, 2 gives two starts. As was
        // begins false, a unit already running in the first step counts as started there.
        for (const QString& r : rows.mid(8)) {
            const bool on = r.split(QLatin1Char(';')).value(col).toDouble() > 0;
            starts += on && !was;
            was = on;
        }
        // Without a few real starts the equalities below would say little, since 0 equals 0.
        EXPECT_GT(starts, 3);
        const qsizetype key = RowAt(annual, 0, unit, RowAt(annual, 0, QStringLiteral("Various key figures:")));
        ASSERT_GE(key, 0);
        EXPECT_EQ(Number(annual[key].value(1)), starts);
        const qsizetype block = RowAt(monthly, 0, QStringLiteral("Energy unit: ") + unit);
        ASSERT_GE(block, 0);
        const qsizetype row = RowAt(monthly, 1, QStringLiteral("Turn ons"), block);
        ASSERT_GE(row, 0);
        double months = 0;
        // Columns 4 to 15 are the twelve months and column 3 is the year. The sum matches only if
        // a unit running on over the end of a month is not counted as started again in the next.
        for (int m = 0; m < 12; ++m) months += Number(monthly[row].value(4 + m));
        EXPECT_EQ(months, starts) << monthly[row].join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Number(monthly[row].value(3)), starts) << monthly[row].join(QLatin1Char('|')).toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

}  // namespace
}  // namespace kx
