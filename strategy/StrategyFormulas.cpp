/*
 * Turns cost-line coefficients into the text of a formula. NpcLineFormula and NpcMaxAllowedFormula
 * take their market from MarketOf, the name of its price series from SpotPrognosisSymbol, and
 * leave the joining of slope, symbol and constant to LineText. No state is kept here: units,
 * markets and series are read through their global accessors, so a text is as current as the
 * coefficients at the moment of the call.
 */
#include "strategy/StrategyFormulas.h"

#include "platform/rtl/NumFormat.h"
#include "strategy/StrategyValues.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"

#include <limits>

namespace kx {
namespace {

// At most four decimals: a slope of 0.00004 is written as 0.
const QString kNumPattern = QStringLiteral("0.####");

QString ForcedText(TAutoPrioType RowClass)
{
    // A lower number ranks earlier, hence the negative one for aptHigh. Both callers pass aptHigh
    // or aptLow and nothing else.
    return RowClass == aptHigh ? QStringLiteral("-999999999") : QStringLiteral("999999999");
}

// "a*SYMBOL(_)" followed by b with its sign; the slope part only when a symbol is known.
QString LineText(double A, const QString& Symbol, double B)
{
    QString t;
    if (!Symbol.isEmpty()) t = FormatFloat(kNumPattern, A) + QLatin1Char('*') + Symbol + QStringLiteral("(_)");
    const QString b = FormatFloat(kNumPattern, B);
    // A negative constant brings its own minus sign. With A = -0.5 and symbol S, B = 12 gives
    // "-0.5*S(_)+12" and B = -3 gives "-0.5*S(_)-3".
    if (B >= 0 && !t.isEmpty()) t += QLatin1Char('+');
    return t + b;
}

// The unit's wholesale market, or the first one for a unit without market.
const TPriorityPeriods* MarketOf(const TEnergyPlant& Unit, bool& Own)
{
    // Own also stays false when the unit's id names a market that is not a wholesale one; the
    // first market is used then too.
    Own = false;
    const TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    if (!markets || markets->GetMarketCount(mmtWholesale) == 0) return nullptr;
    if (Unit.ElectricityMarketID() != 0)
        if (const TPriorityPeriods* m = markets->UidToData(Unit.ElectricityMarketID());
            m && m->MainMarketType() == mmtWholesale) {
            Own = true;
            return m;
        }
    return markets->GetData(mmtWholesale, 0);
}

}  // namespace

QString SpotPrognosisSymbol(uint32_t ExternID)
{
    const TExtCondCalc* ext = GetExtCondCalc();
    if (!ext || ExternID == 0) return QString();
    const TExtCondWeather* w = ext->GetWeatherUID(ExternID);
    if (!w) return QString();
    // A series without prognosis is its own prognosis: the formula must name a series.
    if (w->PrognosisID() != 0 && ext->GetWeatherUID(w->PrognosisID())) return ext->WeatherUidToSymbol(w->PrognosisID());
    return w->Symbol();
}

QString NpcLineFormula(const TEnergyPlant& Unit, TAutoPrioType RowClass, const TStrategyMessage& ShowMessage)
{
    if (RowClass == aptHigh || RowClass == aptLow) return ForcedText(RowClass);
    const bool cooling = Unit.CoolProduction();
    const double a = cooling ? Unit.EcoCoolCoeffAx : Unit.EcoCoeffAx;
    // A cooling line is raised by ten million: a constant of 50 is written as 10000050.
    const double b = cooling ? Unit.EcoCoolCoeffB + 10000000.0 : Unit.EcoCoeffB;
    QString symbol;
    // A constant cost needs no price, so no market is looked up and no message is shown.
    if (a != 0) {
        bool own = false;
        const TPriorityPeriods* m = MarketOf(Unit, own);
        if (!own && ShowMessage)
            ShowMessage(QStringLiteral("Please check operation strategy function for:") + QLatin1Char(' ') +
                        Unit.GetDataName());
        if (m && m->ExternID() != 0) symbol = SpotPrognosisSymbol(m->ExternID());
    }
    return LineText(a, symbol, b);
}

QString NpcMaxAllowedFormula(const TEnergyPlant& AbsorptionChiller, TAutoPrioType RowClass)
{
    const TEnergyPlantCalc* units = GetEnergyPlantCalc();
    if (!units || !units->IsProductionUnitTypeFoundAuto(puElectricalCool)) return QString();
    // The reference: the electric chiller that cools cheapest at a price of 1000; of
    // equal ones the first.
    const TEnergyPlant* ref = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < units->ProductionUnitCount(); ++i) {
        const TEnergyPlant* u = units->GetProdUnit(i);
        if (!u || u->PUType() != puElectricalCool) continue;
        // Slope 0.2 with constant 30 scores 230 and beats slope 0.25 with constant 10, which
        // scores 260.
        const double c = u->EcoCoolCoeffAx * 1000.0 + u->EcoCoolCoeffB;
        if (c < best) {
            best = c;
            ref = u;
        }
    }
    if (!ref) return QString();
    // Tested after the search, so that a missing reference gives an empty text even for a forced
    // row.
    if (RowClass == aptHigh || RowClass == aptLow) return ForcedText(RowClass);
    const double r = TPriorityPeriodsCalc::CoolingRatio(AbsorptionChiller);
    const double f = ref->EcoCoolCoeffAx * r;
    // The constants' difference is scaled by the ratio: with r = 0.7, a reference of 0.2 and 30
    // and an own constant of 9, the limit is 0.14 times the price plus 14.7.
    const double g = (ref->EcoCoolCoeffB - AbsorptionChiller.EcoCoolCoeffB) * r;
    bool own = false;
    const TPriorityPeriods* m = MarketOf(*ref, own);
    if (!m || (m->MarketType() != mtSpotMarketUserDef && m->MarketType() != mtSpotMarketAuto))
        return QStringLiteral("0");
    QString symbol = SpotPrognosisSymbol(m->ExternID());
    if (symbol.isEmpty()) symbol = QStringLiteral("0");
    return LineText(f, symbol, g);
}

}  // namespace kx
