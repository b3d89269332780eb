/*
 * Copies the items of one project into another that is already open, one category after the other.
 * Each step gives the source items fresh ids, rewrites their references through the maps filled by
 * earlier steps, copies them with Copy and records the old and new id for the steps that follow,
 * so the order of the steps matters. A step that throws is taken back by Undo, its category is
 * noted as failed, and the remaining steps still run. The source project is changed on the way
 * (ids, symbols, sites, graphics), so LoadSitesFromProjectFile reads the file into a temporary
 * project and drops it afterwards.
 */
#include "diagram/SitesMerger.h"

#include "diagram/GraphicalController.h"
#include "document/KVBaseData.h"
#include "document/KVConnection.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/KXSetup.h"
#include "document/RootDataRegister.h"
#include "document/Setting.h"
#include "economy/EconomyData.h"
#include "economy/EnvironmentMethods.h"
#include "foundation/KXAppContext.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "timeseries/EcoIndexData.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/StStorageBaseData.h"

#include <QtCore/QFileInfo>

#include <cmath>

namespace kx {

namespace {

const QString MergeStatusKeyText = QStringLiteral("SiteMerge");

// Ids of the category roots. The same number is looked up in both projects, in the source to read
// the items and in the target to find the parent of the copies.
constexpr int32_t kMergeExtCond = 200, kMergeSites = 350, kMergeTransmissions = 375, kMergeFuels = 400, kMergeDemands = 500, kMergeUnits = 600,
                  kMergeStorages = 650, kMergeMarkets = 690, kMergeEnvironment = 750, kMergeEconomy = 800;

// Thrown inside MergeExternalConditions, this ends the whole step: Merge catches it, undoes the
// series copied so far and goes on with the next category.
[[noreturn]] void BadExtCondStructure()
{
    throw Exception(QStringLiteral("External condition data structure is not correct"));
}

// Every item of the subtree draws a new unique id (the copy keeps it).
void FreshIds(TKVSubData& Node)
{
    // The ids of the children change too. A caller that needs a map entry must read the old
    // UniqueID before this call, because afterwards nothing on the item tells it.
    ForEachNodePreOrder(Node, [](TKVSubData& n) {
        if (n.BaseData()) n.BaseData()->SetUniqueID(0);
    });
}

// Symbol, Symbol_0, Symbol_1 ... the first that Taken does not find.
QString FreeSymbol(const QString& Symbol, const std::function<bool(const QString&)>& Taken)
{
    QString candidate = Symbol;
    // The number always follows the original symbol, not the last candidate. With Gas and Gas_0
    // taken, the candidates are Gas, Gas_0 and Gas_1, and Gas_1 is returned.
    for (int32_t n = 0; Taken(candidate); ++n) candidate = Symbol + QLatin1Char('_') + QString::number(n);
    return candidate;
}

// The children of a node, as nodes, in their order now (a copy may add siblings).
std::vector<TKVSubData*> Children(TKVSubData* Node)
{
    std::vector<TKVSubData*> out;
    // A category root that is absent from the source gives an empty list, so the step's loop
    // simply has nothing to do.
    if (!Node) return out;
    for (int32_t i = 0; i < Node->SubData().Count(); ++i) out.push_back(&Node->SubData().Items(i));
    return out;
}

// Ends the status key however the merge ends.
struct TStatusKey {
    // Lives in its own block in Merge, so the status has ended before the message about failed
    // categories is shown.
    TStatusKey() { GetStatusMsg()->QueueStatus(MergeStatusKeyText, QStringLiteral("Merging site to project"), QString()); }
    ~TStatusKey() { GetStatusMsg()->FreeStatus(MergeStatusKeyText); }
};

}  // namespace

// --- maps -----------------------------------------------------------------------------------

void TUidMapList::AddEntry(uint32_t aOldUID, uint32_t aNewUID, const QString& aOldSymbol, const QString& aNewSymbol)
{
    FItems.push_back({aOldUID, aNewUID, aOldSymbol, aNewSymbol});
}

// A linear search in which the first entry of an old id wins. The result 0 means "not mapped", and
// callers hand it on as a site id without a check of their own.
uint32_t TUidMapList::GetNewUid(uint32_t aOldUID) const
{
    for (const TUidMap& m : FItems)
        if (m.oldUID == aOldUID) return m.newUID;
    return 0;
}

void TUidMapList::Truncate(int32_t Count)
{
    // Entries are only ever appended, so cutting the list back to an earlier count removes exactly
    // what was added since. A negative or larger count leaves the list as it is.
    if (Count >= 0 && size_t(Count) < FItems.size()) FItems.resize(size_t(Count));
}

// Offers every entry of the map to the item, in the order the entries were made. What the item
// does with a pair is up to its own handler.
void ApplyUidMap(TKVBaseData& Item, const TUidMapList& Map, TMapKind Kind)
{
    for (int32_t i = 0; i < Map.Count(); ++i) {
        const TUidMap& m = Map.Items(i);
        // Kind alone selects the handler and nothing ties it to the map, so the caller must pass
        // the two that belong together. A fuel map passed as Weather would report fuel ids as
        // series ids.
        switch (Kind) {
        case TMapKind::Site: Item.HandleSiteDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        case TMapKind::Weather: Item.HandleWeatherDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        case TMapKind::Fuel: Item.HandleFuelDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        case TMapKind::Demand: Item.HandleDemandDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        case TMapKind::ECU: Item.HandleECUDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        case TMapKind::ElMarket: Item.HandleElMarketDataIdChange(m.oldUID, m.newUID, m.oldSymbol, m.newSymbol); break;
        }
    }
}

// --- merger ------------------------------------------------------------------------------------

TSitesMerger::TSitesMerger(TKVMain& aBaseKVMain, TKVMain& aNewKVMain) : FBaseKVMain(aBaseKVMain), FNewKVMain(aNewKVMain)
{
}

// The names serve as progress text and as the list of failures. They are matched to the procedures
// in Merge by position, so a new category needs an entry at the same place in both lists.
QStringList TSitesMerger::StepCategories()
{
    // An order that follows the references: sites come before transmissions, demands, units and
    // storages, which look up their new site; markets before demands and units; fuels and demands
    // before units; environment and economy last, because they use five of the maps.
    return {QStringLiteral("ProjectIDData"), QStringLiteral("ExternalConditions"),
            QStringLiteral("TimeSeriesFullUpdate"), QStringLiteral("Sites"),
            QStringLiteral("Transmissions"), QStringLiteral("Fuels"),
            QStringLiteral("Markets"), QStringLiteral("Demands"),
            QStringLiteral("ECUs"), QStringLiteral("Storages"),
            QStringLiteral("Environment"), QStringLiteral("Economy")};
}

std::vector<int32_t> TSitesMerger::MapSizes() const
{
    // The order of these counts must equal the order of the maps array in Undo, which truncates by
    // position. A swapped pair would cut the wrong map.
    return {FWeatherDataMap.Count(), FSiteDataMap.Count(), FTransDataMap.Count(), FFuelDataMap.Count(),
            FDemandDataMap.Count(), FECUDataMap.Count(), FElMarketDataMap.Count()};
}

bool TSitesMerger::Merge()
{
    TCurrentKVMainGuard guard;
    // GetExtCondCalc and GetDemandCalc are called below without naming a project, so the target is
    // made the current one before any step runs.
    SetCurrentKVMain(&FBaseKVMain);
    FFailed.clear();
    const QStringList names = StepCategories();
    std::vector<TMergeStep> steps;
    // One procedure per name of StepCategories. The first is empty: nothing is copied for
    // ProjectIDData, yet it takes part in the loop and the progress. A list shorter than the names
    // would be read past its end.
    const std::vector<std::function<void()>> procs = {
        [] {},
        [this] { MergeExternalConditions(); },
        [this] { MergeTimeSeriesFullUpdate(); },
        [this] { MergeSites(); },
        [this] { MergeTransmissions(); },
        [this] { MergeFuels(); },
        [this] { MergeMarkets(); },
        [this] { MergeDemands(); },
        [this] { MergeECUs(); },
        [this] { MergeStorages(); },
        [this] { MergeEnvironment(); },
        [this] { MergeEconomy(); },
    };
    for (int32_t i = 0; i < names.size(); ++i) steps.emplace_back(names[i], procs[size_t(i)]);

    {
        TStatusKey status;
        const int32_t last = int32_t(steps.size()) - 1;
        for (int32_t i = 0; i < int32_t(steps.size()); ++i) {
            const TMergeStep& step = steps[size_t(i)];
            // Taken before the step runs, these counts are the state to which Undo returns the
            // maps. Entries left by a failed step would send later items to copies that have been
            // deleted.
            const std::vector<int32_t> sizes = MapSizes();
            FInserted.clear();
            try {
                step.Proc();
            } catch (...) {
                // The loop carries on after a failure, so one run can report several categories
                // and the ones that worked stay merged.
                FFailed << step.Category;
                // A half-copied category would leave items whose references point nowhere.
                try {
                    Undo(sizes);
                } catch (...) {
                }
            }
            FInserted.clear();
            FBaseKVMain.RootDataRegister().UpdateInternalData(0, 0);
            // The division is done in double, as whole numbers would give 0 until the last step.
            // With 12 steps last is 11: step 1 shows floor(9.09) = 9, step 5 shows 45 and step 11
            // shows 100.
            const int32_t percent = int32_t(std::floor(double(i) / double(last) * 100.0));
            GetStatusMsg()->UpdateStatusProgress(MergeStatusKeyText, percent, QStringLiteral("Merging ") + step.Category,
                                                 sqReduced);
        }
    }
    if (!FFailed.isEmpty()) {
        axsShowMessage(QStringLiteral("Failed merging: ") + FFailed.join(QStringLiteral(", ")));
        // False means that at least one category is missing, not that the project is unchanged:
        // the successful steps are kept.
        return false;
    }
    return true;
}

TKVSubData* TSitesMerger::Copy(TKVSubData& Source, TKVSubData& Parent)
{
    // The copier's own renaming of a clashing name would carry the current project's
    // references to the item of that name over to the copy: the name is made unique
    // here, without touching any reference (the maps rewrite the copied items' own).
    TKVSubData* copy = FBaseKVMain.CopyAndInsertData(&Source, &Parent, false, true);
    // The exception reaches Merge, so one item that cannot be copied takes back its whole
    // category.
    if (!copy || !copy->BaseData()) throw Exception(QStringLiteral("The item %1 could not be copied").arg(Source.GetName()));
    const uint32_t id = copy->BaseData()->UniqueID();
    // Recorded before the renaming below, which may throw; Undo could not find the copy otherwise.
    FInserted.push_back(id);
    // Every clash appends the next number to the name as it stands: X, X_1, X_1_2.
    QString name = copy->GetName();
    int32_t n = 0;
    // Scans again until a full pass finds no clash, because a sibling already passed may hold the
    // new name. With siblings X_1, X and a copy named X, the first pass makes X_1, the second
    // X_1_2, and the third finds nothing.
    for (bool clash = true; clash;) {
        clash = false;
        for (int32_t i = 0; i < Parent.SubData().Count(); ++i) {
            TKVSubData& sib = Parent.SubData().Items(i);
            // The copy is already among the children of Parent and must be skipped, or it would
            // clash with its own name.
            if (&sib == copy || sib.GetName() != name) continue;
            name = QStringLiteral("%1_%2").arg(name).arg(++n);
            clash = true;
        }
    }
    if (name == copy->GetName()) return copy;
    // As while an item file is read: the name alone, no reference follows it.
    auto rename = [&name](TKVSubData& Node) {
        // The previous value is put back, not a plain false, since the flag may already be set
        // when the merge runs. The catch does the same when SetName throws, so that the flag
        // cannot stay on.
        bool& reading = MainWindowState().LoadDataObjectInProgress;
        const bool was = reading;
        reading = true;
        try {
            Node.SetName(name);
        } catch (...) {
            reading = was;
            throw;
        }
        reading = was;
    };
    rename(*copy);
    // Other open alternatives that hold an item under the same id get the same name, so the item
    // is called alike everywhere. Alternatives without it are passed over.
    for (int32_t a = 0; a < KVMainList().Count(); ++a)
        if (TKVMain* alt = KVMainList().Items(a); alt != &FBaseKVMain)
            if (TKVSubData* there = alt->GetSubDataById(id); there && there->BaseData()) rename(*there);
    return copy;
}

void TSitesMerger::Undo(const std::vector<int32_t>& MapSizes)
{
    // Newest first, so an item goes before those copied ahead of it. The lookup by id, instead of
    // a stored pointer, passes over an item that has already gone with another.
    for (auto it = FInserted.rbegin(); it != FInserted.rend(); ++it)
        if (TKVSubData* node = FBaseKVMain.GetSubDataById(*it)) FBaseKVMain.DelData(node, false);
    FInserted.clear();
    // Same order as in MapSizes; the two are paired by index.
    TUidMapList* maps[] = {&FWeatherDataMap, &FSiteDataMap,   &FTransDataMap,   &FFuelDataMap,
                           &FDemandDataMap,  &FECUDataMap,    &FElMarketDataMap};
    for (size_t i = 0; i < MapSizes.size() && i < std::size(maps); ++i) maps[i]->Truncate(MapSizes[i]);
}

// Moves an item to the merged copy of its site. The links still carry the site ids of the source
// file, so this must run after MergeSites and once per item: a second call would look up new ids
// as if they were old ones.
void TSitesMerger::TakeSiteFromComponent(TKVBaseData& Item)
{
    auto* sited = dynamic_cast<ISiteBasedData*>(&Item);
    TKVGraphComponentCollection& links = Item.GetPrimaryGraphComponents();
    // Without a site of its own or without a symbol in the diagram there is no site to translate,
    // and the item stays as it is.
    if (!sited || links.Count() == 0) return;
    sited->SetSiteID(FSiteDataMap.GetNewUid(links.Items(0).SiteID));
    // A site that was not merged reads as the current project's first site.
    const uint32_t site = sited->GetSiteID();
    for (int32_t i = 0; i < links.Count(); ++i) links.Items(i).SiteID = site;
}

// Tells the diagram on which site the component of the next added item belongs. Call it after the
// item has its new site and directly before Copy; the calling steps set the value back to 0 when
// they end.
void TSitesMerger::PlaceNextOnSiteOf(TKVBaseData& Item)
{
    auto* sited = dynamic_cast<ISiteBasedData*>(&Item);
    if (TGraphicalController* gc = GetGraphicalController(&FBaseKVMain))
        gc->SetSiteIdToUseOnNextAdd(sited ? sited->GetSiteID() : 0);
}

void TSitesMerger::MergeExternalConditions()
{
    TKVSubData* source = FNewKVMain.SubDataById(kMergeExtCond);
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeExtCond);
    // The groups of both projects are paired by position, so their number must agree. The check
    // comes before any copy is made.
    if (!source || !target || source->SubData().Count() != target->SubData().Count()) BadExtCondStructure();
    TExtCondCalc* ext = GetExtCondCalc();
    if (!ext) BadExtCondStructure();
    for (int32_t g = 0; g < source->SubData().Count(); ++g) {
        TKVSubData& targetGroup = target->SubData().Items(g);
        for (TKVSubData* node : Children(&source->SubData().Items(g))) {
            TKVBaseData* item = node->BaseData();
            if (auto* w = dynamic_cast<TExtCondWeather*>(item)) {
                // A series the project already has is not copied. Its entry leads the old id to
                // the existing item, so that items merged later refer to that one.
                if (TExtCondWeather* same = ext->GetIdentical(*w)) {
                    FWeatherDataMap.AddEntry(w->UniqueID(), same->UniqueID(), w->Symbol(), w->Symbol());
                    continue;
                }
                const QString symbol = w->Symbol();
                const QString free =
                    FreeSymbol(symbol, [ext](const QString& s) { return ext->GetWeatherBySymbol(s) != nullptr; });
                // The source item itself is renamed before the copy, so the copy arrives with a
                // free symbol.
                w->SetSymbol(free);
                const uint32_t old = w->UniqueID();
                FreshIds(*node);
                // Uses the entries made so far in this same step: a series that refers to one
                // handled earlier follows it to its new id or symbol.
                ApplyUidMap(*w, FWeatherDataMap, TMapKind::Weather);
                TKVSubData* copy = Copy(*node, targetGroup);
                copy->UpdateTimeseries = true;
                // Carries the symbols as well as the ids. If T was taken, the pair is T and T_0,
                // which lets an item that names the series in text follow the change.
                FWeatherDataMap.AddEntry(old, copy->BaseData()->UniqueID(), symbol, free);
            } else if (auto* x = dynamic_cast<TIndexData*>(item)) {
                // Index series share the map of the weather series but are checked against the
                // index symbols only. There is no search for an identical one here, so each index
                // series is copied.
                const QString symbol = x->Symbol();
                const QString free =
                    FreeSymbol(symbol, [ext](const QString& s) { return ext->GetIndexBySymbol(s) != nullptr; });
                x->SetSymbol(free);
                const uint32_t old = x->UniqueID();
                FreshIds(*node);
                ApplyUidMap(*x, FWeatherDataMap, TMapKind::Weather);
                TKVSubData* copy = Copy(*node, targetGroup);
                copy->UpdateTimeseries = true;
                FWeatherDataMap.AddEntry(old, copy->BaseData()->UniqueID(), symbol, free);
            } else {
                // One item of any other type fails the step, and with it the series already copied
                // in this step are removed.
                BadExtCondStructure();
            }
        }
    }
}

void TSitesMerger::MergeTimeSeriesFullUpdate()
{
    // Set even when there is no calculation object to update. Undo does not reset it, as it only
    // deletes items and shortens maps.
    FBaseKVMain.FFullUpdateTimeseriesFlag = true;
    if (TExtCondCalc* ext = GetExtCondCalc()) ext->TimeSeriesFullUpdate();
}

void TSitesMerger::MergeSites()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeSites);
    // Thrown even when the source has no sites, whereas the steps below complain about an absent
    // target only once there is an item to copy.
    if (!target) throw Exception(QStringLiteral("The project has no sites"));
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeSites))) {
        auto* site = dynamic_cast<TSitedata*>(node->BaseData());
        if (!site) continue;
        QPoint at(0, 0);
        bool placed = false;
        TKVGraphComponentCollection& links = site->GetPrimaryGraphComponents();
        // The position has to be read now, since ClearGraphical below drops the graphics of the
        // source item.
        if (links.Count() > 0 && links.Items(0).GraphicalComponent()) {
            at = QPoint(links.Items(0).GraphicalComponent()->Left(), links.Items(0).GraphicalComponent()->Top());
            placed = true;
        }
        const uint32_t old = site->UniqueID();
        FreshIds(*node);
        site->ClearGraphical();
        TKVSubData* copy = Copy(*node, *target);
        TKVGraphComponentCollection& newLinks = copy->BaseData()->GetPrimaryGraphComponents();
        if (placed && newLinks.Count() > 0 && newLinks.Items(0).GraphicalComponent()) {
            // Shifted so that the merged site does not cover one at the same place: a site at
            // (400, 200) arrives at (550, 350). Without a known old position the copy stays where
            // it was put.
            newLinks.Items(0).SetPosition(at + QPoint(150, 150));
            newLinks.Redraw();
        }
        // The symbols stay empty because other items find their site by id alone.
        FSiteDataMap.AddEntry(old, copy->BaseData()->UniqueID(), QString(), QString());
    }
}

void TSitesMerger::MergeTransmissions()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeTransmissions);
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeTransmissions))) {
        auto* line = dynamic_cast<TTransmissionData*>(node->BaseData());
        if (!line) continue;
        if (!target) throw Exception(QStringLiteral("The project has no transmissions"));
        const uint32_t old = line->UniqueID();
        FreshIds(*node);
        ApplyUidMap(*line, FWeatherDataMap, TMapKind::Weather);
        // Needs the complete site map, as a line refers to sites by id; it therefore has to run
        // after MergeSites.
        ApplyUidMap(*line, FSiteDataMap, TMapKind::Site);
        TKVSubData* copy = Copy(*node, *target);
        FTransDataMap.AddEntry(old, copy->BaseData()->UniqueID(), QString(), QString());
    }
}

void TSitesMerger::MergeFuels()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeFuels);
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeFuels))) {
        auto* fuel = dynamic_cast<TFuels*>(node->BaseData());
        if (!fuel) continue;
        if (!target) throw Exception(QStringLiteral("The project has no fuels"));
        const uint32_t old = fuel->UniqueID();
        // The built-in carriers (heat, process heat, cooling, electricity) are the same in
        // every project: the items of the other file use the current project's.
        if (IsBuiltInFuelID(old) && FBaseKVMain.GetSubDataById(old)) {
            // Old and new id are equal, so references to the carrier stay valid without a copy.
            FFuelDataMap.AddEntry(old, old, QString(), QString());
            continue;
        }
        FreshIds(*node);
        fuel->ClearGraphical();
        // A fuel's formulas name series like any other item's: a renamed series is
        // renamed there too (without, the fuel would read the current project's series).
        ApplyUidMap(*fuel, FWeatherDataMap, TMapKind::Weather);
        // The name before the copy, because Copy may rename on a clash. If Gas exists already, the
        // entry pairs Gas with Gas_1.
        const QString name = node->GetName();
        TKVSubData* copy = Copy(*node, *target);
        // With the names: payments name their fuels in their select lists.
        FFuelDataMap.AddEntry(old, copy->BaseData()->UniqueID(), name, copy->GetName());
    }
}

void TSitesMerger::MergeMarkets()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeMarkets);
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeMarkets))) {
        auto* market = dynamic_cast<TPriorityPeriods*>(node->BaseData());
        if (!market) continue;
        if (!target) throw Exception(QStringLiteral("The project has no markets"));
        const uint32_t old = market->UniqueID();
        FreshIds(*node);
        market->ClearGraphical();
        ApplyUidMap(*market, FWeatherDataMap, TMapKind::Weather);
        TKVSubData* copy = Copy(*node, *target);
        // Read by MergeDemands for electricity demands and by MergeECUs for every unit, so the
        // markets have to be merged before both.
        FElMarketDataMap.AddEntry(old, copy->BaseData()->UniqueID(), QString(), QString());
    }
}

void TSitesMerger::MergeDemands()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeDemands);
    TDemandCalc* demands = GetDemandCalc();
    // A destructor, so that the site is reset on a throw as well. Otherwise the next component
    // added to the diagram could land on the site of the last merged demand.
    struct TNextAddReset {
        TKVMain& Alt;
        ~TNextAddReset()
        {
            if (TGraphicalController* gc = GetGraphicalController(&Alt)) gc->SetSiteIdToUseOnNextAdd(0);
        }
    } reset{FBaseKVMain};
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeDemands))) {
        auto* demand = dynamic_cast<TDemandData*>(node->BaseData());
        if (!demand) continue;
        if (!target) throw Exception(QStringLiteral("The project has no demands"));
        const uint32_t old = demand->UniqueID();
        FreshIds(*node);
        // Before PlaceNextOnSiteOf, which reads the site set here.
        TakeSiteFromComponent(*demand);
        const QString symbol = GetItemSymbol(*demand);
        const uint32_t fuel = demand->FuelId();
        // Symbols only have to be unique within one fuel: a heat demand and an electricity demand
        // may both be called D1. Without a demand calculation every symbol counts as free.
        const QString free = FreeSymbol(symbol, [demands, fuel](const QString& s) {
            return demands && demands->GetDemandByTypeAndSymbol(fuel, s) != nullptr;
        });
        if (free != symbol) SetItemSymbol(*demand, free);
        ApplyUidMap(*demand, FWeatherDataMap, TMapKind::Weather);
        // Only electricity demands take the market map; for the others the markets are left out.
        if (fuel == kElectricityFuelID) ApplyUidMap(*demand, FElMarketDataMap, TMapKind::ElMarket);
        PlaceNextOnSiteOf(*demand);
        TKVSubData* copy = Copy(*node, *target);
        FDemandDataMap.AddEntry(old, copy->BaseData()->UniqueID(), symbol, free);
    }
}

void TSitesMerger::MergeECUs()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeUnits);
    struct TNextAddReset {
        TKVMain& Alt;
        ~TNextAddReset()
        {
            if (TGraphicalController* gc = GetGraphicalController(&Alt)) gc->SetSiteIdToUseOnNextAdd(0);
        }
    } reset{FBaseKVMain};
    // Ids of the copies for the second pass after the loop. If unit A names unit B and B is copied
    // later, the map has no entry for B while A is handled; the pass corrects the copy of A once
    // the map is complete.
    std::vector<uint32_t> copied;
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeUnits))) {
        auto* unit = dynamic_cast<TEnergyPlant*>(node->BaseData());
        if (!unit) continue;
        if (!target) throw Exception(QStringLiteral("The project has no energy conversion units"));
        const uint32_t old = unit->UniqueID();
        FreshIds(*node);
        TKVGraphComponentCollection& links = unit->GetPrimaryGraphComponents();
        // Has to come before ClearGraphical, because the old site is known only from the link. The
        // links themselves need no new site, unlike in TakeSiteFromComponent, since they are
        // cleared next.
        if (links.Count() > 0) unit->SetSiteID(FSiteDataMap.GetNewUid(links.Items(0).SiteID));
        unit->ClearGraphical();
        const QString name = node->GetName();
        ApplyUidMap(*unit, FWeatherDataMap, TMapKind::Weather);
        ApplyUidMap(*unit, FFuelDataMap, TMapKind::Fuel);
        ApplyUidMap(*unit, FDemandDataMap, TMapKind::Demand);
        // Covers references to units copied earlier in this loop; the remaining ones wait for the
        // pass at the end.
        ApplyUidMap(*unit, FECUDataMap, TMapKind::ECU);
        ApplyUidMap(*unit, FElMarketDataMap, TMapKind::ElMarket);
        PlaceNextOnSiteOf(*unit);
        TKVSubData* copy = Copy(*node, *target);
        copied.push_back(copy->BaseData()->UniqueID());
        FECUDataMap.AddEntry(old, copy->BaseData()->UniqueID(), name, copy->GetName());
    }
    // References between merged units: a unit copied before the one it names got only
    // the entries made so far.
    for (uint32_t id : copied)
        if (TKVSubData* n = FBaseKVMain.GetSubDataById(id); n && n->BaseData())
            ApplyUidMap(*n->BaseData(), FECUDataMap, TMapKind::ECU);
}

void TSitesMerger::MergeStorages()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeStorages);
    struct TNextAddReset {
        TKVMain& Alt;
        ~TNextAddReset()
        {
            if (TGraphicalController* gc = GetGraphicalController(&Alt)) gc->SetSiteIdToUseOnNextAdd(0);
        }
    } reset{FBaseKVMain};
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeStorages))) {
        auto* store = dynamic_cast<TStStorageBaseData*>(node->BaseData());
        if (!store) continue;
        if (!target) throw Exception(QStringLiteral("The project has no storages"));
        FreshIds(*node);
        TakeSiteFromComponent(*store);
        ApplyUidMap(*store, FWeatherDataMap, TMapKind::Weather);
        PlaceNextOnSiteOf(*store);
        // No map entry is made, as no later step translates references to storages. Copy still
        // records the id, so a failure can be undone.
        Copy(*node, *target);
    }
}

namespace {

// The maps that environment and economy items need. Sites and transmissions are left out. Several
// parameters share one type, so a swapped pair would compile without a warning and rewrite the
// wrong references.
void ApplyFiveMaps(TKVBaseData& Item, const TUidMapList& Weather, const TUidMapList& Fuel, const TUidMapList& Demand,
                   const TUidMapList& ECU, const TUidMapList& Market)
{
    ApplyUidMap(Item, Weather, TMapKind::Weather);
    ApplyUidMap(Item, Fuel, TMapKind::Fuel);
    ApplyUidMap(Item, Demand, TMapKind::Demand);
    ApplyUidMap(Item, ECU, TMapKind::ECU);
    ApplyUidMap(Item, Market, TMapKind::ElMarket);
}

}  // namespace

void TSitesMerger::MergeEnvironment()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeEnvironment);
    auto five = [this](TKVBaseData& Item) {
        ApplyFiveMaps(Item, FWeatherDataMap, FFuelDataMap, FDemandDataMap, FECUDataMap, FElMarketDataMap);
    };
    for (TKVSubData* node : Children(FNewKVMain.SubDataById(kMergeEnvironment))) {
        TKVBaseData* item = node->BaseData();
        if (!target) throw Exception(QStringLiteral("The project has no environment"));
        // The container of the methods is not copied; its methods go into the container the
        // project already has. If the project has none, they are left out without failing the
        // step.
        if (dynamic_cast<TEnvirMethodsBaseData*>(item)) {
            TKVSubData* methods = nullptr;
            for (TKVSubData* t : Children(target))
                if (dynamic_cast<TEnvirMethodsBaseData*>(t->BaseData())) methods = t;
            if (!methods) continue;
            for (TKVSubData* m : Children(node)) {
                if (!dynamic_cast<TEnvirMethodsData*>(m->BaseData())) continue;
                // Fresh ids: the current project's methods may hold the same ones.
                FreshIds(*m);
                Copy(*m, *methods);
            }
            continue;
        }
        auto* env = dynamic_cast<TEnvironmentdata*>(item);
        if (!env) continue;
        TKVSubData* match = nullptr;
        for (TKVSubData* t : Children(target)) {
            auto* e = dynamic_cast<TEnvironmentdata*>(t->BaseData());
            // All four values must agree before children are put under an existing item. The same
            // name with another output unit is no match, and the item is then copied as a whole.
            if (e && e->GetDataName() == env->GetDataName() && e->EmissionInputTypes() == env->EmissionInputTypes() &&
                e->DefEmisUnitInput() == env->DefEmisUnitInput() && e->DefEmisUnitOutput() == env->DefEmisUnitOutput()) {
                match = t;
                break;
            }
        }
        if (!match) {
            // The item comes with its children in one copy; they take the maps first.
            FreshIds(*node);
            // The item itself takes only the weather map, while its direct children take all five.
            ApplyUidMap(*env, FWeatherDataMap, TMapKind::Weather);
            for (TKVSubData* c : Children(node))
                if (c->BaseData()) five(*c->BaseData());
            Copy(*node, *target);
            continue;
        }
        // With a match only the children are copied; the values of the existing item stay as they
        // are.
        for (TKVSubData* c : Children(node)) {
            if (!c->BaseData()) continue;
            FreshIds(*c);
            five(*c->BaseData());
            Copy(*c, *match);
        }
    }
}

void TSitesMerger::MergeEconomy()
{
    TKVSubData* target = FBaseKVMain.SubDataById(kMergeEconomy);
    TKVSubData* source = FNewKVMain.SubDataById(kMergeEconomy);
    // A project without an economy root is no failure: the step ends with nothing copied.
    if (!target || !source) return;
    auto five = [this](TKVBaseData& Item) {
        ApplyFiveMaps(Item, FWeatherDataMap, FFuelDataMap, FDemandDataMap, FECUDataMap, FElMarketDataMap);
    };
    // Payment groups pass the maps on; payments take them; other kinds stay as they are.
    std::function<void(TKVSubData&)> applyTree = [&](TKVSubData& Node) {
        // Descends through payment groups to any depth. A node that is no economy item ends its
        // branch, and the group itself takes no map. It is a std::function because a lambda held
        // in auto could not call itself by name.
        auto* eco = dynamic_cast<TEconomyData*>(Node.BaseData());
        if (!eco) return;
        if (eco->PaymentType() == ptPaymentGroup) {
            for (TKVSubData* c : Children(&Node)) applyTree(*c);
        } else if (eco->PaymentType() == ptPayment) {
            five(*eco);
        }
    };
    for (TKVSubData* category : Children(target)) {
        TKVSubData* from = nullptr;
        // Categories are paired by form class name, not by position, so the two projects may order
        // them differently. A category found only in the source is not merged.
        for (TKVSubData* s : Children(source))
            if (s->FormClassName == category->FormClassName) {
                from = s;
                break;
            }
        if (!from) continue;
        // In these two categories the entries can be groups, so the maps are applied by applyTree.
        // In the others each direct child takes all five maps.
        const bool payments = category->FormClassName == QLatin1String("TEcoRevenuesBaseForm") ||
                              category->FormClassName == QLatin1String("TEcoOperExpBaseForm");
        // Done on the source before the loop below copies it, so the copies arrive with their
        // references already rewritten.
        if (payments)
            for (TKVSubData* c : Children(from)) applyTree(*c);
        for (TKVSubData* c : Children(from)) {
            if (!payments && c->BaseData()) five(*c->BaseData());
            // Fresh ids: the two projects may well share their economy items' ids.
            FreshIds(*c);
            Copy(*c, *category);
        }
    }
}

// --- the command --------------------------------------------------------------------------------

bool LoadSitesFromProjectFile(const QString& FileName)
{
    if (!QFileInfo::exists(FileName)) {
        axsShowMessage(QStringLiteral("File does not exist"));
        return false;
    }
    // Kept before the guard makes the temporary project current; this is the project that receives
    // the items.
    TKVMain* current = CurrentKVMain();
    if (!current) return false;
    bool merged = false;
    {
        // Declared first and therefore destroyed last: the flag stays set until the other project
        // and its settings are gone, and it is cleared on every early return and exception too.
        struct TFlag {
            TFlag() { LoadingSitesFromFile = true; }
            ~TFlag() { LoadingSitesFromFile = false; }
        } flag;
        // Declared before the project that is loaded with it, so it outlives that project when the
        // block ends.
        TKXSettings settings;
        TKVMain other;
        try {
            // Into the temporary alternative, current while it reads: the open project
            // keeps its own identification, meta information and calculated flag.
            TCurrentKVMainGuard guard;
            SetCurrentKVMain(&other);
            other.LoadSingle(FileName, &settings, true);
        } catch (const EAbort&) {
            // A cancelled load ends quietly without a message. Other exceptions go on to the
            // caller.
            return false;
        }
        const TSettings* running = Settings();
        // The version is known only once the file has been read. It must be equal to the running
        // one: older and newer files are both refused, before anything is merged.
        if (!running || settings.SaveVersion != running->ProductVersion()) {
            axsMessageDlg(QStringLiteral("The project you are trying to load has a different version\n\r"
                                         "Please save the project in this version of Kalorimax"),
                          mtError, {mbOK}, 0);
            return false;
        }
        TSitesMerger merger(*current, other);
        merged = merger.Merge();
        // The other file's items go before its settings object and the flag.
        other.ClearSingleData();
    }
    if (merged) {
        // Brings the consumers in the picture for site id 0 up to date. Without a controller or an
        // open presenter there is nothing to refresh.
        if (TGraphicalController* gc = GetGraphicalController(current))
            if (TGraphicalPresenter* overview = gc->GetPresenterFormBySiteId(0)) overview->UpdatePicConsumers();
        axsMessageDlg(QStringLiteral("Project loaded. Environment and Economy has to be verified manually"),
                      mtInformation, {mbOK}, 0);
    } else {
        // Follows the list of failed categories that Merge has already shown. The categories that
        // succeeded remain in the project.
        axsMessageDlg(QStringLiteral("Error during loading project"), mtError, {mbOK}, 0);
    }
    return merged;
}

}  // namespace kx
