/*
 * Turns model data into what the diagram shows: attribute labels, icons, colours, the texts at the
 * ends of connection lines and the place of a carrier's bus bar. The label, icon and line-text
 * methods first obtain a category number from the item's owner, then confirm the class with a
 * dynamic_cast; a mismatch falls through to an empty text or a default icon. Both line-text
 * methods share one routine, called with the two ends swapped. Fuels, sites, stores and
 * transmissions come from global calculators, which are tested for null before use, so a partly
 * loaded project yields neutral results.
 */
#include "diagram/KXDataToGraphicalController.h"

#include "diagram/KXV5GraphicData.h"
#include "document/KVBaseData.h"
#include "document/ConversionUnits.h"
#include "document/KVSubData.h"
#include "platform/rtl/NumFormat.h"
#include "platform/rtl/RtlMath.h"
#include "timeseries/ExtCondCalc.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/RejectionData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/StStorageInletOutletInterface.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/SolarUnitData.h"
#include "sites/WindFarmData.h"
#include "units/StStorageBaseData.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kx {

namespace {

// Carrier ids as the data objects return them from FuelId(); the icon switches below compare
// against these numbers directly, so they must stay in step with the ids of the carriers
// themselves.
constexpr uint32_t HeatId = 100, ProcHeatId = 101, CoolId = 102, ElecId = 103;

TPictureDetails Pic(TIconCatagory g, int32_t i, const char* f) { return {g, i, QString::fromLatin1(f)}; }

TPictureDetails UnitTypeIcon(int32_t UnitType)
{
    switch (UnitType) {
    case gutStore: return Pic(icatStore, 2, "Store");
    case gutECU: return Pic(icatConvUnit, 14, "ECU");
    case gutRejectionUnit: return Pic(icatConvUnit, 3, "Rejection");
    case gutMarket: return Pic(icatOther, 0, "Market");
    case gutDemand: return Pic(icatDemand, 0, "Demand");
    case gutSite: return Pic(icatProvider, 0, "KX:");
    case gutFuelBus: return Pic(icatFuel, 0, "Fuel");
    default: return Pic(icatOther, 0, "None");
    }
}

// An unlisted production unit type gets the CHP picture, so a new type shows as CHP until it has
// its own case here.
TPictureDetails ProductionUnitIcon(int32_t PU)
{
    switch (PU) {
    case puBoiler: return Pic(icatConvUnit, 13, "Boiler");
    case puElecboiler: return Pic(icatConvUnit, 17, "ElectricBoiler");
    case puAbsorpCool: return Pic(icatConvUnit, 10, "AbsorptionCooling");
    case puElectricalCool: return Pic(icatConvUnit, 18, "ElectricalCooling");
    case puUserDefined: return Pic(icatOther, 1, "UserDefined");
    case puHeatExchanger: return Pic(icatConvUnit, 2, "HeatExchanger");
    case puWindfarm: return Pic(icatConvUnit, 8, "WindFarm");
    case puSolarCollector: return Pic(icatConvUnit, 1, "SolarCollector");
    case puSolarPV: return Pic(icatConvUnit, 7, "SolarPV");
    case puTubeSolarCollector: return Pic(icatConvUnit, 0, "TubeSolarCollector");
    case puElHeatPump: return Pic(icatConvUnit, 19, "ElectricHeatPump");
    case puElectrolyzer: return Pic(icatConvUnit, 20, "Electrolyzer");
    case puFuelConsumer: return Pic(icatDemand, 0, "FuelConsumer");
    default: return Pic(icatConvUnit, 14, "CHP");
    }
}

QString CapacityText(int32_t Ct)
{
    switch (Ct) {
    case ctSimple: return QStringLiteral("Simple");
    case ctBattery: return QStringLiteral("Battery");
    case ctVolume: return QStringLiteral("Volume");
    case ctDemand: return QStringLiteral("DriveDemand");
    case ctHydro: return QStringLiteral("Hydro");
    default: return QStringLiteral("<Undefined>");
    }
}

// The skin lookup is an optional callback; without graphic data or without the callback the result
// is 0, which callers cannot tell from a genuine colour 0.
int32_t SkinColor(const char* Name)
{
    const TKXV5GraphicData* g = GraphicData();
    return g && g->FetchColorFromSkinFunction ? g->FetchColorFromSkinFunction(QLatin1String(Name)) : 0;
}

}  // namespace

// Whole numbers lose their decimals, others keep exactly d of them: with d = 2, 12.0 gives "12"
// and 12.5 gives "12.50". Wholeness is tested after narrowing to float, so tiny residues from
// calculations disappear: 3.00000001 becomes 3 and prints as "3". The finite test matters for
// infinity, which equals its own truncation and would otherwise reach Round.
QString FormatAttributeValue(double v, int32_t d)
{
    const float f = float(v);
    if (std::isfinite(f) && std::trunc(f) == f) return Format(QStringLiteral("%d"), {Round(double(f))});
    return Format(QStringLiteral("%.") + QString::number(d) + QStringLiteral("f"), {double(f)});
}
// Same rule as for attributes but with one fixed decimal, which keeps the texts on the lines
// short: 12.34 gives "12.3" and 250.0 gives "250".
QString FormatConnectionValue(double v)
{
    const float f = float(v);
    if (std::isfinite(f) && std::trunc(f) == f) return Format(QStringLiteral("%d"), {Round(double(f))});
    return Format(QStringLiteral("%.1f"), {double(f)});
}
// An empty text gives no label at all, not a lone unit. A number is reformatted and gets its unit,
// so "250" with "MW" gives "250 MW". Anything else, such as an expression, is replaced by the
// marker "f x", without a unit, since there is no single figure to show.
QString ConnectionLabelText(const QString& Text, const QString& Unit)
{
    if (Text.isEmpty()) return {};
    double v = 0;
    if (TryStrToFloat(Text, v)) return FormatConnectionValue(v) + QLatin1Char(' ') + Unit;
    return QStringLiteral("f x");
}

// The number is the BaseID of the node that owns the item's node. A null item, an item without a
// node and a node without an owner give 0, which no switch in this code handles, so these land in
// the default branch. A non-zero result also proves that Data was not null, which EndText relies
// on.
int32_t TKXDataToGraphicalController::Category(const TKVBaseData* Data)
{
    const TKVSubData* node = Data ? TKVSubData::NodeOfItem(Data) : nullptr;
    const TKVSubData* owner = node ? node->GetOwner() : nullptr;
    return owner ? owner->BaseID() : 0;
}

int32_t TKXDataToGraphicalController::DataToColor(const TKVBaseData* Data)
{
    if (Data) return Data->Color();
    const TKXV5GraphicData* g = GraphicData();
    return g ? g->GetColor(0) : 0;
}
QString TKXDataToGraphicalController::DataToComponentName(const TKVBaseData* Data)
{
    return Data ? Data->GetDataName() : QString();
}
TFontStyles TKXDataToGraphicalController::DataToFontStyle(const TKVBaseData* Data)
{
    // The second flag marks items modified in the current alternative; null data counts as
    // unmodified.
    return {true, Data && Data->ModifiedInAlternative()};
}
int32_t TKXDataToGraphicalController::DataToFontColor(const TKVBaseData* Data)
{
    // Errors are tested first, so an item that is both faulty and modified in the alternative
    // shows the error colour.
    if (Data && !const_cast<TKVBaseData*>(Data)->ErrorList().isEmpty()) return SkinColor("ErrorColor");
    if (Data && Data->ModifiedInAlternative()) return RGBHex(0x0000FF);
    return SkinColor("GeneralText");
}
void TKXDataToGraphicalController::SetColorOfData(TKVBaseData* Data, int32_t Color)
{
    if (Data) Data->SetColor(Color);
}
// An unknown UID gives 0, the same value as a carrier whose colour really is 0.
int32_t TKXDataToGraphicalController::UIDToColor(uint32_t UID)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(UID) : nullptr;
    return f ? f->Color() : 0;
}
QString TKXDataToGraphicalController::UIDToHintStr(uint32_t UID)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    const TFuels* f = fuels ? fuels->GetDataUID(UID) : nullptr;
    return f ? f->GetDataName() : QString();
}
// Reverse lookup of UIDToColor, but not an exact inverse: if carriers 5 and 9 share a colour and 9
// comes later in the list, the colour of 5 leads back to 9. The result is 0 when no carrier
// matches.
uint32_t TKXDataToGraphicalController::ColorToUID(int32_t Color)
{
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    uint32_t id = 0;
    // The last carrier of that colour wins.
    for (int32_t i = 0; fuels && i < fuels->FuelCount(); ++i)
        if (const TFuels* f = fuels->GetData(i); f && f->Color() == Color) id = f->UniqueID();
    return id;
}

// Transmissions and sites answer differently depending on SiteID, so they are picked out before
// the general call; for other items SiteID has no effect. Null data, or a site without a sites
// calculator, gives an empty list. Constness is cast away to call the getters on the item.
std::vector<TFuelColorPair> TKXDataToGraphicalController::GetFuelInputColors(const TKVBaseData* Data, uint32_t SiteID)
{
    auto* d = const_cast<TKVBaseData*>(Data);
    if (!d) return {};
    if (auto* t = dynamic_cast<TTransmissionData*>(d)) return t->GetInputFuels(SiteID);
    if (auto* site = dynamic_cast<TSitedata*>(d))
        return GetSitesDataCalc() ? GetSitesDataCalc()->GetSiteInputFuels(*site, SiteID) : std::vector<TFuelColorPair>{};
    return d->GetInputFuels();
}
// Mirror of GetFuelInputColors for the output side; a new class whose carriers depend on the site
// needs a branch in both.
std::vector<TFuelColorPair> TKXDataToGraphicalController::GetFuelOutColors(const TKVBaseData* Data, uint32_t SiteID)
{
    auto* d = const_cast<TKVBaseData*>(Data);
    if (!d) return {};
    if (auto* t = dynamic_cast<TTransmissionData*>(d)) return t->GetOutputFuels(SiteID);
    if (auto* site = dynamic_cast<TSitedata*>(d))
        return GetSitesDataCalc() ? GetSitesDataCalc()->GetSiteOutputFuels(*site, SiteID) : std::vector<TFuelColorPair>{};
    return d->GetOutputFuels();
}
// Builds the short text with the item's key figure. An empty string means there is nothing to
// show, which covers unknown categories, failed casts and unlisted types alike. The inner breaks
// leave just the inner switch; the outer break then leads to the empty result at the end.
QString TKXDataToGraphicalController::DataToAttributeLabel(const TKVBaseData* Data)
{
    switch (Category(Data)) {
    case 400:
        if (const auto* f = dynamic_cast<const TFuels*>(Data)) {
            // With a heat value the label shows that value and its unit, up to four decimals;
            // otherwise just the unit name of the fuel.
            if (f->GetHeatValueChecked())
                return FormatAttributeValue(f->GetThermalValue(), 4) + QLatin1Char(' ') + f->ThermalValueprUnitStr();
            return f->GetUnitName();
        }
        break;
    case 500:
        if (const auto* d = dynamic_cast<const TDemandData*>(Data)) {
            switch (d->DemandInputType()) {
            case ditNormal: return FormatAttributeValue(d->Demand(), 2) + QLatin1Char(' ') + d->DemandEUStr();
            case ditTimeSeries: return QStringLiteral("As time series");
            case ditTimesSeriesFunc: return QStringLiteral("As time series function");
            }
        }
        break;
    case 600:
        if (const auto* u = dynamic_cast<const TEnergyPlant*>(Data)) {
            if (u->EnergyPlantType() == eptRejection)
                return FormatAttributeValue(u->RejectionData().BlowOffCapacity(), 2) + QLatin1Char(' ') +
                       u->RejectionData().RejectionPowerUnitStr();
            if (u->EnergyPlantType() != eptProdUnit) break;
            switch (u->PUType()) {
            case puWindfarm: return FormatAttributeValue(u->WindFarm().MaxPowerCurvekW(), 1) + QStringLiteral(" kW");
            case puSolarCollector:
            case puTubeSolarCollector:
                return FormatAttributeValue(u->SolarUnit().TotalArea(), 1) + QLatin1Char(' ') +
                       UnitDisplayText(u->SolarUnit().TotalAreaUnitStr(), QString());
            case puSolarPV: {
                const TOperState* st = u->State0();
                // The unit is read from the electricity production column of the first power curve
                // row. The count is checked first because Items(0) needs a row; without one the
                // number is shown with an empty unit.
                const QString unit = st && st->PowerCurve().Count() > 0 ? st->PowerCurve().Items(0).ColumnUnit(pvElProd) : QString();
                return FormatAttributeValue(u->SolarUnit().InstalledElecCapacity(), 1) + QLatin1Char(' ') + unit;
            }
            default: break;
            }
        }
        break;
    case 650:
        if (const auto* st = dynamic_cast<const TStStorageFuelData*>(Data)) {
            TExtCondCalc* ext = GetExtCondCalc();
            // Capacity may depend on time, so it is taken at the start of the calculation period,
            // or at time 0 when there is no external conditions calculator.
            const double cap = const_cast<TStStorageFuelData*>(st)->StorageCapacityInStoreUnit(ext ? ext->CalcStartTime() : 0, true);
            return FormatAttributeValue(cap, 2) + QLatin1Char(' ') + st->CapacityUnitStr();
        }
        break;
    case 690:
        if (const auto* m = dynamic_cast<const TPriorityPeriods*>(Data)) {
            // Just wholesale markets get a label, and user-defined and automatic variants of the
            // same market share one text.
            if (m->MainMarketType() != mmtWholesale) break;
            switch (m->MarketType()) {
            case mtFixedTariffsUserDef:
            case mtFixedTariffsAuto: return QStringLiteral("Fixed Tariffs");
            case mtSpotMarketUserDef:
            case mtSpotMarketAuto: return QStringLiteral("Day-ahead market, marginal price");
            case mtFuelMarket: return QStringLiteral("Fuel market");
            default: break;
            }
        }
        break;
    default: break;
    }
    return {};
}

// Picks the picture in order of precedence: the user's own bitmap, then a picture specific to the
// data, then the general one for the component's unit type. The data cases return directly when
// they find a match; a break means that the general picture stands.
TPictureDetails TKXDataToGraphicalController::ComponentToIconDetails(const TGraphicalComponent& Component)
{
    if (!Component.BitmapData().isEmpty()) {
        // The stored details are kept and only the group is changed, so that the picture is taken
        // as the user's own.
        TPictureDetails d = Component.IconDetails();
        d.Group = icatUser;
        return d;
    }
    TPictureDetails d = UnitTypeIcon(Component.UnitType());
    const TKVBaseData* data = Component.Data();
    switch (Category(data)) {
    case 500:
        if (const auto* dem = dynamic_cast<const TDemandData*>(data)) switch (dem->FuelId()) {
            case HeatId: return Pic(icatDemand, 1, "Heat");
            case ElecId: return Pic(icatDemand, 3, "Electricity");
            case CoolId: return Pic(icatDemand, 2, "Cooling");
            case ProcHeatId: return Pic(icatDemand, 1, "ProcHeat");
            default: break;
            }
        break;
    case 600:
        if (const auto* u = dynamic_cast<const TEnergyPlant*>(data)) {
            if (u->EnergyPlantType() == eptProdUnit) return ProductionUnitIcon(u->PUType());
            if (u->EnergyPlantType() == eptRejection) {
                const std::vector<TFuelColorPair> in = const_cast<TEnergyPlant*>(u)->GetInputFuels();
                // The first connected input carrier decides the picture. A rejection unit with no
                // inputs yet falls back to the carrier implied by its demand type, so it has a
                // fitting icon before it is connected.
                const uint32_t fuel = !in.empty() ? in.front().FuelID : DemandTypeToFuelId(u->RejectionData().DemandType());
                switch (fuel) {
                case HeatId: return Pic(icatConvUnit, 3, "HeatBlowOff");
                case CoolId: return Pic(icatConvUnit, 21, "CoolingBlowOff");
                case ProcHeatId: return Pic(icatConvUnit, 6, "ProcessHeatBlowOff");
                default: return Pic(icatConvUnit, 3, "RejectionFuel");
                }
            }
        }
        break;
    case 650:
        if (const auto* s = dynamic_cast<const TStStorageFuelData*>(data)) {
            switch (s->FuelId()) {
            case HeatId: return Pic(icatStore, 5, "Heat");
            case CoolId: return Pic(icatStore, 0, "Cooling");
            case ProcHeatId: return Pic(icatStore, 4, "ProcHeat");
            case ElecId: {
                // Indexed by the numeric capacity type, so the order here must follow that
                // enumeration, and the bound 5 below must equal the table's length. Type 3 gives
                // picture 1; a negative type or one above 4 gives picture 8 instead of reading
                // outside the table.
                static const int32_t index[] = {8, 8, 5, 1, 3};
                const int32_t ct = s->CapacityType();
                return {icatStore, ct >= 0 && ct < 5 ? index[ct] : 8, QStringLiteral("Store:") + CapacityText(ct)};
            }
            default: break;
            }
        }
        break;
    case 690:
        // Markets for electricity keep the general picture; a market for another carrier gets the
        // fuel picture.
        if (const auto* m = dynamic_cast<const TPriorityPeriods*>(data); m && m->FuelId() != ElecId)
            return Pic(icatFuel, 16, "FuelMarket");
        break;
    default: break;
    }
    return d;
}

// Gives the text for the Own end of a line. Input is true when Own is the end where the line
// arrives, false where it starts; Other is needed for site pairs and for buses. Neutral means that
// flow may go either way. An empty result means no label.
QString TKXDataToGraphicalController::EndText(const TGraphicalComponent* Own, const TGraphicalComponent* Other,
                                              uint32_t ColorUID, bool Neutral, bool Input)
{
    const TKVBaseData* data = Own ? Own->Data() : nullptr;
    switch (Category(data)) {
    case 350: {
        // The site overview: the transmission of the carrier between the two sites, when
        // it lets the carrier flow from the other site to this one.
        const TKVBaseData* other = Other ? Other->Data() : nullptr;
        const TTransmissionCalc* trans = GetTransmissionCalc();
        if (!other || !trans) return {};
        // Data cannot be null here, since category 350 can only come from a real item.
        const uint32_t own = data->UniqueID(), from = other->UniqueID();
        // The transmission may be stored with the two sites in either order, so the reverse pair
        // is tried before giving up.
        const TTransmissionData* t = trans->GetDataByTypeAndSites(ColorUID, from, own, nullptr);
        if (!t) t = trans->GetDataByTypeAndSites(ColorUID, own, from, nullptr);
        if (!t) return {};
        // Which flag applies depends on the stored order. With own = 3 and from = 7, a record
        // whose site A is 3 does not start at 7, so the flag from B to A decides. Since from is
        // always the other end, the two ends of one line test opposite directions.
        const bool flows = t->SiteA() == from ? t->SiteACanTransmitToB() : t->SiteBCanTransmitToA();
        if (!flows) return {};
        if (t->TransType() == ttHydraulic) return QStringLiteral("f x");
        return ConnectionLabelText(t->GetCapacityEx(), t->CapPowerUnitStr());
    }
    case 400:
        // A bus passes on the text of the other end when flow may go either way.
        if (!Neutral) return {};
        // The ends are swapped and Input is inverted so that the other item answers from the bus's
        // side of the flow. Passing false for Neutral stops the recursion after one step: two
        // buses facing each other give an empty text instead of calling each other forever. A
        // missing other end also gives an empty text.
        return EndText(Other, Own, ColorUID, false, !Input);
    case 600:
        if (const auto* u = dynamic_cast<const TEnergyPlant*>(data); u && u->State0()) {
            // A rejection unit has one capacity, so the carrier and the direction are not looked
            // at. It goes through text so that the common label rule can format it.
            if (u->EnergyPlantType() == eptRejection)
                return ConnectionLabelText(FloatToStr(u->RejectionData().BlowOffCapacity()),
                                           u->RejectionData().RejectionPowerUnitStr());
            const TOperState* st = u->State0();
            if (st->PowerCurve().Count() == 0) return {};
            const TFuelDataCalc* fuels = GetFuelDataCalc();
            const TFuels* f = fuels ? fuels->GetDataUID(ColorUID) : nullptr;
            if (!f) return {};
            // The figures come from the first row of the power curve in the unit's first operating
            // state. The row holds its inputs and outputs separately and is searched by the
            // carrier's name, not its UID; a carrier the row does not contain on the requested
            // side gives no label.
            auto& types = const_cast<TPowerCurve&>(st->PowerCurve().Items(0)).energyTypes();
            const TPowerCurveElement* e =
                Input ? types.getInputelementByType(f->GetDataName()) : types.getOutputelementByType(f->GetDataName());
            return e ? ConnectionLabelText(e->GetValueEx(), e->puAsString()) : QString();
        }
        break;
    case 650:
        // Storages with inlet and outlet: the inlet feeds in, the outlet gives out; both
        // ways when the line is neutral.
        if (const auto* io = dynamic_cast<const IStStorageInletOutletData*>(data); io && io->UsesInletOutlet()) {
            const auto* st = dynamic_cast<const TStStorageBaseData*>(data);
            const QString unit = st ? st->PowerUnitStr() : QString();
            // On a one-way line Input alone decides. On a neutral line the test flips, which works
            // together with the swap in the bus case: from a bus to a store, the bus end asks the
            // store with Input true and Neutral false and gets the inlet, while the store end has
            // both true and gets the outlet. Both capacities thus appear once, inlet at the start
            // of the line and outlet at its end.
            const bool inlet = Input != Neutral;
            return ConnectionLabelText(inlet ? io->GetInletCapacityEx() : io->GetOutletCapacityEx(), unit);
        }
        break;
    case 690:
        if (const auto* m = dynamic_cast<const TPriorityPeriods*>(data); m && m->IsMarketRestrictionsPresent()) {
            // What enters the market is exported, what leaves it imported.
            const bool exportSide = Input != Neutral;
            return exportSide ? ConnectionLabelText(m->MaxExportCapacityEX(), m->puMaxExportCapacityAsStr())
                              : ConnectionLabelText(m->MaxImportCapacityEX(), m->puMaxImportCapacityAsStr());
        }
        break;
    default: break;
    }
    return {};
}

QString TKXDataToGraphicalController::GetOutputStringOfColorID(const TGraphicalComponent* StartData,
                                                               const TGraphicalComponent* EndData, uint32_t ColorUID,
                                                               bool Neutral)
{
    // The start of the line is the Own end here, and the carrier leaves it.
    return EndText(StartData, EndData, ColorUID, Neutral, false);
}
QString TKXDataToGraphicalController::GetInputStringOfColorID(const TGraphicalComponent* StartData,
                                                              const TGraphicalComponent* EndData, uint32_t ColorUID,
                                                              bool Neutral)
{
    // The ends are swapped against the output variant, because the text belongs to the end where
    // the carrier arrives.
    return EndText(EndData, StartData, ColorUID, Neutral, true);
}

// Places the vertical bus bar of a carrier: X is its horizontal position, Y its top and Z its
// bottom. X is chosen to lie close to the connected components, then moved right where it would
// crowd another carrier's bar.
TxyzPoint TKXDataToGraphicalController::CalcConnectionBusPosition(const TDiagramSiteView& PresenterForm, uint32_t ColorID)
{
    const uint32_t site = PresenterForm.SiteID();
    // Y starts high and is lowered by min, Z starts at 0 and is raised by max, so the bar spans
    // the components found. If none is placed on this site, Y stays 1000 and Z stays 0.
    TxyzPoint p{0, 1000, 0};
    std::vector<int64_t> candidates;
    auto take = [&](const std::vector<TKVBaseData*>& items, bool Producer) {
        for (TKVBaseData* d : items) {
            TKVGraphComponent* link = d ? d->GetPrimaryGraphComponents().GetItemBySiteId(site) : nullptr;
            const TGraphicalComponent* c = link ? link->GraphicalComponent() : nullptr;
            if (!c) continue;
            // Producers want the bar to their right, consumers to their left: a producer at 100
            // with width 80 proposes 230, a consumer at 400 proposes 300. The sums are made in 64
            // bits so that large coordinates cannot overflow.
            candidates.push_back(Producer ? int64_t(c->Left()) + c->Width() + 50 : int64_t(c->Left()) - 100);
            // The bar covers the middle of each component, from 30 to 70 percent of its height:
            // top 200 and height 100 give 230 and 270.
            p.Y = std::min<int32_t>(p.Y, c->Top() + int32_t(std::floor(0.3 * c->Height())));
            p.Z = std::max<int32_t>(p.Z, c->Top() + int32_t(std::floor(0.7 * c->Height())));
        }
    };
    // Both searches are optional callbacks; one that is not set simply contributes no components.
    if (FindProducingData) take(FindProducingData(ColorID, site, true), true);
    if (FindConsumingData) take(FindConsumingData(ColorID, site, true), false);
    if (!candidates.empty()) {
        std::sort(candidates.begin(), candidates.end());
        // The sum of distances is smallest at a median; the smallest such integer.
        int64_t best = candidates.front(), bestSum = std::numeric_limits<int64_t>::max();
        // For 230, 300 and 500 the sums are 340, 270 and 470, so 300 wins. With just 230 and 300
        // both sums are 70 and the smaller position, 230, is taken, which keeps the result
        // independent of the order in which components were found.
        for (int64_t x : candidates) {
            int64_t sum = 0;
            for (int64_t c : candidates) sum += c > x ? c - x : x - c;
            if (sum < bestSum || (sum == bestSum && x < best)) best = x, bestSum = sum;
        }
        p.X = int32_t(best);
    }
    // Away from the other carriers' bus bars that share the height.
    const TFuelDataCalc* fuels = GetFuelDataCalc();
    // The minimum distance follows the zoom: 25 at 100 percent, 50 at 200 percent, and 12 at 50
    // percent because the division drops the fraction.
    const int32_t gap = PresenterForm.ZoomInPercent() * 25 / 100;
    for (int32_t i = 0; fuels && i < fuels->FuelCount(); ++i) {
        TFuels* f = fuels->GetData(i);
        // The carrier's own bar is left out, otherwise its present position would push the new one
        // aside.
        if (!f || f->UniqueID() == ColorID) continue;
        TKVGraphComponent* link = f->GetPrimaryGraphComponents().GetItemBySiteId(site);
        const TGraphicalComponent* c = link ? link->GraphicalComponent() : nullptr;
        // Bars entirely above or below the new one do not matter; touching ones count as sharing
        // the height. For the rest X moves right until the gap is reached: with a gap of 25, a bar
        // at 310 moves X from 300 to 335.
        if (!c || c->Top() + c->Height() < p.Y || c->Top() > p.Z) continue;
        while (std::abs(c->Left() - p.X) < gap) ++p.X;
    }
    return p;
}

// Tells which uses of a carrier a unit is barred from, for a line between the unit and a fuel bus.
// A restriction is reported only where it has an effect, that is, where the site has a store or a
// transmission for that carrier.
TConnectionConditions TKXDataToGraphicalController::GetConnectionConditions(const TKVBaseData* StartComponentData,
                                                                           const TKVBaseData* EndComponentData,
                                                                           uint32_t ColorUID)
{
    const TConnectionConditions none{ccNone};
    const TKXV5GraphicData* g = GraphicData();
    const auto* unit = dynamic_cast<const TEnergyPlant*>(StartComponentData);
    // The order of the ends matters: the unit must be the start and the fuel the end. The reverse
    // pair gives ccNone, as does a project that does not use fuel buses.
    if (!unit || !EndComponentData || !dynamic_cast<const TFuels*>(EndComponentData)) return none;
    if (!g || !g->UseFuelBusInCurrentProject()) return none;
    const uint32_t site = unit->GetSiteID();
    const TSitesDataCalc* sites = GetSitesDataCalc();
    const TStorageDataCalc* stores = GetStorageDataCalc();
    // The store count works on the site's index, not its UID; -1 stands for an unavailable index
    // and skips the storage test.
    const int32_t siteNdx = sites ? sites->UIDToSiteNdx(site) : -1;
    const bool noStorage =
        stores && siteNdx >= 0 && stores->GetNumberOfSimpleStores(ColorUID, siteNdx) > 0 && !unit->GetAllowedStorage(ColorUID);
    const TTransmissionCalc* trans = GetTransmissionCalc();
    // With a single site there is nothing to transmit to, so the unit's setting is ignored. With
    // several sites, a transmission of this carrier must touch the unit's site before a missing
    // permission counts; it is then combined with the storage restriction if both hold.
    if (sites && sites->SiteListCount() > 1 && trans && trans->GetDataCountByTypeAndSite(ColorUID, site) > 0 &&
        !unit->GetAllowedTransmit(ColorUID))
        return noStorage ? TConnectionConditions{ccNoStorage, ccNoTransmission} : TConnectionConditions{ccNoTransmission};
    return noStorage ? TConnectionConditions{ccNoStorage} : none;
}

}  // namespace kx
