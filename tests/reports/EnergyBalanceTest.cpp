// The energy-balance lists of one carrier as the annual report builds them (side rows,
// shares and "Total", then the missing-energy row).
#include "tests/reports/BalanceFixture.h"

#include <functional>
#include <vector>

namespace kx::test {
namespace {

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
    std::vector<TRowSeen> Rows;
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
