// The solar part of a unit: defaults and the older mean temperature, the change rules,
// validation in its order, the flat-plate incidence-angle modifier, and the tube
// collector's table with its diffuse modifier.
#include <cmath>

#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {
namespace {

// Fixture for tests that need a complete solar unit inside a project. PvUnit builds a unit that
// passes validation, so a test can break one setting and read the outcome through SolarError. The
// rules that need no project are tested on a bare TSolarUnitData.
class SolarPart : public UnitProject {
protected:
    // A photovoltaic unit whose ambient, beam and diffuse series exist (the beam series
    // with a location).
    TEnergyPlant& PvUnit()
    {
        TExtCondWeather& amb = AddWeather("Ambient", "AMB", 10);
        TExtCondWeather& beam = AddWeather("Beam", "BEAM", 300);
        // Only the beam series gets a location. The validation case that points the beam ID at the
        // ambient series depends on that series having none.
        beam.SetLatitude(55.7);
        beam.SetLongitude(12.5);
        TExtCondWeather& diff = AddWeather("Diffuse", "DIFF", 100);
        TEnergyPlant& u = AddUnit("PV", 101);
        u.SolarUnit().SetAmbientWeatherTSID(int32_t(amb.UniqueID()));
        u.SolarUnit().SetDirectOrAggregatedRadTSID(int32_t(beam.UniqueID()));
        u.SolarUnit().SetDiffuseRadTSID(int32_t(diff.UniqueID()));
        return u;
    }
    // Gives the status and the first error line as one string, "E|" for stError and "O|" for every
    // other status. "O|" with nothing after it therefore means no error and no message.
    static QString SolarError(TEnergyPlant& U)
    {
        // Without this, a message left by the previous case would be read as the first one.
        U.ErrorList().clear();
        const TStatus s = U.SolarUnit().GetStatus();
        return (s == stError ? QStringLiteral("E|") : QStringLiteral("O|")) +
               (U.ErrorList().isEmpty() ? QString() : U.ErrorList().first());
    }
};

TEST_F(SolarPart, DefaultsLegacyMeanTemperatureAndChangeRules)
{
    TSolarUnitData s;
    EXPECT_EQ(s.IncModDegrees().Count(), 10);
    // The default table runs from 0 to 90 degrees in steps of 10. Both factors are 1 up to 80 and
    // 0 at 90.
    for (int32_t i = 0; i < 10; ++i) {
        EXPECT_EQ(s.IncModDegrees()[i], 10.0 * i);
        EXPECT_EQ(s.IncModKThetaT()[i], i < 9 ? 1 : 0);
        EXPECT_EQ(s.IncModKThetaL()[i], i < 9 ? 1 : 0);
    }
    EXPECT_EQ(s.ForwardTemperature(), 90);
    EXPECT_EQ(s.ReturnTemperature(), 40);
    EXPECT_EQ(s.NumberOfRows(), 1);
    EXPECT_EQ(s.UnitHeight(), 1);
    EXPECT_TRUE(s.IncidenceAngleModSavedAsCoeff());
    EXPECT_FALSE(s.LChanged());

    s.SetForwardTemperatureWeather(5);
    s.SetTemperatureAvg(0);  // ignored
    EXPECT_EQ(s.ForwardTemperatureWeather(), 5u);
    // A non-zero mean is turned into a return temperature around the forward one: 2 x 50 - 90 =
    // 10. The forward series ID is cleared and the mean itself reads 0 again.
    s.SetTemperatureAvg(50);
    EXPECT_EQ(s.ForwardTemperature(), 90);
    EXPECT_EQ(s.ReturnTemperature(), 10);
    EXPECT_EQ(s.ForwardTemperatureWeather(), 0u);
    EXPECT_EQ(s.TemperatureAvg(), 0);
    EXPECT_TRUE(s.LChanged());

    // Cleared by hand so that the next checks show which setters raise the flag.
    s.SetLChanged(false);
    s.SetK0(0);  // equal: nothing
    EXPECT_FALSE(s.LChanged());
    s.SetReflectionFactor(0.2);  // stored without the flag
    s.SetPMaxEx("5");
    EXPECT_FALSE(s.LChanged());
    s.SetN0(0.8);
    EXPECT_TRUE(s.LChanged());

    TSolarUnitData c;
    c.SetLattitude(10);
    c.SetLChanged(false);
    // Both objects get their own value, so the check after Assign can tell a kept 10 from a copied
    // 20.
    s.SetLattitude(20);
    c.Assign(s);
    EXPECT_EQ(c.Lattitude(), 10);  // not copied
    EXPECT_EQ(c.N0(), 0.8);
    EXPECT_EQ(c.ReturnTemperature(), 10);
    EXPECT_EQ(c.ReflectionFactor(), 0.2);
}

TEST_F(SolarPart, ValidationInItsOrder)
{
    TEnergyPlant& u = PvUnit();
    EXPECT_EQ(SolarError(u), "O|");
    TSolarUnitData& s = u.SolarUnit();
    struct TSolarCase {
        std::function<void(TSolarUnitData&)> Break;
        const char* Message;
    };
    // Each case changes one thing in a valid unit, so its message must be the first one reported.
    // The last beam case uses a series that exists but has no location.
    const TSolarCase cases[] = {
        {[](TSolarUnitData& x) { x.SetPowerLossesEx("Nope(_)"); }, "PV: Error in aggregated loss formula"},
        {[](TSolarUnitData& x) { x.SetInclinationEx("1+"); }, "PV: Error in Inclination Formula"},
        {[](TSolarUnitData& x) { x.SetOrientationEx("(2"); }, "PV: Error in Orientation formula"},
        {[](TSolarUnitData& x) { x.SetTempCoeffPowerEx("0\t4"); }, "PV: Temperature coefficient must be negative"},
        {[](TSolarUnitData& x) { x.SetIncidenceAngleMod50(1.2); }, "PV: K-Theta at 50 degree must be range 0 to 1"},
        {[](TSolarUnitData& x) { x.SetIncidenceAngleMod50(-0.1); }, "PV: K-Theta at 50 degree must be range 0 to 1"},
        {[](TSolarUnitData& x) { x.SetAmbientWeatherTSID(0); }, "PV: No ambient temperature time series selected"},
        {[](TSolarUnitData& x) { x.SetAmbientWeatherTSID(777); },
         "PV: Ambient temperature time series has been deleted from project"},
        {[](TSolarUnitData& x) { x.SetDirectOrAggregatedRadTSID(-1); },
         "PV: No direct/aggregated radiation in selected time series"},
        {[](TSolarUnitData& x) { x.SetDirectOrAggregatedRadTSID(777); },
         "PV: Direct/aggregated radiation time series has been deleted from project"},
        {[](TSolarUnitData& x) { x.SetDirectOrAggregatedRadTSID(x.AmbientWeatherTSID()); },
         "PV: Location not defined in used time series \"Ambient\""},
        {[](TSolarUnitData& x) { x.SetDiffuseRadTSID(0); },
         "PV: No diffuse radiation time series in selected time series"},
        {[](TSolarUnitData& x) { x.SetDiffuseRadTSID(777); },
         "PV: Diffuse radiation time series selected has been deleted from project"},
    };
    for (const TSolarCase& c : cases) {
        TSolarUnitData saved;
        // The copy is the way back after each case. It works only while Assign copies every
        // setting a case changes; the second check would fail for a setting it left out.
        saved.Assign(s);
        c.Break(s);
        EXPECT_EQ(SolarError(u), QStringLiteral("E|") + c.Message) << c.Message;
        s.Assign(saved);
        EXPECT_EQ(SolarError(u), "O|") << c.Message;
    }
    // Passing values: the modifier's ends, a negative or formula coefficient, no
    // diffuse series for global radiation.
    for (double m : {0.0, 1.0}) {
        // The range includes both ends; 1.2 and -0.1 were refused above.
        s.SetIncidenceAngleMod50(m);
        EXPECT_EQ(SolarError(u), "O|") << m;
    }
    // "-0" passes where "0" was refused, although both are zero as numbers, so the minus sign in
    // the text counts.
    for (const char* t : {"-0\t4", "AMB(_)"}) {
        s.SetTempCoeffPowerEx(t);
        EXPECT_EQ(SolarError(u), "O|") << t;
    }
    // With the flag set, the diffuse ID 0 that failed above is accepted. The flag stays set for
    // the rest of the test.
    s.SetAggregatedRadFlag(true);
    s.SetDiffuseRadTSID(0);
    EXPECT_EQ(SolarError(u), "O|");
    // The unit asks its solar part for the solar kinds.
    s.SetAmbientWeatherTSID(0);
    u.ErrorList().clear();
    EXPECT_EQ(u.GetStatus(), stError);
    EXPECT_EQ(u.ErrorList(), QStringList{"PV: No ambient temperature time series selected"});
    // The location still comes through with the ambient and diffuse IDs at 0, because it belongs
    // to the beam series.
    EXPECT_NEAR(s.GetLatitude(), 55.7, 1e-12);
    EXPECT_NEAR(s.GetLongitude(), 12.5, 1e-12);
}

TEST_F(SolarPart, IncidenceAngleModifierOfFlatPlates)
{
    TSolarUnitData s;
    // The factor is 1 - tan(angle / 2)^coefficient. At 60 degrees that is 1 - 0.577^3.6, about
    // 0.862.
    s.SetIncidenceAngleModCoef(3.6);
    EXPECT_EQ(s.IncidenceCorrectionFactor(0), 1);
    EXPECT_NEAR(s.IncidenceCorrectionFactor(TSolarUnitData::rad(60)), 1 - std::pow(std::tan(TSolarUnitData::rad(30)), 3.6),
                1e-12);
    // With the flag off the exponent follows from the factor at 50 degrees: tan(25)^x = 0.1 gives
    // x of about 3.02, so the look-up at 50 returns 0.9 again.
    s.SetIncidenceAngleModSavedAsCoeff(false);
    s.SetIncidenceAngleMod50(0.9);
    EXPECT_NEAR(s.IncidenceCorrectionFactor(TSolarUnitData::rad(50)), 0.9, 1e-12);
    // A second argument takes the place of the derived exponent: 1 - 0.466^2, about 0.783.
    EXPECT_NEAR(s.IncidenceCorrectionFactor(TSolarUnitData::rad(50), 2), 1 - std::pow(std::tan(TSolarUnitData::rad(25)), 2),
                1e-12);
}

TEST_F(SolarPart, TubeTableLookUpAndDiffuseModifier)
{
    TIncModCalcData t;
    double kt = 0, kl = 0;
    EXPECT_THROW(t.GetThetasForDegree(10, kt, kl), ERangeError);
    // The rows are added in falling order on purpose, so the look-ups below depend on MySort.
    // Halfway between 40 and 50 both factors are 0.85.
    t.Add(50, 0.8, 0.7);
    t.Add(40, 0.9, 1.0);
    t.MySort();
    t.GetThetasForDegree(45, kt, kl);
    EXPECT_NEAR(kt, 0.85, 1e-12);
    EXPECT_NEAR(kl, 0.85, 1e-12);
    t.GetThetasForDegree(30, kt, kl);  // the first segment extrapolated
    EXPECT_NEAR(kt, 1.0, 1e-12);
    // Extending the last segment to 95 degrees would give 0.35 for the first factor, so the 0
    // shows a separate cut-off.
    t.GetThetasForDegree(95, kt, kl);
    EXPECT_EQ(kt, 0);
    EXPECT_EQ(kl, 0);
    TIncModCalcData one;
    // A single row has no segment to interpolate on; its values hold for other angles too.
    one.Add(60, 0.5, 0.4);
    one.GetThetasForDegree(10, kt, kl);
    EXPECT_EQ(kt, 0.5);

    TSolarUnitData s;
    s.PrepareForCalc();
    EXPECT_EQ(s.IncModCalcData(), nullptr);  // flat plates have no table
    // The table is built by PrepareForCalc, and only when the tube flag is already set.
    s.SetIsTube(true);
    s.PrepareForCalc();
    ASSERT_NE(s.IncModCalcData(), nullptr);
    // The default rows fall from 1 to 0 only between 80 and 90 degrees, so the diffuse modifier
    // stays just below 1.
    EXPECT_NEAR(s.IncModCalcData()->KThetaDiffuse, 0.9911, 5e-4);
}

}  // namespace
}  // namespace kx::test
