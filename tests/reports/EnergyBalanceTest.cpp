// The energy-balance lists of one carrier as the annual report builds them (side rows,
// shares and "Total", then the missing-energy row), over the results project of the
// result views: one site "North" with a gas boiler, July 2024 to January 2026.
#include "tests/results/ResultsFixture.h"

#include "document/KVSubData.h"
#include "reports/results/EnergyBalanceLists.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <functional>
#include <vector>

namespace kx::test {
namespace {

// What a row shows: name, energy, share, peak (NoPeakValue: none).
struct TRowSeen {
    QString Name;
    double Energy, Pct, Peak;
};

void PrintTo(const TRowSeen& R, std::ostream* os)
{
    *os << R.Name.toStdString() << " " << R.Energy << " " << R.Pct << "% peak " << R.Peak;
}

bool operator==(const TRowSeen& A, const TRowSeen& B)
{
    auto near = [](double x, double y) { return std::abs(x - y) <= 1e-6 * std::max(1.0, std::abs(y)); };
    return A.Name == B.Name && near(A.Energy, B.Energy) && near(A.Pct, B.Pct) && near(A.Peak, B.Peak);
}

constexpr double NP = NoPeakValue;

// The boiler's heat over hours [H0, H1) of the calculation.
double HeatOfHours(int64_t H0, int64_t H1)
{
    double sum = 0;
    for (int64_t h = H0; h < H1; ++h) sum += ConvHeatAt(h);
    return sum;
}

class BalanceProject : public ResultsProject {
public:
    void SetUp() override
    {
        ResultsProject::SetUp();
        auto& node = static_cast<TKVSubData&>(ConvRootNode(*Main, "TKVBaseData", ridDemandCalc).SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TDemandData"));
        Town = static_cast<TDemandData*>(node.BaseData());
        Town->SetDataName(QStringLiteral("Town"));
        Town->Initialize(100);
        Town->SetSiteID(Site->UniqueID());
        Refresh();
        TDemandCalc& demands = *GetDemandCalc();
        demands.SetFullPeriodCalculated(true);
        demands.InitializeResultArrays(18);
        TEnergyPlantCalc& units = *GetEnergyPlantCalc();
        for (int32_t m = 0; m < 18; ++m) {
            demands.SetMDemand(m, 100, 0, 0, -1, 1000 + m);
            demands.SetMDemandPeak(m, 100, 0, m == 4 ? 9.5 : 2);
            units.SetMFuelProductionPeak(m, 0, 0, m == 2 ? 6.5 : 5);
        }
    }
    void Refresh() { Main->RootDataRegister().UpdateInternalData(0, 0); }
    void ShowZeroRows() { Pid->SetUseZeroSumValuesInReports(true); }

    TSitedata& AddSouth()
    {
        auto& south = static_cast<TKVSubData&>(Main->SubDataById(ridSitesDataCalc)->SubData().AddItem());
        south.SetDataClassName(QStringLiteral("TSitedata"));
        south.BaseData()->SetDataName(QStringLiteral("South"));
        return *static_cast<TSitedata*>(south.BaseData());
    }
    // A heat line from North to South only, with a loss; 10 MWh a month sent, 0.5 lost,
    // 3 MW at most.
    void AddLine(TSitedata& South)
    {
        auto& ln = static_cast<TKVSubData&>(ConvRootNode(*Main, "TKVBaseData", ridTransmissionCalc).SubData().AddItem());
        ln.SetDataClassName(QStringLiteral("TTransmissionData"));
        auto& line = *static_cast<TTransmissionData*>(ln.BaseData());
        line.SetDemandType(dtHeat);
        line.SetFuelId(100);
        line.SetSiteA(Site->UniqueID());
        line.SetSiteB(South.UniqueID());
        line.SetSiteBCanTransmitToA(false);
        line.SetLoss(5);
        Refresh();
        for (int32_t m = 0; m < 18; ++m) {
            line.MTransmittedAB().SetItem(m, 10);
            line.MLossAB().SetItem(m, 0.5);
            line.MMaxTransmittedAB().SetItem(m, 3);
        }
    }
    // A rejection unit at North that rejects 1.5 MW of heat through July 2024.
    void AddRejection()
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& cooler = *static_cast<TEnergyPlant*>(node.BaseData());
        cooler.SetDataName(QStringLiteral("Cooler"));
        cooler.Initialize(20);
        cooler.SetSiteID(Site->UniqueID());
        cooler.RejectionData().SetBlowOffCapacity(5);
        Refresh();
        auto ts = std::make_unique<TTimeValue>();
        ts->InsertTimeValue(EncodeDate(2024, 7, 1), 1.5);
        ts->InsertTimeValue(EncodeDate(2024, 8, 1), 0);
        GetEnergyPlantCalc()->SetABlowOffTimeseries(100, 0, 0, std::move(ts));
    }
    // An electricity market with three tariff periods, sales of 10 and 5 MWh in July 2024
    // in the first two, nothing bought.
    TPriorityPeriods& AddTariffMarket()
    {
        auto& node = static_cast<TKVSubData&>(
            ConvRootNode(*Main, "TKVBaseData", ridPriorityPeriodsCalc).SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TPriorityPeriods"));
        auto& m = *static_cast<TPriorityPeriods*>(node.BaseData());
        m.SetDataName(QStringLiteral("Grid"));
        m.SetUniqueID(610);
        m.Initialize(103);
        m.SetMainMarketType(mmtWholesale);
        m.SetMarketType(mtFixedTariffsUserDef);
        m.SetPeriodNames({QStringLiteral("Day"), QStringLiteral("Evening"), QStringLiteral("Night")});
        Refresh();
        TPriorityPeriodsCalc& markets = *GetPriorityPeriodsCalc();
        markets.SetFullPeriodCalculated(true);
        markets.InitializeResultArrays(18);
        markets.SetMElecSale(0, 0, 0, 10);
        markets.SetMElecSale(0, 1, 0, 5);
        markets.SetMElecSalePeak(0, 0, 0, 1.25);
        markets.SetMElecSalePeak(0, 1, 0, 0.75);
        return m;
    }
    // A second gas unit that never ran.
    void AddIdleUnit()
    {
        auto& node = static_cast<TKVSubData&>(Main->SubDataById(ridEnergyPlantCalc)->SubData().AddItem());
        node.SetDataClassName(QStringLiteral("TEnergyPlant"));
        auto& spare = *static_cast<TEnergyPlant*>(node.BaseData());
        spare.SetDataName(QStringLiteral("Spare"));
        spare.Initialize(0);
        spare.State0()->SetProductionUnitType(puBoiler);
        TPowerCurve& pc = spare.State0()->PowerCurve().Items(0);
        for (auto [fuel, in, out] : {std::tuple{"Gas", 5.0, 0.0}, std::tuple{"Heat", 0.0, 4.0}}) {
            TenergyType& e = pc.energyTypes().Add();
            e.SeteName(QString::fromLatin1(fuel));
            e.SeteType(kEnergyTypeFuel);
            e.Input().SetValue(in);
            e.Output().SetValue(out);
        }
        spare.UpdateEnergyTypeFuelDic(false);
        spare.State0()->FuelInputIDs().SetCount(1);
        spare.State0()->FuelInputIDs().SetItem(0, 900);
        spare.SetSiteID(Site->UniqueID());
        Refresh();
    }
    // 1 MW of heat no consumer took, through August 2025 only.
    void AddMissingConsumption()
    {
        auto ts = std::make_unique<TTimeValue>();
        ts->InsertTimeValue(EncodeDate(2025, 7, 1), 0);
        ts->InsertTimeValue(EncodeDate(2025, 8, 1), 1);
        ts->InsertTimeValue(EncodeDate(2025, 9, 1), 0);
        ts->InsertTimeValue(EncodeDate(2026, 1, 1), 0);
        Site->AInternalMissingConsumption().Add(100, 1, std::move(ts));
    }

    // A balance as the annual report builds it.
    static std::vector<TRowSeen> Balance(TResolutionRec R)
    {
        TEnergyRecList list;
        if (R._Concerns == ccDemands_consumptions) {
            AddDemandSideRecs(R, list);
            AddSharesAndTotal(list);
            AddMissingConsumptionRec(R, list);
        } else {
            AddSupplySideRecs(R, list);
            AddSharesAndTotal(list);
            AddMissingProductionRec(R, list);
        }
        std::vector<TRowSeen> rows;
        for (const TEnergyRec& r : list) rows.push_back({r.Name, r.Energy, r.EnergyPct, r.MaxPower});
        return rows;
    }

    TDemandData* Town = nullptr;
};

TResolutionRec Res(int32_t Site, int32_t Fuel, TConcerns Side, int32_t Index = 0, TResolutionPeriod Period = rpYear)
{
    TResolutionRec r;
    r._ResPeriod = Period;
    r._ResPeriodIndex = Index;
    r._SiteNdx = Site;
    r._FuelNdx = Fuel;
    r._Concerns = Side;
    return r;
}

// Fuel indexes of the project: 0 heat, 3 electricity, 4 gas.
constexpr int32_t kHeat = 0, kElec = 3, kGas = 4;
constexpr auto D = ccDemands_consumptions, S = ccProductions_import;

struct TBalanceCase {
    const char* Name;
    std::function<void(BalanceProject&)> Build;
    TResolutionRec Res;
    std::vector<TRowSeen> Rows;  // the heat year totals are filled in by the test
};

class BalanceCases : public BalanceProject, public ::testing::WithParamInterface<TBalanceCase> {};

// The first year's demand: 1000 + m for the twelve months from July 2024.
constexpr double TownYear0 = 12 * 1000 + 66;
const double Heat0 = HeatOfHours(0, 8760);
const double Gas0 = 1.5 * Heat0;

const TBalanceCase BalanceCaseTable[] = {
    {"OneSiteHeatDemand", {}, Res(-1, kHeat, D), {{"Town", TownYear0, 100, 9.5}, {"Total", TownYear0, 100, NP}}},
    {"OneSiteHeatSupply", {}, Res(-1, kHeat, S), {{"Boiler", Heat0, 100, 6.5}, {"Total", Heat0, 100, NP}}},
    {"OneSiteGasDemand", {}, Res(-1, kGas, D), {{"Boiler", Gas0, 100, 0}, {"Total", Gas0, 100, NP}}},
    // Per site once the carrier has a line: North sends, South receives and loses.
    {"TwoSitesNorthDemand",
     [](BalanceProject& P) { P.AddLine(P.AddSouth()); },
     Res(0, kHeat, D),
     {{"Town", TownYear0, 100 * TownYear0 / (TownYear0 + 120), 9.5},
      {"Sent to South", 120, 100 * 120 / (TownYear0 + 120), 3},
      {"Total", TownYear0 + 120, 100, NP}}},
    {"TwoSitesSouthDemand",
     [](BalanceProject& P) { P.AddLine(P.AddSouth()); },
     Res(1, kHeat, D),
     {{"Loss on transmission from North", 6, 100, NP}, {"Total", 6, 100, NP}}},
    {"TwoSitesSouthSupply",
     [](BalanceProject& P) { P.AddLine(P.AddSouth()); },
     Res(1, kHeat, S),
     {{"Received from North", 120, 100, 3}, {"Total", 120, 100, NP}}},
    // All sites together: no transmission rows, the loss still listed.
    {"TwoSitesAllSites",
     [](BalanceProject& P) { P.AddLine(P.AddSouth()); },
     Res(-1, kHeat, D),
     {{"Town", TownYear0, 100 * TownYear0 / (TownYear0 + 6), 9.5},
      {"Loss on transmission from North", 6, 100 * 6 / (TownYear0 + 6), NP},
      {"Total", TownYear0 + 6, 100, NP}}},
    {"RejectionUnit",
     [](BalanceProject& P) { P.AddRejection(); },
     Res(0, kHeat, D),
     {{"Town", TownYear0, 100 * TownYear0 / (TownYear0 + 1116), 9.5},
      {"Rejection", 1116, 100 * 1116 / (TownYear0 + 1116), NP},
      {"Total", TownYear0 + 1116, 100, NP}}},
    // One row per tariff period; the empty third period and the purchases only with
    // zero rows shown.
    {"TariffMarketSales",
     [](BalanceProject& P) { P.AddTariffMarket(); },
     Res(-1, kElec, D),
     {{"Grid Day Export", 10, 100 * 10 / 15., 1.25},
      {"Grid Evening Export", 5, 100 * 5 / 15., 0.75},
      {"Total", 15, 100, NP}}},
    {"TariffMarketNoPurchases", [](BalanceProject& P) { P.AddTariffMarket(); }, Res(-1, kElec, S), {}},
    {"ZeroRowsShown",
     [](BalanceProject& P) {
         P.AddTariffMarket();
         P.ShowZeroRows();
     },
     Res(-1, kElec, S),
     {{"Grid Day Import", 0, 0, 0},
      {"Grid Evening Import", 0, 0, 0},
      {"Grid Night Import", 0, 0, 0},
      {"Total", 0, 0, NP},
      {"Missing production", 0, 0, NP}}},
    {"IdleUnitLeftOut",
     [](BalanceProject& P) { P.AddIdleUnit(); },
     Res(-1, kGas, D),
     {{"Boiler", Gas0, 100, 0}, {"Total", Gas0, 100, NP}}},
    {"IdleUnitWithZeroRows",
     [](BalanceProject& P) {
         P.AddIdleUnit();
         P.ShowZeroRows();
     },
     Res(-1, kGas, D),
     {{"Boiler", Gas0, 100, 0}, {"Spare", 0, 0, 0}, {"Total", Gas0, 100, NP}, {"Missing consumption", 0, 0, NP}}},
    // Month 13 is August 2025: its demand and the heat no consumer took in it.
    {"MonthThirteen",
     [](BalanceProject& P) { P.AddMissingConsumption(); },
     Res(-1, kHeat, D, 13, rpMonth),
     {{"Town", 1013, 100, 2}, {"Total", 1013, 100, NP}, {"Missing consumption", 744, 0, NP}}},
    // The second year ends with the calculation: its missing production from October on.
    {"SecondYearMissingProduction",
     {},
     Res(-1, kHeat, S, 1),
     {{"Boiler", HeatOfHours(8760, 8760 + 184 * 24), 100, 5},
      {"Total", HeatOfHours(8760, 8760 + 184 * 24), 100, NP},
      {"Missing production", 92 * 24 * 2, 0, NP}}},
};

TEST_P(BalanceCases, RowsSharesTotalAndMissingEnergy)
{
    const TBalanceCase& c = GetParam();
    if (c.Build) c.Build(*this);
    EXPECT_EQ(Balance(c.Res), c.Rows);
}

INSTANTIATE_TEST_SUITE_P(Lists, BalanceCases, ::testing::ValuesIn(BalanceCaseTable),
                         [](const ::testing::TestParamInfo<TBalanceCase>& I) { return std::string(I.param.Name); });

TEST_F(BalanceProject, ChartListsCarryNoSharesAndNoTotal)
{
    AddMissingConsumption();
    TEnergyRecList list{TEnergyRec{}};
    TResolutionRec r = Res(-1, kHeat, D, 13, rpMonth);
    GetEnergyRecList(r, list);  // cleared first
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Town");
    EXPECT_EQ(list[0].EnergyPct, 0);
    EXPECT_EQ(list[1].Name, "Missing consumption");
    EXPECT_EQ(list[1].Color, MissingConsumptionColor);
    r._Concerns = S;
    GetEnergyRecList(r, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].Name, "Boiler");
}

TEST(EnergyBalanceShares, NegativeRowsAddToTheTotalButNotToTheShares)
{
    const struct {
        std::vector<double> Energies;
        std::vector<double> Pcts;  // then the total's
        double Total;
    } cases[] = {
        {{30, -10, 70}, {30, 0, 70, 100}, 90},
        {{0, 0}, {0, 0, 0}, 0},
        {{-5}, {0, 0}, -5},
    };
    for (const auto& c : cases) {
        TEnergyRecList list;
        for (double e : c.Energies) list.push_back(TEnergyRec{nullptr, QStringLiteral("r"), e, 0, 1, 0, 7});
        AddSharesAndTotal(list);
        ASSERT_EQ(list.size(), c.Energies.size() + 1);
        for (size_t i = 0; i < list.size(); ++i) EXPECT_NEAR(list[i].EnergyPct, c.Pcts[i], 1e-12) << i;
        EXPECT_EQ(list.back().Name, "Total");
        EXPECT_EQ(list.back().Energy, c.Total);
        EXPECT_EQ(list.back().MaxPower, NoPeakValue);
        EXPECT_EQ(list.back().Color, 0u);
    }
    TEnergyRecList empty;
    AddSharesAndTotal(empty);
    EXPECT_TRUE(empty.empty());
    // Only second quantities: the shares follow them.
    TEnergyRecList second{TEnergyRec{nullptr, QStringLiteral("a"), 0, 1, 0, 0, 0},
                          TEnergyRec{nullptr, QStringLiteral("b"), 0, 3, 0, 0, 0}};
    AddSharesAndTotal(second);
    EXPECT_DOUBLE_EQ(second[0].EnergyPct, 25);
    EXPECT_DOUBLE_EQ(second[1].EnergyPct, 75);
    EXPECT_DOUBLE_EQ(second[2].Energy2, 4);
}

TEST(EnergyBalanceShades, PeriodsOfADarkAndALightMarketColour)
{
    // Colours as 0x00BBGGRR; expected values worked out by hand (blend weights 0, 75, 150).
    const struct {
        uint32_t Color;
        uint32_t Shades[3];
    } cases[] = {
        {0x800000, {0x800000, 0xA54B4B, 0xCA9696}},  // navy: towards white
        {0x80FFFF, {0x80FFFF, 0x5AB4B4, 0x346969}},  // light yellow: towards black
    };
    for (const auto& c : cases)
        for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(ShadeColorOf(c.Color, p, 3), c.Shades[p]) << std::hex << c.Color << " " << p;
    EXPECT_EQ(ShadeColorOf(0x80FFFF, 0, 1), 0x80FFFFu);  // one period: the colour itself
    // A market without a diagram component is white.
    TPriorityPeriods market;
    EXPECT_EQ(GetShadeColor(market, 1, 3), 0xB4B4B4u);
    EXPECT_EQ(GetShadeColor(market, 0, 1), 0xFFFFFFu);
}

}  // namespace
}  // namespace kx::test
