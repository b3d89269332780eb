#include "app/ui/ReportsRibbon.h"

#include "app/ui/DataMainWindow.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "document/KVBaseReportForm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVMainDataForms.h"
#include "document/NeighbourServices.h"
#include "platform/rtl/DateUtils.h"
#include "timeseries/ExtCondCalc.h"

#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtCore/QRegularExpression>
#include <QtGui/QCursor>
#include <QtCore/QEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// Whether the report of the row shows as a full-screen graphic: the alternative's window
// when it has one, else a window made only to ask (the alternative gets none by binding).
bool RowIsFullscreenReport(int32_t ReportIndex, const TRepFormDataRegisterData& Row)
{
    TKVMain* alt = CurrentKVMain();
    if (alt && ReportIndex < alt->ReportFormSlots())
        if (TKVBaseReportForm* form = alt->GetReportForm(ReportIndex, false)) return form->IsFullscreenReport();
    std::unique_ptr<TKVBaseReportForm> probe = CreateReportFormByClassName(Row.FormClassName);
    return probe && probe->IsFullscreenReport();
}

void SetPopupMode(QAction* Button, QToolButton::ToolButtonPopupMode Mode)
{
    for (QObject* o : Button->associatedObjects())
        if (auto* b = qobject_cast<QToolButton*>(o)) b->setPopupMode(Mode);
}

}  // namespace

int32_t ReportRowIndexOfID(int32_t ReportID)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    for (int32_t i = 0; i < reg.Count(); ++i)
        if (reg.Entry(i).RootBaseID == ReportID) return i;
    return -1;
}

QStringList CalculationYearCaptions(double Start, double End)
{
    QStringList years;
    // Each year counted from the start itself, so that a start on 29 February does not drift.
    for (int k = 0; k < 1000; ++k) {
        const TDateTime d = IncMonth(Start, 12 * k);
        if (!(d < End)) break;
        uint16_t y = 0, m = 0, day = 0;
        DecodeDate(d, y, m, day);
        if (m == 1 && day == 1) years << QString::number(y);
        else years << QStringLiteral("%1/%2").arg(y).arg(YearOf(IncMonth(d, 12)));
    }
    return years;
}

namespace {

// Why a report that the project does not allow is off, where the report depends on a
// setting of the project.
QString ReportOffReason(int32_t RootBaseID)
{
    switch (RootBaseID) {
    case 175:
        return QStringLiteral("Off for this project: the charts show the pressure, velocity, flow and pump work of "
                              "hydraulic transmission pipes, which are calculated when \"Including pressure and "
                              "velocity hydraulic constraints in transmission pipes\" is ticked in the project "
                              "identification's advanced settings. The energy a heat line transmits is in the "
                              "annual report.");
    default:
        return {};
    }
}

}  // namespace

// --- one report button --------------------------------------------------------------------

TRibbonReportButton::TRibbonReportButton(QAction* Button, QWidget* MenuParent, QActionGroup* ToggleGroup)
    : FButton(Button), FMenuParent(MenuParent), FToggleGroup(ToggleGroup)
{
    // One handler for the button, whatever report it is bound to later.
    QObject::connect(FButton, &QAction::triggered, FMenuParent, [this] { ButtonClick(FButton); });
}

// The drop-downs belong to the menu parent, which may already have freed the bar button.
TRibbonReportButton::~TRibbonReportButton() = default;

QMenu* TRibbonReportButton::DropDown() const { return FButton->menu<QMenu*>(); }

bool TRibbonReportButton::HasChildren() const { return DropDown() != nullptr; }

void TRibbonReportButton::UncheckChildren()
{
    if (QMenu* m = DropDown())
        for (QAction* a : m->actions())
            if (a->isCheckable() && a->isChecked()) a->setChecked(false);
}

void TRibbonReportButton::Create(int32_t ReportIndex, bool OverrideCaption)
{
    const TRepFormDataRegister& reg = RepFormDataRegister();
    FReportIndex = ReportIndex >= 0 && ReportIndex < reg.Count() ? ReportIndex : -1;
    FRow = FReportIndex >= 0 ? reg.Entry(FReportIndex) : TRepFormDataRegisterData{};
    if (OverrideCaption && FReportIndex >= 0) FButton->setText(FRow.RootNodeText);
    if (FReportIndex >= 0) FButton->setData(FRow.RootBaseID);
    // A full-screen report stays pressed while it shows; a second click releases it.
    const bool toggle = FReportIndex >= 0 && RowIsFullscreenReport(FReportIndex, FRow);
    if (!toggle && FButton->isChecked()) FButton->setChecked(false);
    FButton->setCheckable(toggle);
    FButton->setActionGroup(toggle ? FToggleGroup : nullptr);
    if (HasChildren()) FreeItems();
    CreateItems(FRow);
}

void TRibbonReportButton::CreateItems(const TRepFormDataRegisterData& Row)
{
    TExtCondCalc* ext = GetExtCondCalc();
    const TDateTime start = ext ? ext->CalcStartTime() : 0, end = ext ? ext->CalcEndTime() : 0;
    const bool multiYear = ext && IncMonth(start, 12) < end;
    FButton->setEnabled(true);
    FButton->setVisible(true);
    // A report off for this project says why in its tip; its own tip comes back once it
    // is on again.
    const QVariant ownTip = FButton->property("kxOwnToolTip");
    if (ownTip.isValid()) {
        FButton->setToolTip(ownTip.toString());
        FButton->setProperty("kxOwnToolTip", QVariant());
    }
    // Hidden reports, reports not available now, and reports whose window is not part of
    // the program cannot open: their button is disabled, without a drop-down.
    if (Row.RootBaseID > kHiddenReportBaseID || (Row.IsVisibleCb && !Row.IsVisibleCb()) ||
        !ReportFormClassRegistered(Row.FormClassName)) {
        FButton->setEnabled(false);
        if (const QString why = ReportOffReason(Row.RootBaseID); !why.isEmpty() && Row.IsVisibleCb && !Row.IsVisibleCb()) {
            const QString own = FButton->toolTip();
            FButton->setProperty("kxOwnToolTip", own);
            FButton->setToolTip((own.isEmpty() ? QString() : own + QStringLiteral("<hr>")) +
                                QStringLiteral("<i>%1</i>").arg(why.toHtmlEscaped()));
        }
        return;
    }
    auto children = [&Row] {
        QStringList list;
        if (Row.ChildRepCb) Row.ChildRepCb(list);
        return list;
    };
    if (Row.ExpandType == etGetList) {
        const QStringList list = children();
        FreeItems();
        for (const QString& name : list) AddDropDownItem(CreateChildButton(name, Row.RootBaseID, nullptr));
        return;
    }
    if (Row.ExpandType == etCompList) {
        AddDropDownItem(CreateChildButton(Row.RootNodeText, Row.RootBaseID, nullptr));
        FButton->setData(0);
        for (const QString& name : children()) {
            int32_t tag = -1;
            const TRepFormDataRegister& reg = RepFormDataRegister();
            for (int32_t i = 0; i < reg.Count(); ++i)
                if (reg.Entry(i).RootNodeText == name) {
                    tag = reg.Entry(i).RootBaseID;
                    break;
                }
            AddDropDownItem(CreateChildButton(name, tag, nullptr));
        }
        return;
    }
    if (Row.PrePeriodText.isEmpty() && (Row.ExpandType == etNone || !multiYear)) {
        FButton->setData(Row.RootBaseID);
        return;
    }
    FreeItems();
    if (!Row.PrePeriodText.isEmpty()) AddDropDownItem(CreateChildButton(Row.PrePeriodText, Row.RootBaseID, nullptr));
    const QStringList years = ext ? CalculationYearCaptions(start, end) : QStringList();
    for (const QString& year : years) AddDropDownItem(CreateChildButton(year, Row.RootBaseID, nullptr));
}

QMenu* TRibbonReportButton::EnsureDropDown()
{
    QMenu* m = DropDown();
    if (!m) {
        m = new QMenu(FMenuParent);
        m->setObjectName(FButton->objectName() + QStringLiteral("Menu"));
        FButton->setMenu(m);
        // A click on the button itself opens the drop-down.
        SetPopupMode(FButton, QToolButton::InstantPopup);
    }
    return m;
}

void TRibbonReportButton::AddDropDownItem(QAction* Item)
{
    QMenu* m = EnsureDropDown();
    // The entries go with their drop-down.
    if (!Item->parent() || Item->parent() == FMenuParent) Item->setParent(m);
    m->addAction(Item);
}

void TRibbonReportButton::AddSeparator(const QString& Text) { EnsureDropDown()->addSection(Text); }

QAction* TRibbonReportButton::CreateChildButton(const QString& Caption, int32_t Tag, QObject* Parent)
{
    auto* a = new QAction(Caption, Parent ? Parent : FMenuParent);
    a->setData(Tag);
    if (FButton->isCheckable()) {
        a->setCheckable(true);
        a->setActionGroup(FToggleGroup);
    }
    if (Caption.contains(QRegularExpression(QStringLiteral("[^ /]"))))
        a->setObjectName(FButton->objectName() + QLatin1Char('_') + QString::number(Tag));
    QObject::connect(a, &QAction::triggered, a, [this, a] { ButtonClick(a); });
    return a;
}

void TRibbonReportButton::FreeItems()
{
    QMenu* m = DropDown();
    if (!m) return;
    FButton->setMenu(static_cast<QMenu*>(nullptr));
    SetPopupMode(FButton, QToolButton::DelayedPopup);
    // The update that rebuilds the entries may run from a click on one of them.
    for (QAction* a : m->actions()) a->setActionGroup(nullptr);
    m->hide();
    m->deleteLater();
}

void TRibbonReportButton::ButtonClick(QAction* Sender)
{
    if (!Sender) return;
    // A pressed full-screen report released by its second click clears the graphic.
    if (Sender->isCheckable() && !Sender->isChecked()) {
        if (ClearGraphicalRequest) ClearGraphicalRequest(Sender);
        return;
    }
    if (Sender != FButton) {
        // A sub-entry: an entry of this report opens it for the entry's position (the
        // report tree's child order); any other opens its own report's first year.
        const int32_t tag = Sender->data().toInt();
        if (tag == FButton->data().toInt()) {
            const qsizetype pos = DropDown() ? DropDown()->actions().indexOf(Sender) : -1;
            if (pos >= 0 && OnClick) OnClick(tag, int32_t(pos));
        } else if (OnClick) {
            OnClick(tag, 0);
        }
        return;
    }
    if (QMenu* m = DropDown()) {
        m->popup(QCursor::pos());
        return;
    }
    if (OnClick) OnClick(FButton->data().toInt(), 0);
}

// --- the project reports' button ----------------------------------------------------------

void TRibbonProjectReportButton::CreateItems(const TRepFormDataRegisterData& Row)
{
    FButton->setEnabled(true);
    FButton->setVisible(true);
    if (!ReportFormClassRegistered(Row.FormClassName)) {
        FButton->setEnabled(false);
        return;
    }
    if (Row.ExpandType != etGetList) return;
    FreeItems();
    QMenu* menu = EnsureDropDown();
    QStringList names;
    if (Row.ChildRepCb) Row.ChildRepCb(names);
    using THandler = void (TRibbonProjectReportButton::*)(int32_t);
    const std::pair<const char*, THandler> entries[] = {{"Open", &TRibbonProjectReportButton::OpenClick},
                                                        {"Edit", &TRibbonProjectReportButton::EditClick},
                                                        {"Copy", &TRibbonProjectReportButton::CopyClick},
                                                        {"Delete", &TRibbonProjectReportButton::DeleteClick},
                                                        {"Save", &TRibbonProjectReportButton::SaveClick}};
    for (int32_t i = 0; i < int32_t(names.size()); ++i) {
        // Opens the project report at its own position (two may share a name).
        QAction* child = CreateChildButton(names[i], Row.RootBaseID, nullptr);
        auto* own = new QMenu(names[i], menu);
        own->setObjectName(FButton->objectName() + QStringLiteral("_Report%1").arg(i));
        for (const auto& [caption, handler] : entries) {
            QAction* a = own->addAction(QString::fromLatin1(caption));
            a->setData(i);
            QObject::connect(a, &QAction::triggered, a, [this, handler = handler, i] { (this->*handler)(i); });
        }
        child->setMenu(own);
        AddDropDownItem(child);
    }
    AddSeparator(QStringLiteral("Options"));
    auto entry = [&](const QString& Caption, const char* Name, void (TRibbonProjectReportButton::*Click)()) {
        auto* a = new QAction(Caption, menu);
        a->setData(0);
        a->setObjectName(FButton->objectName() + QLatin1String(Name));
        QObject::connect(a, &QAction::triggered, a, [this, Click] { (this->*Click)(); });
        AddDropDownItem(a);
    };
    entry(QStringLiteral("Add new project report"), "_Add", &TRibbonProjectReportButton::AddClick);
    entry(QStringLiteral("Load new project report"), "_Load", &TRibbonProjectReportButton::LoadClick);
}

TKVSubData* TRibbonProjectReportButton::ProjectReportGroupNode()
{
    TKVMain* alt = CurrentKVMain();
    TKVSubData* pid = alt ? alt->SubDataById(100) : nullptr;
    if (!pid) return nullptr;
    TKVSubData* group = nullptr;
    for (int32_t i = 0; i < pid->SubData().Count(); ++i)
        if (pid->SubData().GetItems(i).FormClassName == QLatin1String("TProjectReportBaseForm"))
            group = &pid->SubData().GetItems(i);
    return group;
}

TKVSubData* TRibbonProjectReportButton::GetProjectReportSubData(int32_t Position)
{
    TKVSubData* group = ProjectReportGroupNode();
    if (!group || Position < 0 || Position >= group->SubData().Count()) return nullptr;
    return &group->SubData().GetItems(Position);
}

void TRibbonProjectReportButton::UpdateReportTree()
{
    TKVMain* alt = CurrentKVMain();
    TExtCondCalc* ext = GetExtCondCalc();
    if (alt && ext) alt->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
}

void TRibbonProjectReportButton::OpenClick(int32_t i)
{
    if (OnClick) OnClick(FButton->data().toInt(), i);
}

void TRibbonProjectReportButton::EditClick(int32_t i)
{
    TKVMain* alt = CurrentKVMain();
    if (TKVSubData* node = GetProjectReportSubData(i); node && alt) {
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
        StartEdit(node);
        alt->StartEditInDlg(node);
    }
    UpdateReportTree();
}

namespace {
// A project-report form of the current alternative pointed at Node.
TKVBaseForm* FormAt(const char* FormClass, TKVSubData* Node)
{
    TKVMain* alt = CurrentKVMain();
    if (!alt || !Node) return nullptr;
    TKVBaseForm* f = GetOrCreateDataForm(*alt, QLatin1String(FormClass));
    if (f) f->SetKVSubData(Node);
    return f;
}
}  // namespace

void TRibbonProjectReportButton::CopyClick(int32_t i)
{
    if (TKVBaseForm* f = FormAt("TProjectReportForm", GetProjectReportSubData(i))) f->CopyData();
    UpdateReportTree();
}

void TRibbonProjectReportButton::DeleteClick(int32_t i)
{
    if (TKVBaseForm* f = FormAt("TProjectReportForm", GetProjectReportSubData(i))) f->AskAndDeleteItem();
    UpdateReportTree();
}

void TRibbonProjectReportButton::SaveClick(int32_t i)
{
    if (TKVBaseForm* f = FormAt("TProjectReportForm", GetProjectReportSubData(i))) f->SaveItemClick();
}

void TRibbonProjectReportButton::AddClick()
{
    // Only the new report's own edit dialog shows.
    if (TKVBaseForm* f = FormAt("TProjectReportBaseForm", ProjectReportGroupNode())) f->AddItemClick();
    UpdateReportTree();
}

void TRibbonProjectReportButton::LoadClick()
{
    if (TKVBaseForm* f = FormAt("TProjectReportBaseForm", ProjectReportGroupNode())) f->LoadItemClick();
    UpdateReportTree();
}

// --- the ribbon ---------------------------------------------------------------------------

TReportsRibbon::TReportsRibbon(TKXMainForm& Form, TKXRibbon& Ribbon)
    : QObject(&Ribbon), FForm(Form), FRibbon(Ribbon), FToggleGroup(new QActionGroup(this))
{
    FToggleGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
}

TReportsRibbon::~TReportsRibbon() = default;

TRibbonReportButton* TReportsRibbon::ReportButton(const QAction* Button) const
{
    for (const auto& b : FButtons)
        if (b->Button() == Button) return b.get();
    return nullptr;
}

bool TReportsRibbon::Bind(QAction* Button, int32_t ReportID, bool OverrideCaption, bool ProjectReports)
{
    if (!Button) return false;
    const int32_t index = ReportRowIndexOfID(ReportID);
    if (index < 0) {
        // Stays bound to its old report button until a later update finds the row again.
        Button->setEnabled(false);
        return false;
    }
    TRibbonReportButton* b = ReportButton(Button);
    if (b) {
        b->Create(index, false);
    } else {
        if (ProjectReports)
            FButtons.push_back(std::make_unique<TRibbonProjectReportButton>(Button, &FRibbon, FToggleGroup));
        else
            FButtons.push_back(std::make_unique<TRibbonReportButton>(Button, &FRibbon, FToggleGroup));
        b = FButtons.back().get();
        b->Create(index, OverrideCaption && !ProjectReports);
    }
    b->ProjectReports = ProjectReports;
    b->OnClick = [this](int32_t ID, int32_t YearIndex) { ReportButtonClick(ID, YearIndex); };
    b->ClearGraphicalRequest = [this](QAction* Sender) { RequestedClearGraphical(Sender); };
    return true;
}

bool TReportsRibbon::CreateReportButton(QAction* Button, int32_t ReportID, bool OverrideCaption)
{
    return Bind(Button, ReportID, OverrideCaption, false);
}

bool TReportsRibbon::CreateProjectReports(QAction* Button) { return Bind(Button, 20095, false, true); }

void TReportsRibbon::ReportButtonClick(int32_t ID, int32_t YearIndex)
{
    // A click handled by a wait the run did not announce would read the run's own
    // alternative as the windows' one: it waits for the run's end.
    if (RunningKVMain() && !ActingBesideCalculation()) return;
    TKVMain* alt = CurrentKVMain();
    if (alt && ReportsWaitForTheRun(*alt)) return;
    struct TRestore {
        TKVMain* Alt;
        bool Flag;
        ~TRestore()
        {
            if (Alt) Alt->FUpdateAutomatic = Flag;
        }
    } restore{alt, alt ? alt->FUpdateAutomatic : false};
    if (alt) {
        alt->HideReportForms(true);
        alt->FUpdateAutomatic = true;
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    }
    if (MainFormServices().OpenReport) MainFormServices().OpenReport(FForm, ID, YearIndex);
    WatchFullscreenReportWindows();
}

void TReportsRibbon::WatchFullscreenReportWindows()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    for (const auto& b : FButtons) {
        const int32_t row = b->ReportIndex();
        if (row < 0 || row >= alt->ReportFormSlots()) continue;
        TKVBaseReportForm* form = alt->GetReportForm(row, false);
        auto* window = form && form->IsFullscreenReport() ? dynamic_cast<QWidget*>(form) : nullptr;
        if (!window || !FWatched.insert({window, row}).second) continue;
        window->installEventFilter(this);
        // A window freed with its alternative's report windows closes too, unless the row
        // has another window of the current alternative that is shown.
        connect(window, &QObject::destroyed, this, [this, window, row] {
            FWatched.erase({window, row});
            TKVMain* now = CurrentKVMain();
            TKVBaseReportForm* other = now && row < now->ReportFormSlots() ? now->GetReportForm(row, false) : nullptr;
            if (auto* w = dynamic_cast<QWidget*>(other); w && w->isVisible()) return;
            for (const auto& b : FButtons)
                if (b->ReportIndex() == row && b->Button()->isCheckable()) {
                    b->Button()->setChecked(false);
                    b->UncheckChildren();
                }
        });
    }
}

bool TReportsRibbon::eventFilter(QObject* Watched, QEvent* Event)
{
    // A minimised window is still open: only the program's own showing and hiding count.
    if ((Event->type() == QEvent::Show || Event->type() == QEvent::Hide) && !Event->spontaneous())
        FollowWindow(Watched, Event->type() == QEvent::Show);
    return QObject::eventFilter(Watched, Event);
}

void TReportsRibbon::FollowWindow(const QObject* Window, bool Shown)
{
    // The buttons stand for the current alternative's windows; another's leaves them be.
    TKVMain* alt = CurrentKVMain();
    for (const auto& [window, row] : FWatched) {
        if (window != Window || !alt || row >= alt->ReportFormSlots()) continue;
        TKVBaseReportForm* form = alt->GetReportForm(row, false);
        if (!form || dynamic_cast<const QObject*>(form) != Window) continue;
        for (const auto& b : FButtons) {
            if (b->ReportIndex() != row || !b->Button()->isCheckable()) continue;
            if (!Shown) {
                b->Button()->setChecked(false);
                b->UncheckChildren();
                continue;
            }
            // Shown another way than by the button (the data tree): the button, or the
            // entry of the shown year, is pressed as a click would have pressed it.
            QAction* press = b->Button();
            if (QMenu* m = b->DropDown()) {
                press = m->actions().value(form->YearNdx());
                if (!press || press->data().toInt() != b->ReportID()) continue;
                for (QAction* a : m->actions())
                    if (a->isChecked()) press = nullptr;
            }
            if (press && press->isCheckable() && !press->isChecked()) press->setChecked(true);
        }
    }
}

void TReportsRibbon::RequestedClearGraphical(QAction*)
{
    // The full-screen report windows stand over the main window as windows of their own:
    // the diagram the main window shows again would stay behind them.
    if (TKVMain* alt = CurrentKVMain())
        for (int32_t i = 0; i < alt->ReportFormSlots(); ++i)
            if (TKVBaseReportForm* form = alt->GetReportForm(i, false); form && form->IsFullscreenReport())
                if (auto* window = dynamic_cast<QWidget*>(form); window && window->isVisible()) window->hide();
    if (IKVDataUIHandler* w = GetMainWindowIntf()) w->ShowGraphical(false);
    UncheckReportButtons();
}

void TReportsRibbon::UncheckReportButtons()
{
    for (const auto& b : FButtons) {
        if (b->Button()->isCheckable()) b->Button()->setChecked(false);
        b->UncheckChildren();
    }
}

void TReportsRibbon::CollapseDisabledSubGroups(const QString& TabCaption) { FRibbon.CollapseDisabledGroups(TabCaption); }

}  // namespace kx
