// The generated plants by the kinds of the program's registers (tests/app/GeneratedPlant.h,
// GeneratedKinds): every unit kind of the add-unit menu, rejection kind, demand type and
// market add command has the generator's way into a plant or the reason it has none; each
// kind's plants, with site 1's electricity demand, are calculated by the program's test
// run on the priority path and with CBC against the least-cost dispatch of the same hours,
// the weeks the comparison needs (tests/data/plant_lp/plant_lp.py on scipy's HiGHS, every
// carrier of the site balanced).
#include "document/KVMain.h"
#include "economy/EcoKeyFigures.h"
#include "document/KVSubData.h"
#include "units/EnergyPlant.h"
#include "strategy/ui/MarketBaseForm.h"
#include "sites/RejectionData.h"
#include "sites/PriorityPeriods.h"
#include "sites/ECUsDatatypes.h"
#include "sites/DemandDataCalc.h"
#include "sites/DemandData.h"
#include "examples/PlantBuilding.h"
#include "reports/results/ReportBalanceCheck.h"
#include "results/FuelImbalance.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesDataCalc.h"
#include "solvers/rOziDSolver.h"
#include "tests/app/GeneratedPlant.h"
#include "tests/app/StartedProgram.h"
#include "tests/support/TestSupport.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/SysUtils.h"
#include "units/EnergyPlantCalc.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace kx {
namespace {

// What the table misses for these kinds: a kind with neither the generator's way nor a
// reason, a way compared on no seed, a kind the priority path may leave off the optimum
// that DoesNot (the README's "What it does not do") does not name, a row for no kind.
QStringList KindGaps(const QStringList& Kinds, const std::vector<test::TGeneratedKind>& Rows, const QString& DoesNot)
{
    QStringList gaps;
    for (const QString& kind : Kinds) {
        const test::TGeneratedKind* row = nullptr;
        for (const test::TGeneratedKind& r : Rows)
            if (r.Kind == kind) row = &r;
        if (!row || (!row->Add && !(row->Reason && *row->Reason))) {
            gaps << QStringLiteral("the generator has no way to the %1 and no row says why").arg(kind);
            continue;
        }
        if (row->Add && row->Seeds.empty()) gaps << QStringLiteral("%1: compared on no seed").arg(kind);
        if (row->Readme && !DoesNot.contains(QLatin1String(row->Readme), Qt::CaseInsensitive))
            gaps << QStringLiteral("%1: the README's \"What it does not do\" names no %2").arg(kind, QLatin1String(row->Readme));
    }
    for (const test::TGeneratedKind& r : Rows)
        if (!Kinds.contains(r.Kind)) gaps << QStringLiteral("%1 is no kind of the registers").arg(r.Kind);
    return gaps;
}

QString DoesNotList()
{
    QFile readme(test::DataDir() + QStringLiteral("/../../README.md"));
    if (!readme.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QLatin1String("## What it does not do"));
    if (from < 0) return {};
    return text.mid(from, text.indexOf(QLatin1String("\n## "), from + 1) - from);
}

TEST(GeneratedKinds, EveryKindOfTheRegistersHasTheGeneratorsWayOrAReason)
{
    const QString doesNot = DoesNotList();
    ASSERT_FALSE(doesNot.isEmpty());
    const QStringList kinds = test::RegisteredKinds();
    const std::vector<test::TGeneratedKind>& rows = test::GeneratedKinds();
    const QStringList gaps = KindGaps(kinds, rows, doesNot);
    EXPECT_TRUE(gaps.isEmpty()) << gaps.join(QLatin1Char('\n')).toStdString();
    for (const test::TGeneratedKind& r : rows)
        if (!r.Add) std::printf("not generated: %s (%s)\n", qPrintable(r.Kind), r.Reason);

    // A kind new to the registers, with no row or with a row that neither adds it nor
    // says why, is a gap.
    const QString scratch = QStringLiteral("unit: Scratch kind");
    std::vector<test::TGeneratedKind> blank = rows;
    blank.push_back({scratch, {}, {}});
    for (const std::vector<test::TGeneratedKind>& r : {rows, blank}) {
        const QStringList g = KindGaps(kinds + QStringList{scratch}, r, doesNot);
        ASSERT_EQ(g.size(), 1) << g.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(g.first().startsWith(QStringLiteral("the generator has no way to the ") + scratch))
            << g.first().toStdString();
    }
}

// The kinds of the registers that the calculated project holds, named as RegisteredKinds
// names them: its production and rejection units, its demands, its markets.
QStringList ProjectKinds(TKVMain& Alt)
{
    QStringList kinds;
    const auto add = [&kinds](const QString& K) {
        if (!kinds.contains(K)) kinds << K;
    };
    ForEachNodePreOrder(examples::Node(Alt, ridEnergyPlantCalc), [&](TKVSubData& N) {
        auto* u = dynamic_cast<TEnergyPlant*>(N.BaseData());
        if (!u) return;
        if (u->IsProdUnit()) {
            add(QStringLiteral("unit: ") + ProductionUnitTypeName(u->PUType()));
            return;
        }
        const uint32_t carrier = u->RejectionData().FuelID();
        const int32_t k = carrier == kHeatFuelID ? 0 : carrier == kCoolingFuelID ? 1 : carrier == kProcHeatFuelID ? 2 : -1;
        if (k >= 0) add(QStringLiteral("rejection: ") + RejectionTypeName(k));
    });
    auto* fuels = static_cast<TFuelDataCalc*>(Alt.RootDataRegister().GetFromId(ridFuelDataCalc));
    auto* demands = static_cast<TDemandCalc*>(Alt.RootDataRegister().GetFromId(ridDemandCalc));
    for (int32_t f = 0; fuels && demands && f < fuels->FuelCount(); ++f) {
        const uint32_t id = fuels->FuelUID(f);
        if (!demands->GetData(id, 0)) continue;
        TDemandType type = dtHeat;
        add(FuelIdToDemandType(id, type) ? QStringLiteral("demand: ") + KxEnumInfo(TDemandType{}).Name(type)
                                         : QStringLiteral("demand: a fuel"));
    }
    ForEachNodePreOrder(examples::Node(Alt, ridPriorityPeriodsCalc), [&](TKVSubData& N) {
        auto* m = dynamic_cast<TPriorityPeriods*>(N.BaseData());
        if (!m) return;
        for (int32_t c = 0; c < 8; ++c)
            for (const bool userDefined : {false, true}) {
                const TNewMarketKind k = NewMarketKind(TAddMarketCommand(c), userDefined);
                if (!k.DefaultName.isEmpty() && k.Kind == m->MarketType() && k.MainKind == m->MainMarketType())
                    add(QStringLiteral("market: ") + k.DefaultName);
            }
    });
    return kinds;
}

struct TKindYear {
    QStringList Kinds;  // of the registers, in the project
    int ExitCode = -1;
    QStringList Messages;
    std::map<uint32_t, double> NotMet;  // per carrier, MWh
    std::map<QString, double> Made;     // per unit, MWh of its carriers out but electricity
    double Cost = 0;
    QStringList ReportBreaks;
};

class GeneratedKindPlant : public test::TPlantProgramTest, public ::testing::WithParamInterface<int> {
protected:
    GeneratedKindPlant() : TPlantProgramTest(QStringLiteral("generatedkind")) {}

    TKindYear Calculate(const test::TGeneratedPlant& P)
    {
        const QString file = NextProject(QStringLiteral("Kind"), [&](TKVMain& Alt) { test::BuildGeneratedPlant(Alt, P); });
        TKindYear r;
        RunQuantTest(file, r.Messages, [&r](int ExitCode) {
            r.ExitCode = ExitCode;
            TKVMain* alt = CalculatedProject(r.Messages);
            if (!alt || ExitCode != 0) return;
            r.Kinds = ProjectKinds(*alt);
            TRootDataRegister& reg = alt->RootDataRegister();
            auto* units = static_cast<TEnergyPlantCalc*>(reg.GetFromId(ridEnergyPlantCalc));
            auto* fuels = static_cast<TFuelDataCalc*>(reg.GetFromId(ridFuelDataCalc));
            if (!units || !fuels) return;
            std::vector<uint32_t> carriers{kHeatFuelID, kProcHeatFuelID, kCoolingFuelID, kElectricityFuelID};
            if (const TFuels* hydrogen = fuels->DataNameToData(test::gp::Hydrogen)) carriers.push_back(hydrogen->UniqueID());
            for (const uint32_t id : carriers) {
                const int32_t f = fuels->UIDToNdx(id);
                for (int32_t u = 0; u < units->ProductionUnitCount() && id != kElectricityFuelID; ++u)
                    for (int32_t m = 0; m < 12; ++m)
                        r.Made[units->GetProdUnit(u)->GetDataName()] += units->GetMFuelProduction2(m, u, f, fctAll);
                if (TSitesDataCalc* sites = GetSitesDataCalc())
                    for (int32_t x = 0; x < sites->SiteListCount(); ++x)
                        if (const TTimeValue* t = GetMissingDemand(id, 0, x)) r.NotMet[id] += t->Total();
            }
            r.Cost = CalcYearOperationExpenditures(0) - CalcYearRevenues(0);
            r.ReportBreaks = ReportBalanceBreaks();
        });
        return r;
    }
};

std::vector<int> KindsWithAWay()
{
    std::vector<int> rows;
    for (size_t k = 0; k < test::GeneratedKinds().size(); ++k)
        if (test::GeneratedKinds()[k].Add) rows.push_back(int(k));
    return rows;
}

TEST_P(GeneratedKindPlant, OnBothPathsAgainstTheLeastCostDispatch)
{
    const test::TGeneratedKind& kind = test::GeneratedKinds()[size_t(GetParam())];
    std::vector<std::pair<int, int>> plants;  // the seed and the step (minutes)
    for (const int seed : kind.Seeds) plants.push_back({seed, 60});
    if (kind.Quarter) plants.push_back({kind.Seeds.front(), 15});
    for (const auto& [seed, step] : plants) {
        test::TGeneratedPlant plant = test::GeneratedPlant(seed);
        plant.ElecDemand = true;
        plant.StepMinutes = step;
        kind.Add(plant);
        test::SetComparisonWeeks(plant);
        const std::string name = kind.Kind.toStdString() + ", " + plant.Describe().toStdString();
        // The calculation runs month by month, each month looking a day past its end and
        // handing the stores' content on: its optimum is the reference.
        QString error;
        const QJsonObject best = test::SolveReference(QStringLiteral("plant_lp/plant_lp.py"),
                                                      test::GeneratedPlantProblemByMonths(plant), error);
        ASSERT_TRUE(error.isEmpty()) << name << ": " << error.toStdString();
        const double optimum = best["cost"].toDouble(), bestUnmet = best["unmet"].toDouble();
        std::map<QString, double> made;
        for (const char* list : {"units", "carrier_units", "electrolysers"})
            for (const QJsonValue& v : best[QLatin1String(list)].toArray())
                made[v.toObject()["name"].toString()] =
                    v.toObject()[QLatin1String(list == std::string("units") ? "heat" : "made")].toDouble();
        for (const int solver : {-1, int(solvEngCbc)}) {
            test::TGeneratedPlant o = plant;
            o.MilpSolver = solver;
            const TKindYear y = Calculate(o);
            const std::string path = name + (solver < 0 ? ", priority path" : ", CBC");
            const double diff = (y.Cost - optimum) / std::abs(optimum);
            std::printf("[%s] exit %d: cost %.1f EUR, optimum %.1f (%+.4f %%)\n", path.c_str(), y.ExitCode, y.Cost,
                        optimum, 100 * diff);
            for (const auto& [unit, mwh] : y.Made)
                if (made.count(unit)) std::printf("  %s: %.1f MWh (optimum %.1f)\n", qPrintable(unit), mwh, made[unit]);
            for (const QString& m : y.Messages) std::printf("  message: %s\n", qPrintable(m));
            ASSERT_EQ(y.ExitCode, 0) << path;
            // The plant holds the kind it was made for.
            EXPECT_TRUE(y.Kinds.contains(kind.Kind)) << path << ": the project holds only "
                                                     << y.Kinds.join(QLatin1String(", ")).toStdString();
            EXPECT_TRUE(y.ReportBreaks.isEmpty()) << path << ": " << y.ReportBreaks.join(QLatin1Char('\n')).toStdString();
            // Every carrier met as the least-cost dispatch meets it: the heat as far as the
            // units reach, the cooling, the process heat and the electricity whole.
            const auto notMet = [&y](uint32_t Id) { return y.NotMet.count(Id) ? y.NotMet.at(Id) : 0.0; };
            EXPECT_NEAR(notMet(kHeatFuelID), bestUnmet, 1e-3 * std::max(bestUnmet, 1.0)) << path;
            for (const auto& [id, mwh] : y.NotMet) {
                if (id == kHeatFuelID) continue;
                EXPECT_NEAR(mwh, 0.0, 1e-3) << path << ": carrier " << id;
            }
            // (A plan of on/off decisions is the solver's within its gap.)
            EXPECT_GE(diff, -std::max(1e-6, best["mip_gap"].toDouble())) << path << ": below the optimum";
            if (solver >= 0) {
                EXPECT_LE(diff, 1e-4) << path;
            } else {
                EXPECT_LE(diff, kind.Readme ? kind.Bound : 5e-3) << path;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedKindPlant, ::testing::ValuesIn(KindsWithAWay()),
                         [](const ::testing::TestParamInfo<int>& I) {
                             std::string n;
                             bool up = true;
                             for (const QChar c : test::GeneratedKinds()[size_t(I.param)].Kind) {
                                 if (!c.isLetterOrNumber()) {
                                     up = true;
                                     continue;
                                 }
                                 n += up ? char(c.toUpper().toLatin1()) : char(c.toLatin1());
                                 up = false;
                             }
                             return n;
                         });

}  // namespace
}  // namespace kx
