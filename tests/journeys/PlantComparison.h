// What a journey's plant is checked against once the program has ended: the same plant
// built through the data items (as the example projects are built), both calculated by
// the program's own test run, and a reference dispatch in python.
#pragma once

#include "tests/support/SystemPython.h"

#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kx {
class TKVMain;
}

namespace kx::journey {

using kx::test::JsonArray;
using kx::test::SolveReference;

// The figures of a calculated project by "kalorimax -TestCalc" (without a display, in a
// settings file of its own): the leaves of its result file by their parent, e.g.
// "FuelCon/Gas", "FuelProd/Electricity", "EconomyResults/ARevenues". Error says why
// there are none.
using TFigures = QMap<QString, double>;
TFigures TestCalcFigures(const QString& Project, QString& Error);

// Every figure of Expected in Actual, equal within RelTol of its size (at least 0.05,
// the result file's last digit).
::testing::AssertionResult SameFigures(const TFigures& Actual, const TFigures& Expected, double RelTol = 1e-6);

// The rows of a report copied with "Copy as Data": each row's first cell and the number
// of its second (its first figure).
TFigures ReportQuantities(const QString& Copied);

// Texts a journey leaves for its checks after the program (an empty text when unreadable).
void WriteText(const QString& File, const QString& Text);
QString ReadText(const QString& File);

// The example plants' hourly spot prices of Year (examples/PlantBuilding.h), to the cent as
// a person's CSV file has them.
std::vector<double> PlantSpotPrices(int Year);
// Spot as the import wizard reads it, one hour a line from 1 January of Year
// ("01/01/2026 00:00;45.10"), written as "spot.csv" in Folder; gives the file.
QString WriteSpotCsv(const QString& Folder, const std::vector<double>& Spot, int Year);

// The two plants of a plant journey, calculated: the project the person saved as
// WindowsFile, and the same plant built through the data items by the child ChildName
// (below) for the journey's year ("year.txt" in Out) and saved as ItemsFile. Error says
// what failed.
struct TPlantRuns {
    int Year = 0;
    TFigures Windows, Items;
    QString Error;
};
TPlantRuns CalculateBothPlants(const QString& Out, const QString& WindowsFile, const char* ChildName,
                               const QString& ItemsFile);

// Starts this test program's child ChildName (offscreen, a new user's settings) on File:
// the child builds a plant through the data items and saves it there (below). Gives the
// empty string, or what went wrong.
QString SaveByDataItems(const char* ChildName, const QString& File, const QStringList& More = {});
// The child's side: Build makes the plant in the started program's new project, saved
// as Args[0] by the main window's save. Gives the exit code.
int SaveDataItemsProject(const QStringList& Args, const std::function<void(TKVMain&)>& Build);

}  // namespace kx::journey
