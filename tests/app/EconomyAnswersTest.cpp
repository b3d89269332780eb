// What the started program's units, series and markets answer the economy: the names,
// outputs and first load point of the units that an environment method covers, the
// planning period, the month before it for "MonthMeanOffset", and the payment formulas
// with which the external conditions find the series that change the dispatch order.
#include "document/KVSubData.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyServices.h"
#include "economy/EnvironmentMethods.h"
#include "formula/KXArtExpression.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedPlant.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"

namespace kx {
namespace {

class EconomyAnswers : public test::TStartedPlantTest {
protected:
    EconomyAnswers() : TStartedPlantTest(QStringLiteral("ecoanswers")) {}

    static TKVBaseData& Item(TKVMain& Alt, int32_t BaseId, const QString& Name)
    {
        TKVSubData& root = test::Node(Alt, BaseId);
        for (int32_t i = 0; i < root.SubData().Count(); ++i)
            if (TKVBaseData* d = root.SubData().Items(i).BaseData(); d && d->GetDataName() == Name) return *d;
        throw std::runtime_error("no such item");
    }
    static TEnergyPlant& Unit(TKVMain& Alt, const QString& Name)
    {
        return dynamic_cast<TEnergyPlant&>(Item(Alt, ridEnergyPlantCalc, Name));
    }
    static TExtCondWeather& Series(const QString& Symbol)
    {
        TExtCondCalc& ext = *GetExtCondCalc();
        for (int32_t i = 0; i < ext.GetWeatherCount(); ++i)
            if (ext.GetWeather(i)->Symbol() == Symbol) return *ext.GetWeather(i);
        throw std::runtime_error("no such series");
    }
};

// A CO2 method over the boiler and the CHP unit for the town's heat, with reference
// efficiencies of 90 % (heat) and 50 % (power).
TEST_F(EconomyAnswers, AnEnvironmentMethodReadsTheUnitsItCovers)
{
    TKVMain& alt = StartWithPlant();
    const uint32_t boiler = Unit(alt, test::dh::Boiler).UniqueID(), chp = Unit(alt, test::dh::Chp).UniqueID();
    const uint32_t gas = Item(alt, ridFuelDataCalc, test::dh::Gas).UniqueID();
    const uint32_t town = Item(alt, ridDemandCalc, QStringLiteral("Town")).UniqueID();
    TEnvirMethodsData method;
    TECUEnvironUnitColl covered;
    for (const uint32_t u : {boiler, chp}) {
        TECUEnvironUnit& e = covered.Add();
        e.ECUUID = u;
        e.FuelInputArr.SetItem(0, int32_t(gas));
        if (u == chp) e.ElecOutputArr.SetItem(0, int32_t(kElectricityFuelID));
    }
    method.SetECUEnvironIDs(covered);
    method.SetHeatAndCoolDemandIDs({town});
    method.SetRefCHPth(90);
    method.SetRefCHPel(50);

    // The CHP unit gives the town's carrier besides its power; the boiler gives no power.
    EXPECT_EQ(method.FuelOutputIDs(chp), std::vector<uint32_t>{kHeatFuelID});
    EXPECT_EQ(method.CHPList(), std::vector<uint32_t>{chp});
    EXPECT_EQ(method.BoilerList(), std::vector<uint32_t>{boiler});
    const QString carnot = BuildEnvirMethodFormula(enmCO2Carnot, method);
    for (const char* term : {"Input(Boiler;Gas)*CO2factorImport(Gas)", "Output(CHP;Heat)", "Output(CHP;Electricity)",
                             "/(Demand(Town))"})
        EXPECT_TRUE(carnot.contains(QLatin1String(term))) << term << " in " << carnot.toStdString();
    EXPECT_TRUE(BuildEnvirMethodFormula(enmCO2reference, method).contains(QLatin1String("(1-PES(CHP))")));

    // The primary energy saving from the first load point, its fuel in the point's fuel
    // column: 4 MW heat and 3.6 MW power of 7.6 / 0.88 MW gas, by hand
    // 1 - 1 / (4 / gas / 0.9 + 3.6 / gas / 0.5).
    TPowerCurve& point = Unit(alt, test::dh::Chp).State0()->PowerCurve().Items(0);
    EXPECT_EQ(method.CalcPESFactorNoFormula(chp), 0);  // no fuel in the column: nothing to compare
    point.SetColumnValue(pvFuel, float(test::dh::ChpGas));
    EXPECT_NEAR(method.CalcPESFactorNoFormula(chp), 0.25832755031228316, 1e-6);
    // The same point in kW: the same saving.
    for (const TPowerValue pv : {pvHeatProd, pvElProd}) {
        point.SetColumnValue(pv, point.ColumnValue(pv) * 1000);
        point.SetColumnUnit(pv, QStringLiteral("kW"));
    }
    point.SetColumnUnit(pvFuel, QStringLiteral("MW"));
    EXPECT_NEAR(method.CalcPESFactorNoFormula(chp), 0.25832755031228316, 1e-6);
    Unit(alt, test::dh::Chp).State0()->SetEnableFormulars(true);
    EXPECT_EQ(method.CalcPESFactorNoFormula(chp), 0);
}

// The outdoor series also holds the December before the planning year: -10 C in its
// first 15 days and 0 C in the last 16.
TEST_F(EconomyAnswers, PaymentsSeeThePlanningPeriodAndTheMonthBeforeIt)
{
    TKVMain& alt = StartWithPlant();
    TExtCondCalc& ext = *GetExtCondCalc();
    const TDateTime start = ext.CalcStartTime();
    EXPECT_EQ(EcoCalcStartTime(), start);
    EXPECT_EQ(EcoCalcEndTime(), ext.CalcEndTime());
    EXPECT_EQ(EcoYearsInCalculation(), 1);
    ext.GetData()->SetCalcEnd(IncMonth(start, 24));
    EXPECT_EQ(EcoYearsInCalculation(), 2);
    ext.GetData()->SetCalcEnd(IncMonth(start, 12));

    TExtCondWeather& outdoor = Series(test::plant::Outdoor);
    const TDateTime december = IncMonth(start, -1);
    for (int h = 0; h < 31 * 24; ++h) outdoor.WeatherData().InsertTimeValue(december + h / 24.0, h < 15 * 24 ? -10.0 : 0.0);
    alt.FFullUpdateTimeseriesFlag = true;
    ext.TimeSeriesFullUpdate();

    TKXArtExpression x;
    GetEconomyDataCalc()->CreateVariableListPayment(x);
    x.SetecoCalcType(ectEconomy);
    x.SetMndx(0);
    x.SetEvalTime(start);
    // By hand: (15 x -10 + 16 x 0) / 31.
    EXPECT_NEAR(x.ComputeStrN(start, QStringLiteral("MonthMeanOffset(") + outdoor.GetDataName() + QStringLiteral(";-1)")),
                -150.0 / 31, 1e-9);
}

// A payment priced by the outdoor temperature makes the boiler's cost, and so its place
// in the dispatch order, depend on that series; the spot price is a market's and never
// counts.
TEST_F(EconomyAnswers, APaymentPricedByASeriesMakesItChangeTheDispatchOrder)
{
    for (const bool taxed : {false, true}) {
        SCOPED_TRACE(taxed ? "with the outdoor payment" : "without it");
        TKVMain& alt = StartWithPlant();
        if (taxed)
            test::AddPayment(alt, QStringLiteral("Operation expenditures"), QStringLiteral("Cold tax"),
                             QStringLiteral("Output(Boiler;Heat)"), 1, test::plant::Outdoor + QStringLiteral("(_)"));
        // The series collated for the planning period, as after loading or calculating.
        alt.FFullUpdateTimeseriesFlag = true;
        GetExtCondCalc()->TimeSeriesFullUpdate();
        GetExtCondCalc()->HasOperationStrategyImpact(0);
        EXPECT_EQ(Series(test::plant::Outdoor).HasOperImpact, taxed);
        EXPECT_FALSE(Series(test::plant::Spot).HasOperImpact);
        EXPECT_EQ(GetExtCondCalc()->HasOperationStrategyImpactCount(), taxed ? 1 : 0);
        EXPECT_EQ(Unit(alt, test::dh::Boiler).OperStategyAffectedByTS, taxed);
        EXPECT_FALSE(Unit(alt, test::dh::Chp).OperStategyAffectedByTS);
        test::StopProgram(FForm, FStartup);
    }
}

}  // namespace
}  // namespace kx
