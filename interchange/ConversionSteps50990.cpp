// The steps for data saved up to version 5.1.027: payments, environment methods and key
// figures in the 5.0.990 formula language, the renaming of items whose names became
// formula words, and the energy carriers heat, electricity, cooling and process heat as
// built-in fuels.
#include "interchange/ConversionSteps50990.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "economy/EcoExtCondBaseData.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "foundation/QELVerRegDm.h"
#include "platform/rtl/SysUtils.h"
#include "interchange/ConversionSteps.h"
#include "interchange/FormulaRewriting.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/AXTimezone.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondData.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"

namespace kx {

namespace {

// --- 5.0.990 ------------------------------------------------------------------------------------

void ConvertPaymentConcern(TEconomyData& E)
{
    // Maps the old payment concern to the coarser concern type; the four demand kinds, for
    // instance, all become pctDemand.
    switch (E.PaymentConcern()) {
    case pcFuelDeliveredTO:
    case pcElectricityDeliveredTO: E.SetPaymentConcernType(pctImport); break;
    case pcElectricityDeliveredFROM: E.SetPaymentConcernType(pctExport); break;
    case pcProductionUnit: E.SetPaymentConcernType(pctConversionUnit); break;
    case pcHeatDemand:
    case pcProcessHeatDemand:
    case pcElectricityDemand:
    case pcCoolingDemand: E.SetPaymentConcernType(pctDemand); break;
    case pcFixed: E.SetPaymentConcernType(pctFixed); break;
    case pcUserDefined: E.SetPaymentConcernType(pctUserDefined); break;
    // These values leave the concern type untouched. An item already marked yyy therefore keeps
    // its type when it is converted again.
    case pcTradedElectricity:
    case xxx:
    case yyy: break;
    }
    // Marks the item as converted.
    E.SetPaymentConcern(yyy);
}

// Maps the old production detail to a conversion detail type. The carrier is no longer told apart:
// heat, process heat, electricity and cooling production all become cdtOutPut. The old detail is
// not changed, so a second run gives the same result.
void ConvertProductionDetails(TEconomyData& E)
{
    switch (E.ProductionDetails()) {
    case pdHeatProduction:
    case pdProcessHeatProduction:
    case pdElectricityproduction:
    case pdCoolingProduction: E.SetConversionDetailType(cdtOutPut); break;
    case pdElConsumption:
    case pdFuelConsumption:
    case pdHeatConsumption: E.SetConversionDetailType(cdtInput); break;
    case pdHoursOfOperation: E.SetConversionDetailType(cdtHoursOfProduction); break;
    case pdTurnOns: E.SetConversionDetailType(cdtTurnOns); break;
    case pdTurnOffs: E.SetConversionDetailType(cdtTurnOffs); break;
    // No counterpart is set for these two, and the detail type keeps its present value.
    case pdElCapacity:
    case pdInit: break;
    }
}

// Bundles the alternative with one formula rewriter that serves payments, environment items,
// methods and key figures. The rewriter carries the JoinedMarkets flag from one call to the next,
// so code that reads the flag must clear it before rewriting.
struct TEconomyFormulaStep {
    TKVMain& Alt;
    TLegacyFormulaRewriter Rewriter;

    // The price series of a pool payment on an automatic spot market: the market's
    // series, read at the time.
    void SetPoolPriceSeries(TEconomyData& E)
    {
        const TExtCondCalc* ext = GetExtCondCalc();
        ForEachItem(CategoryNode(Alt, 690), [&](TKVBaseData& d) {
            auto* m = dynamic_cast<TPriorityPeriods*>(&d);
            // Only wholesale markets with automatic spot prices qualify.
            if (!m || m->MainMarketType() != mmtWholesale || m->MarketType() != mtSpotMarketAuto) return;
            // The formula is searched as it stands after rewriting, because ConvertEconomyItem
            // stores the new text before it calls this. If several markets are named, the last one
            // in the tree decides the price.
            if (!E.PaymentSelectFormular().contains(m->GetDataName())) return;
            // Without a calculation object the price text becomes "0(_)".
            const QString symbol = ext ? ext->WeatherUidToSymbol(m->ExternID()) : QStringLiteral("0");
            E.SetPriceAsTSString(symbol + QStringLiteral("(_)"));
        });
    }

    // Walks down through payment and environment groups and converts the payments it finds there.
    // Nodes without economy data are ignored along with what lies below them.
    void ConvertEconomyItem(TKVSubData& Node)
    {
        auto* e = dynamic_cast<TEconomyData*>(Node.BaseData());
        if (!e) return;
        switch (e->PaymentType()) {
        case ptPaymentGroup:
        case ptEnvironmentGroup:
            for (int32_t i = 0; i < Node.SubData().Count(); ++i) ConvertEconomyItem(Node.SubData().Items(i));
            break;
        case ptPayment:
        case ptEnvironment: {
            ConvertPaymentConcern(*e);
            ConvertProductionDetails(*e);
            // Cleared for each item; otherwise one formula with joined markets would turn the
            // payments after it into user-defined ones.
            Rewriter.JoinedMarkets = false;
            e->SetPaymentSelectFormular(Rewriter.RewriteLegacyFormula(e->PaymentSelectFormular()));
            // Must come after ConvertPaymentConcern, whose type it overrides.
            if (Rewriter.JoinedMarkets) e->SetPaymentConcernType(pctUserDefined);
            if (e->PoolFlag()) SetPoolPriceSeries(*e);
            break;
        }
        case ptEconomyBase: break;
        }
    }

    // Converts the method formulas below a node at any depth.
    void ConvertMethods(TKVSubData& Group)
    {
        for (int32_t i = 0; i < Group.SubData().Count(); ++i) {
            TKVSubData& node = Group.SubData().Items(i);
            if (auto* m = dynamic_cast<TEnvirMethodsData*>(node.BaseData())) {
                // The formula is only taken from a user-defined method.
                const bool user = m->IsUserdefined();
                m->SetIsUserdefined(true);
                m->SetenvMethodFormula(Rewriter.RewriteLegacyFormula(m->envMethodFormula()));
                // The flag was raised only for the rewriting, so the method gets its own state
                // back.
                m->SetIsUserdefined(user);
            }
            // Children are visited even if the node itself is no method, so methods inside plain
            // folders are reached too.
            ConvertMethods(node);
        }
    }
};

// --- renaming ------------------------------------------------------------------------------------

std::vector<TKVSubData*> RenamedCategories(TKVMain& Alt, bool WithFuels)
{
    // The lookups may yield null for a category the project lacks. Such entries stay in the list,
    // and RenameWord skips them.
    std::vector<TKVSubData*> list;
    for (int32_t i = 0; i < 3; ++i) list.push_back(GroupNode(Alt, 200, i));
    list.push_back(CategoryNode(Alt, 350));
    list.push_back(CategoryNode(Alt, 375));
    // Fuels take part only for the function words. For carrier names they are left out, because a
    // fuel may rightly bear such a name.
    if (WithFuels) list.push_back(CategoryNode(Alt, 400));
    for (int32_t id : {500, 650, 600, 690}) list.push_back(CategoryNode(Alt, id));
    return list;
}

// Renames a node through the tree's rename, which lets the formulas that use the old
// name follow; the conversion's flags would keep it from renaming and checking.
void RenameNode(TKVMain& Alt, TKVSubData& Node, const QString& Name)
{
    TExtCondCalc* ext = GetExtCondCalc();
    if (ext) {
        ext->VersionConversionInprogress = false;
        ext->VersionConversionInprogressDoNotRunCalcstatus = true;
    }
    // Puts the flags back when the function is left. It writes fixed values instead of the earlier
    // ones, so RenameNode may only be called while a conversion is in progress.
    TFinally restore([ext] {
        if (!ext) return;
        ext->VersionConversionInprogress = true;
        ext->VersionConversionInprogressDoNotRunCalcstatus = false;
    });
    // Rename only: no in-place editor is opened in the tree while a file loads.
    Alt.SetName(&Node, Name, true, true, true);
}

// KeepId: the built-in carrier of that name, which a project saved by the step's own
// version already has, keeps its name.
void RenameWord(TKVMain& Alt, const std::vector<TKVSubData*>& Categories, const QString& Word, bool ExactCase,
                uint32_t KeepId = 0)
{
    for (TKVSubData* category : Categories) {
        if (!category) continue;
        for (int32_t i = 0; i < category->SubData().Count(); ++i) {
            TKVSubData& node = category->SubData().Items(i);
            TKVBaseData* item = node.BaseData();
            if (!item) continue;
            // Whole names are compared, not parts: "Import" and, without ExactCase, "IMPORT"
            // match, but "Import 2" does not.
            const bool same = ExactCase ? item->GetDataName() == Word
                                        : item->GetDataName().compare(Word, Qt::CaseInsensitive) == 0;
            if (!same || (KeepId != 0 && item->UniqueID() == KeepId)) continue;
            // The new name is built from the word (an item named "output" becomes
            // "OutPut_Rev"), a fuel of 5.1.000 keeps its own spelling.
            RenameNode(Alt, node, (ExactCase ? item->GetDataName() : Word) + QStringLiteral("_Rev"));
        }
    }
}

// The order in which BuiltInEnergyCarriers creates the carriers and lines them up at the head of
// the fuels.
constexpr TDemandType kCarrierOrder[] = {dtHeat, dtElectricity, dtCooling, dtProcHeat};

}  // namespace

// Rewrites the formulas of payments, environment items, environment methods and key figures with
// one shared rewriter, built from the names of this alternative.
void EconomyFormulasToNewLanguage(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    TEconomyFormulaStep step{alt, TLegacyFormulaRewriter(TLegacyFormulaNames::Of(alt))};
    // Groups 0 and 1 of category 800 are converted, and a missing group is skipped.
    for (int32_t g = 0; g < 2; ++g)
        if (TKVSubData* group = GroupNode(alt, 800, g))
            for (int32_t i = 0; i < group->SubData().Count(); ++i) step.ConvertEconomyItem(group->SubData().Items(i));
    if (TKVSubData* environment = CategoryNode(alt, 750))
        for (int32_t i = 0; i < environment->SubData().Count(); ++i) {
            TKVSubData& node = environment->SubData().Items(i);
            // Category 750 mixes two kinds of nodes: environment items go the way of payments,
            // method nodes go through the recursive method conversion.
            if (dynamic_cast<TEnvironmentdata*>(node.BaseData()))
                step.ConvertEconomyItem(node);
            else if (dynamic_cast<TEnvirMethodsBaseData*>(node.BaseData()))
                step.ConvertMethods(node);
        }
    if (auto* base = dynamic_cast<TecoExtCondBaseData*>(alt.GetDataLevel0(800)))
        for (int32_t i = 0; i < base->Ratios().Count(); ++i) {
            TRatioType& ratio = base->Ratios().Items(i);
            // Key figures have no concern type, so the JoinedMarkets flag is of no interest here.
            ratio.SetFormula(step.Rewriter.RewriteLegacyFormula(ratio.Formula()));
        }
}

void RenameFunctionWordClashes(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    const std::vector<TKVSubData*> categories = RenamedCategories(alt, true);
    // The spelling matters, as it becomes part of the new name: an item "import" turns into
    // "Import_Rev".
    for (const char* word : {"Import", "Export", "Input", "OutPut", "InputCap", "OutputCap", "Demand"})
        RenameWord(alt, categories, QLatin1String(word), false);
    auto* pid = dynamic_cast<TProjectID*>(alt.GetDataLevel0(100));
    // Only projects that allow prioritising of electricity demand need this: each unit's EEG
    // market starts out as its electricity market.
    if (pid && pid->AllowPrioritizingOfElecDemand())
        ForEachEnergyPlant(alt, [](TEnergyPlant& u) { u.SetEEGMarketID(u.ElectricityMarketID()); });
}

void RenameEnergyTypeClashes(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    // Fuels are excluded here. BuiltInEnergyCarriers renames clashing heat, cooling and process
    // heat fuels itself and spares the built-in ones.
    const std::vector<TKVSubData*> categories = RenamedCategories(alt, false);
    for (TDemandType dt : {dtElectricity, dtHeat, dtProcHeat, dtCooling})
        RenameWord(alt, categories, DemandTypeToText(dt), false);
}

// Creates the built-in carriers, places them first among the fuels and then sets the fuel ids of
// demands, transmissions, storages and wholesale markets to them.
void BuiltInEnergyCarriers(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    if (auto* ext = dynamic_cast<TExtCond*>(alt.GetDataLevel0(200))) {
        TTZIPersistent zone;
        // The stored zone id is resolved to the full zone data, which is then kept with the
        // external conditions.
        zone.SetTimeZoneInfo(AXTimezones().TimezoneInfoFromID(ext->TimeZone()));
        ext->SetTimeZoneInfo(zone);
    }
    TKVSubData* fuels = CategoryNode(alt, 400);
    const std::vector<TKVSubData*> fuelList{fuels};
    // Must precede the creation of the carriers, so that a user's fuel of the same name has made
    // way for the built-in one.
    for (TDemandType dt : {dtHeat, dtCooling, dtProcHeat})
        RenameWord(alt, fuelList, DemandTypeToText(dt), true, DemandTypeToFuelId(dt));
    for (TDemandType dt : kCarrierOrder) CreateDemandTypeFuel(dt);
    if (fuels) {
        // Counts the carriers placed so far, so a carrier that is not found leaves no gap. From
        // gas, heat, electricity, heat moves to 0 and electricity then to 1, which gives heat,
        // electricity, gas.
        int32_t position = 0;
        for (TDemandType dt : kCarrierOrder) {
            const uint32_t id = DemandTypeToFuelId(dt);
            for (int32_t i = 0; i < fuels->SubData().Count(); ++i) {
                TKVBaseData* d = fuels->SubData().Items(i).BaseData();
                if (d && d->UniqueID() == id && dynamic_cast<TFuels*>(d)) {
                    fuels->SubData().Move(i, position++);
                    // The move has shifted the positions, so the search ends here and starts
                    // afresh for the next carrier.
                    break;
                }
            }
        }
    }
    // Refreshes the fuel data once the list has its final content and order, before the ids are
    // handed out below.
    if (TFuelDataCalc* calc = GetFuelDataCalc()) calc->UpdateInternalData(0, 0);
    const auto carrierOfType = [](TEnergyTypeUnitData& d, TDemandType dt) { d.SetFuelId(DemandTypeToFuelId(dt)); };
    ForEachItem(CategoryNode(alt, 500), [&](TKVBaseData& d) {
        if (auto* m = dynamic_cast<TDemandData*>(&d)) carrierOfType(*m, m->DemandType());
    });
    ForEachItem(CategoryNode(alt, 375), [&](TKVBaseData& d) {
        if (auto* t = dynamic_cast<TTransmissionData*>(&d)) carrierOfType(*t, t->DemandType());
    });
    ForEachItem(CategoryNode(alt, 650), [&](TKVBaseData& d) {
        if (auto* s = dynamic_cast<TStStorageBaseData*>(&d)) carrierOfType(*s, s->DemandType());
    });
    ForEachItem(CategoryNode(alt, 690), [](TKVBaseData& d) {
        auto* m = dynamic_cast<TPriorityPeriods*>(&d);
        // Wholesale markets are tied to electricity; other markets keep the fuel they have.
        if (m && m->MainMarketType() == mmtWholesale) m->SetFuelId(DemandTypeToFuelId(dtElectricity));
    });
    // The user's choice of bus bars for new projects (the diagram's graphics setting).
    if (QELVerReg()->AXReadBoolean(QStringLiteral("UI\\V5Graphics"), QStringLiteral("UseFuelBusDefault"), false, true)) {
        // The hook may be unset. The project's own flag is set regardless of it.
        if (OnSetDiagramFuelBus) OnSetDiagramFuelBus(true);
        if (auto* pid = dynamic_cast<TProjectID*>(alt.GetDataLevel0(100))) pid->SetProjectUsesFuelBusLines(true);
    }
}

// Completes each site's hydraulic data so that there is an item for every fuel in the project,
// then marks which fuels have restricted transmission.
void HydraulicDataPerCarrier(TVersionConversion& C)
{
    TKVMain& alt = *C.Alt;
    std::vector<TFuels*> fuels;
    ForEachItem(CategoryNode(alt, 400), [&fuels](TKVBaseData& d) {
        if (auto* f = dynamic_cast<TFuels*>(&d)) fuels.push_back(f);
    });
    const auto thermal = [](uint32_t U) { return U == 100 || U == 101 || U == 102; };
    ForEachItem(CategoryNode(alt, 350), [&](TKVBaseData& d) {
        auto* site = dynamic_cast<TSitedata*>(&d);
        if (!site) return;
        TSitesHydraulicColl& items = site->HydraulicSiteDataColl();
        for (TFuels* f : fuels) {
            const uint32_t u = f->UniqueID();
            if (thermal(u)) {
                // For these three ids no temperatures are written here, in contrast to the other
                // fuels, which start with "0" for both.
                items.GetItemByFuelID(u).SetFuelId(u);
            } else if (!items.FindItemByFuelID(u)) {
                // One item per carrier: an item the site already has is kept.
                TSitesHydraulicCollItem& item = items.Add();
                item.SetDeliveredReturnTempMin(QStringLiteral("0"));
                item.SetRequiredSupplyTempMin(QStringLiteral("0"));
                item.SetFuelId(u);
            }
        }
    });
    // Writes the flag for every fuel, so one set earlier on a fuel outside the three ids is
    // cleared.
    for (TFuels* f : fuels) f->SetRestrictedTransmission(thermal(f->UniqueID()));
}

void DemandTempCorrelation(TVersionConversion& C)
{
    // The choice depends on the fuel id, not the demand type, so the demands must already have the
    // ids that BuiltInEnergyCarriers gives them. Cooling gets a positive correlation with
    // temperature, any other demand a negative one.
    ForEachItem(CategoryNode(*C.Alt, 500), [](TKVBaseData& d) {
        if (auto* m = dynamic_cast<TDemandData*>(&d))
            m->SetTempCorrelation(m->FuelId() == DemandTypeToFuelId(dtCooling) ? corrPositive : corrNegative);
    });
}

}  // namespace kx
