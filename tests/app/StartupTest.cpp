#include "app/Startup.h"
#include "program/ProgramStart.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/RepFormDataRegister.h"
#include "foundation/KXVerRegDM.h"
#include "foundation/QELDialogs.h"
#include "platform/stream/Persistent.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "economy/EconomyServices.h"
#include "sites/FuelDataCalc.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondServices.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace kx {
namespace {

TEST(Startup, RunsTheUnitsInOrderAndLogsTheVersion)
{
    QStringList lines;
    QString version;
    {
        TStartup startup([&](const QString& line) { lines << line; });
        StartProgramUnits(startup, true);
        EXPECT_EQ(startup.Units().Names(),
                  (QStringList{"FileChangeMonitor", "QELFileUtils", "KXVerRegDM", "LocInit", "DistributeNamedPointer",
                               "ApplicationEvents", "QELDialogs", "axsRememberAnswer", "FoundationUi", "QELDialogsImpl",
                               "DynamicArrays", "ProgressBarInterface", "ProgressBar", "ShowStatus", "KVCPersistent", "KVCTimeValue", "DocumentUnits",
                               "ExtCondData", "ExtCondCalc", "SitesUnits", "UnitsUnits", "EconomyUnits", "BridgeUnits", "RunTimingLoggers", "ResultViews", "Trading", "OnlineData", "BaseRPReport", "MainCalcRepport", "TAssumptions", "EcoPrintedReports", "CombinedReports",
                               "FormDataRegister", "RepFormDataRegister", "SolverName", "MetaTextGenerators", "KVCalculation", "Diagram", "VersionConversion", "TradingConversion", "EcoFormsReports", "CompareReports", "UnknownDataFieldsList",
                               "EconomyUi", "MainFormServices", "RibbonTabs", "TradingStepping", "DataMainWindow", "DiagramUi", "OnlineUi", "ReportsUi", "CalcRunUi", "EcoCashFlowGraphic", "CompareUi", "TimeSeriesUi", "DataForms", "InterchangeUi", "UnitsUi", "ShownReport", "ResultsUi"}));
        // Stored vectors and matrices find their classes by name.
        EXPECT_NE(GetClass(QStringLiteral("TDoubleAr")), nullptr);
        EXPECT_NE(GetClass(QStringLiteral("TExtCond")), nullptr);
        EXPECT_NE(GetClass(QStringLiteral("TExtCondWeather")), nullptr);
        EXPECT_NE(GetClass(QStringLiteral("TEnvirMethodsData")), nullptr);
        EXPECT_NE(GetClass(QStringLiteral("TFuels")), nullptr);
        {
            // Every new alternative gets its external conditions' calculation object.
            TKVMain alt;
            EXPECT_NE(dynamic_cast<TExtCondCalc*>(alt.RootDataRegister().GetFromId(ridExtCondCalc)), nullptr);
            EXPECT_NE(dynamic_cast<TFuelDataCalc*>(alt.RootDataRegister().GetFromId(ridFuelDataCalc)), nullptr);
        }
        // The dialog service is registered; the facade answers headless.
        EXPECT_NE(GetQelDialogs(), nullptr);
        // Report windows reach the printed-report base.
        EXPECT_TRUE(bool(ReportServices().ExecutePrintedReport));
        // The registered report windows are created by their id.
        const std::unique_ptr<TKVBaseReportForm> month = CreateReportFormByID(300);
        ASSERT_NE(month, nullptr);
        EXPECT_EQ(month->ClassName(), "TMonthReport");
        // Payment and carrier formulas know the external conditions, which generate the
        // carriers' deliveries and update the series.
        EXPECT_TRUE(bool(EconomyServices().SetupFormularsWeather2));
        EXPECT_TRUE(bool(EconomyServices().SetupFormularsIndex));
        EXPECT_TRUE(bool(SitesServices().CreateVariableListExternCond));
        EXPECT_TRUE(bool(SitesServices().GenerateFunctionTSNew));
        EXPECT_TRUE(bool(SitesServices().TimeSeriesFullUpdate));
        EXPECT_TRUE(bool(KVMainHooks().PrepareCalculation));
        ASSERT_NE(QELVerRegOrNil(), nullptr);
        version = KXVerReg()->ExefileVersion();
        EXPECT_EQ(startup.Run(), 0);
        EXPECT_EQ(startup.ApplicationTitle(), "Kalorimax 5");
        EXPECT_FALSE(startup.TradingModuleIsMainApplication());
    }
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front(), version + " started");
    EXPECT_EQ(QELVerRegOrNil(), nullptr);  // finalised with its unit
    EXPECT_FALSE(bool(ReportServices().ExecutePrintedReport));
    EXPECT_FALSE(ReportFormClassRegistered(QStringLiteral("TMonthReport")));
    EXPECT_EQ(DialogRegistry().Count(), 0);
}

TEST(Startup, DamagedSettingsAreReportedAndStartUpGoesOn)
{
    const QString dir = test::NewTempFolder("start");
    const QString file = dir + "/settings.kxreg";
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("garbage");
    }
    TRegistryStore::SetDefaultFileName(file);
    QStringList lines;
    {
        TStartup startup([&](const QString& line) { lines << line; });
        startup.InitUnits();
        EXPECT_EQ(startup.Run(), 0);
    }
    TRegistryStore::SetDefaultFileName(QString());
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.front().startsWith("Error: The settings file")) << lines.front().toStdString();
    EXPECT_EQ(QDir(dir).entryList({"settings.kxreg.damaged-*"}).size(), 1);
    // The start-up stored the derived language in the new, sound file.
    EXPECT_TRUE(TRegistryStore(file).ReadValue("\\Software\\QEL\\Kalorimax\\5.1\\Locales", "LocalizerExt"));
}

TEST(Startup, TimingLogSwitchDefaultsOffAndIsWritten)
{
    const QString file = test::NewTempFolder("start") + "/settings.kxreg";
    TRegistryStore::SetDefaultFileName(file);
    {
        TStartup startup([](const QString&) {});
        startup.InitUnits();
        // The time series' timing points reach the timing logs.
        EXPECT_TRUE(bool(ExtCondServices().TimingLog));
    }
    TRegistryStore::SetDefaultFileName(QString());
    const auto v = TRegistryStore(file).ReadValue("\\Software\\QEL\\Kalorimax\\5.1\\Experimental", "OutputTimingLogFiles");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Number, 0);
}

TEST(Startup, TradingModuleSelection)
{
    const QString dir = test::NewTempFolder("start");
    QFile f(dir + "/plan.kmp.kxpx");
    f.open(QIODevice::WriteOnly);
    f.close();
    const std::pair<QStringList, bool> cases[] = {
        {{"prog", "-kmarkt"}, true},
        {{"prog", "/KMARKT"}, true},
        {{"prog", dir + "/plan.kmp.kxpx"}, true},
        {{"prog", dir + "/missing.kmp"}, false},
        {{"prog", dir + "/plan.kmp.kxpx", "-OldUI"}, false},  // only the last parameter counts
        {{"prog"}, false}};
    for (const auto& [args, trading] : cases) {
        SetCommandLine(args);
        EXPECT_EQ(TradingModuleRequested(), trading) << args.join(' ').toStdString();
    }
    SetCommandLine(QStringList{"prog"});
}

// Without a display the program runs its start-up and ends (the main window needs one).
TEST(Startup, ProgramStartsAndEndsCleanly)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_PROGRAM_RELATIVE_PATH), {});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.startsWith("5.1.")) << out.toStdString();
    EXPECT_TRUE(out.contains(" started\n")) << out.toStdString();
}

// What the program reads before its main window and a person cannot see into: a value of
// the settings file of another type than its reader's (as an older or another program may
// leave it) ends the start with the file, the key and both types, not with a bare
// "Invalid data type".
TEST(Startup, ASettingOfTheWrongTypeEndsTheStartWithTheFileAndTheKey)
{
    const QString dir = test::NewTempFolder("startinputs");
    const QString project = dir + "/plant.kxpx";
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx"),
                            project));
    // Step: what the start was doing, as its message says it.
    const struct {
        const char* What;
        const char* Section;
        const char* Name;
        const char* Step;
    } cases[] = {
        {"the skin", "UI", "SkinID", "reading the skin and the main window's placement from"},
        {"the language's file extension", "Locales", "LocalizerExt", "setting up the language from"},
        {"the main window's placement", "MainForm", "WindowPlacement", "placing the main window as"},
        {"the count of a list", "RegisteredLanguages", "Count", "reading the languages from"},
        {"the unit template", "PhysUnits", "TemplateName", "setting up the units of measure from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const QString settings = dir + "/" + c.Name + ".kxreg";
        const QString key = QStringLiteral("Software\\QEL\\Kalorimax\\5.1\\") + QLatin1String(c.Section);
        TRegistryStore(settings).Update(
            [&](TRegistryTree& t) { t.SetValue(key, TRegValue::FromInteger(QLatin1String(c.Name), 7)); });
        QProcess p;
        test::StartProgramWithoutDisplay(p, {"-TestCalc", project}, settings);
        ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        const QString says = QStringLiteral("Kalorimax cannot start: Invalid data type for '%1' in the settings file \"%2\" (key \"")
                                 .arg(QLatin1String(c.Name), settings);
        EXPECT_TRUE(err.contains(says)) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String(c.Section) + "\"): it is a number (REG_DWORD) where a text (REG_SZ) is expected"))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral(" (while %1 the settings file \"%2\"").arg(QLatin1String(c.Step), settings)))
            << err.toStdString();
    }
}

// Any failure that leaves the start says which step it left and the file that step
// read: a settings "file" that is a folder; and a recent-files list whose count lies far
// beyond its entries (a hand-edited or damaged list) starts as one without them (a count
// of two billion filled the memory until the system ended the start).
TEST(Startup, AFailedStartNamesItsStepAndFile)
{
    const QString dir = test::NewTempFolder("startsteps");
    const QString project = dir + "/plant.kxpx";
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_EXAMPLES_RELATIVE_PATH "/DistrictHeating.kxpx"),
                            project));
    const QString folder = dir + "/settings-folder";
    ASSERT_TRUE(QDir().mkpath(folder));
    QProcess p;
    test::StartProgramWithoutDisplay(p, {"-TestCalc", project}, folder);
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    QString err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Kalorimax cannot start: The settings file \"%1\" cannot be read: ").arg(folder)))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("(while setting up the language from the settings file \"%1\"; run as: -TestCalc ")
                                 .arg(folder)))
        << err.toStdString();

    const QString settings = dir + "/recent.kxreg";
    TRegistryStore(settings).Update([](TRegistryTree& t) {
        const QString key = QStringLiteral("Software\\QEL\\Kalorimax\\5.1\\MRUItemsJan2025");
        t.SetValue(key, TRegValue::FromString(QStringLiteral("Count"), QStringLiteral("2000000000")));
        t.SetValue(key, TRegValue::FromString(QStringLiteral("0"), QStringLiteral("garbage%no date")));
    });
    test::StartProgramWithoutDisplay(p, {"-TestCalc", project}, settings);
    ASSERT_TRUE(p.waitForFinished(test::WaitLimitMs));
    err = QString::fromLocal8Bit(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("cannot start")) << err.toStdString();
}

}  // namespace
}  // namespace kx
