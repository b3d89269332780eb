// The energy conversion summary and the production plan as the started program shows
// them: the district-heating plant calculated over two years (summary from the ribbon,
// its key figures against each year's annual report, PDF read back), and the plant in the
// operation module over two days with an electric boiler beside the CHP unit (plan from
// the ribbon, PDF read back, "Resource setup" running it again for another resource).
#include "app/ui/KXRibbon.h"
#include "document/KVBaseReportForm.h"
#include "document/KVSubData.h"
#include "document/KXSingletons.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EconomyData.h"
#include "examples/DistrictHeatingPlant.h"
#include "examples/Examples.h"
#include "examples/PlantBuilding.h"
#include "examples/SolarHeatPumpPlant.h"
#include "reports/ui/AXPreviewForm.h"
#include "reports/ui/SetUpProdPlanFrm.h"
#include "results/ConversionExport.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/ReportSaving.h"
#include "tests/app/StartedPlant.h"
#include "tests/reports/ReportsFixture.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondCalc.h"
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

QList<QStringList> Cells(const TReportClipBoardData& Table)
{
    QList<QStringList> rows;
    for (const QString& l : Table.Lines()) rows << l.split(Table.delim);
    return rows;
}

qsizetype RowAt(const QList<QStringList>& Rows, qsizetype Column, const QString& Text, qsizetype From = 0)
{
    for (qsizetype i = From; i < Rows.size(); ++i)
        if (Rows[i].value(Column) == Text) return i;
    return -1;
}

double Number(const QString& Cell) { return QString(Cell).remove(QLatin1Char(',')).toDouble(); }

// The starts and stops of a unit's heat output in the step export's rows (a step with
// output after one without, and the other way round); false without such a column.
bool ExportStartsAndStops(const QStringList& Rows, const QString& Unit, int& Starts, int& Stops)
{
    Starts = Stops = 0;
    if (Rows.size() < 8) return false;
    const QStringList names = Rows[4].split(QLatin1Char(';')), categories = Rows[5].split(QLatin1Char(';')),
                      carriers = Rows[6].split(QLatin1Char(';'));
    qsizetype col = -1;
    for (qsizetype c = 0; c < names.size(); ++c)
        if (names[c] == Unit && carriers.value(c) == QStringLiteral("Heat") &&
            categories[c].contains(QStringLiteral("Output"), Qt::CaseInsensitive))
            col = c;
    if (col < 0) return false;
    bool was = false;
    for (const QString& r : Rows.mid(8)) {
        const bool on = r.split(QLatin1Char(';')).value(col).toDouble() > 0;
        Starts += on && !was;
        Stops += was && !on;
        was = on;
    }
    return true;
}

class SummaryAndPlan : public test::TStartedPlantTest {
protected:
    SummaryAndPlan() : TStartedPlantTest(QStringLiteral("summary")) {}

    void SetModule(bool Operation)
    {
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetOperationModuleSelected(Operation);
        pid->SetInvestModuleSelected(!Operation);
        pid->SetBudgetModuleSelected(false);
        pid->SetDesignModuleSelected(false);
        FForm->UpdateRibbonReports();
    }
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
        test::DriveModals({test::AnswerSaveDialog(3, pdf), [](QWidget* w) { test::ClickButton(w, QStringLiteral("Ok")); }});
        Preview.actnFile_Save->trigger();
        test::RunTool(QStringLiteral("pdftoppm"), {"-png", "-r", "70", "-f", "1", "-l", "1", pdf, FDir + "/" + Name});
        EXPECT_GT(QFileInfo(FDir + "/" + Name + "-1.png").size(), 1000);
        if (const QString keep = qEnvironmentVariable("KX_TEST_ACTUAL_DIR"); !keep.isEmpty())
            for (const QString& f : {Name + "-1.png", Name + ".pdf"}) {
                QFile::remove(keep + "/" + f);
                QFile::copy(FDir + "/" + f, keep + "/" + f);
            }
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
    const qsizetype head = RowAt(summary, 3, QStringLiteral("2025"));
    ASSERT_GE(head, 0);
    EXPECT_EQ(summary[head].value(4), QStringLiteral("2026"));
    TAXPreviewForm* p = OnlyPreview();
    ASSERT_NE(p, nullptr);
    const QString text = SavePdf(*p, QStringLiteral("summary"));
    p->close();
    test::ProcessEventsFor(50);

    for (int32_t year = 0; year < 2; ++year) {
        OpenReportByID(200, year);
        ASSERT_NE(alt.ReportFormByID(200), nullptr);
        const QList<QStringList> annual = Cells(*alt.ReportFormByID(200)->ClipBoardData());
        for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
            SCOPED_TRACE(unit.toStdString() + " year " + std::to_string(year));
            const qsizetype key = RowAt(annual, 0, unit, RowAt(annual, 0, QStringLiteral("Various key figures:")));
            ASSERT_GE(key, 0);
            const qsizetype block = RowAt(summary, 0, QStringLiteral("Energy unit: ") + unit);
            ASSERT_GE(block, 0);
            const qsizetype turnOns = RowAt(summary, 1, QStringLiteral("Turn ons"), block);
            const qsizetype hours = RowAt(summary, 1, QStringLiteral("Operating hours"), block);
            ASSERT_GT(turnOns, block);
            EXPECT_EQ(Number(summary[turnOns].value(3 + year)), std::round(Number(annual[key].value(1))));
            EXPECT_EQ(Number(summary[hours].value(3 + year)), std::round(Number(annual[key].value(2))));
            EXPECT_GT(Number(summary[hours].value(3 + year)), 100);
        }
    }
    for (const char* expected : {"Energy conversion, summary", "2025", "2026", "Heat demand[MWh]", "Energy unit: Boiler",
                                 "Turn ons", "Operating hours", "Resources", "Production: The sum of outputs and imports"})
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected << "\n" << text.toStdString();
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
    int32_t u = -1;
    for (int32_t i = 0; i < units->ProductionUnitCount(); ++i)
        if (units->EnergyPlantName(i) == examples::shp::Collector) u = i;
    ASSERT_GE(u, 0);
    const double heat = units->GetAFuelProduction2(0, u, GetFuelDataCalc()->UIDToNdx(kHeatFuelID), fctAll);
    ASSERT_GT(heat, 100);
    // 1500 m2 at 0.8 under 1000 W/m2, less 2 % in the pipes: 1.176 MW.
    const double rated = 1500 * 0.8 * 1000 / 1e6 * 0.98;
    const double hours = Number(annual[key].value(2)), fullLoad = Number(annual[key].value(3)),
                 utilisation = Number(annual[key].value(4));
    EXPECT_NEAR(fullLoad, heat / rated, 0.01 * heat / rated) << annual[key].join(QLatin1Char('|')).toStdString();
    EXPECT_LT(fullLoad, hours);
    EXPECT_NEAR(utilisation, 100 * heat / (rated * 8760), 0.01) << annual[key].join(QLatin1Char('|')).toStdString();
}

TEST_F(SummaryAndPlan, OperationPlanHourByHourAndResourceSetupRunsItAgain)
{
    TKVMain& alt = StartWith([](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, examples::TDistrictHeatingOptions{});
        examples::AddUnit(Alt, examples::FirstSiteId(Alt), puElecboiler, QStringLiteral("Electric boiler"),
                          QStringLiteral("Electricity"), 103, 3, 2.9, nullptr);
        auto* ext = dynamic_cast<TExtCond*>(examples::Node(Alt, ridExtCondCalc).BaseData());
        ext->SetCalcStart(EncodeDate(2025, 1, 1) + EncodeTime(6, 0, 0, 0));
        ext->SetCalcEnd(EncodeDate(2025, 1, 3));
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    SetModule(true);
    TFuelDataCalc* fuels = GetFuelDataCalc();
    ASSERT_NE(fuels, nullptr);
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
    EXPECT_EQ(first[h1].mid(0, 5),
              (QStringList{"Hour", examples::dh::Boiler, examples::dh::Chp, "Electric boiler", "Sum"}));
    EXPECT_EQ(first[h1 + 2].value(0), QStringLiteral("06:00-07:00"));
    TAXPreviewForm* p = OnlyPreview();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->actnFile_ResourceSelect->isVisible());

    // The boiler's plan as the operation module keeps it after a calculation: on at 08:00
    // of the first day, off at midnight (listed on both days).
    TProdPlan entry;
    entry.StartTime = EncodeDate(2025, 1, 1) + EncodeTime(8, 0, 0, 0);
    entry.StopTime = EncodeDate(2025, 1, 2);
    GetEnergyPlantCalc()->SetProdPlan(0, {entry});

    // Cancel keeps the resource and the preview.
    test::DriveModal([](QWidget* w) { test::ClickButton(w, QStringLiteral("Cancel")); });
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
    EXPECT_EQ(plan[header].mid(0, 4), (QStringList{"Hour", examples::dh::Chp, "Electric boiler", "Sum"}));
    EXPECT_EQ(plan[header + 2].value(0), QStringLiteral("06:00-07:00"));
    int hours = 0;
    for (const QStringList& r : plan)
        if (r.value(0).contains(QRegularExpression(QStringLiteral("^\\d\\d:00-\\d\\d:00$")))) {
            ++hours;
            EXPECT_NEAR(Number(r.value(3)), Number(r.value(1)) - Number(r.value(2)), 1e-3) << r.join('|').toStdString();
        }
    EXPECT_EQ(hours, 18 + 24);
    int starts = 0, stops = 0;
    for (const QStringList& r : plan) {
        starts += r.value(2) == QStringLiteral("Start begin") && r.value(1) == examples::dh::Boiler;
        stops += r.value(2) == QStringLiteral("Shutdown begin") && r.value(1) == examples::dh::Boiler;
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(stops, 2);

    TAXPreviewForm* again = OnlyPreview();
    ASSERT_NE(again, nullptr);
    const QString text = SavePdf(*again, QStringLiteral("plan"));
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
    int checked = 0;
    for (const QString& unit : {examples::dh::Boiler, examples::dh::Chp}) {
        SCOPED_TRACE(unit.toStdString());
        int starts = 0, stops = 0;
        ASSERT_TRUE(ExportStartsAndStops(rows, unit, starts, stops)) << rows.mid(3, 5).join(QLatin1Char('\n')).toStdString();
        EXPECT_GT(starts, 3);
        const qsizetype key = RowAt(annual, 0, unit, RowAt(annual, 0, QStringLiteral("Various key figures:")));
        ASSERT_GE(key, 0);
        EXPECT_EQ(Number(annual[key].value(1)), starts);
        const qsizetype block = RowAt(monthly, 0, QStringLiteral("Energy unit: ") + unit);
        ASSERT_GE(block, 0);
        const qsizetype row = RowAt(monthly, 1, QStringLiteral("Turn ons"), block);
        ASSERT_GE(row, 0);
        double months = 0;
        for (int m = 0; m < 12; ++m) months += Number(monthly[row].value(4 + m));
        EXPECT_EQ(months, starts) << monthly[row].join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Number(monthly[row].value(3)), starts) << monthly[row].join(QLatin1Char('|')).toStdString();
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// A start in a period's first step counts against the state the period before ended in,
// as the step export shows it, on both paths, at hourly and quarter-hour steps, whether
// the months hand their state on or are calculated apart: each unit's turn ons and turn
// offs (which the annual, monthly and compare reports and the start costs read) are the
// export's. The mixed-integer path wrote the state before a period as the model's own
// (off for a must-run heat pump that ran all year, 12 turn ons; the lowest operating point
// 0 for a boiler that was running, one start too many each month), and months calculated
// apart started from off.
struct TStartCountCase {
    const char* Name;
    const char* Example;  // a shipped example's file, or nullptr for the district-heating plant
    int Solver;           // a TKxSolverEngine; -1: the priority path
    bool Transfer;        // the months hand their state on (the examples' own choice)
    int StepMinutes = 60;
    int Years = 1;
    int Weeks = 0;        // > 0: only these weeks from 15 June on (its period ends on 15 July)
    // The unit whose turn ons a payment prices (a start cost of 1,000 EUR a start).
    const char* Priced = "Boiler";
};
void PrintTo(const TStartCountCase& C, std::ostream* Os) { *Os << C.Name; }

class StartCounts : public test::TPlantProgramTest, public ::testing::WithParamInterface<TStartCountCase> {
protected:
    StartCounts() : TPlantProgramTest(QStringLiteral("startcounts")) {}
};

TEST_P(StartCounts, TurnOnsAndOffsAreThoseOfTheStepExport)
{
    const TStartCountCase c = GetParam();
    const QString file = MakeProject(QStringLiteral("Starts.kxpx"), [&](TKVMain& Alt) {
        if (c.Example) {
            const examples::TExample* e = examples::FindExample(QString::fromLatin1(c.Example));
            ASSERT_NE(e, nullptr);
            e->Build(Alt);
        } else {
            examples::TDistrictHeatingOptions o;
            o.Years = c.Years;
            examples::BuildDistrictHeatingPlant(Alt, o);
        }
        // As the project window and the external conditions' window set them.
        TProjectID* pid = GetProjectIDCalc()->GetData();
        pid->SetUseMilpSolver(c.Solver >= 0);
        if (c.Solver >= 0) pid->SetSolverEngine(TKxSolverEngine(c.Solver));
        pid->SetTransferInMonthCalc(c.Transfer);
        pid->SetCalcPeriodLengthMinutes(c.StepMinutes);
        examples::AddPayment(Alt, QStringLiteral("Operation expenditures"), QStringLiteral("Start costs"),
                             QStringLiteral("Turnons(%1)").arg(QLatin1String(c.Priced)), 1000, QString());
        if (c.Weeks > 0) {
            TExtCond* ext = GetExtCondCalc()->GetData();
            const TDateTime from = IncMonth(ext->StoredCalcStart(), 5) + 14;
            ext->SetCalcStart(from);
            ext->SetCalcEnd(from + 7 * c.Weeks);
        }
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int checked = 0, priced = 0;
    const int exitCode = RunQuantTest(file, messages, [&](int ExitCode) {
        if (!CalculatedProject(messages) || ExitCode != 0) return;
        TConversionExportOptions o;
        o.Resolution = rStep;
        o.Destination = ddSL;
        o.DecimalChar = QLatin1Char('.');
        const QStringList rows = TConversionExport(o).Lines();
        TEnergyPlantCalc* units = GetEnergyPlantCalc();
        ASSERT_NE(units, nullptr);
        for (int32_t u = 0; u < units->ProductionUnitCount(); ++u) {
            const QString name = units->GetProdUnit(u)->GetDataName();
            int starts = 0, stops = 0;
            if (!ExportStartsAndStops(rows, name, starts, stops)) continue;
            double ons = 0, offs = 0, monthly = 0;
            for (int32_t y = 0; y < c.Years; ++y) {
                ons += units->GetATurnOns(y, u);
                offs += units->GetAStops(y, u);
            }
            for (int32_t m = 0; m < 12 * c.Years; ++m) monthly += units->GetMTurnOns(m, u);
            std::printf("[%s] %s: %g turn ons, %g turn offs; the export %d / %d\n", c.Name, qPrintable(name), ons, offs,
                        starts, stops);
            EXPECT_EQ(ons, starts) << name.toStdString();
            EXPECT_EQ(offs, stops) << name.toStdString();
            EXPECT_EQ(monthly, ons) << name.toStdString();
            if (name == QLatin1String(c.Priced)) {
                // The start costs count the same starts.
                double cost = 0;
                ForEachNodePreOrder(*CalculatedProject(messages)->SubDataById(800), [&](TKVSubData& N) {
                    if (auto* p = dynamic_cast<TEconomyData*>(N.BaseData()); p && p->GetDataName() == QStringLiteral("Start costs"))
                        for (int32_t m = 0; m < 12 * c.Years; ++m) cost += p->MCash().GetItem(m);
                });
                EXPECT_NEAR(std::abs(cost), 1000 * starts, 1e-6) << name.toStdString();
                ++priced;
            }
            ++checked;
        }
    });
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(checked, 2);
    EXPECT_EQ(priced, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Plants, StartCounts,
    ::testing::Values(TStartCountCase{"DistrictHeatingOnHiGHS", "DistrictHeating.kxpx", int(solvEngHiGHS), true},
                      TStartCountCase{"DistrictHeatingOnCbcMonthsApart", "DistrictHeating.kxpx", int(solvEngCbc), false},
                      TStartCountCase{"TwoSiteHeatLineOnHiGHSMonthsApart", "TwoSiteHeatLine.kxpx", int(solvEngHiGHS), false, 60, 1, 0, "Heat pump"},
                      TStartCountCase{"TwoSiteHeatLineOnCbc", "TwoSiteHeatLine.kxpx", int(solvEngCbc), true, 60, 1, 0, "Boiler 2"},
                      TStartCountCase{"TwoSiteHeatLineByPriorityMonthsApart", "TwoSiteHeatLine.kxpx", -1, false, 60, 1, 0, "Boiler 2"},
                      TStartCountCase{"SolarHeatPumpOnHiGHS", "SolarHeatPump.kxpx", int(solvEngHiGHS), true, 60, 1, 0, "Backup boiler"},
                      TStartCountCase{"FiveWeeksOfQuarterHoursOnCbc", nullptr, int(solvEngCbc), true, 15, 1, 5},
                      TStartCountCase{"FiveWeeksOfQuarterHoursOnHiGHSMonthsApart", nullptr, int(solvEngHiGHS), false, 15, 1, 5},
                      TStartCountCase{"TwoYearsByPriorityMonthsApart", nullptr, -1, false, 60, 2}),
    [](const ::testing::TestParamInfo<TStartCountCase>& I) { return std::string(I.param.Name); });

}  // namespace
}  // namespace kx
