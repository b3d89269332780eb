// One calculation step of a solar unit: solar time and sun position, the split of
// global radiation, transposition to the tilted plane (beam by geometry, diffuse by an
// anisotropic sky model with horizon brightening, ground reflection), shading between
// rows on sloped ground, incidence-angle modifiers and the collector or PV yield.
#include <QtCore/QString>
#include <cmath>

#include "document/ConversionUnits.h"
#include "foundation/QELTimeZoneRules.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ExtCondCalc.h"
#include "units/SolarFieldRating.h"
#include "units/SolarUnitData.h"
#include "units/StStorageBaseData.h"

namespace kx {

namespace {

// Full double precision for the sun's geometry and the degree conversion. The row-shading terms
// mix it with the single-precision constants below, so replacing one set by the other shifts the
// results slightly.
constexpr double SolarPi = 3.141592653589793;
// The shading formulas were fitted with single-precision constants; they stay so.
constexpr double SolarHalfPiSingle = 1.5707963705062866;
constexpr double SolarPiSingle = 3.1415927410125732;
// In W/m2. It scales the clearness index and the sky model, and it also caps the collector's
// output per square metre.
constexpr double SolarConstant = 1367.0;
// Marks a missing mean fluid temperature. The value fits exactly into a double, so the equality
// test in CalcValues is reliable after the conversion.
constexpr int32_t SolarInvalidTemperature = 2147483647;

double SolarRad(double Degrees) { return Degrees * SolarPi / 180.0; }

// Max and Min of the run-time library: the second operand when the test fails (also
// for a NaN first operand), so the shading fractions keep their fitted behaviour.
double SolarMax(double A, double B) { return A > B ? A : B; }
// Operand order matters: with a NaN in A this returns B, whereas std::min(A, B) would hand the NaN
// on. The shading code relies on that to end with a number.
double SolarMin(double A, double B) { return A < B ? A : B; }

// The sun's geometry of one day at one latitude.
struct TSolarDayGeometry {
    double Delta = 0;  // declination
    double Phi = 0;    // latitude
    double SinDelta = 0, CosDelta = 0, SinPhi = 0, CosPhi = 0;

    // Only the date part of T counts. Day 81 gives sin(360°) and so a declination of 0 (equinox);
    // day 172 gives nearly the full 23.45 degrees.
    TSolarDayGeometry(TDateTime T, double LatitudeRad) : Phi(LatitudeRad)
    {
        const int n = DayOfTheYear(T);
        Delta = SolarRad(23.45) * std::sin(SolarRad(360) * (284 + n) / 365.0);
        SinDelta = std::sin(Delta);
        CosDelta = std::cos(Delta);
        SinPhi = std::sin(Phi);
        CosPhi = std::cos(Phi);
    }
    // Unclamped cosine of the zenith angle at hour angle Omega.
    double CosZenith(double Omega) const { return SinDelta * SinPhi + CosDelta * CosPhi * std::cos(Omega); }
    // Unclamped cosine of the incidence angle on a plane of tilt Beta and orientation Gamma.
    double CosIncidence(double Omega, double Beta, double Gamma) const
    {
        // With Beta = 0 this reduces to CosZenith. A negative result means that the sun stands
        // behind the plane; clamping is left to the caller.
        return SinDelta * SinPhi * std::cos(Beta) - SinDelta * CosPhi * std::sin(Beta) * std::cos(Gamma) +
               CosDelta * CosPhi * std::cos(Beta) * std::cos(Omega) +
               CosDelta * SinPhi * std::sin(Beta) * std::cos(Gamma) * std::cos(Omega) +
               CosDelta * std::sin(Beta) * std::sin(Gamma) * std::sin(Omega);
    }
    // The sunset hour angle. The sun that never rises gives 0 (polar night), the sun
    // that never sets almost pi, so that sunset stays on the same day.
    double SunsetHourAngle() const
    {
        // Solves CosZenith(Omega) = 0. At the equinox the argument is 0 and the angle a quarter
        // turn, which makes sunrise and sunset fall six hours either side of noon.
        const double arg = -(SinDelta * SinPhi) / (CosDelta * CosPhi);
        if (arg > 1) return 0;
        if (arg < -1) return 3.1415916535897934;
        return std::acos(arg);
    }
};

// Zero at solar noon, negative before it, 15 degrees an hour: 14:30 gives 37.5 degrees, returned
// in radians. T must already be solar time; milliseconds are dropped.
double SolarHourAngle(TDateTime T)
{
    uint16_t h = 0, m = 0, s = 0, ms = 0;
    DecodeTime(T, h, m, s, ms);
    return SolarRad((h + m / 60.0 + s / 3600.0 - 12) * 15);
}

// The date of T at 12 -/+ OmegaS/15 degrees hours (seconds 0).
TDateTime SolarDayTime(TDateTime T, double Hours)
{
    // Limits the time to 0:00 to 23:59 so that EncodeTime gets a valid hour and DateOf(T) stays
    // the date. An input of 6.5 becomes 6:30.
    const double clamped = std::min(std::max(Hours, 0.0), 23.0 + 59.0 / 60);
    const int h = int(std::floor(clamped));
    const int m = int(std::floor((clamped - h) * 60));
    return DateOf(T) + EncodeTime(h, std::min(m, 59), 0, 0);
}

// A number in the program's number format is taken as it stands; anything else is a
// formula of the external conditions at X.
double SolarInputValue(TExtCondCalc* Ext, const QString& Text, TDateTime X)
{
    double v = 0;
    if (TryStrToFloat(Text, v)) return v;
    return Ext ? Ext->EvaluateFormulaWithExternalTimeSeries(Text, X, nullptr) : 0;
}

// The value of a weather data set in the calculation year of T; 0 without the series.
double SolarWeatherValue(TExtCondCalc* Ext, uint32_t Id, TDateTime T)
{
    if (!Ext) return 0;
    const int32_t ndx = Ext->UIDToNdxWeather(Id);
    if (ndx < 0) return 0;
    const TTimeValue* ts = Ext->GetACalcWeatherData(Ext->YearNdx(T), ndx);
    return ts ? ts->Value(T) : 0;
}

// Converts a temperature reading, offset included. A temperature difference must not go through it
// directly; CalcValues subtracts two converted values for that.
double SolarToCelsius(double Value, const QString& UnitStr)
{
    static const TConvType celsius = KXConvType(QStringLiteral("Celsius"));
    const TConvType from = KXConvType(UnitStr);
    if (from == celsius) return Value;
    return ConvertOrDefault(Value, from, celsius, 0);
}

}  // namespace

// Works in a fixed chain: inputs, weather, solar time, sun position, then beam, diffuse and
// reflected radiation, each with and without row shading, and last the yield. Each stage reads
// fields of r set by the ones before, so the order matters. An early return hands back r as filled
// so far, the rest at its defaults.
TSolarCalcData TSolarUnitData::CalcValues(TDateTime X, int32_t /*StepMinutes*/, bool aIsCollector,
                                          bool InclAggregatedLosses)
{
    TSolarCalcData r;
    // TDateTime counts days, so a value below 1 carries no real date. This return comes before the
    // unit's members are touched.
    if (X < 1) return r;
    TExtCondCalc* ext = GetExtCondCalc();

    // Formula inputs at the step's start.
    const double inclination = SolarInputValue(ext, FInclinationEx, X);
    const double orientation = SolarInputValue(ext, FOrientationEx, X);
    const double noct = SolarInputValue(ext, FNOCTEx, X);
    const double tempCoeff = SolarInputValue(ext, FTempCoeffPowerEx, X);
    int32_t pmax = 0;
    // Text that is not a whole number is evaluated like the other inputs and then rounded, halves
    // away from zero: 2.6 becomes 3.
    if (!TryStrToInt(FPMaxEx, pmax)) pmax = int32_t(std::lround(SolarInputValue(ext, FPMaxEx, X)));
    double losses = 0;
    // Without the flag losses stay 0 and the photovoltaic factor (1 - losses / 100) is 1. A plain
    // number in FPowerLossesEx takes precedence over the aggregated calculation.
    if (InclAggregatedLosses) {
        if (!TryStrToFloat(FPowerLossesEx, losses)) losses = CalcAggregatedLosses(X);
    }
    static const TConvType meters = KXConvType(QStringLiteral("Meters"));
    const double height = ConvertOrDefault(FUnitHeight, KXConvType(FArrayShadingHeightUnitStr), meters, 0);
    const double distance =
        ConvertOrDefault(FDistanceBetweenRows, KXConvType(FArrayShadingDistanceUnitStr), meters, 0);
    {
        // The inputs of the step are stored as one set under the lock. The code below uses the
        // local copies, so another call that overwrites these members does not mix its values into
        // this step. The formulas are evaluated before the lock is taken, which keeps it short.
        const std::lock_guard<std::mutex> lock(FCalcValuesLock);
        Inclination = inclination;
        Orientation = orientation;
        NOCT = noct;
        TempCoeffPower = tempCoeff;
        FPMax = pmax;
        PowerLosses = losses;
        UnitHeightInMeter = height;
        DistanceBetweenRowsInMeter = distance;
    }

    // The weather of the step, read just after its start.
    const TDateTime xr = X + 1.0 / 86400;
    const double ambient = SolarWeatherValue(ext, uint32_t(FAmbientWeatherTSID), xr);
    const double radiation = SolarWeatherValue(ext, uint32_t(FDirectOrAggregatedRadTSID), xr);
    // In aggregated mode the one series holds global radiation; its diffuse part is derived
    // further down from the clearness of the sky.
    const double diffuse = FAggregatedRadFlag ? 0 : SolarWeatherValue(ext, uint32_t(FDiffuseRadTSID), xr);

    // The tube branch at the end dereferences this table, so a tube unit without it stops here,
    // before any field of r is set.
    if (FIsTube && !FIncModCalcData) return r;

    // Set ahead of the sun test so that night steps report the air temperature too.
    r.Temperature = SolarToCelsius(ambient, FAmbientTempUnitStr);
    bool sun = false;
    if (FAggregatedRadFlag) {
        r.AggregatedRadiation = radiation;
        sun = radiation > 0;
    } else {
        r.BeamRadHorz = std::max(radiation, 0.0);
        r.DiffuseRadHorz = std::max(diffuse, 0.0);
        sun = r.BeamRadHorz + r.DiffuseRadHorz > 0;
    }
    // A dark step ends here with zero radiation. Everything below can count on a positive
    // radiation sum.
    if (!sun) return r;

    // Solar time of the step.
    const int n = DayOfTheYear(X);
    // The angle of the year in degrees, 0 on 1 January; it drives the equation of time below.
    r.B = (n - 1) * 360.0 / 365;
    const double bRad = SolarRad(r.B);
    // The steps are in the grid's zone, the project's standard time: no summer hour to
    // take off (the zone's daylight bias is 0 there).
    const TTZI tzi = ext ? ext->CalculationGridZone() : TTZI();
    // Minutes between zone time and local solar time, four per degree of longitude. With a bias of
    // -60 the zone meridian is 15 degrees, and a site at longitude 10 gets (15 - 10) * (-4) = -20
    // minutes.
    r.K = ((tzi.Bias / 60.0) * (-15) - GetLongitude()) * (-4);
    // The equation of time in minutes; 229.2 turns radians of the earth's rotation into minutes
    // (1440 / 2 pi). On 1 January B is 0 and the result about -2.9 minutes.
    r.Tj = 229.2 * (0.000075 + 0.001868 * std::cos(bRad) - 0.032077 * std::sin(bRad) -
                    0.014615 * std::cos(2 * bRad) - 0.04089 * std::sin(2 * bRad));
    // Both corrections are rounded to whole seconds separately, then converted to days. The shift
    // can carry a into the day before or after X.
    TDateTime a = X + (double(std::llround(60 * r.Tj)) + double(std::llround(60 * r.K))) / 86400;
    if (IsDaylightSavingTime(a, tzi)) a += tzi.DaylightBias / 1440.0;
    const TDateTime e = a + StorageCalcStepMinutes() / 1440.0;

    const double phi = SolarRad(GetLatitude());
    // Sunrise and sunset need a declination before the representative moment is known, so the
    // geometry is built once for the step's start and again for RealDT below.
    const TSolarDayGeometry day(a, phi);
    const double omegaS = day.SunsetHourAngle();
    const TDateTime sunrise = SolarDayTime(a, 12 - omegaS / SolarRad(15));
    const TDateTime sunset = SolarDayTime(a, 12 + omegaS / SolarRad(15));
    // The sun is taken at the middle of the lit part of the step. A step from 6:00 to 7:00 with
    // sunrise at 6:30 is calculated for 6:45; an afternoon step is cut at sunset in the same way.
    r.RealDT = HourOf(a) < 12 ? (std::max(sunrise, a) + e) / 2 : (a + std::min(sunset, e)) / 2;

    const TSolarDayGeometry geo(r.RealDT, phi);
    const double omega = SolarHourAngle(r.RealDT);
    const double cosZUnclamped = geo.CosZenith(omega);
    // The clamped value serves the beam ratio and the altitude, which is then 0 at the lowest. The
    // unclamped one is kept because the shading angles and the sky model must tell a sun below the
    // horizon from one on it.
    r.CosThetaZ = std::max(cosZUnclamped, 0.0);
    r.SolarAltitude = SolarPi / 2 - std::acos(r.CosThetaZ);

    // Splits global radiation by the clearness index KT. With 341.75 W/m2 and the sun 30 degrees
    // high, i0 is 683.5, KT 0.5 and the diffuse fraction 0.614: about 210 diffuse and 132 beam.
    if (FAggregatedRadFlag) {
        const double i0 = r.CosThetaZ * SolarConstant;
        // With the sun at or below the horizon i0 is 0 and KT is set to 0. The first branch then
        // limits 1.02 to 1, so all radiation counts as diffuse.
        r.KT = i0 != 0 ? std::min(r.AggregatedRadiation / i0, 1.0) : 0;
        const double sinAlpha = std::sin(r.SolarAltitude);
        if (r.KT <= 0.3)
            r.IdFrac = std::min(1.02 - 0.254 * r.KT + 0.0123 * sinAlpha, 1.0);
        else if (r.KT <= 0.78)
            r.IdFrac = std::max(std::min(1.4 - 1.749 * r.KT + 0.177 * sinAlpha, 0.97), 0.1);
        else
            r.IdFrac = std::max(0.486 * r.KT - 0.182 * sinAlpha, 0.1);
        r.DiffuseRadHorz = r.IdFrac * r.AggregatedRadiation;
        // Taken as the remainder so that beam and diffuse add up to the measured global value.
        r.BeamRadHorz = r.AggregatedRadiation - r.DiffuseRadHorz;
    }

    const double beta = SolarRad(inclination);
    const double gamma = SolarRad(orientation);
    const double betaG = SolarRad(FInclinationGround);
    const double gammaG = SolarRad(FOrientationGround);
    const double h = height, d = distance;
    // At least one row, because the row averages divide by this number.
    const int32_t rows = std::max<int32_t>(FNumberOfRows, 1);
    const double nRows = rows;
    // Only the beam incidence turns the orientation south of the equator.
    const double gammaBeam = phi >= 0 ? gamma : gamma + SolarPi;
    // A sun behind the plane gives 0 and so no beam.
    const double cosTheta = std::max(geo.CosIncidence(omega, beta, gammaBeam), 0.0);

    // Beam.
    r.Rb = std::fabs(r.CosThetaZ) > 0.01 ? cosTheta / r.CosThetaZ : 0;
    // Rb is 0 when the sun stands less than about 0.6 degrees above the horizon; the ratio would
    // otherwise grow without limit and magnify a small beam reading.
    r.BeamRadIncl = r.BeamRadHorz * r.Rb;
    const double thetaZ = std::acos(cosZUnclamped);
    // In the shading terms the hour angle takes the place of the sun's azimuth. On level ground
    // both slopes are 0.
    const double sa = std::asin(std::sin(betaG) * std::cos(omega - gammaG));  // ground slope towards the sun
    const double sb = std::asin(std::sin(betaG) * std::cos(gamma - gammaG));  // ground slope across the rows
    if (FIncludeArrayShading) {
        const double L = std::cos(beta) * h / (std::cos(sb - sa) * std::cos(omega - gamma));
        // The law of cosines gives the third side of the triangle formed by L and the row's
        // vertical height; the law of sines then gives its angle m.
        const double g = std::sqrt(L * L + std::pow(h * std::sin(beta), 2) -
                                   2 * L * h * std::sin(beta) * std::cos(SolarHalfPiSingle - (sb - sa)));
        const double m = std::asin(std::sin(SolarHalfPiSingle - sa) * h * std::sin(beta) / g);
        const double rr = SolarHalfPiSingle - (thetaZ - sa);
        const double v = std::sin(SolarPiSingle - m - rr);
        // The shaded share of a row behind another, held to 0 to 1. A NaN in the shadow term alone
        // counts as no shade, while a NaN in g leaves the quotient NaN and so full shade. Using
        // std::max and std::min here would pass the NaN on to the yield.
        const double w = SolarMin(
            SolarMax(g - std::fabs(std::cos(sb) * d / (std::cos(omega - gamma) * std::cos(sa))) * std::sin(rr) / v, 0) /
                g,
            1);
        // The front row has nothing before it, so only nRows - 1 rows lose w. Five rows with w =
        // 0.25 give 4 * 0.25 / 5 = 0.2, and the beam drops by a fifth.
        r.ShFrac = (nRows - 1) * w / nRows;
        r.BeamRadInclShade = r.BeamRadIncl * (1 - r.ShFrac);
    } else {
        r.BeamRadInclShade = r.BeamRadIncl;
    }

    // Diffuse: the sky model. Below the horizon there is no circumsolar part.
    const double gb = r.BeamRadHorz, gd = r.DiffuseRadHorz;
    // The share of diffuse light treated as coming from the sun's direction. A beam of 400 with a
    // zenith cosine of 0.5 gives 800 / 1367 = 0.585; the cap at the solar constant keeps A at 1 or
    // less for a low sun.
    const double A = cosZUnclamped > 0 ? std::min(gb / cosZUnclamped, SolarConstant) / SolarConstant : 0;
    const double f = gb + gd > 0 ? std::sqrt(gb / (gb + gd)) : 1;
    // Weights the horizon brightening by the tilt against the ground, so it vanishes for a plane
    // parallel to the slope.
    const double s3 = std::pow(std::sin((beta - betaG) / 2), 3);
    const double circumsolar = cosZUnclamped > 0 ? A * geo.CosIncidence(omega, beta, gamma) / cosZUnclamped : 0;
    // A level plane on level ground gives (1 - A) + A = 1 with the sun up: diffuse radiation
    // passes unchanged. The circumsolar part can be negative when the sun is behind the plane,
    // hence the lower limit.
    r.Rd = std::max(std::min((1 - A) / 2 * (1 + std::cos(beta)) * (1 + f * s3) + circumsolar, 2.0), 0.0);
    if (FIncludeArrayShading) {
        double sum = 0;
        bool nan = false;
        // Averages ten strips of the collector's slant height, taken at their midpoints 0.05 h to
        // 0.95 h. In each strip 180 - psi replaces the tilt as the angle that limits the visible
        // sky; with very wide rows it approaches beta - betaG.
        for (int i = 0; i < 10 && !nan; ++i) {
            const double hi = (2 * i + 1) * 0.05 * h;
            const double di = std::sqrt(hi * hi + d * d - 2 * hi * d * std::cos(beta - betaG));
            const double psi = std::acos((hi * hi + di * di - d * d) / (2 * hi * di)) * 180 / SolarPi;
            // A row height of 0, for example, makes the quotient 0 / 0. One such strip discards
            // the whole average and Rdsh becomes 1.
            if (std::isnan(psi)) {
                nan = true;
                break;
            }
            sum += std::max(std::min((1 - A) / 2 * (1 + std::cos(SolarRad(180 - psi))) * (1 + f * s3) +
                                         circumsolar * (1 - r.ShFrac),
                                     2.0),
                            0.0);
        }
        r.Rdsh = nan ? 1 : sum / 10;
    }
    r.DiffuseRadIncl = gd * r.Rd;
    // The mean over the rows: the front row sees the open sky, the others the reduced one. Five
    // rows with 0.9 and 0.8 give (0.9 + 4 * 0.8) / 5 = 0.82.
    r.DiffuseRadInclShade = FIncludeArrayShading ? gd * (r.Rd + r.Rdsh * (nRows - 1)) / nRows : r.DiffuseRadIncl;

    // Ground reflection.
    r.Rr = (1 - std::cos(beta)) / 2 * FReflectionFactor;
    // At a tilt of 60 degrees and a reflection factor of 0.2, Rr is 0.25 * 0.2 = 0.05, so 800 W/m2
    // on the ground add 40. A level plane gets nothing.
    r.ReflRadIncl = (gb + gd) * r.Rr;
    if (FIncludeArrayShading) {
        const double u = (1 - std::cos(beta - sb)) * 0.1;
        {
            const double L = std::cos(beta) * h / (std::cos(sb - sa) * std::cos(omega));
            const double fl = std::sqrt(L * L + std::pow(h * std::sin(beta), 2) -
                                        2 * L * h * std::sin(beta) * std::cos(SolarHalfPiSingle - (sb - sa)));
            const double l = std::asin(std::sin(SolarHalfPiSingle - sa) * h * std::sin(beta) / fl);
            const double c = thetaZ - sa;
            double w = 0;
            // At this angle the sine in the divisor is 0. The term w, the row spacing less the
            // shadow, then stays 0 and only the front row receives reflected beam.
            if (!SameValue(c, SolarHalfPiSingle))
                w = SolarMax(std::cos(sb) * d / (std::cos(omega - gamma) * std::cos(sa)) -
                                 fl * std::sin(SolarPiSingle - l - (SolarHalfPiSingle - c)) /
                                     std::sin(SolarHalfPiSingle - c),
                             0);
            r.Rrb = (u * SolarMin(w / h, 1) * (nRows - 1) + u) / nRows;
        }
        {
            const double dd = std::sqrt(h * h + d * d - 2 * h * d * std::cos(beta - sb));
            // At beta = 0 the triangle can collapse into a line, where rounding may push the acos
            // argument outside its range. With h = 4, d = 10 and level ground the argument is
            // exactly -1, which is pi.
            const double psi = beta == 0 ? SolarPi : std::acos((h * h + dd * dd - d * d) / (2 * h * dd));
            r.Rrd = (u * psi / (SolarPiSingle - (beta - sb)) * (nRows - 1) + u) / nRows;
        }
        r.ReflRadInclShade = gb * r.Rrb + gd * r.Rrd;
    } else {
        r.ReflRadInclShade = r.ReflRadIncl;
    }

    if (!aIsCollector) {
        r.TotalRad = r.BeamRadIncl + r.DiffuseRadIncl + r.ReflRadIncl;
        r.TotalRadShade = r.BeamRadInclShade + r.DiffuseRadInclShade + r.ReflRadInclShade;
        // The cell warms with the radiation, so output is not proportional to G. Capacity 10, G
        // 800, NOCT 45, air 20, coefficient -0.4 and losses of 10 percent give a cell at 45
        // degrees and 10 * 0.8 * 0.92 * 0.9 = 6.624.
        const auto pv = [&](double G) {
            return FInstalledElecCapacity * G / 1000 *
                   (1 + tempCoeff / 100 * (r.Temperature + G / 1000 * (noct - 20) / 0.8 - 25)) * (1 - losses / 100);
        };
        r.Production = std::max(0.0, pv(r.TotalRad));
        r.ProductionShade = std::max(0.0, pv(r.TotalRadShade));
        return r;
    }

    // Mean fluid temperature.
    const auto fluid = [&](uint32_t WeatherId, double Constant, const QString& UnitStr) {
        // A weather id of 0 selects the constant; either way the value is read in the unit given.
        const double v = WeatherId != 0 ? SolarWeatherValue(ext, WeatherId, xr) : Constant;
        return SolarToCelsius(v, UnitStr);
    };
    const double forward = fluid(FForwardTemperatureWeather, FForwardTemperature, FForwardTemperatureUnitStr);
    const double back = fluid(FReturnTemperatureWeather, FReturnTemperature, FReturnTemperatureUnitStr);
    double drop = 0;
    if (FTempOnDemandSide)
        drop = FTempDropOverExchanger * (SolarToCelsius(1, FTempDropOverExchangerUnitStr) -
                                         SolarToCelsius(0, FTempDropOverExchangerUnitStr));
    // The return must be colder than the forward flow. Otherwise, also with a NaN, the marker is
    // set and the yields are 0, while the radiation parts already in r remain.
    const double tm = back < forward ? (forward + back) / 2 + drop : double(SolarInvalidTemperature);
    if (tm == SolarInvalidTemperature) {
        r.Production = r.ProductionShade = 0;
        return r;
    }

    // Effective radiation through the incidence-angle modifiers.
    if (FIsTube) {
        // The zenith angle projected onto the collector's lengthwise plane, less the tilt. ThetaT
        // below is the crosswise counterpart and divides by cosTheta, hence the threshold there.
        r.ThetaL = std::fabs(std::atan(std::tan(thetaZ) * std::cos(omega - gamma)) - beta);
        if (cosTheta > 0.01) {
            r.ThetaT = std::fabs(std::atan(std::sin(thetaZ) * std::sin(omega - gamma) / cosTheta));
            r.KThetaT = FIncModCalcData->GetKThetaTForRad(r.ThetaT);
        }
        r.KThetaL = FIncModCalcData->GetKThetaLForRad(r.ThetaL);
        r.KThetaDiffuse = FIncModCalcData->KThetaDiffuse;
        r.KThetaBeam = r.KThetaT * r.KThetaL;
        r.TotalRad = r.BeamRadIncl * r.KThetaBeam + (r.DiffuseRadIncl + r.ReflRadIncl) * r.KThetaDiffuse;
        r.TotalRadShade =
            r.BeamRadInclShade * r.KThetaBeam + (r.DiffuseRadInclShade + r.ReflRadInclShade) * r.KThetaDiffuse;
    } else {
        // Beam uses its true incidence angle; diffuse and reflected light come from many
        // directions and are treated as if arriving at 60 degrees.
        const double kb = IncidenceCorrectionFactor(std::acos(cosTheta));
        const double k60 = IncidenceCorrectionFactor(SolarRad(60));
        r.TotalRad = kb * r.BeamRadIncl + k60 * (r.DiffuseRadIncl + r.ReflRadIncl);
        r.TotalRadShade = kb * r.BeamRadInclShade + k60 * (r.DiffuseRadInclShade + r.ReflRadInclShade);
    }

    // Collector yield.
    static const TConvType squareMeters = KXConvType(QStringLiteral("SquareMeters"));
    const double area = ConvertOrDefault(FTotalArea, KXConvType(FTotalAreaUnitStr), squareMeters, 0);
    const double dt = tm - r.Temperature;
    // Output per square metre. With N0 0.8, K0 3.5, K1 0.015, G 800 and dt 40 it is 640 - 140 - 24
    // = 476 W. Fluid colder than the air turns the linear loss into a gain, which the cap limits.
    const auto q = [&](double G) { return std::min(FN0 * G - FK0 * dt - FK1 * dt * dt, SolarConstant); };
    const double pipes = 1 - FPercentLossInPipes / 100.0;
    // From W to MW; a net loss counts as 0. For 1000 m2 the 476 W above give 0.476 MW, and 5
    // percent pipe loss leaves 0.452.
    r.Production = std::max(area * q(r.TotalRad) / 1000000, 0.0) * pipes;
    r.ProductionShade = std::max(area * q(r.TotalRadShade) / 1000000, 0.0) * pipes;
    return r;
}

// The yield formula of CalcValues at G = 1000 and dt = 0, without its cap; keep the two in step.
// 1000 m2 with N0 0.8 and 5 percent pipe loss rate at 0.76 MW.
double SolarCollectorRatedPowerMW(const TSolarUnitData& Solar)
{
    static const TConvType squareMeters = KXConvType(QStringLiteral("SquareMeters"));
    const double area = ConvertOrDefault(Solar.TotalArea(), KXConvType(Solar.TotalAreaUnitStr()), squareMeters, 0);
    const double pipes = 1 - Solar.PercentLossInPipes() / 100.0;
    return std::max(area * Solar.N0() * 1000 / 1000000 * pipes, 0.0);
}

}  // namespace kx
