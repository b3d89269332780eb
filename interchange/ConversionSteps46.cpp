// The steps for data saved up to version 4.6.768: heat-pump formulas, market names in
// payment formulas, rejection units, units of measure as texts and real priorities.
#include "interchange/ConversionSteps.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "economy/EconomyData.h"
#include "foundation/DynamicArrays.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/TransmissionData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/HeatPumpData.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StStorageTempTopBottomData.h"

namespace kx {

namespace {

// A character that continues a number or a name: the id is only replaced where it
// stands alone (the digits 12 of 125 or of Boiler12 are no id 12).
bool PartOfWord(QChar C)
{
    // A dot counts as part of the word, so the 12 in 12.5 is no id. Letters outside ASCII count as
    // well.
    return C.isLetterOrNumber() || C == QLatin1Char('_') || C == QLatin1Char('.') || C == QLatin1Char('\t');
}

}  // namespace

// Copies Text piece by piece and puts With where Number stands alone. Take "12+125" with "12" and
// "Spot": the 12 at 0 is followed by + and becomes Spot, the 12 at 3 is followed by 5 and stays,
// which gives "Spot+125". Number must not be empty, since the search would then not move on.
QString ReplaceWholeNumber(const QString& Text, const QString& Number, const QString& With)
{
    QString out;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = Text.indexOf(Number, from);
        if (at < 0) break;
        const qsizetype end = at + Number.size();
        const bool alone = (at == 0 || !PartOfWord(Text.at(at - 1))) && (end == Text.size() || !PartOfWord(Text.at(end)));
        out += Text.mid(from, at - from);
        out += alone ? With : Number;
        // Goes on behind the number found in Text, so the inserted With is not searched itself.
        from = end;
    }
    out += Text.mid(from);
    return out;
}

namespace {

// Everything but pukW gives "MW", so a caller that has to leave other values alone tests for pukW
// or puMW first.
QString PowerUnitText(TPowerUnit Unit) { return Unit == pukW ? QStringLiteral("kW") : QStringLiteral("MW"); }

bool IsThermalStorage(const TKVBaseData& D)
{
    return dynamic_cast<const TStStorageHeatData*>(&D) || dynamic_cast<const TStStorageCoolData*>(&D);
}

bool KeptPowerUnitIsKW(const TKVBaseData& D)
{
    return D.GetDeprecatedPropertyValue(QStringLiteral("PowerUnit")).toString() == QLatin1String("pukW");
}

void SetConvertedUnitSettings()
{
    TSettings* s = Settings();
    if (!s) return;
    s->UnitTemplate = tutMW;
    for (QString* e : {&s->euHeatStr, &s->euProcHeatStr, &s->euCoolingStr, &s->euElectricityStr, &s->euFuelStr})
        *e = QStringLiteral("MWh");
    for (QString* p : {&s->puHeatStr, &s->puProcHeatStr, &s->puCoolingStr, &s->puElectricityStr, &s->puFuelStr})
        *p = QStringLiteral("MW");
    s->tuTemperatureStr = QStringLiteral("Celsius");
    s->duSmallStr = QStringLiteral("Millimeters");
    s->duLargeStr = QStringLiteral("Meters");
    s->auAreaStr = QStringLiteral("SquareMeters");
    s->vuVolumeStr = QStringLiteral("CubicMeters");
    s->veuVelocityStr = QStringLiteral("m/s");
    s->UnitTemplateStr = QStringLiteral("tutMW");
    // Has to follow the assignments above, so that whatever it works out rests on the new units.
    s->SetConversionUnits();
}

void TransmissionUnitTexts(TTransmissionData& T)
{
    // The two units are converted independently, and a value that is neither kW nor MW leaves its
    // stored text alone.
    if (T.CapacityPowerUnit() == pukW || T.CapacityPowerUnit() == puMW) T.SetCapPowerUnitStr(PowerUnitText(T.CapacityPowerUnit()));
    if (T.LossPowerUnit() == pukW || T.LossPowerUnit() == puMW) T.SetLossPowerUnitStr(PowerUnitText(T.LossPowerUnit()));
}

void FuelUnitText(TFuels& F)
{
    // The order must follow the values of EnergyUnit, because the value is the index: 0 gives kWh,
    // 3 gives MWh. A value outside 0 to 3 leaves the stored text as it is.
    static const char* const texts[] = {"kWh", "MJ", "GJ", "MWh"};
    const int32_t u = int32_t(F.EnergyUnit());
    if (u >= 0 && u < 4) F.SeteuFuelEnergyStr(QString::fromLatin1(texts[u]));
}

void EnergyPlantUnitTexts(TEnergyPlant& U)
{
    if (U.EnergyPlantType() == eptRejection) {
        TRejectionData& r = U.RejectionData();
        if (r.BlowOffPowerUnit() == pukW || r.BlowOffPowerUnit() == puMW)
            r.SetRejectionPowerUnitStr(PowerUnitText(r.BlowOffPowerUnit()));
        if (r.ElecPowerUnit() == pukW || r.ElecPowerUnit() == puMW)
            r.SetElecConsPowerUnitStr(PowerUnitText(r.ElecPowerUnit()));
        return;
    }
    // A plant still of the old type is read from its old record, but its texts go into the
    // rejection record, the one that BlowOffToRejection fills too.
    if (U.EnergyPlantType() == eptHeatBlowOff) {
        U.RejectionData().SetRejectionPowerUnitStr(PowerUnitText(U.HeatBlowOffData().BlowOffPowerUnit()));
        U.RejectionData().SetElecConsPowerUnitStr(PowerUnitText(U.HeatBlowOffData().ElecPowerUnit()));
        return;
    }
    if (U.EnergyPlantType() != eptProdUnit) return;
    TOperState* s = FirstOperState(U);
    if (!s) return;
    // Without a power curve the pointer is null. The texts of the solar and heat pump records are
    // still set then, and just the column units are left out.
    TPowerCurve* point = s->PowerCurve().Count() > 0 ? &s->PowerCurve().Items(0) : nullptr;
    const auto fromLegacy = [point](TPowerValue PV) {
        if (point) point->SetColumnUnit(PV, PowerUnitText(point->LegacyColumnUnit(PV)));
    };
    switch (s->ProductionUnitType()) {
    case puSolarCollector:
    case puSolarPV:
    case puTubeSolarCollector: {
        TSolarUnitData& solar = U.SolarUnit();
        solar.SetTotalAreaUnitStr(QStringLiteral("SquareMeters"));
        solar.SetArrayShadingHeightUnitStr(QStringLiteral("Meters"));
        solar.SetArrayShadingDistanceUnitStr(QStringLiteral("Meters"));
        solar.SetAmbientTempUnitStr(QStringLiteral("Celsius"));
        solar.SetForwardTemperatureUnitStr(QStringLiteral("Celsius"));
        solar.SetReturnTemperatureUnitStr(QStringLiteral("Celsius"));
        solar.SetTempDropOverExchangerUnitStr(QStringLiteral("Celsius"));
        // For solar units only electricity production keeps the kW or MW it had; consumption and
        // cooling are set to MW.
        fromLegacy(pvElProd);
        if (point) {
            point->SetColumnUnit(pvElCon, QStringLiteral("MW"));
            point->SetColumnUnit(pvCoolProd, QStringLiteral("MW"));
        }
        break;
    }
    case puElHeatPump:
        U.HeatPump().SetTemperatureUnitStr(QStringLiteral("Celsius"));
        for (TPowerValue pv : {pvFuel, pvFuelProd, pvHeatProd, pvHeatCon, pvProcHeatProd, pvProcHeatCon, pvElProd,
                               pvElCon, pvCoolProd})
            fromLegacy(pv);
        break;
    default:
        if (point) {
            // One unit serves all three columns: MW where formulas are enabled, otherwise the unit
            // stored for the fuel column. With fuel in kW and no formulas, electricity production,
            // consumption and cooling all read kW.
            const QString unit = s->EnableFormulars() ? QStringLiteral("MW") : PowerUnitText(point->LegacyColumnUnit(pvFuel));
            for (TPowerValue pv : {pvElProd, pvElCon, pvCoolProd}) point->SetColumnUnit(pv, unit);
        }
        break;
    }
}

void DemandUnitTexts(TDemandData& D)
{
    // Indexed by the value of DemandUnit, from 0 for MWh to 5 for kWh. A value outside that range
    // keeps its text, while the constants and the temperature unit below are set in all cases.
    static const char* const texts[] = {"MWh", "GJ", "TJ", "GCal", "MJ", "kWh"};
    const int32_t u = int32_t(D.DemandUnit());
    if (u >= 0 && u < 6) D.SetDemandEUStr(QString::fromLatin1(texts[u]));
    D.SetDemandCalcConstant(D.CalcConstantMW());
    D.SetDemandCalcMultiplicator(D.CalcMultiplicatorMW());
    D.SetTemperatureUnitStr(QStringLiteral("Celsius"));
}

void StorageUnitTexts(TKVBaseData& D)
{
    // Heat and cold storages get fixed units and are done here; the kept power unit matters only
    // for the kinds below.
    if (auto* t = dynamic_cast<TStStorageTempTopBottomData*>(&D); t && IsThermalStorage(D)) {
        t->SetAmbientTempUnitStr(QStringLiteral("Celsius"));
        t->SetTempUnitStr(QStringLiteral("Celsius"));
        t->SetVolumeUnitStr(QStringLiteral("CubicMeters"));
        t->SetHeightUnitStr(QStringLiteral("Meters"));
        t->SetInsulationThichnessUnitStr(QStringLiteral("Millimeters"));
        return;
    }
    if (auto* b = dynamic_cast<TStStorageBatteryData*>(&D); b && !b->MaxBatteryCapacityEx().isEmpty() && KeptPowerUnitIsKW(D)) {
        double v = 0;
        // A text that does not parse as a number, such as a formula, stays as it is. No return
        // follows, so a battery that is also an inlet and outlet storage goes through the next
        // block as well.
        if (TryStrToFloat(b->MaxBatteryCapacityEx(), v)) b->SetMaxBatteryCapacityEx(FloatToStr(v * 1000));
    }
    if (auto* io = dynamic_cast<TStStorageInletOutletData*>(&D); io && KeptPowerUnitIsKW(D)) {
        io->InletCapacity *= 1000;
        io->OutletCapacity *= 1000;
    }
}

}  // namespace

void HeatPumpFormulas(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->ProductionUnitType() != puElHeatPump || s->PowerCurve().Count() == 0) return;
        TPowerCurve& point = s->PowerCurve().Items(0);
        // The formulas name the unit by its id: unit 42 gets "elheatpumpprod(42;0)" and
        // "elheatpumpcon(42;0)". They replace what stood in these two columns of the first point,
        // and they fit only as long as the unit keeps this id.
        const QString id = QString::number(u.UniqueID());
        point.SetColumnEx(pvHeatProd, QStringLiteral("elheatpumpprod(") + id + QStringLiteral(";0)"));
        point.SetColumnEx(pvElCon, QStringLiteral("elheatpumpcon(") + id + QStringLiteral(";0)"));
    });
}

void ElectricCarsAndMarketNames(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 650), [](TKVBaseData& d) {
        if (auto* e = dynamic_cast<TStStorageECarsData*>(&d)) e->SetECarsCapacityEX(FloatToStr(e->ECarsCapacity));
    });
    // Ids and names are gathered before the formulas are walked, because each formula is checked
    // against all markets. With a market 77 named Spot, a 77 that stands alone in a formula
    // becomes Spot.
    std::vector<std::pair<QString, QString>> markets;
    ForEachItem(CategoryNode(*C.Alt, 690), [&markets](TKVBaseData& d) {
        if (dynamic_cast<TPriorityPeriods*>(&d)) markets.emplace_back(QString::number(d.UniqueID()), d.GetDataName());
    });
    const auto rename = [&markets](TKVBaseData& d) {
        auto* e = dynamic_cast<TEconomyData*>(&d);
        if (!e || e->PaymentType() != ptPayment) return;
        QString f = e->PaymentSelectFormular();
        f = ReplaceFirst(f, QStringLiteral("KWK2016_EigenStrom"), QStringLiteral("KWK2017_EigenStrom"));
        f = ReplaceFirst(f, QStringLiteral("KWK2016_Einspeisung"), QStringLiteral("KWK2017_Einspeisung"));
        for (const auto& [id, name] : markets) f = ReplaceWholeNumber(f, id, name);
        if (f != e->PaymentSelectFormular()) e->SetPaymentSelectFormular(f);
    };
    ForEachPayment(GroupNode(*C.Alt, 800, 0), rename);
    ForEachPayment(GroupNode(*C.Alt, 800, 1), rename);
}

void ConstantEnvironmentIndexes(TVersionConversion& C)
{
    // ForEachPayment walks payment groups; environment groups are walked here.
    std::function<void(TKVSubData*)> walk = [&walk](TKVSubData* node) {
        if (!node) return;
        for (int32_t i = 0; i < node->SubData().Count(); ++i) {
            TKVSubData& child = node->SubData().Items(i);
            auto* e = dynamic_cast<TEconomyData*>(child.BaseData());
            if (!e) continue;
            // An item with an index of its own keeps it; id 0 counts as none chosen.
            if (e->PaymentType() == ptEnvironment && e->IndexID() == 0) e->SetIndexDevelopment(idConstant);
            // Groups get no index themselves but are walked to any depth. The lambda refers to
            // itself by reference, which holds because it is called only while this function runs.
            if (e->PaymentType() == ptEnvironmentGroup) walk(&child);
        }
    };
    walk(CategoryNode(*C.Alt, 750));
}

void BlowOffToRejection(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        if (u.EnergyPlantType() != eptHeatBlowOff) return;
        THeatBlowOffData& old = u.HeatBlowOffData();
        TRejectionData& r = u.RejectionData();
        r.SetElecConsumption(old.ElecConsumption());
        r.SetElecConsumptionPct(old.ElecConsumptionPct());
        r.SetElecPowerUnit(old.ElecPowerUnit());
        r.SetElecStateType(old.ElecStateType());
        r.SetBlowOffCapacity(old.BlowOffPowerUnit() == puMW ? old.BlowOffCapacity() / 1000 : old.BlowOffCapacity());
        r.SetBlowOffPowerUnit(old.BlowOffPowerUnit());
        r.SetDemandType(dtHeat);
        // The type also marks the work as done: a second run finds no eptHeatBlowOff here and
        // leaves the rejection record as it is.
        u.SetEnergyPlantType(eptRejection);
    });
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        // The single old strategy is taken over for heat alone; process heat and cooling start
        // with none.
        u.SetHeatBlowOffStrategy(u.BlowOffStrategy());
        u.SetProcHeatBlowOffStrategy(bosNone);
        u.SetCoolingBlowOffStrategy(bosNone);
    });
    if (TExtCondCalc* ext = GetExtCondCalc())
        for (TKVSubData* group : {ext->GetTimeSeriesSubData(), ext->GetTimeSeriesFunctionSubData()})
            ForEachItem(group, [](TKVBaseData& d) {
                auto* w = dynamic_cast<TExtCondWeather*>(&d);
                if (!w) return;
                TLongintAr& list = w->UsedInProductionGraphicGraphList();
                // The list ends with exactly one entry, whatever it held before: the series' own
                // id when it was visible, otherwise a fixed number in its place.
                list.SetCount(1);
                list.SetItem(0, w->VisibleInProductionGraphic() ? int32_t(w->UniqueID()) : -2147483647);
            });
    ForEachItem(CategoryNode(*C.Alt, 650), [](TKVBaseData& d) {
        auto* t = dynamic_cast<TStStorageTempTopBottomData*>(&d);
        if (!t || !IsThermalStorage(d)) return;
        // Moves the factor 2 out of the bracket so that it covers all of it: "a)*(2*h+r)" becomes
        // "a)*2*(h+r)". With h = 3 and r = 1 that part goes from 7 to 8. A formula without this
        // passage comes back as it was.
        t->SetFormularFullStorage(ReplaceFirst(t->GetFormularFullStorage(), QStringLiteral(")*(2*h"), QStringLiteral(")*2*(h")));
        t->SetFormularEmptyStorage(ReplaceFirst(t->FormularEmptyStorage(), QStringLiteral(")*(2*h"), QStringLiteral(")*2*(h")));
    });
}

void UnitsOfMeasureAsTexts(TVersionConversion& C)
{
    // A run for one node leaves the settings alone, since they hold for the project and not for a
    // single item.
    if (!C.Node) SetConvertedUnitSettings();
    TKVBaseData* only = C.Node ? C.Node->BaseData() : nullptr;
    const auto visit = [&C, only](int32_t BaseId, const std::function<void(TKVBaseData&)>& Convert) {
        // With a single item BaseId plays no part: the item is offered to all five conversions
        // below, and the cast in each decides whether it applies.
        if (only) {
            Convert(*only);
            return;
        }
        ForEachItem(CategoryNode(*C.Alt, BaseId), Convert);
    };
    visit(375, [](TKVBaseData& d) {
        if (auto* t = dynamic_cast<TTransmissionData*>(&d)) TransmissionUnitTexts(*t);
    });
    visit(400, [](TKVBaseData& d) {
        if (auto* f = dynamic_cast<TFuels*>(&d)) FuelUnitText(*f);
    });
    visit(600, [](TKVBaseData& d) {
        if (auto* u = dynamic_cast<TEnergyPlant*>(&d)) EnergyPlantUnitTexts(*u);
    });
    visit(500, [](TKVBaseData& d) {
        if (auto* m = dynamic_cast<TDemandData*>(&d)) DemandUnitTexts(*m);
    });
    visit(650, [](TKVBaseData& d) {
        if (dynamic_cast<TStStorageBaseData*>(&d)) StorageUnitTexts(d);
    });
}

void PrioritiesAsReals(TVersionConversion& C)
{
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s) return;
        const auto copy = [](TLongintAr& From, TDoubleAr& To) {
            // An empty source leaves the target as it is instead of clearing it. Otherwise the
            // target takes the length of the source before the values are copied one by one.
            if (From.Count() > 0) To.SetCount(From.Count());
            for (int32_t i = 0; i < From.Count(); ++i) To.SetItem(i, From.GetItem(i));
        };
        copy(s->Priorities(), s->PrioritiesNew());
        copy(s->MaxAllowedPrioAr(), s->MaxAllowedPrioNew());
    });
}

}  // namespace kx
