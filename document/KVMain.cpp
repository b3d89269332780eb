/*
 * Answers questions about an alternative's data tree, holds the project's list of alternatives and
 * decides which one is current for the calling code. Most queries first find the node of an item
 * in this tree and answer null, zero or empty when the item belongs elsewhere. The current
 * alternative comes from the thread's own binding, then from the windows' pointer during a held
 * run, then from the global pointer; reading and setting follow the same order. Freeing an
 * alternative clears the two shared pointers to it.
 */
#include "document/KVMain.h"

#include "document/KVBaseReportForm.h"
#include "foundation/ApplicationEvents.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <atomic>

namespace kx {

namespace {
// While a run is held this is the alternative being calculated; otherwise it serves run and
// windows alike.
TKVMain* currentKVMain = nullptr;
// While a calculation holds its alternative, the windows' own current alternative: what
// the handlers of the events the run lets through switch to and read (main thread only).
TKVMain* windowsKVMain = nullptr;
// Atomic because calculation threads read it while the main thread changes it.
std::atomic<bool> runHoldsCurrent{false};
int runWaitLevel = 0;  // the main thread's waits around the run's own code

bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object, as in a plain tool, the caller counts as the main thread.
    return !app || QThread::currentThread() == app->thread();
}

// The code of a person's act handled while a held run waits further down the stack.
bool WindowsSideOfRun()
{
    // With a run held at waiting level 0, an event handled inside its wait is at level 1 and
    // counts as the windows' side; the run's own code at level 0 does not. Worker threads fail the
    // thread test.
    return runHoldsCurrent.load(std::memory_order_acquire) && OnMainThread() && WaitingCodeLevel() > runWaitLevel;
}

void ForgetCurrent(const TKVMain* M)
{
    if (currentKVMain == M) currentKVMain = nullptr;
    if (windowsKVMain == M) windowsKVMain = nullptr;
}

template <class F>
void ForEachAlternative(TKVMain* self, bool include, F&& f)
{
    // With include false the current alternative is left alone, so f must work on its argument and
    // not on CurrentKVMain().
    if (!include) {
        f(*self);
        return;
    }
    // Each listed alternative is made current for its turn, and the guard puts the caller's back
    // even when f throws. Here self plays no part: one outside the list is not visited.
    TCurrentKVMainGuard guard;
    for (int32_t i = 0; i < KVMainList().Count(); ++i) {
        SetCurrentKVMain(KVMainList().Items(i));
        f(*KVMainList().Items(i));
    }
}
}  // namespace

TKVMain::TKVMain() : FCalculationClass(DefaultCalculationClass())
{
    // A factory whose id is already taken raises here: the alternative is not made.
    FillRootDataRegister(FRootDataRegister);
}

void TKVMain::ClearSingleData()
{
    FRoot.Clear();
    FKeptResults.clear();
    // The objects may keep pointers to items of the tree that has just gone.
    FRootDataRegister.Clear();
}
TKVMain::~TKVMain()
{
    // Called first, while the tree and the registers can still be read.
    if (KVMainHooks().AlternativeDestroyed) KVMainHooks().AlternativeDestroyed(*this);
    ForgetCurrent(this);
}

TKVBaseData* TKVMain::GetDataLevel0(int32_t BaseID)
{
    TKVSubData* n = SubDataById(BaseID);
    return n ? n->BaseData() : nullptr;
}

TKVSubData* TKVMain::SubDataById(int32_t BaseId)
{
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (FRoot.Items(i).BaseID() == BaseId) return &FRoot.Items(i);
    return nullptr;
}

TKVSubData* TKVMain::GetSubData(const TKVBaseData* BaseData)
{
    // The item's own node, when the top of its branch is one of this alternative's roots.
    TKVSubData* node = TKVSubData::NodeOfItem(BaseData);
    // Items without a node end here, and the queries built on this method take the nullptr as "not
    // ours".
    if (!node) return nullptr;
    const TKVSubData* top = node;
    while (TKVSubData* up = top->GetOwner()) top = up;
    // Comparing the top node's collection with FRoot rejects items of other alternatives, even
    // those with the same unique id.
    return top->Collection() == &FRoot ? node : nullptr;
}

int32_t TKVMain::GetDataCount(const TKVBaseData* BaseData)
{
    TKVSubData* n = GetSubData(BaseData);
    // 0 means either no children or an item that is not in this tree.
    return n ? n->SubData().Count() : 0;
}

TKVBaseData* TKVMain::GetData(const TKVBaseData* BaseData, int32_t Ndx)
{
    TKVSubData* n = GetSubData(BaseData);
    // With 3 children, 0 to 2 are valid; -1 and 3 give nullptr instead of raising.
    if (!n || Ndx < 0 || Ndx >= n->SubData().Count()) return nullptr;
    return n->SubData().Items(Ndx).BaseData();
}

QString TKVMain::GetDataName(const TKVBaseData* BaseData, int32_t Ndx)
{
    TKVSubData* n = GetSubData(BaseData);
    if (!n || Ndx < 0 || Ndx >= n->SubData().Count()) return QString();
    return n->SubData().Items(Ndx).GetName();
}

QString TKVMain::GetDataNameData(const TKVBaseData* Data)
{
    TKVSubData* n = GetSubData(Data);
    return n ? n->GetName() : QString();
}

TKVSubData* TKVMain::GetSubDataById(uint32_t lUID)
{
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (TKVBaseData* bd = FRoot.Items(i).GetItemByID(lUID)) return FRoot.Items(i).GetItemByBaseData(bd);
    return nullptr;
}

// Finds the counterpart of an item that may come from another alternative, by id and class instead
// of by address.
TKVSubData* TKVMain::GetSubDataByIdAndBaseData(const TKVBaseData* lBD)
{
    if (!lBD) return nullptr;
    for (int32_t i = 0; i < FRoot.Count(); ++i) {
        // One hit per root is examined; when its class differs, the search goes on in the next
        // root.
        TKVBaseData* bd = FRoot.Items(i).GetItemByID(lBD->UniqueID());
        if (bd && bd->ClassName() == lBD->ClassName()) return FRoot.Items(i).GetItemByBaseData(bd);
    }
    return nullptr;
}

TKVSubData* TKVMain::GetSubDataByIdAndDataClassName(uint32_t lUID, const QString& lDataClassName)
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) {
        TKVBaseData* bd = FRoot.Items(i).GetItemByID(lUID);
        if (!bd) continue;
        TKVSubData* n = FRoot.Items(i).GetItemByBaseData(bd);
        // Compares the class name held by the node, whereas GetSubDataByIdAndBaseData compares
        // that of the item.
        if (n && n->DataClassName() == lDataClassName) return n;
    }
    return nullptr;
}

TKVBaseData* TKVMain::GetDataByID(const TKVBaseData* BaseData, uint32_t ID)
{
    // Searches from BaseData's node, not the whole tree; GetSubDataById does the latter.
    TKVSubData* n = GetSubData(BaseData);
    return n ? n->GetItemByID(ID) : nullptr;
}

TKVBaseData* TKVMain::GetDataByDataName(const TKVBaseData* BaseData, const QString& ADataName, const QString& AParent,
                                        const QString& AGroupName)
{
    TKVSubData* n = GetSubData(BaseData);
    return n ? n->GetItemByDataName(ADataName, AParent, AGroupName) : nullptr;
}

void TKVMain::DataList(const TKVBaseData* BaseData, int32_t SubDataType, QList<std::pair<QString, uint32_t>>& SL)
{
    if (TKVSubData* n = GetSubData(BaseData)) n->DataList(SubDataType, SL, true);
}

void TKVMain::GetBDList(QList<TKVBaseData*>& ABDList, bool IncludeAlternatives)
{
    ForEachAlternative(this, IncludeAlternatives, [&](TKVMain& m) {
        for (int32_t i = 0; i < m.FRoot.Count(); ++i) m.FRoot.Items(i).GetBDList(ABDList);
    });
}

void TKVMain::GetUniqueIDList(QList<uint32_t>& AUidList, bool IncludeAlternatives)
{
    ForEachAlternative(this, IncludeAlternatives, [&](TKVMain& m) {
        for (int32_t i = 0; i < m.FRoot.Count(); ++i) m.FRoot.Items(i).GetUniqueIDList(AUidList);
    });
}

void TKVMain::GetDataNameList(QStringList& ADataNameList, bool IncludeAlternatives, int32_t AMaxBaseID)
{
    ForEachAlternative(this, IncludeAlternatives, [&](TKVMain& m) {
        // The limit is inclusive: with 5, roots with ids 1 and 5 are listed and 6 is skipped.
        for (int32_t i = 0; i < m.FRoot.Count(); ++i)
            if (m.FRoot.Items(i).BaseID() <= AMaxBaseID) m.FRoot.Items(i).GetDataNameList(ADataNameList);
    });
}

void TKVMain::GetDataSymbolList(QStringList& ADataSymbolList, bool IncludeAlternatives)
{
    ForEachAlternative(this, IncludeAlternatives, [&](TKVMain& m) {
        for (int32_t i = 0; i < m.FRoot.Count(); ++i) m.FRoot.Items(i).GetDataSymbolList(ADataSymbolList);
    });
}

void TKVMain::GetAllGraphicalComponents(QList<TGraphicalComponent*>& ReturnList)
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).GetAllGraphicalComponents(ReturnList);
}

std::vector<int32_t> TKVMain::GetCurrentBaseIDs()
{
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < FRoot.Count(); ++i) {
        const int32_t id = FRoot.Items(i).BaseID();
        // Keeps the order of first appearance: roots 2, 5, 2 give 2, 5.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
    }
    return ids;
}

void TKVMain::SetupDataReferenceRegistry(TKVSubDataColl* SD)
{
    // Only a call with nullptr clears the registry. The recursion passes a child collection, so
    // entries gathered so far survive.
    if (!SD) {
        FDataReferenceRegistry.Clear();
        SD = &FRoot;
    }
    for (int32_t i = 0; i < SD->Count(); ++i) {
        TKVSubData& n = SD->Items(i);
        if (n.BaseData() && n.HasEditableData() && !n.HasBoldData()) FDataReferenceRegistry.AddReference(n.BaseData());
        // Children are visited even when their parent did not qualify for the registry.
        if (n.SubData().Count() > 0) SetupDataReferenceRegistry(&n.SubData());
    }
}

// ---- project list -------------------------------------------------------------------

TKVMain& TKVMainList::Add()
{
    // The alternative is built before it enters the list, so a constructor that raises leaves the
    // list as it was.
    FItems.push_back(std::make_unique<TKVMain>());
    return *FItems.back();
}

void TKVMainList::Delete(int32_t Index)
{
    // An index outside the list raises here, before anything has changed.
    TKVMain* m = Items(Index);
    ForgetCurrent(m);
    // Out of the list before it is freed: the nodes it frees look at the list, which
    // must not hold a half-moved or half-destroyed entry then.
    std::unique_ptr<TKVMain> gone = std::move(FItems[size_t(Index)]);
    FItems.erase(FItems.begin() + Index);
    gone.reset();
}

void TKVMainList::Clear()
{
    currentKVMain = nullptr;
    windowsKVMain = nullptr;
    std::vector<std::unique_ptr<TKVMain>> gone;
    // After the swap the list is already empty while the alternatives are destroyed, so code they
    // reach sees a count of 0.
    gone.swap(FItems);
    gone.clear();
}

int32_t TKVMainList::IndexOf(const TKVMain* Main) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].get() == Main) return int32_t(i);
    return -1;
}

TKVMainList& KVMainList()
{
    static TKVMainList list;
    return list;
}
namespace {
// Every thread has its own record, unbound at first, so a binding on one thread does not show on
// another.
thread_local TThreadKVMainBinding::TRecord threadKVMain;

// The thread's bound alternative where the calling code is the binding calculation's own.
bool ThreadBindingHolds()
{
    const TThreadKVMainBinding::TRecord& b = threadKVMain;
    // A worker's binding holds throughout its scope. On the main thread it holds up to the level
    // at which it was made: bound at 1, it is passed over at 2, where a person's act is being
    // handled.
    return b.Alternative && (!b.MainThread || WaitingCodeLevel() <= b.Level);
}
}  // namespace

TThreadKVMainBinding::TThreadKVMainBinding(TKVMain* Alternative) : FSaved(threadKVMain)
{
    // An outer binding stays in force, and the destructor puts back the same record.
    if (!Alternative) return;
    const bool main = OnMainThread();
    threadKVMain = {Alternative, main, main ? WaitingCodeLevel() : 0};
}

// Restoring the saved record also drops whatever SetCurrentKVMain moved in this scope. Nested
// bindings must end in reverse order, as local objects do.
TThreadKVMainBinding::~TThreadKVMainBinding() { threadKVMain = FSaved; }

TKVMain* CurrentKVMain()
{
    if (ThreadBindingHolds()) return threadKVMain.Alternative;
    return WindowsSideOfRun() ? windowsKVMain : currentKVMain;
}
void SetCurrentKVMain(TKVMain* Value)
{
    // Takes the same branches as CurrentKVMain, so a caller reads back what it set and cannot
    // disturb the other side of a run.
    if (ThreadBindingHolds())
        threadKVMain.Alternative = Value;
    else if (WindowsSideOfRun())
        windowsKVMain = Value;
    else
        currentKVMain = Value;
}

bool HoldCurrentKVMainForRun(bool Hold, TKVMain* Windows)
{
    // Refuses a second hold as well as a release without a hold, so just the caller that got true
    // should release.
    if (!OnMainThread() || Hold == runHoldsCurrent.load()) return false;
    if (Hold) {
        // Both values are set before the flag is stored with release order, so a thread that sees
        // the flag sees them too.
        windowsKVMain = Windows ? Windows : currentKVMain;
        runWaitLevel = WaitingCodeLevel();
    }
    runHoldsCurrent.store(Hold, std::memory_order_release);
    return true;
}

bool ActingBesideCalculation() { return WindowsSideOfRun(); }

// Reads the global pointer directly, so a window handler gets the run's alternative here, where
// CurrentKVMain() would give the windows' one.
TKVMain* RunningKVMain() { return runHoldsCurrent.load(std::memory_order_acquire) ? currentKVMain : nullptr; }

TKVMain* WindowsKVMain() { return runHoldsCurrent.load(std::memory_order_acquire) ? windowsKVMain : currentKVMain; }

// Derived from the current alternative, so the two can never disagree.
TRootDataRegister* CurrentRootDataRegister()
{
    TKVMain* m = CurrentKVMain();
    return m ? &m->RootDataRegister() : nullptr;
}

TKVMainWindowState& MainWindowState()
{
    static TKVMainWindowState state;
    return state;
}
TDataTreeObservers& DataTreeObservers()
{
    static TDataTreeObservers observers;
    return observers;
}

}  // namespace kx
