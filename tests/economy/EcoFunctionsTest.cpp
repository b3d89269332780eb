// The economy's formula functions by kind of evaluation: key figures, calendar, unit
// events with the step factor, the solver indicators, the peak functions and the
// environment methods' primary-energy saving.
#include "economy/EcoDataCalc.h"
#include "economy/EcoStepLookups.h"
#include "economy/EcoMarketChoice.h"
#include "units/PowerCurveData.h"
#include "tests/economy/EcoSourceFakes.h"
#include "tests/economy/EconomyFixture.h"

#include <bit>
#include <limits>
#include <optional>
#include <tuple>

namespace kx::test {

namespace {

constexpr uint32_t kFnUnit = 7;
constexpr uint32_t kFnOtherUnit = 8;
constexpr uint32_t kFnMarket = 500;
constexpr uint32_t kFnGas = 20;
constexpr uint32_t kFnDistrict = 300;

class EcoFunctions : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        Fuels.Ids = {100, 101, 102, 103, kFnGas};
        Units.Ids = {kFnUnit, kFnOtherUnit};
        Markets.Id = kFnMarket;
        InstallEcoFakes(&Fuels, &Units, &Markets);
    }

    // The formula evaluated at T in month Mndx under Kind; Setup prepares the object.
    double Eval(const char* Formula, TEcoCalcType Kind, TDateTime T, int32_t Mndx = 0,
                const std::function<void(TKXArtExpression&)>& Setup = nullptr)
    {
        TKXArtExpression x;
        Eco().CreateVariableListPayment(x);
        x.SetecoCalcType(Kind);
        x.SetMndx(Mndx);
        x.SetYndx(Mndx / 12);
        if (Setup) Setup(x);
        return x.ComputeStrN(T, QString::fromLatin1(Formula));
    }

    FakeEcoFuels Fuels;
    FakeEcoUnits Units;
    FakeEcoMarkets Markets;
};

}  // namespace

TEST_F(EcoFunctions, KeyFiguresOnlyInTheKeyFigureEvaluation)
{
    TEconomyDataCalc& eco = Eco();
    eco.SetRepAnnualListLength(4);
    for (int32_t r = 0; r < 4; ++r) {
        eco.FRepAnnual()[size_t(r)].Revenues = 100 + r;
        eco.FRepAnnual()[size_t(r)].Depreciations = 10 + r;
        eco.FRepAnnual()[size_t(r)].IncomeStatementBT = 20 + 10 * r;
        eco.FRepAnnual()[size_t(r)].TaxAnnual = 5;
    }
    const TDateTime t = EncodeDate(2024, 1, 1);
    EXPECT_EQ(Eval("Revenues", ectEconomy, t, 24), 0);
    EXPECT_EQ(Eval("Revenues", ectKeyFigures, t, 24), 103);  // year 2 reads row 3
    EXPECT_EQ(Eval("Depreciations", ectKeyFigures, t, 24), 13);
    EXPECT_EQ(Eval("TransferredResult", ectKeyFigures, t, 0), 0);  // an empty sum
    // Year 2 carries the results after tax of years 0 and 1 (rows 1 and 2), not the
    // opening row's.
    EXPECT_EQ(Eval("TransferredResult", ectKeyFigures, t, 12), 30 - 5);
    EXPECT_EQ(Eval("TransferredResult", ectKeyFigures, t, 24), (30 - 5) + (40 - 5));
    // The module-bound figures need the investment or budget module.
    Pid->SetBudgetModuleSelected(false);
    Pid->SetInvestModuleSelected(false);
    Pid->SetDesignModuleSelected(true);
    EXPECT_EQ(Eval("Depreciations", ectKeyFigures, t, 24), 0);
    EXPECT_EQ(Eval("Revenues", ectKeyFigures, t, 24), 103);
}

TEST_F(EcoFunctions, CalendarFunctions)
{
    Pid->SetCalcPeriodLengthMinutes(15);
    EXPECT_EQ(Eval("TimeStepsInMonth", ectEconomy, EncodeDate(2024, 2, 10)), 696);
    EXPECT_EQ(Eval("TimeStepsInMonth", ectEconomy, EncodeDate(2025, 2, 10)), 672);
    for (int32_t m = 0; m < 36; ++m)
        EXPECT_EQ(Eval("IfMonth(1)", ectEconomy, EncodeDate(2024, 1, 1), m), m % 12 == 0 ? 1 : 0) << m;
    EXPECT_EQ(Eval("IfMonth(1)", ectKeyFigures, EncodeDate(2024, 1, 1), 0), 0);
}

TEST_F(EcoFunctions, UnitEventsByKindOfEvaluation)
{
    Pid->SetCalcPeriodLengthMinutes(15);
    const TDateTime t = EncodeDate(2024, 3, 4) + 10.0 / 24;
    TTimeValue& starts = Units.Events[{0, TEcoUnitSeries::Starts}];
    starts.InsertTimeValue(EncodeDate(2024, 1, 1), 0);
    starts.InsertTimeValue(t, 1);
    starts.InsertTimeValue(t + 15.0 / 1440, 0);
    Units.Annuals[{0, TEcoUnitAnnual::Starts}] = 12;
    Units.Events[{0, TEcoUnitSeries::HoursOfOperation}].InsertTimeValue(EncodeDate(2024, 1, 1), 0.25);
    auto unit = [](uint32_t Id) { return [Id](TKXArtExpression& x) { x.SetProdUnitID(Id); }; };
    auto ndx = [](int32_t Ndx) { return [Ndx](TKXArtExpression& x) { x.SetNPCProdUnitNdx(Ndx); }; };
    struct EventCase {
        const char* Formula;
        TEcoCalcType Kind;
        std::function<void(TKXArtExpression&)> Setup;
        double Expected;
    };
    const EventCase cases[] = {
        // The step's start, booked once by the collation's minutes / 60.
        {"Turnons(7)", ectEconomy, nullptr, 4},
        {"Turnons(7)", ectKeyFigures, nullptr, 12},
        {"Turnons(7)", ectNone, nullptr, 0},
        {"Turnons(7)", ectSolverStartCosts, unit(kFnUnit), 1},
        {"Turnons(7)", ectSolverStartCosts, unit(kFnOtherUnit), 0},
        {"Turnons(7)", ectSolverStopCosts, unit(kFnUnit), 0},
        {"Turnoffs(7)", ectSolverStopCosts, unit(kFnUnit), 1},
        {"Turnons(9)", ectEconomy, nullptr, 0},  // no such unit
        {"LoadChange(7)", ectSolverLoadChange, unit(kFnUnit), 1},
        {"HoursOfOperation(7)", ectEconomy, nullptr, 0.25},
        {"HoursOfOperation(7)", ectSolverOperHoursCosts, ndx(0), 0.25},  // the step in hours
        {"HoursOfOperation(7)", ectSolverOperHoursCosts, ndx(1), 0},
        {"Output(103)", ectEconomy, nullptr, 0},  // a single argument
        {"Rejection(100;0)", ectSolverRejectionCosts, [](TKXArtExpression& x) { x.SetFuelID(100); }, 1},
        {"Rejection(100;0)", ectSolverRejectionCosts, [](TKXArtExpression& x) { x.SetFuelID(101); }, 0},
    };
    for (const EventCase& c : cases)
        EXPECT_EQ(Eval(c.Formula, c.Kind, t, 2, c.Setup), c.Expected) << c.Formula << " kind " << int(c.Kind);
    // The formula check of "Input" insists on conversion units; "Output" does not.
    EXPECT_ANY_THROW(Eval("Input(9;103)", ectTest, t));
    EXPECT_EQ(Eval("Input(7;103)", ectTest, t), 0);
    EXPECT_EQ(Eval("Output(9;103)", ectTest, t), 0);
}

// A net production cost prices the unit at its load point per unit of heat (cooling):
// the flows of the unit being priced, nothing of the other units named.
TEST_F(EcoFunctions, UnitFlowsAtTheLoadPointPerUnitOfMainProduct)
{
    TPowerCurve point;
    Units.Point = &point;
    // 4 MW heat, 3.6 MW electricity, 8.64 MW gas
    Units.PointFlows = {{{100, true}, 4}, {{103, true}, 3.6}, {{kFnGas, false}, 8.64}};
    const TDateTime t = EncodeDate(2024, 3, 4);
    auto at = [&](int32_t Ndx, TPersistent* P) {
        return [Ndx, P](TKXArtExpression& x) {
            x.SetNPCProdUnitNdx(Ndx);
            x.SetDataObj(P);
        };
    };
    struct PointCase {
        const char* Formula;
        TEcoCalcType Kind;
        int32_t Ndx;
        TPersistent* Point;
        double Expected;
    };
    const PointCase cases[] = {
        {"Input(7;20)", ectNPO, 0, &point, 2.16},
        {"Input(8;7;20)", ectNPO, 0, &point, 2.16},  // the priced unit among others
        {"Input(7;20)", ectNPO, 1, &point, 0},       // another unit is priced
        {"Output(7;103)", ectNPO, 0, &point, 0.9},
        {"Output(7;103)", ectNPO, 0, nullptr, 0},    // no load point
        {"Input(7;20)", ectNone, 0, &point, 0},      // the constant part
        {"Output(7;102)", ectNPOCool, 0, &point, 0}, // no cooling: per hour
        {"Input(7;20)", ectNPOCool, 0, &point, 8.64},
    };
    for (const PointCase& c : cases)
        EXPECT_NEAR(Eval(c.Formula, c.Kind, t, 0, at(c.Ndx, c.Point)), c.Expected, 1e-12)
            << c.Formula << " kind " << int(c.Kind);
    Units.Point = nullptr;
}

// A market's import and export in a net production cost price the flows of the priced
// unit where it trades with that market: its own market of the carrier, else the
// carrier's market at its site, else the first without a site, else the first one;
// another unit, another carrier or a tariff element not of the step adds nothing.
TEST_F(EcoFunctions, MarketExchangeAtTheLoadPointOfTheUnitsTradingThere)
{
    TPowerCurve point;
    Units.Point = &point;
    // 4 MW heat and 3.6 MW power out of 8.64 MW gas and 0.4 MW power (a pump).
    Units.PointFlows = {{{100, true}, 4}, {{103, true}, 3.6}, {{kFnGas, false}, 8.64}, {{103, false}, 0.4}};
    // 500: the spot market (power); 501 a fixed tariff (power) at site 2, 502 and 503 gas
    // markets at sites 1 and 2, 504 a gas market without a site.
    Markets.More = {{501, 103, 2}, {502, kFnGas, 1}, {503, kFnGas, 2}, {504, kFnGas, 0}};
    const TDateTime t = EncodeDate(2024, 3, 4);
    struct TCase {
        const char* Formula;
        uint32_t OwnMarket, Site;
        int32_t Ndx, Period;
        double Expected;
    };
    const TCase cases[] = {
        {"Export(500)", 500, 1, 0, 0, 0.9},        // the power sold on the unit's market, per MWh heat
        {"Import(500)", 500, 1, 0, 0, 0.1},        // the pump's power bought there
        {"Export(500)", 501, 2, 0, 0, 0},          // sold on its own tariff instead
        {"Export(501)", 501, 2, 0, 0, 0.9},
        // An element is stored counting on from the market's id: 502 is element 0.
        {"Export(501;502)", 501, 2, 0, 0, 0.9},    // the tariff element of the step
        {"Export(501;502)", 501, 2, 0, 1, 0},      // another element's steps
        {"Export(501)", 500, 1, 1, 0, 0},          // unit 1 priced: no market of its own, the first
        {"Import(502)", 500, 1, 0, 0, 2.16},       // gas from the market of its site
        {"Import(503)", 500, 1, 0, 0, 0},
        {"Import(503)", 500, 2, 0, 0, 2.16},
        {"Import(504)", 500, 3, 0, 0, 2.16},       // no gas market at its site: the one without
        {"Import(502)", 502, 2, 0, 0, 2.16},       // its own market, though of another site
        {"Export(502)", 500, 1, 0, 0, 0},          // it gives no gas
        {"Export(500)", 0, 0, 0, 0, 0.9},          // no market of its own, no site: the first
    };
    for (const TCase& c : cases) {
        Units.MarketOf = {{0, c.OwnMarket}};
        Units.SiteOf = {{0, c.Site}};
        const double v = Eval(c.Formula, ectNPO, t, 0, [&](TKXArtExpression& x) {
            x.SetNPCProdUnitNdx(c.Ndx);
            x.SetDataObj(&point);
            x.SetNPCElecPeriodNdx(c.Period);
        });
        EXPECT_NEAR(v, c.Expected, 1e-12) << c.Formula << " own " << c.OwnMarket << " site " << c.Site;
    }
    // The step's market chosen for the unit's purchase of power (the tariff, index 1)
    // prices its pump there and nowhere else; its sale keeps the fixed rule's market.
    {
        TEcoNPCMarketChoice choice;
        choice.Set(103, false, 1);
        Units.MarketOf = {{0, 500}};
        Units.SiteOf = {{0, 1}};
        for (const auto& [formula, expected] : {std::pair{"Import(501)", 0.1}, std::pair{"Import(500)", 0.0},
                                                std::pair{"Export(500)", 0.9}, std::pair{"Export(501)", 0.0},
                                                std::pair{"Import(502)", 2.16}}) {
            const double v = Eval(formula, ectNPO, t, 0, [&](TKXArtExpression& x) {
                x.SetNPCProdUnitNdx(0);
                x.SetDataObj(&point);
                x.SetNPCElecPeriodNdx(0);
            });
            EXPECT_NEAR(v, expected, 1e-12) << formula << " with the step's market chosen";
        }
    }
    Units.Point = nullptr;
    Markets.More.clear();
}

// Units whose series and load-point elements count how often they are looked up, and
// carriers with factors of their own (0: a failed conversion).
class CountingEcoUnits : public FakeEcoUnits {
public:
    std::map<std::tuple<int32_t, uint32_t, int32_t, bool>, TTimeValue> Series;  // (unit, fuel, year, output)
    std::map<std::pair<uint32_t, bool>, std::pair<const TPowerCurveElement*, double>> Elements;
    mutable int32_t SeriesLookups = 0, ElementLookups = 0;
    const TTimeValue* PowerSeries(int32_t Ndx, uint32_t Fuel, int32_t Year, bool Output) const override
    {
        ++SeriesLookups;
        const auto it = Series.find({Ndx, Fuel, Year, Output});
        return it == Series.end() ? nullptr : &it->second;
    }
    bool HasPointFlowElements() const override { return true; }
    bool PointFlowElement(const TPersistent* P, uint32_t Fuel, bool Output, const TPowerCurveElement*& Element,
                          double& Factor) const override
    {
        ++ElementLookups;
        if (!P || P != Point) return false;
        const auto it = Elements.find({Fuel, Output});
        Element = it == Elements.end() ? nullptr : it->second.first;
        Factor = it == Elements.end() ? 0.0 : it->second.second;
        return true;
    }
    bool PointFlow(const TPersistent* P, uint32_t Fuel, bool Output, double& Value) const override
    {
        const TPowerCurveElement* e = nullptr;
        double f = 0;
        if (!PointFlowElement(P, Fuel, Output, e, f)) return false;
        Value = e ? e->Value() * f : 0.0;
        return true;
    }
};

class FactorEcoFuels : public FakeEcoFuels {
public:
    std::map<uint32_t, double> Factors;
    mutable int32_t FactorLookups = 0;
    double FacPowerToEnergy(uint32_t Fuel) const override
    {
        ++FactorLookups;
        const auto it = Factors.find(Fuel);
        return it == Factors.end() ? 1.0 : it->second;
    }
};

class EcoBoundUnitFlows : public EconomyFixture {
protected:
    void SetUp() override
    {
        EconomyFixture::SetUp();
        Fuels.Ids = {100, 101, 102, 103, kFnGas, kFnLostGas};
        Fuels.Factors = {{100, 1.0 / 3.0}, {103, 0.1}, {kFnGas, 1.0 / 7.0}, {kFnLostGas, 0}};
        Units.Ids = {kFnUnit, kFnOtherUnit};
        InstallEcoFakes(&Fuels, &Units, nullptr);
    }
    static constexpr uint32_t kFnLostGas = 21;
    FactorEcoFuels Fuels;
    CountingEcoUnits Units;
};

// Within a step look-up scope "Output" and "Input" keep what their arguments name (the
// units' series of the year, the priced unit's load-point elements, the carriers'
// factors) from the first call and read only the values: every figure is the unbound
// path's to the bit, whatever changes from step to step within the scope.
TEST_F(EcoBoundUnitFlows, FiguresWithinAScopeAreTheUnboundOnesToTheBit)
{
    TPowerCurve point;
    TPowerCurveElement heat, power, gas, lost;
    Units.Point = &point;
    Units.Elements = {{{100, true}, {&heat, 0.7}},
                      {{103, true}, {&power, 1.3}},
                      {{kFnGas, false}, {&gas, 0.9}},
                      {{kFnLostGas, false}, {&lost, 0.9}}};
    const TDateTime t0 = EncodeDate(2024, 1, 1);
    for (int32_t y = 0; y < 2; ++y)
        for (const auto& [u, fuel, out] : {std::tuple{0, uint32_t(103), true}, std::tuple{0, uint32_t(kFnGas), false},
                                             std::tuple{1, uint32_t(kFnGas), false}}) {
            TTimeValue& s = Units.Series[{u, fuel, y, out}];
            for (int32_t k = 0; k < 24; ++k) s.InsertTimeValue(t0 + k / 24.0, 0.1 * (k + 1) + y + u / 3.0);
        }
    struct FlowCase {
        const char* Formula;
        TEcoCalcType Kind;
    };
    const FlowCase cases[] = {
        {"Output(7;103)", ectEconomy}, {"Input(7;8;20)", ectEconomy},  {"Input(8;9;7;20)", ectEconomy},
        {"Output(7;103)", ectNPO},     {"Input(8;7;7;20)", ectNPO},    {"Input(7;20)", ectNPOCool},
        {"Input(7;21)", ectNPO},       {"Input(7;21)", ectEconomy},    {"Output(7;102)", ectNPO},
        {"Output(9;103)", ectEconomy}, {"Input(7;4711)", ectNPO},
    };
    // One evaluation of the formula at step k: the values change at every step, the
    // priced unit, the load point and the year now and then.
    auto run = [&](TKXArtExpression& x, const FlowCase& c, int32_t k) {
        heat.SetValue(4 + 0.37 * k);
        power.SetValue(3.6 - 0.11 * k);
        gas.SetValue(8.64 + 0.05 * k);
        lost.SetValue(1 + k);
        x.SetecoCalcType(c.Kind);
        x.SetYndx(k / 16);
        x.SetNPCProdUnitNdx(k % 5 == 4 ? 1 : 0);
        x.SetDataObj(k % 7 == 6 ? nullptr : &point);
        return x.ComputeN(t0 + (k % 24) / 24.0);
    };
    for (const FlowCase& c : cases) {
        TKXArtExpression unbound, bound;
        for (TKXArtExpression* x : {&unbound, &bound}) {
            Eco().CreateVariableListPayment(*x);
            x->SetecoCalcType(c.Kind);
            x->ComputeStrN(t0, QString::fromLatin1(c.Formula));
        }
        std::vector<double> expected;
        for (int32_t k = 0; k < 32; ++k) expected.push_back(run(unbound, c, k));
        TEcoStepLookupScope scope;
        for (int32_t k = 0; k < 32; ++k) {
            const double v = run(bound, c, k);
            EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(expected[size_t(k)]))
                << c.Formula << " kind " << int(c.Kind) << " step " << k << ": " << v << " against "
                << expected[size_t(k)];
        }
    }
    // The heat per unit of heat, to the hand's arithmetic: (4 x 0.7 x 1/3) / (4 x 0.7 x 1/3).
    TKXArtExpression x;
    Eco().CreateVariableListPayment(x);
    x.SetecoCalcType(ectNPO);
    x.SetDataObj(&point);
    heat.SetValue(4);
    power.SetValue(3.6);
    TEcoStepLookupScope scope;
    EXPECT_EQ(x.ComputeStrN(t0, QStringLiteral("Output(7;100)")), 1);
    EXPECT_NEAR(x.ComputeStrN(t0, QStringLiteral("Output(7;103)")), 1.3 * 0.1 / (0.7 / 3.0) * 3.6 / 4, 1e-12);
}

// Code on plain numbers calls "Output" and "Input" on numbers directly; they give the
// general body's figures (the stored code step by step) to the bit, unbound outside a
// scope and bound within one: several functions in one formula, NaN and infinite
// values, a text argument (the general way) and the formula changed between runs.
TEST_F(EcoBoundUnitFlows, BodiesOnNumbersGiveTheGeneralBodysFigures)
{
    TPowerCurve point;
    TPowerCurveElement heat, power, gas;
    Units.Point = &point;
    Units.Elements = {{{100, true}, {&heat, 0.7}}, {{103, true}, {&power, 1.3}}, {{kFnGas, false}, {&gas, 0.9}}};
    const TDateTime t0 = EncodeDate(2024, 1, 1);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (int32_t y = 0; y < 2; ++y)
        for (const auto& [u, fuel, out] : {std::tuple{0, uint32_t(103), true}, std::tuple{0, uint32_t(kFnGas), false},
                                             std::tuple{1, uint32_t(kFnGas), false}}) {
            TTimeValue& s = Units.Series[{u, fuel, y, out}];
            for (int32_t k = 0; k < 24; ++k)
                s.InsertTimeValue(t0 + k / 24.0, k == 5 ? nan : k == 9 && u == 1 ? inf : 0.1 * (k + 1) + y + u / 3.0);
        }
    const std::pair<const char*, const char*> formulas[] = {
        {"Output(7;103)*2-Input(8;7;7;20)+Output(9;103)", "Input(7;20)/Output(7;100)+Input(7;8;20)"},
        {"IF(Output(7;103)>1;Input(7;20);-Output(7;100))", "Output(\"7\";103)+Input(7;20)"},
    };
    auto run = [&](TKXArtExpression& x, TEcoCalcType Kind, int32_t k) {
        heat.SetValue(k == 3 ? nan : 4 + 0.37 * k);
        power.SetValue(k == 11 ? inf : 3.6 - 0.11 * k);
        gas.SetValue(8.64 + 0.05 * k);
        x.SetecoCalcType(Kind);
        x.SetYndx(k / 16);
        x.SetNPCProdUnitNdx(k % 5 == 4 ? 1 : 0);
        x.SetDataObj(k % 7 == 6 ? nullptr : &point);
        return x.ComputeN(t0 + (k % 24) / 24.0);
    };
    for (const TEcoCalcType kind : {ectEconomy, ectNPO, ectNPOCool})
        for (const auto& [first, second] : formulas) {
            // The general body, the body on numbers unbound, the body on numbers bound.
            TKXArtExpression general, unbound, bound;
            general.Step = true;
            std::vector<double> figures[3];
            for (int32_t e = 0; e < 3; ++e) {
                TKXArtExpression& x = e == 0 ? general : e == 1 ? unbound : bound;
                Eco().CreateVariableListPayment(x);
                std::optional<TEcoStepLookupScope> scope;
                if (e == 2) scope.emplace();
                for (int32_t k = 0; k < 32; ++k) {
                    if (k % 16 == 0) x.Compile(QString::fromLatin1(k == 0 ? first : second));
                    figures[e].push_back(run(x, kind, k));
                }
            }
            for (int32_t e = 1; e < 3; ++e)
                for (int32_t k = 0; k < 32; ++k)
                    EXPECT_EQ(std::bit_cast<uint64_t>(figures[e][size_t(k)]), std::bit_cast<uint64_t>(figures[0][size_t(k)]))
                        << (k < 16 ? first : second) << " kind " << int(kind) << (e == 1 ? " unbound" : " bound")
                        << " step " << k << ": " << figures[e][size_t(k)] << " against " << figures[0][size_t(k)];
        }
}

// What a scope keeps is looked up once per call and scope; a failed conversion is found
// (and so reported) anew at every call, and a new scope looks everything up afresh.
TEST_F(EcoBoundUnitFlows, LookUpsOncePerScopeButFailedConversionsEveryTime)
{
    TPowerCurve point;
    TPowerCurveElement gas, lost, other;
    Units.Point = &point;
    Units.Elements = {{{kFnGas, false}, {&gas, 1}}, {{kFnLostGas, false}, {&lost, 1}}};
    const TDateTime t0 = EncodeDate(2024, 1, 1);
    Units.Series[{0, kFnGas, 0, false}].InsertTimeValue(t0, 2);
    gas.SetValue(7);
    auto evaluate = [&](const char* Formula, TEcoCalcType Kind, int32_t Times) {
        TKXArtExpression x;
        Eco().CreateVariableListPayment(x);
        x.SetecoCalcType(Kind);
        x.SetDataObj(&point);
        x.ComputeStrN(t0, QString::fromLatin1(Formula));
        Units.SeriesLookups = Units.ElementLookups = Fuels.FactorLookups = 0;
        for (int32_t k = 0; k < Times; ++k) x.ComputeN(t0);
    };
    {
        TEcoStepLookupScope scope;
        evaluate("Input(7;20)", ectEconomy, 10);
        EXPECT_EQ(Units.SeriesLookups, 0);  // found by the compiling evaluation
        EXPECT_EQ(Fuels.FactorLookups, 0);
        evaluate("Input(7;20)", ectNPO, 10);
        EXPECT_EQ(Units.ElementLookups, 0);
        evaluate("Input(7;21)", ectNPO, 10);  // a carrier without factor
        EXPECT_EQ(Units.ElementLookups, 10 * 3);  // the gas, the heat and the process heat
        EXPECT_EQ(Fuels.FactorLookups, 10 * 3);
        evaluate("Input(8;20)", ectEconomy, 10);  // no series: asked anew
        EXPECT_EQ(Units.SeriesLookups, 10);
    }
    {
        TEcoStepLookupScope scope;
        Units.Elements[{kFnGas, false}] = {&other, 1};
        other.SetValue(5);
        TKXArtExpression x;
        Eco().CreateVariableListPayment(x);
        x.SetecoCalcType(ectNPO);
        x.SetDataObj(&point);
        EXPECT_DOUBLE_EQ(x.ComputeStrN(t0, QStringLiteral("Input(7;20)")), 5.0 / 7.0);  // per hour, no heat
    }
}

TEST_F(EcoFunctions, ExportPeakPaysAtExactlyOneStep)
{
    Pid->SetCalcPeriodLengthMinutes(15);
    const TDateTime day = EncodeDate(2024, 6, 3);
    const TDateTime step = 15.0 / 1440;
    Markets.ExportSeries.InsertTimeValue(day, 1);
    Markets.AnnualExportPeak = TTimeValueRec{day + 37 * step, 30};
    Markets.MonthlyExportPeak = TTimeValueRec{day + 5 * step, 20};
    int32_t annualHits = 0, monthlyHits = 0;
    for (int32_t k = 0; k < 96; ++k) {
        const double a = Eval("ExportPeak(500;Annual)", ectEconomy, day + k * step, 5);
        const double m = Eval("ExportPeak(500;Monthly)", ectEconomy, day + k * step, 5);
        if (a != 0) {
            ++annualHits;
            EXPECT_EQ(k, 37);
            EXPECT_EQ(a, 30 * 4);
        }
        if (m != 0) {
            ++monthlyHits;
            EXPECT_EQ(k, 5);
            EXPECT_EQ(m, 20 * 4);
        }
    }
    EXPECT_EQ(annualHits, 1);
    EXPECT_EQ(monthlyHits, 1);
    EXPECT_EQ(Eval("ExportPeak(500;PlanningPeriod)", ectEconomy, day + 37 * step, 5), 0);
    EXPECT_EQ(Eval("ExportPeak(501;Annual)", ectEconomy, day + 37 * step, 5), 0);  // no such market
    EXPECT_ANY_THROW(Eval("ExportPeak(0;Annual)", ectEconomy, day, 5));
    auto market = [](TKXArtExpression& x) { x.SetElecMarketID(kFnMarket); };
    EXPECT_EQ(Eval("ExportPeak(500;Annual)", ectPeakExported, day, 5, market), 1);
    EXPECT_EQ(Eval("ImportPeak(500;Annual)", ectPeakExported, day, 5, market), 0);
    EXPECT_EQ(Eval("ImportPeak(500;Annual)", ectPeakImported, day, 5, market), 1);
}

TEST_F(EcoFunctions, OutputCapPaysTheMonthsPeakAtItsStepAndForgetsOldRuns)
{
    TTimeValue& cap = Units.OutputCapacity[0];
    const TDateTime hour = 1.0 / 24;
    const TDateTime peak = EncodeDate(2024, 1, 10) + 5 * hour;
    cap.InsertTimeValue(EncodeDate(2024, 1, 1), 1);
    cap.InsertTimeValue(peak, 9);
    cap.InsertTimeValue(peak + hour, 1);
    cap.InsertTimeValue(EncodeDate(2024, 2, 1), 1);
    TEconomyDataCalc& eco = Eco();
    TKXArtExpression x;
    eco.CreateVariableListPayment(x);
    x.SetecoCalcType(ectEconomy);
    x.SetMndx(0);
    x.Compile(QStringLiteral("OutputCap(7;103)"));
    EXPECT_EQ(x.ComputeN(peak), 9);
    EXPECT_EQ(x.ComputeN(peak - hour), 0);
    EXPECT_EQ(x.ComputeN(peak + hour), 0);
    EXPECT_TRUE(x.NeedDoubleCalculation());
    // The next calculation rebuilds the series with other values (same points, same
    // memory): its peak counts, not the one remembered from before.
    cap.InsertTimeValue(peak, 12);
    eco.InitializeResultArrays(EcoMonthsInCalculation());
    EXPECT_EQ(x.ComputeN(peak), 12);
}

TEST_F(EcoFunctions, EnvironmentMethodEfficienciesAndPrimaryEnergySaving)
{
    EconomyServices().DemandFromUID = [](uint32_t d, QString& name, uint32_t& fuel) {
        if (d != kFnDistrict) return false;
        name = QStringLiteral("District");
        fuel = 100;
        return true;
    };
    TEnvirMethodsData& m = AddMethod("PES method");
    m.SetRefCHPth(90);
    m.SetRefCHPel(50);
    m.SetHeatAndCoolDemandIDs({kFnDistrict});
    TECUEnvironUnitColl covered;
    TECUEnvironUnit& chp = covered.Add();
    chp.ECUUID = kFnUnit;
    SetIdList(chp.FuelInputArr, {kFnGas});
    SetIdList(chp.ElecOutputArr, {103});
    m.SetECUEnvironIDs(covered);
    // 45 of heat and 35 of electricity from 99.9 of gas (+ 0.1 in the denominator).
    Units.MonthlyFuel[{0, 100, true}] = 45;
    Units.MonthlyFuel[{0, 103, true}] = 35;
    Units.MonthlyFuel[{0, kFnGas, false}] = 99.9;

    TEconomyDataCalc& eco = Eco();
    auto eval = [&](const char* Formula, TEcoCalcType Kind) {
        TKXArtExpression x;
        eco.SetUPEnvironmentMethodfunctions(x, &m);
        x.SetDataObj(&m);
        x.SetecoCalcType(Kind);
        return x.ComputeStrN(EncodeDate(2024, 1, 1), QString::fromLatin1(Formula));
    };
    EXPECT_NEAR(eval("Etath(7)", ectEnvirMethodsMonthly), 0.45, 1e-12);
    EXPECT_NEAR(eval("Etael(7)", ectEnvirMethodsMonthly), 0.35, 1e-12);
    EXPECT_NEAR(eval("Etathref", ectEnvirMethodsMonthly), 0.9, 1e-12);
    EXPECT_NEAR(eval("PES(7)", ectEnvirMethodsMonthly), 1 - 1 / (0.5 + 0.7), 1e-12);
    EXPECT_NEAR(eval("PES(7)", ectEnvirMethodsMonthly), 0.1667, 1e-4);
    // Other kinds have no efficiency; no share means no saving (not a division by 0).
    EXPECT_EQ(eval("Etath(7)", ectEconomy), 0);
    EXPECT_EQ(eval("PES(7)", ectEconomy), 0);
    EXPECT_EQ(eval("PES(9)", ectEnvirMethodsMonthly), 0);
}

}  // namespace kx::test
