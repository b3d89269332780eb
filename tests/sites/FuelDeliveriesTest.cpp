// The deliveries of a carrier: monthly amounts, the user's series and a formula turned
// into the power series of the calculation, and the energy delivered over an interval.
#include "tests/sites/SitesFixture.h"

namespace kx::test {
namespace {

class FuelDeliveries : public SitesProject {
protected:
    // A restricted carrier measured in MWh (thermal value 1 in the report unit).
    TFuels& RestrictedFuel(TSitesAlt& A, TFuelInputType Type)
    {
        TFuels& f = AddFuel(A, "Biogas");
        f.SetAdvanced(true);
        f.SetFuelInputType(Type);
        return f;
    }
};

TEST_F(FuelDeliveries, MonthlyAmountsOutsideTheYearAreIgnored)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = AddFuel(a, "Coal");
    f.SetMonthlyFuelAmount(3, 50);
    f.SetMonthlyFuelAmount(13, 70);
    f.SetMonthlyFuelAmount(0, 70);
    EXPECT_EQ(f.GetMonthlyFuelAmount(3), 50);
    EXPECT_EQ(f.GetMonthlyFuelAmount(0), 0);
    EXPECT_EQ(f.GetMonthlyFuelAmount(13), 0);
    EXPECT_EQ(f.FuelAmount().Count(), 12);
}

TEST_F(FuelDeliveries, MonthlyLevelsAsPowerPerCalendarMonth)
{
    // The planning period starts in the middle of January: the first month still
    // divides by all its days.
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 1));
    TFuels& f = RestrictedFuel(a, fitMonthly);
    f.SetMonthlyFuelAmount(1, 744);   // 31 days x 24 h: level 1
    f.SetMonthlyFuelAmount(2, 696);   // 29 days (2024) x 24 h: level 1, no new point
    f.SetMonthlyFuelAmount(3, 1488);  // level 2
    f.UpdateInternal(0, 0);
    EXPECT_EQ(f.CalcDeliveries().Count(), 0);  // 0, 0 prepares nothing

    f.UpdateInternal(EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 1));
    const TTimeValue& d = f.CalcDeliveries();
    ASSERT_EQ(d.Count(), 3);
    EXPECT_EQ(d.At(0).Time, EncodeDate(2024, 1, 15));
    EXPECT_DOUBLE_EQ(d.At(0).Value, 1);
    EXPECT_EQ(d.At(1).Time, EncodeDate(2024, 3, 1));
    EXPECT_DOUBLE_EQ(d.At(1).Value, 2);
    EXPECT_EQ(d.At(2).Time, EncodeDate(2024, 4, 1));
    EXPECT_DOUBLE_EQ(d.At(2).Value, 0);
    // 17 January days at 1, 29 February days at 1, 31 March days at 2, in MWh.
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 1)), (17 + 29 + 62) * 24.0);

    // A later calculation window keeps the series of the first.
    f.SetMonthlyFuelAmount(3, 0);
    f.UpdateInternal(EncodeDate(2024, 2, 1), EncodeDate(2024, 3, 1));
    EXPECT_EQ(f.CalcDeliveries().Count(), 3);
}

TEST_F(FuelDeliveries, DeliveredEnergyOverIntervals)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = RestrictedFuel(a, fitTimeSeries);
    TTimeValue constant;
    constant.InsertTimeValue(EncodeDate(2024, 1, 1), 2);
    f.Set_Deliveries(constant);
    f.UpdateInternal(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2)), 48);
    f.SetAdvanced(false);
    EXPECT_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2)), 0);
    f.SetAdvanced(true);
    f.SetCalcDeliveries(constant);  // one point: its level over the whole interval
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2)), 48);

    // Steps of 1, 3 and 5 from 1, 2 and 3 January; intervals around, inside and past them.
    TTimeValue steps;
    const TDateTime d1 = EncodeDate(2024, 1, 1), d2 = d1 + 1, d3 = d1 + 2;
    steps.InsertTimeValue(d1, 1);
    steps.InsertTimeValue(d2, 3);
    steps.InsertTimeValue(d3, 5);
    f.SetCalcDeliveries(steps);
    struct TIntervalCase {
        TDateTime From, To;
        double Hours;  // value x days
    };
    const TIntervalCase cases[] = {
        {d1 - 2, d1 - 1, 0},          // before the first point
        {d1 - 1, d1 + 0.5, 0.5},      // the part before the first point counts 0
        {d1 + 0.25, d1 + 0.75, 0.5},  // inside one step
        {d1 + 0.5, d2 + 0.5, 0.5 * 1 + 0.5 * 3},
        {d1, d3 + 1, 1 + 3 + 5},  // past the last point its value holds
        {d3 + 1, d3 + 2, 5},
    };
    for (const TIntervalCase& c : cases)
        EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(c.From, c.To), c.Hours * 24) << c.From << " " << c.To;
}

TEST_F(FuelDeliveries, SeriesOffTheCalculationStepAreFlagged)
{
    TSitesAlt a = AddAlternative();
    TFuels& f = RestrictedFuel(a, fitTimeSeries);
    TTimeValue hourly;
    hourly.InsertTimeValue(EncodeDate(2024, 1, 1), 4);
    hourly.InsertTimeValue(EncodeDateTime(2024, 1, 1, 3, 0, 0, 0), 6);
    hourly.InsertTimeValue(EncodeDateTime(2024, 1, 1, 5, 0, 0, 0), 4);
    f.Set_Deliveries(hourly);
    f.UpdateInternal(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_FALSE(f.HasAsyncValues);
    // Hours as differences of day numbers: exact to about 1e-11.
    EXPECT_NEAR(f.FuelDeliveryMWh(EncodeDate(2024, 1, 1), EncodeDateTime(2024, 1, 1, 6, 0, 0, 0)),
                3 * 4 + 2 * 6 + 1 * 4, 1e-9);

    hourly.InsertTimeValue(EncodeDateTime(2024, 1, 1, 4, 30, 0, 0), 1);
    f.Set_Deliveries(hourly);
    f.UpdateInternal(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_TRUE(f.HasAsyncValues);
    // The flag tells of the last preparation: monthly amounts have no such points.
    f.SetFuelInputType(fitMonthly);
    f.UpdateInternal(EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1));
    EXPECT_FALSE(f.HasAsyncValues);
}

TEST_F(FuelDeliveries, FormulaDeliveries)
{
    TSitesAlt a = AddAlternative(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2));
    TFuels& f = RestrictedFuel(a, fitTimesSeriesFunc);
    f.UpdateInternal(EncodeDate(2024, 1, 1), 0);
    EXPECT_EQ(f.CalcDeliveries().Count(), 0);  // no formula, no series

    // A constant gives its value at the start and the end.
    f.SetFuncFormular("3");
    f.UpdateInternal(EncodeDate(2024, 1, 1), 0);
    ASSERT_EQ(f.CalcDeliveries().Count(), 2);
    EXPECT_EQ(f.CalcDeliveries().At(1).Time, EncodeDate(2024, 1, 2));
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 72);

    // A formula of time: one point per change on the hourly grid, the last grid point kept.
    f.SetFuncFormular("If(Hour(_)<12;1;2)");
    f.UpdateInternal(EncodeDate(2024, 1, 1), 0);
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 12 * 1 + 12 * 2);

    // The external conditions' generation takes over once installed.
    SitesServices().GenerateFunctionTSNew = [](const QString& Formula, TTimeValue& Target, TDateTime Begin,
                                               TDateTime End, bool DemandUpdate) {
        EXPECT_FALSE(DemandUpdate);
        EXPECT_EQ(Formula, "If(Hour(_)<12;1;2)");
        Target.Clear();
        Target.InsertTimeValue(Begin, 10);
        Target.InsertTimeValue(End, 10);
    };
    f.UpdateInternal(0, EncodeDate(2024, 1, 2));
    EXPECT_DOUBLE_EQ(f.FuelDeliveryMWh(EncodeDate(2024, 1, 1), EncodeDate(2024, 1, 2)), 240);
}

}  // namespace
}  // namespace kx::test
