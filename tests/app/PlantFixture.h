// What the end-to-end plant tests share: the plant made in a new project as a user makes
// it (the year's weather and spot price, demands, units, the spot market, payments), the
// reference dispatch run in python (tests/data/plant_lp/), and the fixture that starts
// the program, saves the project and calculates it by the program's test run (-QuantTest).
#pragma once

#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "document/KVMain.h"
#include "platform/rtl/DateUtils.h"
#include "units/EnergyPlant.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kx {
class TDemandData;
class TEconomyData;
class TExtCondWeather;
class TPowerCurve;
class TPriorityPeriods;
class TStrategyData;
}  // namespace kx

namespace kx::test {

// The names both plants give their gas and their hourly series.
namespace plant {
inline const QString Gas = QStringLiteral("Gas"), Spot = QStringLiteral("SPOT"), Outdoor = QStringLiteral("OUTDOOR");
}

// One value per hour of the year from 1 January, deterministic: the outdoor temperature
// (deg C; a yearly sine coldest in mid-January and a daily wave coldest at 4 o'clock)
// and the spot price (EUR/MWh; a seasonal and a daily shape with morning and evening
// peaks, 8 to 105 EUR/MWh).
struct TPlantYear {
    TDateTime Start = 0, End = 0;
    std::vector<double> Outdoor, Spot;
};
TPlantYear PlantYear(int Year);
// Heat demand (MW) for Outdoor: a base of hot water and a share proportional to the
// degree hours below 15 C, scaled to Annual MWh over the hours.
std::vector<double> HeatDemand(const std::vector<double>& Outdoor, double Base, double Annual);

TKVSubData& Node(TKVMain& Alt, int32_t BaseId);

// A new item below Parent, made as the data tree's "New" command makes it, and named.
template <class T>
T& NewItem(TKVMain& Alt, TKVSubData& Parent, int32_t DType, const char* DataClass, const QString& Name)
{
    TKVBaseData* item = Alt.NewData(&Parent, DType, true, Name, Name, QString::fromLatin1(DataClass), QString(),
                                    nullptr, nullptr, true, true, false, false, 0, QString(), QString());
    auto* typed = dynamic_cast<T*>(item);
    if (!typed) throw std::runtime_error(std::string("no item of class ") + DataClass);
    Alt.SetName(Alt.GetSubData(item), Name, false, false, true);
    return *typed;
}

// Readies the new project for the plant: the priority (analytic) engine, the planning
// period of Year, and its outdoor temperature and spot price as hourly series; gives the
// spot series.
const TExtCondWeather& StartPlantProject(TKVMain& Alt, const TPlantYear& Year);
// A heat demand of the site, entered as an hourly series from Start (MW).
TDemandData& AddHeatDemand(TKVMain& Alt, TDateTime Start, uint32_t SiteId, const QString& Name,
                           const std::vector<double>& Values);
// The spot market that prices electricity by the Spot series.
TPriorityPeriods& AddSpotMarket(TKVMain& Alt, const TExtCondWeather& Spot);

// One power-curve entry of a carrier: In MW taken, Out MW given.
void AddCurveEntry(TPowerCurve& Curve, const QString& Carrier, double In, double Out);
// A unit with one full-load point (part load down to 0, the default): In MW of the input
// carrier for Heat MW of heat. More adds what the kind of unit has besides, before the
// unit takes its carriers in.
TEnergyPlant& AddUnit(TKVMain& Alt, uint32_t SiteId, TProductionUnitType Type, const QString& Name,
                      const QString& Input, uint32_t InputId, double In, double Heat,
                      const std::function<void(TEnergyPlant&, TPowerCurve&)>& More);

// A payment in the operation strategy, in the economy's group GroupName: Price per unit
// of Amount, or with PriceSeries the price of each hour.
TEconomyData& AddPayment(TKVMain& Alt, const QString& GroupName, const QString& Name, const QString& Amount,
                         double Price, const QString& PriceSeries);

// The operation strategy, which must still be the new project's minimum of net
// production costs.
TStrategyData& DefaultStrategy(TKVMain& Alt);

QJsonArray JsonArray(const std::vector<double>& V);
// The reference's "order" mode: the dispatch of the fixed priority order Order.
void SetFixedOrder(QJsonObject& Problem, const std::vector<int>& Order);
// Runs the reference Script (below the test data) on Problem; an empty object and Error
// when it fails.
QJsonObject SolveReference(const QString& Script, const QJsonObject& Problem, QString& Error);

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
};

}  // namespace kx::test
