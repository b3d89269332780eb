/*
 * Moves tree nodes between an alternative's tree and that alternative's own collection by
 * streaming a copy into the destination and then deleting the source. The public calls treat the
 * starting alternative first and, when it is the reference, repeat the same step in the others.
 * The collections hang on the alternative's address, so an entry has to go through
 * DeleteAlternative before that address can belong to another alternative.
 */
#include "sites/DisabledDataManager.h"

#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ObjectStreaming.h"
#include "platform/stream/Streams.h"

namespace kx {

namespace {

std::unique_ptr<TDisabledDataManager>& DisabledManagerInstance()
{
    static std::unique_ptr<TDisabledDataManager> instance;
    return instance;
}

// A deep copy of the node (item and children) through a memory stream.
void CopyNodeThroughStream(TKVSubData& Source, TKVSubData& Target)
{
    TMemoryStream s;
    WriteObjectToStream(s, Source);
    // Writing leaves the position at the end, so without the rewind the read would find no data.
    s.SetPosition(0);
    ReadObjectFromStream(s, Target, true);
}

}  // namespace

TDisabledDataManager& DisabledDataManager()
{
    auto& inst = DisabledManagerInstance();
    // A call after FreeDisabledDataManager therefore starts a new manager with nothing kept.
    if (!inst) inst = std::make_unique<TDisabledDataManager>();
    return *inst;
}

void CreateDisabledDataManager()
{
    DisabledManagerInstance() = std::make_unique<TDisabledDataManager>();
}

void FreeDisabledDataManager()
{
    DisabledManagerInstance().reset();
}

TDisabledDataManager::TDisabledDataManager() = default;
TDisabledDataManager::~TDisabledDataManager() = default;

TKVSubDataColl& TDisabledDataManager::DisabledData(TKVMain& Main)
{
    auto it = FDisabledData.find(&Main);
    if (it == FDisabledData.end()) it = FDisabledData.insert(&Main, std::make_shared<TKVSubDataColl>());
    return *it.value();
}

void TDisabledDataManager::DisableChildren(TKVMain& Alt, TKVSubData& Parent, TKVMain& Main,
                                           const TEvaluationFunction& Eval)
{
    // This creates the entry even if no child is selected, so HasDisabledData can be true for an
    // empty collection.
    TKVSubDataColl& kept = DisabledData(Alt);
    // Counting down keeps the indices still to be visited valid while children are deleted. With
    // A, B, C and A and C selected, C is kept first and A second; EnableNodes also starts at the
    // last, so A returns before C.
    for (int32_t i = Parent.SubData().Count() - 1; i >= 0; --i) {
        TKVSubData& child = Parent.SubData().Items(i);
        if (!Eval(&child, &Main)) continue;
        auto& copy = static_cast<TKVSubData&>(kept.AddItem());
        // The copy must be complete before DelData, since child refers to the node being deleted.
        CopyNodeThroughStream(child, copy);
        Alt.DelData(&child, true);
    }
}

void TDisabledDataManager::EnableNodes(TKVMain& Alt, TKVSubData& Parent, TKVMain& Main,
                                       const TEvaluationFunction& Eval)
{
    auto it = FDisabledData.find(&Alt);
    // Looks up with find rather than DisabledData, so an alternative with nothing kept gets no
    // empty entry.
    if (it == FDisabledData.end()) return;
    TKVSubDataColl& kept = *it.value();
    const TKVMainHooks& h = KVMainHooks();
    for (int32_t i = kept.Count() - 1; i >= 0; --i) {
        TKVSubData& node = kept.Items(i);
        if (!Eval(&node, &Main)) continue;
        auto& child = static_cast<TKVSubData&>(Parent.SubData().AddItem());
        CopyNodeThroughStream(node, child);
        // From here node is gone; the hooks below work on the new child, and a hook that is not
        // set is skipped.
        kept.Delete(i);
        if (h.CreateAndAddGraphicalComponents) h.CreateAndAddGraphicalComponents(&child, false);
        if (h.ValidateNodeGraphicalComponents) h.ValidateNodeGraphicalComponents(&child);
    }
}

namespace {
// Runs Step in every alternative after the first with that alternative current and
// Parent's counterpart there; the first alternative is current afterwards.
template <class F>
void ForOtherAlternatives(TKVSubData& Parent, F&& Step)
{
    const TKVMainList& list = KVMainList();
    const TKVBaseData* parentItem = Parent.BaseData();
    {
        // Runs on every exit from the block, also when Step throws.
        TFinally first([&] {
            if (list.Count() > 0) SetCurrentKVMain(list.Items(0));
        });
        for (int32_t a = 1; a < list.Count(); ++a) {
            TKVMain* alt = list.Items(a);
            SetCurrentKVMain(alt);
            // The counterpart is sought by the parent's base data first and by its base id second;
            // an alternative that has neither is passed over.
            TKVSubData* there = parentItem ? alt->GetSubDataByIdAndBaseData(parentItem) : nullptr;
            if (!there) there = alt->SubDataById(Parent.BaseID());
            if (there) Step(*alt, *there);
        }
    }
}
}  // namespace

void TDisabledDataManager::DisableData(TKVMain& Main, TKVSubData& Parent, const TEvaluationFunction& Eval)
{
    TFlagScope busy(MainWindowState().CopyDataInProgess, true);
    const bool reference = Main.IsReference();
    DisableChildren(Main, Parent, Main, Eval);
    if (reference)
        ForOtherAlternatives(Parent, [&](TKVMain& Alt, TKVSubData& There) { DisableChildren(Alt, There, Main, Eval); });
}

void TDisabledDataManager::EnableData(TKVMain& Main, TKVSubData& Parent, const TEvaluationFunction& Eval)
{
    TFlagScope busy(MainWindowState().CopyDataInProgess, true);
    const bool reference = Main.IsReference();
    EnableNodes(Main, Parent, Main, Eval);
    if (reference)
        ForOtherAlternatives(Parent, [&](TKVMain& Alt, TKVSubData& There) { EnableNodes(Alt, There, Main, Eval); });
}

void TDisabledDataManager::CopyDisabledData(TKVMain& FromMain, TKVMain& ToMain)
{
    TKVSubDataColl& from = DisabledData(FromMain);
    // This may insert and rehash the map, yet from stays valid because the map holds shared
    // pointers and the collections themselves do not move.
    TKVSubDataColl& to = DisabledData(ToMain);
    TMemoryStream s;
    WriteObjectToStream(s, from);
    s.SetPosition(0);
    ReadObjectFromStream(s, to, true);
}

void TDisabledDataManager::DeleteAlternative(TKVMain& Main)
{
    FDisabledData.remove(&Main);
}

}  // namespace kx
