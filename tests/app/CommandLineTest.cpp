#include "app/CommandLine.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/DistrictHeatingPlant.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/PlantFixture.h"
#include "tests/support/TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

namespace kx {
namespace {

struct TCmdLineCase {
    QStringList Args;  // after the program name
    const char* What;
    bool OldUI, Test, XMLMod, QuantTest, TestCalc, NoStartForm;
    QString Project;
};

TEST(CommandLine, SwitchTable)
{
    const TCmdLineCase cases[] = {
        {{"/OLDUI"}, "capitals after a slash", true, false, false, false, false, false, ""},
        {{"-oldui"}, "lower case after a minus", true, false, false, false, false, false, ""},
        {{"plan.kxpx", "/oLdUi"}, "anywhere on the line", true, false, false, false, false, false, "plan.kxpx"},
        {{"-Test"}, "a first argument that is a switch is no project", false, true, false, false, false, false, ""},
        {{"/home/ann/Test"}, "an absolute path is an argument", false, false, false, false, false, false,
         "/home/ann/Test"},
        {{"/Test", "/home/ann/plan.kxpx"}, "a known name after a slash is a switch", false, true, false, false, false,
         false, "/home/ann/plan.kxpx"},
        {{"-OldUI", "plan.kxpx"}, "the project after a switch", true, false, false, false, false, false, "plan.kxpx"},
        {{"-OldUI", "-Test", "a.kxpx", "b.kxpx"}, "the first of two files", true, true, false, false, false, false,
         "a.kxpx"},
        {{"-BaseRegKey", "Work", "plan.kxpx"}, "a switch's value is no project", false, false, false, false, false,
         false, "plan.kxpx"},
        {{"-XMLMod", "job.xml", "FromMenu"}, "a command file opens its project itself", false, false, true, false,
         false, false, ""},
        {{"-FromQuantTester", "p.kxpx"}, "the quantity tester", false, false, false, true, false, false, "p.kxpx"},
        {{"-QUANTTEST", "p.kxpx"}, "quantity test", false, false, false, true, false, false, "p.kxpx"},
        {{"/testcalc", "p.kxpx"}, "test calculation", false, false, false, false, true, false, "p.kxpx"},
        {{"-NoStartFormCMD"}, "no start form", false, false, false, false, false, true, ""},
        {{"-Testing"}, "a longer word is not the switch", false, false, false, false, false, false, ""},
    };
    for (const TCmdLineCase& c : cases) {
        SetCommandLine(QStringList{"prog"} + c.Args);
        const TKXCommandLineFlags f = ReadCommandLineFlags();
        EXPECT_EQ(f.OldUI, c.OldUI) << c.What;
        EXPECT_EQ(f.Test, c.Test) << c.What;
        EXPECT_EQ(f.XMLMod, c.XMLMod) << c.What;
        EXPECT_EQ(f.QuantTest, c.QuantTest) << c.What;
        EXPECT_EQ(f.TestCalc, c.TestCalc) << c.What;
        EXPECT_EQ(f.NoStartForm, c.NoStartForm) << c.What;
        EXPECT_EQ(ProjectArgument(), c.Project) << c.What;
    }
    // Arguments are numbered together with the switches.
    SetCommandLine(QStringList{"prog", "-XMLMod", "job.xml", "FromMenu"});
    EXPECT_EQ(ParamStr(2), "job.xml");
    EXPECT_EQ(ParamStr(3), "FromMenu");
    SetCommandLine(QStringList{"prog"});
}

// The words of a mode switch follow it, wherever it stands; a switch in their place is
// none of them.
TEST(CommandLine, ModeSwitchWords)
{
    const struct {
        QStringList Args;
        QString Project, Xml, Mode;
    } cases[] = {
        {{"/LangID=9999", "-TestCalc", "p.kxpx"}, "p.kxpx", "", ""},
        {{"-OldUI", "/QUANTTEST", "p.kxpx", "-Test"}, "p.kxpx", "", ""},
        {{"-kmarkttestmode", "-FromQuantTester", "/runs/p_2023,12,31,23,0.kmpx"}, "/runs/p_2023,12,31,23,0.kmpx", "", ""},
        {{"-TestCalc", "-OldUI", "p.kxpx"}, "", "", ""},
        {{"-Test", "-XMLMod", "job.xml", "FromMenu"}, "", "job.xml", "FromMenu"},
        {{"-XMLMod", "job.xml", "-OldUI"}, "", "job.xml", ""},
        {{"-XMLMod", "-OldUI", "nohide"}, "", "", ""},
        {{"p.kxpx"}, "", "", ""},
    };
    for (const auto& c : cases) {
        SetCommandLine(QStringList{"prog"} + c.Args);
        const std::string line = c.Args.join(' ').toStdString();
        EXPECT_EQ(TestCalcProjectArgument(), c.Project) << line;
        EXPECT_EQ(XmlCommandFileArgument(), c.Xml) << line;
        EXPECT_EQ(XmlModeWordArgument(), c.Mode) << line;
    }
    SetCommandLine(QStringList{"prog"});
}

TEST(CommandLine, SwitchWords)
{
    for (const char* w : {"-anything", "-", "/XMLMod", "/xmlmod", "/BaseRegKey", "/kmarkttestmode"})
        EXPECT_TRUE(IsSwitchWord(w)) << w;
    for (const char* w : {"/", "/tmp/plan.kxpx", "/XMLModx", "plan.kxpx", "", "Test"}) EXPECT_FALSE(IsSwitchWord(w)) << w;
}

TEST(CommandLine, TradingTestDate)
{
    TDateTime t = 0;
    ASSERT_TRUE(DecodeKMarktTestDate("2024,5,17,13,30", t));
    EXPECT_DOUBLE_EQ(t, EncodeDate(2024, 5, 17) + EncodeTime(13, 30, 0, 0));
    ASSERT_TRUE(DecodeKMarktTestDate(" 2024.4 , 5 ,17,13,29.6", t));  // numbers are rounded
    EXPECT_DOUBLE_EQ(t, EncodeDate(2024, 5, 17) + EncodeTime(13, 30, 0, 0));
    for (const char* bad : {"", "2024,5,17,13", "2024,13,1,0,0", "2024,2,30,0,0", "70000,1,1,0,0", "2024,x,1,0,0",
                            "2024,5,17,24,0"})
        EXPECT_FALSE(DecodeKMarktTestDate(bad, t)) << bad;

    // The value follows the switch; with the quantity tester it comes from the last
    // argument's name. A text that does not decode is reported and start-up goes on.
    SetCommandLine(QStringList{"prog", "-kmarkttestmode", "2024,1,2,3,4", "-kmarktTestUseFileStamp"});
    TKXCommandLineFlags f = ReadCommandLineFlags();
    EXPECT_TRUE(f.KMarktTestMode);
    EXPECT_TRUE(f.KMarktTestDateValid);
    EXPECT_TRUE(f.KMarktTestUseFileStamp);
    EXPECT_DOUBLE_EQ(f.KMarktTestDate, EncodeDate(2024, 1, 2) + EncodeTime(3, 4, 0, 0));
    SetCommandLine(QStringList{"prog", "-kmarkttestmode", "-FromQuantTester", "/runs/plan_2023,12,31,23,0.kmpx"});
    f = ReadCommandLineFlags();
    EXPECT_EQ(f.KMarktTestDateText, "2023,12,31,23,0");
    EXPECT_TRUE(f.KMarktTestDateValid);
    SetCommandLine(QStringList{"prog", "-kmarkttestmode", "yesterday"});
    f = ReadCommandLineFlags();
    EXPECT_TRUE(f.KMarktTestMode);
    EXPECT_FALSE(f.KMarktTestDateValid);
    EXPECT_EQ(f.KMarktTestDateError, "kMarktTestModeDate format is incorrect: yesterday");
    SetCommandLine(QStringList{"prog", "-kmarkttestmode"});
    EXPECT_FALSE(ReadCommandLineFlags().KMarktTestMode);  // no value: the mode stays off
    SetCommandLine(QStringList{"prog"});
}

class TestRunSolver : public test::TPlantProgramTest {
protected:
    TestRunSolver() : TPlantProgramTest(QStringLiteral("testrunsolver")) {}
};

// The test run calculates as the window does: CBC gets the project's time limit (the
// project window's "Max. solution time", here 37 s), not a limit of its own. CBC is the
// real one behind a script on the PATH that notes each command line.
TEST_F(TestRunSolver, GivesTheSolverTheProjectsTimeLimit)
{
    const QString cbc = QStandardPaths::findExecutable(QStringLiteral("cbc"));
    if (cbc.isEmpty()) GTEST_SKIP() << "cbc missing (scripts/install-deps.sh)";
    const QString bin = FDir + QStringLiteral("/bin"), lines = FDir + QStringLiteral("/cbc-lines.txt");
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile script(bin + QStringLiteral("/cbc"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\necho \"$*\" >> '%1'\nexec '%2' \"$@\"\n").arg(lines, cbc).toUtf8());
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + path);
    const QString file = MakeProject(QStringLiteral("Limit.kxpx"), [](TKVMain& Alt) {
        examples::TDistrictHeatingOptions o;
        o.MilpSolver = int(solvEngCbc);
        examples::BuildDistrictHeatingPlant(Alt, o);
        GetProjectIDCalc()->GetData()->SetMilpMaxSec(37);
    });
    QStringList messages;
    const int exitCode = RunQuantTest(file, messages, [](int) {});
    qputenv("PATH", path);
    EXPECT_EQ(exitCode, 0) << messages.join(QLatin1Char('\n')).toStdString();
    QFile f(lines);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "CBC never ran";
    const QStringList runs = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_GE(runs.size(), 12);  // a period a month
    for (const QString& run : runs) EXPECT_TRUE(run.contains(QLatin1String(" sec 37 "))) << run.toStdString();
}

}  // namespace
}  // namespace kx
