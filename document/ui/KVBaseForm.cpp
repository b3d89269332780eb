/*
 * Implements the common base of the data-entry windows: it shows one item, writes its description
 * back and offers the item menu. GetData reads the item and opens an edit that the parameterless
 * SetData closes; what lies between is unsaved, so a step that changes the item from outside has
 * to read it again. The item comes from a tree node or, without one, from a directly set pointer.
 * SetUpMenuLocal decides which entries apply, and PopupMenuPopup fills in the references and
 * copies the result into the menu that is popped up. Dialogs, graphs, formula tests and JSON go
 * through the shared hooks, and a registry of factories creates forms by class name.
 */
#include "document/ui/KVBaseForm.h"

#include "document/FormDataRegister.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ObjectStreaming.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/Setting.h"
#include "document/ui/KVBaseFormDialog.h"
#include "foundation/KXEventMessagelog.h"
#include "foundation/QELDialogs.h"
#include "foundation/QELVerRegDm.h"
#include "platform/files/WholeFile.h"
#include "platform/rtl/NumFormat.h"
#include "platform/stream/Streams.h"

#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QCloseEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <map>

namespace kx {

namespace {

// The form whose menu the data tree may use. SetUpMenuLocal sets it as its last step; writing the
// form or destroying it clears it, so a null result is normal.
QPointer<TKVBaseForm>& MenuForm()
{
    static QPointer<TKVBaseForm> form;
    return form;
}

// A static inside the function is built on first use, so a form class can register itself during
// static initialisation in whatever order the source files come.
std::map<QString, TDataFormFactory>& Factories()
{
    static std::map<QString, TDataFormFactory> f;
    return f;
}

QString Language() { return TSettings::LanguageExt(); }

// Without a current calculation or project the answer is false, so callers need no check of their
// own.
bool IncludeTransmissionConstraints()
{
    TProjectIDCalc* calc = GetProjectIDCalc();
    TProjectID* pid = calc ? calc->GetData() : nullptr;
    return pid && pid->IncludeTransmissionConstraints();
}

// Keeps a progress flag set for a scope, also when an exception passes.
class TFormFlagScope {
public:
    // The scope ends with false, not with the value the flag had before. Two scopes on the same
    // flag must therefore not be nested, or the inner one would end the outer one's state early.
    explicit TFormFlagScope(bool& Flag) : FFlag(Flag) { FFlag = true; }
    ~TFormFlagScope() { FFlag = false; }

private:
    bool& FFlag;
};

}  // namespace

// One shared set for all forms. A hook may be empty, so the code here tests it before the call,
// and an entry whose hook is not set does nothing or falls back to a built-in way.
TBaseFormHooks& BaseFormHooks()
{
    static TBaseFormHooks hooks;
    return hooks;
}

void ShowItemTimeSeriesGraph(TPersistent* Item, TChartType ChartType, bool IsInputTS)
{
    const TBaseFormHooks& h = BaseFormHooks();
    if (Item && h.ShowTimeSeriesGraph) h.ShowTimeSeriesGraph(Item, nullptr, 0, 0, ChartType, IsInputTS);
}

TKVBaseForm* DataTreeMenuForm() { return MenuForm().data(); }

// German nouns keep their capital. Otherwise the first letter is lowered, "Fuel" to "fuel", and a
// chemical symbol spoilt by that is put right: "CO2 price" becomes "cO2 price" and then "CO2
// price" again.
QString CategoryNoun(const QString& DefName, const QString& LanguageExt)
{
    if (LanguageExt == QLatin1String("deu")) return DefName;
    QString noun = DefName;
    if (!noun.isEmpty()) noun[0] = noun[0].toLower();
    for (const auto& [from, to] : {std::pair{"cO2", "CO2"}, std::pair{"nOx", "NOx"}, std::pair{"sO2", "SO2"}}) {
        const int at = int(noun.indexOf(QLatin1String(from)));
        // Each pattern and its replacement are three characters long, hence the fixed length.
        if (at >= 0) noun.replace(at, 3, QLatin1String(to));
    }
    return noun;
}

// "Add new %s" with "Fuel" gives "Add new fuel". A filled caption has no placeholder left and
// comes back unchanged, so repeated calls do no harm.
QString FormatMenuCaption(const QString& Caption, const QString& DefName, const QString& LanguageExt)
{
    if (!Caption.contains(QLatin1String("%s"))) return Caption;
    // Outside German a missing name leaves the placeholder in, and a later call can still fill it
    // once the name is known.
    if (LanguageExt != QLatin1String("deu") && DefName.isEmpty()) return Caption;
    return Format(Caption, {CategoryNoun(DefName, LanguageExt)});
}

// Sorts the children by row and then by column, and chains them in that order. Positions are
// relative to the parent, so each level is sorted by itself: children at (50,0), (5,20) and (10,0)
// are visited as (10,0), (50,0), (5,20).
void SetTabOrderByPosition(QWidget* Root)
{
    if (!Root) return;
    std::vector<QWidget*> list;
    for (QObject* o : Root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Menus and dialogs are children too, but they are windows of their own and have no place
        // in this tab chain.
        if (!w || w->isWindow()) continue;
        // Before the first entry that lies lower, or at the same height further right.
        auto at = std::find_if(list.begin(), list.end(), [w](const QWidget* e) {
            return e->y() > w->y() || (e->y() == w->y() && e->x() > w->x());
        });
        list.insert(at, w);
    }
    // The inner levels are ordered first, then the siblings are linked with one another.
    for (QWidget* w : list) SetTabOrderByPosition(w);
    for (size_t i = 1; i < list.size(); ++i) QWidget::setTabOrder(list[i - 1], list[i]);
}

// --- the form ------------------------------------------------------------------------------

TKVBaseForm::TKVBaseForm(QWidget* parent) : QWidget(parent), FScratch(std::make_unique<TKVBaseData>())
{
    setObjectName(QStringLiteral("KVBaseForm"));
    setMinimumSize(600, 447);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    gboxBase = new QGroupBox(this);
    gboxBase->setObjectName(QStringLiteral("gboxBase"));
    gboxBase->setFlat(true);
    auto* inner = new QVBoxLayout(gboxBase);
    inner->setContentsMargins(4, 4, 4, 4);
    EditBtn = new QPushButton(QStringLiteral("EditBtn"), gboxBase);
    EditBtn->setObjectName(QStringLiteral("EditBtn"));
    EditBtn->hide();
    connect(EditBtn, &QPushButton::clicked, this, [this] {
        // The height serves for both coordinates: the menu opens at the lower edge of the button,
        // a little in from its left side.
        const QPoint p = EditBtn->mapToGlobal(QPoint(EditBtn->height(), EditBtn->height()));
        PopupMenuPopup(&p);
    });
    layout->addWidget(gboxBase, 1);
    meUserDescription = new QPlainTextEdit(this);
    meUserDescription->setObjectName(QStringLiteral("meUserDescription"));
    // Room for two lines of text plus 12 pixels for frame and margins.
    meUserDescription->setFixedHeight(2 * fontMetrics().lineSpacing() + 12);
    meUserDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meUserDescription->hide();
    // The filter is what lets eventFilter remove the placeholder when the field gets the focus.
    meUserDescription->installEventFilter(this);
    layout->addWidget(meUserDescription);
    DefFormClassName = QStringLiteral("TKVBaseForm");
    // The menu entries are looked up by name later on, so they have to exist before a form is
    // shown or SetUpMenuLocal runs.
    BuildMenu();
}

TKVBaseForm::~TKVBaseForm()
{
    Editing = true;
    // Cleared by hand because the guarded pointer resets itself only in the base-class
    // destructors; until then the tree could still get a form that is partly gone.
    if (MenuForm() == this) MenuForm() = nullptr;
}

void TKVBaseForm::BuildMenu()
{
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    FDummyPopupMenu = new QMenu(this);
    FDummyPopupMenu->setObjectName(QStringLiteral("dummyPopupMenu"));
    FNewPopupMenu = new QMenu(this);
    FNewPopupMenu->setObjectName(QStringLiteral("newPopupMenu"));
    // Creates one entry. The object name is the key MenuItem finds it by, so a renamed entry must
    // be renamed in the lookups as well.
    auto add = [this](const char* Name, const char* Caption, bool Visible, auto Handler) {
        QAction* a = FPopupMenu->addAction(QLatin1String(Caption));
        a->setObjectName(QLatin1String(Name));
        a->setVisible(Visible);
        // An entry without a handler passes nullptr, for which connect would not compile; the
        // branch is dropped at compile time. Such entries carry a submenu instead.
        if constexpr (!std::is_same_v<decltype(Handler), std::nullptr_t>) connect(a, &QAction::triggered, this, Handler);
        // Remembers the entries with a placeholder. DefName is not set yet while the base
        // constructor runs, so the captions are filled in FormShow and SetUpMenuLocal.
        if (QString::fromLatin1(Caption).contains(QLatin1String("%s"))) FCaptionTemplates.emplace_back(a, a->text());
        return a;
    };
    QAction* open = add("Open1", "Open", false, [this] {
        if (TKVMain* alt = Alternative()) alt->StartEditInDlg(FKVSubData);
    });
    open->setData(1);
    add("meOverview", "Overview", true, [this] { ShowTimeSeriesOverviewClick(); });
    add("Synchronizetoreference1", "Synchronize to reference", false, [this] { Synchronizetoreference1Click(); });
    add("DesynchronizeFromReference", "Desynchronize from reference", false, [this] {
        KVMainList().StopEditFormsAll();
        if (FKVSubData) FKVSubData->SetModifiedInAlternativeAll(true);
    });
    QAction* uses = add("Uses1", "Uses", false, nullptr);
    // FillReferences and PopupMenuPopup use this submenu without a test, so both reference entries
    // need one from the start.
    uses->setMenu(new QMenu(FPopupMenu));
    QAction* usedBy = add("Usedby1", "Used by", true, nullptr);
    usedBy->setMenu(new QMenu(FPopupMenu));
    QAction* usedIn = add("UsedIn1", "Used In", false, nullptr);
    auto* usedInMenu = new QMenu(FPopupMenu);
    for (const char* c : {"Timeseries functions", "Transmissions", "Fuels", "Demands", "Energy conversion units",
                          "Storages", "Electricity markets", "Operation Strategy", "Environment", "Economy"}) {
        QAction* sub = usedInMenu->addAction(QLatin1String(c));
        sub->setVisible(QLatin1String(c) == QLatin1String("Fuels") || QLatin1String(c) == QLatin1String("Storages"));
    }
    usedIn->setMenu(usedInMenu);
    add("AddItem", "Add new %s", true, [this] { AddItemClick(); });
    add("Addnewgroup1", "Add new group", false, [this] {
        if (TKVMain* alt = Alternative())
            alt->NewData(FKVSubData, 0, true, QString(), DefName + QStringLiteral(" group"),
                         QStringLiteral("TKVDataGroup"), QStringLiteral("TKVDataGroupForm"));
    });
    add("CopyItem", "Copy", true, [this] { CopyData(); });
    add("RenameItem", "Rename", true, [] {
        if (BaseFormHooks().RenameSelectedNode) BaseFormHooks().RenameSelectedNode();
    });
    add("DeleteItem", "Delete", true, [this] { AskAndDeleteItem(); });
    add("LoadItem", "Load %s", true, [this] { LoadItemClick(); });
    add("SaveItem", "Save", true, [this] { SaveItemClick(); });
    add("meSaveAsJson", "Save as JSON", false, [this] { SaveAsJsonClick(); });
    add("ResetUniqueID", "ResetUniqueID", false, [this] {
        if (FKVSubData) FKVSubData->ResetUniqueID();
    });
    // Opening either menu refreshes the references and rebuilds the copy. The null position means
    // that only the contents are prepared and nothing is popped up.
    connect(FPopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(nullptr); });
    connect(FDummyPopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(nullptr); });
}

// The lookup goes by parent, not by the menu's list of actions, so an entry taken out with
// removeAction is still found. An unknown name gives null, which the callers do not test.
QAction* TKVBaseForm::MenuItem(const QString& ObjectName) const
{
    return FPopupMenu->findChild<QAction*>(ObjectName);
}

// The tree node comes first. The direct item counts only while there is no node, and the result
// can be null.
TKVBaseData* TKVBaseForm::Data() const
{
    if (FKVSubData) return FKVSubData->BaseData();
    return FDirectData;
}

// Binds an item without a tree node; it writes nothing, unlike the overload without parameters. A
// null item keeps the node, so Data() then goes on returning the node's item.
void TKVBaseForm::SetData(TKVBaseData* Item)
{
    FDirectData = Item;
    if (Item) FKVSubData = nullptr;
}

TKVMain* TKVBaseForm::Alternative() const { return CurrentKVMain(); }

// --- showing, reading, writing ----------------------------------------------------------

void TKVBaseForm::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // FormShow runs for the first show only; hiding the window and showing it again does not
    // repeat it.
    if (!FShown) FormShow();
}

void TKVBaseForm::FormShow()
{
    FShown = true;
    const QString lang = Language();
    for (auto& [action, caption] : FCaptionTemplates) {
        if (!action->text().contains(QLatin1String("%s"))) continue;
        action->setText(FormatMenuCaption(action->text(), DefName, lang));
    }
    SetTabOrderByPosition(this);
    // Puts the group box at the bottom of the stacking order, so it cannot cover sibling controls
    // that overlap it.
    gboxBase->lower();
}

void TKVBaseForm::GetData()
{
    // Opens the edit. SetData writes only while this is true, so a form that was never read cannot
    // overwrite its item.
    Editing = true;
    meUserDescription->clear();
    if (TKVBaseData* item = Data()) {
        const QString d = item->Description();
        // An empty description is shown as the placeholder, and SetData turns the placeholder back
        // into an empty text, so it does not get into the item.
        meUserDescription->setPlainText(!d.isEmpty() && d != QLatin1String(CommentsPlaceholder)
                                            ? d
                                            : QString::fromLatin1(CommentsPlaceholder));
    }
    // Before the loop below, so that a user interface made just now is told about the item too.
    CreateInterfacedUIs();
    // Objects that do not implement the interface are kept with the form but are not told.
    for (QObject* ui : InterfacedUIs())
        if (auto* bound = dynamic_cast<IKVFormInterfacedUI*>(ui)) bound->FormShowsData();
}

// Not in the constructor: the item decides which frames the form gets, and a
// descendant's host container is only reachable once it is constructed.
void TKVBaseForm::CreateInterfacedUIs()
{
    // GetData runs for each item shown, so this is called repeatedly. The names tell the register
    // what the form already has.
    QStringList existing;
    for (QObject* ui : InterfacedUIs()) existing << ui->objectName();
    // Added to the earlier ones, not put in their place. They are held by guarded pointers, since
    // they may be deleted elsewhere.
    for (QObject* ui : FormDataRegister().CreateInterfacedUIs(this, Data(), existing)) FInterfacedUIs.emplace_back(ui);
}

// Leaves out those deleted meanwhile; the list itself is not shortened.
std::vector<QObject*> TKVBaseForm::InterfacedUIs() const
{
    std::vector<QObject*> uis;
    for (const QPointer<QObject>& ui : FInterfacedUIs)
        if (ui) uis.push_back(ui.data());
    return uis;
}

QWidget* TKVBaseForm::GetOperationRestrictionControlParent()
{
    // Made at the first request, so forms without this frame get no empty panel; later calls
    // return the same one.
    if (!FRestrictionPanel) {
        FRestrictionPanel = new QWidget(this);
        FRestrictionPanel->setObjectName(QStringLiteral("panRestrictedPeriod"));
        auto* l = new QVBoxLayout(FRestrictionPanel);
        l->setContentsMargins(0, 0, 0, 0);
        // The panel takes the place of the description, which moves down. With the group box at 0
        // and the description at 1, the panel becomes 1 and the description 2.
        if (auto* form = qobject_cast<QVBoxLayout*>(layout())) form->insertWidget(form->indexOf(meUserDescription), FRestrictionPanel);
    }
    return FRestrictionPanel;
}

void TKVBaseForm::SetData()
{
    // True when nothing is to be written: no edit is open or there is no item.
    _Exit = !Editing || !Data();
    if (_Exit) return;
    // Closed before the writing starts, so a second call does nothing until GetData has read the
    // item again.
    Editing = false;
    if (parentWidget()) parentWidget()->setVisible(true);
    // A form that has been written no longer offers its menu to the tree until SetUpMenuLocal runs
    // again.
    if (!DefName.isEmpty() && MenuForm() == this) MenuForm() = nullptr;
    const QString text = meUserDescription->toPlainText();
    if (text != QLatin1String(CommentsPlaceholder) && !text.isEmpty())
        Data()->SetDescription(text);
    else
        Data()->SetDescription(QString());
    // After the form's own field, each bound user interface writes its part into the same item.
    for (QObject* ui : InterfacedUIs())
        if (auto* bound = dynamic_cast<IKVFormInterfacedUI*>(ui)) bound->FormWritesData();
}

bool TKVBaseForm::eventFilter(QObject* Watched, QEvent* e)
{
    // Entering the description clears the placeholder.
    if (Watched == meUserDescription && e->type() == QEvent::FocusIn &&
        meUserDescription->toPlainText() == QLatin1String(CommentsPlaceholder))
        meUserDescription->clear();
    // Formula fields: entering one records it, a double click opens the function list.
    for (size_t i = 0; i < FFunctionEdits.size(); ++i) {
        if (FFunctionEdits[i].Edit != Watched) continue;
        // The index stays when the focus goes elsewhere, so a button or menu can still act on the
        // field used last.
        if (e->type() == QEvent::FocusIn) FLastFunctionEdit = int(i);
        if (e->type() == QEvent::MouseButtonDblClick) ShowFunctionListTrigger(Watched);
    }
    // The event is passed on after the bookkeeping, so the field still handles its focus and mouse
    // events itself.
    return QWidget::eventFilter(Watched, e);
}

void TKVBaseForm::mouseDoubleClickEvent(QMouseEvent* e)
{
    QWidget::mouseDoubleClickEvent(e);
    // A double click that no child control has taken puts a picture of the whole form on the
    // clipboard.
    QGuiApplication::clipboard()->setPixmap(GetKXFormImage());
}

void TKVBaseForm::closeEvent(QCloseEvent* e)
{
    // Closing only hides the window; its page keeps it.
    e->ignore();
    hide();
}

QPixmap TKVBaseForm::GetKXFormImage() { return grab(); }

// --- the item menu --------------------------------------------------------------------------

void TKVBaseForm::SetUpMenuLocal()
{
    // Without a category name the form has no menu of its own, and the form the tree uses at
    // present stays in place.
    if (DefName.isEmpty()) return;
    // Withdrawn while the entries are changed and set again at the end, so the tree does not find
    // a half-prepared menu.
    if (MenuForm() == this) MenuForm() = nullptr;
    QAction* open = MenuItem(QStringLiteral("Open1"));
    QAction* overview = MenuItem(QStringLiteral("meOverview"));
    QAction* sync = MenuItem(QStringLiteral("Synchronizetoreference1"));
    QAction* desync = MenuItem(QStringLiteral("DesynchronizeFromReference"));
    open->setVisible(false);
    sync->setVisible(false);
    desync->setVisible(false);
    MenuItem(QStringLiteral("RenameItem"))->setVisible(false);
    TKVSubData* node = FKVSubData;
    TKVBaseData* item = Data();
    const bool editable = node && node->HasEditableData();
    // The sites node counts as one that can be opened once transmission constraints are included,
    // even if it has no editable data.
    const bool sitesWithTransmissions = node && node->DataClassName() == QLatin1String("TSitedata") &&
                                        node->FormClassName == QLatin1String("TSitesBaseForm") &&
                                        IncludeTransmissionConstraints();
    // "Open" first and "Overview" second, or "Overview" first.
    FPopupMenu->removeAction(open);
    FPopupMenu->removeAction(overview);
    // Taken after both entries are out, so it is the first of the rest; a separator from an
    // earlier call now stands here. The two are put back in front of it.
    QAction* first = FPopupMenu->actions().value(0);
    if (editable || sitesWithTransmissions) {
        open->setVisible(true);
        FPopupMenu->insertAction(first, open);
        FPopupMenu->insertAction(first, overview);
    } else {
        FPopupMenu->insertAction(first, overview);
        FPopupMenu->insertAction(overview, open);
    }
    // The two entries exclude each other: synchronizing needs an item changed in this alternative,
    // desynchronizing one that is not changed. The second also needs an alternative other than the
    // reference and editable data.
    sync->setVisible(item && item->ModifiedInAlternative());
    TKVMain* alt = Alternative();
    desync->setVisible(item && !item->ModifiedInAlternative() && alt && !alt->IsReference() && editable &&
                       node->DataClassName() != QLatin1String("TExtCond"));
    overview->setVisible(false);
    // A separator after "Overview" (reused when there is one).
    const QList<QAction*> actions = FPopupMenu->actions();
    const int at = int(actions.indexOf(overview));
    // "Overview" has just been hidden, so in effect the separator is added only when "Open" is
    // visible.
    if (open->isVisible() || overview->isVisible()) {
        if (at + 1 >= actions.size() || !actions[at + 1]->isSeparator()) {
            QAction* sep = new QAction(FPopupMenu);
            sep->setSeparator(true);
            // Past the end of the list value() gives null, and insertAction then appends the
            // separator.
            FPopupMenu->insertAction(actions.value(at + 1), sep);
        }
    }
    const QString lang = Language();
    for (auto& [action, caption] : FCaptionTemplates)
        if (action->text().contains(QLatin1String("%s"))) action->setText(FormatMenuCaption(action->text(), DefName, lang));
    const TSettings* s = Settings();
    MenuItem(QStringLiteral("ResetUniqueID"))->setVisible(s && s->DebugversionCMD);
    // The bound item's own JSON form decides (a group of series has none of its own).
    const QString json = !FJsonFileExt.isEmpty() ? FJsonFileExt
                         : BaseFormHooks().JsonFileExtOf ? BaseFormHooks().JsonFileExtOf(Data(), QString())
                                                         : QString();
    // The general extensions "JSON" and "KXJSON" do not count as a form of the item's own, so the
    // entry stays hidden for them.
    MenuItem(QStringLiteral("meSaveAsJson"))
        ->setVisible(!json.isEmpty() && json != QLatin1String("JSON") && json != QLatin1String("KXJSON"));
    MenuForm() = this;
}

// Builds submenus that mirror the tree above each item. Two items in group "Gas" below "Fuels"
// share the one path Fuels, Gas. An item without a node in this alternative goes straight into the
// root menu.
void TKVBaseForm::FillReferences(QAction* Root, const QList<TKVBaseData*>& Items)
{
    QMenu* rootMenu = Root->menu();
    const TFormDataRegister& reg = FormDataRegister();
    TKVMain* alt = Alternative();
    for (TKVBaseData* item : Items) {
        if (!item) continue;
        QStringList path;  // from the item's parent up to the top
        TKVSubData* n = alt ? alt->GetSubData(item) : nullptr;
        // The topmost node takes its caption from the register, by form class; the nodes below it
        // use their own names.
        for (TKVSubData* p = n ? n->GetOwner() : nullptr; p; p = p->GetOwner())
            path << (p->GetOwner() ? p->GetName() : reg.GetRootNodeTextByFormClassName(p->FormClassName));
        QMenu* menu = rootMenu;
        // The path was collected from the bottom up and is walked backwards, from the top of the
        // tree to the item's parent.
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            QMenu* next = nullptr;
            // A submenu with the same caption is used again; otherwise items with a common parent
            // would each get a branch of their own.
            for (QAction* a : menu->actions())
                if (a->menu() && a->text() == *it) next = a->menu();
            if (!next) {
                next = menu->addMenu(*it);
            }
            menu = next;
        }
        QAction* entry = menu->addAction(item->GetDataName());
        const uint32_t id = item->UniqueID();
        entry->setData(id);
        // The entry keeps the ID and not the pointer, because the item may be gone by the time of
        // the click. OpenReferencedItem looks it up anew.
        connect(entry, &QAction::triggered, this, [this, id] { OpenReferencedItem(id); });
    }
    // Null items are skipped above, so a list that is not empty can still yield no entries; the
    // menu is tested as well.
    Root->setVisible(!Items.isEmpty() && !rootMenu->actions().isEmpty());
}

// Searches the categories in the order of the list and opens the first match. When nothing is
// found, nothing happens.
void TKVBaseForm::OpenReferencedItem(uint32_t UniqueID)
{
    TKVMain* alt = Alternative();
    if (!alt) return;
    std::vector<int32_t> ids = {500, 650, 690, 375, 700, 200, 600, 400, 800, 750};
    if (IncludeTransmissionConstraints()) ids.push_back(350);
    for (int32_t id : ids) {
        TKVBaseData* category = alt->GetDataLevel0(id);
        if (!category) continue;
        TKVBaseData* found = alt->GetDataByID(category, UniqueID);
        if (!found) continue;
        TKVSubData* node = alt->GetSubData(found);
        // The item exists but has no node to open, so the search ends here and does not go on to
        // the other categories.
        if (!node) return;
        // The open edit forms are stopped first; then the tree moves to the node, and only then
        // does the dialog open on it.
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
        if (DataTreeObservers().StartEdit) DataTreeObservers().StartEdit(node);
        alt->StartEditInDlg(node);
        return;
    }
}

// Copies the entries with their state, submenus by recursion. The state is that of this moment, so
// a copy has to be made anew after each change to the source.
void TKVBaseForm::CopyMenu(QMenu* From, QMenu* To)
{
    for (QAction* a : From->actions()) {
        if (a->isSeparator()) {
            To->addSeparator()->setVisible(a->isVisible());
            continue;
        }
        if (a->menu()) {
            QMenu* sub = To->addMenu(a->text());
            // Visibility and enabling of a submenu belong to its menu action, not to the menu
            // itself.
            sub->menuAction()->setVisible(a->isVisible());
            sub->menuAction()->setEnabled(a->isEnabled());
            CopyMenu(a->menu(), sub);
            continue;
        }
        QAction* b = To->addAction(a->text());
        b->setObjectName(a->objectName());
        b->setEnabled(a->isEnabled());
        b->setVisible(a->isVisible());
        b->setData(a->data());
        // The copy has no handler of its own but triggers the original, so what an entry does is
        // defined in one place.
        connect(b, &QAction::triggered, a, &QAction::trigger);
    }
}

// Rebuilds the menu to be shown. With a position it is popped up there without waiting for a
// choice; with null it is only filled.
void TKVBaseForm::PopupMenuPopup(const QPoint* Pos)
{
    FNewPopupMenu->clear();
    TKVSubData* node = FKVSubData;
    // For a group node the references are not looked up, and both reference entries are copied as
    // they stand.
    if (!node || node->DataClassName() != QLatin1String("TKVDataGroup")) {
        QAction* uses = MenuItem(QStringLiteral("Uses1"));
        QAction* usedBy = MenuItem(QStringLiteral("Usedby1"));
        // Emptied first, since FillReferences only adds; otherwise the entries would pile up with
        // each opening.
        uses->menu()->clear();
        usedBy->menu()->clear();
        TKVMain* alt = Alternative();
        TKVBaseData* item = Data();
        // The registry is set up before it is asked, so the two queries below work on prepared
        // references.
        if (alt) alt->SetupDataReferenceRegistry();
        if (alt && item) {
            FillReferences(uses, alt->DataReferenceRegistry().GetReferences(item));
            FillReferences(usedBy, alt->DataReferenceRegistry().GetReferencesToData(item));
        } else {
            uses->setVisible(false);
            usedBy->setVisible(false);
        }
    }
    // Last, because the copy takes over the visibility and the submenus just set.
    CopyMenu(FPopupMenu, FNewPopupMenu);
    if (Pos) FNewPopupMenu->popup(*Pos);
}

// --- menu actions ---------------------------------------------------------------------------

void TKVBaseForm::AddItemClick() { AddData(); }

// Deletes without a question; AskAndDeleteItem is the way that asks first.
void TKVBaseForm::DeleteItemClick()
{
    if (TKVMain* alt = Alternative(); alt && FKVSubData) alt->DelData(FKVSubData, false);
}

void TKVBaseForm::AskAndDeleteItem()
{
    if (!FKVSubData) return;
    // A form that asks in its own way skips the general question, so the user is not asked twice.
    if (!DeleteAsksItself()) {
        if (GetQelDialogs()->MessageDlg(DeleteQuestion(Alternative(), *FKVSubData), mtConfirmation, {mbYes, mbNo}, 0) !=
            mrYes)
            return;
    }
    DeleteItemClick();
}

void TKVBaseForm::CopyData()
{
    if (TKVMain* alt = Alternative(); alt && FKVSubData) alt->CopyData(FKVSubData, true, nullptr, QString(), false);
}

// Makes a new item below the form's node and opens its dialog. Returns null when there is no node
// or the user cancels, otherwise what NewData made.
TKVBaseData* TKVBaseForm::AddData()
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return nullptr;
    TKVBaseData* made = alt->NewData(FKVSubData, DefSubType, FNewLevel, DefNew, DefName, DefDataClassName,
                                     DefFormClassName, [](TKVBaseData*, TKVSubData*, void*) {});
    TKVSubData* n = made ? alt->GetSubData(made) : nullptr;
    // Without a node there is no dialog to open and nothing to take back from the tree.
    if (!n) return made;
    // Cancel on the new item's dialog takes the item away again (in every alternative).
    // Without a data-entry window for it no dialog was shown, and the item stays.
    const bool asked = n->HasEditableData() && KVMainHooks().RunDataDialog && !DialogFormClassOfNode(n).isEmpty();
    // A false result alone does not mean Cancel, because it also comes when no dialog could be
    // shown; "asked" tells the two apart.
    if (alt->StartEditInDlg(n) || !asked) return made;
    alt->DelData(n, false);
    return nullptr;
}

// For the name "Fuel" and the extension "abc" this is "Fuel|*.abc|", which QtFilter turns into
// "Fuel (*.abc)".
QString TKVBaseForm::CategoryFilter() const { return DefName + QStringLiteral("|*.") + FileExt + QStringLiteral("|"); }

void TKVBaseForm::LoadItemClick()
{
    Load(CategoryFilter(), FileExt, QStringLiteral("Save") + FileExt, FNewLevel, true, DefDataClassName,
         DefFormClassName, nullptr);
}

void TKVBaseForm::SaveItemClick() { Save(CategoryFilter(), FileExt, QStringLiteral("Save") + FileExt); }

// The folder is remembered by extension, so forms with the same extension share it. The data
// folder from the settings is the default, or an empty text without settings.
QString TKVBaseForm::InitialFolder(const QString& Ext) const
{
    const TSettings* s = Settings();
    return QELVerReg()->AXReadString(QStringLiteral("MainForm"), QStringLiteral("OpenSaveDialog.InitialDir.") + Ext,
                                     s ? s->DefDataDir(Ext) : QString(), false);
}

void TKVBaseForm::RememberFolder(const QString& Ext, const QString& File)
{
    QELVerReg()->AXWriteString(QStringLiteral("MainForm"), QStringLiteral("OpenSaveDialog.InitialDir.") + Ext,
                               QFileInfo(File).absolutePath());
}

namespace {

// "Name|*.ext|" as a Qt filter: "Name (*.ext)".
QString QtFilter(const QString& Filter)
{
    // Empty parts are dropped, which removes the one after the closing bar.
    const QStringList parts = Filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) out << QStringLiteral("%1 (%2)").arg(parts[i], parts[i + 1]);
    // A filter without a name, such as "|*.abc" from LoadJsonData, leaves one part, and that is
    // used as it is.
    if (parts.size() == 1) out << parts[0];
    return out.join(QStringLiteral(";;"));
}

}  // namespace

// A hook replaces the whole dialog. In the built-in dialog, Cancel returns false and leaves File
// unchanged.
bool AskOpenFileName(const QString& Filter, const QString& Ext, const QString& Dir, QString& File)
{
    if (BaseFormHooks().OpenFileName) return BaseFormHooks().OpenFileName(Filter, Ext, Dir, File);
    QFileDialog d(nullptr, QString(), Dir, QtFilter(Filter));
    d.setFileMode(QFileDialog::ExistingFile);
    d.setDefaultSuffix(Ext);
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    File = d.selectedFiles().first();
    return true;
}

// File goes both ways: on entry it is the suggested name, on success the chosen path.
bool AskSaveFileName(const QString& Filter, const QString& Ext, const QString& Dir, QString& File)
{
    if (BaseFormHooks().SaveFileName) return BaseFormHooks().SaveFileName(Filter, Ext, Dir, File);
    QFileDialog d(nullptr, QString(), Dir + QLatin1Char('/') + File, QtFilter(Filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    // Added by the dialog when the user types a name without an extension.
    d.setDefaultSuffix(Ext);
    d.setOption(QFileDialog::DontUseNativeDialog);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return false;
    File = d.selectedFiles().first();
    return true;
}

TKVSubData* TKVBaseForm::Load(const QString& SpecFilter, const QString& Ext, const QString& /*IniName*/,
                              bool NewLevel, bool NewData, const QString& DataClassName,
                              const QString& FormClassName, TKVSubData* aSubData)
{
    TFormFlagScope loading(MainWindowState().LoadDataObjectInProgress);
    TKVMainList& list = KVMainList();
    // The first alternative's value stands for all of them and is given back to all of them at the
    // end.
    const bool saved = list.Count() > 0 && list.Items(0)->FTempStopGetStatus;
    for (int32_t i = 0; i < list.Count(); ++i) list.Items(i)->FTempStopGetStatus = true;
    // Restores in the destructor, so the early returns after a cancelled dialog or a refused file,
    // and exceptions too, also put the value back.
    struct TRestore {
        TKVMainList& L;
        bool V;
        ~TRestore()
        {
            for (int32_t i = 0; i < L.Count(); ++i) L.Items(i)->FTempStopGetStatus = V;
        }
    } restore{list, saved};
    const QString dir = InitialFolder(Ext);
    list.StopEditFormsAll();
    QString file;
    if (!AskOpenFileName(SpecFilter, Ext, dir, file)) return nullptr;
    if (!AcceptLoadFile(file)) return nullptr;
    // The form's edits are written only once a file is accepted, and before loading, so they
    // cannot overwrite the loaded data later.
    SetData();
    TKVMain* alt = Alternative();
    // A node given by the caller takes precedence over the form's own.
    TKVSubData* node = alt ? alt->LoadData(aSubData ? aSubData : FKVSubData, file, NewLevel, NewData, DataClassName,
                                           FormClassName, false)
                           : nullptr;
    // SetData has closed the edit, so the form is read again to show the loaded data and to become
    // writable.
    if (node) GetData();
    RememberFolder(Ext, file);
    if (alt) alt->CalcGetStatus();
    return node;
}

void TKVBaseForm::Save(const QString& SpecFilter, const QString& Ext, const QString& /*IniName*/)
{
    TKVMain* alt = Alternative();
    if (!alt || !FKVSubData) return;
    QString file = alt->GetDataNameData(Data());
    if (!AskSaveFileName(SpecFilter, Ext, InitialFolder(Ext), file)) return;
    const TSettings* s = Settings();
    // The version is set on the node only while it is saved. Both the normal way and the exception
    // clear it again.
    FKVSubData->SaveVersionData = s ? s->ProductVersion() : QString();
    try {
        alt->SaveData(FKVSubData, file);
    } catch (...) {
        FKVSubData->SaveVersionData.clear();
        throw;
    }
    FKVSubData->SaveVersionData.clear();
    // Reached only after a successful save; a failed one leaves the remembered folder as it was.
    RememberFolder(Ext, file);
}

void TKVBaseForm::ShowTimeSeriesOverviewClick()
{
    if (BaseFormHooks().ShowTimeSeriesOverview) BaseFormHooks().ShowTimeSeriesOverview();
}

// Overwrites the item with its counterpart from the reference. Up to the confirmation nothing in
// the item is changed, so a missing counterpart or a No leaves it as it was.
void TKVBaseForm::Synchronizetoreference1Click()
{
    KVMainList().StopEditFormsAll();
    TKVBaseData* item = Data();
    if (!item || KVMainList().Count() == 0) return;
    // The first alternative in the list serves as the reference.
    TKVMain* ref = KVMainList().Items(0);
    TKVSubData* refNode = ref->GetSubDataByIdAndBaseData(item);
    if (!refNode) {
        ReportEventMessage(QStringLiteral("\"%1\" is not found in the reference").arg(item->GetDataName()),
                           etInfo);
        return;
    }
    TFormFlagScope syncing(MainWindowState().SyncronizeInProgess);
    TMemoryStream stream;
    // The reference node goes through a stream into a temporary node, so the item is assigned from
    // a separate copy and not from the reference's own objects.
    WriteObjectToStream(stream, *refNode);
    const QString question =
        Format(QStringLiteral("All changes done to %s in this alternative will be lost when synchronizing to "
                              "reference. Are you sure?"),
               {item->GetDataName()});
    if (GetQelDialogs()->MessageDlg(question, mtConfirmation, {mbYes, mbNo}, 0) != mrYes) return;
    // Writing has left the position at the end; reading has to start at the beginning.
    stream.SetPosition(0);
    TKVSubData temp;
    ReadObjectFromStream(stream, temp, true);
    TKVBaseData* source = temp.BaseData();
    if (!source) return;
    if (BaseFormHooks().SetTempComponentColor) BaseFormHooks().SetTempComponentColor(source->Color());
    // The assignment stands between PreSetData and PostSetData; keep further changes to the item's
    // contents inside this pair.
    item->PreSetData();
    item->Assign(*source);
    item->SetDescription(source->Description());
    // The item matches the reference again, so the menu will next offer desynchronizing instead of
    // synchronizing.
    item->SetModifiedInAlternative(false);
    item->PostSetData();
    item->SetCalcChanged(true);
    if (TKVMain* alt = CurrentKVMain()) alt->RootDataRegister().UpdateInternalData(0, 0);
    if (FKVSubData && KVMainHooks().ValidateNodeGraphicalComponents) KVMainHooks().ValidateNodeGraphicalComponents(FKVSubData);
    // The window shows the item as it is now, or its next write would undo the synchronisation.
    if (Editing) {
        // The flag is off just for this read and then gets its earlier value back.
        const bool during = FDuringShow;
        FDuringShow = false;
        GetData();
        FDuringShow = during;
    }
}

// --- formula fields ----------------------------------------------------------------------------

void TKVBaseForm::AddFunctionEdits(const std::vector<TFunctionEdit>& Edits)
{
    for (const TFunctionEdit& f : Edits) {
        if (!f.Edit) continue;
        // Marks the field as a formula field for code that looks at the widget's tag property.
        f.Edit->setProperty("tag", FormulaFieldTag);
        f.Edit->installEventFilter(this);
        // Appended, so an index already recorded in FLastFunctionEdit still points to the same
        // field.
        FFunctionEdits.push_back(f);
        QLineEdit* edit = f.Edit;
        const int index = int(FFunctionEdits.size()) - 1;
        (void)edit;
        (void)index;
    }
}

// Makes the sender the current field and opens the list. A sender that is not a formula field
// leaves the last one in charge.
void TKVBaseForm::ShowFunctionListTrigger(QObject* Sender)
{
    for (size_t i = 0; i < FFunctionEdits.size(); ++i)
        if (FFunctionEdits[i].Edit == Sender) FLastFunctionEdit = int(i);
    ShowFunctionList();
}

// Unlike ShowFunctionListTrigger, it does nothing for a sender that is not a formula field.
void TKVBaseForm::CheckFormularTrigger(QObject* Sender)
{
    for (size_t i = 0; i < FFunctionEdits.size(); ++i)
        if (FFunctionEdits[i].Edit == Sender) {
            FLastFunctionEdit = int(i);
            CheckFormula();
        }
}

void TKVBaseForm::ShowAsGraphics()
{
    ShowItemTimeSeriesGraph(Data(), ctLines);
}

void TKVBaseForm::ShowAsDurationCurve()
{
    ShowItemTimeSeriesGraph(Data(), ctDurationCurve);
}

void TKVBaseForm::ShowFunctionList()
{
    // A negative index means that no formula field has been used yet, so there is none to show the
    // list for.
    if (FLastFunctionEdit < 0 || !BaseFormHooks().ShowFunctionList) return;
    const TFunctionEdit& f = FFunctionEdits[size_t(FLastFunctionEdit)];
    BaseFormHooks().ShowFunctionList(f.Edit, f.FunctionEditType, Data());
}

void TKVBaseForm::CheckFormula()
{
    if (FLastFunctionEdit < 0 || !BaseFormHooks().TestFormula) return;
    const TFunctionEdit& f = FFunctionEdits[size_t(FLastFunctionEdit)];
    BaseFormHooks().TestFormula(f.Edit->text(), f.FunctionEditType, Data());
}

// --- the factory -------------------------------------------------------------------------------

void RegisterDataFormClass(const QString& FormClassName, TDataFormFactory Factory)
{
    // A second registration under the same name replaces the first.
    Factories()[FormClassName] = std::move(Factory);
}

// An unknown class name gives null, not an error; HasDataFormClass answers the same question
// without creating a form.
TKVBaseForm* CreateDataForm(const QString& FormClassName)
{
    const auto it = Factories().find(FormClassName);
    return it == Factories().end() ? nullptr : it->second();
}

bool HasDataFormClass(const QString& FormClassName) { return Factories().count(FormClassName) > 0; }

void ClearDataFormClasses() { Factories().clear(); }

void TKVBaseForm::SaveAsJsonClick()
{
    TKVBaseData* item = FKVSubData ? FKVSubData->BaseData() : nullptr;
    QString json, ext, file;
    try {
        // The hook returns the extension and fills the text. An empty extension means that this
        // kind of item has no JSON form.
        if (item && BaseFormHooks().SaveDataAsJsonText) ext = BaseFormHooks().SaveDataAsJsonText(item, json);
    } catch (const std::exception& e) {
        // An unfinished text is never saved.
        GetQelDialogs()->ShowMessage(QString::fromUtf8(e.what()), QString(), false);
        return;
    }
    if (ext.isEmpty()) {
        GetQelDialogs()->ShowMessage(QStringLiteral("Saving as JSON has not yet been implemented for this data type."),
                                     QString(), false);
        return;
    }
    file = FKVSubData ? FKVSubData->GetName() : QString();
    if (!AskSaveFileName(QStringLiteral("%1 JSON (*.%2)|*.%2").arg(DefName, ext), ext, InitialFolder(ext), file)) return;
    // Remembered before the file is written, so the choice of folder also survives a failed write.
    RememberFolder(ext, file);
    // UTF-8 with a byte-order mark, as every reader of these files expects.
    try {
        WriteWholeFile(file, QByteArray("\xEF\xBB\xBF") + json.toUtf8());
    } catch (const EWholeFileError& e) {
        // A failed write goes to the message log and does not leave this method as an exception.
        ReportEventMessage(e.Message(), etError);
    }
}

}  // namespace kx

namespace kx {

QString TKVBaseForm::JsonFileExt() const
{
    if (!FJsonFileExt.isEmpty()) return FJsonFileExt;
    if (!BaseFormHooks().JsonFileExtOf) return QString();
    // On a category or group node the form's own data kind counts.
    const TKVBaseData* item = Data();
    // An item of another class, such as a group, is not passed on; the hook then gets just the
    // class name DefDataClassName to go by.
    if (item && item->ClassName() != DefDataClassName) item = nullptr;
    return BaseFormHooks().JsonFileExtOf(item, DefDataClassName);
}

// Loads an item from a JSON file and returns its node, or null on cancel or failure. Unlike Load,
// it does not read the form again; that is left to the caller.
TKVSubData* TKVBaseForm::LoadJsonData()
{
    TFormFlagScope loading(MainWindowState().LoadDataObjectInProgress);
    const QString ext = JsonFileExt();
    TKVMain* alt = Alternative();
    if (ext.isEmpty() || !alt || !BaseFormHooks().LoadDataFromJsonFile) return nullptr;
    KVMainList().StopEditFormsAll();
    QString file;
    if (!AskOpenFileName(QStringLiteral("|*.") + ext, ext, InitialFolder(ext), file)) return nullptr;
    RememberFolder(ext, file);
    TPersistent* made = nullptr;
    try {
        // The JSON form creates the item in the current alternative's tree (and, from the
        // reference, in the others).
        TCurrentKVMainGuard guard;
        SetCurrentKVMain(alt);
        made = BaseFormHooks().LoadDataFromJsonFile(file);
    } catch (const std::exception& e) {
        // A damaged file changes nothing in the project.
        GetQelDialogs()->ShowMessage(QString::fromUtf8(e.what()), QString(), false);
        return nullptr;
    }
    // The cast also accepts null, so a load that made nothing ends in the same message as one that
    // made an unsuitable object.
    auto* item = dynamic_cast<TKVBaseData*>(made);
    TKVSubData* node = item ? alt->GetSubData(item) : nullptr;
    if (!node) {
        // Only forms whose items enter the tree offer this load; anything else is dropped.
        delete made;
        GetQelDialogs()->ShowMessage(QStringLiteral("\"%1\" holds no item that can be loaded here.").arg(file),
                                     QString(), false);
        return nullptr;
    }
    alt->CalcGetStatus();
    return node;
}

}  // namespace kx
