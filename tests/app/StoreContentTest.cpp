// An electricity store alone on an automatic spot market, as the storage list's "New" makes it,
// calculated by the program's test run on the priority path: a battery and a pumped-hydro
// reservoir, with and without an inflow series. What leaves a store's content never
// exceeds what it held at the start and what came in (its charging and its inflow): the
// stand-in for missing energy of the store's own carrier once refilled the content after
// every discharge that emptied it, and the run ended well.
#include "document/KVMain.h"
#include "timeseries/ExtCondWeather.h"
#include "tests/app/PlantFixture.h"
#include "sites/PriorityPeriods.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace kx {
namespace {

using namespace test;

struct TStoreCase {
    const char* Name;
    int32_t Kind;        // the "New" command's kind of storage: 5 battery, 4 pumped hydro
    double Inflow;       // MW, an hourly series; 0: none
};

class StoreContent : public TPlantProgramTest, public ::testing::WithParamInterface<TStoreCase> {
protected:
    StoreContent() : TPlantProgramTest(QStringLiteral("storecontent")) {}
};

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
                AddHourlySeries(Alt, year.Start, QStringLiteral("Inflow"), QStringLiteral("RIVER"), QStringLiteral("MW"),
                                std::vector<double>(year.Spot.size(), c.Inflow));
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

}  // namespace
}  // namespace kx
