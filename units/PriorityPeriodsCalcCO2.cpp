// The markets container's CO2: the factor series per calculation step of every market
// and the CO2 of carriers bought at a market.
#include <QtCore/QCoreApplication>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "document/KVMain.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "platform/systools/ParallelFor.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SitesServices.h"
#include "timeseries/ExtCondCalc.h"
#include "units/PriorityPeriodsCalc.h"

namespace kx {

namespace {

// Conversions of calculation code: a unit pair that cannot be converted gives 0 and a
// line in the calculation log (never a window).
double MarketCO2Convert(double Value, TConvType From, TConvType To)
{
    try {
        return Convert(Value, From, To);
    } catch (const EConversionError&) {
        SitesCalcLogWarning(QStringLiteral("Conversion error: ") + ConvTypeToDescription(From) + QLatin1Char(' ') +
                            ConvTypeToDescription(To));
        return 0;
    }
}

TConvType ProjectCO2MassUnit()
{
    const TSettings* s = Settings();
    return s ? KXConvType(s->muMassCO2Str) : CIllegalConvType;
}

// A fresh expression for a factor formula: the external conditions' symbols, the
// economy's evaluation type.
void SetUpCO2Expression(TKXArtExpression& Expr)
{
    if (const auto& vars = SitesServices().CreateVariableListExternCond) vars(Expr);
    Expr.SetecoCalcType(ectEconomy);
}

// Digits, blanks, signs, the four operations, brackets and decimal separators only: a
// formula without a letter or "_" names no symbol and no function.
bool WithoutSymbols(const QString& Formula)
{
    bool digit = false;
    for (const QChar ch : Formula) {
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
            digit = true;
            continue;
        }
        if (!QStringLiteral(" +-*/().,").contains(ch)) return false;
    }
    return digit;
}

}  // namespace

void TPriorityPeriodsCalc::PopulateACO2InputValues()
{
    TKVMain* alt = Owner();
    auto* ext = alt ? dynamic_cast<TExtCondCalc*>(alt->RootDataRegister().GetFromId(ridExtCondCalc)) : nullptr;
    if (!ext) return;
    auto* pidCalc = dynamic_cast<TProjectIDCalc*>(alt->RootDataRegister().GetFromId(ridProjectIDCalc));
    const TProjectID* pid = pidCalc ? pidCalc->GetData() : nullptr;
    const int32_t stepMinutes = pid && pid->CalcPeriodLengthMinutes() > 0 ? pid->CalcPeriodLengthMinutes() : 60;
    const double step = stepMinutes / 1440.0;
    const int32_t years = ext->YearSlotsInCalculation();
    // Year slots begin at midnight of the first day of the calculation's first month.
    const TDateTime first = StartOfTheMonth(ext->CalcStartTime());
    const TConvType projectMass = ProjectCO2MassUnit();

    const int32_t months = ext->MonthsInCalculationNew();

    // A market's factor of one direction: its expression and the unit's conversion.
    struct TFactor {
        TKXArtExpression Expr;
        double C = 0;
    };
    auto factorText = [](TPriorityPeriods& m, bool Import) -> const QString& {
        return Import ? m.CO2ImportFactorEx() : m.CO2ExportFactorEx();
    };
    auto makeFactor = [&](TPriorityPeriods& m, bool Import) {
        auto f = std::make_unique<TFactor>();
        SetUpCO2Expression(f->Expr);
        f->Expr.Compile(factorText(m, Import));
        const double scale = m.GetEnergyUnitScaleFactor(m.euCO2perEnergyStr());
        f->C = scale != 0 ? MarketCO2Convert(1, m.muCO2(), projectMass) / scale : 0.0;
        return f;
    };
    auto evaluate = [](TFactor& F, TDateTime t) {
        try {
            return F.Expr.ComputeN(t);
        } catch (const std::exception&) {
            return double(NAN);
        }
    };
    // A factor of numbers and arithmetic alone reads no symbol (not even the time): its
    // value is the same at every step, so the formula runs at the first only, and the
    // series of an earlier fill of the same value on the same steps are kept as they are
    // (a calculation that follows another makes them again for nothing otherwise).
    struct TPlain {
        std::unique_ptr<TFactor> Factor;
        double Once = 0;
    };
    const size_t n = FData.size();
    std::vector<std::array<TPlain, 2>> plain(n);
    std::vector<char> keep(n, years > 0);
    auto sameFill = [&](TPriorityPeriods& m, bool Import, double Value) {
        const TPriorityPeriods::TCO2Fill& f = m.CO2Fill(Import);
        if (f.Filled.empty() || f.Filled.size() != size_t(years) || std::memcmp(&f.Value, &Value, sizeof(double)) != 0 ||
            f.First != first || f.Months != months || f.StepMinutes != stepMinutes)
            return false;
        for (int32_t y = 0; y < years; ++y) {
            const TTimeValue* tv = Import ? m.GetACO2ImportTV(y) : m.GetACO2ExportTV(y);
            const TPriorityPeriods::TCO2Fill::TYear& was = f.Filled[size_t(y)];
            if (!tv || tv != was.Series || tv->Count() != was.Count || (was.Count > 0 && tv->Times().back() != was.Last))
                return false;
        }
        return true;
    };
    // In the fill's order (the imports of every market, then the exports), as a failed
    // unit conversion is logged.
    for (const bool import : {true, false})
        for (size_t i = 0; i < n; ++i) {
            if (!WithoutSymbols(TKXArtExpression::ConvertText(factorText(*FData[i], import)))) {
                keep[i] = false;
                continue;
            }
            TPlain& p = plain[i][import];
            p.Factor = makeFactor(*FData[i], import);
            p.Once = evaluate(*p.Factor, first);
            keep[i] = keep[i] && std::isfinite(p.Once) && sameFill(*FData[i], import, p.Once * p.Factor->C);
        }

    for (size_t i = 0; i < n; ++i)
        if (!keep[i]) FData[i]->InitializeResultTimeSeries(months);
    for (const bool import : {true, false}) {
        for (size_t i = 0; i < n; ++i) {
            if (keep[i]) continue;
            TPriorityPeriods* m = FData[i];
            TPlain& p = plain[i][import];
            const std::unique_ptr<TFactor> general = p.Factor ? nullptr : makeFactor(*m, import);
            TFactor& factor = p.Factor ? *p.Factor : *general;
            const double c = factor.C;
            std::vector<TTimeValue*> series(size_t(std::max(years, 0)), nullptr);
            for (int32_t y = 0; y < years; ++y) {
                TTimeValue* tv = import ? m->GetACO2ImportTV(y) : m->GetACO2ExportTV(y);
                if (tv) {
                    tv->Clear();
                } else {
                    auto made = std::make_unique<TTimeValue>();
                    tv = made.get();
                    if (import)
                        m->SetACO2ImportTV(y, std::move(made));
                    else
                        m->SetACO2ExportTV(y, std::move(made));
                }
                series[size_t(y)] = tv;
            }
            // A year's steps from its first; a step that cannot be evaluated, or gives no
            // finite factor, counts 0: an infinite factor would spoil every CO2 sum.
            auto fillYear = [&](int32_t y, auto&& ValueAt) {
                const TDateTime b = IncMonth(first, 12 * y), e = IncMonth(b, 12);
                TTimeValue* tv = series[size_t(y)];
                tv->Reserve(int32_t((e - b) / step) + 1);
                int64_t failed = 0;
                for (int64_t j = 0;; ++j) {
                    const TDateTime t = b + double(j) * step;
                    if (t >= e) break;
                    double v = ValueAt(t);
                    if (!std::isfinite(v)) {
                        v = 0;
                        ++failed;
                    }
                    tv->InsertTimeValue(t, v * c);
                }
                return failed;
            };
            int64_t failed = 0;
            if (p.Factor && years > 0) {
                // The one value fills the years side by side.
                const double once = p.Once;
                std::vector<int64_t> failedInYear(series.size(), 0);
                ParallelFor(series.size(), PreparationThreads(), [&](size_t y) {
                    failedInYear[y] = fillYear(int32_t(y), [once](TDateTime) { return once; });
                });
                for (int64_t f : failedInYear) failed += f;
                if (failed == 0) {
                    TPriorityPeriods::TCO2Fill& f = m->CO2Fill(import);
                    f.Value = once * c;
                    f.First = first;
                    f.Months = months;
                    f.StepMinutes = stepMinutes;
                    f.Filled.clear();
                    for (const TTimeValue* tv : series)
                        f.Filled.push_back({tv, tv->Count(), tv->Count() > 0 ? tv->Times().back() : 0.0});
                }
            } else {
                for (int32_t y = 0; y < years; ++y) failed += fillYear(y, [&](TDateTime t) { return evaluate(factor, t); });
            }
            if (failed > 0)
                SitesCalcLogWarning(
                    QCoreApplication::translate("PriorityPeriodsCalc",
                                                "%1: the CO2 factor of %2 has no value at %3 steps; they count 0")
                        .arg(m->GetDataName(),
                             import ? QCoreApplication::translate("PriorityPeriodsCalc", "imports")
                                    : QCoreApplication::translate("PriorityPeriodsCalc", "exports"))
                        .arg(failed));
        }
    }
}

bool TPriorityPeriodsCalc::ShowCO2Electricity(int32_t AIndex) const
{
    if (AIndex >= 0) return Wholesale(AIndex).ShowCO2Factor();
    for (const TPriorityPeriods* m : FData)
        if (m->MainMarketType() == mmtWholesale && m->ShowCO2Factor()) return true;
    return false;
}

double TPriorityPeriodsCalc::GetCO2FactorFromFuel(uint32_t aFuelID, TDateTime DT) const
{
    const TPriorityPeriods* m = FuelMarketData(aFuelID, 0);
    if (!m) return 0;
    TKXArtExpression expr;
    SetUpCO2Expression(expr);
    expr.Compile(m->CO2ImportFactorEx());
    return expr.ComputeN(DT);
}

bool TPriorityPeriodsCalc::GetCO2FactorCheckedFromFuel(uint32_t aFuelID) const
{
    const TPriorityPeriods* m = FuelMarketData(aFuelID, 0);
    return m && m->ShowCO2Factor();
}

QString TPriorityPeriodsCalc::GetmuCO2StrFromFuel(uint32_t aFuelID) const
{
    const TPriorityPeriods* m = FuelMarketData(aFuelID, 0);
    return m ? m->muCO2Str() : QString();
}

TConvType TPriorityPeriodsCalc::GetmuCO2FromFuel(uint32_t aFuelID) const
{
    return KXConvType(GetmuCO2StrFromFuel(aFuelID));
}

bool TPriorityPeriodsCalc::GetIsCO2FactorHeatValueUnitFromFuel(uint32_t aFuelID) const
{
    const TPriorityPeriods* m = FuelMarketData(aFuelID, 0);
    if (!m) return false;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* fuel = fuels ? fuels->GetDataUID(aFuelID) : nullptr;
    return fuel && fuel->GetHeatValueChecked() && m->euCO2perEnergyStr() == fuel->euHeatUnitStr();
}

double TPriorityPeriodsCalc::CalcCO2FromFuel(double AFuelConsump, uint32_t aFuelID, TDateTime DT) const
{
    const TPriorityPeriods* m = FuelMarketData(aFuelID, 0);
    if (!m || !m->ShowCO2Factor()) return 0;
    const double f = MarketCO2Convert(GetCO2FactorFromFuel(aFuelID, DT), GetmuCO2FromFuel(aFuelID), ProjectCO2MassUnit());
    const double scale = m->GetEnergyUnitScaleFactor(m->euCO2perEnergyStr());
    return scale != 0 ? AFuelConsump * f / scale : 0.0;
}

double TPriorityPeriodsCalc::GetCO2FactorFuelEnvirMethodFromFuel(uint32_t aFuelID, TDateTime DT) const
{
    if (!FuelMarketData(aFuelID, 0)) return 0;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* fuel = fuels ? fuels->GetDataUID(aFuelID) : nullptr;
    const double kg = MarketCO2Convert(GetCO2FactorFromFuel(aFuelID, DT), GetmuCO2FromFuel(aFuelID),
                                       KXConvType(QStringLiteral("Kilograms")));
    const double perMWh = fuel ? MarketCO2Convert(1, fuel->euHeatEnergy(), KXConvType(QStringLiteral("MWh"))) : 0.0;
    return perMWh != 0 ? kg / perMWh : 0.0;
}

double TPriorityPeriodsCalc::GetCO2FactorFuelNOTEnvirMethodFromFuel(uint32_t aFuelID, TDateTime DT) const
{
    if (!FuelMarketData(aFuelID, 0)) return 0;
    // Per the carrier's own heat-energy unit: no energy conversion.
    return MarketCO2Convert(GetCO2FactorFromFuel(aFuelID, DT), GetmuCO2FromFuel(aFuelID), ProjectCO2MassUnit());
}

}  // namespace kx
