// Drawing a plant in the diagram of the started program: items added from the toolbar
// and the context menu at the clicked places, opened, renamed and deleted from the
// diagram, selection by click, shift-click and rubber band, dragging several symbols,
// moving a line's end, the wheel and the keys, the toolbar and the ribbon's diagram
// tools, and the visual-properties dialog with its icon picker; what was drawn survives
// a save and a reopen.
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DiagramSymbols.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/GUIRibbon.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/GraphicalPropertiesDlg.h"
#include "diagram/ui/GraphicalToolbarFrm.h"
#include "diagram/ui/SitesForms.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/ui/KVBaseForm.h"
#include "document/ui/KVBaseFormDialog.h"
#include "document/ui/KVMainDataForms.h"
#include "examples/PlantBuilding.h"
#include "overviews/ui/DataTreeModel.h"
#include "overviews/ui/KXDataMainForm.h"
#include "overviews/ui/KXLeftSideMenu.h"
#include "program/HookCensus.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/StrategyData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/diagram/PlantDiagramFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/StStorageFuelData.h"

#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace kx {
namespace {

// The entry of a menu reached by the captions of its submenus ("&" ignored).
QAction* Entry(QMenu* Menu, const QStringList& Path)
{
    QMenu* m = Menu;
    for (int i = 0; m && i < Path.size(); ++i) {
        // A shown entry before a hidden one of the same caption (the two "Add" menus).
        QAction* found = nullptr;
        for (QAction* a : m->actions())
            if (QString(a->text()).remove('&') == Path[i] && (!found || (!found->isVisible() && a->isVisible())))
                found = a;
        if (!found) return nullptr;
        if (i == Path.size() - 1) return found;
        m = found->menu();
    }
    return nullptr;
}

[[maybe_unused]] bool Shown(QMenu* Menu, const QString& Caption)
{
    QAction* a = Entry(Menu, {Caption});
    return a && a->isVisible();
}

// The text of a modal window's labels.
QString ModalText(QWidget* W)
{
    QString out;
    for (QLabel* l : W->findChildren<QLabel*>()) out += l->text() + '\n';
    return out;
}

// The symbols of F whose stored rectangles meet C's.
QStringList CoveredBy(const TGraphicalPresenter& F, const TGraphicalComponent* C)
{
    QStringList out;
    const QRect r(C->Left(), C->Top(), C->Width(), C->Height());
    for (const TGraphicalComponent* o : F.Components())
        if (o != C && r.intersects(QRect(o->Left(), o->Top(), o->Width(), o->Height()))) out << o->Name();
    return out;
}

// Picks Choice in the resource question.
test::TModalAction ChooseResource(const QString& Choice, QString* Asked = nullptr)
{
    return [Choice, Asked](QWidget* w) {
        if (Asked) *Asked = ModalText(w);
        auto* combo = w->findChild<QComboBox*>(QStringLiteral("Items"));
        ASSERT_NE(combo, nullptr);
        combo->setCurrentIndex(combo->findText(Choice));
        test::ClickButton(w, QStringLiteral("OK"));
    };
}
// Closes the data dialog of a new or opened item, noting whose it was.
test::TModalAction CloseDataDialog(QString* Caption = nullptr)
{
    return [Caption](QWidget* w) {
        if (Caption) *Caption = w->windowTitle() + '\n' + ModalText(w);
        EXPECT_NE(dynamic_cast<TKVBaseFormDialog*>(w), nullptr) << w->metaObject()->className();
        test::ClickButton(w, QStringLiteral("Cancel"));
    };
}
test::TModalAction Answer(const QString& Button, QString* Asked = nullptr)
{
    return [Button, Asked](QWidget* w) {
        if (Asked) *Asked = ModalText(w);
        test::ClickButton(w, Button);
    };
}

class DiagramDrawing : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        if (HasFatalFailure()) return;
        SetCurrentKVMain(&Alt());
        FForm->resize(1400, 900);
        ShowSite();
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TGraphicalController& Gc() { return *GetGraphicalController(&Alt()); }
    static TGraphicalPresenterForm& Form(uint32_t SiteId)
    {
        auto* f = dynamic_cast<TGraphicalPresenterForm*>(Gc().GetPresenterFormBySiteId(SiteId));
        EXPECT_NE(f, nullptr) << SiteId;
        return *f;
    }
    static uint32_t Site1() { return examples::FirstSiteId(Alt()); }
    // The site window shows the site's diagram under its toolbar.
    void ShowSite(bool Overview = false)
    {
        MainFormServices().ShowMainDiagram(Overview);
        test::ProcessEventsFor(50);
    }
    static TGraphicalToolbarForm* Toolbar(TGraphicalPresenterForm& F) { return TGraphicalToolbarForm::ToolbarOf(&F); }
    static TGraphicalComponent* ComponentNamed(TGraphicalPresenterForm& F, const QString& Name)
    {
        for (TGraphicalComponent* c : F.Components())
            if (c->Name() == Name) return c;
        return nullptr;
    }
    // The middle of a symbol in the viewport.
    static QPoint Centre(TGraphicalPresenterForm& F, TGraphicalComponent* C)
    {
        TSolidWithText* o = F.ObjectOf(C);
        return F.mapFromScene(QPointF(o->Left() + o->Width() / 2.0, o->Top() + o->Height() / 2.0 - 8));
    }
    static void Click(TGraphicalPresenterForm& F, QPoint P, Qt::MouseButton B = Qt::LeftButton,
                      Qt::KeyboardModifiers M = {})
    {
        QTest::mouseClick(F.viewport(), B, M, P);
    }
    static void Drag(TGraphicalPresenterForm& F, QPoint From, QPoint To, Qt::KeyboardModifiers M = {})
    {
        QTest::mousePress(F.viewport(), Qt::LeftButton, M, From);
        const QPoint mid = (From + To) / 2;
        QTest::mouseMove(F.viewport(), mid);
        QTest::mouseMove(F.viewport(), To);
        QTest::mouseRelease(F.viewport(), Qt::LeftButton, M, To);
    }
    // The drawing object the mouse meets at a viewport point (nullptr: the canvas).
    static TDrawObject* ObjectAt(TGraphicalPresenterForm& F, QPoint P)
    {
        for (QGraphicsItem* i : F.scene()->items(F.mapToScene(P)))
            if (auto* o = dynamic_cast<TDrawObject*>(i)) return o;
        return nullptr;
    }
    // The canvas point nearest to P going in direction D (viewport pixels).
    static QPoint FreePoint(TGraphicalPresenterForm& F, QPoint P, QPoint D)
    {
        while (ObjectAt(F, P)) P += D;
        return P;
    }
    // A point of the line where the mouse meets the line.
    static QPoint PointOn(TGraphicalPresenterForm& F, TConnector* L)
    {
        const QPoint a = L->ClientToScreen(L->BtnPoints().front()), b = L->ClientToScreen(L->BtnPoints()[1]);
        for (int k = 2; k < 9; ++k) {
            const QPoint p = F.mapFromScene(QPointF(a + (b - a) * k / 10));
            if (ObjectAt(F, p) == L) return p;
        }
        ADD_FAILURE() << "no point of the line is free";
        return QPoint();
    }
    // A right click at P and the context menu prepared for it.
    static QMenu* ContextAt(TGraphicalPresenterForm& F, QPoint P)
    {
        Click(F, P, Qt::RightButton);
        F.PrepareContextMenu(P);
        return F.PopupMenuActivatedFromHeader();
    }
    static QStringList Lines(const TGraphicalPresenter& F)
    {
        QStringList out;
        for (const TGraphicalConnection* l : F.ConnectionList())
            out << (l->StartComponent() ? l->StartComponent()->Name() : "?") + ">" +
                       (l->EndComponent() ? l->EndComponent()->Name() : "?");
        out.sort();
        return out;
    }
    bool InTree(TKVBaseData* Item)
    {
        auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
        if (!dm || !Item) return false;
        dm->UpdateDataTree();
        dm->DataTreeModel()->Sync();
        return dm->DataTreeModel()->IndexOf(Alt().GetSubData(Item)).isValid();
    }
    void SaveCloseReopen()
    {
        const QString file = FDir + "/drawn.kxpx";
        KVMainList().Save(file, false);
        FForm->UnMarkDataChanged();
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(file, false));
        SetCurrentKVMain(&Alt());
        ShowSite();
    }
};

TEST_F(DiagramDrawing, APlantDrawnFromTheToolbarAndTheContextMenuIsOpenedRenamedDeletedAndSaved)
{
    const THookCensus census = TakeHookCensus();
    for (const char* slot : {"DiagramCommandHooks.RunDataFormCommand", "DiagramCommandHooks.MainFormKeyDown",
                             "DiagramCommandHooks.RefreshToolbar", "DiagramCommandHooks.SetupNewProductionUnit"})
        EXPECT_FALSE(census.Empty().contains(QString::fromLatin1(slot))) << slot;
    TGraphicalPresenterForm& f = Form(Site1());
    TGraphicalToolbarForm* bar = Toolbar(f);
    ASSERT_NE(bar, nullptr) << "the site window docks the toolbar above the diagram";
    EXPECT_TRUE(f.isVisible());
    auto* host = FForm->findChild<TSitesfrm*>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->DiagramToolbar(), bar);

    // A boiler from the toolbar's add drop-down, which has no place to give: it takes a
    // free place in the units' column.
    f.SetNextPosToAdd(QPoint(500, 500));
    bar->addNewBarButton->trigger();
    EXPECT_EQ(f.NextPosToAdd(), QPoint(0, 0));
    QMenu* add = f.addNewBarPopupMenu();
    EXPECT_TRUE(add->isVisible()) << "the drop-down opens at the cursor";
    add->hide();
    QAction* boilerEntry = Entry(add, {"Energy Conversion Unit", ProductionUnitTypeName(puBoiler)});
    ASSERT_NE(boilerEntry, nullptr);
    QString boilerDialog;
    test::DriveModals({CloseDataDialog(&boilerDialog)});
    boilerEntry->trigger();
    TKVBaseData* boiler = test::ItemNamed(Alt(), ProductionUnitTypeName(puBoiler));
    ASSERT_NE(boiler, nullptr);
    EXPECT_TRUE(boilerDialog.contains(boiler->GetDataName())) << boilerDialog.toStdString();
    TGraphicalComponent* boilerC = f.GetComponentWithData(boiler);
    ASSERT_NE(boilerC, nullptr);
    EXPECT_EQ(boilerC->Left(), 270);
    EXPECT_EQ(CoveredBy(f, boilerC), QStringList());

    // A heat demand, a thermal store and a day-ahead market at right-clicked points.
    QString asked;
    test::DriveModals({ChooseResource("Heat", &asked), CloseDataDialog()});
    QMenu* menu = ContextAt(f, QPoint(400, 120));
    EXPECT_EQ(f.NextPosToAdd(), f.mapToScene(QPoint(400, 120)).toPoint());
    ASSERT_NE(Entry(menu, {"Add", "Demand", "New Demand"}), nullptr);
    Entry(menu, {"Add", "Demand", "New Demand"})->trigger();
    EXPECT_TRUE(asked.contains("Please select a resource:")) << asked.toStdString();
    auto* demand = dynamic_cast<TDemandData*>(test::ItemNamed(Alt(), "New Heat demand"));
    ASSERT_NE(demand, nullptr);
    EXPECT_EQ(demand->FuelId(), kHeatFuelID);
    EXPECT_EQ(demand->GetSiteID(), Site1());

    test::DriveModals({CloseDataDialog()});
    menu = ContextAt(f, QPoint(250, 320));
    Entry(menu, {"Add", "Store", "Thermal Store"})->trigger();
    auto* store = dynamic_cast<TStStorageFuelData*>(test::ItemNamed(Alt(), StorageKindToText(1)));
    ASSERT_NE(store, nullptr) << StorageKindToText(1).toStdString();

    test::DriveModals({ChooseResource("Electricity"), CloseDataDialog()});
    menu = ContextAt(f, QPoint(600, 320));
    Entry(menu, {"Add", "Market", "Day Ahead Market"})->trigger();
    auto* market = dynamic_cast<TPriorityPeriods*>(test::ItemNamed(Alt(), "New Day ahead market"));
    ASSERT_NE(market, nullptr);
    EXPECT_EQ(market->MainMarketType(), mmtWholesale);

    const QPoint at100 = f.mapToScene(QPoint(400, 120)).toPoint();
    TGraphicalComponent* demandC = f.GetComponentWithData(demand);
    ASSERT_NE(demandC, nullptr);
    EXPECT_EQ(QPoint(demandC->Left(), demandC->Top()), at100);
    EXPECT_EQ(QPoint(f.GetComponentWithData(store)->Left(), f.GetComponentWithData(store)->Top()),
              f.mapToScene(QPoint(250, 320)).toPoint());
    ASSERT_NE(f.GetComponentWithData(market), nullptr);
    for (TKVBaseData* d : std::initializer_list<TKVBaseData*>{boiler, demand, store, market})
        EXPECT_TRUE(InTree(d)) << d->GetDataName().toStdString();
    const QStringList lines = Lines(f);
    EXPECT_TRUE(lines.contains(boilerC->Name() + ">" + store->GetDataName())) << lines.join(", ").toStdString();
    EXPECT_TRUE(lines.contains(store->GetDataName() + ">New Heat demand")) << lines.join(", ").toStdString();

    // A double click opens the boiler in the data dialog.
    QString opened;
    test::DriveModals({CloseDataDialog(&opened)});
    QTest::mouseDClick(f.viewport(), Qt::LeftButton, {}, Centre(f, boilerC));
    EXPECT_TRUE(opened.contains(boiler->GetDataName())) << opened.toStdString();

    // Rename renames the node.
    Click(f, Centre(f, boilerC));
    ASSERT_EQ(f.FirstSelectedComponent(), boilerC);
    test::DriveModals({[](QWidget* w) {
        auto* d = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Rename");
        EXPECT_EQ(d->labelText(), "Component name:");
        d->setTextValue("Main boiler");
        d->accept();
    }});
    ContextAt(f, Centre(f, boilerC));
    f.actRename->trigger();
    EXPECT_EQ(boiler->GetDataName(), "Main boiler");
    EXPECT_EQ(boilerC->Name(), "Main boiler");

    // Delete: No keeps the demand (unselected), Yes removes symbol, node and lines.
    Click(f, Centre(f, demandC));
    ASSERT_EQ(f.FirstSelectedComponent(), demandC);
    test::DriveModals({Answer("No", &asked)});
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_TRUE(asked.contains("Are you sure you want to delete New Heat demand?")) << asked.toStdString();
    EXPECT_EQ(test::ItemNamed(Alt(), "New Heat demand"), demand);
    EXPECT_EQ(f.FirstSelectedComponent(), nullptr);
    Click(f, Centre(f, demandC));
    test::DriveModals({Answer("Yes")});
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(test::ItemNamed(Alt(), "New Heat demand"), nullptr);
    EXPECT_EQ(ComponentNamed(f, "New Heat demand"), nullptr);
    for (const QString& l : Lines(f)) EXPECT_FALSE(l.contains("New Heat demand")) << l.toStdString();

    // Saved and opened again: the same plant at the same places.
    QStringList names;
    for (TGraphicalComponent* c : f.Components()) names << QStringLiteral("%1@%2,%3").arg(c->Name()).arg(c->Left()).arg(c->Top());
    names.sort();
    const QStringList before = Lines(f);
    SaveCloseReopen();
    TGraphicalPresenterForm& g = Form(Site1());
    QStringList again;
    for (TGraphicalComponent* c : g.Components()) again << QStringLiteral("%1@%2,%3").arg(c->Name()).arg(c->Left()).arg(c->Top());
    again.sort();
    EXPECT_EQ(again, names);
    EXPECT_EQ(Lines(g), before);
}

// A new unit from the units grid's menu renamed in its editor: the symbol shows the name
// typed, not the preset one.
TEST_F(DiagramDrawing, ANewUnitRenamedInItsEditorShowsTheNewNameOnItsSymbol)
{
    auto* dm = dynamic_cast<TKXDataMainForm*>(FForm->DataFormOf(&Alt()));
    ASSERT_NE(dm, nullptr);
    dm->UpdateDataTree();
    for (const auto& item : dm->LeftSideMenu()->Items())
        if (item->SubId == 600) dm->LeftSideMenu()->tlMainClick(item->Node, false);
    test::ProcessEventsFor(200);
    auto* units = FForm->findChild<QMenu*>("ProductionUnitMenu");
    ASSERT_NE(units, nullptr);
    test::DriveModals({[](QWidget* w) {
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("lDataNameEdit"));
        ASSERT_NE(name, nullptr);
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Boiler"));
        test::ClickButton(w, QStringLiteral("OK"));
    }});
    for (QAction* a : units->actions())
        if (a->text() == ProductionUnitTypeName(puBoiler)) a->trigger();
    TKVBaseData* boiler = test::ItemNamed(Alt(), QStringLiteral("Boiler"));
    ASSERT_NE(boiler, nullptr);
    TGraphicalComponent* c = Form(Site1()).GetComponentWithData(boiler);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form(Site1()).ObjectOf(c)->Strings().value(0), "Boiler");
}

TEST_F(DiagramDrawing, SelectionDragsLineEndsAndTheWheelWorkWithTheMouseAndAreSaved)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());
    ASSERT_GT(f.viewport()->width(), 600);
    TGraphicalComponent* boiler = ComponentNamed(f, "Boiler");
    TGraphicalComponent* chp = ComponentNamed(f, "CHP");
    TGraphicalComponent* store = ComponentNamed(f, "Store");
    ASSERT_TRUE(boiler && chp && store);

    // Shift-click keeps the first symbol selected; dragging either moves both alike.
    // The clicks move nothing and change nothing; the drag changes both.
    boiler->Data()->SetGraphicalChanged(false);
    chp->Data()->SetGraphicalChanged(false);
    Click(f, Centre(f, boiler));
    Click(f, Centre(f, chp), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(f.SelectedComponents().size(), 2);
    EXPECT_FALSE(boiler->Data()->GetGraphicalChanged() || chp->Data()->GetGraphicalChanged());
    const QPoint b0(boiler->Left(), boiler->Top()), c0(chp->Left(), chp->Top());
    Drag(f, Centre(f, chp), Centre(f, chp) + QPoint(60, 40));
    EXPECT_EQ(QPoint(boiler->Left(), boiler->Top()), b0 + QPoint(60, 40));
    EXPECT_EQ(QPoint(chp->Left(), chp->Top()), c0 + QPoint(60, 40));
    EXPECT_TRUE(boiler->Data()->GetGraphicalChanged() && chp->Data()->GetGraphicalChanged());
    EXPECT_EQ(f.SelectedComponents().size(), 2) << "the drag keeps the selection";
    // A shift-click on a selected symbol takes it out; a right click on the canvas
    // clears the rest.
    Click(f, Centre(f, chp), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(f.SelectedComponents(), QList<TGraphicalComponent*>{boiler});
    Click(f, QPoint(f.viewport()->width() - 5, f.viewport()->height() - 5), Qt::RightButton);
    EXPECT_TRUE(f.SelectedComponents().isEmpty());

    // A rubber band selects the same either way, lines it crosses included.
    TSolidWithText* bo = f.ObjectOf(boiler);
    TSolidWithText* so = f.ObjectOf(store);
    const QRect band = bo->BoundsRect().united(so->BoundsRect()).adjusted(-4, -4, 4, 4);
    const QPoint tl = FreePoint(f, f.mapFromScene(band.topLeft()), QPoint(-1, -1)),
                 br = FreePoint(f, f.mapFromScene(band.bottomRight()), QPoint(1, 1));
    Drag(f, tl, br);
    const QList<TGraphicalComponent*> one = f.SelectedComponents();
    const QList<TGraphicalConnection*> oneLines = f.SelectedConnections();
    EXPECT_TRUE(one.contains(boiler) && one.contains(store));
    bool lineBetween = false;
    for (TGraphicalConnection* l : oneLines)
        lineBetween = lineBetween || (l->StartComponent() == boiler && l->EndComponent() == store);
    EXPECT_TRUE(lineBetween) << "the line from the boiler to the store lies in the band";
    Click(f, QPoint(f.viewport()->width() - 5, f.viewport()->height() - 5));
    EXPECT_TRUE(f.SelectedComponents().isEmpty());
    Drag(f, br, tl);
    EXPECT_EQ(f.SelectedComponents(), one);
    EXPECT_EQ(f.SelectedConnections(), oneLines);
    Click(f, QPoint(f.viewport()->width() - 5, f.viewport()->height() - 5));

    // A line's end moved to another connection point of its symbol.
    TGraphicalConnection* line = nullptr;
    for (TGraphicalConnection* l : f.ConnectionList())
        if (l->StartComponent() == boiler && l->EndComponent() == store) line = l;
    ASSERT_NE(line, nullptr);
    TConnector* lo = f.ObjectOf(line);
    auto scr = [&](int i) { return f.mapFromScene(QPointF(lo->ClientToScreen(lo->BtnPoints()[size_t(i)]))); };
    const int last = lo->ButtonCount() - 1;
    // The line is taken by its middle first (focused, it lies on top).
    Click(f, PointOn(f, lo));
    ASSERT_TRUE(lo->Focused());
    const int oldIndex = line->EndConnectionIndex();
    // The store's point farthest from the old one.
    int target = 0;
    int64_t best = -1;
    for (int i = 0; i < so->NumberOfConnectionPoints(); ++i) {
        const int64_t d = SquaredDistance(so->GetConnectionScreenPoint(i), so->GetConnectionScreenPoint(oldIndex));
        if (d > best) best = d, target = i;
    }
    const QPoint to = f.mapFromScene(QPointF(so->GetConnectionScreenPoint(target)));
    Drag(f, scr(last), to);
    EXPECT_EQ(line->UserEndConnectionIndex(), target);
    EXPECT_EQ(line->EndComponent(), store);
    EXPECT_EQ(lo->Connection2(), so) << "the end is tied to the store again";
    EXPECT_EQ(f.ObjectOf(line)->ClientToScreen(f.ObjectOf(line)->BtnPoints().back()), so->GetConnectionScreenPoint(target));

    // Control and the wheel zoom by 10 per notch within 40 and 400; the toolbar follows.
    auto wheel = [&](int Notches, Qt::KeyboardModifiers M) {
        QWheelEvent e(QPointF(100, 100), f.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120 * Notches),
                      Qt::NoButton, M, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(f.viewport(), &e);
    };
    wheel(1, Qt::ControlModifier);
    EXPECT_EQ(f.ZoomInPercent(), 110);
    EXPECT_EQ(Toolbar(f)->zoomEdit->value(), 110);
    ASSERT_TRUE(f.SetZoom(400));
    wheel(1, Qt::ControlModifier);
    EXPECT_EQ(f.ZoomInPercent(), 400);
    ASSERT_TRUE(f.SetZoom(45));
    wheel(-1, Qt::ControlModifier);
    EXPECT_EQ(f.ZoomInPercent(), 45);
    ASSERT_TRUE(f.SetZoom(300));
    // Without control the wheel scrolls: down scrolls down, shift scrolls sideways.
    f.verticalScrollBar()->setValue(0);
    wheel(-2, {});
    EXPECT_EQ(f.verticalScrollBar()->value(), 50);
    f.horizontalScrollBar()->setValue(0);
    wheel(-1, Qt::ShiftModifier);
    EXPECT_EQ(f.horizontalScrollBar()->value(), 25);
    wheel(4, Qt::ShiftModifier);
    EXPECT_EQ(f.horizontalScrollBar()->value(), 0) << "never before 0";
    ASSERT_TRUE(f.SetZoom(100));

    // The places and the line's end are in the saved file.
    const QPoint b1(boiler->Left(), boiler->Top()), c1(chp->Left(), chp->Top());
    EXPECT_EQ(line->UserEndConnectionIndex(), target) << "kept over the zooms";
    SaveCloseReopen();
    TGraphicalPresenterForm& g = Form(Site1());
    TGraphicalComponent* b = ComponentNamed(g, "Boiler");
    TGraphicalComponent* c = ComponentNamed(g, "CHP");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(QPoint(b->Left(), b->Top()), b1);
    EXPECT_EQ(QPoint(c->Left(), c->Top()), c1);
    bool found = false;
    for (TGraphicalConnection* l : g.ConnectionList())
        if (l->StartComponent() == b && l->EndComponent() && l->EndComponent()->Name() == "Store") {
            found = true;
            EXPECT_EQ(l->UserEndConnectionIndex(), target);
        }
    EXPECT_TRUE(found);
}

TEST_F(DiagramDrawing, TheContextMenuAndTheToolbarFollowTheSelection)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());
    TGraphicalToolbarForm* bar = Toolbar(f);
    ASSERT_NE(bar, nullptr);
    TGraphicalComponent* boiler = ComponentNamed(f, "Boiler");
    TGraphicalComponent* town = ComponentNamed(f, "Town 1");
    ASSERT_TRUE(boiler && town);
    TGraphicalConnection* line = nullptr;
    for (TGraphicalConnection* l : f.ConnectionList())
        if (l->ConnectionType() == gctKXV5CornerLine) line = l;
    ASSERT_NE(line, nullptr);
    const QPoint empty = FreePoint(f, QPoint(f.viewport()->width() - 5, f.viewport()->height() - 5), QPoint(-1, -1));

    // Nothing selected over the canvas: the site's "Add", the click as the next place,
    // and "Copy as Bitmap".
    QMenu* m = ContextAt(f, empty);
    EXPECT_EQ(f.NextPosToAdd(), f.mapToScene(empty).toPoint());
    EXPECT_EQ(GraphicData()->LastRightClick(), f.NextPosToAdd());
    EXPECT_TRUE(Shown(m, "Add"));
    EXPECT_TRUE(Entry(m, {"Add", "Store", "Thermal Store"}));
    EXPECT_FALSE(Entry(m, {"Add", "New Site"}) && Entry(m, {"Add", "New Site"})->isVisible()) << "that is the overview's";
    EXPECT_TRUE(f.actCopyAsBitmap->isVisible());
    EXPECT_FALSE(f.actDelete->isVisible());
    EXPECT_TRUE(f.actAutoArrange->isEnabled());

    // One symbol: open, visual properties, colours named by their place in the list.
    Click(f, Centre(f, boiler));
    m = ContextAt(f, Centre(f, boiler));
    EXPECT_FALSE(Shown(m, "Add"));
    for (QAction* a : {f.actProperties, f.actVisProperties, f.actDelete, f.actRename, f.actCopyComponent, f.actSaveComponent})
        EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    EXPECT_FALSE(f.actSyncToRef->isVisible()) << "the reference's unmodified item offers neither";
    EXPECT_FALSE(f.actDesynchronizeFromRef->isVisible());
    EXPECT_FALSE(f.actCopyAsBitmap->isVisible());
    EXPECT_FALSE(f.actAutoArrange->isEnabled());
    QMenu* colours = Entry(m, {"Color"})->menu();
    ASSERT_EQ(colours->actions().size(), int(GraphicData()->GetColors().size()));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(colours->actions()[i]->text(), QStringLiteral("Color %1").arg(i + 1));
    // A colour picked there colours the item.
    colours->actions()[2]->trigger();
    EXPECT_EQ(boiler->Color(), GraphicData()->GetColors()[2]);

    // One line, no symbol: no delete (the key does nothing either), the corner line has
    // no edge entries, a straight line of two points no "Remove Connector Edge".
    Click(f, empty);
    f.ObjectOf(line)->SetFocused(true);
    m = ContextAt(f, PointOn(f, f.ObjectOf(line)));
    ASSERT_EQ(f.SelectedConnections(), QList<TGraphicalConnection*>{line});
    EXPECT_FALSE(f.actDelete->isVisible());
    EXPECT_FALSE(f.actAddConnectorPoint->isVisible());
    EXPECT_FALSE(f.actRemoveConnectorPoint->isVisible());
    EXPECT_TRUE(f.actResetConnector->isVisible());
    EXPECT_TRUE(f.actConTypeEdgesLine->isChecked());
    const int before = int(Lines(f).size());
    {
        test::TNoModalGuard none;
        QTest::keyClick(&f, Qt::Key_Delete);
    }
    EXPECT_EQ(int(Lines(f).size()), before);
    f.actConTypeStraight->trigger();
    EXPECT_EQ(line->ConnectionType(), gctStraightLine);
    TConnector* straight = f.ObjectOf(line);
    ASSERT_NE(dynamic_cast<TV5StraightLine*>(straight), nullptr) << "a straight line is drawn now";
    EXPECT_TRUE(straight->Focused());
    m = ContextAt(f, PointOn(f, straight));
    EXPECT_EQ(f.actRemoveConnectorPoint->isVisible(), straight->ButtonCount() > 2);
    EXPECT_TRUE(f.actAddConnectorPoint->isVisible());
    const int points = straight->ButtonCount();
    f.actAddConnectorPoint->trigger();
    EXPECT_EQ(f.ObjectOf(line)->ButtonCount(), points + 1);
    m = ContextAt(f, PointOn(f, f.ObjectOf(line)));
    EXPECT_TRUE(f.actRemoveConnectorPoint->isVisible());

    // The toolbar: one symbol and one line delete only; one symbol all four.
    Click(f, Centre(f, boiler));
    f.ObjectOf(line)->SetFocused(true);
    EXPECT_TRUE(bar->deleteBarButton->isEnabled());
    for (QAction* a : {bar->copyBarButton, bar->saveBarButton, bar->openPropertiesBarButton}) EXPECT_FALSE(a->isEnabled());
    Click(f, empty);
    Click(f, Centre(f, boiler));
    for (QAction* a : {bar->deleteBarButton, bar->copyBarButton, bar->saveBarButton, bar->openPropertiesBarButton})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(bar->showSiteOverviewBarButton->isEnabled());
    EXPECT_EQ(bar->zoomEdit->minimum(), 40);
    EXPECT_EQ(bar->zoomEdit->maximum(), 400);
    EXPECT_EQ(bar->zoomEdit->singleStep(), 10);
    // 150 typed and Enter zooms the diagram; a zoom of the diagram shows in the edit.
    bar->zoomEdit->selectAll();
    QTest::keyClicks(bar->zoomEdit, "150");
    QTest::keyClick(bar->zoomEdit, Qt::Key_Return);
    EXPECT_EQ(f.ZoomInPercent(), 150);
    ASSERT_TRUE(f.SetZoom(120));
    EXPECT_EQ(bar->zoomEdit->value(), 120);
    EXPECT_EQ(dynamic_cast<TSitedata*>(test::ItemNamed(Alt(), "Site 1"))->ZoomFactor(), 120);
    ASSERT_TRUE(f.SetZoom(100));
    bar->showLabelsButton->trigger();
    EXPECT_FALSE(f.ShowComponentLabels());
    bar->showLabelsButton->trigger();

    // Two symbols whose deletion is declined one after the other: both unselected,
    // nothing deleted.
    Click(f, Centre(f, boiler));
    Click(f, Centre(f, town), Qt::LeftButton, Qt::ShiftModifier);
    ASSERT_EQ(f.SelectedComponents().size(), 2);
    QString first, second;
    test::DriveModals({Answer("No", &first), Answer("No", &second)});
    bar->deleteBarButton->trigger();
    EXPECT_TRUE((first + second).contains("delete Boiler?")) << first.toStdString();
    EXPECT_TRUE((first + second).contains("delete Town 1?")) << second.toStdString();
    EXPECT_TRUE(f.SelectedComponents().isEmpty());
    EXPECT_NE(test::ItemNamed(Alt(), "Boiler"), nullptr);
    EXPECT_NE(test::ItemNamed(Alt(), "Town 1"), nullptr);

    // "Copy as Bitmap": a picture of the diagram's drawn bounds on the clipboard.
    QGuiApplication::clipboard()->clear();
    f.actCopyAsBitmap->trigger();
    const QImage clip = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(clip.isNull());
    int right = 0, bottom = 0, left = INT_MAX, top = INT_MAX;
    for (QGraphicsItem* i : f.scene()->items())
        if (auto* o = dynamic_cast<TDrawObject*>(i); o && !i->parentItem()) {
            left = std::min(left, o->Left());
            top = std::min(top, o->Top());
            right = std::max(right, o->Left() + o->Width());
            bottom = std::max(bottom, o->Top() + o->Height());
        }
    EXPECT_EQ(clip.size(), QSize(right - left, bottom - top));

    // The overview: one transmission line offers save, rename and copy; the site's save
    // button and the overview button are off there.
    ShowSite(true);
    TGraphicalPresenterForm& o = Form(0);
    ASSERT_EQ(o.ConnectionList().size(), 1);
    o.ObjectOf(o.ConnectionList()[0])->SetFocused(true);
    m = ContextAt(o, PointOn(o, o.ObjectOf(o.ConnectionList()[0])));
    ASSERT_EQ(o.SelectedConnections().size(), 1);
    for (QAction* a : {o.actSaveComponent, o.actRename, o.actCopyComponent}) EXPECT_TRUE(a->isVisible()) << a->text().toStdString();
    TGraphicalToolbarForm* obar = Toolbar(o);
    ASSERT_NE(obar, nullptr);
    Click(o, Centre(o, o.Components()[0]));
    EXPECT_FALSE(obar->saveBarButton->isEnabled());
    EXPECT_FALSE(obar->showSiteOverviewBarButton->isEnabled());
    m = ContextAt(o, Centre(o, o.Components()[0]));
    EXPECT_FALSE(o.actCopyComponent->isVisible()) << "a site is never copied";
    m = ContextAt(o, FreePoint(o, QPoint(o.viewport()->width() - 5, o.viewport()->height() - 5), QPoint(-1, -1)));
    ASSERT_NE(Entry(m, {"Add", "New Site"}), nullptr);
    EXPECT_TRUE(Entry(m, {"Add"})->isVisible());
    EXPECT_TRUE(o.actNewTransmission->isEnabled()) << "the transmission window is registered at start-up";
    // "New Transmission" reaches that window by name only.
    TKVBaseForm* lines = GetOrCreateDataForm(Alt(), QStringLiteral("TTransmissionBaseForm"));
    ASSERT_NE(lines, nullptr);
    EXPECT_GE(lines->metaObject()->indexOfMethod("AddNew(uint,uint,uint)"), 0);
}

// The shown link of a diagram tool in the ribbon's "Interface Tools" (replaced links
// wait hidden for their deletion).
template <class T = QToolButton>
T* RibbonTool(TKXMainForm& Main, const char* Name)
{
    TKXRibbonGroup* group = Main.Ribbon()->FindGroup(QStringLiteral("Home"), QStringLiteral("Interface Tools"));
    if (!group) return nullptr;
    for (T* w : group->findChildren<T*>(QLatin1String(Name)))
        if (w->isVisibleTo(group)) return w;
    return nullptr;
}

TEST_F(DiagramDrawing, TheRibbonsInterfaceToolsAreTheShownDiagramsToolbar)
{
    // Wide enough that the tools group is laid out, not collapsed to its drop-down.
    FForm->resize(4000, 900);
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());
    TGraphicalToolbarForm* bar = Toolbar(f);
    ASSERT_NE(bar, nullptr);
    auto* host = FForm->findChild<TSitesfrm*>();
    ASSERT_NE(host, nullptr);
    auto tool = [this](const char* Name) { return RibbonTool(*FForm, Name); };

    // Without the GUI toolbar the top panel has no height: the diagram fills the window,
    // and the ribbon shows the toolbar's own items.
    EXPECT_FALSE(GraphicData()->UseGUIToolbar());
    EXPECT_FALSE(host->paTopPanel->isVisibleTo(host));
    EXPECT_EQ(f.parentWidget(), host);
    EXPECT_EQ(f.geometry(), host->rect());
    for (QAction* a : {bar->zoomToFitBarButton, bar->autoArrangeBarButton, bar->showLabelsButton, bar->addNewBarButton,
                       bar->loadBarButton, bar->deleteBarButton, bar->saveBarButton, bar->copyBarButton,
                       bar->showSiteOverviewBarButton, bar->copyAsBitmapBarButton}) {
        QToolButton* link = tool(a->objectName().toLatin1().constData());
        ASSERT_NE(link, nullptr) << a->objectName().toStdString();
        EXPECT_EQ(link->defaultAction(), a) << a->objectName().toStdString();
        EXPECT_FALSE(link->text().isEmpty()) << "captioned in the ribbon";
    }
    EXPECT_EQ(tool("openPropertiesBarButton"), nullptr) << "kept, not shown";

    // A unit added from the ribbon's "Add" takes a free place in the units' column.
    const QList<TGraphicalComponent*> was = f.Components();
    f.SetNextPosToAdd(QPoint(300, 300));
    tool("addNewBarButton")->click();
    QMenu* add = f.addNewBarPopupMenu();
    EXPECT_TRUE(add->isVisible());
    add->hide();
    test::DriveModals({CloseDataDialog()});
    Entry(add, {"Energy Conversion Unit", ProductionUnitTypeName(puBoiler)})->trigger();
    TGraphicalComponent* added = nullptr;
    for (TGraphicalComponent* c : f.Components())
        if (!was.contains(c)) added = c;
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Left(), 270);
    EXPECT_EQ(CoveredBy(f, added), QStringList());
    ASSERT_NE(dynamic_cast<TEnergyPlant*>(added->Data()), nullptr);

    // Delete, copy, save (and the hidden properties) follow the diagram's selection.
    TGraphicalConnection* line = f.ConnectionList().value(0);
    ASSERT_NE(line, nullptr);
    const QPoint empty = FreePoint(f, QPoint(f.viewport()->width() - 5, f.viewport()->height() - 5), QPoint(-1, -1));
    struct TCase {
        const char* What;
        bool Symbol, Line, Delete, Single;
    };
    for (const TCase& c : {TCase{"nothing", false, false, false, false}, TCase{"one symbol", true, false, true, true},
                           TCase{"a symbol and a line", true, true, true, false},
                           TCase{"one line", false, true, true, false}}) {
        Click(f, empty);
        if (c.Symbol) Click(f, Centre(f, added));
        if (c.Line) f.ObjectOf(line)->SetFocused(true);
        EXPECT_EQ(tool("deleteBarButton")->isEnabled(), c.Delete) << c.What;
        EXPECT_EQ(tool("copyBarButton")->isEnabled(), c.Single) << c.What;
        EXPECT_EQ(tool("saveBarButton")->isEnabled(), c.Single) << c.What;
        EXPECT_EQ(bar->openPropertiesBarButton->isEnabled(), c.Single) << c.What;
    }
    // Copy from the ribbon copies the unit; delete from the ribbon deletes the copy.
    Click(f, empty);
    Click(f, Centre(f, added));
    const QString name = added->Data()->GetDataName();
    const int units = Alt().SubDataById(600)->SubData().Count();
    {
        test::TNoModalGuard none;
        tool("copyBarButton")->click();
    }
    ASSERT_EQ(Alt().SubDataById(600)->SubData().Count(), units + 1);
    TKVBaseData* copy = Alt().SubDataById(600)->SubData().Items(units).BaseData();
    ASSERT_NE(copy, nullptr);
    TGraphicalComponent* copyC = f.GetComponentWithData(copy);
    ASSERT_NE(copyC, nullptr) << "the copy is drawn on the same site";
    // (It may lie under the original's symbol.)
    Click(f, empty);
    f.ObjectOf(copyC)->SetFocused(true);
    ASSERT_EQ(f.SelectedComponents(), QList<TGraphicalComponent*>{copyC});
    const QString copyName = copy->GetDataName();
    EXPECT_NE(copyName, name);
    QString asked;
    test::DriveModals({Answer("Yes", &asked)});
    tool("deleteBarButton")->click();
    EXPECT_TRUE(asked.contains("delete " + copyName + "?")) << asked.toStdString();
    EXPECT_EQ(Alt().SubDataById(600)->SubData().Count(), units);
    EXPECT_EQ(test::ItemNamed(Alt(), name), added->Data());

    // The ribbon's zoom field types into the toolbar's and follows the diagram's zoom.
    auto* zoom = RibbonTool<QSpinBox>(*FForm, "zoomEdit");
    ASSERT_NE(zoom, nullptr);
    zoom->setValue(150);
    EXPECT_EQ(f.ZoomInPercent(), 150);
    EXPECT_EQ(bar->zoomEdit->value(), 150);
    ASSERT_TRUE(f.SetZoom(100));
    EXPECT_EQ(zoom->value(), 100);

    // The site box shows site 2's diagram: the ribbon's tools act on it now.
    const uint32_t site2 = test::ItemNamed(Alt(), "Site 2")->UniqueID();
    EXPECT_EQ(GUIRibbonSiteText(), "Site 1");
    GUIRibbonChooseSite("Site 2");
    EXPECT_EQ(GetSitesDataCalc()->GetActiveSiteID(), site2);
    EXPECT_EQ(host->DockedDiagram(), &Form(site2));
    EXPECT_EQ(Toolbar(Form(site2)), bar) << "the window's one toolbar drives the diagram it shows";
    tool("addNewBarButton")->click();
    EXPECT_TRUE(Form(site2).addNewBarPopupMenu()->isVisible());
    Form(site2).addNewBarPopupMenu()->hide();
    EXPECT_EQ(GUIRibbonLinkCount(), 14);

    // Its overview button shows the overview, whose own toolbar the ribbon shows then.
    tool("showSiteOverviewBarButton")->click();
    test::ProcessEventsFor(20);
    TGraphicalPresenterForm& o = Form(0);
    EXPECT_TRUE(o.isVisible());
    EXPECT_EQ(GUIRibbonSiteText(), "Site Overview");
    ASSERT_NE(tool("showSiteOverviewBarButton"), nullptr);
    EXPECT_FALSE(tool("showSiteOverviewBarButton")->isEnabled());
    tool("addNewBarButton")->click();
    EXPECT_TRUE(o.addSiteOverviewBarPopupMenu()->isVisible());
    o.addSiteOverviewBarPopupMenu()->hide();
    auto* overview = FForm->findChild<TSitesBaseForm*>();
    ASSERT_NE(overview, nullptr);
    EXPECT_EQ(o.geometry(), overview->rect());

    // With the GUI toolbar in use the toolbar shows in the 30-pixel top panel, the
    // diagram below it, also after the window was resized.
    GraphicData()->SetUseGUIToolbar(true);
    GUIRibbonChooseSite("Site 1");
    EXPECT_EQ(host->DockedDiagram(), &f);
    EXPECT_TRUE(bar->isVisibleTo(host));
    EXPECT_EQ(host->paTopPanel->geometry(), QRect(0, 0, host->width(), 30));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, host->width(), 30));
    EXPECT_EQ(f.geometry(), QRect(0, 30, host->width(), host->height() - 30));
    FForm->resize(1200, 800);
    test::ProcessEventsFor(20);
    EXPECT_EQ(f.geometry(), QRect(0, 30, host->width(), host->height() - 30));
    EXPECT_EQ(host->paTopPanel->width(), host->width());
    GraphicData()->SetUseGUIToolbar(false);
    host->FormResize();
    EXPECT_EQ(f.geometry(), host->rect());
}

TEST_F(DiagramDrawing, TheVisualPropertiesDialogAndTheIconPickerChangeHowASymbolLooks)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());
    TGraphicalComponent* town = ComponentNamed(f, "Town 1");
    ASSERT_NE(town, nullptr);

    // The picker opened on the 4th built-in demand icon selects it; "Remove" only for
    // a user icon.
    TPictureDetails fourth{icatDemand, 3, GraphicData()->GetIconName(icatDemand, 3)};
    {
        TKXV5PictureDialogForm picker(&f, fourth);
        QTreeWidgetItem* cur = picker.IconList()->currentItem();
        ASSERT_NE(cur, nullptr);
        EXPECT_EQ(cur->parent()->text(0), "Demands");
        EXPECT_EQ(cur->parent()->indexOfChild(cur), 3);
        EXPECT_EQ(picker.fSelectedDetails.Group, icatDemand);
        EXPECT_EQ(picker.fSelectedDetails.ImageIndex, 3);
        EXPECT_FALSE(picker.RemoveButton()->isEnabled());
        QStringList headers;
        for (int i = 0; i < picker.IconList()->topLevelItemCount(); ++i) headers << picker.IconList()->topLevelItem(i)->text(0);
        EXPECT_EQ(headers, (QStringList{"Fuels", "Chemicals", "Conversion units", "Technical", "Stores", "Demands", "Other",
                                        "User icons", "Legacy"}));
        // Three user icons; the 2nd legacy item is the legacy group at index 1.
        for (int i = 0; i < 3; ++i) {
            QImage img(16, 16, QImage::Format_ARGB32);
            img.fill(QColor(40 * i, 100, 200));
            const QString file = FDir + QStringLiteral("/user%1.png").arg(i);
            ASSERT_TRUE(img.save(file));
            EXPECT_TRUE(picker.AddIconFile(file));
        }
        EXPECT_EQ(picker.Item("User icons", 2)->text(0), "user2.png");
        picker.SelectItem(picker.Item("Legacy", 1));
        EXPECT_EQ(picker.fSelectedDetails.Group, icatLegacy);
        EXPECT_EQ(picker.fSelectedDetails.ImageIndex, 1);
        EXPECT_FALSE(picker.RemoveButton()->isEnabled());
        picker.SelectItem(picker.Item("User icons", 1));
        EXPECT_TRUE(picker.RemoveButton()->isEnabled());
        EXPECT_EQ(picker.fSelectedDetails.Filename, FDir + "/user1.png") << "a user icon names its file";
        picker.RemoveSelectedUserIcon();
        EXPECT_EQ(GraphicData()->CustomIconList().size(), 2u);
        // A file that is no picture is refused with the loader's message.
        const QString bad = FDir + "/not-a-picture.png";
        QFile(bad).open(QIODevice::WriteOnly);
        QString said;
        test::DriveModals({Answer("OK", &said)});
        EXPECT_FALSE(picker.AddIconFile(bad));
        EXPECT_TRUE(said.contains("not-a-picture.png")) << said.toStdString();
        EXPECT_EQ(GraphicData()->CustomIconList().size(), 2u);
    }

    // A built-in icon with OK makes the file name "BI:"; a user icon keeps its file.
    {
        TGraphicalPropertiesDialog d(&f, town);
        EXPECT_EQ(d.windowTitle(), "Visual Properties");
        d.TakeChosenIcon(fourth);
        d.accept();
    }
    EXPECT_EQ(town->FileName(), "BI:");
    EXPECT_EQ(town->IconDetails().Group, icatDemand);
    EXPECT_EQ(town->IconDetails().ImageIndex, 3);
    {
        TGraphicalPropertiesDialog d(&f, town);
        d.TakeChosenIcon({icatUser, 0, GraphicData()->CustomIconList()[0].FilePath});
        d.accept();
    }
    EXPECT_EQ(town->FileName(), GraphicData()->CustomIconList()[0].FilePath);
    // Cancel changes nothing.
    {
        TGraphicalPropertiesDialog d(&f, town);
        d.TakeChosenIcon(fourth);
        d.ShapeBox()->setCurrentIndex(d.ShapeBox()->findText("Square"));
        d.reject();
    }
    EXPECT_EQ(town->FileName(), GraphicData()->CustomIconList()[0].FilePath);
    EXPECT_NE(town->Shape(), gsKXV5Square);

    // A colour outside the list comes from the colour dialog and is kept as "Custom";
    // cancelled, the colour before stays; a list colour chosen there is its entry.
    auto pick = [](QColor C) -> test::TModalAction {
        return [C](QWidget* w) {
            auto* dlg = qobject_cast<QColorDialog*>(w);
            ASSERT_NE(dlg, nullptr) << w->metaObject()->className();
            if (!C.isValid()) return dlg->reject();
            dlg->setCurrentColor(C);
            dlg->accept();
        };
    };
    const int32_t own = 0x563412;  // red 0x12, green 0x34, blue 0x56 as 0x00BBGGRR
    {
        TGraphicalPropertiesDialog d(&f, town);
        const int more = d.ColorBox()->count() - 1;
        EXPECT_EQ(d.ColorBox()->itemText(more), "More colors...");
        EXPECT_EQ(more, int(GraphicData()->GetColors().size()));
        const int32_t before = d.SelectedColor();
        test::DriveModals({pick(QColor())});
        d.ColorBox()->setCurrentIndex(more);
        EXPECT_EQ(d.SelectedColor(), before);
        test::DriveModals({pick(QColor(0x12, 0x34, 0x56))});
        d.ColorBox()->setCurrentIndex(more);
        EXPECT_EQ(d.ColorBox()->currentText(), "Custom");
        EXPECT_EQ(d.SelectedColor(), own);
        d.ShapeBox()->setCurrentIndex(d.ShapeBox()->findText("Square"));
        const QImage pv = d.PreviewImage();
        EXPECT_EQ(pv.pixelColor(pv.width() / 2, 2), QColor(0x12, 0x34, 0x56));
        d.ShapeBox()->setCurrentIndex(0);
        d.accept();
    }
    EXPECT_EQ(town->Data()->Color(), own);
    {
        TGraphicalPropertiesDialog d(&f, town);
        EXPECT_EQ(d.ColorBox()->currentText(), "Custom");
        EXPECT_EQ(d.SelectedColor(), own);
        test::DriveModals({pick(ToQColor(GraphicData()->GetColors()[1]))});
        d.ColorBox()->setCurrentIndex(d.ColorBox()->count() - 1);
        EXPECT_EQ(d.ColorBox()->currentText(), "Color 2");
        d.reject();
    }
    EXPECT_EQ(town->Data()->Color(), own) << "Cancel keeps the colour";

    // Circle to square at 150 %: the symbol stays in its place and at the zoom.
    {
        TGraphicalPropertiesDialog d(&f, town);
        d.ShapeBox()->setCurrentIndex(d.ShapeBox()->findText("Circle"));
        d.accept();
    }
    ASSERT_TRUE(f.SetZoom(150));
    const QRect was = f.ObjectOf(town)->BoundsRect();
    const QPoint stored(town->Left(), town->Top());
    {
        TGraphicalPropertiesDialog d(&f, town);
        EXPECT_EQ(d.ShapeBox()->currentText(), "Circle");
        d.ShapeBox()->setCurrentIndex(d.ShapeBox()->findText("Square"));
        // The preview paints the square in the chosen colour.
        const QImage pv = d.PreviewImage();
        EXPECT_EQ(pv.pixelColor(pv.width() / 2, 2), ToQColor(d.SelectedColor()));
        d.accept();
    }
    TSolidWithText* now = f.ObjectOf(town);
    ASSERT_NE(dynamic_cast<TV5Square*>(now), nullptr);
    EXPECT_EQ(now->ZoomInPercent(), 150);
    EXPECT_EQ(now->BoundsRect().topLeft(), was.topLeft());
    EXPECT_EQ(QPoint(town->Left(), town->Top()), stored);
    ASSERT_TRUE(f.SetZoom(100));

    // The visual properties from the context menu, with OK: the appearance goes to the
    // item's other components.
    Click(f, Centre(f, town));
    QString title;
    test::DriveModals({[&](QWidget* w) {
        title = w->windowTitle();
        auto* d = dynamic_cast<TGraphicalPropertiesDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->ShapeBox()->setCurrentIndex(d->ShapeBox()->findText("Rectangle"));
        test::ClickButton(w, "OK");
    }});
    ContextAt(f, Centre(f, town));
    f.actVisProperties->trigger();
    EXPECT_EQ(title, "Visual Properties");
    EXPECT_EQ(town->Shape(), gsKXV5Rectangle);
    EXPECT_TRUE(town->Data()->GetGraphicalChanged());

    // A bus offers only "<Not defined>" (disabled), no picture choice and no "Defaults".
    TGraphicalComponent bus;
    bus.SetShape(gsConnectionBus);
    bus.SetUnitType(gutFuelBus);
    {
        TGraphicalPropertiesDialog d(&f, &bus);
        ASSERT_EQ(d.ShapeBox()->count(), 6);
        EXPECT_EQ(d.ShapeBox()->currentText(), "<Not defined>");
        EXPECT_FALSE(d.ShapeBox()->isEnabled());
        EXPECT_TRUE(d.DefaultsButton()->isHidden());
        d.ChooseIcon();  // nothing opens
    }
    {
        TGraphicalPropertiesDialog d(&f, town);
        EXPECT_EQ(d.ShapeBox()->count(), 5) << "no bus shape for a symbol";
        d.SetDefaults();
        EXPECT_EQ(d.ShapeBox()->currentText(), "Default");
        EXPECT_TRUE(d.ShowLabelBox()->isChecked());
    }
}

TEST_F(DiagramDrawing, AnIconChangedInTheReferenceGoesToTheAlternativesThatKeepTheItem)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    // Two alternatives copied from the reference by the main window's command.
    FForm->btCreateAlternativeClick();
    FForm->btCreateAlternativeClick();
    ASSERT_EQ(KVMainList().Count(), 3);
    TKVMain& second = *KVMainList().Items(1);
    TKVMain& third = *KVMainList().Items(2);
    TKVBaseData* item = test::ItemNamed(Alt(), "Town 1");
    ASSERT_NE(item, nullptr);
    auto firstComponent = [item](TKVMain& A) -> TGraphicalComponent* {
        TKVSubData* n = A.GetSubDataByIdAndBaseData(item);
        TKVGraphComponentCollection* links = n && n->BaseData() ? &n->BaseData()->GetPrimaryGraphComponents() : nullptr;
        return links && links->Count() > 0 ? links->Items(0).GraphicalComponent() : nullptr;
    };
    ASSERT_NE(firstComponent(second), nullptr);
    ASSERT_NE(firstComponent(third), nullptr);
    ASSERT_NE(firstComponent(second), firstComponent(Alt()));
    // The third alternative has its own version of the demand.
    third.GetSubDataByIdAndBaseData(item)->BaseData()->SetModifiedInAlternative(true);
    const TPictureDetails thirds = firstComponent(third)->IconDetails();

    SetCurrentKVMain(&Alt());
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());
    TGraphicalComponent* town = ComponentNamed(f, "Town 1");
    ASSERT_NE(town, nullptr);
    const TPictureDetails fourth{icatDemand, 3, GraphicData()->GetIconName(icatDemand, 3)};
    ASSERT_FALSE(thirds.Group == fourth.Group && thirds.ImageIndex == fourth.ImageIndex);
    Click(f, Centre(f, town));
    test::DriveModals({[&](QWidget* w) {
        auto* d = dynamic_cast<TGraphicalPropertiesDialog*>(w);
        ASSERT_NE(d, nullptr);
        d->TakeChosenIcon(fourth);
        d->ShapeBox()->setCurrentIndex(d->ShapeBox()->findText("Ellipse"));
        test::ClickButton(w, "OK");
    }});
    ContextAt(f, Centre(f, town));
    f.actVisProperties->trigger();
    ASSERT_EQ(town->IconDetails().ImageIndex, 3);

    TGraphicalComponent* there = firstComponent(second);
    EXPECT_EQ(there->IconDetails().Group, icatDemand);
    EXPECT_EQ(there->IconDetails().ImageIndex, 3);
    EXPECT_EQ(there->FileName(), "BI:");
    EXPECT_EQ(there->Shape(), gsKXV5Ellipse);
    TGraphicalComponent* kept = firstComponent(third);
    EXPECT_EQ(kept->IconDetails().Group, thirds.Group);
    EXPECT_EQ(kept->IconDetails().ImageIndex, thirds.ImageIndex);
    EXPECT_NE(kept->Shape(), gsKXV5Ellipse);
    EXPECT_EQ(CurrentKVMain(), &Alt()) << "the reference is current again";
}

TEST_F(DiagramDrawing, TheControllersCommandsAskForCarriersAndKeepTheirSites)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    ShowSite();
    TGraphicalController& gc = Gc();
    const uint32_t site1 = Site1();
    const uint32_t site2 = test::ItemNamed(Alt(), "Site 2")->UniqueID();
    QPoint at(120, 80);

    // A generic store asks for the carrier and is named after it.
    test::DriveModals({ChooseResource("Gas"), CloseDataDialog()});
    gc.AddNewData(gutStore, site1, at, 0);
    auto* gasStore = dynamic_cast<TStStorageFuelData*>(test::ItemNamed(Alt(), "Gas Storage"));
    ASSERT_NE(gasStore, nullptr);
    EXPECT_EQ(gasStore->FuelId(), test::ItemNamed(Alt(), "Gas")->UniqueID());
    EXPECT_EQ(gasStore->GetSiteID(), site1);
    EXPECT_EQ(gc.SiteIdToUseOnNextAdd(), 0u);

    // A cancelled carrier question adds no demand and presets no site.
    const int demands = Alt().SubDataById(500)->SubData().Count();
    test::DriveModals({Answer("Cancel")});
    gc.AddNewData(gutDemand, site2, at, 0);
    EXPECT_EQ(Alt().SubDataById(500)->SubData().Count(), demands);
    EXPECT_EQ(gc.SiteIdToUseOnNextAdd(), 0u);

    // A day-ahead market: user-defined strategy or not; on every site for a carrier
    // without restricted transmission, only on its own site for a restricted one.
    struct TCase {
        TStrategyMode Mode;
        bool Restricted;
        TMarketType Expected;
    };
    int n = 0;
    for (const TCase& c : {TCase{smUserDefined, false, mtSpotMarketUserDef}, TCase{smMinimizeNPC, true, mtSpotMarketAuto}}) {
        GetStrategyDataCalc()->GetData()->SetStrategyMode(c.Mode);
        auto* gas = dynamic_cast<TFuels*>(test::ItemNamed(Alt(), "Gas"));
        gas->SetRestrictedTransmission(c.Restricted);
        const QString name = QStringLiteral("Market %1").arg(++n);
        test::DriveModals({ChooseResource("Gas"), CloseDataDialog()});
        gc.AddNewData(gutMarket, site2, at, 2);
        auto* m = dynamic_cast<TPriorityPeriods*>(Alt().SubDataById(690)->SubData().Items(Alt().SubDataById(690)->SubData().Count() - 1).BaseData());
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->MarketType(), c.Expected) << n;
        EXPECT_EQ(m->FuelId(), gas->UniqueID());
        EXPECT_EQ(Form(site2).GetComponentWithData(m) != nullptr, true) << n;
        EXPECT_EQ(Form(site1).GetComponentWithData(m) != nullptr, !c.Restricted) << n;
        EXPECT_EQ(gc.SiteIdToUseOnNextAdd(), 0u);
    }

    // A new resource is followed by the offer of a matching market.
    QString offer;
    test::DriveModals({CloseDataDialog(), Answer("No", &offer)});
    gc.AddNewData(gutFuelBus, 0, at, 0);
    EXPECT_NE(test::ItemNamed(Alt(), "New Resource"), nullptr);
    EXPECT_FALSE(offer.isEmpty());

    // An unknown unit type is refused by name.
    try {
        gc.AddNewData(gutNone, site1, at, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Unit Type \"gutNone\" not implemented");
    }

    // Copying a unit puts the copy on the diagram's site; the site symbol on a site's
    // diagram cannot be deleted there.
    TGraphicalPresenterForm& f2 = Form(site2);
    TGraphicalComponent* boiler = Form(site1).GetComponentWithData(test::ItemNamed(Alt(), "Boiler"));
    gc.CopyComponent(site2, boiler);
    auto* copy = dynamic_cast<TEnergyPlant*>(test::ItemNamed(Alt(), "Boiler_Copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetSiteID(), site2);
    EXPECT_NE(f2.GetComponentWithData(copy), nullptr);
    EXPECT_EQ(gc.SiteIdToUseOnNextAdd(), 0u);
    TGraphicalComponent* siteOnDiagram = nullptr;
    for (TGraphicalComponent* c : f2.Components())
        if (c->UnitType() == gutSite) siteOnDiagram = c;
    ASSERT_NE(siteOnDiagram, nullptr);
    QString refused;
    test::DriveModals({Answer("OK", &refused)});
    EXPECT_FALSE(gc.DeleteComponent(siteOnDiagram));
    EXPECT_TRUE(refused.contains("Go to Site Overview in order to delete Sites and Transmissions")) << refused.toStdString();

    // Renaming goes to the item; a site symbol's popup never offers copying.
    gc.RenameComponent(f2.GetComponentWithData(copy), "Second boiler");
    EXPECT_EQ(copy->GetDataName(), "Second boiler");
    const TPopupMenuButtons b = gc.GetPopupMenuButtons(siteOnDiagram);
    EXPECT_EQ(std::count(b.begin(), b.end(), pmbCopy), 0);

    // The main window's short-cuts work while the diagram has the focus.
    int engineering = 0;
    const auto before = MainFormServices().ShowEngineeringMode;
    MainFormServices().ShowEngineeringMode = [&](TKXMainForm&) { ++engineering; };
    QTest::keyClick(&f2, Qt::Key_F8, Qt::ControlModifier | Qt::AltModifier);
    MainFormServices().ShowEngineeringMode = before;
    EXPECT_EQ(engineering, 1);
}

TEST_F(DiagramDrawing, BackgroundPicturesItemFilesAndTheEconomyMenuOfASymbol)
{
    test::BuildTwoSiteDiagramPlant(Alt());
    Gc().AutoArrangeAllForms();
    ShowSite();
    TGraphicalPresenterForm& f = Form(Site1());

    // A picture file that cannot be read keeps the picture shown, and says why.
    QImage red(20, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString good = FDir + "/back.png";
    ASSERT_TRUE(red.save(good));
    EXPECT_TRUE(f.LoadBackgroundImage(good));
    EXPECT_EQ(f.BackgroundImage().size(), QSize(20, 10));
    const QString bad = FDir + "/back-broken.png";
    {
        QFile out(bad);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("not a picture");
    }
    QString said;
    test::DriveModals({Answer("OK", &said)});
    EXPECT_FALSE(f.LoadBackgroundImage(bad));
    EXPECT_TRUE(said.contains("back-broken.png")) << said.toStdString();
    EXPECT_EQ(f.BackgroundImage().size(), QSize(20, 10));
    EXPECT_EQ(dynamic_cast<TSitedata*>(test::ItemNamed(Alt(), "Site 1"))->BackgroundImage().size(), QSize(20, 10));
    f.ClearBackgroundImage();
    EXPECT_TRUE(f.BackgroundImage().isNull());

    // A payment that names the demand is offered in the symbol's "Economy" menu and
    // opens from there.
    examples::AddPayment(Alt(), "Revenues", "Heat revenue", "Demand(Town 1)", 40, QString());
    TGraphicalComponent* town = ComponentNamed(f, "Town 1");
    ASSERT_NE(town, nullptr);
    std::vector<TEcoMenuEntry> eco;
    Gc().FillEconomyMenu(town, Site1(), eco);
    std::function<bool(const std::vector<TEcoMenuEntry>&)> holds = [&](const std::vector<TEcoMenuEntry>& L) {
        for (const TEcoMenuEntry& e : L)
            if ((e.Tag != 0 && e.Hint == "Heat revenue") || holds(e.Children)) return true;
        return false;
    };
    EXPECT_TRUE(holds(eco));
    std::vector<TEcoMenuEntry> none;
    Gc().FillEconomyMenu(ComponentNamed(f, "Boiler"), Site1(), none);
    EXPECT_FALSE(holds(none));
    Click(f, Centre(f, town));
    QMenu* m = ContextAt(f, Centre(f, town));
    QAction* economy = Entry(m, {"Economy"});
    ASSERT_NE(economy, nullptr);
    EXPECT_TRUE(economy->isVisible());
    QAction* payment = nullptr;
    std::function<void(QMenu*)> find = [&](QMenu* M) {
        for (QAction* a : M->actions()) {
            if (a->text() == "Heat revenue") payment = a;
            if (a->menu()) find(a->menu());
        }
    };
    find(economy->menu());
    ASSERT_NE(payment, nullptr);
    QString opened;
    test::DriveModals({CloseDataDialog(&opened)});
    payment->trigger();
    EXPECT_TRUE(opened.contains("Heat revenue")) << opened.toStdString();

    // A demand saved to its own file from the diagram and loaded back through the load
    // menu.
    QPoint at(700, 400);
    test::DriveModals({ChooseResource("Heat"), CloseDataDialog()});
    Gc().AddNewData(gutDemand, Site1(), at, 0);
    TGraphicalComponent* drawn = ComponentNamed(f, "New Heat demand");
    ASSERT_NE(drawn, nullptr);
    Click(f, Centre(f, drawn));
    QString saved;
    BaseFormHooks().SaveFileName = [&](const QString&, const QString& Ext, const QString&, QString& File) {
        File = saved = FDir + "/drawn." + Ext;
        return true;
    };
    BaseFormHooks().OpenFileName = [&](const QString&, const QString&, const QString&, QString& File) {
        File = saved;
        return true;
    };
    struct TBack {
        ~TBack() { BaseFormHooks().SaveFileName = nullptr, BaseFormHooks().OpenFileName = nullptr; }
    } back;
    f.actSaveComponent->trigger();
    ASSERT_TRUE(QFileInfo::exists(saved)) << saved.toStdString();
    const int demands = Alt().SubDataById(500)->SubData().Count();
    {
        test::TNoModalGuard none;
        Entry(f.siteLoadPopup(), {"Load Demand"})->trigger();
    }
    EXPECT_EQ(Alt().SubDataById(500)->SubData().Count(), demands + 1);
    EXPECT_NE(ComponentNamed(f, "New Heat demand_1"), nullptr);
    EXPECT_EQ(Gc().SiteIdToUseOnNextAdd(), 0u);
}

}  // namespace
}  // namespace kx
