// The steps for data saved up to version 5.1.274 that build the carrier model of today:
// an electricity carrier per wholesale market and power curves whose points list their
// carriers (5.1.030), the general storage class in place of the storage kinds of older
// versions (5.1.034), and the units of measure of the fuels (5.1.058, 5.1.160, 5.1.274).
#include "interchange/ConversionSteps51a.h"

#include "document/GraphicalComponent.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/Setting.h"
#include "economy/EcoExtCondBaseData.h"
#include "interchange/ConversionSteps.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "timeseries/ExtCondCalc.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "units/StStorageInletOutletData.h"
#include "units/StorageLegacyConversion.h"

#include <QtCore/QVariant>

namespace kx {

namespace {

// --- shared ---------------------------------------------------------------------------------------

// The reference alternative when Alt is another one, else nullptr.
TKVMain* ReferenceAltBesides(TKVMain& Alt)
{
    // Index 0 of the list is the reference. An empty list gives nullptr too, so callers read
    // nullptr as "there is no other alternative to take ids from".
    TKVMainList& list = KVMainList();
    TKVMain* reference = list.Count() > 0 ? list.Items(0) : nullptr;
    return reference && reference != &Alt ? reference : nullptr;
}

// Walks the whole category but keeps the first item that is a T and has exactly this name, case
// included. An item of another class with the same name is passed over, and nullptr means there
// was no match.
template <class T>
T* CategoryItemNamed(TKVMain& Alt, int32_t BaseId, const QString& Name)
{
    T* hit = nullptr;
    ForEachItem(CategoryNode(Alt, BaseId), [&](TKVBaseData& d) {
        auto* t = dynamic_cast<T*>(&d);
        if (!hit && t && d.GetDataName() == Name) hit = t;
    });
    return hit;
}

// Looks at the direct children only and compares item pointers, not names. An item further down
// the tree, or not there at all, gives -1, which callers must test before they use the index.
int32_t ChildIndexOfItem(TKVSubData& Parent, const TKVBaseData* Item)
{
    for (int32_t i = 0; i < Parent.SubData().Count(); ++i)
        if (Parent.SubData().Items(i).BaseData() == Item) return i;
    return -1;
}

// A new node of Parent with its item, in this alternative only: each alternative is
// converted on its own, and a name another alternative has is no clash here.
template <class T>
T* NewItemOfThisAlt(TKVSubData& Parent, int32_t DType, const char* DataClass, const char* FormClass,
                    const QString& Name)
{
    // The new node stays in the tree whatever the cast below gives. Callers get nullptr both when
    // no node was made and when its item is not a T, so they have to check the result.
    TKVSubData* node = Parent.New(DType, QString(), Name, QString::fromLatin1(DataClass), QString::fromLatin1(FormClass),
                                  false, 0);
    auto* typed = node ? dynamic_cast<T*>(node->BaseData()) : nullptr;
    // The name is written on the item itself once more, so that it ends up as exactly Name
    // whatever New made of it. The lookups by name in the reference alternative depend on that.
    if (typed) typed->SetDataName(Name);
    return typed;
}

// --- 5.1.030 ------------------------------------------------------------------------------------

std::vector<TPriorityPeriods*> WholesaleMarketsInOrder(TKVMain& Alt)
{
    // The order of this list has a meaning for PerMarketElectricityCarriers: index 0 is the market
    // that keeps its carrier, and the later ones get a carrier of their own. A change in the
    // walking order would change which market that is.
    std::vector<TPriorityPeriods*> markets;
    ForEachItem(CategoryNode(Alt, 690), [&](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        if (m && m->MainMarketType() == mmtWholesale) markets.push_back(m);
    });
    return markets;
}

// The carrier of a wholesale market after the first: taken over from the reference
// alternative when it has one of that name, so that every alternative shares its id.
TFuels* MarketElectricityCarrier(TKVMain& Alt, const TPriorityPeriods& Market)
{
    TKVSubData* fuels = CategoryNode(Alt, 400);
    if (!fuels) return nullptr;
    // The name is the key by which alternatives find each other's carrier. With an electricity
    // text "E" and a market named "Spot" it is "E_Spot", so a market named differently in another
    // alternative gets a carrier without a shared id.
    const QString name = QStringLiteral("%1_%2").arg(DemandTypeToText(dtElectricity), Market.GetDataName());
    auto* f = NewItemOfThisAlt<TFuels>(*fuels, 0, "TFuels", "TFuelsForm", name);
    if (!f) return nullptr;
    if (TKVMain* reference = ReferenceAltBesides(Alt))
        if (TFuels* same = CategoryItemNamed<TFuels>(*reference, 400, name)) {
            // This path returns early: the carrier is taken as the reference has it, without
            // cloning the electricity, clearing the unit name or moving the node. It finds
            // something only if the reference has been through this step before.
            f->Assign(*same);
            return f;
        }
    TFuels* electricity = FuelOfId(Alt, kElectricityFuelID);
    TKVSubData* node = Alt.GetSubData(f);
    if (electricity) {
        // Starting from the built-in electricity gives the new carrier the same settings. The name
        // and unit name are set after the clone, because set before it they could be overwritten
        // by it.
        electricity->CloneBaseData(*f);
        // The copy is a carrier of its own: no share in the electricity's diagram symbols.
        f->GetPrimaryGraphComponents().Clear();
        f->SecondaryGraphComponents().Clear();
    }
    f->SetDataName(name);
    f->SetUnitName(QString());
    // The caller writes the carrier's id into the market, its demands and its storages right after
    // the return, so whatever settles that id must be done by then.
    Alt.MakeSubdataUnique(node, false);
    if (electricity && node) {
        // Places the new node directly behind the electricity. The target counts with the node
        // already taken out: electricity at 2 and the new node at 7 gives 3, while the new node at
        // 1 gives 2, because the electricity has then slid down to 1. As each market's carrier
        // goes to this same place, a later market's carrier stands before an earlier one's.
        const int32_t at = ChildIndexOfItem(*fuels, electricity);
        const int32_t from = ChildIndexOfItem(*fuels, f);
        if (at >= 0 && from >= 0) fuels->SubData().Move(from, from > at ? at + 1 : at);
    }
    return f;
}

// Adds Id to a list of fuel ids: into the first slot while it is empty, else at the end;
// an id the list has is not added again.
void AddFuelIdOnce(TLongWordAr& List, uint32_t Id)
{
    // A list {0} and id 5 give {5}, then id 7 gives {5, 7}, and 5 again changes nothing. Writing
    // at index Count() is what makes the list grow.
    for (int32_t i = 0; i < List.Count(); ++i)
        if (List.GetItem(i) == Id) return;
    if (List.Count() > 0 && List.GetItem(0) == 0) List.SetItem(0, Id);
    else List.SetItem(List.Count(), Id);
}

// Ties a column of the old power curve to the carrier it stood for and to the side, output or
// input, of the energy type that replaces it.
struct TLegacyCurveColumn {
    TPowerValue Column;
    TDemandType Carrier;  // dtElectricity: the unit's electricity carrier
    bool Output;
};
// The row order counts. It sets the order in which ids enter the unit's lists, and since
// electricity output comes after heat output, electricity ends up as the single output type of a
// unit that produces both.
constexpr TLegacyCurveColumn kLegacyCurveColumns[] = {
    {pvHeatProd, dtHeat, true},      {pvProcHeatProd, dtProcHeat, true}, {pvElProd, dtElectricity, true},
    {pvCoolProd, dtCooling, true},   {pvHeatCon, dtHeat, false},         {pvProcHeatCon, dtProcHeat, false},
    {pvElCon, dtElectricity, false},
};
// The seven columns of the table above plus pvFuel, which is zeroed with them although no energy
// type is made from it here.
constexpr TPowerValue kClearedLegacyColumns[] = {pvFuel,  pvHeatProd, pvProcHeatProd, pvProcHeatCon,
                                           pvElProd, pvElCon,    pvHeatCon,      pvCoolProd};

// The result points into the point's own collection, and nullptr means the name is not there. The
// caller uses it to let several columns share one energy type instead of adding duplicates.
TenergyType* PointEnergyTypeNamed(TPowerCurve& Point, const QString& Name)
{
    for (int32_t i = 0; i < Point.energyTypes().Count(); ++i)
        if (Point.energyTypes().Items(i).eName() == Name) return &Point.energyTypes().Items(i);
    return nullptr;
}

// Converts the curve in place, point by point: each old column in use becomes the input or output
// of an energy type, its carrier id goes into the unit's lists, and then the old columns are
// reset. Units must be read from the first point before that, hence the early return for an empty
// curve.
void LegacyCurveToEnergyTypes(TOperState& S, const TFuels& Electricity)
{
    if (S.PowerCurve().Count() == 0) return;
    const TPowerCurve& first = S.PowerCurve().Items(0);
    // The units of the first point stand for the whole curve.
    std::array<QString, 9> units;
    // Both arrays are indexed by the column's enum value, so a column added to the table must have
    // a value below 9.
    std::array<TConvType, 9> convTypes{};
    for (const TLegacyCurveColumn& c : kLegacyCurveColumns) {
        units[size_t(c.Column)] = first.ColumnUnit(c.Column);
        convTypes[size_t(c.Column)] = first.ColumnConvType(c.Column);
    }
    const QString electricityText = DemandTypeToText(dtElectricity);
    for (int32_t p = 0; p < S.PowerCurve().Count(); ++p) {
        TPowerCurve& point = S.PowerCurve().Items(p);
        for (const TLegacyCurveColumn& c : kLegacyCurveColumns) {
            const double value = point.ColumnValue(c.Column);
            const QString ex = point.ColumnEx(c.Column);
            // Only a column with value 0 and the text "0" counts as unused. A value of 0 with a
            // real formula is still converted, because the formula may give something else when it
            // is calculated.
            if (value == 0 && ex == QLatin1String("0")) continue;
            const bool electric = c.Carrier == dtElectricity;
            const QString name = electric ? Electricity.GetDataName() : DemandTypeToText(c.Carrier);
            // Electricity is first sought under its general name, so that an entry already there
            // is renamed to the market's carrier rather than doubled. For the other carriers
            // production and consumption meet in one entry: heat output 10 and heat input 2 become
            // one type with Output 10 and Input 2.
            TenergyType* type = electric ? PointEnergyTypeNamed(point, electricityText) : nullptr;
            if (!type) type = PointEnergyTypeNamed(point, name);
            if (!type) type = &point.energyTypes().Add();
            type->SeteName(name);
            type->SeteType(kEnergyTypeFuel);
            TPowerCurveElement& cell = c.Output ? type->Output() : type->Input();
            cell.SetValue(value);
            cell.SetValueEx(ex);
            // The function flag has to be read here, before the end of the loop body switches it
            // off for the old columns.
            cell.SetUseEX(point.UseFunctionInPowerCurve(c.Column));
            cell.puPowerUnit = convTypes[size_t(c.Column)];
            cell.SetpuAsString(units[size_t(c.Column)]);
            const uint32_t id = electric ? Electricity.UniqueID() : DemandTypeToFuelId(c.Carrier);
            AddFuelIdOnce(c.Output ? S.FuelOutputIDs() : S.FuelInputIDs(), id);
            if (c.Column == pvHeatProd) S.SetSingleEnergyOutputType(name + QStringLiteral("_FuelProd"));
            if (c.Column == pvElProd) S.SetSingleEnergyOutputType(name + QStringLiteral("_FuelProd"));
        }
        // Value and text are both reset, since the test for an unused column looks at both. A
        // curve that came through here again would therefore skip these columns and keep its
        // energy types.
        for (TPowerValue v : kClearedLegacyColumns) {
            point.SetColumnValue(v, 0);
            point.SetColumnEx(v, QStringLiteral("0"));
        }
        point.SetMinState(false);
        for (TPowerValue v : {pvFuel, pvHeatProd, pvProcHeatProd, pvElProd, pvElCon, pvHeatCon, pvProcHeatCon, pvCoolProd})
            point.SetUseFunction(v, false);
    }
}

// --- 5.1.034 ------------------------------------------------------------------------------------

// A fuel's own storage of older versions becomes a general storage of the fuel.
void FuelOwnStorageToGeneral(TKVMain& Alt, TKVSubData& Storages, TFuels& Fuel)
{
    // A storage is made only for an advanced fuel whose old capacity is a text other than empty or
    // "0". The type test also drops a key the file did not hold, because that one is answered with
    // a number.
    const QVariant legacy = Fuel.GetDeprecatedPropertyValue(QStringLiteral("FuelStorageEx"));
    if (!Fuel.Advanced() || legacy.typeId() != QMetaType::QString) return;
    const QString capacity = legacy.toString();
    if (capacity.isEmpty() || capacity == QLatin1String("0")) return;
    // A fuel named "Gas" gets the storage "Gas Storage". The same name is used below to find the
    // storage in the reference alternative.
    const QString name = Fuel.GetDataName() + QLatin1Char(' ') + QStringLiteral("Storage");
    auto* s = NewItemOfThisAlt<TStStorageFuelData>(Storages, 0, "TStStorageFuelData", "TStStorageFuelForm", name);
    if (!s) return;
    // Anything that is not a text becomes an empty one, so the -1 of a missing key cannot turn up
    // as a storage content.
    const auto legacyText = [&Fuel](const char* Key) {
        const QVariant v = Fuel.GetDeprecatedPropertyValue(QLatin1String(Key));
        return v.typeId() == QMetaType::QString ? v.toString() : QString();
    };
    s->SetMaxCapacityEx(capacity);
    s->SetPrimoStorageEx(legacyText("FuelContentPrimoEx"));
    s->SetUltimoStorageEx(legacyText("FuelContentUltimoEx"));
    s->SetFuelId(Fuel.UniqueID());
    s->SetColorFromComponentLegacyColors(Fuel);
    s->SetCapacityUnitStr(Fuel.GetUserUnitString());
    if (TKVMain* reference = ReferenceAltBesides(Alt))
        if (TStStorageFuelData* same = CategoryItemNamed<TStStorageFuelData>(*reference, 650, name)) {
            // Sharing the id makes both storages the same object in two alternatives. It counts as
            // modified only when the capacity, the first or last content or the unit differs; the
            // colour and the diagram links are not compared.
            s->SetUniqueID(same->UniqueID());
            const bool equal = s->MaxCapacityEx() == same->MaxCapacityEx() &&
                               s->PrimoStorageEx() == same->PrimoStorageEx() &&
                               s->UltimoStorageEx() == same->UltimoStorageEx() &&
                               s->CapacityUnitStr() == same->CapacityUnitStr();
            s->SetModifiedInAlternative(!equal);
        }
    TKVGraphComponentCollection& links = Fuel.GetPrimaryGraphComponents();
    for (int32_t i = 0; i < links.Count(); ++i) {
        TKVGraphComponent& added = s->GetPrimaryGraphComponents().AddComponentFromSource(links.Items(i));
        // The added symbols start out as copies of the fuel's, so the unit type must be changed to
        // a store and the fuel's icon file removed.
        added.GraphicalComponent()->SetUnitType(gutStore);
        added.GraphicalComponent()->SetIconFilename(QString());
    }
}

// --- 5.1.274 ------------------------------------------------------------------------------------

bool IsSingleOutputWeatherForm(const QString& Form)
{
    // The comparison is exact and case-sensitive, so the uneven endings "form", "Form" and "frm"
    // must stay as they are.
    static const QStringList forms = {QStringLiteral("TEUSolarVoltaicform"), QStringLiteral("TEUSolarHeatCollectorform"),
                                      QStringLiteral("TEUSolarHeatTubeCollectorform"), QStringLiteral("TEUHeatPumpForm"),
                                      QStringLiteral("TEUWindfarmfrm")};
    return forms.contains(Form);
}

}  // namespace

// Runs in three stages that depend on each other: markets get their carriers, demands and storages
// move over to them, and then the plants are converted. The plants read the fuel id of their
// market, so they must come last.
void PerMarketElectricityCarriers(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    const std::vector<TPriorityPeriods*> markets = WholesaleMarketsInOrder(alt);
    // Starts at 1, because the first wholesale market keeps the carrier it has. With markets A, B
    // and C only B and C get new ones; with one market or none the loop does nothing.
    for (size_t i = 1; i < markets.size(); ++i) {
        TPriorityPeriods& m = *markets[i];
        TFuels* f = MarketElectricityCarrier(alt, m);
        if (!f) continue;
        const uint32_t id = f->UniqueID();
        m.SetFuelId(id);
        ForEachItem(CategoryNode(alt, 500), [&](TKVBaseData& d) {
            auto* demand = dynamic_cast<TDemandData*>(&d);
            // Only a demand on the built-in electricity and on this very market moves. Its market
            // id is then reset to 0, as the carrier now tells which market is meant.
            if (!demand || demand->FuelId() != kElectricityFuelID || demand->MarketID() != m.UniqueID()) return;
            demand->SetFuelId(id);
            demand->SetMarketID(0);
        });
        ForEachItem(CategoryNode(alt, 650), [&](TKVBaseData& d) {
            auto* s = dynamic_cast<TStStorageBaseData*>(&d);
            auto* io = dynamic_cast<IStStorageInletOutletData*>(&d);
            // The item must be both a storage and an inlet/outlet storage that really uses that
            // mode. Others keep their fuel and market id.
            if (!s || !io || !io->UsesInletOutlet() || io->GetElectricityMarketID() != m.UniqueID()) return;
            s->SetFuelId(id);
            io->SetElectricityMarketID(0);
        });
    }
    if (TFuelDataCalc* calc = GetFuelDataCalc()) calc->UpdateInternalData(0, 0);
    if (auto* pid = dynamic_cast<TProjectID*>(alt.GetDataLevel0(100))) {
        pid->SetFuelProducingUnitsSelected(true);
        if (!pid->UseMilpSolver()) pid->SetUseMilpSolver(true);
    }
    // Searches the wholesale markets only. Id 0, or the id of any other market, gives nullptr, and
    // the plant is then treated as one on the built-in electricity.
    const auto marketOf = [&markets](uint32_t Id) -> TPriorityPeriods* {
        for (TPriorityPeriods* m : markets)
            if (Id != 0 && m->UniqueID() == Id) return m;
        return nullptr;
    };
    TFuels* builtIn = FuelOfId(alt, kElectricityFuelID);
    ForEachEnergyPlant(alt, [&](TEnergyPlant& u) {
        TPriorityPeriods* market = marketOf(u.ElectricityMarketID());
        // A rejection unit keeps its carriers in its own data and not in a power curve, so it is
        // finished here, before the operating state is looked up.
        if (u.EnergyPlantType() == eptRejection) {
            TRejectionData& r = u.RejectionData();
            r.SetFuelID(DemandTypeToFuelId(r.DemandType()));
            if (market) r.SetElecInputID(market->FuelId());
            u.SetElectricityMarketID(0);
            return;
        }
        TOperState* s = FirstOperState(u);
        if (!s) return;
        // A market whose fuel cannot be found falls back to the built-in electricity. If that is
        // missing too, the curve stays as it was and only the fixed id is used.
        TFuels* electricity = market ? FuelOfId(alt, market->FuelId()) : nullptr;
        if (!electricity) electricity = builtIn;
        const uint32_t electricityId = electricity ? electricity->UniqueID() : kElectricityFuelID;
        if (s->ProductionUnitType() == puElectrolyzer) {
            u.Electrolyzer().SetElectricityInputID(electricityId);
            u.Electrolyzer().SetHeatOutputID(kHeatFuelID);
        }
        if (electricity) LegacyCurveToEnergyTypes(*s, *electricity);
        // Cleared last, since the market was found through it above. A plant without an operating
        // state has returned before this and keeps its market id.
        u.SetElectricityMarketID(0);
    });
}

// Storages already in the project are converted first, and only then do the fuels' own storages
// join the category, already in the general form.
void GeneralStorageClass(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    TKVSubData* storages = CategoryNode(alt, 650);
    if (!storages) return;
    // Without any market a storage cannot trade: an older market id is dropped.
    TKVSubData* markets = CategoryNode(alt, 690);
    if (!markets || markets->SubData().Count() == 0)
        ForEachItem(storages, [](TKVBaseData& d) {
            if (auto* io = dynamic_cast<TStStorageInletOutletData*>(&d)) io->SetElectricityMarketID(0);
        });
    // Each older storage becomes a general one in its own place, with its name, id,
    // flags and diagram links.
    ConvertLegacyStorages(alt);
    // The fuels are gathered first and handled after the walk, so no node is added to the tree
    // while ForEachItem is still running.
    std::vector<TFuels*> fuels;
    ForEachItem(CategoryNode(alt, 400), [&fuels](TKVBaseData& d) {
        if (auto* f = dynamic_cast<TFuels*>(&d)) fuels.push_back(f);
    });
    for (TFuels* f : fuels) FuelOwnStorageToGeneral(alt, *storages, *f);
}

void FuelUnitsOfMeasure(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    const TSettings* settings = Settings();
    const auto* pid = dynamic_cast<TProjectID*>(alt.GetDataLevel0(100));
    ForEachItem(CategoryNode(alt, 400), [&](TKVBaseData& d) {
        auto* f = dynamic_cast<TFuels*>(&d);
        if (!f) return;
        f->SetUseUserUnit(!f->GetUserUnitString().isEmpty());
        // The old energy unit is saved as the heat unit before it is overwritten further down. A
        // fuel in GJ under a setting of MWh ends with GJ as heat unit and MWh as energy unit; in
        // the other order GJ would be lost.
        f->SeteuHeatUnitStr(f->GeteuFuelEnergyStr());
        QString unit = settings ? settings->euFuelStr : QString();
        bool visible = true;
        // The four built-in carriers take their own unit from the settings and their visibility
        // from the project's graph switches; without project data they are hidden. Other fuels
        // keep the general fuel unit and are visible.
        switch (f->UniqueID()) {
        case kHeatFuelID:
            unit = settings ? settings->euHeatStr : QString();
            visible = pid && pid->GraphHeatVisible();
            break;
        case kProcHeatFuelID:
            unit = settings ? settings->euProcHeatStr : QString();
            visible = pid && pid->GraphProcHeatVisible();
            break;
        case kElectricityFuelID:
            unit = settings ? settings->euElectricityStr : QString();
            visible = pid && pid->GraphElectricityVisible();
            break;
        case kCoolingFuelID:
            unit = settings ? settings->euCoolingStr : QString();
            visible = pid && pid->GraphCoolingVisible();
            break;
        default: break;
        }
        f->SeteuFuelEnergyStr(unit);
        f->SetVisibleInProductionGraphic(visible);
    });
}

void FuelReportAndGraphUnits(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    ForEachItem(CategoryNode(alt, 400), [](TKVBaseData& d) {
        auto* f = dynamic_cast<TFuels*>(&d);
        if (!f) return;
        // A key the file did not hold reads as -1, which counts as set.
        const bool report = f->GetDeprecatedPropertyValue(QStringLiteral("UseMeassureUnit")).toBool();
        const bool graph = f->GetDeprecatedPropertyValue(QStringLiteral("UseUnitInGraph")).toBool();
        if (report) f->SeteuReportUnitStr(f->GeteuFuelEnergyStr());
        // A fuel in a user unit is drawn in that unit or, with the switch off, in its energy unit;
        // one without is drawn in its heat unit. Both the user unit switch and the heat unit are
        // what FuelUnitsOfMeasure sets.
        if (f->UseUserUnit()) f->SetGraphUnitStr(graph ? f->GetUserUnitString() : f->GeteuFuelEnergyStr());
        else f->SetGraphUnitStr(f->euHeatUnitStr());
    });
    const TExtCondCalc* ext = GetExtCondCalc();
    // When the external conditions hold no index at all, the economy's base data must not go on
    // naming one.
    if (ext && ext->IndexCount() == 0)
        if (auto* base = dynamic_cast<TecoExtCondBaseData*>(alt.GetDataLevel0(800))) base->SetIndexID(0);
}

void OutputFuelOfWeatherUnits(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    const std::vector<TFuels*> fuels = ProjectFuels(alt, true);
    bool any = false;
    ForEachUnitNode(alt, [&](TKVSubData& n, TEnergyPlant& u) {
        if (!IsSingleOutputWeatherForm(n.FormClassName)) return;
        // Set before the operating state is looked up, so the mere presence of such a unit is
        // enough to change the fuel units at the end.
        any = true;
        TOperState* s = FirstOperState(u);
        if (!s) return;
        for (TFuels* f : fuels)
            if (f->GetDataName() == s->SingleEnergyOutputType()) {
                // Only the first slot is replaced, and the first fuel with a matching name wins.
                // Without a match the list stays as it was.
                s->FuelOutputIDs().SetItem(0, f->UniqueID());
                break;
            }
    });
    // A fuel of a user unit is calculated in its report unit from this version on; an
    // alternative without such units keeps its fuels' units.
    if (any)
        for (TFuels* f : fuels)
            if (f->UseUserUnit()) f->SeteuFuelEnergyStr(f->GeteuReportUnitStr());
}

}  // namespace kx
