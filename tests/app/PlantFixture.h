// What the end-to-end plant tests share besides the plant-building steps of the example
// projects (examples/PlantBuilding.h): the reference dispatch run in python
// (tests/data/plant_lp/), and the fixture that starts the program, saves the project and
// calculates it by the program's test run (-QuantTest).
#pragma once

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "examples/PlantBuilding.h"
#include "tests/support/SystemPython.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace kx::test {

// The plant-building steps are the example projects' own.
using namespace kx::examples;

// The reference's "order" mode: the dispatch of the fixed priority order Order.
void SetFixedOrder(QJsonObject& Problem, const std::vector<int>& Order);

// The planning period from From (the first of a month, as the Project Setup tab's "From"
// field takes it outside the operation module) for Days days, the "To" field's date: a
// test calculates only the weeks its case needs.
void CalculateDays(TKVMain& Alt, TDateTime From, int Days);
// The reference's problem of those hours: every series of the plant year's YearHours
// hours cut to Count of them from hour First on, the start moved there.
QJsonObject ProblemOfHours(const QJsonObject& Problem, int First, int Count, int YearHours);

using TMonths = std::array<double, 12>;
double MonthSum(const TMonths& A);
TMonths JsonMonths(const QJsonValue& V);

// The program started, the plant made in its new project and saved, and the saved
// project calculated by the program's test run, each in a fresh folder with its own
// settings.
class TPlantProgramTest : public ::testing::Test {
protected:
    explicit TPlantProgramTest(QString FolderHint) : FFolderHint(std::move(FolderHint)) {}
    void SetUp() override;
    void TearDown() override;

    // The new project of the main window with the plant Build makes, saved by the
    // window's save as FileName in the folder.
    QString MakeProject(const QString& FileName, const std::function<void(TKVMain&)>& Build);
    // The plant Build makes, saved as "<Stem><n>.kxpx", n counting the test's plants; a
    // plant after another: the program of the last one goes first.
    QString NextProject(const QString& Stem, const std::function<void(TKVMain&)>& Build);
    // The program started with "-QuantTest <project>": its main window loads and
    // calculates the project and writes the result files. Collect reads the figures
    // with the exit code before the window (and with it the project) goes; the run's
    // messages other than the start lines go to Messages. Gives the exit code.
    int RunQuantTest(const QString& File, QStringList& Messages, const std::function<void(int ExitCode)>& Collect);
    // The calculated project, current, with its errors and the event log's warnings and
    // errors added to Messages; nullptr without a project.
    static TKVMain* CalculatedProject(QStringList& Messages);

    QString FDir;
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;

private:
    QString FFolderHint;
    int FRuns = 0;
};

}  // namespace kx::test
