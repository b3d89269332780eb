// The steps for data saved up to version 4.9.412: electricity functions of payments,
// minimum operation times in calculation steps, one tariff period per market, the kinds
// and the single output of solar and heat-pump units, fuel outputs, capacity texts and
// the prognosis ids of series.
#include "interchange/ConversionSteps.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "platform/rtl/NumFormat.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageInletOutletData.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace kx {

namespace {

// Brings a project to the 4.9 form through separate steps that each walk part of the tree under
// C.Alt and change it in place. The form class name of a unit's node tells solar and heat-pump
// units from the others: one step sets the fuel outputs of ordinary units and passes over the
// special ones, whose energy types a later step trims. Payments are rewritten as text, and a
// formula that cannot be resolved is logged and kept. Some steps also read the calculation objects
// for the period length and the time series, and have a fallback or an early exit when these are
// absent. Times are converted from hours to steps in place, so that step must not run twice.
const QString kPvForm = QStringLiteral("TEUSolarVoltaicform");
const QString kTubeForm = QStringLiteral("TEUSolarHeatTubeCollectorform");
const QString kFlatForm = QStringLiteral("TEUSolarHeatCollectorform");
const QString kHeatPumpForm = QStringLiteral("TEUHeatPumpForm");

bool IsSolarForm(const QString& Form) { return Form == kPvForm || Form == kTubeForm || Form == kFlatForm; }
bool IsSpecialForm(const QString& Form) { return IsSolarForm(Form) || Form == kHeatPumpForm; }

// Null when there is no calculation object; the caller then assumes 60-minute periods.
TProjectID* ProjectIdent49()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

TPriorityPeriods* MarketNamed(TKVMain& Alt, const QString& Name)
{
    TPriorityPeriods* found = nullptr;
    const QString key = Name.trimmed();
    ForEachItem(CategoryNode(Alt, 690), [&](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        // The walk does not stop at a hit, so the test on found makes the first market win when
        // several names agree. Case and surrounding blanks are ignored.
        if (!found && m && m->GetDataName().trimmed().compare(key, Qt::CaseInsensitive) == 0) found = m;
    });
    return found;
}

// The older electricity words of a payment formula and the functions that replace them.
struct TElectricityWord {
    const char* Old;
    const char* New;
};
// The old words are in lower case because they are compared with a lower-cased formula. The new
// ones carry their opening parenthesis, ready for the market name.
constexpr TElectricityWord kElectricityWords[] = {
    {"xexportedelectricity", "ExportedElectricity("},
    {"ximportedelectricity", "ImportedElectricity("},
    {"xsoldelectricity", "SoldElectricity("},
    {"xpurchasedelectricity", "PurchasedElectricity("},
};

// "xExportedElectricity(M1)" and its kin become "ExportedElectricity(M1;All Periods)"
// with the market's price series as the payment's price. The new function takes the
// whole formula: what stood around the old word is dropped, and the log says so.
void RewriteElectricityFunction(TKVMain& Alt, TEconomyData& P)
{
    const QString formula = P.PaymentSelectFormular();
    // Splitting at either parenthesis puts the old word in part 0 and the market in part 1:
    // "2*xSoldElectricity(M1)*3" gives "2*xSoldElectricity", "M1" and "*3". Only part 0 is
    // searched for the old words.
    const QStringList parts = formula.split(QRegularExpression(QStringLiteral("[()]")));
    const QString first = parts.value(0).toLower();
    const TElectricityWord* word = nullptr;
    for (const TElectricityWord& w : kElectricityWords)
        if (first.contains(QLatin1String(w.Old))) {
            word = &w;
            break;
        }
    if (!word) return;
    const QString item = P.GetDataName();
    // This and the next two checks return before anything is written, so a payment is either
    // converted completely or left untouched.
    if (parts.size() < 2 || parts.at(1).trimmed().isEmpty()) {
        LogConversionWarning(QStringLiteral("Payment \"%1\": the formula %2 names no market in parentheses and was left as it was")
                                 .arg(item, formula));
        return;
    }
    const QString marketName = parts.at(1);
    TPriorityPeriods* market = MarketNamed(Alt, marketName);
    if (!market) {
        LogConversionWarning(QStringLiteral("Payment \"%1\": the formula %2 names the market \"%3\", which the project does not have; "
                                            "the formula was left as it was")
                                 .arg(item, formula, marketName));
        return;
    }
    TExtCondCalc* ext = GetExtCondCalc();
    // The market's ExternID is the id of its price series.
    TExtCondWeather* series = ext ? ext->GetWeatherUID(market->ExternID()) : nullptr;
    if (!series) {
        LogConversionWarning(QStringLiteral("Payment \"%1\": the market \"%2\" of the formula %3 has no price series; "
                                            "the formula was left as it was")
                                 .arg(item, marketName, formula));
        return;
    }
    const QString rewritten = QString::fromLatin1(word->New) + marketName + QStringLiteral(";All Periods)");
    // What the new formula does not keep: the text before the old word and after the
    // market's closing parenthesis.
    const qsizetype at = first.indexOf(QLatin1String(word->Old));
    const QString before = formula.left(at);
    // The search starts just behind the first parenthesis. In "2*xSoldElectricity(M1)*3" part 0
    // has 18 characters, so it starts at 19 and finds the closing one at 21; before is "2*" and
    // after is "*3". Without a closing parenthesis, after is empty.
    const qsizetype close = formula.indexOf(QLatin1Char(')'), parts.at(0).size() + 1);
    const QString after = close < 0 ? QString() : formula.mid(close + 1);
    const QString dropped = (before + after).trimmed();
    if (!dropped.isEmpty())
        LogConversionWarning(QStringLiteral("Payment \"%1\": the formula %2 became %3; the text %4 of the old formula was dropped")
                                 .arg(item, formula, rewritten, before.isEmpty() || after.isEmpty()
                                                                   ? QStringLiteral("\"%1\"").arg(before + after)
                                                                   : QStringLiteral("\"%1\" and \"%2\"").arg(before, after)));
    P.SetPaymentSelectFormular(rewritten);
    // The price becomes a time-series expression, the series' symbol followed by "(_)". The text,
    // the time-series flag and the per-unit flag are set together with the new formula.
    P.SetPriceAsTSString(series->Symbol() + QStringLiteral("(_)"));
    P.SetPriceAsTS(true);
    P.SetPricePerUnitFlag(true);
}

QString InsertedBefore(const QString& Text, const QString& Word, const QString& Insert)
{
    // Case-sensitive, and only the first occurrence counts: "5*Indeksfaktor" with the insert
    // "/TimestepsInMonth" becomes "5/TimestepsInMonth*Indeksfaktor".
    const qsizetype at = Text.indexOf(Word);
    if (at < 0) return Text;
    return Text.left(at) + Insert + Text.mid(at);
}

// Hours as a number of calculation steps, truncated. The hours are taken as the decimal
// the user entered (0.7 h in 6-minute steps is 7 steps, not 6.9999 of a binary float).
double HoursToSteps(double Hours, int32_t StepMinutes)
{
    // Going through text with QString's default six significant digits turns the nearest float of
    // 0.7 back into the decimal 0.7.
    const double hours = QString::number(float(Hours)).toDouble();
    const double steps = hours * 60 / StepMinutes;
    // The tiny relative addition lifts a product that landed just below a whole number before
    // truncation. It is far too small to round up real fractions: 1.5 h in 60-minute steps is
    // still 1. StepMinutes must not be 0.
    return std::trunc(steps + std::abs(steps) * 1e-9);
}

void ForEachPaymentOfGroups(TKVMain& Alt, const std::function<void(TEconomyData&)>& Visit)
{
    for (int32_t group : {0, 1})
        ForEachPayment(GroupNode(Alt, 800, group), [&Visit](TKVBaseData& d) {
            auto* e = dynamic_cast<TEconomyData*>(&d);
            // The type test keeps payment groups away from the visitor.
            if (e && e->PaymentType() == ptPayment) Visit(*e);
        });
}

}  // namespace

void PaymentElectricityFunctions(TVersionConversion& C)
{
    ForEachPaymentOfGroups(*C.Alt, [&C](TEconomyData& p) {
        // The formula of a fixed payment is replaced first, so whatever it held before is not
        // looked at by the rewriting below.
        if (p.PaymentConcern() == pcFixed) p.SetPaymentSelectFormular(QStringLiteral("1/12/TimestepsInMonth"));
        RewriteElectricityFunction(*C.Alt, p);
        // Read again here because RewriteElectricityFunction may just have stored a new formula.
        QString f = p.PaymentSelectFormular();
        f = InsertedBefore(f, QStringLiteral("*Indeksfaktor"), QStringLiteral("/TimestepsInMonth"));
        // The 6 is the length of "Stops(". Only the first occurrence is replaced, so "3*Stops(U1)"
        // becomes "3*Turnoffs(U1)".
        if (const qsizetype at = f.indexOf(QLatin1String("Stops(")); at >= 0) f.replace(at, 6, QStringLiteral("Turnoffs("));
        if (f != p.PaymentSelectFormular()) p.SetPaymentSelectFormular(f);
    });
    const TProjectID* pid = ProjectIdent49();
    const int32_t minutes = pid ? pid->CalcPeriodLengthMinutes() : 60;
    // A period length of 0 or less would make the division meaningless, so the times then stay as
    // they are.
    if (minutes > 0)
        ForEachEnergyPlant(*C.Alt, [minutes](TEnergyPlant& u) {
            // With 15-minute periods, 2 hours become 8 steps. The result goes into the same field,
            // and a second pass would read those 8 as hours and make 32 of them.
            if (u.MinimumOperatingTime() != 0) u.SetMinimumOperatingTime(float(HoursToSteps(u.MinimumOperatingTime(), minutes)));
            if (u.MinimumNonOperatingTime() != 0)
                u.SetMinimumNonOperatingTime(int32_t(HoursToSteps(u.MinimumNonOperatingTime(), minutes)));
        });
    ForEachItem(CategoryNode(*C.Alt, 690), [](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        // Markets with fixed tariffs keep the periods they have.
        if (!m || m->MarketType() == mtFixedTariffsUserDef || m->MarketType() == mtFixedTariffsAuto) return;
        m->Periods().Clear();
        m->Periods().Add();
        // One name for the one period added above, so names and periods agree in number. The
        // market's id makes it distinct: market 12 gets "x12".
        m->SetPeriodNames({QStringLiteral("x") + QString::number(m->UniqueID())});
    });
    ForEachUnitNode(*C.Alt, [](TKVSubData& n, TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s) return;
        // Heat pumps and all other forms keep their production unit type.
        if (n.FormClassName == kPvForm) s->SetProductionUnitType(puSolarPV);
        else if (n.FormClassName == kTubeForm) s->SetProductionUnitType(puTubeSolarCollector);
        else if (n.FormClassName == kFlatForm) s->SetProductionUnitType(puSolarCollector);
    });
}

void SingleOutputOfSolarAndHeatPumps(TVersionConversion& C)
{
    ForEachUnitNode(*C.Alt, [](TKVSubData& n, TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        // An output type that is already set wins; only an empty one is filled from the form.
        if (!s || !s->SingleEnergyOutputType().isEmpty()) return;
        if (n.FormClassName == kPvForm) s->SetSingleEnergyOutputType(QStringLiteral("Elec_Prod"));
        else if (n.FormClassName == kTubeForm || n.FormClassName == kFlatForm || n.FormClassName == kHeatPumpForm)
            s->SetSingleEnergyOutputType(QStringLiteral("Heat_Prod"));
    });
}

void FuelOutputsOfUnits(TVersionConversion& C)
{
    const std::vector<TFuels*> fuels = ProjectFuels(*C.Alt, true);
    ForEachUnitNode(*C.Alt, [&fuels](TKVSubData& n, TEnergyPlant& u) {
        // Solar and heat-pump units leave before any change, including the removal of fuel
        // consumer connections at the end. Ordinary units get that removal even without an
        // operation state.
        if (IsSpecialForm(n.FormClassName)) return;
        if (TOperState* s = FirstOperState(u)) {
            TLongWordAr& out = s->FuelOutputIDs();
            // The first output id is read before the list is cut to one entry; an empty list
            // yields 0.
            const uint32_t kept = out.Count() > 0 ? out.GetItem(0) : 0;
            out.SetCount(1);
            out.SetItem(0, kept);
            const QString single = s->SingleEnergyOutputType();
            static const QStringList plain = {QStringLiteral("Elec_Prod"), QStringLiteral("ProcHeat_Prod"),
                                              QStringLiteral("Heat_Prod"), QStringLiteral("Cool_Prod")};
            // A unit whose single output is electricity, heat, process heat or cooling has no fuel
            // output, which the list expresses as id 0.
            if (plain.contains(single)) out.SetItem(0, 0);
            if (single.contains(QLatin1String("_FuelProd"))) {
                // "Biogas_FuelProd" names the fuel "Biogas". The comparison is exact, including
                // case; if no fuel has that name, the id kept above stays.
                const QString name = QString(single).remove(QStringLiteral("_FuelProd"));
                for (TFuels* f : fuels)
                    if (f->GetDataName() == name) {
                        out.SetItem(0, f->UniqueID());
                        break;
                    }
                // Only the first curve point is trimmed to the output fuel. This comes after the
                // id has been settled, since the comparison uses it.
                if (s->PowerCurve().Count() > 0) {
                    TPowerCurve& first = s->PowerCurve().Items(0);
                    for (TFuels* f : fuels)
                        if (f->UniqueID() != out.GetItem(0))
                            RemoveEnergyType(first, first.energyTypes().getItemByTypeName(f->GetDataName()));
                }
            }
        }
        DeleteFuelConsumerConnections(u);
    });
    const auto tidy = [](TEconomyData& p) {
        // The lower-cased copy serves the tests only; the replacement runs on the original text,
        // so the rest of the formula keeps its case.
        const QString lower = p.PaymentSelectFormular().toLower();
        if (lower.contains(QLatin1String("privatewire_ep_exported(")) || lower.contains(QLatin1String("privatewire_ep_coveringowndemand(")))
            p.SetMiscFlags(TMiscFlags());
        if (lower.contains(QLatin1String("tsmean(")))
            p.SetPaymentSelectFormular(QString(p.PaymentSelectFormular()).replace(QStringLiteral("TSMean("), QStringLiteral("MonthMean("), Qt::CaseInsensitive));
    };
    ForEachPaymentOfGroups(*C.Alt, tidy);
    // Environment items are not under the two payment groups, so they are visited separately: a
    // payment directly, a group through the payments below it.
    if (TKVSubData* env = CategoryNode(*C.Alt, 750))
        for (int32_t i = 0; i < env->SubData().Count(); ++i) {
            TKVSubData& child = env->SubData().Items(i);
            auto* e = dynamic_cast<TEnvironmentdata*>(child.BaseData());
            if (!e) continue;
            if (e->PaymentType() == ptPayment) tidy(*e);
            if (e->PaymentType() == ptPaymentGroup)
                ForEachPayment(&child, [&tidy](TKVBaseData& d) {
                    auto* p = dynamic_cast<TEconomyData*>(&d);
                    if (p && p->PaymentType() == ptPayment) tidy(*p);
                });
        }
}

void WindFuelInputAndIncomeGraphic(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->ProductionUnitType() != puWindfarm) return;
        s->FuelInputIDs().SetCount(1);
        // A wind farm ends up with exactly one input entry, the id 0, whatever the list held.
        s->FuelInputIDs().SetItem(0, 0);
    });
    if (auto* eco = dynamic_cast<TecoExtCondBaseData*>(C.Alt->GetDataLevel0(800))) eco->SetShowOperationIncomeProductionGraphic(true);
}

void InletOutletCapacityTexts(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 650), [](TKVBaseData& d) {
        if (!dynamic_cast<TStStorageBatteryData*>(&d) && !dynamic_cast<TStStorageHydroData*>(&d) &&
            !dynamic_cast<TStStorageECarsData*>(&d))
            return;
        // static_cast makes no check at run time; the three type tests above are what keeps other
        // items of this category from being treated as inlet and outlet storages.
        auto& io = static_cast<TStStorageInletOutletData&>(d);
        io.SetInletCapacityEx(FloatToStr(io.InletCapacity));
        io.SetOutletCapacityEx(FloatToStr(io.OutletCapacity));
    });
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        // Only a rejection unit keeps rejection data.
        if (u.EnergyPlantType() == eptRejection) DeleteFuelConsumerConnections(u);
    });
}

void EnergyTypesOfSolarAndHeatPumps(TVersionConversion& C)
{
    ForEachUnitNode(*C.Alt, [&C](TKVSubData& n, TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || !IsSpecialForm(n.FormClassName)) return;
        // Without a fuel for the first output id the name is "x", and energy types with that name
        // are the ones kept below.
        const TFuels* out = FuelOfId(*C.Alt, s->FuelOutputIDs().Count() > 0 ? s->FuelOutputIDs().GetItem(0) : 0);
        const QString outName = out ? out->GetDataName() : QStringLiteral("x");
        const QString id = QString::number(u.UniqueID());
        for (int32_t j = 0; j < s->PowerCurve().Count(); ++j) {
            TEnergyTypesColl& types = s->PowerCurve().Items(j).energyTypes();
            // Runs backwards so that a deletion does not shift entries still to be visited. With
            // types Gas, x, Oil and the name "x", Oil goes at k = 2, x gets its expression at k =
            // 1, and Gas goes at k = 0.
            for (int32_t k = types.Count() - 1; k >= 0; --k) {
                if (!SameAsciiText(types.Items(k).eName(), outName)) {
                    types.Delete(k);
                    continue;
                }
                // A heat pump's expression also names the curve point, counted from 0: unit 12
                // gets "elheatpumpprod(12;0)" at its first point. A solar unit, photovoltaic ones
                // included, gets "SolarHeatProd(12)" at each point.
                types.Items(k).Output().SetValueEx(n.FormClassName == kHeatPumpForm
                                                       ? QStringLiteral("elheatpumpprod(%1;%2)").arg(id).arg(j)
                                                       : QStringLiteral("SolarHeatProd(%1)").arg(id));
            }
        }
        // The first output id stays, as the list is only cut or extended to one entry; the input
        // is set to 0.
        s->FuelOutputIDs().SetCount(1);
        s->FuelInputIDs().SetCount(1);
        s->FuelInputIDs().SetItem(0, 0);
    });
}

void SeriesPrognosisIds(TVersionConversion& C)
{
    // The ids of all market price series must be collected before the series are visited, since
    // the test below depends on the complete list.
    QList<uint32_t> priceSeries;
    ForEachItem(CategoryNode(*C.Alt, 690), [&priceSeries](TKVBaseData& d) {
        if (auto* m = dynamic_cast<TPriorityPeriods*>(&d)) priceSeries << m->ExternID();
    });
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    for (TKVSubData* group : {ext->GetTimeSeriesSubData(), ext->GetTimeSeriesFunctionSubData()})
        ForEachItem(group, [&priceSeries](TKVBaseData& d) {
            auto* w = dynamic_cast<TExtCondWeather*>(&d);
            // A series that no market uses becomes its own prognosis, while a price series keeps
            // its prognosis id. If a market refers to series 5, series 9 gets the prognosis id 9
            // and series 5 is not touched.
            if (w && !priceSeries.contains(w->UniqueID())) w->SetPrognosisID(w->UniqueID());
        });
}

}  // namespace kx
