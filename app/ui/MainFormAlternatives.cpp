// The alternatives of the open project in the tabs of pcDataForms: creating (a copy of
// the reference, or a clone of the active one), renaming, deleting and saving one
// alternative alone, switching tabs (refused while an overview keeps its edits), the
// controls that need two or more alternatives, the error mark of a tab, the delete
// callbacks of every alternative, and the accessors of the current alternative's data
// main window.
#include "app/ui/KXMainFrm.h"

#include "app/ProgramCalculation.h"
#include "app/ui/DataMainWindow.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormInternal.h"
#include "app/ui/MainFormServices.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/Setting.h"
#include "document/ui/KVMainDataForms.h"
#include "foundation/KXAppContext.h"
#include "foundation/QELVerRegDm.h"
#include "foundation/ShowStatus.h"
#include "foundation/axsDialogs.h"
#include "platform/rtl/SysUtils.h"
#include "platform/stream/Streams.h"
#include "sites/DisabledDataManager.h"
#include "sites/StrategyData.h"
#include "timeseries/ExtCondCalc.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtGui/QMouseEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStyleOptionTab>
#include <QtWidgets/QStylePainter>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

#include <cmath>

namespace kx {

namespace {

// Names the status message of AddAlternative; queueing and freeing must use this same key, or the
// message queued there would not be the one taken away.
const char* const CreatingAlternativeKey = "CreatingAlternative";

// The tab bar of pcDataForms: a tab whose alternative has errors is drawn red and bold.
class TDataFormsTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;
    // Asked for each tab at each repaint, so it has to be quick. Nothing is stored in the bar:
    // when the errors of an alternative change, an update() of the tab bar is enough to redraw the
    // marks. An empty function marks no tab.
    std::function<bool(int Index)> Marked;
    std::function<QColor()> TextColour;  // of the other tabs; invalid: the style's
    // Asked before a click makes another tab active (the tab being left still shows).
    std::function<bool(int Index)> MayActivate;

protected:
    // The veto has to come before the base class sees the press, because QTabBar changes the
    // current tab in its own handler and reports it afterwards. A press beside the tabs, on the
    // active tab or with another button goes through unasked.
    void mousePressEvent(QMouseEvent* e) override
    {
        const int tab = tabAt(e->position().toPoint());
        if (e->button() == Qt::LeftButton && tab >= 0 && tab != currentIndex() && MayActivate && !MayActivate(tab)) {
            e->accept();
            return;
        }
        QTabBar::mousePressEvent(e);
    }
    // The wheel does not page through the alternatives.
    void wheelEvent(QWheelEvent* e) override { e->ignore(); }
    QSize tabSizeHint(int Index) const override
    {
        // Room for the bold caption always: a mark needs no new layout of the tabs.
        QSize s = QTabBar::tabSizeHint(Index);
        {
            QFont bold = font();
            bold.setBold(true);
            // Adds the difference between the bold and the plain width: a caption 60 pixels wide
            // in plain and 66 in bold makes the tab 6 pixels wider, whether or not it is marked.
            s.rwidth() += QFontMetrics(bold).horizontalAdvance(tabText(Index)) -
                          QFontMetrics(font()).horizontalAdvance(tabText(Index));
        }
        return s;
    }
    // Replaces the base class painting altogether, so whatever the bar is to show has to be drawn
    // in this loop.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab opt;
            // Fills the option, its palette included, from the widget; the colours set below would
            // be overwritten if this came after them.
            initStyleOption(&opt, i);
            QFont f = font();
            QColor text = TextColour ? TextColour() : QColor();
            if (Marked && Marked(i)) {
                f.setBold(true);
                text = QColor(255, 0, 0);
            }
            if (text.isValid()) {
                // Styles differ in which of the two roles they draw a tab caption with, so both
                // get the colour.
                opt.palette.setColor(QPalette::WindowText, text);
                opt.palette.setColor(QPalette::ButtonText, text);
            }
            // The option carries no font, so the caption takes the painter's. It is set for each
            // tab afresh, otherwise the bold of a marked tab would run on into the tabs after it.
            p.setFont(f);
            p.drawControl(QStyle::CE_TabBarTab, opt);
        }
    }
};

// Shows or hides a ribbon group through its items (a group follows its items).
void ShowGroupItems(TKXRibbonGroup* Group, bool Visible)
{
    // Lets callers pass the result of FindGroup straight in; a group the ribbon lacks is passed
    // over.
    if (!Group) return;
    for (QWidget* w : Group->Items()) w->setVisible(Visible);
}

}  // namespace

// Qt wants a replacement tab bar in place before the first tab is added, which the constructor
// ensures. The static casts in the two setters below rely on this bar staying installed.
TKXDataFormsPages::TKXDataFormsPages(QWidget* parent) : QTabWidget(parent) { setTabBar(new TDataFormsTabBar(this)); }

// Both functions are kept and called at later repaints, so whatever they capture must live as long
// as the bar or be replaced by another call.
void TKXDataFormsPages::SetMarkedTabs(std::function<bool(int Index)> Marked, std::function<QColor()> TextColour)
{
    auto* bar = static_cast<TDataFormsTabBar*>(tabBar());
    bar->Marked = std::move(Marked);
    bar->TextColour = std::move(TextColour);
}

// Covers mouse clicks on the bar. A change by keyboard or by setCurrentIndex does not pass through
// it and is judged in DataFormsTabChanged, after Qt has already switched.
void TKXDataFormsPages::SetActivationCheck(std::function<bool(int Index)> MayActivate)
{
    static_cast<TDataFormsTabBar*>(tabBar())->MayActivate = std::move(MayActivate);
}

// --- set-up ------------------------------------------------------------------------------

void TKXMainForm::BuildAlternativeCommands()
{
    // Needs the ribbon, pcDataForms and its corner button to exist, since none is tested for null.
    // Call it once: a second call would connect the handlers again, and one click would then
    // create two alternatives.
    TKXRibbon& r = *ribbonMain;
    // "Create alternative" and the tab control's new-tab button.
    QToolButton* create =
        r.AddButton(QStringLiteral("Home"), QStringLiteral("Alternatives"), QStringLiteral("btCreateAlternative"),
                    QStringLiteral("Create alternative"));
    connect(create->defaultAction(), &QAction::triggered, this, [this] { btCreateAlternativeClick(); });
    auto* newTab = static_cast<QToolButton*>(pcDataForms->cornerWidget(Qt::TopRightCorner));
    newTab->setToolTip(QStringLiteral("Create alternative"));
    connect(newTab, &QToolButton::clicked, this, [this] { btCreateAlternativeClick(); });
    // The controls that need two or more alternatives.
    TKXRibbonGroup* compare = r.Group(QStringLiteral("Home"), QStringLiteral("Compare"));
    compare->setObjectName(QStringLiteral("subgrpHomeCompare"));
    r.AddButton(QStringLiteral("Home"), QStringLiteral("Compare"), QStringLiteral("bbtCompareOverview"),
                QStringLiteral("Compare overview"));
    connect(r.Action(QStringLiteral("bbtCompareOverview")), &QAction::triggered, this,
            [this] { bbtCompareOverviewClick(); });
    r.AddButton(QStringLiteral("Home"), QStringLiteral("Compare"), QStringLiteral("barbtnQuickandDirty"),
                QStringLiteral("Draft comparison"));
    connect(r.Action(QStringLiteral("barbtnQuickandDirty")), &QAction::triggered, this,
            [this] { barbtnQuickandDirtyClick(); });
    // UpdateAlternativeControls finds this group again by the same two captions, so a caption
    // changed here has to change there too.
    r.Group(QStringLiteral("Project Setup"), QStringLiteral("Synchronise"))
        ->setObjectName(QStringLiteral("subgrpCalcSetupSync"));

    // The tab popup.
    pmAlternative = new QMenu(this);
    pmAlternative->setObjectName(QStringLiteral("pmAlternative"));
    // Name becomes the object name by which pcDataFormsContextPopup looks the action up. It uses
    // the result without a null test, so a name changed here must be changed there as well.
    const struct {
        const char* Name;
        const char* Caption;
        void (TKXMainForm::*Handler)();
    } items[] = {{"Clone1", "Clone", &TKXMainForm::Clone1Click},
                 {"Rename1", "Rename", &TKXMainForm::Rename1Click},
                 {"Delete1", "Delete", &TKXMainForm::Delete1Click},
                 {"Saveas1", "Save as", &TKXMainForm::Saveas1Click}};
    for (const auto& i : items) {
        QAction* a = pmAlternative->addAction(QLatin1String(i.Caption));
        a->setObjectName(QLatin1String(i.Name));
        connect(a, &QAction::triggered, this, i.Handler);
    }
    QTabBar* bar = pcDataForms->tabBar();
    bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(bar, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) { pcDataFormsContextPopup(Pos); });
    // Qt makes the close buttons of the existing tabs in this call, which is why the loop that
    // hides most of them has to follow it.
    bar->setTabsClosable(true);
    // The buttons made for the tabs already there show only on an active non-reference tab.
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* close = bar->tabButton(i, QTabBar::RightSide))
            close->setVisible(i == pcDataForms->currentIndex() && i > 0);
    // Delete1Click works on the active tab, so a request from another tab is dropped rather than
    // deleting the wrong alternative.
    connect(bar, &QTabBar::tabCloseRequested, this, [this](int Index) {
        if (Index == pcDataForms->currentIndex()) Delete1Click();
    });
    static_cast<TKXDataFormsPages*>(pcDataForms)
        ->SetMarkedTabs([this](int Index) { return AlternativeTabMarked(Index); },
                        [] {
                            // The hook is looked up at each repaint, so a new skin colour shows
                            // without being set again. Without the hook the invalid colour leaves
                            // the style's own text colour in place.
                            const auto& skin = MainFormServices().SkinColor;
                            return skin ? skin(QStringLiteral("GeneralText")) : QColor();
                        });
    static_cast<TKXDataFormsPages*>(pcDataForms)->SetActivationCheck([this](int) { return MayLeaveDataTab(); });
    // Remembers the tab to go back to when a switch is refused; it must hold the active tab before
    // the first currentChanged arrives.
    FActiveDataTab = pcDataForms->currentIndex();
    connect(pcDataForms, &QTabWidget::currentChanged, this, [this](int Index) { DataFormsTabChanged(Index); });
}

// The callbacks act on the alternative they are installed in, whichever one is current when a node
// is deleted. They are stored in that alternative, so the captured pointer lives as long as they
// do; the main window has to outlive them too.
void TKXMainForm::InstallDeleteCallbacks(TKVMain& Alt)
{
    TKVMain* alt = &Alt;
    Alt.BeforeDeleteCB = [this, alt](TKVSubData* Node) { BeforeDeleteData(*alt, Node); };
    Alt.AfterDeleteCB = [this, alt] { AfterDeleteData(*alt); };
}

// --- accessors ---------------------------------------------------------------------------

TKXDataMainWindowBase* TKXMainForm::GetDataForm() const { return FDataForms.value(CurrentKVMain()); }

// Null when no alternative is current or the current one has no data main window, so callers must
// test it; TreeView2 follows the same rule.
QTreeView* TKXMainForm::TreeView1() const
{
    const TKXDataMainWindowBase* v = GetDataForm();
    return v ? v->DataTree() : nullptr;
}

QTreeView* TKXMainForm::TreeView2() const
{
    const TKXDataMainWindowBase* v = GetDataForm();
    return v ? v->ReportTree() : nullptr;
}

// False means that an overview kept its edits and the caller must leave the tab and the current
// alternative as they are. With no data main window there is nothing to close, so the answer is
// true.
bool TKXMainForm::TryToCloseOverview()
{
    TKXDataMainWindowBase* v = GetDataForm();
    return !v || v->TryToCloseOverview();
}

void TKXMainForm::UpdateOverview(TKVSubData* DataToFocus)
{
    // Requests made while data is being copied are dropped, not saved up; whoever copies has to
    // refresh afterwards.
    if (MainWindowState().CopyDataInProgess) return;
    if (TKXDataMainWindowBase* v = GetDataForm()) v->UpdateOverview(DataToFocus);
}

// Relies on tab i showing item i of the list. The range test covers the moments when a tab and its
// list entry do not yet, or no longer, both exist.
bool TKXMainForm::AlternativeTabMarked(int Index) const
{
    TKVMainList& list = KVMainList();
    if (Index < 0 || Index >= list.Count()) return false;
    return !list.Items(Index)->ErrorList().isEmpty();
}

// --- tabs --------------------------------------------------------------------------------

void TKXMainForm::DataFormsTabChanged(int Index)
{
    // Set while this form moves the tabs itself, in the restore below and during a deletion.
    // setCurrentIndex emits currentChanged at once, so without this test the handler would enter
    // itself again.
    if (FChangingTab) return;
    // Qt reports -1 when no tab is left.
    if (Index < 0) return;
    // Qt has already switched when the signal comes, so the old index has to come from this field.
    // With tab 2 active and a refused change to tab 1, previous is 2, the bar is set back to 2 and
    // the field keeps its value.
    const int previous = FActiveDataTab;
    if (pcDataFormsPageChanging(Index)) {
        FActiveDataTab = Index;
        return;
    }
    // Refused: the previous tab stays active.
    FChangingTab = true;
    TFinally done([this] { FChangingTab = false; });
    pcDataForms->setCurrentIndex(previous);
}

// Makes the alternative of the tab current and brings the window in line with it, or returns false
// with the former alternative current again. It does not move the tab itself; that is left to the
// caller.
bool TKXMainForm::pcDataFormsPageChanging(int NewIndex)
{
    // The alternative of a tab is the one whose data main window it holds.
    auto altOfTab = [this](int Index) -> TKVMain* {
        // Goes by the page and not by the index, so the answer is right even while the tabs and
        // the list of alternatives differ.
        QWidget* page = pcDataForms->widget(Index);
        for (auto it = FDataForms.cbegin(); it != FDataForms.cend(); ++it)
            if (it.value() == page) return it.key();
        return nullptr;
    };
    // Events handled by a wait the run did not announce cannot tell the run's current
    // alternative from the windows' own: the tab stays.
    if (RunningKVMain() && !ActingBesideCalculation()) return false;
    TKVMain* previous = CurrentKVMain();
    TKVMain* alt = altOfTab(NewIndex);
    // A page not registered as a data main window may be shown freely; the current alternative
    // then stays as it was.
    if (!alt) return true;
    // Has to come before the steps below, because TryToCloseOverview and UpdateAlternativeControls
    // both read the current alternative.
    SetCurrentKVMain(alt);
    const TKVMainWindowState& state = MainWindowState();
    const bool allowed = FDuringCloseProject || TryToCloseOverview();
    if (!allowed) {
        SetCurrentKVMain(previous);
        return false;
    }
    // Left out while a project is being closed or read, as are the diagram and the controls
    // further down: a tab change then is a by-product of tabs coming and going.
    if (!FDuringCloseProject && !state.DuringReadProject) alt->CalcGetStatus();
    QTabBar* bar = pcDataForms->tabBar();
    // With four tabs and NewIndex 2, the button of tab 2 alone is shown; with NewIndex 0 none is,
    // since the reference cannot be deleted.
    for (int i = 0; i < bar->count(); ++i)
        if (QWidget* close = bar->tabButton(i, QTabBar::RightSide)) close->setVisible(i == NewIndex && i > 0);
    if (!FDuringCloseProject && !state.DuringReadProject) {
        ShowGraphical(false);
        if (TKXDataMainWindowBase* v = FDataForms.value(alt)) v->SyncLeftSideExpanded();
        UpdateAlternativeControls();
    }
    return true;
}

// Asks the data main window of the current alternative, so it has to be called before the tab or
// the current alternative changes. While the project closes nothing is asked.
bool TKXMainForm::MayLeaveDataTab() { return FDuringCloseProject || TryToCloseOverview(); }

void TKXMainForm::pcDataFormsContextPopup(const QPoint& Pos)
{
    QTabBar* bar = pcDataForms->tabBar();
    const int tab = bar->tabAt(Pos);
    if (tab < 0) return;
    // A right click passes the tab bar's own check, which looks at the left button, so the
    // question is put here before the tab changes.
    if (tab != pcDataForms->currentIndex() && !MayLeaveDataTab()) return;
    // The popup's commands work on the active tab and the current alternative, so the clicked tab
    // must become both before the menu opens.
    pcDataForms->setCurrentIndex(tab);
    if (pcDataForms->currentIndex() != tab) return;  // an overview kept its edits
    // Tab 0 holds the reference, which can be cloned and saved but neither renamed nor deleted.
    for (const char* name : {"Delete1", "Rename1"})
        pmAlternative->findChild<QAction*>(QLatin1String(name))->setEnabled(tab > 0);
    for (const char* name : {"Clone1", "Saveas1"}) pmAlternative->findChild<QAction*>(QLatin1String(name))->setEnabled(true);
    pmAlternative->popup(bar->mapToGlobal(Pos));
}

void TKXMainForm::UpdateAlternativeTabCaptions()
{
    TKVMainList& list = KVMainList();
    // Captions are set by index; while a tab and its list entry do not both exist, a name could
    // land on the wrong tab.
    if (pcDataForms->count() != list.Count()) return;
    // Starts at 1, leaving the caption of the reference tab alone. An unnamed alternative at index
    // 2 becomes "Alternative - 2"; the name is stored in it, so it stays even when a deletion
    // moves the alternative to index 1.
    for (int32_t i = 1; i < list.Count(); ++i) {
        TKVMain* alt = list.Items(i);
        if (alt->GetAltName().isEmpty())
            alt->SetAltName(QStringLiteral("Alternative") + QStringLiteral(" - ") + QString::number(i));
        pcDataForms->setTabText(i, alt->GetAltName());
    }
}

// Depends on the number of alternatives and on which one is current, so it has to run after a
// change of either. Actions and groups the ribbon does not have are skipped.
void TKXMainForm::UpdateAlternativeControls()
{
    const int32_t c = KVMainList().Count();
    const bool several = c >= 2;
    TKXRibbon& r = *ribbonMain;
    for (const char* name : {"acDraftComparision", "bbtCompareOverview", "barbtnQuickandDirty"})
        if (QAction* a = r.Action(QLatin1String(name))) a->setEnabled(several);
    ShowGroupItems(r.FindGroup(QStringLiteral("Home"), QStringLiteral("Compare")), several);
    const TKVMain* cur = CurrentKVMain();
    // Needs a current alternative other than the reference: with three alternatives the group
    // shows on tabs 1 and 2 and is hidden on tab 0.
    ShowGroupItems(r.FindGroup(QStringLiteral("Project Setup"), QStringLiteral("Synchronise")),
                   several && cur && KVMainList().IndexOf(cur) != 0);
    dxBarCompareSync->setVisible(several);
    if (QAction* a = r.Action(QStringLiteral("bbtnCalculateAll"))) a->setVisible(several);
    if (QAction* a = r.Action(QStringLiteral("bbtCalculateAll"))) a->setEnabled(several);
}

void TKXMainForm::bbtCompareOverviewClick()
{
    if (MainFormServices().ShowCompareOverview) MainFormServices().ShowCompareOverview(*this);
    activateWindow();
    setFocus();
}

// --- creating ----------------------------------------------------------------------------

void TKXMainForm::btCreateAlternativeClick()
{
    TKVMainWindowState& state = MainWindowState();
    // Stays set through the whole of AddAlternative; the TFinally clears it on the early return
    // and on an exception as well.
    state.CloneDataInProgess = true;
    TFinally cleared([&state] { state.CloneDataInProgess = false; });
    // Index 0 makes the reference the source whichever tab is active. Null means that nothing was
    // created, for instance because an overview kept its edits.
    TKVMain* added = AddAlternative(0);
    if (!added) return;
    UpdateAlternativeTabCaptions();
    if (TKVMain* cur = CurrentKVMain()) cur->NewAlternativeAdded = true;
    SetMainCaption();
    TKVMainList& list = KVMainList();
    // The count has just gone from one to two, so the report tree of the reference is renewed,
    // with the reference current for the time of the call. Deleting back down to one alternative
    // does the same in pcDataFormsCanCloseEx.
    if (list.Count() == 2) {
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(list.Items(0));
        if (TExtCondCalc* ext = GetExtCondCalc()) list.Items(0)->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    }
}

// Copies the alternative at PageIndex by writing it to a memory stream and reading that into a new
// one. The copy comes back without a name: the caller names it or lets
// UpdateAlternativeTabCaptions number it. Null is returned before anything is created, so there is
// then nothing to undo.
TKVMain* TKXMainForm::AddAlternative(int32_t PageIndex)
{
    TKVMainList& list = KVMainList();
    if (PageIndex < 0 || PageIndex >= list.Count()) return nullptr;
    // 2, 3
    if (TKVMain* cur = CurrentKVMain(); cur && KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*cur);
    if (PageIndex != pcDataForms->currentIndex() && !MayLeaveDataTab()) return nullptr;
    pcDataForms->setCurrentIndex(PageIndex);
    TKVMain* source = list.Items(PageIndex);
    if (CurrentKVMain() != source) return nullptr;  // an overview kept its edits
    // 4
    TStatusMsg* status = GetStatusMsg();
    const QString key = QLatin1String(CreatingAlternativeKey);
    status->QueueStatus(key, QStringLiteral("Creating alternative"), QString());
    TFinally hideStatus([status, key] { status->FreeStatus(key); });
    TMemoryStream copy;
    // Written while the source is still current and before the new alternative exists, so the copy
    // holds the source as it was at the start.
    source->SaveSingleToStream(copy);
    // Writing leaves the position at the end of the stream; without the rewind the load would find
    // nothing to read.
    copy.Seek(0, TSeekOrigin::soBeginning);
    // 5 .. 7: the alternative with its data main window, tab and delete callbacks.
    TKVMain* alt = CreateAlternative(false, PageIndex);
    // Used below without a null test, so CreateAlternative must already have entered the window in
    // FDataForms.
    TKXDataMainWindowBase* view = FDataForms.value(alt);
    UpdateAlternativeControls();
    view->show();
    TSettings* settings = Settings();
    // 8 .. 9: the copy of the source read into it, as a load reads an alternative.
    {
        // Several calls below, such as ConvertProjectVersion and AddFirstSite, are not told which
        // alternative they are for, so the copy is made current. The guard puts the former one
        // back at the end of the block, also on an exception.
        TCurrentKVMainGuard keep;
        SetCurrentKVMain(alt);
        alt->FUpdateAutomatic = true;
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
        alt->FCalculationClass = &MakeProgramCalculation;
        // Set for the whole block; the TFinally below clears it even when the load throws.
        alt->FTempStopGetStatus = true;
        TFinally statusAgain([alt] { alt->FTempStopGetStatus = false; });
        // The empty categories it was made with go: no view may keep their nodes.
        if (const TKVMainHooks& hooks = KVMainHooks(); hooks.ReleaseNodeViews)
            for (int32_t j = 0; j < alt->Root().Count(); ++j) hooks.ReleaseNodeViews(*alt, &alt->Root().Items(j));
        alt->LoadSingleFromStream(copy);
        // Drops the name read from the source, so that two alternatives do not end up sharing it.
        alt->SetAltName(QString());
        alt->RootDataRegister().UpdateInternalData(0, 0);
        alt->InitializeDataTree(true);
        if (NeighbourServices().ConvertProjectVersion) NeighbourServices().ConvertProjectVersion(nullptr, false);
        // Run again because the conversion hook may have changed the data since the first call.
        alt->InitializeDataTree(true);
        DisabledDataManager().CopyDisabledData(*list.Items(0), *alt);
        alt->ResetCalcDataChanged();
        if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
        alt->FFullUpdateTimeseriesFlag = true;
        TExtCondCalc* ext = GetExtCondCalc();
        if (ext) ext->TimeSeriesFullUpdate();
        alt->ResetDataChanged();
        alt->InitializeDataTree(true);
        alt->InitializeReportTree();
        // Replaces the value set before the load with the user's setting; without settings it
        // stays true.
        alt->FUpdateAutomatic = settings ? settings->AutoCalc : true;
        // 10: the diagram of the copy.
        try {
            if (MainFormServices().PrepareGraphical) MainFormServices().PrepareGraphical(*alt);
            TKVSubData* sites = alt->SubDataById(350);
            // The first site has to be there before CreateDiagram runs, so that the diagram
            // includes it.
            if (sites && sites->SubData().Count() == 0) AddFirstSite();
            if (MainFormServices().CreateDiagram) MainFormServices().CreateDiagram(*alt);
            if (MainFormServices().ArrangeGraphical) MainFormServices().ArrangeGraphical(*alt);
        } catch (const Exception&) {
            // A failure here costs the layout and not the copy: the alternative stays and the
            // method goes on after the message.
            if (MainFormServices().ResetGraphical) MainFormServices().ResetGraphical(*alt);
            axsMessageDlg(QStringLiteral("Mismatch in graphical representation of project. Graphical layout has been reset"),
                          mtError, {mbOK}, 0);
        }
        // 11
        alt->onReportsUpdated = [this] { UpdateRibbonReports(); };
        // Comes after onReportsUpdated is set, so that the ribbon can already follow this first
        // report tree.
        if (ext) alt->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
        alt->CalcGetStatus();
        // Both change marks are cleared last, because the steps above can set them and a fresh
        // copy is to start unchanged.
        alt->ResetDataChanged();
        alt->ResetCalcDataChanged();
    }
    view->Refresh();
    view->UpdateDataTree();
    // Runs DataFormsTabChanged at once, which makes the copy current or sets the old tab back.
    pcDataForms->setCurrentIndex(pcDataForms->indexOf(view));
    // The copy is a change of the project, not of the source alternative.
    MarkDataChanged();
    // False when the switch above was refused. The copy then exists in its own tab, but the
    // diagram and the error list are left to the alternative still shown.
    if (CurrentKVMain() == alt) {
        ShowGraphical(false);
        if (!alt->ReadyForCalculation(false) && !alt->ErrorList().isEmpty() && MainFormServices().ShowErrorList)
            MainFormServices().ShowErrorList(*this, false);
    }
    // 12
    UpdateAlternativeControls();
    pcDataForms->tabBar()->update();
    return alt;
}

void TKXMainForm::Clone1Click()
{
    TKVMainWindowState& state = MainWindowState();
    state.CloneDataInProgess = true;
    TFinally cleared([&state] { state.CloneDataInProgess = false; });
    // Read before AddAlternative, which makes the copy the current alternative. A clone of
    // "Variant" is named "Variant Copy", and a clone of that one "Variant Copy Copy".
    const QString name = CurrentKVMain() ? CurrentKVMain()->GetAltName() : QString();
    TKVMain* alt = AddAlternative(pcDataForms->currentIndex());
    if (!alt) return;
    alt->SetAltName(name + QLatin1Char(' ') + QStringLiteral("Copy"));
    alt->NewAlternativeAdded = true;
    SetMainCaption();
    // Has to follow SetAltName; with the name still empty the copy would get a numbered one
    // instead.
    UpdateAlternativeTabCaptions();
}

void TKXMainForm::Rename1Click()
{
    TKVMain* alt = CurrentKVMain();
    // Keeps out the reference at index 0 and an alternative that is not in the list.
    if (!alt || KVMainList().IndexOf(alt) <= 0) return;
    QString name = alt->GetAltName();
    if (!GetQelDialogs()->InputQuery(QStringLiteral("Rename alternative"), QStringLiteral("Name:"), name)) return;
    alt->SetAltName(name);
    MarkDataChanged();
    // Also takes care of an empty name: entered for the alternative at index 3, it turns into
    // "Alternative - 3".
    UpdateAlternativeTabCaptions();
    SetMainCaption();
}

// --- deleting ----------------------------------------------------------------------------

void TKXMainForm::Delete1Click()
{
    if (!pcDataFormsCanCloseEx(pcDataForms->currentIndex())) return;
    // The deleted alternative is gone by now and the reference is current, so it is the
    // reference's report tree that is renewed.
    if (TKVMain* alt = CurrentKVMain()) {
        alt->InitializeReportTree();
        if (TExtCondCalc* ext = GetExtCondCalc()) alt->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    }
}

// Asks and, on yes, carries out the whole deletion, despite returning an answer like a query. The
// order matters: forms and views let go of the nodes first, then the window leaves the map and the
// tabs, the reference becomes current, and the alternative goes last. False means that nothing was
// deleted.
bool TKXMainForm::pcDataFormsCanCloseEx(int Index)
{
    TKVMainList& list = KVMainList();
    // The reference has no close button and no delete command.
    if (Index <= 0 || Index >= list.Count()) return false;
    TKVMain* alt = list.Items(Index);
    // The clean-up below partly works on the current alternative, so another one cannot be deleted
    // from here.
    if (CurrentKVMain() != alt) return false;
    if (!FDuringCloseProject &&
        axsMessageDlg(QStringLiteral("Are you sure you want to delete: ") + alt->GetAltName(), mtConfirmation,
                      {mbYes, mbNo}, 0) != mrYes)
        return false;
    // Fetched now because the entry leaves FDataForms before the window itself is deleted.
    TKXDataMainWindowBase* view = FDataForms.value(alt);
    if (MainFormServices().CloseOverviewWindow) MainFormServices().CloseOverviewWindow(*this);
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    // Nothing that shows its nodes may outlive them (the grids move between alternatives).
    if (const TKVMainHooks& hooks = KVMainHooks(); hooks.ReleaseNodeViews) {
        TKVSubDataColl& top = alt->Root();
        for (int32_t j = 0; j < top.Count(); ++j) hooks.ReleaseNodeViews(*alt, &top.Items(j));
    }
    ReleaseDataForms(*alt);
    alt->ReleaseReportForms();
    if (view) view->ForceCloseOverview();
    FDataForms.remove(alt);
    DisabledDataManager().DeleteAlternative(*alt);
    {
        // Tab 0 becomes active without asking, its alternative current.
        FChangingTab = true;
        TFinally done([this] { FChangingTab = false; });
        if (view) pcDataForms->removeTab(pcDataForms->indexOf(view));
        // Comes before the list entry is deleted, so that the current alternative does not point
        // to one that is gone.
        SetCurrentKVMain(list.Items(0));
        list.Delete(Index);
        // Qt's removeTab takes the page out without deleting it, so the window is deleted here; a
        // null view does no harm.
        delete view;
        pcDataForms->setCurrentIndex(0);
        // Set by hand, because DataFormsTabChanged returns early while FChangingTab is set.
        FActiveDataTab = 0;
    }
    // Does for tab 0 what the held-back signal would have done: status, close buttons, diagram and
    // controls. It must wait until the removed window and alternative are gone.
    pcDataFormsPageChanging(0);
    UpdateAlternativeControls();
    MarkDataChanged();
    if (list.Count() <= 1)
        if (TExtCondCalc* ext = GetExtCondCalc()) list.Items(0)->UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    UpdateAlternativeTabCaptions();
    SetMainCaption();
    return true;
}

void TKXMainForm::BeforeDeleteData(TKVMain& Alt, TKVSubData* Node)
{
    // Takes the class of the node's data, or the class the node names when it has no data; a null
    // node gives an empty name, which counts as a change for the calculation.
    const QString cls = Node && Node->BaseData() ? Node->BaseData()->ClassName() : Node ? Node->DataClassName() : QString();
    bool counts = cls != QLatin1String("TEnvironmentdata") && cls != QLatin1String("TProjectReportData");
    if (cls == QLatin1String("TEconomyData")) {
        // Economy data does not count under a user-defined strategy. If the entry is missing or of
        // another type the cast gives null, and the deletion counts.
        const auto* strategy = dynamic_cast<const TStrategyData*>(Alt.GetDataLevel0(700));
        if (strategy && strategy->StrategyMode() == smUserDefined) counts = false;
    }
    if (counts)
        if (TKVBaseData* ext = Alt.GetDataLevel0(200)) ext->SetCalcChanged(true);
    // Stays set until AfterDeleteData clears it, so the two callbacks must come as a pair, or the
    // flag would remain set after the deletion.
    Alt.FTempStopGetStatus = true;
}

void TKXMainForm::AfterDeleteData(TKVMain& Alt)
{
    if (Alt.ReadyForCalculation(false) && KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(Alt);
    // Cleared before CalcGetStatus below, so that the status is worked out with the nodes already
    // gone.
    Alt.FTempStopGetStatus = false;
    UpdateDataTree();
    if (TExtCondCalc* ext = GetExtCondCalc()) Alt.UpdateReportTree(ext->CalcStartTime(), ext->CalcEndTime());
    Alt.CalcGetStatus();
    Alt.UpdateErrorListVisibility();
    // The deletion may have added or removed errors, and the red mark follows them at the next
    // repaint.
    pcDataForms->tabBar()->update();
}

// --- saving one alternative ---------------------------------------------------------------------

void TKXMainForm::Saveas1Click()
{
    TKVMain* alt = CurrentKVMain();
    if (!alt) return;
    if (KVMainHooks().StopEditForms) KVMainHooks().StopEditForms(*alt);
    TFileDialogRequest request;
    request.Mode = TFileDialogMode::fdSave;
    request.Filters = MainFormSaveFilters();
    request.DefaultExt = MainFormDefaultExt();
    // Hands the dialog a folder to start in, not a file; that is why a result which is still a
    // folder is turned down below.
    request.FileName = FBackupOrigFilename.isEmpty() ? DialogStartFolder()
                                                     : QFileInfo(FBackupOrigFilename).absolutePath();
    if (!MainFormFileDialog(request) || request.FileName.isEmpty() || QFileInfo(request.FileName).isDir()) return;
    // A name without a suffix gets the default one: "plan" is extended, while "plan.v2" counts as
    // having a suffix and is kept.
    QString target = request.FileName;
    // Written in the zip container, which keeps the old file until the new one is complete.
    if (QFileInfo(target).suffix().isEmpty()) target += QLatin1Char('.') + MainFormDefaultExt();
    // One alternative written over the open project's file would drop every other
    // alternative from it, while the window still shows them as saved.
    const QString open = KXAppContext().CurrentFile();
    // Compared after the suffix is added, otherwise a name typed without it would pass the test
    // and still be written over the project's file. Absolute paths make a relative and a full
    // spelling of one file equal.
    if (!open.isEmpty() && QFileInfo(target).absoluteFilePath() == QFileInfo(open).absoluteFilePath()) {
        axsShowMessage(QStringLiteral("The alternative cannot be saved over the open project's file. "
                                      "Please choose another file name."));
        return;
    }
    try {
        alt->SaveSingle(target, false);
    } catch (const Exception& e) {
        axsShowMessage(e.Message());
        return;
    }
    axsShowMessage(QStringLiteral("Alternative saved"));
}

// --- window ------------------------------------------------------------------------------

void TKXMainForm::FormResize()
{
    // The lower panel may take up to 80 percent of the window's height: 900 pixels give a limit of
    // 720. Hidden tabs get the limit too, so they fit when they are shown later.
    const int limit = int(std::lround(0.8 * height()));
    for (TKXDataMainWindowBase* v : std::as_const(FDataForms)) v->LimitLowerPanel(limit);
}

void TKXMainForm::resizeEvent(QResizeEvent* e)
{
    // The base class lays out the window first. A resize before any alternative exists finds
    // FDataForms empty and sets no limit.
    QMainWindow::resizeEvent(e);
    FormResize();
}

}  // namespace kx
