// The alternative's change flags, status, error and warning lists, its calculation,
// and the project list's operations across alternatives.
#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVBaseReportForm.h"
#include "document/RepFormDataRegister.h"
#include "document/KXSingletons.h"
#include "formula/KVCUtils.h"
#include "foundation/KXAppContext.h"
#include "foundation/ShowStatus.h"
#include "platform/rtl/SysUtils.h"

#include <QtCore/QHash>
#include <QtCore/QVariant>

#include <stdexcept>

namespace kx {

namespace {
// The hooks are one shared table of callbacks into the application around the document. A hook may
// be empty, so the code below goes through Call and Ask, or tests the hook itself before using its
// result.
TKVMainHooks& H() { return KVMainHooks(); }
// An empty hook is skipped silently, so code without a window (a command-file run) can take the
// same path as the windows.
void Call(const std::function<void()>& f)
{
    if (f) f();
}
template <class A, class V>
void Call(const std::function<void(A)>& f, V&& v)
{
    if (f) f(std::forward<V>(v));
}
// Default is the answer when no hook is set. The choice matters at each call: AutoCalc falls back
// to true, the module questions to false.
bool Ask(const std::function<bool()>& f, bool Default) { return f ? f() : Default; }

bool AutoCalc() { return Ask(H().GetAutoCalc, true); }
void SetAutoCalc(bool Value) { Call(H().SetAutoCalc, Value); }
bool MarketModule() { return Ask(H().MarketModuleSelected, false); }
bool TradingMain() { return Ask(H().TradingIsMainApplication, false); }
void SetStatusCaption(const QString& Text) { GetStatusMsg()->SetCaption(Text); }

// The busy cursor of the long operations, restored at the end of the scope.
class TBusy {
public:
    TBusy() { Call(H().SetBusyCursor, true); }
    ~TBusy() { Call(H().SetBusyCursor, false); }
    // A copy would switch the busy cursor off a second time, at the end of its own scope.
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
};

// The key of the status entry. UpdateErrorInAlternatives queues and frees it, CalcGetStatus
// reports progress under it, so both must use the same string.
const QString kUpdateErrAlt = QStringLiteral("UpdateErrAlt");
const QString kCheckingForErrors = QStringLiteral("Checking for errors");
// The data tree marks no item: the error list ("Errors" at the window's bottom right)
// names what is missing.
const QString kMissingData = QStringLiteral(
    "Missing data for calculation.\nThe list of errors (\"Errors\" at the bottom right) names the items to complete.\n");
const QString kMarketNotImplemented = QStringLiteral("Marketssimulation calculation is not implemented ");

// The default lives inside the function so that it exists at the first call, even one made while
// other static objects are still being built. Until SetDefaultCalculationClass replaces it, the
// factory makes a TNullCalculation.
TCalculationClass& DefaultCalcClass()
{
    static TCalculationClass c = [] { return std::make_unique<TNullCalculation>(); };
    return c;
}
}  // namespace

// Built on first use, for the same reason as the default calculation class. Callers get a
// reference and set the hooks directly in it.
TKVMainHooks& KVMainHooks()
{
    static TKVMainHooks hooks;
    return hooks;
}

void SetDefaultCalculationClass(TCalculationClass Value) { DefaultCalcClass() = std::move(Value); }
TCalculationClass DefaultCalculationClass() { return DefaultCalcClass(); }

// Without a solver hook the brackets stay empty: "Alt 1" becomes "Alt 1 ()".
QString getStatusMsgCaption(const QString& Name)
{
    const QString solver = H().SolverName ? H().SolverName() : QString();
    return QStringLiteral("%1 (%2)").arg(Name, solver);
}

// Returns a percentage from 10 upwards, or -1 for "show nothing". Each alternative owns an equal
// share of the 90 points above 10. Alternative 1 of 3 starts at 1 * 90 / 3 + 10 = 40 with a step
// of 30, so item 5 of 10 gives 40 + 5 * 30 / 10 = 55.
int32_t CalcGetStatusProgress(int32_t Alt, int32_t AltCount, int32_t Index, int32_t Count, int32_t Quantity)
{
    if (Quantity == sqMinimal || Count <= 0) return -1;
    if (AltCount < 1) AltCount = 1;
    // The index comes from a list search for the current alternative, so a negative one is counted
    // as the first.
    if (Alt < 0) Alt = 0;
    if (Alt >= AltCount) Alt = AltCount - 1;
    // Multiplied in 64 bits and divided last, so that large counts neither overflow nor lose the
    // fraction early.
    const int32_t base = int32_t(int64_t(Alt) * 90 / AltCount) + 10;
    // Below one step per alternative (more than 90 of them) every alternative shows
    // its base value only.
    const int32_t step = 90 / AltCount;
    const int32_t value = base + int32_t(int64_t(Index) * step / Count);
    if (Quantity == sqAll) return value;
    // Outside sqAll, updates are thinned to about one per percentage point. With 100 items and a
    // step of 30, every is 3: item 6 reports, item 7 returns -1. With a step of 0 only item 0
    // reports.
    int32_t every = step > 0 ? Count / step : Count;
    // With fewer items than points the division gives 0, which would make the modulo below divide
    // by zero.
    if (every < 1) every = 1;
    return Index % every == 0 ? value : -1;
}

// The reference is the alternative at index 0, whatever its name. An empty list throws instead of
// answering false.
bool TKVMain::IsReference() const
{
    const TKVMainList& list = KVMainList();
    if (list.Count() == 0) throw EListError(QStringLiteral("List index out of bounds (0)"));
    return list.Items(0) == this;
}

// ---- change flags ---------------------------------------------------------------------

bool TKVMain::DataChanged() const
{
    // Calculate clears the roots' flags after a run and keeps the earlier edits in this field, so
    // it has to be asked along with the roots.
    if (FEditedBeforeCalculation) return true;
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (FRoot.Items(i).IsDataChanged()) return true;
    return false;
}

bool TKVMain::GraphicalChanged() const
{
    if (FGraphicalEditedBeforeCalculation) return true;
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (FRoot.Items(i).IsGraphicalChanged()) return true;
    return false;
}

// Unlike the data and graphical flags, this one has no field carried over a run: the answer comes
// from the roots alone.
bool TKVMain::UpdateTimeseries() const
{
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (FRoot.Items(i).IsUpdateTimeseries()) return true;
    return false;
}

// Answers whether a new run is due. The reasons are tried in order: a forced run, the version
// flag, a project with an ID whose calculation is not done, and last a changed root. A hook that
// is not set gives no reason.
bool TKVMain::CalcDataChanged() const
{
    if (ForceCalulation) return true;
    const TKVMainHooks& h = H();
    if (Ask(h.GetPVersionDifferSversion, false)) return true;
    if (Ask(h.HasProjectID, false)) {
        const bool done = Ask(h.GetCalcDone, false);
        // In one-year mode either a finished full calculation or a finished one-year calculation
        // is enough. Otherwise only the full one counts.
        if (Ask(h.DoCalcOneYear, false)) {
            if (!done && !Ask(h.CalcDoneOneYear, false)) return true;
        } else if (!done) {
            return true;
        }
    }
    for (int32_t i = 0; i < FRoot.Count(); ++i)
        if (FRoot.Items(i).IsCalcDataChanged()) return true;
    return false;
}

// Also drops both flags carried over from before a run. Calculate relies on this order: it resets
// first and then writes the two fields back.
void TKVMain::ResetDataChanged()
{
    FEditedBeforeCalculation = false;
    FGraphicalEditedBeforeCalculation = false;
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetDataChanged();
}

// Leaves FEditedBeforeCalculation alone, so unsaved data edits are still reported after the
// graphical flags are cleared.
void TKVMain::ResetGraphicalChanged()
{
    FGraphicalEditedBeforeCalculation = false;
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetGraphicalChanged();
}

void TKVMain::ResetUpdateTimeseries()
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetUpdateTimeseries();
}

void TKVMain::ResetNameSymbolError()
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetNameSymbolError();
}

// Clears the forced run as well as the roots' flags. The hook conditions in CalcDataChanged are
// not touched and can still ask for a run.
void TKVMain::ResetCalcDataChanged()
{
    ForceCalulation = false;
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetCalcDataChanged();
}

void TKVMain::ResetModifiedInAlternative()
{
    if (TKVMain* cur = CurrentKVMain()) cur->NewAlternativeAdded = false;
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ResetModifiedInAlternative();
}

void TKVMain::ClearWarningList()
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ClearWarningList();
}

void TKVMain::BackupDataChanged()
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).BackupDataChanged();
}

void TKVMain::RestoreDataChanged(const std::function<void(TKVBaseData*)>& Cb)
{
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).RestoreDataChanged(Cb);
}

// ---- status ---------------------------------------------------------------------------

void TKVMain::CalcGetStatus()
{
    const TKVMainHooks& h = H();
    // During a version conversion nothing is evaluated, and the hooks that end a status walk are
    // not called either.
    if (Ask(h.VersionConversionInprogress, false)) return;
    // The items of the alternative a run calculates are the run's while it lasts: their
    // status walk refreshes what its threads read (compiled formulas, internal tables).
    // Its status was taken before the run, and nothing can be edited meanwhile.
    if (this == RunningKVMain() && ActingBesideCalculation()) return;
    // Registered before the evaluators are set up, so they are freed and the window is refreshed
    // even if the setup or a root's status throws.
    TFinally end([&h] {
        Call(h.FreeStatusEvaluators);
        if (Ask(h.MainFormVisible, false)) Call(h.UpdateErrButton);
        Call(h.SetMainCaption);
        Call(h.Refreshdata);
    });
    ResetNameSymbolError();
    Call(h.SetupStatusEvaluators);
    const TKVMainList& list = KVMainList();
    // Progress is placed by the current alternative, not by this object, so a caller walking the
    // alternatives must switch the current one before each call.
    const int32_t alt = list.IndexOf(CurrentKVMain());
    const int32_t quantity = KXAppContext().StatusQuantity();
    TStatusMsg* status = GetStatusMsg();
    const int32_t roots = FRoot.Count();
    for (int32_t i = 0; i < roots; ++i) {
        TKVSubData& root = FRoot.Items(i);
        const int32_t progress = CalcGetStatusProgress(alt, list.Count(), i, roots, quantity);
        // A negative progress means this root is not worth an update; its status is still taken
        // below.
        if (progress >= 0) {
            // The root's name is looked up only at the fullest status level. At the reduced level
            // the text stays empty.
            const QString text = quantity == sqAll ? kCheckingForErrors + QStringLiteral(", ") +
                                                         FormDataRegister().GetRootNodeTextByBaseID(root.BaseID())
                                                   : QString();
            status->UpdateStatusProgress(kUpdateErrAlt, progress, text);
        }
        root.StatusVal = root.GetStatus();
    }
}

// The order matters: the status walk comes first and the error list is then rebuilt from its
// outcome. The list is filled for the current alternative, so callers make this one current
// beforehand.
void TKVMain::CheckOneAlternative()
{
    FErrorList.clear();
    Call(H().UpdatePowercurves);
    CalcGetStatus();
    UpdateErrorListVisibility();
}

// With the reference current, every alternative is checked in list order; with another one
// current, only that one. The choice goes by the alternative's name, not by its position in the
// list.
void TKVMain::UpdateErrorInAlternatives()
{
    TStatusMsg* status = GetStatusMsg();
    status->QueueStatus(kUpdateErrAlt, kCheckingForErrors, QString());
    // Set up right after queueing, so the early returns below also free the status entry.
    TFinally freeStatus([status] { status->FreeStatus(kUpdateErrAlt); });
    status->SetStatus(kCheckingForErrors);
    status->SetActive(true);
    TKVMain* cur = CurrentKVMain();
    if (!cur) return;
    if (cur->GetAltName() != QLatin1String(ReferenceAlternativeName)) {
        Call(H().UpdateInternalData);
        cur->CheckOneAlternative();
        return;
    }
    SetStatusCaption(QString::fromLatin1(ReferenceAlternativeName));
    status->UpdateStatusProgress(kUpdateErrAlt, 10, kCheckingForErrors);
    // The loop changes the current alternative; the guard puts the former one back when the
    // function ends, also on an exception.
    TCurrentKVMainGuard guard;
    TFinally clearCaption([] { SetStatusCaption(QString()); });
    TKVMainList& list = KVMainList();
    const int32_t n = list.Count();
    for (int32_t i = 0; i < n; ++i) {
        TKVMain* alt = list.Items(i);
        SetCurrentKVMain(alt);
        SetStatusCaption(alt->GetAltName());
        // The same scale as in CalcGetStatusProgress: with three alternatives the bar stands at
        // 10, 40 and 70 as each one begins.
        status->UpdateStatusProgress(kUpdateErrAlt, int32_t(int64_t(i) * 90 / n) + 10, QString());
        // Must follow the switch of the current alternative and come before its check, so that the
        // check meets internal data updated for this alternative.
        Call(H().UpdateInternalData);
        Call(H().SetMainCaption);
        alt->CheckOneAlternative();
    }
}

// Rebuilds the error list from the roots and tells whether it holds anything. Automatic
// calculation is switched on for the walk, and both settings are put back afterwards, also when a
// root throws.
bool TKVMain::PopulateErrorlist()
{
    const bool savedUpdate = FUpdateAutomatic;
    const bool savedAuto = AutoCalc();
    SetAutoCalc(true);
    TFinally restore([&] {
        FUpdateAutomatic = savedUpdate;
        SetAutoCalc(savedAuto);
    });
    // The items' own lists are emptied before the collecting walk; otherwise errors of an earlier
    // pass could be gathered again.
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).ClearErrorlist();
    FErrorList.clear();
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).PopulateErrorlist();
    return !FErrorList.isEmpty();
}

// While the project closes it returns false and leaves the existing list as it is. Otherwise the
// lines and their items are emptied together, because AppendWarnings keeps the two in step.
bool TKVMain::PopulateWarningList()
{
    if (Ask(H().ProjectClosing, false)) return false;
    FWarningList.clear();
    FWarningItems.clear();
    const bool savedAuto = AutoCalc();
    SetAutoCalc(true);
    TFinally restore([&] { SetAutoCalc(savedAuto); });
    // Comes before the walk because it writes its findings into the items' own warning lists,
    // which the walk then collects.
    CheckForDublicateUniqueIDs();
    for (int32_t i = 0; i < FRoot.Count(); ++i) FRoot.Items(i).PopulateWarningList();
    return !FWarningList.isEmpty();
}

// Null for an index outside the list, and also for a line that was added without an item.
std::shared_ptr<TWarningItem> TKVMain::WarningItem(int32_t Index) const
{
    return Index >= 0 && size_t(Index) < FWarningItems.size() ? FWarningItems[size_t(Index)] : nullptr;
}

// Keeps FWarningItems parallel to FWarningList, so that a line's index finds its item.
void TKVMain::AppendWarnings(TKVBaseData& Item)
{
    const QStringList& lines = Item.WarningList();
    // Lines added to the text list alone leave the item list short; this fills the gap with null.
    // With 3 lines and 2 items, slot 2 becomes null and the next line and its item both land at
    // index 3.
    FWarningItems.resize(size_t(FWarningList.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FWarningList << lines[i];
        FWarningItems.push_back(Item.WarningItem(int32_t(i)));
    }
}

// Without automatic calculation the button is hidden and the list is not refilled. Otherwise the
// current alternative, which need not be this one, rebuilds its list, and the button shows if
// there are errors.
void TKVMain::UpdateErrorListVisibility()
{
    const TKVMainHooks& h = H();
    if (!AutoCalc()) {
        Call(h.SetErrButtonVisible, false);
    } else {
        TKVMain* cur = CurrentKVMain();
        Call(h.SetErrButtonVisible, cur ? cur->PopulateErrorlist() : false);
    }
    Call(h.RedrawMainForm);
}

// Looks through the current alternative. The second and later items sharing an ID get a warning
// naming the first and last holder; the first holder gets none. If A, B and C share ID 7, then B
// and C are each told of A and C.
void TKVMain::CheckForDublicateUniqueIDs(QStringList* /*ASl*/)
{
    TKVMain* cur = CurrentKVMain();
    if (!cur) return;
    QList<TKVBaseData*> items;
    cur->GetBDList(items, false);
    QHash<uint32_t, QString> seen;
    const QString duplicated = QStringLiteral("Duplicated UniqueID");
    auto describe = [](const TKVBaseData* bd) {
        return QStringLiteral("\"%1\" (%2) ").arg(bd->GetDataName(), bd->ClassName());
    };
    for (TKVBaseData* bd : items) {
        const uint32_t id = bd->UniqueID();
        // Zero counts as "no ID", so items without one are not duplicates of each other.
        if (id == 0) continue;
        if (!seen.contains(id)) {
            seen.insert(id, bd->GetDataName());
            continue;
        }
        const TKVBaseData* first = nullptr;
        const TKVBaseData* last = nullptr;
        // The hash holds names only, while the message also needs the class, so the holders are
        // searched for again. This happens only when a duplicate turned up.
        for (const TKVBaseData* x : items)
            if (x->UniqueID() == id) {
                first = x;
                break;
            }
        for (qsizetype i = items.size() - 1; i >= 0; --i)
            if (items[i]->UniqueID() == id) {
                last = items[i];
                break;
            }
        // Repeated checks must not pile up lines. The test looks for the fixed text and not the
        // ID, so an item carries one such warning until its list is cleared.
        bool already = false;
        for (const QString& line : bd->WarningList())
            if (line.contains(duplicated)) already = true;
        if (already) continue;
        // One call with several arguments replaces the markers in a single pass, so a name that
        // itself contains "%1" is not expanded.
        bd->WarninglistAddWithTime(QStringLiteral("%1: (%2) %3 %4%5 %6")
                                       .arg(duplicated, QString::number(id), QStringLiteral("found in"),
                                            describe(first), QStringLiteral("and"), describe(last)));
    }
}

// ---- renaming ------------------------------------------------------------------------------

bool TKVMain::SetName(TKVSubData* SD, const QString& lName, bool lStartEditAfter, bool /*lCheckSameName*/,
                      bool lRenameOnly)
{
    const TKVMainHooks& h = H();
    if (Ask(h.VersionConversionInprogress, false)) return false;
    // Economy data is validated under the looser naming rule; ValidateDataName may return a
    // changed text, which is the one used from here on.
    const bool loose = SD && SD->BaseData() && SD->BaseData()->ClassName() == QLatin1String("TEconomyData");
    const QString name = ValidateDataName(lName, loose);
    // A name with nothing left after validation is refused.
    if (name.isEmpty()) return false;
    bool result = true;
    // The name test is asked only when the name differs by more than upper and lower case, so
    // changing "pump" to "Pump" goes through without it.
    if (SD && name.compare(SD->GetName(), Qt::CaseInsensitive) != 0 && h.TestNameOK)
        result = h.TestNameOK(name, SD, true);
    // Without an item the call only validates: it returns true and changes nothing.
    if (!result || !SD) return result;
    SD->SetName(name);
    if (!Ask(h.VersionConversionInprogressDoNotRunCalcstatus, false)) {
        try {
            CalcGetStatus();
        } catch (...) {
            // A failing check must not undo the rename.
        }
    }
    // Opens the renamed item, either for editing in the data tree or in its form. With lRenameOnly
    // neither happens.
    if (!lRenameOnly) {
        if (lStartEditAfter) {
            if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(SD);
        } else {
            Call(h.EditNodeInForm, SD);
        }
    }
    return true;
}

// Gives the roots and their registered children the same IDs in each alternative. Items are
// matched by position: root i, child j of an alternative takes the ID of root i, child j of the
// reference.
void RenewRootUniqueIDs()
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0) return;
    TKVMain* ref = list.Items(0);
    // The reference stands at index 0 and is handled first, so the other alternatives read its IDs
    // after they were reset. An item without a counterpart in the reference keeps its ID.
    auto renew = [&](TKVBaseData* own, TKVBaseData* refItem, bool isRef) {
        if (!own) return;
        if (isRef)
            own->SetUniqueID(0);
        else if (refItem)
            own->SetUniqueID(refItem->UniqueID());
    };
    for (int32_t a = 0; a < list.Count(); ++a) {
        TKVMain* m = list.Items(a);
        const bool isRef = m == ref;
        for (int32_t i = 0; i < m->Root().Count(); ++i) {
            TKVSubData& root = m->Root().Items(i);
            TKVSubData* refRoot = i < ref->Root().Count() ? &ref->Root().Items(i) : nullptr;
            // Skips the children too when the root has no data.
            if (!root.BaseData()) continue;
            renew(root.BaseData(), refRoot ? refRoot->BaseData() : nullptr, isRef);
            for (int32_t j = 0; j < root.SubData().Count(); ++j) {
                TKVSubData& child = root.SubData().Items(j);
                const int32_t ndx = FormDataRegister().NdxFromClassName(child.FormClassName);
                // Only children whose form class is registered with a root ID take part. Others,
                // such as items a user added, keep their own IDs.
                if (ndx < 0 || FormDataRegister().Entry(ndx).RootBaseID == -1) continue;
                TKVSubData* refChild =
                    refRoot && j < refRoot->SubData().Count() ? &refRoot->SubData().Items(j) : nullptr;
                renew(child.BaseData(), refChild ? refChild->BaseData() : nullptr, isRef);
            }
        }
    }
}

// ---- traversals ------------------------------------------------------------------------

namespace {
// Without the hook the kind is guessed from the shape: a node with children is a payment group,
// one without is a payment. An empty group therefore counts as a payment then.
TPaymentKind PaymentKindOf(TKVSubData& n)
{
    if (H().PaymentKind && n.BaseData()) return H().PaymentKind(n.BaseData());
    return n.SubData().Count() > 0 ? TPaymentKind::ptPaymentGroup : TPaymentKind::ptPayment;
}

// Depth first, each node before its children. The starting node itself does not get the call.
template <class F>
void EachBelow(TKVSubData& n, F&& f)
{
    for (int32_t i = 0; i < n.SubData().Count(); ++i) {
        TKVSubData& c = n.SubData().Items(i);
        if (c.BaseData()) f(c.BaseData());
        EachBelow(c, f);
    }
}

// The economy/environment walk: groups are descended into, Accept says which of the
// other items get the call.
template <class A, class F>
void PaymentWalk(TKVSubData& n, A&& Accept, F&& f)
{
    for (int32_t i = 0; i < n.SubData().Count(); ++i) {
        TKVSubData& c = n.SubData().Items(i);
        const TPaymentKind k = PaymentKindOf(c);
        // A group is descended into but does not get the call itself. An item that is no group is
        // not descended into, whether accepted or not.
        if (k == TPaymentKind::ptPaymentGroup || k == TPaymentKind::ptEnvironmentGroup)
            PaymentWalk(c, Accept, f);
        else if (Accept(k) && c.BaseData())
            f(c.BaseData());
    }
}

// The items a tree-wide notice reaches, in the notice's order.
template <class A, class F>
void NoticeWalk(TKVMain& self, A&& Accept, F&& f)
{
    // The first part covers the roots of self and their direct children. Deeper items are reached
    // below, and only in three branches of the current alternative.
    for (int32_t i = 0; i < self.Root().Count(); ++i) {
        TKVSubData& r = self.Root().Items(i);
        if (r.BaseData()) f(r.BaseData());
        for (int32_t j = 0; j < r.SubData().Count(); ++j)
            if (TKVBaseData* bd = r.SubData().Items(j).BaseData()) f(bd);
    }
    TKVMain* cur = CurrentKVMain();
    if (!cur) return;
    // Only the second child of node 200 is walked, hence the test for more than one child.
    if (TKVSubData* ext = cur->SubDataById(200); ext && ext->SubData().Count() > 1) EachBelow(ext->SubData().Items(1), f);
    // The first two children of node 800 are walked, or fewer if it has fewer.
    if (TKVSubData* eco = cur->SubDataById(800))
        for (int32_t j = 0; j < 2 && j < eco->SubData().Count(); ++j) PaymentWalk(eco->SubData().Items(j), Accept, f);
    if (TKVSubData* env = cur->SubDataById(750)) PaymentWalk(*env, Accept, f);
}
}  // namespace

void TKVMain::WeatherSymbolUpdateAnyWhere(uint32_t aOldUID, uint32_t aNewUID, const QString& aOldSymbol,
                                          const QString& aNewSymbol)
{
    // A change of either the ID or the symbol is enough for the notice. Symbols differing only in
    // case count as the same.
    if (aOldUID == aNewUID && aOldSymbol.compare(aNewSymbol, Qt::CaseInsensitive) == 0) return;
    NoticeWalk(
        *this,
        [](TPaymentKind k) { return k == TPaymentKind::ptPayment || k == TPaymentKind::ptEnvironment; },
        [&](TKVBaseData* bd) { bd->HandleWeatherDataIdChange(aOldUID, aNewUID, aOldSymbol, aNewSymbol); });
}

// Acts only while the reference is current, so a change made in another alternative is not spread
// through the project.
void TKVMain::HandleConversionUnitChange(const QHash<QString, QStringList>& AOldConversionTypes)
{
    TKVMainList& list = KVMainList();
    if (list.Count() == 0 || CurrentKVMain() != list.Items(0)) return;
    TKVMain* reference = list.Items(0);
    // Makes the reference current again at the end, also when a handler throws.
    TFinally back([reference] { SetCurrentKVMain(reference); });
    for (int32_t i = 0; i < list.Count(); ++i) {
        // The deeper part of NoticeWalk looks up its branches from the current alternative, so the
        // switch is what leads it to this alternative's payments.
        SetCurrentKVMain(list.Items(i));
        NoticeWalk(
            *this, [](TPaymentKind k) { return k == TPaymentKind::ptPayment; },
            [&](TKVBaseData* bd) { bd->HandleConversionUnitChange(AOldConversionTypes); });
    }
}

// ---- calculating -------------------------------------------------------------------------

bool TKVMain::Calculate()
{
    // No second run from what a person does while one runs.
    if (!FCalculationClass || ActingBesideCalculation()) return false;
    const TKVMainHooks& h = H();
    // The edit flags belong to the current alternative; this one stands in when none is current.
    TKVMain* cur = CurrentKVMain() ? CurrentKVMain() : this;
    // What was edited before the run stays unsaved whatever the run does to the flags.
    const bool editedBefore = cur->DataChanged();
    const bool graphicalEditedBefore = cur->GraphicalChanged();
    if (!TradingMain()) {
        cur->FFullUpdateTimeseriesFlag = true;
        Call(h.PrepareCalculation);
    }
    // The controls the backup's text froze stay frozen until the run's text is shown.
    const TStatusFreezeBridge bridge;
    if (!MarketModule()) {
        // The backup's status texts handle the waiting events at most every 100 ms: the
        // run's start follows at once, and its first tick handles them (a parallel run's
        // beside its periods).
        const TStatusEventsHold holdEvents;
        // The hook is called twice, with true before the run and with false after the flags are
        // settled at the end.
        Call(h.Backup, true);
        // The run's results need the memory more than the next backup its buffers.
        KVMainList().FreeBackupBuffersWhenWritten();
    }
    bool ok = false;
    {
        std::unique_ptr<TCalculation> run = FCalculationClass();
        if (!run) return false;
        // The run's code and threads keep this alternative current whatever the events it
        // lets through switch to (a caller may have held it already, naming the windows').
        HoldCurrentKVMainForRun(true);
        // Both fields are set for the length of the run and put back in the block below, which
        // also executes if the run throws.
        FTempStopGetStatus = true;
        FUpdateAutomatic = true;
        // Declared after run and so executed before run is destroyed; it reads CalcOk from it.
        TFinally after([&] {
            // The run's alternative is the windows' current one again: what follows (the
            // first report) is the windows' own.
            HoldCurrentKVMainForRun(false);
            FTempStopGetStatus = false;
            FUpdateAutomatic = AutoCalc();
            // A failed run raises the version flag and withdraws "calculation done".
            Call(h.SetPVersionDifferSversion, !run->CalcOk);
            Call(h.SetCalcDone, bool(run->CalcOk));
            Call(h.SetMainCaption);
        });
        run->RunCalculation();
        ok = run->CalcOk;
    }
    // Only a successful run clears the reasons for calculating; after a failed one CalcDataChanged
    // keeps asking for a new run.
    if (ok) cur->ResetCalcDataChanged();
    // Drops the flags the run itself raised, then puts back what was edited before. A project
    // saved just before the run is still unchanged after it; one with open edits still asks to be
    // saved.
    cur->ResetDataChanged();
    cur->FEditedBeforeCalculation = editedBefore;
    cur->FGraphicalEditedBeforeCalculation = graphicalEditedBefore;
    Call(h.Backup, false);
    return ok;
}

// Sets up the check evaluators around the real check. The current alternative's error list is
// emptied first, so it holds the findings of this check. A failing setup is shown as a message and
// answered with false.
bool TKVMain::ReadyForCalculation(bool ADoCheckTimeSeries)
{
    const TKVMainHooks& h = H();
    if (TKVMain* cur = CurrentKVMain()) cur->FErrorList.clear();
    // Registered before the setup, so evaluators created before a failure are freed as well.
    TFinally free([&h] { Call(h.FreeCheckEvaluators); });
    try {
        Call(h.SetupCheckEvaluators);
    } catch (const Exception& e) {
        Call(h.ShowMessage, e.Message());
        return false;
    } catch (const std::exception& e) {
        Call(h.ShowMessage, QString::fromLocal8Bit(e.what()));
        return false;
    }
    return ReadyForCalculationCalc(ADoCheckTimeSeries);
}

// True only if each root and its children are complete. The errors found go to the current
// alternative's list.
bool TKVMain::ReadyForCalculationCalc(bool ADoCheckTimeSeries)
{
    bool ok = true;
    for (int32_t i = 0; i < FRoot.Count(); ++i) {
        TKVSubData& root = FRoot.Items(i);
        if (TKVBaseData* bd = root.BaseData()) {
            // Remembers how many errors the item had, so that only those added by AddNaNErrors are
            // copied. With 2 known and 3 new ones, mid(2) yields the 3 new ones.
            const qsizetype known = bd->ErrorList().size();
            if (AddNaNErrors(*bd)) {
                if (TKVMain* m = CurrentKVMain()) m->ErrorList().append(bd->ErrorList().mid(known));
                ok = false;
            }
            const TStatus s = bd->GetStatus();
            ok = ok && s == stOk && bd->StatusSpecial == stOk;
        }
        // After the first failure the children are no longer visited, as the answer is settled.
        // The remaining roots are still checked themselves, so their missing values reach the list
        // too.
        if (!ok) continue;
        for (int32_t j = 0; j < root.SubData().Count(); ++j)
            if (!root.SubData().Items(j).ReadyForCalculationCalc(ADoCheckTimeSeries)) {
                ok = false;
                break;
            }
    }
    return ok;
}

// Calculates every alternative that needs it, in list order. Readiness is checked once, before the
// loop, and the first failing run ends the loop, leaving the later alternatives as they were.
bool TKVMain::CalculateQorn()
{
    const TKVMainHooks& h = H();
    if (MarketModule()) {
        Call(h.ShowMessage, kMarketNotImplemented);
        return false;
    }
    if (!ReadyForCalculation(false)) {
        Call(h.Refreshdata);
        return false;
    }
    TBusy busy;
    TCurrentKVMainGuard guard;
    bool result = true;
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; i < list.Count(); ++i) {
        TKVMain* alt = list.Items(i);
        SetCurrentKVMain(alt);
        // Read after the switch, so it is this alternative's length. It is set back at the end of
        // each pass, while the same alternative is still current.
        const int32_t period = h.GetOptimizationPeriodLength ? h.GetOptimizationPeriodLength() : 0;
        TFinally setBack([&] { Call(h.SetOptimizationPeriodLength, period); });
        // An automatic test calculates even when nothing has changed.
        const bool needed = KXAppContext().IsCalcAutoTest() || alt->CalcDataChanged();
        SetStatusCaption(getStatusMsgCaption(alt->GetAltName()));
        if (needed && !alt->Calculate()) {
            result = false;
            break;
        }
    }
    return result;
}

// The single counterpart of CalculateQorn: only the current alternative is calculated, and missing
// data also opens an error dialog naming the file.
bool TKVMain::CalculateQornNew()
{
    const TKVMainHooks& h = H();
    if (MarketModule()) {
        Call(h.ShowMessage, kMarketNotImplemented);
        return false;
    }
    if (!ReadyForCalculation(false)) {
        Call(h.Refreshdata);
        Call(h.ShowErrorDialog, kMissingData + KXAppContext().CurrentFile());
        return false;
    }
    TKVMain* cur = CurrentKVMain() ? CurrentKVMain() : this;
    SetStatusCaption(getStatusMsgCaption(cur->GetAltName()));
    TBusy busy;
    // Nothing to calculate counts as success.
    if (!cur->CalcDataChanged()) return true;
    return cur->Calculate();
}

// Calculates the current alternative with an optimisation period of 1. There is no check for
// changed data: each call runs.
bool TKVMain::CalculateOPTI()
{
    const TKVMainHooks& h = H();
    if (!ReadyForCalculation(false)) {
        Call(h.Refreshdata);
        Call(h.ShowErrorDialog, kMissingData + KXAppContext().CurrentFile());
        return false;
    }
    TKVMain* cur = CurrentKVMain() ? CurrentKVMain() : this;
    SetStatusCaption(getStatusMsgCaption(cur->GetAltName()));
    const int32_t period = h.GetOptimizationPeriodLength ? h.GetOptimizationPeriodLength() : 0;
    // The optimiser's own period setting below is no edit of the user's.
    const bool editedBefore = cur->DataChanged();
    // Stays 0 if something throws before the years are read; the block below then takes the
    // full-update path.
    int32_t years = 0;
    bool ok = false;
    {
        Call(h.SetBusyCursor, true);
        // Puts the period back whatever the outcome. With a single alternative calculated over one
        // year, the change flags are cleared; in other cases the series need a full update.
        TFinally after([&] {
            Call(h.SetBusyCursor, false);
            Call(h.SetOptimizationPeriodLength, period);
            Call(h.RestoreCalcPeriod);
            if (KVMainList().Count() == 1 && years == 1) {
                Call(h.ClearOptiChangeFlags);
                // Calculate noted the edit state after the period had been set to 1, so that
                // change may be included. This puts back the state from before it.
                cur->FEditedBeforeCalculation = editedBefore;
            } else {
                // Raised first: the full update recalculates every series only then.
                cur->FFullUpdateTimeseriesFlag = true;
                Call(h.OptiNeedsFullUpdate);
            }
        });
        Call(h.SetOptimizationPeriodLength, 1);
        Call(h.SaveCalcPeriod);
        // Asked only after the period has been set to 1, because the block above judges by the
        // length of this very run.
        years = h.YearsInCalculation ? h.YearsInCalculation() : 0;
        ok = cur->Calculate();
    }
    return ok;
}

// Decides whether a report can be shown and calculates first if needed. A single report that had
// to be calculated ends with Calculated and does not raise the showing flag; a compare report goes
// on to ShowReport after its runs.
TShowReportOutcome TKVMain::ShowReport(const TReportCalcNeeds* F, bool FromNode)
{
    const TKVMainHooks& h = H();
    Call(h.SetMainCaption);
    if (!F) return TShowReportOutcome::NoReport;
    // Worked on as a copy, since the export rule below changes it and the caller's request must
    // stay as it was.
    TReportCalcNeeds needs = *F;
    // An export request always asks the report for fresh data.
    if (!FromNode) needs.NeedCalculation = true;
    if (!FromNode && !KXAppContext().XMLModCMD() && h.ShowExportSetup) {
        h.ShowExportSetup(needs.ReportName);
        // Leaving the export dialog ends the request before the busy cursor is set.
        if (ExportConfig().DataResolution == rExit) return TShowReportOutcome::ExportCancelled;
    }
    Call(h.SetBusyCursor, true);
    TFinally finish([&h] {
        Call(h.SetMainCaption);
        Call(h.UpdateErrButton);
        Call(h.SetBusyCursor, false);
        SetStatusCaption(QString());
    });
    TKVMainList& list = KVMainList();
    if (needs.IsCompareReport) {
        TCurrentKVMainGuard guard;
        // Each alternative is asked on its own whether it lacks the report's results: one
        // that has them is not calculated again. Alternatives calculated but without the
        // results (their series are not stored in the file) are calculated only once the
        // user agrees: that may take minutes.
        std::vector<char> calculate(size_t(list.Count()), 0);
        // Counts the alternatives that would be calculated solely for their missing results, which
        // is the number the user is asked about.
        int32_t onlyMissing = 0;
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* alt = list.Items(i);
            SetCurrentKVMain(alt);
            const bool changed = needs.NeedCalculation && alt->CalcDataChanged();
            const bool missing = needs.ResultsMissing ? needs.ResultsMissing() : needs.NeedCalculationUncond;
            // Decided for all alternatives before the first run, so the question comes up once and
            // before any time is spent.
            calculate[size_t(i)] = changed || missing;
            if (missing && !changed) ++onlyMissing;
        }
        // With one changed alternative and two lacking only results, the question names 2. A
        // refusal cancels the whole report, so the changed one is not calculated either. Without
        // the hook the runs go ahead.
        if (onlyMissing > 0 && h.ConfirmCalculationForResults && !h.ConfirmCalculationForResults(onlyMissing))
            return TShowReportOutcome::ExportCancelled;
        for (int32_t i = 0; i < list.Count(); ++i) {
            TKVMain* alt = list.Items(i);
            SetCurrentKVMain(alt);
            SetStatusCaption(getStatusMsgCaption(alt->GetAltName()));
            // Readiness is checked for each alternative just before its turn, so those earlier in
            // the list may already have been calculated when a later one stops the report.
            if (!alt->ReadyForCalculation(true)) {
                Call(h.Refreshdata);
                Call(h.ShowErrorList, true);
                return TShowReportOutcome::NotReady;
            }
            if (calculate[size_t(i)] && !alt->Calculate()) return TShowReportOutcome::CalcFailed;
        }
    } else {
        if (!ReadyForCalculation(false)) {
            Call(h.Refreshdata);
            Call(h.ShowErrorList, true);
            return TShowReportOutcome::NotReady;
        }
        if (needs.NeedCalculationUncond || (needs.NeedCalculation && CalcDataChanged()) ||
            Ask(h.ForceCalculation, false)) {
            TKVMain* cur = CurrentKVMain() ? CurrentKVMain() : this;
            // With a single alternative its name is left out, and only the solver appears in the
            // caption.
            SetStatusCaption(getStatusMsgCaption(list.Count() == 1 ? QString() : cur->GetAltName()));
            const bool ok = Calculate();
            if (!ok && TradingMain()) Call(h.KmarktCalculationCancelled);
            return ok ? TShowReportOutcome::Calculated : TShowReportOutcome::CalcFailed;
        }
    }
    fCurrentlyShowingReport = true;
    return TShowReportOutcome::ShowReport;
}

namespace {
// Compares addresses only and never follows P, so it can be asked about a pointer whose node may
// no longer exist.
bool TreeHolds(TKVSubDataColl& Nodes, const TKVSubData* P)
{
    for (int32_t i = 0; i < Nodes.Count(); ++i) {
        TKVSubData& n = Nodes.Items(i);
        if (&n == P || TreeHolds(n.SubData(), P)) return true;
    }
    return false;
}
}  // namespace

void TKVMain::HideReportForms(bool KeepGraphicalWindows)
{
    try {
        const TRepFormDataRegister& reg = RepFormDataRegister();
        // The slots can be fewer than the register's entries, so both limits are needed.
        for (int32_t i = 0; i < reg.Count() && size_t(i) < FReportFormsLazy.size(); ++i) {
            const TRepFormDataRegisterData& e = reg.Entry(i);
            // An entry without a visibility callback counts as visible.
            if (e.IsVisibleCb && !e.IsVisibleCb()) continue;
            TKVBaseReportForm* f = FReportFormsLazy[size_t(i)].get();
            // The form loses its data but stays in its slot and can be filled again. With
            // KeepGraphicalWindows the fullscreen reports keep theirs.
            if (f && !(KeepGraphicalWindows && f->IsFullscreenReport())) f->FreeData();
        }
        fCurrentlyShowingReport = false;
    } catch (...) {
        // A report that cannot let go of its data keeps the flag as it was.
    }
}

void TKVMain::HideReportForms(const std::vector<TReportTreeNode>& Nodes)
{
    // Held in a std::function so that the lambda can call itself for the children.
    std::function<void(const std::vector<TReportTreeNode>&)> walk = [&](const std::vector<TReportTreeNode>& List) {
        for (const TReportTreeNode& n : List) {
            // A node whose Data is no valid slot has no form to free, but its children are still
            // walked.
            if (n.Data >= 0 && size_t(n.Data) < FReportFormsLazy.size())
                if (TKVBaseReportForm* f = FReportFormsLazy[size_t(n.Data)].get()) f->FreeData();
            walk(n.Children);
        }
    };
    try {
        walk(Nodes);
        fCurrentlyShowingReport = false;
    } catch (...) {
        // As above: the flag stays as it was.
    }
}

// Destroys the existing forms and starts with empty slots, one per register entry. A slot's index
// is the entry's index, and GetReportForm fills it on first use.
void TKVMain::InsertReports(QObject* PageControl)
{
    FReportFormsLazy.clear();
    FReportFormsLazy.resize(size_t(RepFormDataRegister().Count()));
    FPageControlRep = PageControl;
}

// Without Create it only looks and may return null. An index outside the slots throws; a class for
// which no form can be made gives null, and the next call tries again.
TKVBaseReportForm* TKVMain::GetReportForm(int32_t Ndx, bool Create)
{
    if (Ndx < 0 || size_t(Ndx) >= FReportFormsLazy.size()) throw std::out_of_range("Range check error");
    std::unique_ptr<TKVBaseReportForm>& slot = FReportFormsLazy[size_t(Ndx)];
    if (slot || !Create) return slot.get();
    const TRepFormDataRegister& reg = RepFormDataRegister();
    if (Ndx >= reg.Count()) return nullptr;
    slot = CreateReportFormByClassName(reg.Entry(Ndx).FormClassName);
    // The page is added once, at creation. A form made while there is no page control gets none
    // here later, because a filled slot returns early.
    if (slot && FPageControlRep && H().AddReportPage) H().AddReportPage(*this, FPageControlRep.data(), Ndx, *slot);
    return slot.get();
}

// The first register entry with this ID wins, and its form is created if necessary. An unknown ID
// gives null.
TKVBaseReportForm* TKVMain::ReportFormByID(int32_t ID)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i) {
        if (reg.Entry(i).RootBaseID != ID) continue;
        // An alternative without a data window (command-file runs) or made before the
        // register was complete still gets its slots.
        if (size_t(i) >= FReportFormsLazy.size()) FReportFormsLazy.resize(size_t(reg.Count()));
        return GetReportForm(i, true);
    }
    return nullptr;
}

// The reports let go of their data first, then the forms are destroyed, then their pages. The
// slots remain, empty, so forms can be created again.
void TKVMain::ReleaseReportForms()
{
    if (fCurrentlyShowingReport) HideReportForms();
    for (auto& f : FReportFormsLazy) f.reset();
    // Their pages go with them; the page control itself stays for the next windows.
    if (FPageControlRep) {
        // Collected first, because deleting a child changes the list of children being walked. The
        // property tells report pages from the control's other children.
        QList<QObject*> pages;
        for (QObject* c : FPageControlRep->children())
            if (c->property(kReportPageProperty).isValid()) pages << c;
        qDeleteAll(pages);
    }
}

void TKVMain::HandleCalcDataChanged()
{
    // Counted even when no report is showing.
    ++FCalcDataChangedCount;
    if (!fCurrentlyShowingReport) return;
    HideReportForms();
    Call(H().StopEditForms, *this);
    // The last shown node may belong to another alternative or be gone, so it is used only if it
    // is found in this tree.
    TKVSubData* show = GLastShownGraphical && TreeHolds(FRoot, GLastShownGraphical) ? GLastShownGraphical : nullptr;
    if (!show) {
        TKVSubData* sites = SubDataById(350);
        // Falls back to node 350: with exactly one child that child is opened, with none or
        // several the node itself.
        if (sites) show = sites->SubData().Count() < 2 && sites->SubData().Count() > 0 ? &sites->SubData().Items(0) : sites;
    }
    if (show) Call(H().EditNodeInForm, show);
}

// ---- project list ------------------------------------------------------------------------

bool TKVMainList::DataChanged() const
{
    // An alternative just added counts as unsaved even if nothing in it was edited, so
    // ResetDataChanged below clears both.
    for (const auto& m : FItems)
        if (m->DataChanged() || m->NewAlternativeAdded) return true;
    return false;
}

bool TKVMainList::GraphicalChanged() const
{
    for (const auto& m : FItems)
        if (m->GraphicalChanged()) return true;
    return false;
}

void TKVMainList::ResetDataChanged()
{
    for (const auto& m : FItems) {
        m->ResetDataChanged();
        m->NewAlternativeAdded = false;
    }
}

void TKVMainList::ResetCalcDataChanged()
{
    for (const auto& m : FItems) m->ResetCalcDataChanged();
}

void TKVMainList::ResetGraphicalChanged()
{
    for (const auto& m : FItems) m->ResetGraphicalChanged();
}

// Each alternative is current while its forms are stopped; the guard restores the former one at
// the end.
void TKVMainList::StopEditFormsAll()
{
    TCurrentKVMainGuard guard;
    for (const auto& m : FItems) {
        SetCurrentKVMain(m.get());
        Call(H().StopEditForms, *m);
    }
}

// Empties the alternatives but keeps them in the list. The file name and the backup time are
// forgotten, while the backup files are closed only on request.
void TKVMainList::ClearData(bool deleteBackup)
{
    for (const auto& m : FItems) m->ClearSingleData();
    if (deleteBackup) CloseBackupFiles();
    FCurFilename.clear();
    FLastBackupTick = 0;
}

void TKVMainList::UpdateAndValidateGraphicalComponents()
{
    const QString key = QStringLiteral("GraphicUpdate");
    TStatusMsg* status = GetStatusMsg();
    status->QueueStatus(key, QStringLiteral("Updating graphical"), QString());
    TCurrentKVMainGuard guard;
    // Declared after the guard, so the status entry is freed before the former alternative becomes
    // current again.
    TFinally freeStatus([status, key] { status->FreeStatus(key); });
    const int32_t n = Count();
    // Also keeps the division below from dividing by zero.
    if (n == 0) return;
    const int32_t step = 90 / n;
    for (int32_t i = 0; i < n; ++i) {
        TKVMain* alt = Items(i);
        SetCurrentKVMain(alt);
        // With three alternatives the step is 30, so the second one starts at 40 and its later
        // messages stand at 47, 55 and 62.
        const int32_t base = step * i + 10;
        const QString name = alt->GetAltName();
        status->UpdateStatusProgress(key, base, QStringLiteral("Updating graphical components, ") + name,
                                     sqReduced);
        status->UpdateStatusProgress(key, base + step / 4, QStringLiteral("Validating graphical components, ") + name,
                                     sqAll);
        status->UpdateStatusProgress(key, base + (2 * step) / 4,
                                     QStringLiteral("Updating graphical connections, ") + name, sqAll);
        status->UpdateStatusProgress(key, base + (3 * step) / 4,
                                     QStringLiteral("Redrawing graphical connections, ") + name, sqAll);
        Call(H().UpdateGraphical, *alt);
    }
}

}  // namespace kx
