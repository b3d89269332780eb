// What a store's content and flows read after the program's test run, with stores made
// as the storage list's "New" makes them: on the priority path an electricity store alone
// on an automatic spot market gives no more than it held and took in, and an outflow
// nothing served is demand not met with its amount; on both paths a store on the heat
// node has its input and output, its cycles and its loss.
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "sites/PriorityPeriods.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/DistrictHeatingPlant.h"
#include "tests/app/PlantFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace kx {
namespace {

using namespace test;

struct TStoreCase {
    const char* Name;
    int32_t Kind;   // the "New" command's kind of storage: 5 battery, 4 pumped hydro
    double Inflow;  // MW, an hourly series; 0: none
};

class StoreContent : public TPlantProgramTest, public ::testing::WithParamInterface<TStoreCase> {
protected:
    StoreContent() : TPlantProgramTest(QStringLiteral("storecontent")) {}
};

// A battery and a pumped-hydro reservoir with an inflow series: what leaves the content
// never exceeds what it held at the start and what came in (its charging and its
// inflow). The stand-in for missing energy of the store's own carrier refilled the
// battery after every discharge that emptied it, and the run ended well.
TEST_P(StoreContent, GivesNoMoreThanItHeldAndTookIn)
{
    const TStoreCase c = GetParam();
    constexpr double capacity = 4;  // MWh
    const TPlantYear year = PlantYear(2025);
    const QString file = MakeProject(QStringLiteral("Store.kxpx"), [&](TKVMain& Alt) {
        const TExtCondWeather& spot = StartPlantProject(Alt, year);
        AddSpotMarket(Alt, spot).SetMarketType(mtSpotMarketAuto);
        auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), c.Kind, "TStStorageFuelData",
                                                  QStringLiteral("Store"));
        store.SetSiteID(FirstSiteId(Alt));
        store.SetMaxCapacityEx(QStringLiteral("4"));
        store.SetInletCapacityEx(QStringLiteral("1"));
        store.SetOutletCapacityEx(QStringLiteral("1"));
        store.SetInletEfficiency(95);
        store.SetOutletEfficiency(95);
        if (c.Inflow > 0) {
            const TExtCondWeather& inflow =
                AddHourlySeries(Alt, year.Start, QStringLiteral("Inflow"), QStringLiteral("RIVER"),
                                QStringLiteral("MW"), std::vector<double>(year.Spot.size(), c.Inflow));
            store.SetInflowTimeSeries(inflow.UniqueID());
        }
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double in = 0, out = 0, lost = 0, start = -1;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        if (!alt) return;
        auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
        TStStorageFuelData* s = stores ? stores->GetStore(0, 0) : nullptr;
        if (!s) return;
        for (int32_t m = 0; m < 12; ++m) {
            in += s->GetMInternalInput().GetItem(m);
            out += s->GetMInternalOutput().GetItem(m);
            lost += s->GetMStorageLoss().GetItem(m);
        }
        if (const TTimeValue* content = s->GetAStorageContentTimeSeries(0)) start = content->Value(year.Start);
    });
    std::printf("[%s] exit %d: content at the start %.3f, in %.3f, out %.3f, lost %.3f MWh\n", c.Name, exitCode, start,
                in, out, lost);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    ASSERT_GE(start, 0);
    EXPECT_LE(start, capacity + 1e-9);
    const double inflow = c.Inflow * double(year.Spot.size());
    EXPECT_LE(out + lost, start + in + inflow + 1e-3) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreContent,
                         ::testing::Values(TStoreCase{"battery", 5, 0}, TStoreCase{"reservoir with inflow", 4, 0.1}),
                         [](const ::testing::TestParamInfo<TStoreCase>& i) {
                             return std::string(i.param.Kind == 5 ? "Battery" : "Reservoir") +
                                    (i.param.Inflow > 0 ? "WithInflow" : "");
                         });

// The district-heating example's store on the heat node (no charging limits), without
// and with losses, on both paths: its input and output, inside and outside, are the
// change of its content and its loss step by step, in the monthly figures and the hourly
// series (they read 0 while the content moved; the inside series read the outside ones); its cycles are what it gave over its
// 40 MWh (they read 0.0); its loss in a step is the typed loss at the content the model
// took it from, the step's start by priority and its end on the mixed-integer path (the
// loss series followed the content a step late there).
struct TNodeStoreCase {
    const char* Name;
    double LossAtFull;  // MW; half of it at empty
    int Solver;         // a TKxSolverEngine; -1: the priority path
};
void PrintTo(const TNodeStoreCase& C, std::ostream* Os) { *Os << C.Name; }

class NodeStoreFlows : public TPlantProgramTest, public ::testing::WithParamInterface<TNodeStoreCase> {
protected:
    NodeStoreFlows() : TPlantProgramTest(QStringLiteral("nodestore")) {}
};

TEST_P(NodeStoreFlows, AreItsContentsChangeAndLoss)
{
    const TNodeStoreCase c = GetParam();
    TDistrictHeatingOptions o;
    o.WithStore = true;
    o.StoreLossAtFull = c.LossAtFull;
    o.StoreLossAtEmpty = c.LossAtFull / 2;
    o.MilpSolver = c.Solver;
    const QString file =
        MakeProject(QStringLiteral("NodeStore.kxpx"), [&](TKVMain& Alt) { BuildDistrictHeatingPlant(Alt, o); });
    QStringList messages;
    int exitCode = -1;
    double in = 0, out = 0, iin = 0, iout = 0, lost = 0, start = 0, end = 0, hourlyIn = 0, hourlyOut = 0, cycles = 0;
    double falls = 0, lossMiss = 0;  // what the content gave, hour by hour; the loss series' largest miss
    int insideDiffers = -1;           // the hours whose inside series read other than the outside ones
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        auto* stores =
            alt ? static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc)) : nullptr;
        TStStorageFuelData* s = stores ? stores->GetStore(0, 0) : nullptr;
        if (!s || ExitCode != 0) return;
        for (int32_t m = 0; m < 12; ++m) {
            in += s->GetMInput().GetItem(m);
            out += s->GetMOutput().GetItem(m);
            iin += s->GetMInternalInput().GetItem(m);
            iout += s->GetMInternalOutput().GetItem(m);
            lost += s->GetMStorageLoss().GetItem(m);
        }
        cycles = s->GetACycles(0);
        const TDistrictHeatingSeries& series = DistrictHeatingSeries();
        const TTimeValue* content = s->GetAStorageContentTimeSeries(0);
        const TTimeValue* loss = s->GetAStorageLossTimeSeries(0);
        const TTimeValue* hin = s->GetAInputTimeSeries(0);
        const TTimeValue* hout = s->GetAOutputTimeSeries(0);
        const TTimeValue* hiin = s->GetAInternalInputTimeSeries(0);
        const TTimeValue* hiout = s->GetAInternalOutputTimeSeries(0);
        if (!content || !hin || !hout || !hiin || !hiout) return;
        insideDiffers = 0;
        start = content->Value(series.Start);
        end = content->Value(series.Start + double(series.Demand.size()) / 24);
        const double empty = c.LossAtFull / 2, slope = (c.LossAtFull - empty) / dh::StoreCapacity;
        for (size_t h = 0; h < series.Demand.size(); ++h) {
            const TDateTime t0 = series.Start + double(h) / 24, t1 = series.Start + double(h + 1) / 24;
            hourlyIn += hin->Value(t0 + 0.5 / 24);
            hourlyOut += hout->Value(t0 + 0.5 / 24);
            insideDiffers += hiin->Value(t0 + 0.5 / 24) != hin->Value(t0 + 0.5 / 24) ||
                             hiout->Value(t0 + 0.5 / 24) != hout->Value(t0 + 0.5 / 24);
            const double hourLoss = loss ? loss->Value(t0 + 0.5 / 24) : 0.0;
            falls += std::max(0.0, content->Value(t0) - content->Value(t1) - hourLoss);
            if (c.LossAtFull > 0 && loss) {
                const double from = content->Value(c.Solver >= 0 ? t1 : t0);
                lossMiss = std::max(lossMiss, std::abs(hourLoss - (empty + slope * std::max(from, 0.0))));
            }
        }
    });
    std::printf("[%s] exit %d: in %.1f out %.1f (inside %.1f / %.1f), lost %.1f, content %.1f to %.1f MWh, %.2f cycles\n",
                c.Name, exitCode, in, out, iin, iout, lost, start, end, cycles);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    EXPECT_GT(in, 1000.0);
    EXPECT_GT(out, 1000.0);
    EXPECT_NEAR(iin, in, 1e-6 * in);
    EXPECT_NEAR(iout, out, 1e-6 * out);
    EXPECT_NEAR(in - out - lost, end - start, 1e-3 * in);
    EXPECT_NEAR(hourlyIn, in, 1e-3 * in);
    EXPECT_NEAR(hourlyOut, out, 1e-3 * out);
    EXPECT_EQ(insideDiffers, 0) << "the hours whose inside series are not the outside ones";
    EXPECT_NEAR(cycles, falls / dh::StoreCapacity, 1e-3 * cycles + 1e-6);
    EXPECT_GT(cycles, 10.0);
    if (c.LossAtFull > 0) {
        EXPECT_GT(lost, 10.0);
        EXPECT_LT(lossMiss, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Losses, NodeStoreFlows,
                         ::testing::Values(TNodeStoreCase{"Lossless", 0, -1}, TNodeStoreCase{"WithLosses", 0.05, -1},
                                           TNodeStoreCase{"WithLossesOnCbc", 0.05, int(solvEngCbc)}),
                         [](const ::testing::TestParamInfo<TNodeStoreCase>& i) { return std::string(i.param.Name); });

// An electric-car kind of store (the "New" command's kind 6: 2 MWh, 1 MW out, its
// outflow series on and off) alone on an automatic spot market, with 0.3 MW driving in
// the hours 7 to 9 and 16 to 18 and an inlet of 0.02 MW, too small for the driving. The
// store's outflow reads what it gave, and the rest is demand not met whose warning gives
// the MWh.
TEST_F(NodeStoreFlows, AnOutflowNotServedIsDemandNotMetWithItsAmount)
{
    const TPlantYear year = PlantYear(2025);
    std::vector<double> drive(year.Spot.size());
    for (size_t h = 0; h < drive.size(); ++h)
        drive[h] = (h % 24 >= 7 && h % 24 < 9) || (h % 24 >= 16 && h % 24 < 18) ? 0.3 : 0;
    double series = 0;
    for (double v : drive) series += v;
    const QString file = MakeProject(QStringLiteral("Fleet.kxpx"), [&](TKVMain& Alt) {
        const TExtCondWeather& spot = StartPlantProject(Alt, year);
        AddSpotMarket(Alt, spot).SetMarketType(mtSpotMarketAuto);
        auto& store = NewItem<TStStorageFuelData>(Alt, Node(Alt, ridStorageDataCalc), 6, "TStStorageFuelData",
                                                  QStringLiteral("Fleet"));
        store.SetSiteID(FirstSiteId(Alt));
        store.SetMaxCapacityEx(QStringLiteral("2"));
        store.SetInletCapacityEx(QStringLiteral("0.02"));
        store.SetOutletCapacityEx(QStringLiteral("1"));
        const TExtCondWeather& w = AddHourlySeries(Alt, year.Start, QStringLiteral("Driving"), QStringLiteral("TRIPS"),
                                                   QStringLiteral("MW"), drive);
        store.SetOutflowTimeSeries(w.UniqueID());
        Alt.RootDataRegister().UpdateInternalData(0, 0);
    });
    QStringList messages;
    int exitCode = -1;
    double in = 0, out = 0, outflow = 0, start = -1, end = -1;
    RunQuantTest(file, messages, [&](int ExitCode) {
        exitCode = ExitCode;
        TKVMain* alt = CalculatedProject(messages);
        auto* stores =
            alt ? static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc)) : nullptr;
        TStStorageFuelData* s = stores ? stores->GetStore(0, 0) : nullptr;
        if (!s || ExitCode != 0) return;
        for (int32_t m = 0; m < 12; ++m) {
            in += s->GetMInternalInput().GetItem(m);
            out += s->GetMInternalOutput().GetItem(m);
            outflow += s->GetMOutflow().GetItem(m);
        }
        if (const TTimeValue* content = s->GetAStorageContentTimeSeries(0)) {
            start = content->Value(year.Start);
            end = content->Value(year.Start + double(year.Spot.size()) / 24 - 1e-6);
        }
    });
    std::printf("[fleet] exit %d: content %.3f to %.3f, in %.3f, out %.3f, outflow %.3f of %.1f MWh\n", exitCode, start,
                end, in, out, outflow, series);
    ASSERT_EQ(exitCode, 0) << messages.join(QLatin1String("; ")).toStdString();
    // What the outflow took came out of the content.
    EXPECT_NEAR(in - out - outflow, end - start, 1e-3);
    EXPECT_GT(outflow, 0.5);
    // The test run's account of the demand not met gives the amount.
    QFile f(QFileInfo(file).absolutePath() + QStringLiteral("/QuantTestResult.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString result = QString::fromUtf8(f.readAll());
    const QString line = QStringLiteral("Fleet: ");
    const qsizetype at = result.indexOf(line);
    ASSERT_GE(at, 0) << result.toStdString();
    const QString rest = result.mid(at + line.size());
    EXPECT_TRUE(rest.section(QLatin1Char(' '), 1).startsWith(QStringLiteral("MWh of its outflow not served")))
        << rest.left(80).toStdString();
    const double notMet = QString(rest.section(QLatin1Char(' '), 0, 0)).remove(QLatin1Char(',')).toDouble();
    EXPECT_NEAR(notMet + outflow, series, 0.1);
}

}  // namespace
}  // namespace kx
