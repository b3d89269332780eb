// Heat stores with charging limits at the generated plant's site (a gas boiler and a CHP
// unit on the spot market), each made as the storage list's "New" makes a store and
// typed as its editor takes it: stores of different efficiencies and losses, a store to
// end full, a heat store of the capacity type "EVs" with an outflow series, the large
// lossy store with a wide inlet. Each plant is calculated for the weeks its case needs by
// the program's test run on the priority path and compared with the least-cost dispatch
// of the same hours (scipy's HiGHS, tests/data/plant_lp/plant_lp.py, month by month as
// the calculation runs): the schedule of a site's stores does not depend on the order of
// their entry, a further store never makes the plant dearer, a store that must end full
// fills, and an outflow is served as far as the content can serve it, the rest named.
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoKeyFigures.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "reports/results/ReportBalanceCheck.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTimeZone>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kx {
namespace {

using namespace test;

// A further heat store as its editor takes it: capacity (MWh), inlet and outlet (MW),
// their efficiencies, its losses at full and empty storage (MW; none at 0), the wanted
// content at the end (MWh; the editor's where negative) and, of the capacity type "EVs",
// an outflow series of this many MW every hour.
struct TTypedStore {
    const char* Name;
    double Capacity, Inlet, Outlet, EtaIn, EtaOut;
    double LossFull = 0, LossEmpty = 0;
    double WantedEnd = -1;
    double Outflow = 0;
};

// What a run gives: the exit code, the costs (operation expenditures less revenues,
// EUR), each store's heat in and out, the outflow served (MWh), each store's content at
// the end, what the reports and the balance checks found, and the warnings.
struct TStoresRun {
    int ExitCode = -1;
    QStringList Messages, Breaks;
    double Cost = 0, Outflow = 0;
    std::vector<double> In, Out, End;
    QString Result;  // the test run's result file
};

std::vector<double> Hourly(double MW)
{
    return std::vector<double>(GeneratedSeries().Outdoor.size(), MW);
}

// The calculation's first day in the year (the weeks in which the stores work).
constexpr int kFromDay = 90;  // 1 April

// The hourly series of a problem cut to Hours from From on.
void CutToHours(QJsonValueRef V, int From, int Hours)
{
    const int year = int(GeneratedSeries().Outdoor.size());
    if (V.isArray()) {
        QJsonArray a = V.toArray();
        if (a.size() == year && a.first().isDouble()) {
            QJsonArray cut;
            for (int h = From; h < From + Hours && h < year; ++h) cut.append(a[h]);
            a = cut;
        } else {
            for (QJsonValueRef e : a) CutToHours(e, From, Hours);
        }
        V = a;
    } else if (V.isObject()) {
        QJsonObject o = V.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) CutToHours(it.value(), From, Hours);
        V = o;
    }
}

class SiteStores : public TPlantProgramTest {
protected:
    SiteStores() : TPlantProgramTest(QStringLiteral("sitestores")) {}

    // The plant with the stores, its calculation cut to its first Days.
    static TGeneratedPlant Plant(const std::vector<TTypedStore>& Stores, int Minutes)
    {
        TGeneratedPlant p = GeneratedPlant(0);
        p.StepMinutes = Minutes;
        for (const TTypedStore& s : Stores) {
            TGeneratedStore g;
            g.CapacityType = ctSimple;
            g.Name = QString::fromLatin1(s.Name);
            p.Stores.push_back(g);
        }
        return p;
    }

    // The least-cost dispatch of the same hours.
    static QJsonObject Reference(const std::vector<TTypedStore>& Stores, int Minutes, int Days, QString& Error)
    {
        const int FromDay = kFromDay;
        QJsonObject problem = GeneratedPlantProblem(Plant(Stores, Minutes));
        QJsonArray heat = problem["stores"].toArray();
        for (size_t k = 0; k < Stores.size(); ++k) {
            const TTypedStore& s = Stores[k];
            QJsonObject h = heat[qsizetype(k)].toObject();
            h["capacity"] = s.Capacity;
            h["power"] = s.Inlet;
            h["discharge_power"] = s.Outlet;
            h["charge_eff"] = s.EtaIn;
            h["discharge_eff"] = s.EtaOut;
            h.remove(QStringLiteral("loss_full"));
            h.remove(QStringLiteral("loss_empty"));
            if (s.LossFull > 0) {
                h["loss_full"] = s.LossFull;
                h["loss_empty"] = s.LossEmpty;
            }
            if (s.WantedEnd >= 0) h["end_min"] = s.WantedEnd;
            if (s.Outflow > 0) h["outflow"] = JsonArray(Hourly(s.Outflow));
            heat[qsizetype(k)] = h;
        }
        if (!Stores.empty()) problem["stores"] = heat;
        problem["by_months"] = QJsonObject{{"extra_days", 1}};
        for (auto it = problem.begin(); it != problem.end(); ++it) CutToHours(it.value(), 24 * FromDay, 24 * Days);
        problem["start"] = QDateTime::fromMSecsSinceEpoch(qint64(std::llround((GeneratedSeries().Start + FromDay - 25569.0) * 86400000.0)), QTimeZone::utc()).date().toString(Qt::ISODate);
        return SolveReference(QStringLiteral("plant_lp/plant_lp.py"), problem, Error);
    }

    TStoresRun Calculate(const std::vector<TTypedStore>& Stores, int Minutes, int Days)
    {
        if (FRuns > 0) {
            StopProgram(FForm, FStartup);
            SetCommandLine(QStringList{"prog"});
            TRegistryStore::SetDefaultFileName(FDir + "/settings.kxreg");
        }
        const QString file = MakeProject(QStringLiteral("Stores%1.kxpx").arg(++FRuns), [&](TKVMain& Alt) {
            BuildGeneratedPlant(Alt, Plant(Stores, Minutes));
            auto* ext = dynamic_cast<TExtCond*>(Node(Alt, ridExtCondCalc).BaseData());
            ext->SetCalcStart(ext->GetCalcStart() + kFromDay);
            ext->SetCalcEnd(ext->GetCalcStart() + Days);
            TKVSubData& list = Node(Alt, ridStorageDataCalc);
            int series = 0;
            for (const TTypedStore& s : Stores)
                for (int32_t i = 0; i < list.SubData().Count(); ++i) {
                    auto* st = dynamic_cast<TStStorageFuelData*>(list.SubData().Items(i).BaseData());
                    if (!st || st->GetDataName() != QLatin1String(s.Name)) continue;
                    const auto text = [](double V) { return QString::number(V, 'g', 15); };
                    if (s.Outflow > 0) {
                        st->SetCapacityType(ctDemand);
                        st->SetOutflowTimeSeries(AddHourlySeries(Alt, GeneratedSeries().Start,
                                                                 QString::fromLatin1(s.Name) + QStringLiteral(" out"),
                                                                 QStringLiteral("DRAWN%1").arg(++series),
                                                                 QStringLiteral("MW"), Hourly(s.Outflow))
                                                     .UniqueID());
                    }
                    st->SetMaxCapacityEx(text(s.Capacity));
                    st->SetInletCapacityEx(text(s.Inlet));
                    st->SetOutletCapacityEx(text(s.Outlet));
                    st->SetInletEfficiency(100 * s.EtaIn);
                    st->SetOutletEfficiency(100 * s.EtaOut);
                    st->SetIncludeLoss(s.LossFull > 0);
                    if (s.LossFull > 0) {
                        st->SetFormularFullStorage(text(s.LossFull));
                        st->SetFormularEmptyStorage(text(s.LossEmpty));
                    }
                    if (s.WantedEnd >= 0) st->SetUltimoStorageEx(text(s.WantedEnd));
                }
            Alt.RootDataRegister().UpdateInternalData(0, 0);
        });
        TStoresRun r;
        r.In.assign(Stores.size(), 0.0);
        r.Out.assign(Stores.size(), 0.0);
        r.End.assign(Stores.size(), -1.0);
        RunQuantTest(file, r.Messages, [&](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            auto* stores = static_cast<TStorageDataCalc*>(alt->RootDataRegister().GetFromId(ridStorageDataCalc));
            for (int32_t k = 0; stores && k < int32_t(Stores.size()); ++k)
                if (TStStorageFuelData* s = stores->GetStore(0, k)) {
                    const size_t at = size_t(std::find_if(Stores.begin(), Stores.end(), [&](const TTypedStore& x) {
                                                 return s->GetDataName() == QLatin1String(x.Name);
                                             }) -
                                             Stores.begin());
                    if (at >= Stores.size()) continue;
                    for (int32_t m = 0; m < 12; ++m) {
                        r.In[at] += s->GetMInput().GetItem(m);
                        r.Out[at] += s->GetMOutput().GetItem(m);
                        r.Outflow += s->GetMOutflow().GetItem(m);
                    }
                    if (const TTimeValue* c = s->GetAStorageContentTimeSeries(0))
                        r.End[at] = c->Value(GeneratedSeries().Start + kFromDay + Days);
                }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.Breaks = ReportBalanceBreaks();
        });
        QFile f(QFileInfo(file).absolutePath() + QStringLiteral("/QuantTestResult.xml"));
        if (f.open(QIODevice::ReadOnly)) r.Result = QString::fromUtf8(f.readAll());
        return r;
    }

    // A run that closes: exit 0 (the calculation's own checks of every balance and every
    // store's content passed), the reports' rows of the heat and of the stores add up.
    // (The annual report of a calculation shorter than a year leaves the market's sale
    // out of its electricity table, with or without stores: that table is not read.)
    static void ExpectClosed(const TStoresRun& R, const std::string& What)
    {
        EXPECT_EQ(R.ExitCode, 0) << What << ": " << R.Messages.join(QLatin1String("; ")).toStdString();
        QStringList breaks;
        for (const QString& b : R.Breaks)
            if (!b.contains(QLatin1String("Electricity: the annual report's"))) breaks << b;
        EXPECT_TRUE(breaks.isEmpty()) << What << ":\n" << breaks.join(QLatin1Char('\n')).toStdString();
    }
    // At the least-cost dispatch or above it, within 0.5 %. A store that loses heat loses
    // from its content at a step's start, the reference from the content at its end: a
    // store that fills loses a little less than the reference lets it (Below).
    static void ExpectNearTheOptimum(double Cost, double Optimum, const std::string& What, double Below = 1e-6)
    {
        EXPECT_GE(Cost, Optimum - Below * std::abs(Optimum)) << What << ": below the optimum";
        EXPECT_LE(Cost, Optimum + 0.005 * std::abs(Optimum)) << What;
    }

    int FRuns = 0;
};

// Two or three stores of one site: entered the other way round they give the same year,
// near the least-cost dispatch, and the plant costs less than with the first store alone.
struct TOrderCase {
    const char* Name;
    std::vector<TTypedStore> Stores;
};
void PrintTo(const TOrderCase& C, std::ostream* Os) { *Os << C.Name; }

class SiteStoresOrder : public SiteStores, public ::testing::WithParamInterface<TOrderCase> {};

TEST_P(SiteStoresOrder, DoNotDependOnTheOrderOfEntryNorMakeThePlantDearer)
{
    const TOrderCase& c = GetParam();
    constexpr int days = 14;
    QString error;
    const QJsonObject best = Reference(c.Stores, 60, days, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    const TStoresRun entered = Calculate(c.Stores, 60, days);
    std::vector<TTypedStore> reversed(c.Stores.rbegin(), c.Stores.rend());
    const TStoresRun other = Calculate(reversed, 60, days);
    const TStoresRun first = Calculate({c.Stores.front()}, 60, days);
    std::printf("[%s] cost %.2f EUR, the other way round %.2f, the first store alone %.2f, optimum %.2f (%+.4f %%)\n",
                c.Name, entered.Cost, other.Cost, first.Cost, optimum, 100 * (entered.Cost - optimum) / optimum);
    for (size_t k = 0; k < c.Stores.size(); ++k)
        std::printf("  %s: in %.1f, out %.1f MWh (the other way round %.1f, %.1f)\n", c.Stores[k].Name, entered.In[k],
                    entered.Out[k], other.In[c.Stores.size() - 1 - k], other.Out[c.Stores.size() - 1 - k]);
    ExpectClosed(entered, "as entered");
    ExpectClosed(other, "the other way round");
    ExpectClosed(first, "the first store alone");
    EXPECT_NEAR(entered.Cost, other.Cost, 1e-6 * optimum);
    for (size_t k = 0; k < c.Stores.size(); ++k) {
        EXPECT_NEAR(entered.In[k], other.In[c.Stores.size() - 1 - k], 1e-3) << c.Stores[k].Name;
        EXPECT_NEAR(entered.Out[k], other.Out[c.Stores.size() - 1 - k], 1e-3) << c.Stores[k].Name;
    }
    // A further store that loses nothing while it stands never makes the plant dearer
    // (one that does costs its standing loss whether it works or not).
    if (std::all_of(c.Stores.begin() + 1, c.Stores.end(), [](const TTypedStore& S) { return S.LossFull == 0; })) {
        EXPECT_LE(entered.Cost, first.Cost) << "the further stores make the plant dearer";
    }
    ExpectNearTheOptimum(entered.Cost, optimum, c.Name, 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteStoresOrder,
    ::testing::Values(
        TOrderCase{"DifferentEfficiencies", {{"Store A", 40, 10, 10, 0.8, 0.8}, {"Store B", 40, 10, 10, 0.95, 0.95}}},
        TOrderCase{"LossyBesideLossless",
                   {{"Store A", 40, 10, 10, 0.9, 0.85, 0.1, 0.04}, {"Store B", 20, 4, 4, 0.95, 0.95}}},
        TOrderCase{"ThreeLossy",
                   {{"Store A", 40, 10, 10, 0.9, 0.85, 0.1, 0.04},
                    {"Store B", 20, 4, 4, 0.95, 0.95, 0.05, 0.02},
                    {"Store C", 30, 6, 6, 0.92, 0.9, 0.08, 0.03}}}),
    [](const ::testing::TestParamInfo<TOrderCase>& I) { return std::string(I.param.Name); });

// A lossy store whose wanted content at the end is its capacity fills for the end when
// that costs least: it ends full, with no warning of its end content, near the least-cost
// dispatch that asks the same (it stayed idle all year).
TEST_F(SiteStores, ALossyStoreThatMustEndFullFillsWhenItCostsLeast)
{
    constexpr int days = 10;
    const std::vector<TTypedStore> stores = {{"Store A", 40, 10, 10, 0.9, 0.85, 0.1, 0.04, 40}};
    QString error;
    const QJsonObject best = Reference(stores, 60, days, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    const TStoresRun r = Calculate(stores, 60, days);
    std::printf("[end full] cost %.2f EUR, optimum %.2f (%+.4f %%); in %.1f, out %.1f MWh, content at the end %.3f "
                "MWh\n",
                r.Cost, optimum, 100 * (r.Cost - optimum) / optimum, r.In[0], r.Out[0], r.End[0]);
    ExpectClosed(r, "end full");
    EXPECT_NEAR(r.End[0], 40, 0.05);
    EXPECT_GE(r.In[0], 40 / 0.9) << "the store fills";
    for (const QString& m : r.Messages) EXPECT_FALSE(m.contains(QLatin1String("wanted content"))) << m.toStdString();
    ExpectNearTheOptimum(r.Cost, optimum, "end full", 1e-4);
}

// A heat store of the capacity type "EVs" with an outflow series, hourly and at 15-minute
// steps: the outflow is served from the content as the least-cost dispatch serves it;
// where the inlet cannot bring enough, the period still closes and the test run names
// the MWh not served (the least-cost dispatch's shortfall).
struct TOutflowCase {
    const char* Name;
    int Minutes;
    double Inlet, Outflow;  // MW
};
void PrintTo(const TOutflowCase& C, std::ostream* Os) { *Os << C.Name; }

class SiteStoresOutflow : public SiteStores, public ::testing::WithParamInterface<TOutflowCase> {};

TEST_P(SiteStoresOutflow, IsServedAsItsDemandOrNamedInMWh)
{
    const TOutflowCase& c = GetParam();
    constexpr int days = 14;
    const std::vector<TTypedStore> stores = {{"Store A", 40, c.Inlet, 10, 0.95, 0.95, 0, 0, -1, c.Outflow}};
    QString error;
    const QJsonObject best = Reference(stores, c.Minutes, days, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble(), bestUnmet = best["outflow_unmet"].toDouble();
    const double series = c.Outflow * 24 * days;
    const TStoresRun r = Calculate(stores, c.Minutes, days);
    std::printf("[%s] cost %.2f EUR, optimum %.2f (%+.4f %%); outflow %.1f of %.1f MWh served (the optimum leaves "
                "%.1f)\n",
                c.Name, r.Cost, optimum, 100 * (r.Cost - optimum) / optimum, r.Outflow, series, bestUnmet);
    ExpectClosed(r, c.Name);
    EXPECT_NEAR(r.Outflow, series - bestUnmet, 1e-3 * series);
    const QString line = QStringLiteral("Store A: ");
    const qsizetype at = r.Result.indexOf(line);
    if (bestUnmet > 0.1) {
        ASSERT_GE(at, 0) << r.Result.toStdString();
        const QString rest = r.Result.mid(at + line.size());
        EXPECT_TRUE(rest.section(QLatin1Char(' '), 1).startsWith(QStringLiteral("MWh of its outflow not served")))
            << rest.left(80).toStdString();
        EXPECT_NEAR(QString(rest.section(QLatin1Char(' '), 0, 0)).remove(QLatin1Char(',')).toDouble(), bestUnmet,
                    0.1 + 1e-3 * series);
    } else {
        EXPECT_LT(at, 0) << "an outflow named as not served";
        ExpectNearTheOptimum(r.Cost, optimum, c.Name);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SiteStoresOutflow,
                         ::testing::Values(TOutflowCase{"Hourly", 60, 10, 0.3}, TOutflowCase{"QuarterHours", 15, 10, 0.3},
                                           TOutflowCase{"MoreThanItsInletBrings", 60, 1, 2}),
                         [](const ::testing::TestParamInfo<TOutflowCase>& I) { return std::string(I.param.Name); });

// The large lossy store (200 MWh, 90 / 85 %, 0.1 / 0.04 MW) with a 10 MW inlet, hourly and
// at 15-minute steps: at the least-cost dispatch.
class SiteStoresLarge : public SiteStores, public ::testing::WithParamInterface<int> {};

TEST_P(SiteStoresLarge, TheLossyStoreWithAWideInletLiesAtTheLeastCost)
{
    constexpr int days = 21;
    const std::vector<TTypedStore> stores = {{"Store A", 200, 10, 3, 0.9, 0.85, 0.1, 0.04}};
    QString error;
    const QJsonObject best = Reference(stores, GetParam(), days, error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const double optimum = best["cost"].toDouble();
    const TStoresRun r = Calculate(stores, GetParam(), days);
    std::printf("[large store, %d minutes] cost %.2f EUR, optimum %.2f (%+.4f %%); in %.1f, out %.1f MWh\n", GetParam(),
                r.Cost, optimum, 100 * (r.Cost - optimum) / optimum, r.In[0], r.Out[0]);
    ExpectClosed(r, "large store");
    EXPECT_GT(r.Out[0], 100.0);
    // A 15-minute step loses from its quarter's content, the reference from the hour's.
    EXPECT_GE(r.Cost, optimum * (1 - 1e-5));
    EXPECT_LE(r.Cost, optimum * 1.001);
}

INSTANTIATE_TEST_SUITE_P(Steps, SiteStoresLarge, ::testing::Values(60, 15),
                         [](const ::testing::TestParamInfo<int>& I) { return "Minutes" + std::to_string(I.param); });

}  // namespace
}  // namespace kx
