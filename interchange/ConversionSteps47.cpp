// The steps for data saved up to version 4.8.461 (but the multi-fuel step 4.8.17): wind
// and solar texts, CO2 units, series names, storage contents, non-availability, power
// curve texts, series-function conversion and the production-history map lists.
#include "interchange/ConversionSteps.h"

#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "foundation/KXEventMessagelog.h"
#include "platform/rtl/NumFormat.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageTempTopBottomData.h"

#include <QtCore/QSet>

namespace kx {

void LogConversionWarning(const QString& Text) { KXEventMessagelog().AddLineStamped(Text, etWarning); }

namespace {

TProjectID* ProjectIdent47()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    return calc ? calc->GetData() : nullptr;
}

bool IsTempStorage(const TKVBaseData& D) { return dynamic_cast<const TStStorageTempTopBottomData*>(&D); }

// Two columns are taken as periods with a start and an end. The steps below set the flag for
// periods from this alone, so running them again gives the same result.
bool UsesTwoColumns(const TNonAvailableTimesData& N) { return N.StartEndTimes().Cols() == 2; }

void ForEachTransmission(TKVMain& Alt, const std::function<void(TTransmissionData&)>& Visit)
{
    ForEachItem(CategoryNode(Alt, 375), [&Visit](TKVBaseData& d) {
        if (auto* t = dynamic_cast<TTransmissionData*>(&d)) Visit(*t);
    });
}

void ForEachStorage(TKVMain& Alt, const std::function<void(TStStorageBaseData&)>& Visit)
{
    ForEachItem(CategoryNode(Alt, 650), [&Visit](TKVBaseData& d) {
        if (auto* s = dynamic_cast<TStStorageBaseData*>(&d)) Visit(*s);
    });
}

void ForEachMarket(TKVMain& Alt, const std::function<void(TPriorityPeriods&)>& Visit)
{
    ForEachItem(CategoryNode(Alt, 690), [&Visit](TKVBaseData& d) {
        if (auto* m = dynamic_cast<TPriorityPeriods*>(&d)) Visit(*m);
    });
}

// The items of the series group and then of the series-function group.
void ForEachSeriesAndFunction(const std::function<void(TExtCondWeather&)>& Visit)
{
    // The series hang on the one TExtCondCalc of the program and not on an alternative, so a step
    // that uses this walker needs nothing from C. Without that object nothing is visited.
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) return;
    for (TKVSubData* group : {ext->GetTimeSeriesSubData(), ext->GetTimeSeriesFunctionSubData()})
        ForEachItem(group, [&Visit](TKVBaseData& d) {
            if (auto* w = dynamic_cast<TExtCondWeather*>(&d)) Visit(*w);
        });
}

// There are two ways to count as solar: the node shows one of the three solar forms, or the unit
// has a first state and is of a solar type. The form is enough by itself, and Node may be null,
// which leaves just the type test.
bool HasSolarData(TKVSubData* Node, const TEnergyPlant& U)
{
    static const QStringList forms = {QStringLiteral("TEUSolarVoltaicform"), QStringLiteral("TEUSolarHeatTubeCollectorform"),
                                      QStringLiteral("TEUSolarHeatCollectorform")};
    if (Node && forms.contains(Node->FormClassName)) return true;
    const TProductionUnitType t = U.PUType();
    return U.State0() && (t == puSolarCollector || t == puSolarPV || t == puTubeSolarCollector);
}

}  // namespace

// --- shared by the steps of 4.7 to 5.0 ------------------------------------------------------------

std::vector<TFuels*> ProjectFuels(TKVMain& Alt, bool WithBuiltInCarriers)
{
    // The pointers lead to items of the alternative and hold only while its fuels stay in place.
    // The order is that of the tree, and fuels with a built-in id are left out unless the caller
    // asks for them.
    std::vector<TFuels*> fuels;
    ForEachItem(CategoryNode(Alt, 400), [&](TKVBaseData& d) {
        auto* f = dynamic_cast<TFuels*>(&d);
        if (f && (WithBuiltInCarriers || !IsBuiltInFuelID(f->UniqueID()))) fuels.push_back(f);
    });
    return fuels;
}

TFuels* FuelOfId(TKVMain& Alt, uint32_t Id)
{
    // Id 0 stands for no fuel and is turned away before the search. If two fuels share an id, the
    // first in the tree is taken.
    if (Id == 0) return nullptr;
    for (TFuels* f : ProjectFuels(Alt, true))
        if (f->UniqueID() == Id) return f;
    return nullptr;
}

void ForEachUnitNode(TKVMain& Alt, const std::function<void(TKVSubData&, TEnergyPlant&)>& Visit)
{
    TKVSubData* units = CategoryNode(Alt, 600);
    if (!units) return;
    for (int32_t i = 0; i < units->SubData().Count(); ++i) {
        TKVSubData& n = units->SubData().Items(i);
        if (auto* u = dynamic_cast<TEnergyPlant*>(n.BaseData())) Visit(n, *u);
    }
}

void DeleteFuelConsumerConnections(TKVBaseData& Item)
{
    TKVConnectionCollection& list = Item.Connections();
    // Counts down because a deletion moves the later entries forward; counting up would skip the
    // one behind each deleted entry.
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.Items(i).ConType == ctFuelOutputToFuelConsumer) list.Delete(i);
}

// Looks the entry up by its address, not by name. After true, Type points to a deleted entry and
// must not be used again; false means that it was not in the list of this point.
bool RemoveEnergyType(TPowerCurve& Point, const TenergyType* Type)
{
    TEnergyTypesColl& types = Point.energyTypes();
    for (int32_t i = 0; i < types.Count(); ++i)
        if (&types.Items(i) == Type) {
            types.Delete(i);
            return true;
        }
    return false;
}

// --- the steps ----------------------------------------------------------------------------------

void WindSolarTextsAndTransmissionMarkets(TVersionConversion& C)
{
    ForEachUnitNode(*C.Alt, [](TKVSubData& n, TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (s && s->ProductionUnitType() == puWindfarm && s->PowerCurve().Count() > 0)
            s->PowerCurve().Items(0).SetColumnUnit(pvElProd, QStringLiteral("kW"));
        if (!HasSolarData(&n, u)) return;
        TSolarUnitData& solar = u.SolarUnit();
        // The numbers go over into the text fields unscaled, so an inclination of 30 becomes "30".
        // The numeric fields keep their values.
        solar.SetOrientationEx(FloatToStr(solar.Orientation));
        solar.SetInclinationEx(FloatToStr(solar.Inclination));
        solar.SetNOCTEx(FloatToStr(solar.NOCT));
        solar.SetPMaxEx(IntToStr(solar.PMax()));
        solar.SetPowerLossesEx(FloatToStr(solar.PowerLosses));
        solar.SetTempCoeffPowerEx(FloatToStr(solar.TempCoeffPower));
    });
    uint32_t wholesale = 0;
    ForEachMarket(*C.Alt, [&wholesale](TPriorityPeriods& m) {
        // The first wholesale market in list order wins. 0 stands for none, and it remains when
        // there is no such market. The search has to be over before the transmissions below take
        // the id.
        if (!wholesale && m.MainMarketType() == mmtWholesale) wholesale = m.UniqueID();
    });
    ForEachTransmission(*C.Alt, [wholesale](TTransmissionData& t) {
        t.SetElectricityMarketID(t.DemandType() == dtElectricity ? wholesale : 0);
    });
}

void CO2UnitsAndMarketFactors(TVersionConversion& C)
{
    if (TSettings* s = Settings()) s->muMassCO2Str = QStringLiteral("MetricTons");
    for (TFuels* f : ProjectFuels(*C.Alt, true)) f->SetDeprecatedPropertyValue(QStringLiteral("muCO2Str"), QStringLiteral("Grams"));
    ForEachMarket(*C.Alt, [](TPriorityPeriods& m) {
        if (m.MainMarketType() != mmtWholesale) return;
        m.SetmuCO2Str(QStringLiteral("Grams"));
        // Two parts divided by a tab. StorageContentsAndDuplicateIds reads the tab as the decimal
        // mark, so for that step this is the number 0.0, which means no factor to show.
        m.SetCO2ImportFactorEx(QStringLiteral("0\t0"));
        m.SetCO2ExportFactorEx(QStringLiteral("0\t0"));
        m.SeteuCO2perEnergyStr(QStringLiteral("kWh"));
    });
}

void NoDotsInSeriesNames(TVersionConversion& C)
{
    (void)C;
    ForEachSeriesAndFunction([](TExtCondWeather& w) {
        const QString name = w.GetDataName();
        // "Wind.East" becomes "Wind_East". The replacement is made in a copy, and a name without a
        // dot is not set again.
        if (name.contains(QLatin1Char('.'))) w.SetDataName(QString(name).replace(QLatin1Char('.'), QLatin1Char('_')));
    });
}

void BoilerSubstitutionInTrading(TVersionConversion& C)
{
    ForEachProductionUnit(*C.Alt, [](TEnergyPlant& u) { u.SetUseInBoilerSubstitutionKaloriMarkt(true); });
}

void StorageContentsAndDuplicateIds(TVersionConversion& C)
{
    const TProjectID* pid = ProjectIdent47();
    const bool operation = pid && pid->OperationModuleSelected();
    if (!operation)
        ForEachStorage(*C.Alt, [](TStStorageBaseData& s) {
            // With the operation module storages keep the contents they have. Without it both
            // start and end get a symbolic level, the minimum for storages with temperatures and
            // the full content for the others.
            const QString content = IsTempStorage(s) ? QStringLiteral("MinContent(_)") : QStringLiteral("FullContent(_)");
            s.SetPrimoStorageEx(content);
            s.SetUltimoStorageEx(content);
        });
    for (TFuels* f : ProjectFuels(*C.Alt, true)) {
        const auto kept = [f](const char* Key) { return f->GetDeprecatedPropertyValue(QString::fromLatin1(Key)).toDouble(); };
        if (operation) {
            // An operation project keeps its own amounts, now as texts: 500 becomes "500". In
            // other projects a fuel store both starts and ends full.
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelContentPrimoEx"), FloatToStr(kept("FuelContentPrimo")));
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelContentUltimoEx"), FloatToStr(kept("FuelContentUltimo")));
        } else {
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelContentPrimoEx"), QStringLiteral("FullContent(_)"));
            f->SetDeprecatedPropertyValue(QStringLiteral("FuelContentUltimoEx"), QStringLiteral("FullContent(_)"));
        }
        f->SetDeprecatedPropertyValue(QStringLiteral("CO2FactorChecked"), kept("CO2Factor") > 0);
        f->SetDeprecatedPropertyValue(QStringLiteral("PESfactorChecked"), kept("PrimEnergyFactor") > 0);
    }
    const QString mark(FormatSettings().DecimalSeparator);
    ForEachMarket(*C.Alt, [&mark](TPriorityPeriods& m) {
        // Putting the decimal mark in place of the tab joins the two parts into one number: "0\t5"
        // is read as 0.5. The mark comes from the format settings, so that the text suits
        // TryStrToFloat.
        const auto read = [&mark](const QString& Ex, double& V) { return TryStrToFloat(QString(Ex).replace(QStringLiteral("\t"), mark), V); };
        double x = 0, y = 0;
        // The factor is hidden only when both texts are numbers and their sum is not above 0.
        // Import 0 with export 0.5 shows it, 0 with 0 hides it, and a text that is not a number,
        // such as a formula, shows it at once.
        m.SetShowCO2Factor(!read(m.CO2ImportFactorEx(), x) || !read(m.CO2ExportFactorEx(), y) || x + y > 0);
    });
    ForEachTransmission(*C.Alt, [](TTransmissionData& t) {
        t.NonAvailableTimes().SetNonAvailPeriodsUsed(UsesTwoColumns(t.NonAvailableTimes()));
    });
    // Only an alternative of its own may get new ids: items of alternatives share theirs.
    if (KVMainList().Count() != 1) return;
    QList<TKVBaseData*> items;
    C.Alt->GetBDList(items, false);
    QSet<uint32_t> seen;
    for (TKVBaseData* d : items) {
        if (!d) continue;
        const uint32_t id = d->UniqueID();
        if (!seen.contains(id)) {
            seen.insert(id);
            continue;
        }
        const QString cls = d->ClassName();
        // Items of these classes keep even a duplicate id, because other data refers to them by
        // it: FuelOfId finds fuels that way, and transmissions hold the id of their market. Of two
        // payments with id 7 the first keeps it and the second gets a new one.
        const bool keeps = dynamic_cast<TFuels*>(d) || dynamic_cast<TExtCondWeather*>(d) ||
                           dynamic_cast<TExtCondSubDataIndexes*>(d) || dynamic_cast<TPriorityPeriods*>(d) ||
                           dynamic_cast<TSitedata*>(d) || dynamic_cast<TIndexData*>(d) || dynamic_cast<TEnergyPlant*>(d) ||
                           cls.startsWith(QLatin1String("TDataProviderBase"));
        if (!keeps) d->SetUniqueID(0);
    }
}

void UseNonAvailabilityPeriods(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        u.NonAvailableTimes().SetNonAvailPeriodsUsed(UsesTwoColumns(u.NonAvailableTimes()));
    });
    // StorageContentsAndDuplicateIds sets the flag for transmissions too. As it depends on the
    // table's column count alone, setting it again changes nothing.
    ForEachTransmission(*C.Alt, [](TTransmissionData& t) {
        t.NonAvailableTimes().SetNonAvailPeriodsUsed(UsesTwoColumns(t.NonAvailableTimes()));
    });
    ForEachStorage(*C.Alt, [](TStStorageBaseData& s) {
        s.NonAvailableTimes().SetNonAvailPeriodsUsed(UsesTwoColumns(s.NonAvailableTimes()));
    });
}

void EmptyPowerCurveTexts(TVersionConversion& C)
{
    ForEachStorage(*C.Alt, [](TStStorageBaseData& s) {
        auto* t = dynamic_cast<TStStorageTempTopBottomData*>(&s);
        if (t && t->CapacityEx().isEmpty()) t->SetCapacityEx(QStringLiteral("0"));
    });
    const TSettings* settings = Settings();
    const QString fuelUnit = settings ? settings->puFuelStr : QString();
    const std::vector<TFuels*> fuels = ProjectFuels(*C.Alt, true);
    ForEachEnergyPlant(*C.Alt, [&](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s || s->PowerCurve().Count() == 0) return;
        TPowerCurve& first = s->PowerCurve().Items(0);
        for (int32_t p = 0; p < s->PowerCurve().Count(); ++p) {
            TPowerCurve& point = s->PowerCurve().Items(p);
            for (auto f = fuels.rbegin(); f != fuels.rend(); ++f) {
                const QString name = (*f)->GetDataName();
                TenergyType* type = point.energyTypes().getItemByTypeName(name);
                if (!type) continue;
                for (TPowerCurveElement* cell : {&type->Input(), &type->Output()}) {
                    // The cells are filled before the check below, because that check may delete
                    // the type; from then on neither the type nor its cells may be touched.
                    if (cell->StoredValueEx().isEmpty()) cell->SetValueEx(QStringLiteral("0"));
                    if (cell->puAsString().isEmpty()) cell->SetpuAsString(fuelUnit);
                }
                // The first point decides what the curve may hold: a type that its list allows
                // neither as output nor as input is taken out of this point.
                if (!first.energyTypes().CanUseThisOutputType(name) && !first.energyTypes().CanUseThisInputType(name))
                    RemoveEnergyType(point, type);
            }
            for (TPowerValue pv : {pvFuelProd, pvFuel, pvProcHeatProd, pvProcHeatCon, pvHeatProd, pvHeatCon, pvElProd, pvElCon,
                                   pvCoolProd})
                if (point.ColumnEx(pv).isEmpty()) point.SetColumnEx(pv, QStringLiteral("0"));
            if (!settings) continue;
            const std::pair<TPowerValue, const QString*> units[] = {
                {pvFuel, &settings->puFuelStr},         {pvFuelProd, &settings->puFuelStr},
                {pvHeatProd, &settings->puHeatStr},     {pvHeatCon, &settings->puHeatStr},
                {pvProcHeatProd, &settings->puProcHeatStr}, {pvProcHeatCon, &settings->puProcHeatStr},
                {pvElProd, &settings->puElectricityStr}, {pvElCon, &settings->puElectricityStr},
                {pvCoolProd, &settings->puCoolingStr}};
            // A unit text of "0" counts as not set and gets the unit of its kind from the
            // settings, such as the heat unit for both heat columns. Other texts stay.
            for (const auto& [pv, text] : units)
                if (point.ColumnUnit(pv) == QLatin1String("0")) point.SetColumnUnit(pv, *text);
        }
    });
}

void SeriesFunctionConversionTypes(TVersionConversion& C)
{
    (void)C;
    if (TExtCondCalc* ext = GetExtCondCalc())
        ForEachItem(ext->GetTimeSeriesFunctionSubData(), [](TKVBaseData& d) {
            auto* w = dynamic_cast<TExtCondWeather*>(&d);
            if (!w) return;
            // The old yes or no becomes a type: a table when ConvAdvanced is set, otherwise none.
            // The second parameter starts unchecked and empty, with a matrix of 2 by 2.
            w->SetTSFConversionType(w->ConvAdvanced() ? tsfcConvTable : tsfcNone);
            w->SetFuncFormular2ParamChecked(false);
            w->SetFuncFormular2Param(QString());
            w->SetBiInterPolMat(TDoubleMat(2, 2));
        });
    if (TProjectID* pid = ProjectIdent47()) pid->SetIncludeTransmissionConstraints(false);
}

void HistoryIdsToMapList(QStringList& Map, uint32_t& ElProd, uint32_t& HeatProd, bool ProducesElectricity)
{
    // Turns the two ids into "name;id" entries and sets them to 0, so a second call does nothing.
    // An electricity id of 12 gives "Elec_Prod;12" for a unit that produces electricity and
    // "Elec_Cons;12" for one that does not. Earlier entries of Map are dropped, except when both
    // ids are 0, where Map stays as it is.
    if (ElProd == 0 && HeatProd == 0) return;
    Map.clear();
    if (ElProd != 0) {
        Map << (ProducesElectricity ? QStringLiteral("Elec_Prod;") : QStringLiteral("Elec_Cons;")) + QString::number(ElProd);
        ElProd = 0;
    }
    if (HeatProd != 0) {
        Map << QStringLiteral("Heat_Prod;") + QString::number(HeatProd);
        HeatProd = 0;
    }
}

TConversionHooks& ConversionHooks()
{
    // Built on the first call and shared by all callers, so a hook set once is there for the steps
    // that run later.
    static TConversionHooks hooks;
    return hooks;
}

void ProductionHistoryMapLists(TVersionConversion& C)
{
    // The trading set-up comes with the trading module: without its item (a project
    // without it, or a program without the module) there are no history maps to convert.
    TKVSubData* trading = CategoryNode(*C.Alt, 720);
    if (!trading || !trading->BaseData()) return;
    QList<uint32_t> traded;
    // The hook is optional and has to run before the loop: the units whose ids are in traded
    // afterwards are left alone there. Without a hook the list stays empty and all units are
    // looked at.
    if (ConversionHooks().TradingHistoryMaps) ConversionHooks().TradingHistoryMaps(*C.Alt, *trading, traded);
    ForEachEnergyPlant(*C.Alt, [&traded](TEnergyPlant& u) {
        if (traded.contains(u.UniqueID())) return;
        uint32_t el = u.TSHistElProd(), heat = u.TSHistHeatProd();
        if (el == 0 && heat == 0) return;
        QStringList map = u.TSHistMapList();
        HistoryIdsToMapList(map, el, heat, u.Elproduction());
        // HistoryIdsToMapList works on local copies, so all three results have to be written back.
        // Otherwise the unit would keep its old ids beside the new list.
        u.SetTSHistMapList(map);
        u.SetTSHistElProd(el);
        u.SetTSHistHeatProd(heat);
    });
}

}  // namespace kx
