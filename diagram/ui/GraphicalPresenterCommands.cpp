// The diagram window's commands, context menu and drop-downs, and its mouse and keys:
// selection by click, shift-click and rubber band, dragging several symbols at once,
// moving a line's end to another connection point, the wheel and the keys. Every
// change to project data goes to the listener (the controller).
#include "diagram/ui/GraphicalPresenterFrm.h"

#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DiagramSymbols.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/GraphicalPropertiesDlg.h"
#include "diagram/ui/SelectGraphicalArrangementFrm.h"
#include "document/KVBaseData.h"
#include "foundation/axsDialogs.h"
#include "overviews/ui/KXDataOverviewBaseForm.h"

#include <QtGui/QActionGroup>
#include <QtGui/QClipboard>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGraphicsRectItem>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace kx {

namespace {

// Rounds down on both sides of zero, where a plain cast would round towards it: -0.5 becomes -1
// and not 0, so the points left of and above the origin get no double-width cell.
QPoint ScenePoint(const QPointF& P) { return QPoint(int32_t(std::floor(P.x())), int32_t(std::floor(P.y()))); }

// The highest stacking value among the drawing objects, for "Bring To Front".
double TopZ(QGraphicsScene& S)
{
    // Starting at 0 means the result is never negative. The cast leaves out helper items such as
    // the rubber band, whose stacking value of 1e9 would otherwise become the top and push every
    // raised object beyond it.
    double z = 0;
    for (QGraphicsItem* i : S.items())
        if (dynamic_cast<TDrawObject*>(i)) z = std::max(z, i->zValue());
    return z;
}
double BottomZ(QGraphicsScene& S)
{
    // The mirror of TopZ: the result is never above 0, even when all objects lie higher.
    double z = 0;
    for (QGraphicsItem* i : S.items())
        if (dynamic_cast<TDrawObject*>(i)) z = std::min(z, i->zValue());
    return z;
}

// A colour swatch for the colour entries.
QIcon Swatch(int32_t Color)
{
    QPixmap p(16, 16);
    p.fill(ToQColor(Color));
    return QIcon(p);
}

}  // namespace

// ---- set-up --------------------------------------------------------------------------------------------------------

void TGraphicalPresenterForm::BuildActions()
{
    // The form owns the actions as their parent, so clearing a menu that shows one does not delete
    // it. The object name is what a findChild lookup needs.
    auto make = [this](QAction*& A, const char* Name, const char* Caption, auto Slot) {
        A = new QAction(QString::fromUtf8(Caption), this);
        A->setObjectName(QLatin1String(Name));
        connect(A, &QAction::triggered, this, Slot);
    };
    make(actDelete, "actDelete", "&Delete", [this] { DeleteSelected(); });
    make(actProperties, "actProperties", "&Open", [this] { OpenSelected(); });
    make(actAutoArrange, "actAutoArrange", "Auto Arrange", [this] { AutoArrange(); });
    make(actLoadNewDemand, "actLoadNewDemand", "Load Demand", [this] { LoadItem(gutDemand); });
    make(actLoadStore, "actLoadStore", "Load Store / Heat Rejection", [this] { LoadItem(gutStore); });
    make(actLoadEnergyUnit, "actLoadEnergyUnit", "Load Energy Conversion Unit", [this] { LoadItem(gutECU); });
    make(actCopyComponent, "actCopyComponent", "Copy", [this] { CopySelected(); });
    make(actSaveComponent, "actSaveComponent", "Save", [this] { SaveSelected(); });
    make(actVisProperties, "actVisProperties", "Visual Properties", [this] { VisualPropertiesOfSelected(); });
    make(actCopyAsBitmap, "actCopyAsBitmap", "Copy as Bitmap", [this] { CopyAsBitmap(); });
    make(actConTypeStraight, "actConTypeStraight", "Straight Line", [this] { SetSelectedConnectionType(gctStraightLine); });
    make(actConTypeEdgesLine, "actConTypeEdgesLine", "Corner Line",
         [this] { SetSelectedConnectionType(gctKXV5CornerLine); });
    make(actAddConnectorPoint, "actAddConnectorPoint", "Add Connector Edge", [this] { AddConnectorEdge(); });
    make(actRemoveConnectorPoint, "actRemoveConnectorPoint", "Remove Connector Edge", [this] { RemoveConnectorEdge(); });
    make(actResetConnector, "actResetConnector", "Reset Connector", [this] { ResetConnector(); });
    make(actBringToFront, "actBringToFront", "Bring To Front", [this] { BringSelectedToFront(); });
    make(actSendToBack, "actSendToBack", "Send To Back", [this] { SendSelectedToBack(); });
    make(actAllignLeft, "actAllignLeft", "Left", [this] { AlignSelectedSide(alLeftSide); });
    make(actAllignTop, "actAllignTop", "Top", [this] { AlignSelectedSide(alTopSide); });
    make(actAllignRight, "actAllignRight", "Right", [this] { AlignSelectedSide(alRightSide); });
    make(actAllignBottom, "actAllignBottom", "Bottom", [this] { AlignSelectedSide(alBottomSide); });
    make(actFormProperties, "actFormProperties", "Properties", [] {});
    // The action is checkable, and triggered comes after the mark has flipped, so isChecked
    // already gives the wanted new state.
    make(actShowGrid, "actShowGrid", "Show Grid", [this] { SetShowGrid(actShowGrid->isChecked()); });
    make(actSnapToGrid, "actSnapToGrid", "Snap to Grid", [] {});
    make(actShowLabels, "actShowLabels", "Show Labels", [this] { SetShowLabels(actShowLabels->isChecked()); });
    make(actSetDefaultShapePicture, "actSetDefaultShapePicture", "Set Default Shape and Picture",
         [this] { UseDefaultVisualProperties(); });
    make(actAddNewSite, "actAddNewSite", "New Site", [this] { AddNewItem(gutSite, 0); });
    make(actRename, "actRename", "Rename", [this] { RenameSelected(); });
    make(actLoadElmarket, "actLoadElmarket", "Load Market", [this] { LoadItem(gutMarket); });
    make(actLoadSite, "actLoadSite", "Load sites from project file", [this] { LoadItem(gutSite); });
    make(actSyncToRef, "actSyncToRef", "Synchronize to reference", [this] { SyncSelectedToReference(); });
    make(actDesynchronizeFromRef, "actDesynchronizeFromRef", "Desynchronize From Refeference",
         [this] { DesyncSelectedFromReference(); });
    make(actNewDemand, "actNewDemand", "New Demand", [this] { AddNewItem(gutDemand, 0); });
    make(actNewTransmission, "actNewTransmission", "New Transmission", [this] { NewTransmission(); });
    actFormProperties->setVisible(false);
    actSnapToGrid->setVisible(false);
    actSnapToGrid->setCheckable(true);
    actAutoArrange->setCheckable(true);
    for (QAction* a : {actShowGrid, actShowLabels}) {
        a->setCheckable(true);
        a->setChecked(true);
    }
    // An action group is exclusive by default: checking one line type takes the mark off the
    // other.
    fLineTypes = new QActionGroup(this);
    for (QAction* a : {actConTypeStraight, actConTypeEdgesLine}) {
        a->setCheckable(true);
        fLineTypes->addAction(a);
    }
    actConTypeStraight->setData(0);
    actConTypeEdgesLine->setData(1);
    actConTypeStraight->setChecked(true);
    // The hidden entry of the form's own popup menu: the Delete key (see keyPressEvent).
    actDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    // The default context would let Delete act anywhere in the window, even while another field
    // has the focus. With the widget context the key is left to keyPressEvent.
    actDelete->setShortcutContext(Qt::WidgetShortcut);
}

// Needs BuildActions to have run, because the menus take its actions. One menu of unit kinds is
// shared by the toolbar's drop-down and the context menu, whereas the store, demand and market
// menus are built separately for each parent.
void TGraphicalPresenterForm::BuildMenus()
{
    // Type and Kind are bound when the menu is built, but the place for the new item is read by
    // AddNewItem at the click, so it is the one of the latest right click.
    auto entry = [this](QMenu* M, const char* Caption, int32_t Type, int32_t Kind) {
        QAction* a = M->addAction(QString::fromUtf8(Caption));
        a->setData(Kind);
        connect(a, &QAction::triggered, this, [this, Type, Kind] { AddNewItem(Type, Kind); });
        return a;
    };
    // The unit kinds of "Energy Conversion Unit" come from the unit editors.
    fUnitKindsMenu = new QMenu(QStringLiteral("Energy Conversion Unit"), this);
    fUnitKindsMenu->setObjectName(QStringLiteral("ecuAddMenu"));
    auto fillKinds = [this] {
        // Without the hook the menu holds just two actions, the separator and the load entry, and
        // the next opening tries again. Once the hook has added at least one entry there are three
        // or more, and the menu stays as it is.
        if (fUnitKindsMenu->actions().size() > 2) return;
        // Deletes the entries the menu owns; actLoadEnergyUnit belongs to the form, is merely
        // taken out, and is added again below.
        fUnitKindsMenu->clear();
        if (const auto& build = OverviewGridHooks().BuildAddUnitMenu)
            build(
                fUnitKindsMenu, [this](int32_t T) { AddNewItem(gutECU, T); },
                [this](int32_t K) { AddNewItem(gutRejectionUnit, K); }, true);
        fUnitKindsMenu->addSeparator();
        fUnitKindsMenu->addAction(actLoadEnergyUnit);
    };
    fillKinds();
    // Filled once at set-up and tried again at each opening, for a hook that is installed after
    // this form was built.
    connect(fUnitKindsMenu, &QMenu::aboutToShow, this, fillKinds);
    auto storeMenu = [&](QWidget* Parent, bool WithLoad) {
        auto* m = new QMenu(QStringLiteral("Store"), Parent);
        entry(m, "Generic Store", gutStore, 0);
        entry(m, "Thermal Store", gutStore, 1);
        entry(m, "Battery", gutStore, 5);
        entry(m, "Cold Store", gutStore, 2);
        entry(m, "Process Heat Store", gutStore, 3);
        entry(m, "EVs", gutStore, 6);
        entry(m, "Hydro Pumping Station", gutStore, 4);
        if (WithLoad) {
            QAction* load = m->addAction(QStringLiteral("Load Store"));
            connect(load, &QAction::triggered, this, [this] { LoadItem(gutStore); });
        }
        return m;
    };
    auto demandMenu = [&](QWidget* Parent) {
        auto* m = new QMenu(QStringLiteral("Demand"), Parent);
        m->addAction(actNewDemand);
        m->addAction(actLoadNewDemand);
        return m;
    };
    auto marketMenu = [&](QWidget* Parent, bool Balancing) {
        auto* m = new QMenu(QStringLiteral("Market"), Parent);
        entry(m, "Fixed Tariffs", gutMarket, 1);
        entry(m, "Day Ahead Market", gutMarket, 2);
        entry(m, "Resource Market", gutMarket, 5);
        if (Balancing) {
            auto* b = m->addMenu(QStringLiteral("Add balancing market"));
            entry(b, "Upward regulation", gutMarket, 3);
            entry(b, "Downward regulation", gutMarket, 4);
            b->menuAction()->setVisible(false);
        }
        m->addSeparator();
        m->addAction(actLoadElmarket);
        return m;
    };
    auto overviewAdd = [&](QMenu* M) {
        M->addAction(actAddNewSite);
        M->addAction(actLoadSite);
        M->addAction(actNewTransmission);
    };

    // The toolbar's drop-downs.
    fAddSiteMenu = new QMenu(this);
    fAddSiteMenu->setObjectName(QStringLiteral("addNewBarPopupMenu"));
    fAddSiteMenu->setProperty("tag", 2);
    entry(fAddSiteMenu, "New Resource", gutFuelBus, 0);
    fAddSiteMenu->addMenu(fUnitKindsMenu);
    fAddSiteMenu->addMenu(storeMenu(fAddSiteMenu, false));
    fAddSiteMenu->addMenu(demandMenu(fAddSiteMenu));
    fAddSiteMenu->addMenu(marketMenu(fAddSiteMenu, true));
    fAddOverviewMenu = new QMenu(this);
    fAddOverviewMenu->setObjectName(QStringLiteral("addSiteOverviewBarPopupMenu"));
    overviewAdd(fAddOverviewMenu);
    fSiteLoadMenu = new QMenu(this);
    fSiteLoadMenu->setObjectName(QStringLiteral("siteLoadPopup"));
    fSiteLoadMenu->addAction(actLoadEnergyUnit);
    QAction* loadStore = fSiteLoadMenu->addAction(QStringLiteral("Load Store"));
    connect(loadStore, &QAction::triggered, this, [this] { LoadItem(gutStore); });
    fSiteLoadMenu->addAction(actLoadNewDemand);
    fSiteLoadMenu->addAction(actLoadElmarket);
    fOverviewLoadMenu = new QMenu(this);
    fOverviewLoadMenu->setObjectName(QStringLiteral("overviewLoadPopup"));
    fOverviewLoadMenu->addAction(actLoadSite);
    for (QMenu* m : {fAddOverviewMenu, fOverviewLoadMenu})
        connect(m, &QMenu::aboutToShow, this, [this] {
            // Asked at each opening, as both answers depend on project data that changes while the
            // menu exists. Without data or a listener the entries are disabled. PrepareContextMenu
            // does the same for the context menu.
            actLoadSite->setEnabled(GraphicData() && GraphicData()->AllowLoadingSites());
            actNewTransmission->setEnabled(fListener && fListener->CanAddNewTransmission());
        });

    // The context menu.
    fContextMenu = new QMenu(this);
    fContextMenu->setObjectName(QStringLiteral("PopupMenuActivatedFromHeader"));
    QMenu* c = fContextMenu;
    c->addAction(actProperties);
    QAction* sepOpen = c->addSeparator();
    // PrepareContextMenu finds this separator and the default properties entry by object name and
    // skips them silently when the name does not match, so both places have to change together.
    sepOpen->setObjectName(QStringLiteral("sepOpen"));
    c->addAction(actVisProperties);
    QAction* useDefault = c->addAction(QStringLiteral("Use Default Visual Properties"));
    useDefault->setObjectName(QStringLiteral("miUseDefaultVisualProperties"));
    // Goes through the action instead of calling the command, so both entries share one path and a
    // disabled action stops this entry too.
    connect(useDefault, &QAction::triggered, actSetDefaultShapePicture, &QAction::trigger);
    fColorMenu = c->addMenu(QStringLiteral("Color"));
    fColorMenu->setObjectName(QStringLiteral("ccbComponentColor"));
    fConnectionTypeMenu = c->addMenu(QStringLiteral("Connection Type"));
    fConnectionTypeMenu->addAction(actConTypeStraight);
    fConnectionTypeMenu->addAction(actConTypeEdgesLine);
    fEconomyMenu = c->addMenu(QStringLiteral("Economy"));
    fEnvironmentMenu = c->addMenu(QStringLiteral("Environment"));
    c->addAction(actAddConnectorPoint);
    c->addAction(actRemoveConnectorPoint);
    c->addAction(actResetConnector);
    QMenu* layout = c->addMenu(QStringLiteral("Layout"));
    fAlignMenu = layout->addMenu(QStringLiteral("Allign"));
    for (QAction* a : {actAllignLeft, actAllignRight, actAllignTop, actAllignBottom}) fAlignMenu->addAction(a);
    layout->addAction(actBringToFront);
    layout->addAction(actSendToBack);
    layout->addAction(actAutoArrange);
    QMenu* bg = layout->addMenu(QStringLiteral("Background Image"));
    QAction* select = bg->addAction(QStringLiteral("Select Image"));
    connect(select, &QAction::triggered, this, [this] { SelectBackgroundImage(); });
    QAction* clear = bg->addAction(QStringLiteral("Clear"));
    connect(clear, &QAction::triggered, this, [this] { ClearBackgroundImage(); });
    layout->addAction(actShowGrid);
    layout->addAction(actShowLabels);
    layout->addAction(actSnapToGrid);
    // Linked but not shown: the canvas keeps the skin's colour.
    fBackgroundColorMenu = layout->addMenu(QStringLiteral("Background Color"));
    fBackgroundColorMenu->menuAction()->setVisible(false);
    c->addSeparator();
    // The first of two submenus with the same caption. PrepareContextMenu hides both and then
    // shows at most one, depending on whether a site or the overview is on display.
    fContextAddSite = c->addMenu(QStringLiteral("Add"));
    fContextAddSite->setObjectName(QStringLiteral("miAddSite"));
    entry(fContextAddSite, "New Resource", gutFuelBus, 0);
    fContextAddSite->addMenu(fUnitKindsMenu);
    fContextAddSite->addMenu(storeMenu(fContextAddSite, true));
    fContextAddSite->addMenu(demandMenu(fContextAddSite));
    fContextAddSite->addMenu(marketMenu(fContextAddSite, false));
    fContextAddOverview = c->addMenu(QStringLiteral("Add"));
    fContextAddOverview->setObjectName(QStringLiteral("miAddOverview"));
    overviewAdd(fContextAddOverview);
    c->addSeparator();
    for (QAction* a : {actRename, actSyncToRef, actDesynchronizeFromRef, actDelete, actCopyComponent, actSaveComponent})
        c->addAction(a);
    c->addSeparator();
    c->addAction(actFormProperties);
    c->addAction(actCopyAsBitmap);

    // The form's own popup menu: one hidden entry with the Delete short-cut.
    fFormPopup = new QMenu(this);
    fFormPopup->addAction(actDelete);
}

// ---- selection -----------------------------------------------------------------------------------------------------

QList<TGraphicalComponent*> TGraphicalPresenterForm::SelectedComponents() const
{
    // No list of selected items is kept: the selection is the focus state of the drawing objects,
    // collected anew at each call. The result is a copy in the order of fComponentList, not in the
    // order of clicking, and its pointers may outlive their components if the caller runs a dialog
    // or deletes something.
    QList<TGraphicalComponent*> out;
    for (TGraphicalComponent* c : fComponentList)
        if (IsFocused(c)) out << c;
    return out;
}

QList<TGraphicalConnection*> TGraphicalPresenterForm::SelectedConnections() const
{
    QList<TGraphicalConnection*> out;
    for (TGraphicalConnection* c : fConnectionList)
        if (IsFocused(c)) out << c;
    return out;
}

TGraphicalComponent* TGraphicalPresenterForm::FirstSelectedComponent() const
{
    // With several selected, the first in list order counts, not the one clicked last. Commands
    // for a single component all start from here.
    for (TGraphicalComponent* c : fComponentList)
        if (IsFocused(c)) return c;
    return nullptr;
}

TGraphicalConnection* TGraphicalPresenterForm::FirstSelectedConnection() const
{
    for (TGraphicalConnection* c : fConnectionList)
        if (IsFocused(c)) return c;
    return nullptr;
}

bool TGraphicalPresenterForm::IsFocused(const TGraphicalConnection* Connection) const
{
    // A connection without a drawing object counts as not selected.
    const TConnector* l = ObjectOf(Connection);
    return l && l->Focused();
}

// ---- the context menu ----------------------------------------------------------------------------------------------

void TGraphicalPresenterForm::PrepareContextMenu(QPoint ViewportPos)
{
    // Sets up the shared menu from scratch for the present selection, with C components and L
    // lines. Entries keep their state from one opening to the next, so whatever one branch shows,
    // another must hide.
    const QList<TGraphicalComponent*> comps = SelectedComponents();
    const QList<TGraphicalConnection*> lines = SelectedConnections();
    const int32_t C = int32_t(comps.size()), L = int32_t(lines.size());
    const bool site = !IsSiteOverView();
    // Kept for AddNewItem, so an item added from this menu appears where the click was. It is a
    // scene position and so does not depend on zoom or scrolling.
    fNextPosToAdd = ScenePoint(mapToScene(ViewportPos));
    if (GraphicData()) GraphicData()->SetLastRightClick(fNextPosToAdd);
    actFormProperties->setVisible(false);
    fContextAddSite->menuAction()->setVisible(false);
    fContextAddOverview->menuAction()->setVisible(false);
    actSyncToRef->setVisible(false);
    actDesynchronizeFromRef->setVisible(false);
    // Commands for the whole diagram are open only when neither a symbol nor a line is selected. A
    // right click on the bare canvas clears the selection first, in mousePressEvent, and so leads
    // here.
    const bool nothing = C + L == 0;
    for (QAction* a : {actAutoArrange, actShowGrid, actShowLabels, fBackgroundColorMenu->menuAction()})
        a->setEnabled(nothing);
    if (nothing) (site ? fContextAddSite : fContextAddOverview)->menuAction()->setVisible(true);
    fAlignMenu->menuAction()->setEnabled(C > 1);
    actBringToFront->setEnabled(C + L > 0);
    actSendToBack->setEnabled(C + L > 0);
    actShowGrid->setChecked(!GraphicalGlobalDefaultSettings() || GraphicalGlobalDefaultSettings()->ShowGrid());
    // Checked only when both kinds of labels are shown; with just one kind on, the entry appears
    // unchecked and the next click turns the labels on.
    actShowLabels->setChecked(fShowComponentLabels && fShowConnectionLabels);
    fEconomyMenu->clear();
    fEnvironmentMenu->clear();
    fEconomyMenu->menuAction()->setVisible(false);
    fEnvironmentMenu->menuAction()->setVisible(false);
    actLoadSite->setEnabled(GraphicData() && GraphicData()->AllowLoadingSites());
    actNewTransmission->setEnabled(fListener && fListener->CanAddNewTransmission());
    if (C == 1 && L == 0) {
        TGraphicalComponent* comp = comps.first();
        // The listener decides which entries this component gets. Without a listener the list is
        // empty, and the copy and both reference entries are hidden.
        const TPopupMenuButtons b = fListener ? fListener->GetPopupMenuButtons(comp) : TPopupMenuButtons{};
        auto has = [&b](TPopupMenuButton x) { return std::find(b.begin(), b.end(), x) != b.end(); };
        actCopyComponent->setVisible(has(pmbCopy));
        actSyncToRef->setVisible(has(pmbSyncToRef));
        actDesynchronizeFromRef->setVisible(has(pmbDeSyncFromRef));
        fColorMenu->menuAction()->setVisible(true);
        FillColorMenu(comp);
        if (fListener) {
            // Filled first and attached only when there is something to show, so no empty submenu
            // appears.
            std::vector<TEcoMenuEntry> eco, env;
            fListener->FillEconomyMenu(comp, fSiteId, eco);
            fListener->FillEnvironmentMenu(comp, fSiteId, env);
            if (!eco.empty()) {
                FillEcoMenu(fEconomyMenu, eco, comp);
                fEconomyMenu->menuAction()->setVisible(true);
            }
            if (!env.empty()) {
                FillEcoMenu(fEnvironmentMenu, env, comp);
                fEnvironmentMenu->menuAction()->setVisible(true);
            }
        }
    } else {
        fColorMenu->menuAction()->setVisible(false);
        actCopyComponent->setVisible((C == 1 && site) || (L == 1 && !site));
    }
    // Both marks go first. With several lines selected none is set again, as the lines may differ
    // in type.
    actConTypeStraight->setChecked(false);
    actConTypeEdgesLine->setChecked(false);
    if (L == 1 && C == 0) {
        TGraphicalConnection* con = lines.first();
        const bool straight = con->ConnectionType() == gctStraightLine;
        const TConnector* line = ObjectOf(con);
        actAddConnectorPoint->setVisible(straight);
        // The first and last buttons are the line's ends and have to stay. A line with three
        // buttons has one bend to remove; with two there is none.
        actRemoveConnectorPoint->setVisible(straight && line && line->ButtonCount() > 2);
        actResetConnector->setVisible(true);
        (straight ? actConTypeStraight : actConTypeEdgesLine)->setChecked(true);
        fConnectionTypeMenu->menuAction()->setVisible(true);
    } else {
        actAddConnectorPoint->setVisible(false);
        actRemoveConnectorPoint->setVisible(false);
        actResetConnector->setVisible(false);
        // Several lines can change type together, since SetSelectedConnectionType goes through all
        // of them. A single line selected along with a component does not show the menu.
        fConnectionTypeMenu->menuAction()->setVisible(L > 1);
    }
    // One component with three lines also passes; OpenSelected then takes the component.
    actProperties->setVisible(C == 1 || L == 1);
    actVisProperties->setVisible(C == 1);
    if (QAction* sep = fContextMenu->findChild<QAction*>(QStringLiteral("sepOpen"))) sep->setVisible(actProperties->isVisible());
    actSaveComponent->setVisible((C == 1 && site) || (L == 1 && !site));
    actRename->setVisible(C == 1 || (L == 1 && !site));
    actDelete->setVisible(C > 0);
    if (QAction* d = fContextMenu->findChild<QAction*>(QStringLiteral("miUseDefaultVisualProperties"))) d->setVisible(C > 0);
    actCopyAsBitmap->setVisible(!fComponentList.isEmpty() && nothing);
}

void TGraphicalPresenterForm::FillColorMenu(TGraphicalComponent* Component)
{
    // While this is set, the colour entries ignore being triggered, so filling the menu cannot
    // write a colour into the data.
    fisUpdatingColor = true;
    fColorMenu->clear();
    const std::vector<int32_t> colours = GraphicData() ? GraphicData()->GetColors() : std::vector<int32_t>{};
    const int32_t own = Component->Color();
    for (size_t n = 0; n < colours.size(); ++n) {
        const int32_t colour = colours[n];
        // Captions count from 1: the colour at index 0 is "Color 1".
        QAction* a = fColorMenu->addAction(Swatch(colour), QStringLiteral("Color %1").arg(n + 1));
        a->setCheckable(true);
        a->setChecked(colour == own);
        connect(a, &QAction::triggered, this, [this, Component, colour] {
            // The menu may outlive the component. The list is searched first because this compares
            // addresses only; Component must not be followed before it is known to be still there.
            if (fisUpdatingColor || !fComponentList.contains(Component) || !Component->Data()) return;
            // The colour is stored with the project data first, so the listener finds the new one
            // when it hears of the change.
            if (IDataToGraphicalInterface* g = Component->DataGraphicalInterface()) g->SetColorOfData(Component->Data(), colour);
            if (fListener) fListener->ComponentAppearanceChanged(Component);
        });
    }
    fisUpdatingColor = false;
}

void TGraphicalPresenterForm::FillEcoMenu(QMenu* Menu, const std::vector<TEcoMenuEntry>& Entries,
                                          TGraphicalComponent* Component)
{
    for (const TEcoMenuEntry& e : Entries) {
        // Tag 0 marks a heading: it becomes a submenu and its children are filled by the same
        // method, to any depth. Any other tag is an entry that opens data.
        if (e.Tag == 0) {
            FillEcoMenu(Menu->addMenu(e.Hint), e.Children, Component);
            continue;
        }
        QAction* a = Menu->addAction(e.Hint);
        a->setData(e.Tag);
        // The tag is copied because Entries is a local list of PrepareContextMenu and is gone by
        // the time an entry is clicked.
        const uint32_t tag = e.Tag;
        connect(a, &QAction::triggered, this, [this, tag] {
            if (fListener) fListener->ShowEcoData(tag);
        });
    }
}

void TGraphicalPresenterForm::contextMenuEvent(QContextMenuEvent* Event)
{
    // Only by the mouse, and not while a line end is being moved.
    if (Event->reason() != QContextMenuEvent::Mouse || fIsMovingConStartPoint || fIsMovingConEndPoint) return;
    PrepareContextMenu(Event->pos());
    fContextMenu->exec(Event->globalPos());
}

// ---- commands ------------------------------------------------------------------------------------------------------

void TGraphicalPresenterForm::DeleteSelected()
{
    // Lines alone do nothing here: the command works on components.
    if (!fListener || !FirstSelectedComponent()) return;
    // Searches afresh in every round, since a deletion changes the list. With A, B and C selected
    // and B declined, A goes, B merely loses its selection, and C goes. Without the deselecting, B
    // would be found again for ever.
    while (TGraphicalComponent* c = FirstSelectedComponent()) {
        const bool deleted = fListener->DeleteComponent(c);
        // A declined deletion (or one that kept the item) moves the loop on.
        if (fComponentList.contains(c) && IsFocused(c))
            if (TSolidWithText* o = ObjectOf(c)) o->SetFocused(false);
        (void)deleted;
    }
}

void TGraphicalPresenterForm::OpenSelected()
{
    if (!fListener) return;
    // A component goes before a line when both are selected. Sites have their own way of opening.
    if (TGraphicalComponent* c = FirstSelectedComponent()) {
        if (c->UnitType() == gutSite)
            fListener->OpenSiteComponentData(c);
        else
            fListener->OpenComponentData(c);
    } else if (TGraphicalConnection* l = FirstSelectedConnection())
        fListener->OpenConnectionData(fSiteId, l);
}

TGraphicalPropertiesDialog* TGraphicalPresenterForm::NewPropertiesDialog(TGraphicalComponent* Component)
{
    return new TGraphicalPropertiesDialog(this, Component);
}

void TGraphicalPresenterForm::VisualPropertiesOfSelected()
{
    TGraphicalComponent* c = FirstSelectedComponent();
    if (!c) return;
    // Freed on leaving the method, although the form is handed to the dialog; a destroyed child
    // takes itself off its parent's list, so it is not deleted twice.
    std::unique_ptr<TGraphicalPropertiesDialog> dlg(NewPropertiesDialog(c));
    // The dialog runs its own event loop, during which the component may disappear, so the list is
    // asked again before the listener gets the pointer.
    if (dlg->exec() == QDialog::Accepted && fListener && fComponentList.contains(c)) fListener->ComponentAppearanceChanged(c);
}

void TGraphicalPresenterForm::CopySelected()
{
    if (TGraphicalComponent* c = FirstSelectedComponent(); c && fListener) fListener->CopyComponent(fSiteId, c);
}

void TGraphicalPresenterForm::SaveSelected()
{
    if (TGraphicalComponent* c = FirstSelectedComponent(); c && fListener) fListener->SaveComponent(fSiteId, c);
}

void TGraphicalPresenterForm::RenameSelected()
{
    TGraphicalComponent* c = FirstSelectedComponent();
    if (!c || !fListener) return;
    bool ok = false;
    const QString text =
        QInputDialog::getText(this, actRename->text(), QStringLiteral("Component name:"), QLineEdit::Normal, c->Name(), &ok);
    // Cancelling changes nothing, while an empty text that was confirmed is passed on as it is.
    // The component is looked up again, as it may have gone while the input box was open.
    if (ok && fComponentList.contains(c)) fListener->RenameComponent(c, text);
}

void TGraphicalPresenterForm::SyncSelectedToReference()
{
    if (TGraphicalComponent* c = FirstSelectedComponent(); c && fListener) fListener->SyncComponentToReference(c);
}

void TGraphicalPresenterForm::DesyncSelectedFromReference()
{
    if (TGraphicalComponent* c = FirstSelectedComponent(); c && fListener) fListener->DesyncComponentFromReference(c);
}

void TGraphicalPresenterForm::AddNewItem(int UnitType, int SubKind)
{
    if (!fListener) return;
    // The listener gets a local copy, so whatever it does to the place does not reach
    // fNextPosToAdd.
    QPoint at = fNextPosToAdd;
    fListener->AddNewData(TGraphicalUnitType(UnitType), fSiteId, at, SubKind);
}

void TGraphicalPresenterForm::LoadItem(int UnitType)
{
    if (fListener) fListener->LoadComponent(TGraphicalUnitType(UnitType), fSiteId);
}

void TGraphicalPresenterForm::NewTransmission()
{
    // Asked again here, since the entry's enabled state dates from the last opening of a menu.
    if (fListener && fListener->CanAddNewTransmission()) fListener->AddNewTransmission(fSiteId);
}

void TGraphicalPresenterForm::CopyAsBitmap()
{
    const QImage img = GetAsBitmap();
    // An empty picture leaves the clipboard's present content alone.
    if (!img.isNull()) QGuiApplication::clipboard()->setImage(img);
}

void TGraphicalPresenterForm::SetSelectedConnectionType(int Type)
{
    // Runs over a copy of the selection, so the loop holds even if the listener changes what is
    // selected.
    for (TGraphicalConnection* c : SelectedConnections()) {
        c->SetConnectionType(TGraphicalConnectionTypes(Type));
        if (fListener) fListener->ConnectionChanged(c);
    }
}

void TGraphicalPresenterForm::AddConnectorEdge()
{
    TGraphicalConnection* c = FirstSelectedConnection();
    TConnector* line = c ? ObjectOf(c) : nullptr;
    if (!line || !line->Grow(false)) return;
    // The bend was added to the drawn line alone. Its points go back into the connection before
    // the listener is told, which would otherwise find the old shape.
    fScene->ReadBackConnection(c);
    if (fListener) fListener->ConnectionChanged(c);
}

void TGraphicalPresenterForm::RemoveConnectorEdge()
{
    TGraphicalConnection* c = FirstSelectedConnection();
    TConnector* line = c ? ObjectOf(c) : nullptr;
    // A line that refuses to shrink ends the command with no change reported. Otherwise the order
    // is that of AddConnectorEdge.
    if (!line || !line->Shrink(-1, false)) return;
    fScene->ReadBackConnection(c);
    if (fListener) fListener->ConnectionChanged(c);
}

void TGraphicalPresenterForm::ResetConnector()
{
    if (TGraphicalConnection* c = FirstSelectedConnection()) {
        // Works the other way round from the two commands above: the stored points are reset and
        // not the drawing, so reading back here would bring the old shape in again.
        c->ResetConnectionPoints();
        if (fListener) fListener->ConnectionChanged(c);
    }
}

void TGraphicalPresenterForm::BringSelectedToFront()
{
    // Each object gets a value of its own. With a top of 4, two components and a line get 5, 6 and
    // 7: selected lines end up above selected components, and components are stacked in list
    // order, whatever their order was before.
    double z = TopZ(*fScene);
    for (TGraphicalComponent* c : SelectedComponents())
        if (TSolidWithText* o = ObjectOf(c)) o->setZValue(z += 1);
    for (TGraphicalConnection* c : SelectedConnections())
        if (TConnector* l = ObjectOf(c)) l->setZValue(z += 1);
}

void TGraphicalPresenterForm::SendSelectedToBack()
{
    // Counts downwards, so with a bottom of -2 two components get -3 and -4 and a line gets -5.
    // The later an object comes in the list, the deeper it lies, and the lines lie lowest.
    double z = BottomZ(*fScene);
    for (TGraphicalComponent* c : SelectedComponents())
        if (TSolidWithText* o = ObjectOf(c)) o->setZValue(z -= 1);
    for (TGraphicalConnection* c : SelectedConnections())
        if (TConnector* l = ObjectOf(c)) l->setZValue(z -= 1);
}

void TGraphicalPresenterForm::UseDefaultVisualProperties()
{
    const QList<TGraphicalComponent*> comps = SelectedComponents();
    if (comps.isEmpty()) return;
    // Any answer but Yes, closing the box included, leaves all components as they are.
    if (axsMessageDlg(QStringLiteral("Change shape and picture for the selected objects to default settings?"),
                      mtConfirmation, TMsgDlgButtons{mbYes, mbNo}, 0) != mrYes)
        return;
    for (TGraphicalComponent* c : comps) {
        // The list was taken before the question was shown, and a listener told of one component
        // may also change the diagram, so each one is checked before use.
        if (!fComponentList.contains(c)) continue;
        const TUnitTypeDefaultShapeSettings d = TGraphicalGlobalDefaultSettings::GetShapeSettings(c->UnitType());
        // A connection bus keeps its shape and size but still gets the default picture below.
        if (c->Shape() != gsConnectionBus) {
            // The stored place stays; the scene draws a new object at the zoom.
            const int32_t left = c->Left(), top = c->Top();
            c->SetShape(gsKXV5Default);
            c->SetWidth(d.width);
            c->SetHeight(d.height);
            c->SetLeft(left);
            c->SetTop(top);
        }
        // Without a default picture the component keeps its own.
        if (!d.picFilename.isEmpty()) c->SetFileName(d.picFilename);
        // The icon details are worked out from the component, so they have to follow the shape,
        // size and picture set above.
        if (IDataToGraphicalInterface* g = c->DataGraphicalInterface()) c->SetIconDetails(g->ComponentToIconDetails(*c));
        c->RedrawObject(true);
        if (fListener) fListener->ComponentAppearanceChanged(c);
    }
}

void TGraphicalPresenterForm::AutoArrange() { AutoArrangeWithDialog(*this); }

void TGraphicalPresenterForm::AlignSelectedSide(int Side)
{
    // A single component has nothing to be aligned with.
    if (GetNumberOfFocusedComponents() > 1) AlignSelected(*this, TAlignSide(Side));
}

void TGraphicalPresenterForm::SetShowGrid(bool Value)
{
    // The grid state lives in the global settings and not in this window; PrepareContextMenu reads
    // the mark from there as well.
    if (TGraphicalGlobalDefaultSettings* s = GraphicalGlobalDefaultSettings()) s->SetShowGrid(Value);
    // Keeps the mark right when the call does not come from the action. setChecked does not emit
    // triggered, so this does not call back into the method.
    actShowGrid->setChecked(Value);
    viewport()->update();
}

void TGraphicalPresenterForm::SelectBackgroundImage()
{
    TGraphicalGlobalDefaultSettings* s = GraphicalGlobalDefaultSettings();
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Select Image"),
                                                      s ? s->OpenPictureDialogPath() : QString(),
                                                      QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.svg *.gif)"));
    // An empty name means the file dialog was cancelled.
    if (!file.isEmpty()) LoadBackgroundImage(file);
}

bool TGraphicalPresenterForm::LoadBackgroundImage(const QString& File)
{
    // The new picture is read before the old one goes: a file that fails keeps it.
    QImageReader reader(File);
    const QImage img = reader.read();
    if (img.isNull()) {
        axsShowMessage(QStringLiteral("The picture \"%1\" could not be loaded: %2").arg(File, reader.errorString()));
        return false;
    }
    SetBackgroundImage(img);
    if (fListener) fListener->SetBackgroundImage(fSiteId, img);
    viewport()->update();
    return true;
}

void TGraphicalPresenterForm::ClearBackgroundImage()
{
    // An empty image stands for no background, both for the view and for the listener.
    SetBackgroundImage(QImage());
    if (fListener) fListener->SetBackgroundImage(fSiteId, QImage());
    viewport()->update();
}

// ---- the drawing objects' events ---------------------------------------------------------------------------------

void TGraphicalPresenterForm::TakeFocus()
{
    // Selection changes made by the program lead here too, so a window that is hidden, or disabled
    // behind a dialog, must not pull the keyboard focus to itself.
    if (isVisible() && isEnabled() && window() && window()->isEnabled()) setFocus(Qt::MouseFocusReason);
}

// The handlers keep plain pointers to the component, so the object must not receive events after
// its component is gone.
void TGraphicalPresenterForm::HookComponentObject(TGraphicalComponent* Component, TSolidWithText* Object)
{
    Object->OnMouseDownEvent = [this, Component](TDrawObject* O, QGraphicsSceneMouseEvent* E) {
        return SymbolMouseDown(Component, O, E);
    };
    Object->OnMouseMoveEvent = [this](TDrawObject*, QGraphicsSceneMouseEvent* E) { return SymbolMouseMove(E); };
    Object->OnMouseUpEvent = [this](TDrawObject*, QGraphicsSceneMouseEvent*) {
        // The places as dragged are the stored places from now on; a click that moved
        // nothing changes nothing (a project only looked at is not modified).
        for (const TDragRecord& r : fDragList)
            for (TGraphicalComponent* c : fComponentList)
                if (ObjectOf(c) == r.Object) {
                    // Stored before the listener is called, so it sees the new place. The
                    // comparison uses the places noted at the press: a symbol pressed and released
                    // at Left 100 is read back but not reported.
                    fScene->ReadBackComponent(c);
                    if (fListener && (r.Object->Left() != r.Left || r.Object->Top() != r.Top))
                        fListener->ComponentChanged(c);
                }
        for (TGraphicalComponent* c : SelectedComponents()) fScene->ReadBackComponent(c);
        fDragList.clear();
        // A symbol may have been dragged beyond the old scene area, so the area is fitted once the
        // drag is over.
        FitSceneRect();
    };
    Object->OnMouseLeave = [](TDrawObject* O) {
        if (auto* s = dynamic_cast<TSolid*>(O)) s->SetDrawConnectionPoints(false);
    };
    Object->FocusChangedEvent = [this, Component](TDrawObject* O) {
        // Selecting one symbol raises it above the rest. During a rubber band selection this is
        // skipped, as it would restack all the caught symbols in the order they were scanned.
        if (O->Focused() && !fInMultiSelect) O->setZValue(TopZ(*fScene) + 1);
        TakeFocus();
        if (fListener) {
            fListener->RedrawComponent(Component);
            fListener->SelectionChanged(fSiteId);
        }
    };
    Object->OnDblClickEvent = [this, Component](TDrawObject*) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors are stacked, so each one set has to be taken off once. The destructor
        // does it on every way out, an exception included.
        struct TRestore {
            ~TRestore() { QApplication::restoreOverrideCursor(); }
        } restore;
        if (fListener) fListener->OpenComponentData(Component);
    };
    Object->OnObjectBeingMoved = [this, Component](TDrawObject*) {
        if (fListener) fListener->ComponentChanged(Component);
    };
}

bool TGraphicalPresenterForm::SymbolMouseDown(TGraphicalComponent*, TDrawObject* Object, QGraphicsSceneMouseEvent* Event)
{
    // The open overview could not be closed, so the press ends here and the selection stays as it
    // was.
    if (fListener && !fListener->CloseOverview()) return true;
    // A plain press on an unselected symbol selects it alone. A press on one already selected
    // keeps the whole selection, otherwise several symbols could not be dragged together. With
    // Shift, nothing is cleared or selected here.
    if (!(Event->modifiers() & Qt::ShiftModifier) && !Object->Focused()) {
        ClearSelection();
        Object->SetFocused(true);
    }
    fDragList.clear();
    fStartDragPt = ScenePoint(Event->scenePos());
    // Notes where each selected symbol starts. Moving is reckoned from these places, and the
    // release compares against them.
    for (TGraphicalComponent* c : SelectedComponents())
        if (TSolidWithText* o = ObjectOf(c)) fDragList.push_back({o, o->Left(), o->Top()});
    return false;
}

bool TGraphicalPresenterForm::SymbolMouseMove(QGraphicsSceneMouseEvent* Event)
{
    // Fewer than two symbols are not moved here; returning false leaves a single one to its own
    // object.
    if (!(Event->buttons() & Qt::LeftButton) || fDragList.size() < 2) return false;
    // Always the full distance from the press, not from the last event, so no error adds up.
    // Pressed at (10, 10) and now at (25, 12), a symbol that started at (100, 40) is set to (115,
    // 42).
    const QPoint d = ScenePoint(Event->scenePos()) - fStartDragPt;
    for (const TDragRecord& r : fDragList)
        r.Object->SetBounds(r.Left + d.x(), r.Top + d.y(), r.Object->Width(), r.Object->Height());
    return true;
}

void TGraphicalPresenterForm::HookConnectionObject(TGraphicalConnection* Connection, TConnector* Line)
{
    // The cast holds because these handlers are hung on the line passed in and on no other object.
    Line->OnMouseDownEvent = [this, Connection](TDrawObject* O, QGraphicsSceneMouseEvent* E) {
        return LineMouseDown(Connection, static_cast<TConnector*>(O), E);
    };
    Line->OnMouseMoveEvent = [this, Connection](TDrawObject* O, QGraphicsSceneMouseEvent* E) {
        LineMouseMove(Connection, static_cast<TConnector*>(O), E);
        return false;
    };
    Line->OnMouseUpEvent = [this, Connection](TDrawObject* O, QGraphicsSceneMouseEvent* E) {
        LineMouseUp(Connection, static_cast<TConnector*>(O), E);
    };
    Line->FocusChangedEvent = [this](TDrawObject* O) {
        if (O->Focused() && !fInMultiSelect) O->setZValue(TopZ(*fScene) + 1);
        if (fListener) fListener->SelectionChanged(fSiteId);
    };
    Line->OnDblClickEvent = [this, Connection](TDrawObject*) {
        if (fListener) fListener->OpenConnectionData(fSiteId, Connection);
    };
    Line->OnObjectBeingMoved = [this, Connection](TDrawObject*) {
        if (fListener) fListener->ConnectionChanged(Connection);
    };
}

bool TGraphicalPresenterForm::LineMouseDown(TGraphicalConnection* Connection, TConnector* Line,
                                            QGraphicsSceneMouseEvent* Event)
{
    if (fListener && !fListener->CloseOverview()) return true;
    if (!(Event->modifiers() & Qt::ShiftModifier) && !Line->Focused()) ClearSelection();
    // Clears what an earlier gesture may have left, as the move and release handlers go by these
    // fields.
    fConCurSolidOver = nullptr;
    fIsMovingConStartPoint = fIsMovingConEndPoint = false;
    int32_t idx = -1;
    if (Event->button() != Qt::LeftButton || !Line->BtnIdxFromPt(Line->ScreenToClient(ScenePoint(Event->scenePos())), false, idx))
        return false;
    // With five buttons, 0 is the start, 4 the end, and 1 to 3 are bends. Only an end that is
    // attached to a component is taken over here; bends and loose ends are left to the line
    // itself.
    if (idx == 0 && Connection->StartComponent()) {
        fConMoveOldComp = Connection->StartComponent();
        // Remembered so that the release can fall back on it when no connection point is found.
        fConMoveOldIndex = Connection->StartConnectionIndex();
        fIsMovingConStartPoint = true;
        // The end comes loose while it is dragged, so the line moves its button.
        Line->SetConnection1(nullptr);
    } else if (idx == Line->ButtonCount() - 1 && Connection->EndComponent()) {
        fConMoveOldComp = Connection->EndComponent();
        fConMoveOldIndex = Connection->EndConnectionIndex();
        fIsMovingConEndPoint = true;
        Line->SetConnection2(nullptr);
    } else
        return false;
    // The target is the symbol the end came from, and it stays so until the release: the end moves
    // between the connection points of that one symbol.
    fConCurSolidOver = ObjectOf(fConMoveOldComp);
    if (fConCurSolidOver) fConCurSolidOver->SetDrawConnectionPoints(true);
    return false;
}

void TGraphicalPresenterForm::LineMouseMove(TGraphicalConnection*, TConnector* Line, QGraphicsSceneMouseEvent* Event)
{
    // Does nothing unless an attached end is being dragged and its symbol is drawn.
    if (!fConCurSolidOver || !(fIsMovingConStartPoint || fIsMovingConEndPoint)) return;
    const QPoint p = ScenePoint(Event->scenePos());
    // The nearest point to the pointer is lit as a preview; LineMouseUp picks by the same rule, so
    // the lit point is the one the end will take.
    const int32_t i = fConCurSolidOver->GetIndexOfClosestConnectionPoint(p);
    if (auto* icon = dynamic_cast<TV5BaseIcon*>(fConCurSolidOver)) {
        icon->HighlightedConnectionPointColor = Line->Color();
        icon->SetHighlightedConnectionPointIndex(i);
    } else if (auto* bus = dynamic_cast<TConnectionBus*>(fConCurSolidOver))
        bus->SetHighlightedConnectionPointIndex(i);
    // A corner line needs the direction in which it leaves the symbol, so it follows the point now
    // lit. A negative index means no point and has no heading.
    if (auto* corner = dynamic_cast<TV5CornerLine*>(Line); corner && i >= 0)
        corner->fInternalConnectionHeading = fConCurSolidOver->GetConnectionHeading(i);
}

void TGraphicalPresenterForm::LineMouseUp(TGraphicalConnection* Connection, TConnector* Line,
                                          QGraphicsSceneMouseEvent* Event)
{
    // Held locally because the member is cleared at once, which ends the preview in LineMouseMove.
    TSolid* solid = fConCurSolidOver;
    fConCurSolidOver = nullptr;
    if (solid) {
        solid->SetDrawConnectionPoints(false);
        if (auto* icon = dynamic_cast<TV5BaseIcon*>(solid)) icon->SetHighlightedConnectionPointIndex(-1);
    }
    // A click or a dragged bend: the ends are still attached, and only the points need storing.
    if (!fIsMovingConStartPoint && !fIsMovingConEndPoint) {
        fScene->ReadBackConnection(Connection);
        return;
    }
    const bool start = fIsMovingConStartPoint;
    // Cleared before the listener is called, since contextMenuEvent refuses to open the menu while
    // either flag is set.
    fIsMovingConStartPoint = fIsMovingConEndPoint = false;
    int32_t i = solid ? solid->GetIndexOfClosestConnectionPoint(ScenePoint(Event->scenePos())) : -1;
    // With no point found the end returns to its former one: -1 becomes, say, 2 if it was taken
    // from point 2.
    if (i < 0) i = fConMoveOldIndex;
    {
        // Holds back the line's own recalculation while index and symbol are set one after the
        // other, as the values in between do not fit together. The block ends the hold before
        // UpdateConnectionPoints runs.
        TBlockResizeGuard hold(*Line);
        if (start) {
            // The index is set both as the user's choice and as the one in use, in the connection
            // and in the line, so that stored and drawn ends agree.
            Connection->SetUserStartConnectionIndex(i);
            Connection->SetStartConnectionIndex(i);
            Line->SetUserConnectionIndex1(i);
            Line->SetConnectionIndex1(i);
            Line->SetConnection1(solid);
        } else {
            Connection->SetUserEndConnectionIndex(i);
            Connection->SetEndConnectionIndex(i);
            Line->SetUserConnectionIndex2(i);
            Line->SetConnectionIndex2(i);
            Line->SetConnection2(solid);
        }
    }
    Line->UpdateConnectionPoints();
    fConMoveOldComp = nullptr;
    // Follows the recalculation, so the connection stores the final points before the change is
    // reported.
    fScene->ReadBackConnection(Connection);
    if (fListener) fListener->ConnectionChanged(Connection);
}

// ---- the canvas, the wheel and the keys ---------------------------------------------------------------------------

void TGraphicalPresenterForm::mousePressEvent(QMouseEvent* Event)
{
    QGraphicsView::mousePressEvent(Event);
    // The base class has offered the press to the items first. A grabber means a symbol or line
    // took it, and the canvas must not clear the selection or start a band.
    if (fScene->mouseGrabberItem()) return;
    // A press on the canvas itself.
    TakeFocus();
    if (fListener && !fListener->CloseOverview()) return;
    const QPoint p = ScenePoint(mapToScene(Event->pos()));
    if (Event->button() == Qt::LeftButton) {
        fIsDrawingFocusRect = true;
        fFocusRect = QRect(p, p);
        // Made at the first press and then kept; between uses it is hidden. The scene owns it.
        if (!fShapeFocusRect) {
            fShapeFocusRect = new QGraphicsRectItem;
            // A pen of width 0 is drawn one pixel wide at every zoom.
            fShapeFocusRect->setPen(QPen(Qt::gray, 0, Qt::DashLine));
            fShapeFocusRect->setBrush(Qt::NoBrush);
            fScene->addItem(fShapeFocusRect);
        }
        fShapeFocusRect->setRect(QRectF(p, QSizeF(0, 0)));
        fShapeFocusRect->setZValue(1e9);
        fShapeFocusRect->show();
    }
    // Runs for any mouse button, so after a right click on the canvas the context menu finds
    // nothing selected and offers "Add".
    ClearSelection();
}

void TGraphicalPresenterForm::mouseMoveEvent(QMouseEvent* Event)
{
    if (!fIsDrawingFocusRect) {
        QGraphicsView::mouseMoveEvent(Event);
        return;
    }
    const QPoint p = ScenePoint(mapToScene(Event->pos()));
    fFocusRect.setBottomRight(p);
    // The size is taken from the coordinates because a QRect's right edge is its left plus its
    // width minus one. It may be negative while dragging up or left; the release sorts that out.
    fShapeFocusRect->setRect(QRectF(fFocusRect.topLeft(), QSizeF(p.x() - fFocusRect.left(), p.y() - fFocusRect.top())));
}

void TGraphicalPresenterForm::mouseReleaseEvent(QMouseEvent* Event)
{
    if (!fIsDrawingFocusRect) {
        QGraphicsView::mouseReleaseEvent(Event);
        return;
    }
    fIsDrawingFocusRect = false;
    fShapeFocusRect->hide();
    // Drawn either way: the corners are put in order.
    const QPoint a = fFocusRect.topLeft();
    const QPoint b = ScenePoint(mapToScene(Event->pos()));
    // Dragging from (50, 80) to (20, 30) gives a band at (20, 30) of 30 by 50. The size comes from
    // the differences, so a click without movement gives 0 by 0 and selects nothing, as does a
    // drag straight along one axis.
    const QRect band(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QSize(std::abs(b.x() - a.x()), std::abs(b.y() - a.y())));
    if (band.isEmpty()) return;
    fInMultiSelect = true;
    // Touching the band is enough, an object need not lie inside it. Drawing objects that are part
    // of another item are left out, since they have a parent.
    for (QGraphicsItem* i : fScene->items())
        if (auto* o = dynamic_cast<TDrawObject*>(i); o && !i->parentItem() && o->BoundsRect().intersects(band))
            o->SetFocused(true);
    fInMultiSelect = false;
}

void TGraphicalPresenterForm::wheelEvent(QWheelEvent* Event)
{
    Event->accept();
    const QPoint delta = Event->angleDelta();
    // Qt reports 120 for one notch of a common wheel. The horizontal value is used when the
    // vertical one is 0. The division drops the rest, so a step of 60 gives 0 and is ignored.
    const int32_t notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120;
    if (notches == 0) return;
    // Other modifiers are masked out, and the comparison below is exact: Ctrl and Shift held
    // together scroll vertically.
    const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    auto scroll = [notches](QScrollBar* Bar) {
        // A positive notch scrolls towards the start. Two notches the other way give -2, which
        // adds 50 to the bar's value.
        Bar->setValue(std::clamp(Bar->value() - 25 * notches, 0, Bar->maximum()));
    };
    if (mods == Qt::ShiftModifier)
        scroll(horizontalScrollBar());
    else if (mods == Qt::ControlModifier) {
        // Outside 40 to 400 the zoom stays where it is.
        SetZoom(fCurZoomInPercent + 10 * notches);
    } else
        scroll(verticalScrollBar());
}

void TGraphicalPresenterForm::keyPressEvent(QKeyEvent* Event)
{
    // The main window's short-cuts work while the diagram has the focus.
    if (fListener) fListener->ForwardKeyDown(this, Event);
    // The keypad's Delete carries a modifier of its own, which is ignored here. With Shift, Ctrl
    // or Alt held, nothing is deleted.
    if (Event->key() == Qt::Key_Delete && (Event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) DeleteSelected();
    // Accepted whatever the key, so it does not travel on to the parent widget after having been
    // forwarded above. The base class is not called, so the view's own key scrolling does not take
    // place.
    Event->accept();
}

}  // namespace kx
