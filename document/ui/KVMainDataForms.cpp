/*
 * Keeps the pages and editor windows of each alternative and leads edit requests from the rest of
 * the program to them. InsertDataForms lays out empty pages in register order, GetOrCreateDataForm
 * fills a page when its form is first asked for, and StartEdit points the form at a node and lets
 * it read. StopEditForms takes the active form's edits back into the data; ReleaseDataFormNodes
 * has to run before nodes are freed, so that no form goes on pointing at them. RegisterDocumentUi
 * connects these functions to the hooks through which the document calls them.
 */
#include "document/ui/KVMainDataForms.h"

#include "document/FormDataRegister.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseFormDialog.h"
#include "document/ui/KVBaseSiteForm.h"
#include "formula/FunctionList.h"
#include "formula/ui/FunctionListForm.h"
#include "foundation/QELDialogs.h"

#include <QtCore/QPointer>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QVBoxLayout>

#include <map>
#include <stdexcept>
#include <vector>

namespace kx {

namespace {

// Pages and Forms run in parallel, both indexed by register index. A null form means not made yet
// or already deleted by Qt, since a QPointer clears itself when its widget goes; entries are
// therefore tested before use.
struct TAltForms {
    QPointer<QStackedWidget> PageControl;
    std::vector<QPointer<QWidget>> Pages;
    std::vector<QPointer<TKVBaseForm>> Forms;
};

// Keyed by the alternative's address, so an entry must be released before its alternative is
// freed. Functions that only look something up use find, because the index operator would add an
// empty entry.
std::map<const TKVMain*, TAltForms>& Hosts()
{
    static std::map<const TKVMain*, TAltForms> hosts;
    return hosts;
}

// The page of the page control that holds the form (inside its scroll area).
QWidget* PageOf(const TAltForms& H, const QWidget* Form)
{
    for (const QPointer<QWidget>& page : H.Pages)
        if (page && Form && page->isAncestorOf(Form)) return page;
    return nullptr;
}

// True also when P is Root itself; a null P gives false.
bool Holds(const TKVSubData& Root, const TKVSubData* P)
{
    for (const TKVSubData* n = P; n; n = n->GetOwner())
        if (n == &Root) return true;
    return false;
}

TKVSubData* CategoryNode(TKVMain& Alt, int32_t BaseID)
{
    TKVBaseData* d = Alt.GetDataLevel0(BaseID);
    return d ? Alt.GetSubData(d) : nullptr;
}

}  // namespace

void InsertDataForms(TKVMain& Alt, QStackedWidget* PageControl)
{
    TAltForms& h = Hosts()[&Alt];
    h.PageControl = PageControl;
    const int32_t n = FormDataRegister().Count();
    // Sized to the register even without a page control, so that GetDataForm answers null for a
    // valid index instead of raising a range error.
    h.Pages.assign(size_t(n), nullptr);
    h.Forms.assign(size_t(n), nullptr);
    if (!PageControl) return;
    for (int32_t i = 0; i < n; ++i) {
        auto* page = new QWidget(PageControl);
        page->setObjectName(QStringLiteral("DataFormPage%1").arg(i));
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        PageControl->addWidget(page);
        h.Pages[size_t(i)] = page;
    }
}

// Only the record goes; the pages are children of the page control and are deleted with it.
void ReleaseDataForms(const TKVMain& Alt) { Hosts().erase(&Alt); }

TKVBaseForm* GetOrCreateDataForm(TKVMain& Alt, const QString& FormClassName)
{
    auto it = Hosts().find(&Alt);
    if (it == Hosts().end()) return nullptr;
    TAltForms& h = it->second;
    const int32_t ndx = FormDataRegister().NdxFromClassName(FormClassName);
    // The page count dates from InsertDataForms, so a class registered later has an index past the
    // end and gets no form.
    if (ndx < 0 || size_t(ndx) >= h.Pages.size() || !h.Pages[size_t(ndx)]) return nullptr;
    if (h.Forms[size_t(ndx)]) return h.Forms[size_t(ndx)];
    TKVBaseForm* form = CreateDataForm(FormClassName);
    if (!form) return nullptr;
    QWidget* page = h.Pages[size_t(ndx)];
    // The window scrolls within its page: a large window (a demand with its series table)
    // would otherwise widen and heighten the main window past the screen.
    auto* scroll = new QScrollArea(page);
    scroll->setObjectName(QStringLiteral("DataFormScroll%1").arg(ndx));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    page->layout()->addWidget(scroll);
    // The scroll area takes ownership, so the form is deleted with its page and the QPointer in
    // Forms turns null.
    scroll->setWidget(form);
    // A widget put into a scroll area that is already visible stays hidden until shown explicitly.
    form->show();
    h.Forms[size_t(ndx)] = form;
    return form;
}

TKVBaseForm* GetDataForm(TKVMain& Alt, int32_t Ndx)
{
    auto it = Hosts().find(&Alt);
    // An alternative without an entry counts as having no forms, so each index raises, 0 included.
    const size_t n = it == Hosts().end() ? 0 : it->second.Forms.size();
    if (Ndx < 0 || size_t(Ndx) >= n) throw std::out_of_range("Range check error");
    return it->second.Forms[size_t(Ndx)];
}

QString DataFormClassOfNode(const TKVSubData* SD)
{
    if (!SD) return QString();
    if (HasDataFormClass(SD->FormClassName)) return SD->FormClassName;
    // Items made without a form class of their own (tests, older files) still find the
    // form registered for their data class; an item's form (base id -1) before a
    // category's, which shares the data class of its items ("Revenues" and payments).
    for (const bool itemForms : {true, false})
        for (const TFormDataRegisterData& e : FormDataRegister().Entries())
            if ((e.RootBaseID < 0) == itemForms && e.DataClassName == SD->DataClassName() &&
                HasDataFormClass(e.FormClassName))
                return e.FormClassName;
    return QString();
}

TKVBaseForm* FormOfNode(TKVMain& Alt, TKVSubData* SD)
{
    const QString cls = DataFormClassOfNode(SD);
    return cls.isEmpty() ? nullptr : GetOrCreateDataForm(Alt, cls);
}

// The form lies inside a scroll area, not directly on the page, so it is found by ancestry. A page
// whose form has not been made yet gives null.
TKVBaseForm* ActiveDataForm(TKVMain& Alt)
{
    auto it = Hosts().find(&Alt);
    if (it == Hosts().end() || !it->second.PageControl) return nullptr;
    QWidget* page = it->second.PageControl->currentWidget();
    for (const QPointer<TKVBaseForm>& f : it->second.Forms)
        if (f && page && PageOf(it->second, f) == page) return f;
    return nullptr;
}

TKVMain* AlternativeOf(const TKVSubData* SD)
{
    // Climbs to the topmost owner and compares its address with the roots of each alternative in
    // the list. A null node skips the search and gives the current alternative.
    const TKVSubData* top = SD;
    while (top && top->GetOwner()) top = top->GetOwner();
    TKVMainList& list = KVMainList();
    for (int32_t i = 0; top && i < list.Count(); ++i) {
        TKVMain* m = list.Items(i);
        TKVSubDataColl& roots = m->Root();
        for (int32_t r = 0; r < roots.Count(); ++r)
            if (&roots.Items(r) == top) return m;
    }
    return CurrentKVMain();
}

void StartEdit(TKVSubData* SD, bool ActivatePage)
{
    TKVMain* alt = AlternativeOf(SD);
    if (!alt || !SD) return;
    TKVBaseForm* form = FormOfNode(*alt, SD);
    QWidget* page = form ? PageOf(Hosts()[alt], form) : nullptr;
    if (!page) return;
    form->FKVSubData = SD;
    const TKVSubData* parent = SD->GetOwner();
    // A node with base id 350, or one directly below such a node, brings its page to the front
    // without being asked to; other nodes are filled in behind the page now shown.
    if (ActivatePage || SD->BaseID() == 350 || (parent && parent->BaseID() == 350)) {
        try {
            auto& h = Hosts()[alt];
            if (h.PageControl) {
                h.PageControl->setCurrentWidget(page);
                page->setEnabled(true);
            }
        } catch (...) {
            // A failed page change is only reported; the form is still filled below.
            GetQelDialogs()->ShowMessage(QStringLiteral("Error"), QString(), false);
        }
    }
    // The flag is false just while GetData fills the fields. The node was set above, as GetData
    // reads from it.
    form->FDuringShow = false;
    form->GetData();
    form->FDuringShow = true;
}

// Makes the form if need be and points it at the node, but does not call GetData: the fields keep
// what they showed.
void UpdateMenus(TKVSubData* SD)
{
    TKVMain* alt = AlternativeOf(SD);
    TKVBaseForm* form = alt ? FormOfNode(*alt, SD) : nullptr;
    if (!form || !PageOf(Hosts()[alt], form)) return;
    form->FKVSubData = SD;
    form->SetUpMenuLocal();
}

namespace {
// The docked window's name field: the window only tidies it, its host renames the node
// (as the data dialog's caller does with the name entered there).
void RenameFromNameField(TKVMain& Alt, TKVBaseForm& F)
{
    auto* site = dynamic_cast<TKVBaseSiteForm*>(&F);
    TKVSubData* node = F.FKVSubData;
    // Root nodes, which have no owner, are not renamed from here. isVisibleTo asks whether the
    // field is shown within its form, whatever hides the form itself.
    if (!site || !node || !node->GetOwner() || !node->BaseData() || !site->lDataNameEdit ||
        !site->lDataNameEdit->isVisibleTo(site))
        return;
    const QString typed = site->TakeTypedName();
    if (typed.isEmpty() || typed == node->GetName()) return;
    // A successful return is not enough, as the name may have been altered on the way. The second
    // TakeTypedName records the kept name as shown; otherwise the next stop would take it for a
    // typed one.
    if (!Alt.SetName(node, typed, false, true, true) || node->GetName() != typed) {
        // Refused or cleaned: the field shows the name kept.
        site->lDataNameEdit->setText(node->GetName());
        (void)site->TakeTypedName();
    }
}
}  // namespace

void StopEditForms(TKVMain& Alt)
{
    auto it = Hosts().find(&Alt);
    if (it != Hosts().end()) {
        QWidget* current = it->second.PageControl ? it->second.PageControl->currentWidget() : nullptr;
        // Only the form on the active page holds edits; the others were written when
        // their page was left.
        // The form goes on showing its node, so it stays in editing: a later edit is
        // written as well.
        for (const QPointer<TKVBaseForm>& f : it->second.Forms)
            if (f && f->Editing && current && PageOf(it->second, f) == current) {
                f->SetData();
                f->Editing = f->FKVSubData != nullptr;
                // Runs after SetData, which has trimmed the name field by then.
                RenameFromNameField(Alt, *f);
            }
    }
    // Runs for an alternative without forms too, and after the edits are written, so that the
    // update works on the new values.
    Alt.RootDataRegister().UpdateInternalData(0, 0);
}

void ReleaseDataFormNodes(TKVMain& Alt, TKVSubData* SD)
{
    auto it = Hosts().find(&Alt);
    if (it == Hosts().end() || !SD) return;
    for (const QPointer<TKVBaseForm>& f : it->second.Forms) {
        if (!f) continue;
        // Switched off on each form of the alternative, not just on those showing SD or a node
        // below it. StopEditForms then passes them over until Editing is set again, so edits still
        // wanted have to be taken over before this call.
        f->Editing = false;
        if (f->FKVSubData && Holds(*SD, f->FKVSubData)) f->FKVSubData = nullptr;
    }
}

void RefreshDataForm(TKVSubData* SD)
{
    TKVMain* alt = AlternativeOf(SD);
    if (!alt) return;
    auto it = Hosts().find(alt);
    if (it == Hosts().end()) return;
    for (const QPointer<TKVBaseForm>& f : it->second.Forms)
        if (f && f->FKVSubData == SD) {
            // GetData has to come first: SetData then writes back what was just read, not the
            // outdated contents of the fields. Forms not made yet are left unmade.
            f->GetData();
            f->SetData();
            f->Editing = true;
        }
}

TKVBaseData* AddBasedOnBaseID(TKVMain& Alt, int32_t BaseID)
{
    const TFormDataRegister& reg = FormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i) {
        if (reg.Entry(i).RootBaseID != BaseID) continue;
        TKVBaseForm* form = GetDataForm(Alt, i);
        // Asks only forms that already exist. Several entries may share a base id, so the search
        // goes on to the next one.
        if (!form) continue;
        // A form that already has a node keeps it; only an empty one is pointed at the category.
        if (!form->FKVSubData) form->FKVSubData = CategoryNode(Alt, BaseID);
        return form->AddData();
    }
    return nullptr;
}

void LoadBasedOnBaseID(TKVMain& Alt, int32_t BaseID)
{
    const TFormDataRegister& reg = FormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i) {
        const TFormDataRegisterData& e = reg.Entry(i);
        // Entries with a parent form class are passed over, as are those whose form has not been
        // made; the first entry left does the loading.
        if (e.RootBaseID != BaseID || !e.ParentFormClassName.isEmpty() || !GetDataForm(Alt, i)) continue;
        TKVBaseForm* form = GetOrCreateDataForm(Alt, e.FormClassName);
        if (!form) return;
        if (!form->FKVSubData) form->FKVSubData = CategoryNode(Alt, BaseID);
        form->LoadItemClick();
        return;
    }
}

void DeleteBasedOnData(TKVMain& Alt, TKVSubData* Data)
{
    // Points the form at Data so that the loop below finds it. StartEdit works out the alternative
    // from the node while the loop searches Alt, so Data must belong to Alt.
    StartEdit(Data);
    auto it = Hosts().find(&Alt);
    if (it == Hosts().end()) return;
    for (const QPointer<TKVBaseForm>& f : it->second.Forms)
        if (f && f->FKVSubData == Data) {
            f->DeleteItemClick();
            // Leaves at once, so Data is not compared again after the deletion.
            return;
        }
}

void AddReportPage(TKVMain& /*Alt*/, QObject* PageControl, int32_t Ndx, TKVBaseReportForm& Form)
{
    // A null object or one of another kind gives null here, and no page is added.
    auto* pc = qobject_cast<QStackedWidget*>(PageControl);
    if (!pc) return;
    auto* page = new QWidget(pc);
    page->setObjectName(QStringLiteral("ReportPage%1").arg(Ndx));
    page->setProperty(kReportPageProperty, Ndx);
    // The page starts empty; the index and the class name stored on it tell which report it is
    // for.
    page->setProperty("kxReportClass", Form.ClassName());
    pc->addWidget(page);
}

void RegisterDocumentUi()
{
    // Wrapped in a lambda because a function pointer does not carry default arguments;
    // ActivatePage is thus false for calls through the hook.
    KVMainHooks().EditNodeInForm = [](TKVSubData* SD) { StartEdit(SD); };
    KVMainHooks().RefreshDataForm = &RefreshDataForm;
    KVMainHooks().StopEditForms = &StopEditForms;
    DataTreeObservers().StartEdit = [](TKVSubData* SD) { StartEdit(SD); };
    KVMainHooks().AddReportPage = &AddReportPage;
    // Items are edited in the data dialog; a node no window of the program edits keeps
    // the dialog installed before (the data view's node dialog), else a message.
    KVMainHooks().RunDataDialog = [previous = KVMainHooks().RunDataDialog](TKVSubData* SD, QString& EnteredName) {
        // The earlier dialog was captured by value before this assignment replaced it. If there
        // was none, RunBaseFormDialog handles the node and shows the message.
        if (DialogFormClassOfNode(SD).isEmpty() && previous) return previous(SD, EnteredName);
        return RunBaseFormDialog(SD, EnteredName);
    };
    // Formula fields open the list of functions of their kind and test in it.
    BaseFormHooks().ShowFunctionList = [](QLineEdit* Edit, int32_t Context, TKVBaseData* Item) {
        // The number is checked before the cast, so a context outside the known kinds does
        // nothing.
        if (Context >= 0 && Context < kFlFromCount) ShowFunctionListForControl(TFlFrom(Context), Edit, Item);
    };
    BaseFormHooks().TestFormula = [](const QString& Text, int32_t Context, TKVBaseData* Item) {
        if (Context >= 0 && Context < kFlFromCount) TestFormulaText(TFlFrom(Context), Text, Item);
    };
}

void UnregisterDocumentUi()
{
    KVMainHooks().EditNodeInForm = nullptr;
    KVMainHooks().RefreshDataForm = nullptr;
    KVMainHooks().StopEditForms = nullptr;
    DataTreeObservers().StartEdit = nullptr;
    KVMainHooks().AddReportPage = nullptr;
    // Emptied, not set back to the dialog that was installed before RegisterDocumentUi.
    KVMainHooks().RunDataDialog = nullptr;
    Hosts().clear();
    // Clears the whole set, including hooks not filled in here, such as SiteNames and
    // DiagramPalette; they have to be filled again before forms are used anew.
    BaseFormHooks() = {};
    ClearDataFormClasses();
}

}  // namespace kx
