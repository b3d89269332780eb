// A project with bad input, calculated by the program's executable with "-QuantTest":
// what the program refuses ends with exit code 1 and each error's item and reason on
// stderr, one line each, and in the result file; what it calculates with a defined
// assumption says so.
#include "economy/EconomyData.h"
#include "sites/DemandData.h"
#include "results/MonthReport.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"
#include "tests/app/TwoSitePlant.h"
#include "tests/support/TestSupport.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/UiTestSupport.h"
#include "app/ui/KXMainFrm.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QLabel>

#include <functional>
#include <limits>

namespace kx::test {
namespace {

class BadInputRun : public TPlantProgramTest {
protected:
    BadInputRun() : TPlantProgramTest(QStringLiteral("badinput")) {}

    struct TRun {
        int ExitCode = -1;
        QString StdErr;
        QString Result;
    };
    // The executable's test run of File (Switch "-QuantTest" or "-TestCalc"), without a display.
    TRun RunExecutable(const QString& File, const QString& Switch = QStringLiteral("-QuantTest"))
    {
        QProcess p;
        StartProgramWithoutDisplay(p, {Switch, File},
                                   QFileInfo(File).absolutePath() + QStringLiteral("/program-settings.kxreg"));
        EXPECT_TRUE(p.waitForFinished(WaitLimitMs));
        TRun r;
        r.ExitCode = p.exitCode();
        r.StdErr = QString::fromUtf8(p.readAllStandardError());
        QFile f(QFileInfo(File).absolutePath() + QStringLiteral("/QuantTestResult.xml"));
        if (f.open(QIODevice::ReadOnly)) r.Result = QString::fromUtf8(f.readAll());
        return r;
    }
    static TDemandData& Demand(TKVMain& Alt)
    {
        TKVSubData& d = Node(Alt, ridDemandCalc);
        for (int32_t i = 0; i < d.SubData().Count(); ++i)
            if (auto* x = dynamic_cast<TDemandData*>(d.SubData().Items(i).BaseData())) return *x;
        throw std::runtime_error("no demand");
    }
    static TEnergyPlant& Unit(TKVMain& Alt, const QString& Name)
    {
        TKVSubData& d = Node(Alt, ridEnergyPlantCalc);
        for (int32_t i = 0; i < d.SubData().Count(); ++i)
            if (d.SubData().Items(i).GetName() == Name) return *dynamic_cast<TEnergyPlant*>(d.SubData().Items(i).BaseData());
        throw std::runtime_error("no unit");
    }
};

// Each case: how the plant is spoiled, the exit code, and the lines stderr must hold
// (each exactly once); a refused run also names its errors in the result file.
TEST_F(BadInputRun, EachCaseEndsWithItsReasonOnStderr)
{
    struct TCase {
        const char* Name;
        bool TwoSites;
        std::function<void(TKVMain&)> Spoil;
        int ExitCode;
        QStringList Lines;
    };
    const QString refused = QStringLiteral("The calculation did not succeed");
    const QString coarse = QStringLiteral(": one value per 60 minutes; each value holds for the 15-minute calculation "
                                          "steps until the next");
    const TCase cases[] = {
        {"negative demand", false,
         [](TKVMain& Alt) {
             TDemandData& d = Demand(Alt);
             TTimeValue s = d.Demands();
             for (int h = 100; h < 200; ++h) s.InsertTimeValue(s.At(h).Time, -1.0);
             d.SetDemands(s);
         },
         1, {refused, QStringLiteral("Town: Negative demands are not allowed. Min. value found: -1.00")}},
        // An infinity where the price per unit has a single-precision field (a number beyond
        // its range in the file): the payment is named, not the formula word "INF".
        {"price beyond its field's range", false,
         [](TKVMain& Alt) {
             const std::function<void(TKVSubData&)> spoil = [&](TKVSubData& N) {
                 if (auto* p = dynamic_cast<TEconomyData*>(N.BaseData()); p && p->GetDataName() == "Gas purchase")
                     p->SetAmount(std::numeric_limits<float>::infinity());
                 for (int32_t i = 0; i < N.SubData().Count(); ++i) spoil(N.SubData().Items(i));
             };
             spoil(Node(Alt, ridEconomyDataCalc));
         },
         1, {refused, QStringLiteral("Gas purchase: the price INF is out of range; enter a number up to 3.4E38 either way")}},
        {"power curve without a point", false,
         [](TKVMain& Alt) { Unit(Alt, dh::Boiler).State0()->PowerCurve().Clear(); }, 1,
         {refused, QStringLiteral("Boiler: Power curve. No operating point. Please check")}},
        {"boiler without its fuel", false,
         [](TKVMain& Alt) { Unit(Alt, dh::Boiler).State0()->PowerCurve().Items(0).energyTypes().Delete(0); }, 1,
         {refused, QStringLiteral("Boiler: Power curve. Output without any input (point 1). Please check")}},
        {"heat pump without temperatures", true,
         [](TKVMain& Alt) {
             THeatPumpData& hp = Unit(Alt, tsp::HeatPump).HeatPump();
             hp.SetHeatedFromExprStr(QString());
             hp.SetHeatedToExprStr(QString());
             hp.SetCooledFromExprStr(QString());
             hp.SetCooledToExprStr(QString());
         },
         1, {refused, QStringLiteral("Heat pump: Heated from function")}},
        // The file keeps a new series' one value where the series was emptied.
        {"spot price without values", false, [](TKVMain& Alt) { SeriesOfSymbol(Alt, plant::Spot).WeatherData().Clear(); },
         0, {QStringLiteral("Spot price: the series holds one value only; it is used for the whole planning period")}},
        {"quarter-hour step on hourly series", false,
         [](TKVMain&) { GetProjectIDCalc()->GetData()->SetCalcPeriodLengthMinutes(15); }, 0,
         {QStringLiteral("Outdoor temperature") + coarse, QStringLiteral("Spot price") + coarse,
          QStringLiteral("Town") + coarse}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = MakeProject(QString::fromLatin1(c.Name).replace(' ', '_') + ".kxpx", [&](TKVMain& Alt) {
            if (c.TwoSites)
                BuildTwoSitePlant(Alt, {});
            else
                BuildDistrictHeatingPlant(Alt, {});
            c.Spoil(Alt);
        });
        const TRun r = RunExecutable(file);
        EXPECT_EQ(r.ExitCode, c.ExitCode) << r.StdErr.toStdString();
        const QStringList lines = r.StdErr.split(QLatin1Char('\n'));
        for (const QString& l : c.Lines) {
            EXPECT_EQ(lines.count(l), 1) << l.toStdString() << "\nin:\n" << r.StdErr.toStdString();
            if (c.ExitCode != 0 && l != refused) {
                EXPECT_TRUE(r.Result.contains(QStringLiteral("<Error>") + l.toHtmlEscaped() + QStringLiteral("</Error>")))
                    << r.Result.toStdString();
            }
        }
        if (c.ExitCode == 0) {
            EXPECT_FALSE(r.Result.contains(QStringLiteral("CalculationErrors")));
            // A finer step than the series gives the energies of the hourly step.
            EXPECT_TRUE(r.Result.contains(QStringLiteral("<Heat> 40000.0</Heat>"))) << r.Result.toStdString();
        }
        QProcess lint;
        lint.start(QStringLiteral("xmllint"),
                   {QStringLiteral("--noout"), QFileInfo(file).absolutePath() + QStringLiteral("/QuantTestResult.xml")});
        ASSERT_TRUE(lint.waitForFinished(WaitLimitMs));
        EXPECT_EQ(lint.exitCode(), 0);
    }
}

// "-TestCalc" of a town that wants more heat in January than the boiler and the CHP unit
// can give (16 MW): a result with its warning. The run succeeds, the result file holds
// the demand not met and stderr says what was not met: by hand, 20,000 MWh spread over
// the 744 hours of January less 16 MW in each, on both paths.
TEST_F(BadInputRun, TestCalcOfAPlantThatMissesDemandWritesItAndSaysSo)
{
    const double january = 20000, possible = (dh::BoilerHeat + dh::ChpHeat) * 744, unmet = january - possible;
    for (const int solver : {-1, int(solvEngCbc)}) {
        SCOPED_TRACE(solver < 0 ? "priority path" : "CBC");
        const QString file = MakeProject(QStringLiteral("short%1.kxpx").arg(solver + 1), [&](TKVMain& Alt) {
            TDistrictHeatingOptions o;
            o.MonthlyHeat = {january, 3000, 3000, 2000, 1000, 1000, 1000, 1000, 1000, 2000, 3000, 4000};
            o.MilpSolver = solver;
            BuildDistrictHeatingPlant(Alt, o);
        });
        const TRun r = RunExecutable(file, QStringLiteral("-TestCalc"));
        EXPECT_EQ(r.ExitCode, 0) << r.StdErr.toStdString();
        const QStringList lines = r.StdErr.split(QLatin1Char('\n'));
        const qsizetype at = lines.indexOf(QStringLiteral("Demand not met:"));
        ASSERT_GE(at, 0) << r.StdErr.toStdString();
        // "  Heat: <MWh> MWh", then the warnings' periods.
        const QString amount = lines.value(at + 1);
        ASSERT_TRUE(amount.startsWith(QStringLiteral("  Heat: ")) && amount.endsWith(QStringLiteral(" MWh")))
            << r.StdErr.toStdString();
        EXPECT_NEAR(amount.mid(8, amount.size() - 12).toDouble(), unmet, 1e-3 * unmet) << r.StdErr.toStdString();
        EXPECT_TRUE(lines.value(at + 2).startsWith(QStringLiteral("  Heat demand not met for period: ")))
            << r.StdErr.toStdString();
        QFile f(QFileInfo(file).absolutePath() + QStringLiteral("/Results/QuantTestResult.txt"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString result = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(result.contains(QStringLiteral("<DemandNotMet>Heat demand not met for period: ")))
            << result.toStdString();
    }
}

// "-TestCalc" refuses a boiler that would make heat without fuel: exit code 1 and the
// unit's error on stderr.
TEST_F(BadInputRun, TestCalcRefusesAUnitThatGivesHeatWithoutFuel)
{
    const QString file = MakeProject(QStringLiteral("nofuel.kxpx"), [](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, {});
        Unit(Alt, dh::Boiler).State0()->PowerCurve().Items(0).energyTypes().Delete(0);
    });
    const TRun r = RunExecutable(file, QStringLiteral("-TestCalc"));
    EXPECT_EQ(r.ExitCode, 1) << r.StdErr.toStdString();
    const QStringList lines = r.StdErr.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.count(QStringLiteral("Boiler: Power curve. Output without any input (point 1). Please check")), 1)
        << r.StdErr.toStdString();
    EXPECT_EQ(lines.count(QStringLiteral("The calculation did not succeed")), 1) << r.StdErr.toStdString();
}

// The monthly report of a project whose calculation was refused prints: a market
// without results shows nothing instead of raising a range error.
TEST_F(BadInputRun, TheMonthlyReportOfARefusedProjectPrints)
{
    const QString file = MakeProject(QStringLiteral("refused.kxpx"), [](TKVMain& Alt) {
        BuildDistrictHeatingPlant(Alt, {});
        TDemandData& d = Demand(Alt);
        TTimeValue s = d.Demands();
        s.InsertTimeValue(s.At(10).Time, -5.0);
        d.SetDemands(s);
    });
    ASSERT_EQ(StartProgram(FStartup), 0);
    FForm = std::make_unique<TKXMainForm>();
    FForm->show();
    ASSERT_TRUE(FForm->LoadProject(file, false));
    TKVMain& alt = *KVMainList().Items(0);
    SetCurrentKVMain(&alt);
    // Refused with the error dialog of the main window.
    QString said;
    DriveModal([&said](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) said += l->text();
        ClickButton(w, QStringLiteral("OK"));
    });
    EXPECT_FALSE(alt.CalculateQornNew());
    EXPECT_TRUE(said.startsWith(QStringLiteral("Missing data for calculation."))) << said.toStdString();
    TMonthReport report;
    EXPECT_NO_THROW(report.GetData(true, true));
    ASSERT_NE(report.ClipBoardData(), nullptr);
    EXPECT_FALSE(report.ClipBoardData()->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Spot market")));
}

}  // namespace
}  // namespace kx::test
