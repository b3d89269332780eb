// The unit's view of its power-curve formulas as a whole: the maximum scan with its
// fault lines, the editor's formula check, the fuel dictionaries, and the wind-farm
// scaling with its capped search.
#include <cmath>

#include "sites/SitesServices.h"
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondWeather.h"
#include "units/WindFarmModifier.h"

namespace kx::test {
namespace {

class PowerCurveScan : public UnitProject {
protected:
    // A unit whose gas input (and, when given, output) is the formula; compiled.
    TEnergyPlant& FormulaUnit(const QString& In, const QString& Out = QString())
    {
        TEnergyPlant& u = AddUnit("Scan");
        TenergyType& e = AddEntry(u.State0()->PowerCurve().Items(0), "Gas", 1, Out.isEmpty() ? 0 : 1);
        e.Input().SetUseEX(true);
        e.Input().SetValueEx(In);
        if (!Out.isEmpty()) {
            e.Output().SetUseEX(true);
            e.Output().SetValueEx(Out);
        }
        u.State0()->SetEnableFormulars(true);
        QString msg;
        UpdatePowerUnitsInPowercurves(u, msg, true);
        return u;
    }
    static TenergyType& Gas(TEnergyPlant& U) { return U.State0()->PowerCurve().Items(0).energyTypes().Items(0); }
};

TEST_F(PowerCurveScan, MaximaAndTheFirstFaultOfAScan)
{
    const TDateTime dt = EncodeDate(2024, 2, 1);
    AddWeather("Outdoor", "TOUT", 3);
    // The largest value and its first time; a month of hours when no end is given.
    TEnergyPlant& u = FormulaUnit("TOUT(_)*2", "_");
    EXPECT_TRUE(u.PowerCurveMaxValuesEX(dt, 0));
    EXPECT_EQ(Gas(u).MaxConsRec.Value, 6);
    EXPECT_EQ(Gas(u).MaxConsRec.Time, dt);  // equal values keep the first time
    EXPECT_NEAR(Gas(u).MaxProdRec.Value, EncodeDate(2024, 3, 1), 1e-3);
    EXPECT_TRUE(u.LocErrorListPowerCurves().isEmpty());

    // dt 0: nothing scanned, the list and the flag still reset.
    Gas(u).MaxConsRec.Value = 42;
    u.LocErrorListPowerCurves() << "old";
    u.CanShowPowercurves = false;
    EXPECT_TRUE(u.PowerCurveMaxValuesEX(0, 0));
    EXPECT_EQ(Gas(u).MaxConsRec.Value, 42);
    EXPECT_TRUE(u.LocErrorListPowerCurves().isEmpty());
    EXPECT_TRUE(u.CanShowPowercurves);

    // Negative every hour: record (dt, -1) and one line with dt and -1; the second
    // negative cell adds none.
    TEnergyPlant& n = FormulaUnit("-1", "TOUT(_)*-1");
    EXPECT_FALSE(n.PowerCurveMaxValuesEX(dt, dt + 1));
    EXPECT_EQ(Gas(n).MaxConsRec.Time, dt);
    EXPECT_EQ(Gas(n).MaxConsRec.Value, -1);
    EXPECT_EQ(Gas(n).MaxProdRec.Value, -3);
    ASSERT_EQ(n.LocErrorListPowerCurves().size(), 1);
    EXPECT_EQ(n.LocErrorListPowerCurves()[0],
              "Scan: Function defining Fuel consumption in powercurve returns negative value(s) " + DateToStr(dt) +
                  ": -1");

    // A constant cell of -5.
    TEnergyPlant& c = FormulaUnit("1");
    Gas(c).Input().SetUseEX(false);
    Gas(c).Input().SetValue(-5);
    EXPECT_FALSE(c.PowerCurveMaxValuesEX(dt, dt + 1));
    EXPECT_EQ(Gas(c).MaxConsRec.Time, dt);
    EXPECT_EQ(Gas(c).MaxConsRec.Value, -5);
    EXPECT_EQ(c.LocErrorListPowerCurves(),
              QStringList{"Scan: Function defining -5 Fuel consumption in powercurve returns negative value(s)"});

    // "0" is never evaluated: its value is 0 and its time stays.
    TEnergyPlant& z = FormulaUnit("TOUT(_)");
    Gas(z).Input().SetValueEx("0");
    Gas(z).MaxConsRec.Time = 7;
    EXPECT_TRUE(z.PowerCurveMaxValuesEX(dt, dt + 1));
    EXPECT_EQ(Gas(z).MaxConsRec.Value, 0);
    EXPECT_EQ(Gas(z).MaxConsRec.Time, 7);

    // Not a number: the infinite-value line with the formula; the curves are not drawn.
    TEnergyPlant& q = FormulaUnit("Sqrt(TOUT(_)-10)");
    EXPECT_FALSE(q.PowerCurveMaxValuesEX(dt, dt + 1));
    EXPECT_FALSE(q.CanShowPowercurves);
    EXPECT_EQ(q.StatusSpecial, stError);
    EXPECT_EQ(q.LocErrorListPowerCurves(),
              QStringList{"Scan: Function defining SQRT(TOUT(_)-10) in powercurve returns infinite value(s)"}
                  .replaceInStrings("SQRT", "Sqrt"));
}

TEST_F(PowerCurveScan, FormulaCheckStopsAtTheFirstFailingCell)
{
    TEnergyPlant& u = FormulaUnit("Unknown(_)+");
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    pc.SetColumnValue(pvHeatProd, -1);
    QString msg;
    UpdatePowerUnitsInPowercurves(u, msg, false);  // the bad formula stays uncompiled
    pc.SetColumnExpr(pvHeatProd, std::make_unique<TKXArtExpression>());
    Gas(u).Input().PCElemExpr = std::make_unique<TKXArtExpression>();
    u.ErrorList().clear();
    EXPECT_FALSE(u.FormularsInPowerCurvesOK(true));
    EXPECT_EQ(u.ErrorList(), QStringList{"Scan: Error found in powercurve function \"Fuel input\""});
    Gas(u).Input().SetValueEx("2");
    u.ErrorList().clear();
    EXPECT_FALSE(u.FormularsInPowerCurvesOK(true));
    EXPECT_EQ(u.ErrorList(),
              QStringList{"Scan: Error in Power curve: Negative value or division by zero \"Heat production\""});
    Main->FUpdateAutomatic = false;
    EXPECT_TRUE(u.FormularsInPowerCurvesOK(true));
}

TEST_F(PowerCurveScan, FuelDictionariesTakeCellsWithAValue)
{
    TEnergyPlant& u = AddUnit("U");
    TPowerCurve& pc = u.State0()->PowerCurve().Items(0);
    TenergyType& a = AddEntry(pc, "gas", 0, 0);  // letter case ignored against the fuel
    a.Input().SetValueEx("");
    TenergyType& b = AddEntry(pc, "Heat", 0, 2);
    b.Input().SetValueEx("TOUT(_)");
    u.UpdateEnergyTypeFuelDic(false);
    EXPECT_FALSE(pc.CanUseThisInputType("gas"));  // empty text and 0
    EXPECT_TRUE(pc.CanUseThisInputType("Heat"));
    EXPECT_TRUE(pc.CanUseThisOutputType("Heat"));
    EXPECT_FALSE(pc.CanUseThisOutputType("heat"));  // the dictionary keeps the entry's name
    EXPECT_EQ(pc.energyTypeFuelOutputDic.value("Heat"), 0);  // index of the fuel Heat
    a.Input().SetValue(3);
    u.UpdateEnergyTypeFuelDic(true);  // loading: every entry with a value, first fuel
    EXPECT_EQ(pc.energyTypeFuelInputDic.value("gas", -1), 0);
}

// --- the wind-farm scaling -------------------------------------------------------------------

class WindScaling : public ::testing::Test {
protected:
    void SetUp() override
    {
        SitesServices() = {};
        SitesServices().CalcLogWarning = [this](const QString& W, bool) { Warnings << W; };
        // Power in kW rising linearly to 2000 kW at 20 m/s.
        TConversionItem& a = Table.TableElements().Add();
        a.SetConvInput(0);
        a.SetConvOutput(0);
        TConversionItem& b = Table.TableElements().Add();
        b.SetConvInput(20);
        b.SetConvOutput(2000);
        W.WindTSID = 1;
        W.HubHeight = 100;
        W.MeasureHeight = 100;
        W.HellmannExp = 0.2;
        W.Table = &Table;
    }
    void TearDown() override { SitesServices() = {}; }
    double P(double m) const { return WindFarmProduction(W, Speed, Start, m); }
    double Modifier(double Target) const { return WindFarmModifier(W, Speed, Start, Target); }

    TConversion Table;
    TWindFarmInputs W;
    TDateTime Start = EncodeDate(2023, 1, 1);
    std::function<double(TDateTime)> Speed = [](TDateTime) { return 5.0; };
    QStringList Warnings;
};

TEST_F(WindScaling, FactorMeetsTheTargetWithinTheTolerance)
{
    EXPECT_NEAR(P(1), 8760 * 500 / 1000.0, 1e-6);  // 5 m/s: 500 kW every hour
    for (double target : {1000.0, 4380.0, 7000.0, 15000.0}) {
        const double m = Modifier(target);
        ASSERT_GT(m, 0) << target;
        EXPECT_LT(std::fabs(P(m) - target), 0.01) << target;
    }
    EXPECT_EQ(Modifier(P(1)), Modifier(P(1)));  // the bracket 0.001 .. 1 ends
    EXPECT_NEAR(Modifier(P(1)), 1, 1e-5);
}

TEST_F(WindScaling, FailuresGiveTheirValues)
{
    EXPECT_EQ(Modifier(0), 0);
    W.WindTSID = 0;
    EXPECT_EQ(Modifier(100), 0);
    W.WindTSID = 1;
    Table.TableElements().Delete(1);
    EXPECT_EQ(Modifier(100), 0);  // fewer than two points
    TConversionItem& b = Table.TableElements().Add();
    b.SetConvInput(20);
    b.SetConvOutput(2000);

    // Below the production at the smallest factor: the search is capped.
    EXPECT_EQ(Modifier(P(0.001) / 2), kWindModifierNotFound);
    // A factor above 11 would be needed (the curve flattens at 20 m/s: 2000 kW).
    EXPECT_EQ(Modifier(P(11) + 5000), kWindModifierNotFound);
    EXPECT_TRUE(Warnings.isEmpty());
    // A falling curve while the factor rises: the warning goes to the calculation log.
    TConversionItem& c = Table.TableElements().Add();
    c.SetConvInput(30);
    c.SetConvOutput(0);
    EXPECT_EQ(Modifier(P(1) * 4.1), kWindModifierNotFound);  // beyond 20 m/s the power falls
    EXPECT_EQ(Warnings, QStringList{"Modificationfactor not found, consider lowering value for annual production"});
}

}  // namespace
}  // namespace kx::test
