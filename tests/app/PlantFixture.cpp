/*
 * Backs the end-to-end plant tests in two ways: helpers that shape a reference problem or a
 * planning period, and a fixture that takes a plant from building through saving to a calculated
 * result. A test first has a project file made, then hands its path to the test run, whose
 * callback reads the figures while the window still exists. The running program, the folder and
 * the command line are shared between these steps, so a further plant in the same test has to stop
 * the previous program first.
 */
#include "tests/app/PlantFixture.h"

#include "app/ProjectIDInterpretor.h"
#include "app/ui/ProgramEntry.h"
#include "examples/Examples.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELVerRegDm.h"
#include "program/ProgramStart.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiTestSupport.h"
#include "timeseries/ExtCondData.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QFileInfo>

#include <stdexcept>

namespace kx::test {

void SetFixedOrder(QJsonObject& Problem, const std::vector<int>& Order)
{
    Problem["mode"] = "order";
    QJsonArray o;
    for (int u : Order) o.append(u);
    Problem["order"] = o;
}

// The end is the start plus Days, as a TDateTime counts in days: 1 January with 14 days ends at 15
// January.
void CalculateDays(TKVMain& Alt, TDateTime From, int Days)
{
    TExtCond* ext = ExtCondOf(Alt);
    if (!ext) throw std::runtime_error("the project has no external conditions");
    ext->SetCalcStart(From);
    ext->SetCalcEnd(From + Days);
}

// Works on a copy and leaves the caller's problem as it was. With First 48 and Count 24, each
// yearly series keeps its entries 48 to 71 and the start moves on by two days.
QJsonObject ProblemOfHours(const QJsonObject& Problem, int First, int Count, int YearHours)
{
    const std::function<QJsonValue(const QJsonValue&)> cut = [&](const QJsonValue& V) -> QJsonValue {
        if (V.isObject()) {
            QJsonObject o = V.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) it.value() = cut(it.value());
            return o;
        }
        if (!V.isArray()) return V;
        const QJsonArray a = V.toArray();
        QJsonArray r;
        // A series is recognised by its length alone, so YearHours must match the problem's year
        // exactly; arrays of another length keep their size and are searched for nested series.
        if (a.size() == YearHours) {
            for (int h = First; h < First + Count; ++h) r.append(a[h]);
            return r;
        }
        for (const QJsonValue& x : a) r.append(cut(x));
        return r;
    };
    QJsonObject p = cut(Problem).toObject();
    const QDate start = QDate::fromString(Problem["start"].toString(), Qt::ISODate).addDays(First / 24);
    // The start is a date without a time, so only whole days can be skipped: First 36 would move
    // it one day and lose 12 hours.
    if (First % 24 != 0) throw std::runtime_error("the hours start within a day");
    p["start"] = start.toString(Qt::ISODate);
    return p;
}

double MonthSum(const TMonths& A)
{
    double s = 0;
    for (double x : A) s += x;
    return s;
}

TMonths JsonMonths(const QJsonValue& V)
{
    TMonths a{};
    for (int m = 0; m < 12; ++m) a[size_t(m)] = V.toArray()[m].toDouble();
    return a;
}

void TPlantProgramTest::SetUp()
{
    FDir = NewTempFolder(FFolderHint);
    TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
}

void TPlantProgramTest::TearDown()
{
    StopProgram(FForm, FStartup);
    SetCommandLine(QStringList{"prog"});
}

QString TPlantProgramTest::MakeProject(const QString& FileName, const std::function<void(TKVMain&)>& Build)
{
    const QString file = FDir + "/" + FileName;
    // A failed save is recorded without ending the test, and the path is returned all the same.
    const QString error = SaveNewProject(file, Build);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return file;
}

QString TPlantProgramTest::NextProject(const QString& Stem, const std::function<void(TKVMain&)>& Build)
{
    // The first plant finds the state SetUp left; later ones need the old program stopped and its
    // arguments and settings file set anew.
    if (FRuns > 0) {
        StopProgram(FForm, FStartup);
        SetCommandLine(QStringList{"prog"});
        TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
    }
    return MakeProject(Stem + QString::number(++FRuns) + QStringLiteral(".kxpx"), Build);
}

int TPlantProgramTest::RunQuantTest(const QString& File, QStringList& Messages,
                                    const std::function<void(int ExitCode)>& Collect)
{
    // Stays -1 unless the run gets as far as reading the window's exit code.
    int exitCode = -1;
    SetCommandLine(QStringList{"prog", "-QuantTest", File});
    FStartup = std::make_unique<TStartup>([&Messages](const QString& line) {
        if (!line.endsWith(QLatin1String(" started"))) Messages << line;
    });
    StartProgramUnits(*FStartup, true);
    FStartup->Run([&](TStartup&) {
        // The HiGHS launcher the build places next to the program, as the user's
        // solver path (this test program is not that program).
        const QString highs = QCoreApplication::applicationDirPath() + QStringLiteral("/" KX_PROGRAM_RELATIVE_PATH);
        // Written before the window exists, so the path is in place when showing it starts the
        // calculation.
        QELVerReg()->AXWriteString(QStringLiteral("Solver"), QStringLiteral("HiGHSLocalPath"),
                                   QFileInfo(highs).absolutePath() + QStringLiteral("/highs"));
        auto form = std::make_unique<TKXMainForm>();
        {
            TNoModalGuard unattended;
            form->show();
        }
        exitCode = form->ExitCode();
        Collect(exitCode);
        // The project goes with the window here, so Collect must copy out figures, not keep
        // pointers.
        form.reset();
        return exitCode;
    });
    return exitCode;
}

TKVMain* TPlantProgramTest::CalculatedProject(QStringList& Messages)
{
    TKVMain* alt = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
    if (!alt) return nullptr;
    SetCurrentKVMain(alt);
    Messages << alt->ErrorList();
    // The log lives as long as the process: its warnings and errors, not the start lines.
    for (const QString& line : KXEventMessagelog().Lines())
        if (!line.contains(QLatin1String(";Info;"))) Messages << line;
    return alt;
}

}  // namespace kx::test
