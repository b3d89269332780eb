// The steps for data saved up to version 5.1.237: fuel supplies become fuel markets
// (with a supply series where the supply was a series), markets keep one tariff period,
// the store and transmit permissions go per fuel, fuel consumers become demands, and
// the environment methods get their covered units and factors per fuel.
#include "interchange/ConversionSteps51b.h"

#include "document/ConversionUnits.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/GraphicalComponent.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "formula/KVCUtils.h"
#include "interchange/ConversionSteps.h"
#include "interchange/FormulaRewriting.h"
#include "interchange/VersionConversion.h"
#include "platform/rtl/NumFormat.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PowerCurveData.h"
#include "units/PriorityPeriodsCalc.h"

#include <QtCore/QCoreApplication>

#include <algorithm>

namespace kx {

namespace {

// Besides log messages this also supplies the words "Supply" and "Market" for the names of new
// items. The lookups of a twin build the name the same way, so they find it as long as the
// language is the same.
QString Text51b(const char* Text) { return QCoreApplication::translate("VersionConversion", Text); }

// The loader answers the integer -1 for a legacy key the file did not hold.
bool LegacyHeld51b(const QVariant& V) { return V.isValid() && !(V.typeId() == QMetaType::Int && V.toInt() == -1); }

// The test for a held key is needed because -1 converts to true: without it a missing key would
// read as a switch that is on.
bool LegacyTrue51b(const QVariant& V) { return LegacyHeld51b(V) && V.toBool(); }

// A number as the formulas store it (a TAB for the decimal mark, so any locale reads it).
QString StoredNumber51b(double V) { return FormulaToStorage(FloatToStr(V)); }

// An empty series gives 0, so WithoutSupply treats a fuel without delivery values like one whose
// deliveries are all zero.
double LargestValue51b(const TTimeValue& Series)
{
    const auto& v = Series.ValuesArray();
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

TProjectID* ProjectIdent51b(TKVMain& Alt) { return dynamic_cast<TProjectID*>(Alt.GetDataLevel0(100)); }

// The reference alternative when Alt is another one.
TKVMain* OtherThanReference51b(TKVMain& Alt)
{
    // With an empty list the result is nullptr as well; callers then leave out the sharing of ids.
    TKVMain* ref = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
    return ref == &Alt ? nullptr : ref;
}

// The first item of that class named Name below a node of the alternative.
template <class T>
T* ItemNamed51b(TKVSubData* Below, const QString& Name)
{
    T* hit = nullptr;
    ForEachItem(Below, [&](TKVBaseData& d) {
        // An item of another class with the right name gives nullptr from the cast, so hit stays
        // empty and the search goes on behind it.
        if (!hit && d.GetDataName() == Name) hit = dynamic_cast<T*>(&d);
    });
    return hit;
}

// A new node below Parent of a kind (its data type, item class and form); the item takes
// the name (numbered when another item of the alternative has it). Made in this
// alternative alone: each alternative is converted in its own turn.
template <class T>
T* NewConvertedItem51b(TKVSubData* Parent, int32_t DataType, const QString& Name, const char* DataClass, const char* Form)
{
    // Accepts a null Parent, so callers can pass the result of a node lookup straight in and test
    // only the item they get back.
    if (!Parent) return nullptr;
    TKVSubData* node = Parent->New(DataType, QString(), Name, QLatin1String(DataClass), QLatin1String(Form), false, 0);
    return node ? dynamic_cast<T*>(node->BaseData()) : nullptr;
}

// Each diagram link of From becomes a symbol of To of that unit type.
void CopyDiagramLinks51b(TKVBaseData& From, TKVBaseData& To, TGraphicalUnitType Type)
{
    TKVGraphComponentCollection& links = From.GetPrimaryGraphComponents();
    for (int32_t i = 0; i < links.Count(); ++i) {
        const TKVGraphComponent& old = links.Items(i);
        // A link without a symbol has nothing to copy and is left out, so To can end up with fewer
        // links than From.
        if (!old.GraphicalComponent()) continue;
        auto& link = static_cast<TKVGraphComponent&>(To.GetPrimaryGraphComponents().AddItem());
        link.SiteID = old.SiteID;
        link.GraphicalComponent()->SetPublishedProperties(*old.GraphicalComponent());
        // Must follow the copying of the properties, which come from a symbol of the old kind.
        // From keeps its own links.
        link.GraphicalComponent()->SetUnitType(Type);
    }
}

// Compares times and values exactly, without tolerance: a single differing point marks the supply
// series as modified in its alternative.
bool SameSeries51b(const TTimeValue& A, const TTimeValue& B)
{
    return A.Times() == B.Times() && A.ValuesArray() == B.ValuesArray();
}

// --- 5.1.044 ---------------------------------------------------------------------------------------

struct TFuelMarketStep51b {
    // One object serves all fuels of an alternative. It owns nothing, and Ext may be null; Start
    // and End are then 0 and no supply series can be made.
    TKVMain& Alt;
    TExtCondCalc* Ext;
    TKVMain* Reference;  // nullptr in the reference itself
    TDateTime Start, End;

    // Tells whether a fuel has no supply worth a market. It also prepares the fuel: monthly
    // deliveries are calculated here, and Convert reads that result afterwards, so it has to run
    // first.
    bool WithoutSupply(TFuels& F) const
    {
        switch (F.FuelInputType()) {
        case fitMonthly:
            F.UpdateInternal(Start, End);
            return LargestValue51b(F.CalcDeliveries()) == 0;
        case fitTimeSeries:
            // An empty series gets one value of 0 at the start of the calculation, which changes
            // the fuel even though it then counts as without supply.
            if (F.Deliveries().Count() == 0) F.Deliveries().InsertTimeValue(Start, 0);
            return LargestValue51b(F.Deliveries()) == 0;
        case fitTimesSeriesFunc: return F.FuncFormular() == QLatin1String("0");
        // A simple fuel is not held to be without supply. Convert gives it a market with no import
        // limit.
        case fitSimple: return false;
        }
        return false;
    }

    // The supply series W of the fuel; its formula call.
    QString SupplySeries(TFuels& F, const TTimeValue& Values, const QString& Unit) const
    {
        // Creates the series item, fills it and returns the text by which a formula calls it. An
        // empty result means the item could not be made, and Convert then gives the fuel no
        // market.
        const QString supply = Text51b("Supply");
        auto* w = NewConvertedItem51b<TExtCondWeather>(Ext ? Ext->GetTimeSeriesSubData() : nullptr, 10,
                                                       QStringLiteral("%1 %2").arg(F.GetDataName(), supply),
                                                       "TExtCondWeather", "TExtCondWeatherForm");
        if (!w) return QString();
        w->SetWeatherUnit(Unit);
        QString symbol = F.GetDataName() + QLatin1Char('_') + supply;
        // Spaces would break the symbol in a formula, so they become underscores: the fuel
        // "Natural Gas" gives "Natural_Gas_Supply" and the call "Natural_Gas_Supply(_)".
        w->SetSymbol(symbol.replace(QLatin1Char(' '), QLatin1Char('_')));
        w->SetWeatherData(Values);
        w->SetUseWeekConservation(false);
        // Brought up to date only once the series has its symbol and values, and before the market
        // is given a formula that uses it.
        if (Ext) Ext->UpdateInternalData(0, 0);
        if (Reference)
            if (auto* twin = ItemNamed51b<TExtCondWeather>(GroupNode(*Reference, 200, 0), w->GetDataName())) {
                // The series takes over the id of its namesake in the reference, so both count as
                // one item, and is marked as modified only if its data differs.
                w->SetUniqueID(twin->UniqueID());
                w->SetModifiedInAlternative(!SameSeries51b(w->WeatherData(), twin->WeatherData()));
            }
        return w->Symbol() + QStringLiteral("(_)");
    }

    // Turns the fuel's supply into the import limit of a new fuel market and then switches the
    // fuel's own supply off. The supply has to be read completely before that last step overwrites
    // it.
    void Convert(TFuels& F)
    {
        const TSettings* settings = Settings();
        // A fuel in a user unit without thermal value keeps its own power unit; the
        // default power unit of a fuel in an energy unit is that unit's ("MW", not "MWh/h").
        const QString unit = F.GetHeatValueChecked() && settings ? settings->puFuelStr : F.GetDefaultPowerUnit();
        // Monthly values and time series become a series item and its call, while a formula is
        // taken over as it stands. A simple fuel leaves the text empty.
        QString supply;
        if (F.FuelInputType() == fitMonthly) supply = SupplySeries(F, F.CalcDeliveries(), unit);
        else if (F.FuelInputType() == fitTimeSeries) supply = SupplySeries(F, F.Deliveries(), unit);
        else if (F.FuelInputType() == fitTimesSeriesFunc && F.FuncFormular() != QLatin1String("0")) supply = F.FuncFormular();
        // For any type but the simple one an empty text means there is no supply to pass on. The
        // fuel is then left unchanged.
        if (F.FuelInputType() != fitSimple && supply.isEmpty()) return;

        auto* m = NewConvertedItem51b<TPriorityPeriods>(CategoryNode(Alt, 690), int32_t(F.UniqueID()),
                                                        QStringLiteral("%1 %2").arg(F.GetDataName(), Text51b("Market")),
                                                        "TPriorityPeriods", "TPrio");
        if (!m) return;
        m->SetFuelId(F.UniqueID());
        m->SetMarketType(mtFuelMarket);
        m->SetColorFromComponentLegacyColors(F);
        // Only a known supply limits the import. A simple fuel's market goes without a
        // restriction, so the fuel stays freely available.
        if (!supply.isEmpty()) {
            m->SetIsMarketRestrictionsPresent(true);
            m->SetMaxImportCapacityEX(supply);
        }
        m->SetpuMaxImportCapacityAsStr(unit);
        m->SetpuMaxExportCapacityAsStr(unit);
        // A key the file did not hold is no "true", no factor -1 and no unit "-1".
        if (LegacyTrue51b(F.GetDeprecatedPropertyValue(QStringLiteral("CO2FactorChecked")))) {
            m->SetShowCO2Factor(true);
            const QVariant factor = F.GetDeprecatedPropertyValue(QStringLiteral("CO2Factor"));
            bool ok = false;
            const double x = factor.toDouble(&ok);
            if (LegacyHeld51b(factor) && ok)
                m->SetCO2ImportFactorEx(StoredNumber51b(x));
            else
                LogConversionWarning(Text51b("The fuel \"%1\" has no CO2 factor to give its market \"%2\"")
                                         .arg(F.GetDataName(), m->GetDataName()));
            // Without a stored mass unit the market keeps the one it was created with.
            if (const QVariant mass = F.GetDeprecatedPropertyValue(QStringLiteral("muCO2Str")); LegacyHeld51b(mass))
                m->SetmuCO2Str(mass.toString());
            // The old switch says whether the factor was given per heat unit or per unit of the
            // fuel. The market needs the matching unit, as CO2Factor scales by it later.
            m->SeteuCO2perEnergyStr(LegacyTrue51b(F.GetDeprecatedPropertyValue(QStringLiteral("IsCO2FactorHeatValueUnit")))
                                        ? F.euHeatUnitStr()
                                        : F.GetUnitName());
        }
        CopyDiagramLinks51b(F, *m, gutMarket);
        if (Reference)
            if (auto* twin = ItemNamed51b<TPriorityPeriods>(CategoryNode(*Reference, 690), m->GetDataName())) {
                // The market shares the id of its namesake in the reference. Only the import
                // capacity decides whether it counts as modified; a different CO2 factor does not.
                m->SetUniqueID(twin->UniqueID());
                m->SetModifiedInAlternative(m->MaxImportCapacityEX() != twin->MaxImportCapacityEX());
            }
        // From here on the market supplies the fuel, so its own supply becomes the formula "0".
        // That is also what WithoutSupply recognises, so a further run would pass this fuel over.
        F.SetFuelInputType(fitTimesSeriesFunc);
        F.SetFuncFormular(QStringLiteral("0"));
        F.UpdateInternal(Start, End);
    }
};

// --- 5.1.193 ---------------------------------------------------------------------------------------

void TakePeriodRestriction51b(const TOperationRestrictionData& From, TOperationRestrictionData& To)
{
    // Takes over the dates, their links to the plan period and the switch, so that the demand runs
    // in the same time span as the unit did.
    To.SetOperationalFrom(From.GetOperationalFrom());
    To.SetOperationalTo(From.GetOperationalTo());
    To.SetOperationalFromPlanPeriod(From.GetOperationalFromPlanPeriod());
    To.SetOperationalToPlanPeriod(From.GetOperationalToPlanPeriod());
    To.SetRestrictionEnabled(From.GetRestrictionEnabled());
}

// The payments that concern the fuel consumer P follow it to its demand.
void PaymentsToDemand51b(TKVMain& Alt, TEnergyPlant& P, const QString& EnergyType)
{
    // The registry has to be built before it can tell who refers to the unit, and this must happen
    // while the unit still exists. It is cleared again at the end, before the caller deletes the
    // unit.
    Alt.SetupDataReferenceRegistry();
    const QString name = P.GetDataName();
    const QString demandFormula = QStringLiteral("Demand(%1)/UnitOfDemand(%1)").arg(name);
    // Both names are filled in with a single call, so a percent sign and digit inside a unit's
    // name is not taken for a place holder.
    const QString inputFormula = QStringLiteral("Input(%1;%2)/CalorificValue(%2)").arg(name, EnergyType);
    for (TKVBaseData* d : Alt.DataReferenceRegistry().GetReferencesToData(&P)) {
        auto* e = dynamic_cast<TEconomyData*>(d);
        if (!e) continue;
        // A payment on the unit itself changes its kind and gets the demand formula. A
        // user-defined one is changed only if its formula is exactly the input of this unit, apart
        // from upper and lower case; other formulas are left alone.
        if (e->PaymentConcernType() == pctConversionUnit) {
            e->SetPaymentConcernType(pctDemand);
            e->SetPaymentSelectFormular(demandFormula);
        } else if (e->PaymentConcernType() == pctUserDefined &&
                   e->PaymentSelectFormular().compare(inputFormula, Qt::CaseInsensitive) == 0) {
            e->SetPaymentSelectFormular(demandFormula);
        }
    }
    Alt.DataReferenceRegistry().Clear();
}

// True when the fuel consumer became a demand; otherwise it stays and the log says why.
bool FuelConsumerToDemand51b(TKVMain& Alt, TKVSubData& Node, TEnergyPlant& P, TOperState& S)
{
    // The first energy type of the first point stands for the whole consumer. A unit without
    // points or types gives nullptr here, which leads to the second of the two log messages below.
    TenergyType* type = S.PowerCurve().Count() > 0 && S.PowerCurve().Items(0).energyTypes().Count() > 0
                            ? &S.PowerCurve().Items(0).energyTypes().Items(0)
                            : nullptr;
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    // The type's name is the only tie to the fuel, and it is resolved to an id here. Without a
    // type or the fuel data the id is 0.
    const uint32_t fuelId = type && fuels ? fuels->DataNameToUid(type->eName()) : 0;
    TFuels* fuel = FuelOfId(Alt, fuelId);
    if (!fuel) {
        LogConversionWarning(type ? Text51b("The fuel consumer \"%1\" stays a unit: its energy type \"%2\" names no fuel")
                                        .arg(P.GetDataName(), type->eName())
                                  : Text51b("The fuel consumer \"%1\" stays a unit: it has no energy type").arg(P.GetDataName()));
        return false;
    }
    const QString name = P.GetDataName();
    auto* d = NewConvertedItem51b<TDemandData>(CategoryNode(Alt, 500), int32_t(fuelId), name, "TDemandData", "TDemandForm");
    if (!d) return false;
    // The unit still holds the name; the demand takes it as it is.
    d->SetDataName(name);
    d->SetFuelId(fuelId);
    const TPowerCurveElement& in = type->Input();
    // The unit "-/h" says nothing about the quantity, so it is replaced by the fuel's own: a fuel
    // in "m3" gives "m3/h". Any other unit is taken over.
    d->SetPowerUnitAsStr(in.puAsString() == QLatin1String("-/h") ? fuel->GetUnitName() + QStringLiteral("/h") : in.puAsString());
    d->SetDemandInputType(ditTimesSeriesFunc);
    // A formula is already in stored form and is copied. A plain number is text as shown to the
    // user, so it must be brought into stored form before it can serve as a formula.
    d->SetFuncFormular(in.UseEX() ? in.GetValueEx() : FormulaToStorage(in.GetValueEx()));
    TakePeriodRestriction51b(P.RestrictionRecord(), d->RestrictionRecord());
    CopyDiagramLinks51b(P, *d, gutDemand);
    d->SetModifiedInAlternative(P.ModifiedInAlternative());
    d->SetColor(P.RawColor());
    d->SetColorIndex(P.ColorIndex());
    d->SetSiteID(P.GetSiteID());
    // The same demand in every alternative: the reference made it first.
    if (TKVMain* ref = OtherThanReference51b(Alt))
        if (auto* twin = ItemNamed51b<TDemandData>(CategoryNode(*ref, 500), name); twin && twin->FuelId() == fuelId)
            d->SetUniqueID(twin->UniqueID());
    // Must come before the node is deleted below: it needs the unit to find the payments, and the
    // type name passed in belongs to the unit's power curve.
    PaymentsToDemand51b(Alt, P, type->eName());
    // Only here: the other alternatives convert their own unit in their turn.
    Alt.DelData(&Node, true);
    // After true the node is deleted, so the caller must no longer use it, the unit or its
    // operating state.
    return true;
}

// --- 5.1.237 ---------------------------------------------------------------------------------------

struct TEnvironFactorStep51b {
    // Holds only borrowed references for one alternative. Markets may be null, and each use tests
    // for that.
    TKVMain& Alt;
    TPriorityPeriodsCalc* Markets;

    TPriorityPeriods* MarketOf(uint32_t FuelId) const
    {
        // The first market of the fuel in this alternative comes first. Otherwise the reference is
        // searched for the name that FuelSuppliesToMarkets gives, such as "Gas Market" for the
        // fuel "Gas".
        if (Markets && Markets->MarketFuelCount(FuelId) > 0) return Markets->FuelMarketData(FuelId, 0);
        TFuels* fuel = FuelOfId(Alt, FuelId);
        TKVMain* ref = KVMainList().Count() > 0 ? KVMainList().Items(0) : nullptr;
        if (!fuel || !ref) return nullptr;
        return ItemNamed51b<TPriorityPeriods>(CategoryNode(*ref, 690),
                                              QStringLiteral("%1 %2").arg(fuel->GetDataName(), Text51b("Market")));
    }

    // The market's factor text in grams per kWh of the fuel.
    double CO2Factor(const TPriorityPeriods& M, const TFuels* Fuel, const QString& Text, const char* Which) const
    {
        double v = 1;
        if (!TryStrToFloat(FormulaFromStorage(Text), v)) {
            // Put back to 1, because a failed conversion may have changed it. The 1 then goes
            // through the same unit conversion as a real factor.
            v = 1;
            // An empty text is a factor never entered; anything else was meant.
            if (!Text.trimmed().isEmpty())
                LogConversionWarning(Text51b("The CO2 %1 factor \"%2\" of the market \"%3\" is no number: the environment "
                                             "methods take 1 for it")
                                         .arg(Text51b(Which), FormulaFromStorage(Text), M.GetDataName()));
        }
        v = ConvertOrDefault(v, M.muCO2(), KXConvType(QStringLiteral("Grams")), 0);
        // Dividing by the size of the market's unit and multiplying by that of a kWh gives grams
        // per kWh. With a MWh scaled 1000 times a kWh, 200 kg per MWh is 200000 g and then 200.
        // Without a fuel the factor is not scaled.
        if (Fuel) v = v / Fuel->GetEnergyUnitScaleFactor(M.euCO2perEnergyStr()) * Fuel->GetEnergyUnitScaleFactor(QStringLiteral("kWh"));
        return v;
    }

    // A legacy factor of the method or fuel; without the key the factor stays Default.
    static double LegacyFactor(const TKVBaseData& Of, const char* Key, double Default, const QString& MethodName)
    {
        // Both tests are needed: a missing key answers -1, which converts to a number without
        // trouble and would otherwise pass as a factor.
        const QVariant v = Of.GetDeprecatedPropertyValue(QLatin1String(Key));
        bool ok = false;
        const double x = v.toDouble(&ok);
        if (LegacyHeld51b(v) && ok) return x;
        LogConversionWarning(Text51b("The environment method \"%1\": \"%2\" of \"%3\" is not known, the factor stays %4")
                                 .arg(MethodName, QLatin1String(Key), Of.GetDataName(), FloatToStr(Default)));
        return Default;
    }

    // Rewrites the text of a formula the user wrote: old words become numbers or function calls,
    // and the rest stays. The result is stored once at the end, after all replacements.
    void UserDefined(TEnvirMethodsData& M) const
    {
        QString f = M.envMethodFormula();
        TPriorityPeriods* elec = Markets && Markets->MarketFuelCount(kElectricityFuelID) >= 1
                                     ? Markets->FuelMarketData(kElectricityFuelID, 0)
                                     : nullptr;
        // Without an electricity market there is nothing the CO2 words could refer to, so the four
        // electricity words stay in the formula as they are.
        if (elec) {
            const auto inline_ = [&](const char* Word, const char* Key) {
                // Checked first, so that a missing factor is only logged when the formula really
                // uses it.
                if (!f.contains(QLatin1String(Word))) return;
                const QVariant v = M.GetDeprecatedPropertyValue(QLatin1String(Key));
                bool ok = false;
                const double x = v.toDouble(&ok);
                if (LegacyHeld51b(v) && ok)
                    f.replace(QLatin1String(Word), StoredNumber51b(x));
                else
                    LogConversionWarning(Text51b("The environment method \"%1\" keeps \"%2\" in its formula: its \"%3\" is "
                                                 "not known")
                                             .arg(M.GetDataName(), QLatin1String(Word), QLatin1String(Key)));
            };
            inline_("PEFfacExpElec", "PEFElecExport");
            inline_("PEFfacImpElec", "PEFElecImport");
            // The word becomes a call that names the market: with an electricity market "Spot",
            // CO2facExpElec turns into CO2factorExport(Spot), and the import word on the next line
            // likewise.
            f.replace(QStringLiteral("CO2facExpElec"), QStringLiteral("CO2factor%1(%2)").arg(QStringLiteral("Export"), elec->GetDataName()));
            f.replace(QStringLiteral("CO2facImpElec"), QStringLiteral("CO2factor%1(%2)").arg(QStringLiteral("Import"), elec->GetDataName()));
        }
        // Needs no electricity market, so it stands outside the block. It must precede the
        // inlining, which is handed the formula with the new word.
        f.replace(QStringLiteral("PEFfactorFuel"), QStringLiteral("PEFfactorImport"));
        QStringList warnings;
        f = InlinePrimaryEnergyFactors(Alt, f, &warnings);
        for (const QString& w : warnings) LogConversionWarning(Text51b("The environment method \"%1\": %2").arg(M.GetDataName(), w));
        M.SetenvMethodFormula(f);
    }

    // Builds a generated method anew from its units: first the list of covered units with their
    // carriers, then a factor for each carrier found, and last the formula from both.
    void Generated(TEnvirMethodsData& M) const
    {
        const TEnergyPlantCalc* units = GetEnergyPlantCalc();
        std::vector<uint32_t> carriers;
        // Keeps each carrier once, in the order of first use, so that two units on the same fuel
        // lead to one factor.
        const auto note = [&carriers](uint32_t Id) {
            if (std::find(carriers.begin(), carriers.end(), Id) == carriers.end()) carriers.push_back(Id);
        };
        // Works on a copy that starts with the entries the method has already. New ones are
        // appended, and the whole is written back after the loop.
        TECUEnvironUnitColl covered;
        covered.Assign(M.ECUEnvironIDs());
        for (uint32_t id : M.HeatAndCoolProdIDs()) {
            TECUEnvironUnit& entry = covered.Add();
            entry.ECUUID = id;
            TEnergyPlant* u = units ? units->UIDToEnergyPlantData(id) : nullptr;
            // The entry with the unit's id is kept even if the unit cannot be found; its carrier
            // lists then stay unfilled.
            if (!u) continue;
            std::vector<uint32_t> fuelsIn;
            bool elecIn = false, elecOut = false;
            for (const TFuelColorPair& p : u->GetInputFuels()) {
                // Electricity goes into lists of its own, apart from the fuels, because its input
                // and output are recorded separately. A unit with gas in and electricity out gets
                // gas as fuel input, electricity as output, and both as carriers.
                if (p.FuelID == kElectricityFuelID) {
                    elecIn = true;
                    continue;
                }
                fuelsIn.push_back(p.FuelID);
                note(p.FuelID);
            }
            // Of the outputs only electricity matters here; a heat output adds neither an entry
            // nor a carrier.
            for (const TFuelColorPair& p : u->GetOutputFuels())
                if (p.FuelID == kElectricityFuelID) elecOut = true;
            SetIdList(entry.FuelInputArr, fuelsIn);
            if (elecIn) SetIdList(entry.ElecInputArr, {kElectricityFuelID});
            if (elecOut) SetIdList(entry.ElecOutputArr, {kElectricityFuelID});
            if (elecIn || elecOut) note(kElectricityFuelID);
        }
        M.SetECUEnvironIDs(covered);

        const TEnvirMethods kind = M.EnvirMethod();
        const bool co2 = kind == enmCO2Carnot || kind == enmCO2reference || kind == enmCo2Credit;
        TEnvironFactorCollection factors;
        factors.Assign(M.EnvironFactors());
        for (uint32_t id : carriers) {
            TEnvironFactor& factor = factors.Add();
            factor.FuelID = id;
            // The 1 stays wherever nothing better is found: for a carrier without a market in the
            // CO2 methods, or a fuel without a checked factor in the others.
            factor.ImportFactor = 1;
            factor.ExportFactor = 1;
            TFuels* fuel = FuelOfId(Alt, id);
            if (!co2) {
                // For primary energy the electricity factors come from the method itself,
                // separately for import and export. A fuel has a single factor of its own, used
                // for both directions.
                if (id == kElectricityFuelID) {
                    factor.ImportFactor = LegacyFactor(M, "PEFElecImport", 1, M.GetDataName());
                    factor.ExportFactor = LegacyFactor(M, "PEFElecExport", 1, M.GetDataName());
                } else if (fuel) {
                    if (LegacyTrue51b(fuel->GetDeprecatedPropertyValue(QStringLiteral("PESfactorChecked"))))
                        factor.ImportFactor = factor.ExportFactor = LegacyFactor(*fuel, "PrimEnergyFactor", 1, M.GetDataName());
                }
            } else if (TPriorityPeriods* market = MarketOf(id)) {
                factor.ImportFactor = CO2Factor(*market, fuel, market->CO2ImportFactorEx(), "import");
                factor.ExportFactor = CO2Factor(*market, fuel, market->CO2ExportFactorEx(), "export");
            }
        }
        M.SetEnvironFactors(factors);
        // Has to be last, because the formula is built from the method itself, which must hold its
        // new units and factors by then.
        M.SetenvMethodFormula(BuildEnvirMethodFormula(kind, M));
    }
};

}  // namespace

void FuelSuppliesToMarkets(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    TExtCondCalc* ext = GetExtCondCalc();
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // The market counts below depend on up-to-date data, so it is refreshed before the loop, and
    // again afterwards to take in the markets just made.
    if (markets) markets->UpdateInternalData(0, 0);
    TFuelMarketStep51b step{alt, ext, OtherThanReference51b(alt), ext ? ext->CalcStartTime() : 0, ext ? ext->CalcEndTime() : 0};
    for (TFuels* f : ProjectFuels(alt, true)) {
        // Built-in carriers and fuels that already have a market are passed over first, because
        // the supply test that follows can already change a fuel.
        if (f->IsStandardEnergyType() || (markets && markets->MarketFuelCount(f->UniqueID()) > 0)) continue;
        if (step.WithoutSupply(*f)) continue;
        step.Convert(*f);
    }
    if (markets) markets->UpdateInternalData(0, 0);
}

void SingleTariffPeriodNames(TVersionConversion& C)
{
    ForEachItem(CategoryNode(*C.Alt, 690), [](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        // Only wholesale markets without a fixed tariff are reduced; the others keep their
        // periods.
        if (!m || m->MainMarketType() != mmtWholesale || IsFixedTariffMarket(m->MarketType())) return;
        // The period list is emptied together with the names, so no period can refer to a name
        // that is gone.
        m->SetPeriods(TPrioTypeColl());
        m->SetPeriodNames({QStringLiteral("Name_1")});
    });
}

void PermissionsPerOutputFuel(TVersionConversion& C)
{
    ForEachEnergyPlant(*C.Alt, [](TEnergyPlant& u) {
        TOperState* s = FirstOperState(u);
        if (!s) return;
        // The old flags hold for the whole unit, and here they are spread over its output fuels.
        const bool store = s->ControlFlags() & kCtrlAllowedToStore;
        const bool transmit = s->ControlFlags() & kCtrlAllowedToTransmit;
        std::vector<uint32_t> outputs;
        // A slot with 0 holds no fuel and gets no permission.
        for (int32_t i = 0; i < s->FuelOutputIDs().Count(); ++i)
            if (const uint32_t f = s->FuelOutputIDs()[i]; f != 0) outputs.push_back(f);
        for (uint32_t f : outputs) {
            // Electricity is permitted whatever the flags say. With store set and transmit not, a
            // unit making heat and electricity may store heat but not transmit it, and may do both
            // with electricity.
            u.SetAllowedStorage(f, f == kElectricityFuelID || store);
            u.SetAllowedTransmit(f, f == kElectricityFuelID || transmit);
        }
    });
}

void FuelConsumersToDemands(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    if (TProjectID* pid = ProjectIdent51b(alt)) pid->SetWarnFuelDemand(true);
    // The units are listed before any is changed, because a conversion deletes the unit's node and
    // must not do so during the walk.
    std::vector<std::pair<TKVSubData*, TEnergyPlant*>> units;
    ForEachUnitNode(alt, [&units](TKVSubData& n, TEnergyPlant& u) { units.emplace_back(&n, &u); });
    int converted = 0;
    // Goes from back to front, so that a deletion does not touch the place of units still to come.
    for (auto it = units.rbegin(); it != units.rend(); ++it) {
        TEnergyPlant& u = *it->second;
        TOperState* s = FirstOperState(u);
        if (!s) continue;
        if (s->ProductionUnitType() == puSolarPV) {
            if (s->PowerCurve().Count() > 0 && s->PowerCurve().Items(0).energyTypes().Count() > 0) {
                // Only the output unit of the first energy type is corrected, from the old
                // electricity column. The values stay as they are.
                TPowerCurve& first = s->PowerCurve().Items(0);
                first.energyTypes().Items(0).Output().SetpuAsString(first.ColumnUnit(pvElProd));
            }
        } else if (s->ProductionUnitType() == puFuelConsumer) {
            // Nothing may use the unit or its state after this call, since on success both are
            // deleted.
            if (FuelConsumerToDemand51b(alt, *it->first, u, *s)) ++converted;
        }
    }
    // The full recalculation of the time series is done once for all new demands, and not at all
    // if no consumer was converted.
    if (converted > 0)
        if (TExtCondCalc* ext = GetExtCondCalc()) {
            alt.FFullUpdateTimeseriesFlag = true;
            ext->TimeSeriesFullUpdate();
        }
}

void EnvironmentFactorsPerFuel(TVersionConversion& C)
{
    // The range entry after 5.1.237 calls the step again; its own rule holds only up to 5.1.237.
    if (C.IsStepSkipped(VersionToNumber(QStringLiteral("5.1.237")), false) || !C.Alt) return;
    TKVMain& alt = *C.Alt;
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // The factors are looked up through the fuels' markets, so the market data must be current
    // before the first method is handled.
    if (markets) markets->UpdateInternalData(0, 0);
    const TEnvironFactorStep51b step{alt, markets};
    if (TEconomyDataCalc* eco = GetEconomyDataCalc())
        for (int32_t i = 0; i < eco->GetEnvirMethodsCount(); ++i)
            if (TEnvirMethodsData* m = eco->GetEnvirMethodsDataFromNdx(i)) {
                // A formula written by the user is only translated, whereas a generated one is
                // built again from the units and factors.
                if (m->IsUserdefined()) step.UserDefined(*m);
                else step.Generated(*m);
            }
    if (TProjectID* pid = ProjectIdent51b(alt)) pid->SetProcessModuleSelected(true);
}

}  // namespace kx
