// Single-item data files: one data-tree node with its subtree, saved from a data form
// and loaded into the project with fresh ids, names and symbols; a load into the
// reference is carried into the other alternatives with the same ids.
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/Setting.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"

#include <algorithm>

namespace kx {

TNeighbourServices& NeighbourServices()
{
    static TNeighbourServices services;
    return services;
}

namespace {

bool IsClass(const TKVSubData* SD, const char* Name) { return SD && SD->DataClassName() == QLatin1String(Name); }

// The loaded item refers to a fuel this project lacks: the user picks one of the
// project's fuels, or (also by cancelling) a new fuel named after the item is made.
void FixUnknownFuel(TKVSubData& N)
{
    TNeighbourServices& ns = NeighbourServices();
    TKVBaseData* bd = N.BaseData();
    const bool market = IsClass(&N, "TPriorityPeriods");
    QStringList choices;
    if (market ? bool(ns.FuelNamesMarketLegal) : bool(ns.FuelNames))
        choices = market ? ns.FuelNamesMarketLegal() : ns.FuelNames();
    const QString newResource = QStringLiteral("<%1 %2>").arg(QStringLiteral("New"), QStringLiteral("Resource"));
    choices << newResource;
    QString chosen = axsSelectFromListDialog(
        QStringLiteral("An unknown resource was used in %1, please select a new one:").arg(bd->GetDataName()), choices);
    if (chosen.isEmpty()) chosen = newResource;
    uint32_t fuelId = 0;
    if (chosen != newResource) {
        if (ns.DataNameToUid) fuelId = ns.DataNameToUid(chosen);
    } else {
        TKVMain* cur = CurrentKVMain();
        TKVSubData* fuels = cur ? cur->SubDataById(400) : nullptr;
        if (!fuels) return;  // no fuels category to hold the new fuel: the reference stays as it is
        TKVSubData* fuel = fuels->New(0, QString(), bd->GetDataName() + QStringLiteral(" Resource"),
                                      QStringLiteral("TFuels"), QStringLiteral("TFuelsForm"), false, 0);
        if (!fuel || !fuel->BaseData()) return;
        fuelId = fuel->BaseData()->UniqueID();
    }
    if (ns.SetFuelId) ns.SetFuelId(bd, fuelId);
}

// A loaded market's tariff periods must not share a name (in any case) with a period
// of an existing fixed-tariff market; each clash, checked in order against the name as
// it stands, appends "_Rev".
void MakePeriodNamesDistinct(TKVSubData& N)
{
    TNeighbourServices& ns = NeighbourServices();
    if (!ns.FixedTariffPeriodNames || !ns.MarketPeriodNames || !ns.SetMarketPeriodName) return;
    QStringList taken;
    if (!ns.FixedTariffPeriodNames(taken)) return;
    const QStringList periods = ns.MarketPeriodNames(N.BaseData());
    for (qsizetype i = 0; i < periods.size(); ++i) {
        QString name = periods[i];
        for (const QString& t : taken)
            if (name.compare(t, Qt::CaseInsensitive) == 0) name += QStringLiteral("_Rev");
        if (name != periods[i]) ns.SetMarketPeriodName(N.BaseData(), int32_t(i), name);
    }
}

// Places the loaded item in the active site's diagram; a fuel is never drawn there.
void PlaceInDiagram(TKVMain& M, TKVSubData& N)
{
    TNeighbourServices& ns = NeighbourServices();
    TKVBaseData* bd = N.BaseData();
    // Showing the node in its form is a courtesy: a form that fails must not undo the load.
    if (DataTreeObservers().StartEdit) {
        try {
            DataTreeObservers().StartEdit(&N);
        } catch (...) {
        }
    }
    bd->Connections().Clear();
    const uint32_t site = ns.ActiveSiteUID ? ns.ActiveSiteUID() : 0;
    TKVGraphComponentCollection& comps = bd->GetPrimaryGraphComponents();
    if (comps.Count() > 0) comps.Items(0).SiteID = site;
    if (ns.SetSiteIdToUseOnNextAdd) ns.SetSiteIdToUseOnNextAdd(M, site);
    if (KVMainHooks().CreateAndAddGraphicalComponents) KVMainHooks().CreateAndAddGraphicalComponents(&N, false);
    if (comps.Count() > 0) {
        if (TGraphicalComponent* g = comps.Items(0).GraphicalComponent()) {
            g->SetCanvasID(site);
            // Beside the original, so a reloaded item does not hide the one it came from.
            g->SetLeft(g->Left() + 25);
            g->SetTop(g->Top() + 25);
        }
    }
    if (IsClass(&N, "TFuels"))
        for (int32_t i = comps.Count() - 1; i >= 0; --i) comps.Delete(i);
}

// The copy carried into another alternative takes the names and symbols that the
// reference's node was given there (only the reference makes them unique), node by node.
void TakeNamesAndSymbols(TKVSubData& T, TKVSubData& S)
{
    if (T.GetName() != S.GetName()) T.SetName(S.GetName());
    if (T.BaseData() && S.BaseData() && IsSymbolDataClass(T.DataClassName()))
        SetItemSymbol(*T.BaseData(), GetItemSymbol(*S.BaseData()));
    const int32_t n = std::min(T.SubData().Count(), S.SubData().Count());
    for (int32_t i = 0; i < n; ++i) TakeNamesAndSymbols(T.SubData().Items(i), S.SubData().Items(i));
}

}  // namespace

void TKVMain::SaveData(TKVSubData* SD, const QString& Filename)
{
    if (!SD) return;
    QList<std::pair<TKVBaseData*, bool>> marks;
    ForEachNodePreOrder(*SD, [&](TKVSubData& sd) {
        if (sd.BaseData()) marks.append({sd.BaseData(), sd.BaseData()->ModifiedInAlternative()});
    });
    SD->SetModifiedInAlternativeAll(false);
    struct TRestore {
        QList<std::pair<TKVBaseData*, bool>>& M;
        ~TRestore()
        {
            for (auto& [bd, v] : M) bd->SetModifiedInAlternative(v);
        }
    } restore{marks};
    WriteObjectToFile(Filename, *SD, false);
}

TKVSubData* TKVMain::LoadData(TKVSubData* lSD, const QString& Filename, bool NewLevel, bool NewData,
                              const QString& lDataClassName, const QString& lFormClassName,
                              bool AIsUpdatingAlternative)
{
    if (!lSD) return nullptr;
    const bool U = !AIsUpdatingAlternative;
    TNeighbourServices& ns = NeighbourServices();
    TKVMainHooks& h = KVMainHooks();
    // The whole load runs as a load of a data object, as the data forms run it: the node
    // read from the file still carries the ids of the item it was saved from, and its
    // renames must neither reach that item's counterparts nor run the rename hooks.
    TFlagScope loading(MainWindowState().LoadDataObjectInProgress, true);
    // The id list lives exactly as long as this load, whatever way it ends, so later
    // inserts never compare against a stale list.
    LoadUidList = std::make_unique<QList<uint32_t>>();
    TFinally releaseUidList([this] { LoadUidList.reset(); });
    // A direct load owns the maps for the copies in the other alternatives; they go
    // with it on every exit, so a later load never maps ids through stale entries.
    TFinally releaseMaps([this, U] {
        if (!U) return;
        LoadDictList().reset();
        Load2UidList.reset();
    });
    if (U) {
        if (!LoadDictList()) LoadDictList() = std::make_unique<QHash<uint32_t, uint32_t>>();
        if (!Load2UidList) Load2UidList = std::make_unique<QList<uint32_t>>();
    }
    if (TKVMain* cur = CurrentKVMain()) cur->GetUniqueIDList(*LoadUidList, true);
    if (h.StopEditForms) h.StopEditForms(*this);

    {
        TKVSubData scratch;
        ReadObjectFromFile(Filename, scratch, false);
        if (scratch.FormClassName == QLatin1String("TEUFuelConsumerForm")) {
            axsMessageDlg(QStringLiteral("FuelConsumer not supported after 5.0. Cannot be loaded. You must model "
                                         "the FuelConsumer as a demand."),
                          mtError, TMsgDlgButtons{mbOK}, 0);
            return nullptr;
        }
    }

    TKVSubData* parent = NewLevel ? lSD : lSD->GetOwner();
    TKVSubDataColl* coll = parent ? &parent->SubData() : lSD->Collection();
    TKVSubData* N = parent ? parent->New(-1, QString(), QString(), lDataClassName, lFormClassName, true, 0) : nullptr;
    if (!N && coll) {
        N = &static_cast<TKVSubData&>(coll->AddItem());
        N->SetDataClassName(lDataClassName);
        N->FormClassName = lFormClassName;
    }
    if (!N) return nullptr;
    try {
        ReadObjectFromFile(Filename, *N, false);
        if (!N->BaseData()) throw EReadError(QStringLiteral("The node holds no item"));
        // Said once, by the load the person started (the other alternatives read the file again).
        if (U && !RejectedValuesRead().isEmpty()) ReportRejectedValues(RejectedValuesRead(), Filename, QStringLiteral("item file"));
        if (U && !NonFiniteValuesRead().isEmpty()) ReportNonFiniteValues(NonFiniteValuesRead(), Filename, QStringLiteral("item file"));
        if (ns.ConvertProjectVersion) ns.ConvertProjectVersion(N, true);
        if (U) MakeSubdataUnique(N, false);
        const TSettings* settings = Settings();
        if (settings && !settings->NewUICMD && h.AddTreeEntry && h.AddTreeEntry(*this, parent, N) &&
            h.SelectTreeEntry)
            h.SelectTreeEntry(*this, N, true, false);
        uint32_t fuelId = 0;
        if (ns.FuelIdOf && ns.FuelKnown && ns.FuelIdOf(N->BaseData(), fuelId) && !ns.FuelKnown(fuelId))
            FixUnknownFuel(*N);
        if (IsClass(N, "TPriorityPeriods")) {
            N->SetBaseID(0);
            MakePeriodNamesDistinct(*N);
        }
        {
            // Set back to false afterwards, not to what it was: only the direct load's
            // opening counts as the first.
            bool& first = MainWindowState().LoadDataObjectInProgressFirst;
            first = U;
            TFinally clearFirst([&first] { first = false; });
            PlaceInDiagram(*this, *N);
        }
        if (h.StopEditForms) h.StopEditForms(*this);
    } catch (...) {
        // Whatever failed (also outside the program's own exceptions), the half-inserted
        // node goes, also when the message itself fails. Here only: before the fresh ids
        // are given the node may still carry the ids of the item it was saved from, whose
        // counterparts in the other alternatives a deletion from the reference would take
        // along.
        TryFinally(
            [] {
                axsMessageDlg(QStringLiteral("The loaded data is not recognized as Kalorimax data"), mtError,
                              TMsgDlgButtons{mbOK}, 0);
            },
            [&] {
                TKVSubData* half = N;
                N = nullptr;
                DelData(half, true);
            });
    }
    if (h.Backup) h.Backup(false);
    TKVSubData* result = N;
    if (result && CurrentKVMain() && CurrentKVMain()->IsReference() && Load2UidList)
        result->GetUniqueIDList(*Load2UidList);
    if (IsClass(result, "TExtCondWeather")) {
        if (TRootBaseData* ext = RootDataRegister().GetFromId(ridExtCondCalc)) ext->UpdateInternalData(1.0, 0.0);
        if (result->BaseData()->GetStatus() == stOk && ns.CollateTS)
            ns.CollateTS(result->BaseData(), true, 0, 0, false, false);
    }
    LoadUidList.reset();
    if (IsClass(result, "TDemandData"))
        if (TKVMain* cur = CurrentKVMain())
            cur->UpdateReportTree(ns.CalcStartTime ? ns.CalcStartTime() : 0, ns.CalcEndTime ? ns.CalcEndTime() : 0);
    if (h.Refreshdata) h.Refreshdata();
    if (h.UpdateOverview) h.UpdateOverview(result);
    if (!result) return nullptr;
    if (!IsReference()) {
        result->SetModifiedInAlternativeAll(true);
    } else {
        result->SetModifiedInAlternativeAll(false);
        if (U) {
            // Carried into the other alternatives with the reference's ids.
            {
                TCurrentKVMainGuard guard;
                const QList<uint32_t> ids = *Load2UidList;
                for (int32_t i = 1; i < KVMainList().Count(); ++i) {
                    TKVMain* alt = KVMainList().Items(i);
                    SetCurrentKVMain(alt);
                    TKVSubData* counterpart = alt->GetSubDataByIdAndBaseData(lSD->BaseData());
                    if (!counterpart) continue;
                    TKVSubData* copy =
                        alt->LoadData(counterpart, Filename, NewLevel, NewData, lDataClassName, lFormClassName, true);
                    if (!copy) continue;
                    alt->fCount = 0;
                    copy->ApplyUniqueIDList(ids);
                    TakeNamesAndSymbols(*copy, *result);
                    if (IsClass(copy, "TExtCondWeather")) alt->FFullUpdateTimeseriesFlag = true;
                    copy->SetModifiedInAlternativeAll(false);
                }
                LoadDictList().reset();
            }
            // The reference's form shows the reference's node: it reads and writes with
            // the reference current, not the last alternative the load went to.
            if (h.RefreshDataForm) h.RefreshDataForm(result);
        }
    }
    // The market offered for a new fuel is an edit of its own, renamed and carried as usual.
    loading.Restore();
    if (U && IsClass(result, "TFuels")) AskAddMatchingMarket(result->BaseData());
    return result;
}

namespace {

void MakeFuelMarket(TKVBaseData* Item, TKVSubData*, void*)
{
    if (NeighbourServices().SetMarketTypeFuelMarket) NeighbourServices().SetMarketTypeFuelMarket(Item);
}

}  // namespace

void AskAddMatchingMarket(TKVBaseData* Fuel)
{
    if (!Fuel) return;
    if (axsConfirmationDlg(QStringLiteral("Would you like to add a matching market to this resource?"), QString(), 0) !=
        mrYes)
        return;
    TKVMain* cur = CurrentKVMain();
    TKVSubData* markets = cur ? cur->SubDataById(690) : nullptr;
    if (!markets) return;
    // The data type argument carries the fuel's id (drawn ids stay below 2^31).
    TKVBaseData* market = cur->NewData(markets, static_cast<int32_t>(Fuel->UniqueID()), true, QString(),
                                       Fuel->GetDataName() + QStringLiteral(" Market"),
                                       QStringLiteral("TPriorityPeriods"), QStringLiteral("TPrio"), MakeFuelMarket);
    if (TKVSubData* node = market ? cur->GetSubData(market) : nullptr) node->StartEditInDlg();
}

}  // namespace kx
