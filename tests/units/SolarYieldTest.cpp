// The radiation and yield model of a solar unit: the edge cases of one step, the sun
// position over a year against PyEphem at three latitudes, and yearly yields of a
// reference field of each kind against a golden file.
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>
#include <cmath>
#include <functional>

#include "foundation/QELTimeZoneRules.h"
#include "formula/KVCPersistent.h"
#include "tests/support/SystemPython.h"
#include "tests/support/TestSupport.h"
#include "tests/units/EnergyPlantFixture.h"
#include "timeseries/ExtCondWeather.h"

namespace kx::test {
namespace {

// Degrees per radian: dividing by it turns degrees into radians, multiplying turns radians into
// degrees.
constexpr double SolarTestDeg = 57.29577951308232;

// Fixture for running CalcValues on known weather. A test first sets the time zone, then creates
// the series and the unit, and may move the site later through the beam series, which holds
// latitude and longitude. Place gives every unit the same base settings, and the tests override
// single ones afterwards.
class SolarYield : public UnitProject {
protected:
    // The bias is the number of minutes to add to local time to get UTC: -60 is one hour ahead of
    // UTC, 420 is seven hours behind. Together with the longitude it decides the solar time, so
    // set it before calling CalcValues.
    void SetZoneBias(int32_t BiasMinutes)
    {
        TTZI tzi;
        tzi.Bias = BiasMinutes;
        TTZIPersistent p;
        p.SetTimeZoneInfo(tzi);
        Ext->SetTimeZoneInfo(p);
    }
    // An hourly series over 2024 from a function of the hour's start.
    TExtCondWeather& HourlySeries(const QString& Name, const QString& Symbol,
                                  const std::function<double(TDateTime)>& Fn)
    {
        // The series starts as a constant 0, and its data are replaced below.
        TExtCondWeather& w = AddWeather(Name, Symbol, 0);
        auto ts = std::make_unique<TTimeValue>();
        const TDateTime start = EncodeDate(2024, 1, 1);
        // The end is included, which gives 8785 points: 8784 hours of the leap year plus the
        // midnight that closes the last one.
        for (int32_t h = 0; h <= 366 * 24; ++h) ts->InsertTimeValue(start + h / 24.0, Fn(start + h / 24.0));
        w.SetACalcWeatherData(0, std::move(ts));
        return w;
    }
    // A unit of that type (100 collector, 101 PV, 102 tube) on constant weather:
    // ambient, beam and diffuse, the beam series placed at the location.
    TSolarUnitData& SolarUnit(int32_t DType, double Lat, double Lon, double Ambient, double Beam, double Diffuse)
    {
        TExtCondWeather& amb = AddWeather("Ambient", "AMB", Ambient);
        TExtCondWeather& beam = AddWeather("Beam", "BEAM", Beam);
        beam.SetLatitude(Lat);
        beam.SetLongitude(Lon);
        TExtCondWeather& diff = AddWeather("Diffuse", "DIFF", Diffuse);
        return Place(AddUnit("Solar", DType).SolarUnit(), amb, beam, diff);
    }
    // Links the unit to its series by ID only, so several units can share the same weather.
    // Changing a shared beam series then moves all of them.
    static TSolarUnitData& Place(TSolarUnitData& S, TExtCondWeather& Amb, TExtCondWeather& Beam,
                                 TExtCondWeather& Diff)
    {
        S.SetAmbientWeatherTSID(int32_t(Amb.UniqueID()));
        S.SetDirectOrAggregatedRadTSID(int32_t(Beam.UniqueID()));
        S.SetDiffuseRadTSID(int32_t(Diff.UniqueID()));
        S.SetTotalAreaUnitStr("SquareMeters");
        S.SetArrayShadingHeightUnitStr("Meters");
        S.SetArrayShadingDistanceUnitStr("Meters");
        for (const char* t : {"Celsius"}) {
            S.SetAmbientTempUnitStr(t);
            S.SetForwardTemperatureUnitStr(t);
            S.SetReturnTemperatureUnitStr(t);
            S.SetTempDropOverExchangerUnitStr(t);
        }
        // Base values from here on. Call Place before setting anything a test wants to differ, or
        // these lines overwrite it.
        S.SetInclinationEx("30");
        S.SetReflectionFactor(0.2);
        S.SetInstalledElecCapacity(1000);
        S.SetN0(0.8);
        S.SetK0(3.5);
        S.SetK1(0.015);
        S.SetTotalArea(1000);
        return S;
    }
    // The start of a local clock hour in 2024. CalcValues gets the step's start, not its middle.
    static TDateTime At(int Month, int Day, int Hour) { return EncodeDateTime(2024, Month, Day, Hour, 0, 0, 0); }
};

TEST_F(SolarYield, EdgeCasesOfOneStep)
{
    SetZoneBias(-60);
    TSolarUnitData& pv = SolarUnit(101, 55.7, 12.5, 20, 400, 100);

    // Before the first day nothing is computed.
    EXPECT_EQ(pv.CalcValues(0.5, 60, false, false).Temperature, 0);

    // PV without a temperature coefficient: capacity x G / 1000 x (1 - losses).
    pv.SetPowerLossesEx("10");
    // The step runs from 12:00 to 13:00, so its middle is 12:30. The site lies 2.5 degrees west of
    // the zone's meridian at 15 degrees, which takes off 10 minutes, and the equation of time
    // about 1.55 more: 12:18:27.
    const TSolarCalcData noon = pv.CalcValues(At(6, 21, 12), 60, false, true);
    // Worked by hand from the model's equations: solar time 12:18:27, Rb, the sky model
    // and the ground reflection.
    EXPECT_NEAR(noon.RealDT, At(6, 21, 12) + (18 * 60 + 27) / 86400.0, 1e-9);
    EXPECT_NEAR(noon.Rb, 1.1806975974302314, 1e-9);
    EXPECT_NEAR(noon.Rd, 1.0283330022030313, 1e-9);
    EXPECT_NEAR(noon.TotalRad, 581.8110690031738, 1e-7);
    // The loss formula gives 10 percent, hence the factor 0.9: 581.81 becomes about 523.63.
    EXPECT_DOUBLE_EQ(noon.Production, 1000 * noon.TotalRad / 1000 * 0.9);
    EXPECT_DOUBLE_EQ(noon.TotalRad, noon.BeamRadIncl + noon.DiffuseRadIncl + noon.ReflRadIncl);
    EXPECT_EQ(pv.PowerLosses, 10);
    // The last argument switches the losses on. Without them the capacity of 1000 cancels the
    // division by 1000, and the production equals the radiation.
    EXPECT_EQ(pv.CalcValues(At(6, 21, 12), 60, false, false).Production, noon.TotalRad);

    // One row: no shaded beam fraction and shaded values equal to the unshaded ones.
    pv.SetIncludeArrayShading(true);
    pv.SetDistanceBetweenRows(0.5);
    // Shading is switched on but the number of rows is still the default 1, so there is no row in
    // front to cast a shadow, however small the distance.
    const TSolarCalcData one = pv.CalcValues(At(3, 1, 10), 60, false, false);
    EXPECT_EQ(one.ShFrac, 0);
    EXPECT_DOUBLE_EQ(one.BeamRadInclShade, one.BeamRadIncl);
    EXPECT_DOUBLE_EQ(one.DiffuseRadInclShade, one.DiffuseRadIncl);
    EXPECT_NEAR(one.ReflRadInclShade, one.ReflRadIncl, 1e-12);  // flat ground, reflection 0.2
    EXPECT_DOUBLE_EQ(one.ProductionShade, one.Production);
    // More rows close together shade the beam.
    pv.SetNumberOfRows(10);
    pv.SetDistanceBetweenRows(1.2);
    // A January noon has a low sun, so the rows shade each other.
    const TSolarCalcData ten = pv.CalcValues(At(1, 15, 12), 60, false, false);
    EXPECT_GT(ten.ShFrac, 0);
    // Nine of the ten rows have another in front, which limits the shaded fraction to 9 / 10.
    EXPECT_LE(ten.ShFrac, 0.9);
    EXPECT_LT(ten.ProductionShade, ten.Production);
    EXPECT_TRUE(std::isfinite(ten.Rdsh) && std::isfinite(ten.Rrb) && std::isfinite(ten.Rrd));
}

TEST_F(SolarYield, NightBeforeSunriseAndPolarNight)
{
    SetZoneBias(-60);
    TExtCondWeather& amb = AddWeather("Ambient", "AMB", 5);
    // The beam starts at 03:00, before the sun is up on 21 June. This gives an hour with radiation
    // whose start lies before sunrise.
    TExtCondWeather& beam = HourlySeries("Beam", "BEAM", [](TDateTime T) {
        const int h = HourOf(T);
        return h >= 3 && h < 21 ? 200.0 : 0.0;
    });
    beam.SetLatitude(55.7);
    beam.SetLongitude(12.5);
    // Diffuse is 0 as well, so the night hour has no radiation at all.
    TExtCondWeather& diff = AddWeather("Diffuse", "DIFF", 0);
    TSolarUnitData& pv = Place(AddUnit("PV", 101).SolarUnit(), amb, beam, diff);

    // Night: the temperature and zero radiation only.
    const TSolarCalcData night = pv.CalcValues(At(6, 21, 1), 60, false, false);
    EXPECT_EQ(night.Temperature, 5);
    EXPECT_EQ(night.BeamRadHorz, 0);
    // RealDT stays 0, which shows that the sun position was not worked out for this step.
    EXPECT_EQ(night.RealDT, 0);
    EXPECT_EQ(night.Production, 0);

    // A step that starts before sunrise is taken between sunrise and the step's end.
    const TSolarCalcData early = pv.CalcValues(At(6, 21, 3), 60, false, false);
    // The start of the step in solar time. Each of the two offsets, in minutes, is rounded to
    // whole seconds on its own, as rounding the sum could differ by a second.
    const double a = At(6, 21, 3) + (std::llround(60 * early.Tj) + std::llround(60 * early.K)) / 86400.0;
    // 21 June is day 173 of the leap year. The expected sunrise is derived here independently,
    // from the declination and the hour angle at sunset.
    const double delta = 23.45 / SolarTestDeg * std::sin(2 * M_PI * (284 + 173) / 365.0);
    const double ws = std::acos(-std::tan(55.7 / SolarTestDeg) * std::tan(delta)) * SolarTestDeg / 15;
    // Sunrise is cut down to a whole minute, and comes out near 03:22 solar time.
    const double sunrise = std::floor((12 - ws) * 60) / 1440 + EncodeDate(2024, 6, 21);
    EXPECT_LT(a, sunrise);
    // The step covers about 02:48 to 03:48 solar time, so the sun is taken near 03:35, halfway
    // between sunrise and the end, instead of 03:18.
    EXPECT_NEAR(early.RealDT, (sunrise + a + 1.0 / 24) / 2, 1e-9);

    // Polar night at 80 degrees north: the sun never rises, the sky model stays finite
    // and isotropic (no circumsolar part below the horizon).
    beam.SetLatitude(80);
    // Two equal points at the ends of the year make a constant 20. The series takes ownership of
    // the data.
    auto twenty = std::make_unique<TTimeValue>();
    twenty->InsertTimeValue(EncodeDate(2024, 1, 1), 20);
    twenty->InsertTimeValue(EncodeDate(2025, 1, 1), 20);
    diff.SetACalcWeatherData(0, std::move(twenty));
    const TSolarCalcData polar = pv.CalcValues(At(12, 21, 11), 60, false, false);
    // The cosine is held at 0 instead of going negative with the sun below the horizon.
    EXPECT_EQ(polar.CosThetaZ, 0);
    EXPECT_EQ(polar.Rb, 0);
    // The beam's share of the horizontal radiation is 200 of 220. With a tilt of 30 degrees the
    // expected diffuse factor is 0.933 x (1 + 0.953 x 0.0173), about 0.948.
    const double f = std::sqrt(200.0 / 220.0), s3 = std::pow(std::sin(15 / SolarTestDeg), 3);
    EXPECT_NEAR(polar.Rd, 0.5 * (1 + std::cos(30 / SolarTestDeg)) * (1 + f * s3), 1e-12);
    EXPECT_NEAR(polar.DiffuseRadIncl, 20 * polar.Rd, 1e-12);
    // Rb is 0 and removes the direct beam, but the diffuse part still yields something.
    EXPECT_GT(polar.Production, 0);
    EXPECT_TRUE(std::isfinite(polar.Production));
}

TEST_F(SolarYield, CollectorsTubesAndTheSouthernHemisphere)
{
    SetZoneBias(-60);
    TSolarUnitData& col = SolarUnit(100, 55.7, 12.5, 20, 3000, 600);
    col.SetForwardTemperatureUnitStr("Celsius");
    col.SetReturnTemperatureUnitStr("Celsius");
    // K0 and K1 at 0 and N0 at 1 remove the temperature losses and the optical reduction. Only
    // area, radiation and pipe loss are left in the expected value.
    col.SetK0(0);
    col.SetK1(0);
    col.SetN0(1);
    col.SetPercentLossInPipes(10);
    col.SetIncidenceAngleModCoef(3.6);
    // A radiation term above 1367 W/m2 is cut.
    const TSolarCalcData hot = col.CalcValues(At(6, 21, 12), 60, true, false);
    // Only the term used for the production is cut; the reported total keeps its full value. The
    // production is 1000 x 1367 / 1e6 x 0.9 = 1.2303.
    EXPECT_GT(hot.TotalRad, 1367);
    EXPECT_DOUBLE_EQ(hot.Production, 1000 * 1367 / 1e6 * 0.9);
    // Return equal to forward: no mean temperature, no production.
    col.SetReturnTemperature(col.ForwardTemperature());
    const TSolarCalcData same = col.CalcValues(At(6, 21, 12), 60, true, false);
    EXPECT_EQ(same.Production, 0);
    EXPECT_EQ(same.ProductionShade, 0);
    EXPECT_GT(same.BeamRadIncl, 0);

    // A tube collector before its table is prepared gives an empty record.
    TSolarUnitData& tube = Place(AddUnit("Tube", 102).SolarUnit(), *GetExtCondCalc()->GetWeatherUID(
                                     uint32_t(col.AmbientWeatherTSID())),
                                 *GetExtCondCalc()->GetWeatherUID(uint32_t(col.DirectOrAggregatedRadTSID())),
                                 *GetExtCondCalc()->GetWeatherUID(uint32_t(col.DiffuseRadTSID())));
    tube.SetIsTube(true);
    // The ambient series holds 20, so a temperature of 0 shows that the record was left empty.
    EXPECT_EQ(tube.CalcValues(At(6, 21, 12), 60, true, false).Temperature, 0);
    tube.PrepareForCalc();
    const TSolarCalcData t = tube.CalcValues(At(6, 21, 12), 60, true, false);
    EXPECT_EQ(t.Temperature, 20);
    EXPECT_GT(t.KThetaDiffuse, 0);
    EXPECT_NEAR(t.KThetaBeam, t.KThetaT * t.KThetaL, 1e-15);
    EXPECT_GT(t.Production, 0);

    // South of the equator the stored orientation 0 faces the equator for the beam: at
    // the December solstice's noon at 33.9 S the sun stands 10.45 degrees from the zenith,
    // so a panel tilted 30 degrees sees it at about 19.55 degrees.
    SetZoneBias(-120);
    // The collector and the tube share this series, so the new location applies to both.
    TExtCondWeather* b = GetExtCondCalc()->GetWeatherUID(uint32_t(col.DirectOrAggregatedRadTSID()));
    b->SetLatitude(-33.9);
    b->SetLongitude(30.0);  // the zone's meridian: solar noon near 12:00
    // Starting at 11:30 puts the middle of the hour at 12:00. The collector still has equal
    // forward and return temperatures, which does not matter here, since only Rb is checked. The
    // expected ratio is about 0.958.
    const TSolarCalcData south = col.CalcValues(EncodeDateTime(2024, 12, 21, 11, 30, 0, 0), 60, true, false);
    EXPECT_NEAR(south.Rb, std::cos(19.55 / SolarTestDeg) / std::cos(10.45 / SolarTestDeg), 0.01);
}

// The sun's altitude of the steps of a year against PyEphem (geometric, no refraction).
// The declination formula of the model differs from the true declination by up to
// 1.17 degrees (in October), which bounds the agreement.
TEST_F(SolarYield, SunPositionAgreesWithPyEphem)
{
    const QString python = Python3();
    // A missing interpreter skips the test instead of failing it; the same goes for a missing
    // ephem module below.
    if (python.isEmpty()) GTEST_SKIP() << "python3 is not installed";
    // This local type hides the fixture's method Place inside this test. The unit is therefore
    // made through SolarUnit, which calls that method itself.
    struct Place {
        double Lat, Lon;
        int32_t Bias;
    };
    const Place places[] = {{55.7, 12.5, -60}, {40.0, -105.0, 420}, {-33.9, 18.4, -120}};
    // The directory is deleted with this object, so it has to live until the script has read the
    // file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("sun.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream ts(&out);
    // The default of 6 significant digits would round a day number such as 45292.4792 to a tenth
    // of a day. Twelve digits leave 7 decimals, about a hundredth of a second.
    ts.setRealNumberPrecision(12);
    // One unit serves all three places; its location is changed through the beam series.
    TSolarUnitData& pv = SolarUnit(101, 0, 0, 10, 300, 100);
    TExtCondWeather* beam = GetExtCondCalc()->GetWeatherUID(uint32_t(pv.DirectOrAggregatedRadTSID()));
    for (const Place& p : places) {
        SetZoneBias(p.Bias);
        beam->SetLatitude(p.Lat);
        beam->SetLongitude(p.Lon);
        // Every third hour gives 2928 steps for each place.
        for (int32_t h = 0; h < 366 * 24; h += 3) {
            const TDateTime x = EncodeDate(2024, 1, 1) + h / 24.0;
            const TSolarCalcData r = pv.CalcValues(x, 60, false, false);
            // Skips the night and a sun less than about 2.9 degrees above the horizon.
            if (r.CosThetaZ <= 0.05) continue;
            const double a = x + (std::llround(60 * r.Tj) + std::llround(60 * r.K)) / 86400.0;
            // RealDT - a is how far into the step the sun was taken. Added to the step's start in
            // UTC, it gives the moment to compare: 12:00 with a bias of -60 and half an hour
            // becomes 11:30.
            const double utc = x + p.Bias / 1440.0 + (r.RealDT - a);
            // The two day counts start 1.5 days apart. One day is taken off here and the remaining
            // half in the script.
            ts << p.Lat << ' ' << p.Lon << ' ' << (utc - 1.0) << ' ' << r.SolarAltitude * SolarTestDeg << '\n';
        }
    }
    // The text must be on disk before the other process opens the file.
    ts.flush();
    out.close();
    // ephem dates count days from 1899-12-31 12:00; TDateTime from 1899-12-30 00:00.
    const QString script = QStringLiteral(
        "import ephem,sys,math\n"
        "worst=0;total=0;count=0\n"
        "for line in open(sys.argv[1]):\n"
        "  lat,lon,d,alt=map(float,line.split())\n"
        "  o=ephem.Observer();o.lat=str(lat);o.lon=str(lon);o.pressure=0;o.date=ephem.Date(d-0.5)\n"
        "  s=ephem.Sun();s.compute(o);e=math.degrees(float(s.alt))\n"
        "  if e<3: continue\n"
        "  worst=max(worst,abs(e-alt));total+=abs(e-alt);count+=1\n"
        "print(worst,total/count,count)\n");
    QProcess proc;
    proc.start(python, {QStringLiteral("-c"), script, file});
    ASSERT_TRUE(proc.waitForFinished(120000));
    const QString err = QString::fromUtf8(proc.readAllStandardError());
    // Tested before the exit code, because a failed import also ends the script with an error.
    if (err.contains(QStringLiteral("No module named 'ephem'"))) GTEST_SKIP() << "python3-ephem is not installed";
    ASSERT_EQ(proc.exitCode(), 0) << err.toStdString();
    const QStringList f = QString::fromUtf8(proc.readAllStandardOutput()).split(QLatin1Char(' '));
    ASSERT_EQ(f.size(), 3);
    if (qEnvironmentVariableIsSet("KX_PRINT_SOLAR_YIELDS")) std::fprintf(stderr, "sun: %s\n", qPrintable(f.join(QLatin1Char(' '))));
    // Slightly above the 1.17 degrees that the declination formula alone can cause.
    EXPECT_LT(f[0].toDouble(), 1.25) << "largest difference in degrees";
    EXPECT_LT(f[1].toDouble(), 0.5) << "mean difference in degrees";
    // Guards against a pass on a handful of points. The last field still carries the line break of
    // the output, hence the trim.
    EXPECT_GT(f[2].trimmed().toInt(), 3000);
}

// Yearly yields of a reference field of each kind on a synthetic clear-sky year.
TEST_F(SolarYield, YearlyYieldsOfAReferenceField)
{
    SetZoneBias(-60);
    const auto clearSky = [](TDateTime T, double Peak) {
        const double day = DayOfTheYear(T);
        // Runs from 1 on day 172 down to 0.1 half a year later and scales both the height and the
        // length of the day: 15 hours of light in midsummer, 1.5 in midwinter.
        const double season = 0.55 + 0.45 * std::cos(2 * M_PI * (day - 172) / 366);
        // The middle of the hour, which stands for the whole hour.
        const double hour = HourOf(T) + 0.5;
        const double shape = std::sin(M_PI * (hour - 12 + 7.5 * season) / (15 * season));
        // Outside the daylight hours the sine would turn negative, so the result is 0 there. In
        // midwinter only the hours starting at 11 and 12 count, each with 650 x 0.1 x 0.5 = 32.5
        // for a peak of 650.
        return hour > 12 - 7.5 * season && hour < 12 + 7.5 * season ? Peak * season * shape : 0.0;
    };
    TExtCondWeather& amb = HourlySeries("Ambient", "AMB", [](TDateTime T) {
        // A mean of 9 with a yearly swing of 9, coldest on day 20, and a daily swing of 4, warmest
        // at 15:00.
        return 9 - 9 * std::cos(2 * M_PI * (DayOfTheYear(T) - 20) / 366) + 4 * std::sin(2 * M_PI * (HourOf(T) - 9) / 24);
    });
    TExtCondWeather& beam = HourlySeries("Beam", "BEAM", [&](TDateTime T) { return clearSky(T, 650); });
    beam.SetLatitude(55.7);
    beam.SetLongitude(12.5);
    TExtCondWeather& diff = HourlySeries("Diffuse", "DIFF", [&](TDateTime T) { return clearSky(T, 180); });
    // 830 is 650 + 180, so each hour's global value equals beam plus diffuse, up to rounding.
    TExtCondWeather& glob = HourlySeries("Global", "GLOB", [&](TDateTime T) { return clearSky(T, 830); });
    glob.SetLatitude(55.7);
    glob.SetLongitude(12.5);

    TSolarUnitData& pv = Place(AddUnit("PV", 101).SolarUnit(), amb, beam, diff);
    pv.SetTempCoeffPowerEx("-0.4");
    pv.SetNOCTEx("45");
    pv.SetPowerLossesEx("8");
    // This unit covers the shading path over a year: eight rows on sloping ground, so its two
    // yearly sums test different results.
    pv.SetIncludeArrayShading(true);
    pv.SetNumberOfRows(8);
    pv.SetUnitHeight(2);
    pv.SetDistanceBetweenRows(5);
    pv.SetInclinationGround(5);
    pv.SetOrientationGround(20);
    TSolarUnitData& pvGlobal = Place(AddUnit("PV global", 101).SolarUnit(), amb, glob, diff);
    pvGlobal.SetAggregatedRadFlag(true);
    pvGlobal.SetOrientationEx("-15");
    TSolarUnitData& flat = Place(AddUnit("Flat", 100).SolarUnit(), amb, beam, diff);
    flat.SetIncidenceAngleModCoef(3.6);
    flat.SetForwardTemperature(70);
    flat.SetReturnTemperature(35);
    flat.SetPercentLossInPipes(5);
    TSolarUnitData& tube = Place(AddUnit("Tube", 102).SolarUnit(), amb, beam, diff);
    tube.SetIsTube(true);
    tube.SetK0(1.2);
    tube.SetK1(0.005);
    tube.SetN0(0.65);
    // Must follow SetIsTube; without the table every step of the tube would give an empty record.
    tube.PrepareForCalc();
    for (TSolarUnitData* s : {&flat, &tube}) {
        s->SetForwardTemperatureUnitStr("Celsius");
        s->SetReturnTemperatureUnitStr("Celsius");
    }

    // Name is the first word of the field's line in the golden file, and Collector is passed to
    // CalcValues as its third argument.
    struct Field {
        const char* Name;
        TSolarUnitData* Unit;
        bool Collector;
    };
    // The order must match the lines of the golden file, since the results are compared line by
    // line.
    const Field fields[] = {{"pv", &pv, false}, {"pv-global", &pvGlobal, false}, {"flat", &flat, true},
                            {"tube", &tube, true}};
    QString got;
    for (const Field& f : fields) {
        double sum = 0, shade = 0, rad = 0;
        for (int32_t h = 0; h < 366 * 24; ++h) {
            const TSolarCalcData r = f.Unit->CalcValues(EncodeDate(2024, 1, 1) + h / 24.0, 60, f.Collector, true);
            // Checked at every step, because one NaN would spoil the whole sum without telling
            // which hour it came from.
            ASSERT_TRUE(std::isfinite(r.Production) && std::isfinite(r.ProductionShade)) << f.Name << " hour " << h;
            sum += r.Production;
            shade += r.ProductionShade;
            rad += r.TotalRad;
        }
        got += QStringLiteral("%1 %2 %3 %4\n")
                   .arg(QLatin1String(f.Name))
                   .arg(sum, 0, 'g', 10)
                   .arg(shade, 0, 'g', 10)
                   .arg(rad, 0, 'g', 10);
    }
    // Printed before the golden file is opened and in the same layout, so the new values can be
    // seen even when the file is missing.
    if (qEnvironmentVariableIsSet("KX_PRINT_SOLAR_YIELDS")) std::fprintf(stderr, "%s", got.toUtf8().constData());
    QFile golden(DataFile(QStringLiteral("units/solar_yearly_yields.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList want = QString::fromUtf8(golden.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList have = got.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Stops here on a different number of lines, so that the loop below cannot index past the end.
    ASSERT_EQ(have.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i) {
        const QStringList w = want[i].split(QLatin1Char(' ')), g = have[i].split(QLatin1Char(' '));
        ASSERT_EQ(w.size(), 4);
        ASSERT_EQ(g[0], w[0]);
        // The tolerance is relative: 1e-5 for a yield of 1000. It is wider than the rounding to 10
        // significant digits, and a golden value of 0 has to be met exactly.
        for (int c = 1; c < 4; ++c)
            EXPECT_NEAR(g[c].toDouble(), w[c].toDouble(), 1e-8 * std::fabs(w[c].toDouble())) << want[i].toStdString();
    }
}

}  // namespace
}  // namespace kx::test
