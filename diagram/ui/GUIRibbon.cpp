/*
 * Mirrors the diagram editor's toolbar into a group of the main window's ribbon and turns a choice
 * in the site box into a change of diagram. The toolbar and the ribbon group may arrive in either
 * order: a toolbar that finds no group leaves a callback, which runs as soon as the group is set.
 * Publishing again takes the old links out and builds new ones, while the site box is kept and put
 * back. Both sides work on one shared tab instance, whose updating flag keeps a rebuild from being
 * taken for a choice by the user.
 */
#include "diagram/ui/GUIRibbon.h"
#include "diagram/ui/GUIRibbonTab.h"

#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/ui/DiagramUi.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "document/KVMain.h"
#include "document/NeighbourServices.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace kx {

namespace {

// Marks the widgets that LinkCount counts. The plain row containers do not carry it, so a row of
// four tools counts as four and not five.
const char* const LinkProperty = "kxGuiLink";
const QString SiteOverviewText = QStringLiteral("Site Overview");

QAction* ActionNamed(QWidget* Toolbar, const char* Name)
{
    return Toolbar ? Toolbar->findChild<QAction*>(QLatin1String(Name)) : nullptr;
}

}  // namespace

// --- the controls group ------------------------------------------------------------------------

TGUIControlsGroup::TGUIControlsGroup(QWidget* Toolbar) : TRibbonControlsGroup(nullptr)
{
    SiteListItem = new TKXBarEditItem(TBarEditKind::ekCombo, QStringLiteral("cbSiteSelection"), QString());
    SiteListItem->SetEditable(false);
    SiteListItem->ImmediateDropDownWhenActivated = true;
    SiteListItem->setProperty(LinkProperty, true);
    SiteListItem->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    UpdateControls(Toolbar);
}

TGUIControlsGroup::~TGUIControlsGroup()
{
    // Not a child of a ribbon group at this point unless the group still shows it.
    delete SiteListItem;
}

// Every pointer is overwritten, so nothing of an earlier toolbar remains, and a null toolbar or an
// unknown name leaves null. The items are borrowed and hold only as long as the toolbar keeps
// them.
void TGUIControlsGroup::UpdateControls(QWidget* Toolbar)
{
    FToolbar = Toolbar;
    ZoomField = Toolbar ? Toolbar->findChild<QSpinBox*>(QStringLiteral("zoomEdit")) : nullptr;
    FitScreenButton = ActionNamed(Toolbar, "zoomToFitBarButton");
    AutoArrangeButton = ActionNamed(Toolbar, "autoArrangeBarButton");
    ShowLabelButton = ActionNamed(Toolbar, "showLabelsButton");
    if (ShowLabelButton) ShowLabelButton->setCheckable(true);
    AddButton = ActionNamed(Toolbar, "addNewBarButton");
    LoadButton = ActionNamed(Toolbar, "loadBarButton");
    OpenButton = ActionNamed(Toolbar, "openPropertiesBarButton");
    DeleteButton = ActionNamed(Toolbar, "deleteBarButton");
    SaveButton = ActionNamed(Toolbar, "saveBarButton");
    CopyButton = ActionNamed(Toolbar, "copyBarButton");
    OverviewButton = ActionNamed(Toolbar, "showSiteOverviewBarButton");
    BitmapButton = ActionNamed(Toolbar, "copyAsBitmapBarButton");
}

// --- the tab ---------------------------------------------------------------------------------------

TGUIRibbon& GetGUIRibbon() { return RibbonTabInstanceOf<TGUIRibbon>(350); }

void TGUIRibbon::SetRibbonGroup(TKXRibbonGroup* Value)
{
    fRibbonGroup = Value;
    GroupsInitiated = Value != nullptr;
    // With a null group the callback stays stored and waits for the next group.
    if (GroupsInitiated && fFetchToolbarCallback) {
        // Called once: the toolbar registers again when it is still too early.
        TNotifyEvent fetch = std::move(fFetchToolbarCallback);
        // Emptied before the call because the fetch may store a new callback, which clearing
        // afterwards would wipe out. The move alone does not promise an empty source.
        fFetchToolbarCallback = nullptr;
        fetch(nullptr);
    }
}

void TGUIRibbon::ReleaseControlGroups()
{
    // Must come while GUIControls is still set, since ClearLinks uses it to rescue the site box
    // from the group.
    ClearLinks();
    GUIControls = nullptr;
    TRibbonTabInstance::ReleaseControlGroups();
}

void TGUIRibbon::ClearLinks()
{
    // The site box is the group's own and outlives the links; the others go (later, as
    // one may be running the command that brought the update).
    if (GUIControls && GUIControls->SiteListItem) {
        if (!fRibbonGroup || !fRibbonGroup->TakeItem(GUIControls->SiteListItem)) {
            GUIControls->SiteListItem->hide();
            GUIControls->SiteListItem->setParent(nullptr);
        }
    }
    // The site box has been taken out by now; left inside, it would be cleared with the other
    // items.
    if (fRibbonGroup) fRibbonGroup->ClearItems();
}

int TGUIRibbon::LinkCount() const
{
    if (!fRibbonGroup) return 0;
    int n = 0;
    // The search goes through nested children and so finds buttons inside the rows. isVisibleTo
    // ignores whether the group itself is on screen, so a ribbon page at the back still gives its
    // count.
    for (QWidget* w : fRibbonGroup->findChildren<QWidget*>())
        if (w->property(LinkProperty).toBool() && w->isVisibleTo(fRibbonGroup)) ++n;
    return n;
}

bool TGUIRibbon::UpdateControls(const TGUIRibbonVars& Vars)
{
    // Returns before anything is touched, which tells PublishToolbarToRibbon to leave a callback.
    if (!GroupsInitiated || !fRibbonGroup) return false;
    TKXRibbon& ribbon = fRibbonGroup->Ribbon();
    TKXRibbonUpdate update(ribbon);
    TUpdatingValues updating(*this);
    if (GUIControls) {
        ClearLinks();
        GUIControls->UpdateControls(Vars.toolbar);
    } else {
        auto group = std::make_unique<TGUIControlsGroup>(Vars.toolbar);
        // The raw pointer is taken before the move, as the unique_ptr is empty afterwards; the
        // tab's group list then owns the object.
        GUIControls = group.get();
        AddControlGroup(std::move(group));
    }
    TGUIControlsGroup& g = *GUIControls;
    if (!g.SiteListItem->OnChange) g.SiteListItem->OnChange = [this](TKXBarEditItem*) { SiteListChange(); };

    // A null action still yields a button, only an empty one, so the layout keeps its places. With
    // an action the button follows its text, icon, enabled and checked state.
    auto link = [](QAction* Action, bool IconOnly) -> QWidget* {
        auto* b = new QToolButton();
        b->setProperty(LinkProperty, true);
        if (Action) {
            b->setDefaultAction(Action);
            b->setObjectName(Action->objectName());
        }
        b->setToolButtonStyle(IconOnly ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    auto row = [](std::initializer_list<QWidget*> Items) {
        auto* w = new QWidget();
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        for (QWidget* i : Items) l->addWidget(i);
        l->addStretch(1);
        return w;
    };
    // The ribbon's zoom field follows the toolbar's and types into it.
    auto* zoom = new QSpinBox();
    zoom->setObjectName(QStringLiteral("zoomEdit"));
    zoom->setProperty(LinkProperty, true);
    zoom->setFixedWidth(81);
    zoom->setEnabled(g.ZoomField != nullptr);
    if (QSpinBox* field = g.ZoomField) {
        // The range goes first because setValue clamps: with the spin box's default maximum of 99,
        // a zoom of 150 would turn into 99.
        zoom->setRange(field->minimum(), field->maximum());
        zoom->setSingleStep(field->singleStep());
        zoom->setSuffix(field->suffix());
        zoom->setKeyboardTracking(false);
        zoom->setValue(field->value());
        // Toolbar to ribbon runs with signals blocked, so the value does not bounce back. The
        // opposite direction below stays unblocked, as the toolbar has to react to it. Each
        // connection has the other field as its context and ends when either of the two is
        // destroyed.
        QObject::connect(field, &QSpinBox::valueChanged, zoom, [zoom](int v) {
            const QSignalBlocker quiet(zoom);
            zoom->setValue(v);
        });
        QObject::connect(zoom, &QSpinBox::valueChanged, field, [field](int v) { field->setValue(v); });
    }
    fZoomLink = zoom;

    // Items added to a group on screen are shown one by one.
    TKXRibbonGroup& group = *fRibbonGroup;
    auto put = [&group](QWidget* Item, bool NewColumn) {
        group.AddItem(Item, NewColumn);
        Item->show();
    };
    // The calls below place 14 marked widgets: four and two in the rows, seven single buttons and
    // the site box.
    put(row({link(g.AutoArrangeButton, false), link(g.ShowLabelButton, false), link(resetGraphicalButton, true),
             link(fuelBusButton, true)}),
        true);
    put(row({link(g.FitScreenButton, false), zoom}), false);
    put(link(g.AddButton, false), true);
    put(link(g.CopyButton, false), false);
    put(link(g.DeleteButton, false), true);
    put(link(g.BitmapButton, false), false);
    put(link(g.SaveButton, false), true);
    put(link(g.LoadButton, false), false);
    put(link(g.OverviewButton, false), true);
    put(g.SiteListItem, false);

    QStringList names;
    TSitesDataCalc* calc = GetSitesDataCalc();
    if (calc)
        for (int32_t i = 0; i < calc->SiteListCount(); ++i)
            if (TSitedata* s = calc->GetSiteData(i)) names << s->GetDataName();
    g.SiteListItem->SetItems(names);
    // This text is not among the entries; it also stays when the active site cannot be found.
    QString shown = SiteOverviewText;
    if (!Vars.isSiteOverview && calc)
        if (TSitedata* s = calc->UidToData(calc->GetActiveSiteID())) shown = s->GetDataName();
    g.SiteListItem->SetEditValue(shown);
    return true;
}

void TGUIRibbon::SiteListChange()
{
    // Setting the shown value while the tools are placed changes no diagram.
    if (currentlyUpdatingValues || !GUIControls) return;
    TSitesDataCalc* calc = GetSitesDataCalc();
    if (!calc) return;
    const QString chosen = GUIControls->SiteListItem->TextValue();
    // Starts one past the last index, which is what remains when no name matches. With three
    // sites, the overview text gives 3. Sites are matched by name, and the first of equal names
    // wins.
    int32_t ndx = calc->SiteListCount();
    for (int32_t i = 0; i < calc->SiteListCount(); ++i)
        if (TSitedata* s = calc->GetSiteData(i); s && s->GetDataName() == chosen) {
            ndx = i;
            break;
        }
    const int32_t active = calc->UIDToSiteNdx(calc->GetActiveSiteID());
    // A disabled overview button is read as the overview being on screen. Choosing the active site
    // must then still switch the diagram, although the index is the same.
    const bool onOverview = GUIControls->OverviewButton && !GUIControls->OverviewButton->isEnabled();
    if (ndx != active || onOverview) ChangeSiteGraphical(ndx);
}

// --- the diagram toolbar's side ----------------------------------------------------------------------

void PublishToolbarToRibbon(TGraphicalToolbarForm& Toolbar)
{
    TGUIRibbon& ribbon = GetGUIRibbon();
    TGraphicalPresenterForm* form = Toolbar.PresenterForm();
    const TGUIRibbonVars vars{Toolbar.dxBarManager1Bar1, form && form->IsSiteOverView(), form ? form->LoadMenu() : nullptr};
    if (ribbon.UpdateControls(vars)) return;
    // The toolbar may be destroyed before a group arrives; the callback then does nothing. A later
    // toolbar replaces the waiting callback.
    const QPointer<TGraphicalToolbarForm> self(&Toolbar);
    ribbon.SetFetchToolbarCallback([self](QObject*) {
        if (self) PublishToolbarToRibbon(*self);
    });
}

int GUIRibbonLinkCount() { return GetGUIRibbon().LinkCount(); }

QStringList GUIRibbonSiteEntries()
{
    TGUIControlsGroup* g = GetGUIRibbon().GUIControls;
    return g && g->SiteListItem ? g->SiteListItem->Items() : QStringList();
}

QString GUIRibbonSiteText()
{
    TGUIControlsGroup* g = GetGUIRibbon().GUIControls;
    return g && g->SiteListItem ? g->SiteListItem->TextValue() : QString();
}

void GUIRibbonChooseSite(const QString& Text)
{
    if (TGUIControlsGroup* g = GetGUIRibbon().GUIControls; g && g->SiteListItem) g->SiteListItem->SetEditValue(Text);
}

void AttachGUIRibbonToMainWindow()
{
    auto* form = dynamic_cast<TKXMainForm*>(GetMainWindowIntf());
    TKXRibbon* ribbon = form ? form->Ribbon() : nullptr;
    if (!ribbon) return;
    TKXRibbonGroup* group = ribbon->Group(QStringLiteral("Home"), QStringLiteral("Interface Tools"));
    TGUIRibbon& tab = GetGUIRibbon();
    // Repeated calls with the same group end here, so the links are not rebuilt.
    if (tab.GroupsInitiated && tab.RibbonGroup() == group) return;
    tab.ribbonMain = ribbon;
    tab.resetGraphicalButton = ribbon->Action(QStringLiteral("acResetGUI"));
    tab.fuelBusButton = ribbon->Action(QStringLiteral("bbtToggleFuelBus"));
    // Comes last: it may run the waiting fetch at once, which links the two buttons set above.
    tab.SetRibbonGroup(group);
}

}  // namespace kx
