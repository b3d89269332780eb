// Single-item data files: one data-tree node with its subtree, saved from a data form
// and loaded into the project with fresh ids, names and symbols; a load into the
// reference is carried into the other alternatives with the same ids.
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "foundation/axsDialogs.h"

namespace kx {

TNeighbourServices& NeighbourServices()
{
    static TNeighbourServices services;
    return services;
}

namespace {

template <class F>
void PreOrder(TKVSubData& SD, F&& f)
{
    f(SD);
    for (int32_t i = 0; i < SD.SubData().Count(); ++i) PreOrder(SD.SubData().Items(i), f);
}

}  // namespace

void TKVMain::SaveData(TKVSubData* SD, const QString& Filename)
{
    if (!SD) return;
    QList<std::pair<TKVBaseData*, bool>> marks;
    PreOrder(*SD, [&](TKVSubData& sd) {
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
    // The id list lives exactly as long as this load, whatever way it ends, so later
    // inserts never compare against a stale list.
    LoadUidList = std::make_unique<QList<uint32_t>>();
    struct TReleaseUidList {
        TKVMain* M;
        ~TReleaseUidList() { M->LoadUidList.reset(); }
    } releaseUidList{this};
    // A direct load owns the maps for the copies in the other alternatives; they go
    // with it on every exit, so a later load never maps ids through stale entries.
    struct TReleaseMaps {
        TKVMain* M;
        bool Own;
        ~TReleaseMaps()
        {
            if (!Own) return;
            LoadDictList().reset();
            M->Load2UidList.reset();
        }
    } releaseMaps{this, U};
    if (U) {
        if (!LoadDictList()) LoadDictList() = std::make_unique<QHash<uint32_t, uint32_t>>();
        if (!Load2UidList) Load2UidList = std::make_unique<QList<uint32_t>>();
    }
    if (TKVMain* cur = CurrentKVMain()) cur->GetUniqueIDList(*LoadUidList, true);
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*this);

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
        if (U) MakeSubdataUnique(N, false);
        if (TKVBaseData* bd = N->BaseData()) bd->Connections().Clear();
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*this);
    } catch (const Exception&) {
        axsMessageDlg(QStringLiteral("The loaded data is not recognized as Kalorimax data"), mtError,
                      TMsgDlgButtons{mbOK}, 0);
        if (TKVSubDataColl* c = N->Collection()) c->Delete(c->IndexOf(N));
        N = nullptr;
    }
    if (KVMainHooks().Backup) KVMainHooks().Backup(false);
    TKVSubData* result = N;
    if (result && IsReference() && Load2UidList) result->GetUniqueIDList(*Load2UidList);
    LoadUidList.reset();
    if (KVMainHooks().Refreshdata) KVMainHooks().Refreshdata();
    if (!result) return nullptr;
    if (!IsReference()) {
        result->SetModifiedInAlternativeAll(true);
        return result;
    }
    result->SetModifiedInAlternativeAll(false);
    if (!U) return result;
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
            if (copy->DataClassName() == QLatin1String("TExtCondWeather")) alt->FFullUpdateTimeseriesFlag = true;
            copy->SetModifiedInAlternativeAll(false);
        }
    }
    return result;
}

}  // namespace kx
