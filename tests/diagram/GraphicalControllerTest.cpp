// The plant diagrams of a project on the program's real start-up: a two-site plant made
// as a user makes it, saved and opened again through the main window, with the
// components and lines the controller derives, the repairs of its validation, tree
// edits, the diagram windows' zoom, labels, pictures and the arrangement.
#include "app/ui/KXMainFrm.h"
#include "app/ui/MainFormServices.h"
#include "diagram/GraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DiagramScene.h"
#include "diagram/ui/DrawLines.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "diagram/ui/SelectGraphicalArrangementFrm.h"
#include "diagram/ui/SitesForms.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/NeighbourServices.h"
#include "document/ProjectIDDataCalc.h"
#include "examples/PlantBuilding.h"
#include "program/HookCensus.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesServices.h"
#include "sites/TransmissionData.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/diagram/PlantDiagramFixture.h"
#include "tests/support/UiTestSupport.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

namespace kx {
namespace {

using examples::Node;
using examples::NewItem;

// Component names of a diagram, sorted.
QStringList Names(const TGraphicalPresenter& F)
{
    QStringList out;
    for (const TGraphicalComponent* c : F.Components()) out << c->Name();
    out.sort();
    return out;
}

// Lines of a diagram as "start>end", sorted; with arrows as "<" and ">" marks when asked.
QStringList Lines(const TGraphicalPresenter& F, bool Arrows = false)
{
    QStringList out;
    for (const TGraphicalConnection* l : F.ConnectionList()) {
        const QString a = l->StartComponent() ? l->StartComponent()->Name() : QStringLiteral("?");
        const QString b = l->EndComponent() ? l->EndComponent()->Name() : QStringLiteral("?");
        out << (Arrows ? QString(l->StartArrow() ? "<" : "") + a + "-" + b + (l->EndArrow() ? ">" : "") : a + ">" + b);
    }
    out.sort();
    return out;
}

QStringList Sorted(QStringList L)
{
    L.sort();
    return L;
}

TKVBaseData* ByName(TKVMain& Alt, const QString& Name) { return test::ItemNamed(Alt, Name); }

class PlantDiagram : public MainWindowFiles {
protected:
    void SetUp() override
    {
        MainWindowFiles::SetUp();
        if (HasFatalFailure()) return;
        SetCurrentKVMain(&Alt());
    }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    static TGraphicalController& Gc()
    {
        TGraphicalController* gc = GetGraphicalController(&Alt());
        EXPECT_NE(gc, nullptr);
        return *gc;
    }
    static TGraphicalPresenterForm& Form(uint32_t SiteId)
    {
        auto* f = dynamic_cast<TGraphicalPresenterForm*>(Gc().GetPresenterFormBySiteId(SiteId));
        EXPECT_NE(f, nullptr) << SiteId;
        return *f;
    }
    static uint32_t Uid(const QString& Name)
    {
        TKVBaseData* d = ByName(Alt(), Name);
        EXPECT_NE(d, nullptr) << Name.toStdString();
        return d ? d->UniqueID() : 0;
    }
    // The tree's delete command.
    static void Delete(TKVSubData* Node)
    {
        ASSERT_NE(Node, nullptr);
        Alt().BeforeDeleteCB = [](TKVSubData*) {};
        Alt().AfterDeleteCB = [] {};
        Alt().DelData(Node, false);
    }
    static void EditedInForm(TKVBaseData& Item) { test::EditedInForm(Alt(), Item); }

    // The two-site plant of the diagram tests.
    void BuildPlant(bool OneWay = true) { FMarket = test::BuildTwoSiteDiagramPlant(Alt(), OneWay); }
    void SaveCloseReopen(const QString& Name = "plant.kxpx")
    {
        const QString file = FDir + "/" + Name;
        KVMainList().Save(file, false);
        FForm->UnMarkDataChanged();
        ASSERT_TRUE(FForm->CloseBtnClick());
        ASSERT_TRUE(FForm->LoadProject(file, false));
        SetCurrentKVMain(&Alt());
    }
    QString FMarket;
};

TEST_F(PlantDiagram, TheStartUpFillsEveryDiagramHookAndTheNewProjectHasItsSite)
{
    const THookCensus census = TakeHookCensus();
    for (const char* slot :
         {"KVMainHooks.CreateAndAddGraphicalComponents", "KVMainHooks.DeleteGraphicalComponents",
          "KVMainHooks.ValidateGraphicalComponents", "KVMainHooks.ValidateNodeGraphicalComponents",
          "KVMainHooks.UpdateGraphical", "KVMainHooks.ShowGraphical", "NeighbourServices.SetSiteIdToUseOnNextAdd",
          "NeighbourServices.GraphicalBeforeSave", "NeighbourServices.GraphicalAfterSave",
          "NeighbourServices.RedrawGraphicalComponents", "NeighbourServices.ClearMainDiagramFocuses",
          "OnSetDiagramFuelBus", "SitesServices.SiteDiagramPng", "MainFormServices.PrepareGraphical",
          "MainFormServices.ArrangeGraphical", "MainFormServices.CreateDiagram", "MainFormServices.ShowMainDiagram",
          "MainFormServices.SetDiagramFuelBus", "MainFormServices.ResetGraphical", "GraphicalReportHooks.SitePicture"})
        EXPECT_FALSE(census.Empty().contains(QString::fromLatin1(slot))) << slot;
    // The new project's site has its diagram and its symbol on the overview, laid out.
    const uint32_t site1 = examples::FirstSiteId(Alt());
    EXPECT_EQ(Names(Form(0)), QStringList{"Site 1"});
    EXPECT_EQ(Form(site1).SiteID(), site1);
    EXPECT_EQ(QPoint(Form(0).Components()[0]->Left(), Form(0).Components()[0]->Top()), QPoint(770, 50))
        << "the new project was arranged (a site stands in column 3)";
    // The main window shows the site's diagram in the site window.
    auto* host = FForm->findChild<TSitesfrm*>();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->DockedDiagram(), &Form(site1));
    // The lookup of the current alternative, and none once the alternative is gone.
    EXPECT_EQ(GetGraphicalController(), &Gc());
    auto extra = std::make_unique<TKVMain>();
    AddGraphicalController(*extra);
    EXPECT_NE(GetGraphicalController(extra.get()), nullptr);
    RemoveGraphicalController(*extra);
    EXPECT_EQ(GetGraphicalController(extra.get()), nullptr) << "its key is gone";
    AddGraphicalController(*extra);
    extra.reset();  // the alternative takes its controller with it
}

TEST_F(PlantDiagram, ALoadedPlantShowsItsComponentsAndLinesOnEachSite)
{
    BuildPlant();
    SaveCloseReopen();
    const uint32_t site1 = Uid("Site 1"), site2 = Uid("Site 2");
    const QString spot = FMarket;
    EXPECT_EQ(Names(Form(0)), (QStringList{"Site 1", "Site 2"}));
    EXPECT_EQ(Names(Form(site1)), Sorted({"Boiler", "CHP", spot, "Site 2", "Store", "Town 1"}));
    EXPECT_EQ(Names(Form(site2)), Sorted({spot, "Site 1", "Town 2"}));
    // The units may store their heat: it goes into the store, the store feeds the town
    // and the line to site 2. The CHP unit's power goes to the market.
    EXPECT_EQ(Lines(Form(site1)),
              Sorted({"Boiler>Store", "CHP>Store", "CHP>" + spot, "Store>Site 2", "Store>Town 1"}));
    EXPECT_EQ(Lines(Form(site2)), QStringList{"Site 1>Town 2"});
    // The overview: the line goes one way, an arrow at its end only.
    EXPECT_EQ(Lines(Form(0), true), QStringList{"Site 1-Site 2>"});
    ASSERT_EQ(Form(0).ConnectionList().size(), 1);
    EXPECT_EQ(Form(0).ConnectionList()[0]->ConnectionType(), gctStraightLine);
    EXPECT_EQ(Form(site1).ConnectionList()[0]->ConnectionType(), gctKXV5CornerLine);
    // Updating everything again adds no second line.
    Gc().UpdateGraphicalConnections();
    EXPECT_EQ(Lines(Form(site1)).size(), 5);
    EXPECT_EQ(Form(0).GetNumberOfConnections(), 1);
    // Every line is drawn on its diagram, and nothing else is.
    for (uint32_t s : {0u, site1, site2}) {
        for (const TGraphicalConnection* l : Form(s).ConnectionList()) EXPECT_NE(Form(s).ObjectOf(l), nullptr);
        int drawn = 0;
        for (QGraphicsItem* i : Form(s).Scene().items()) drawn += dynamic_cast<TConnector*>(i) != nullptr;
        EXPECT_EQ(drawn, Form(s).GetNumberOfConnections()) << s;
    }

    // Both ways: both arrows. Without the transmission the overview line goes.
    auto* line = dynamic_cast<TTransmissionData*>(ByName(Alt(), "Heat line"));
    line->SetSiteBCanTransmitToA(true);
    Gc().UpdateGraphicalConnections();
    EXPECT_EQ(Lines(Form(0), true), QStringList{"<Site 1-Site 2>"});
    EXPECT_EQ(Lines(Form(site1)).count("Site 2>Store"), 1) << "site 2 now sends heat into the store";
    Delete(Alt().GetSubData(line));
    Gc().UpdateGraphicalConnections();
    EXPECT_EQ(Form(0).GetNumberOfConnections(), 0);
    KVMainHooks().ValidateGraphicalComponents(Alt());
    EXPECT_FALSE(Names(Form(site1)).contains("Site 2")) << "validation removed the stale symbol";
}

// Two electricity markets and an electric boiler on site 1, with and without distribution
// bars: deleting one market as the data tree does takes its lines off every site's
// diagram (drawn ones too), every line left runs between two symbols and none from an item
// to itself, also after a save and reopen.
class PlantDiagramMarkets : public PlantDiagram {
protected:
    void DeleteAMarket(bool Bars)
    {
        BuildPlant();
        const uint32_t site1 = Uid("Site 1"), site2 = Uid("Site 2");
        EditedInForm(examples::AddOnePeriodTariffMarket(Alt(), QStringLiteral("Tariff"), QStringLiteral("All")));
        EditedInForm(examples::NewUnit(Alt(), site1, puElecboiler, QStringLiteral("Eboiler")));
        if (Bars) {
            test::DriveModal([](QWidget* w) { test::FindButton(w, "Yes")->click(); });
            GetProjectIDCalc()->RequestFuelBusLineChange(true);
            KVMainList().UpdateAndValidateGraphicalComponents();
        }
        Gc().UpdateGraphicalConnections();
        const QString gone = FMarket;
        ASSERT_TRUE(Lines(Form(site1)).join(" ").contains(gone));
        // As the data tree and the grids delete it: nothing but the delete itself.
        Delete(Alt().GetSubData(ByName(Alt(), gone)));
        for (int round = 0; round < 2; ++round) {
            for (uint32_t s : {site1, site2}) {
                SCOPED_TRACE(s == site1 ? "site 1" : "site 2");
                const QStringList lines = Lines(Form(s));
                for (const QString& l : lines) {
                    EXPECT_FALSE(l.contains(gone)) << l.toStdString();
                    // Drawn between two symbols: not into the place where the market stood.
                    EXPECT_FALSE(l.startsWith("?>") || l.endsWith(">?")) << l.toStdString();
                    EXPECT_NE(l.section('>', 0, 0), l.section('>', 1)) << l.toStdString();
                }
                int drawn = 0;
                for (QGraphicsItem* i : Form(s).Scene().items()) drawn += dynamic_cast<TConnector*>(i) != nullptr;
                EXPECT_EQ(drawn, Form(s).GetNumberOfConnections()) << lines.join(" ").toStdString();
            }
            EXPECT_TRUE(Lines(Form(site1)).join(" ").contains("Tariff")) << "the other market keeps its lines";
            if (round == 0) SaveCloseReopen();
        }
    }
};

TEST_F(PlantDiagramMarkets, ADeletedMarketLeavesNoLineAndNoItemIsJoinedToItself) { DeleteAMarket(false); }

TEST_F(PlantDiagramMarkets, ADeletedMarketLeavesNoLineAlsoWithDistributionBars) { DeleteAMarket(true); }

TEST_F(PlantDiagram, WithoutAStoreOrWithoutStoringTheUnitsFeedTheDemand)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    auto* boiler = dynamic_cast<TEnergyPlant*>(ByName(Alt(), "Boiler"));
    boiler->State0()->SetAllowedStorage(kHeatFuelID, false);
    EditedInForm(*boiler);
    QStringList lines = Lines(Form(site1));
    EXPECT_TRUE(lines.contains("Boiler>Town 1"));
    EXPECT_FALSE(lines.contains("Boiler>Store")) << "a unit that may not store is never joined to a simple store";
    EXPECT_FALSE(lines.contains("Boiler>Site 2")) << "nor to a site it may not transmit to";
    boiler->State0()->SetAllowedTransmit(kHeatFuelID, true);
    EditedInForm(*boiler);
    EXPECT_TRUE(Lines(Form(site1)).contains("Boiler>Site 2"));
    // Deleting the store: the units that may store feed the demand directly.
    TKVSubData* store = Alt().GetSubData(ByName(Alt(), "Store"));
    Delete(store);
    EditedInForm(*ByName(Alt(), "CHP"));
    lines = Lines(Form(site1));
    EXPECT_TRUE(lines.contains("CHP>Town 1"));
    for (const QString& l : lines) EXPECT_FALSE(l.contains("Store")) << l.toStdString();
    // No line of the deleted store is left in any item's stored connections.
    for (const char* n : {"Boiler", "CHP", "Town 1", "Site 2"}) {
        TKVConnectionCollection& k = ByName(Alt(), n)->Connections();
        for (int32_t i = 0; i < k.Count(); ++i) {
            EXPECT_NE(k.Items(i).GraphicalConnection(), nullptr);
            EXPECT_NE(k.Items(i).EndBaseId, 650) << n;
            EXPECT_NE(k.Items(i).StartBaseId, 650) << n;
        }
    }
}

TEST_F(PlantDiagram, FuelBusesCollectACarrierWhenThreeItemsShareIt)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    // The project's choice, as the ribbon's "Distribution bars" sets it.
    auto distributionBars = [](bool On) {
        test::DriveModal([](QWidget* w) { test::FindButton(w, "Yes")->click(); });
        GetProjectIDCalc()->RequestFuelBusLineChange(On);
        KVMainList().UpdateAndValidateGraphicalComponents();
    };
    distributionBars(true);
    ASSERT_TRUE(kx::GraphicData()->UseFuelBusInCurrentProject());
    const QStringList names = Names(Form(site1));
    EXPECT_EQ(names.count("Heat"), 1) << names.join(", ").toStdString();
    EXPECT_FALSE(names.contains("Gas")) << "gas has two consumers but no producer: two items";
    TGraphicalComponent* bus = Form(site1).GetComponentWithData(ByName(Alt(), "Heat"));
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(bus->Shape(), gsConnectionBus);
    EXPECT_EQ(bus->Width(), 75);
    const QStringList lines = Lines(Form(site1), true);
    for (const char* l : {"Boiler-Heat>", "CHP-Heat>", "Heat-Town 1>", "Heat-Site 2>", "<Store-Heat>"})
        EXPECT_TRUE(lines.contains(l)) << l << " in " << lines.join(", ").toStdString();
    EXPECT_FALSE(lines.contains("Heat-Store>")) << "a store both takes and gives: one line, both arrows";
    for (const QString& l : lines) EXPECT_TRUE(l.contains("Heat") || l.contains("CHP-")) << l.toStdString();
    // Saved and opened again, the bus keeps its place and size.
    const QRect at(bus->Left(), bus->Top(), bus->Width(), bus->Height());
    SaveCloseReopen("bus.kxpx");
    ASSERT_TRUE(kx::GraphicData()->UseFuelBusInCurrentProject());
    TGraphicalComponent* again = Form(Uid("Site 1")).GetComponentWithData(ByName(Alt(), "Heat"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(QRect(again->Left(), again->Top(), again->Width(), again->Height()), at);
    // Switched off, the bus goes and the lines are direct again.
    distributionBars(false);
    EXPECT_FALSE(Names(Form(Uid("Site 1"))).contains("Heat"));
    EXPECT_TRUE(Lines(Form(Uid("Site 1"))).contains("Store>Town 1"));
}

// A unit moved to another site in its editor gets a free place on that site's diagram:
// the place it had on the other site may be where another unit stands.
TEST_F(PlantDiagram, AUnitMovedToAnotherSiteLandsOnAFreePlace)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt()), site2 = Uid("Site 2");
    auto* boiler = dynamic_cast<TEnergyPlant*>(ByName(Alt(), "Boiler"));
    ASSERT_NE(boiler, nullptr);
    auto moveTo = [&](uint32_t Site) {
        boiler->PreSetData();
        boiler->SetSiteID(Site);
        boiler->PostSetData();
        Gc().ValidateGraphicalComponents(Alt().GetSubData(boiler));
    };
    moveTo(site2);
    TGraphicalComponent* c = Form(site2).GetComponentWithData(boiler);
    ASSERT_NE(c, nullptr);
    // On site 2 it stands where the CHP unit stands on site 1.
    const TGraphicalComponent* chp = Form(site1).GetComponentWithData(ByName(Alt(), "CHP"));
    ASSERT_NE(chp, nullptr);
    c->SetLeft(chp->Left());
    c->SetTop(chp->Top());
    moveTo(site1);
    c = Form(site1).GetComponentWithData(boiler);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form(site2).GetComponentWithData(boiler), nullptr);
    const QRect mine(c->Left(), c->Top(), c->Width(), c->Height());
    for (const TGraphicalComponent* o : Form(site1).Components()) {
        if (o == c || o->UnitType() == gutFuelBus) continue;
        EXPECT_FALSE(mine.intersects(QRect(o->Left(), o->Top(), o->Width(), o->Height())))
            << "lies over the component at " << o->Left() << "," << o->Top();
    }
}

TEST_F(PlantDiagram, ValidationRepairsTheStoredComponents)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt()), site2 = Uid("Site 2");
    TKVBaseData* boiler = ByName(Alt(), "Boiler");
    TGraphicalComponent* c = Form(site1).GetComponentWithData(boiler);
    ASSERT_NE(c, nullptr);
    // Out of bounds: moved in, with a warning naming the item and the site.
    c->SetTop(-50);
    c->SetLeft(4000);
    boiler->ClearWarnings();
    KVMainHooks().ValidateGraphicalComponents(Alt());
    EXPECT_EQ(c->Top(), 0);
    EXPECT_EQ(c->Left(), 3000);
    ASSERT_EQ(boiler->WarningList().size(), 1);
    EXPECT_TRUE(boiler->WarningList()[0].contains("Component for Boiler was moved to within recommended bounds on site Site 1"))
        << boiler->WarningList()[0].toStdString();
    // At the bound itself nothing is moved and nothing said.
    c->SetTop(10);
    c->SetLeft(3000);
    boiler->ClearWarnings();
    Gc().ValidateGraphicalComponents(Alt().GetSubData(boiler));
    EXPECT_EQ(c->Left(), 3000);
    EXPECT_TRUE(boiler->WarningList().isEmpty());
    // The overview is named so.
    TKVBaseData* s1 = ByName(Alt(), "Site 1");
    TGraphicalComponent* sym = s1->GetPrimaryGraphComponents().GetItemBySiteId(0)->GraphicalComponent();
    sym->SetLeft(5000);
    s1->ClearWarnings();
    Gc().ValidateGraphicalComponents(Alt().GetSubData(s1));
    ASSERT_FALSE(s1->WarningList().isEmpty());
    EXPECT_TRUE(s1->WarningList()[0].contains("on site Site overview")) << s1->WarningList()[0].toStdString();

    // A unit's second component on its site and one on another site go.
    TKVGraphComponentCollection& links = boiler->GetPrimaryGraphComponents();
    links.AddComponentFromSource(*links.GetItemBySiteId(site1));
    auto& other = static_cast<TKVGraphComponent&>(links.AddItem());
    other.SiteID = site2;
    Gc().CreateAndAddGraphicalComponents(Alt().GetSubData(boiler), true);
    ASSERT_EQ(links.Count(), 3);
    TGraphicalComponent* second = links.Items(1).GraphicalComponent();
    Gc().ValidateGraphicalComponents(Alt().GetSubData(boiler));
    ASSERT_EQ(links.Count(), 1);
    EXPECT_EQ(links.Items(0).GraphicalComponent(), second) << "the second one stays";
    EXPECT_EQ(Form(site2).GetComponentWithData(boiler), nullptr);

    // A market component on the overview goes; a site symbol without a transmission goes.
    TKVBaseData* market = ByName(Alt(), FMarket);
    auto& onOverview = static_cast<TKVGraphComponent&>(market->GetPrimaryGraphComponents().AddItem());
    onOverview.SiteID = 0;
    Gc().ValidateGraphicalComponents(Alt().GetSubData(market));
    EXPECT_EQ(market->GetPrimaryGraphComponents().GetItemBySiteId(0), nullptr);
    EXPECT_EQ(market->GetPrimaryGraphComponents().Count(), 2) << "one per site";
    TKVBaseData* s2 = ByName(Alt(), "Site 2");
    ASSERT_NE(s2->GetPrimaryGraphComponents().GetItemBySiteId(site1), nullptr);
    Gc().ValidateGraphicalComponents(Alt().GetSubData(s2));
    EXPECT_NE(s2->GetPrimaryGraphComponents().GetItemBySiteId(site1), nullptr) << "the line joins them";
    auto* line = dynamic_cast<TTransmissionData*>(ByName(Alt(), "Heat line"));
    line->SetSiteB(site1);  // a line within site 1 joins no other site
    Gc().ValidateGraphicalComponents(Alt().GetSubData(s2));
    EXPECT_EQ(s2->GetPrimaryGraphComponents().GetItemBySiteId(site1), nullptr);
    // Items outside the diagram's groups are left alone.
    TKVSubData* strategy = nullptr;
    for (int32_t i = 0; i < Alt().Root().Count(); ++i)
        if (Alt().Root().Items(i).BaseID() > 690 && Alt().Root().Items(i).SubData().Count() > 0)
            strategy = &Alt().Root().Items(i).SubData().Items(0);
    if (strategy) {
        const int32_t before = strategy->BaseData()->GetPrimaryGraphComponents().Count();
        Gc().ValidateGraphicalComponents(strategy);
        EXPECT_EQ(strategy->BaseData()->GetPrimaryGraphComponents().Count(), before);
    }
}

TEST_F(PlantDiagram, MarketsOfARestrictedCarrierStandOnTheirOwnSite)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt()), site2 = Uid("Site 2");
    auto* market = dynamic_cast<TPriorityPeriods*>(ByName(Alt(), FMarket));
    EXPECT_EQ(market->GetPrimaryGraphComponents().Count(), 2);
    TFuels* elec = nullptr;
    ForEachNodePreOrder(Node(Alt(), 400), [&](TKVSubData& n) {
        if (n.BaseData() && n.BaseData()->UniqueID() == market->FuelId()) elec = dynamic_cast<TFuels*>(n.BaseData());
    });
    ASSERT_NE(elec, nullptr);
    elec->SetRestrictedTransmission(true);
    market->SetSiteID(site1);
    Gc().ValidateGraphicalComponents(Alt().GetSubData(market));
    ASSERT_EQ(market->GetPrimaryGraphComponents().Count(), 1);
    EXPECT_EQ(market->GetPrimaryGraphComponents().Items(0).SiteID, site1);
    // With the second site gone the all-sites rule holds again: one on the single site.
    Delete(Alt().GetSubData(ByName(Alt(), "Town 2")));
    Delete(Alt().GetSubData(ByName(Alt(), "Heat line")));
    Delete(Alt().GetSubData(ByName(Alt(), "Site 2")));
    EXPECT_EQ(Gc().GetPresenterFormBySiteId(site2), nullptr);
    Gc().ValidateGraphicalComponents(Alt().GetSubData(market));
    ASSERT_EQ(market->GetPrimaryGraphComponents().Count(), 1);
    EXPECT_EQ(market->GetPrimaryGraphComponents().Items(0).SiteID, site1);
    EXPECT_EQ(Names(Form(0)), QStringList{"Site 1"}) << "the deleted site's symbol left the overview";
}

TEST_F(PlantDiagram, TreeEditsReachTheDiagram)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt()), site2 = Uid("Site 2");
    // Made item by item, every line has both its ends.
    for (uint32_t s : {0u, site1, site2}) {
        int drawn = 0;
        for (QGraphicsItem* i : Form(s).Scene().items())
            if (auto* l = dynamic_cast<TConnector*>(i)) {
                ++drawn;
                EXPECT_TRUE(l->Connection1() && l->Connection2()) << "a line without its end on " << s;
            }
        EXPECT_EQ(drawn, Form(s).GetNumberOfConnections()) << s;
    }
    auto& d = examples::AddHeatDemand(Alt(), EncodeDate(2025, 1, 1), site1, QStringLiteral("Hospital"),
                                      std::vector<double>(24, 1.0));
    EditedInForm(d);
    EXPECT_TRUE(Names(Form(site1)).contains("Hospital"));
    EXPECT_TRUE(Lines(Form(site1)).contains("Store>Hospital"));
    // Renamed: the symbol's label follows.
    Alt().SetName(Alt().GetSubData(&d), QStringLiteral("Clinic"), false, false, true);
    NeighbourServices().RedrawGraphicalComponents(false);
    TGraphicalComponent* c = Form(site1).GetComponentWithData(&d);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Form(site1).ObjectOf(c)->Strings().value(0), "Clinic");
    // Moved to site 2: it leaves site 1 with its line and is fed from site 1's symbol there.
    d.SetSiteID(site2);
    EditedInForm(d);
    EXPECT_FALSE(Names(Form(site1)).contains("Clinic"));
    EXPECT_FALSE(Lines(Form(site1)).contains("Store>Clinic"));
    EXPECT_TRUE(Names(Form(site2)).contains("Clinic"));
    EXPECT_TRUE(Lines(Form(site2)).contains("Site 1>Clinic"));
    // Deleted: gone with its lines, also from the neighbour's stored connections.
    Delete(Alt().GetSubData(&d));
    EXPECT_FALSE(Names(Form(site2)).contains("Clinic"));
    EXPECT_EQ(Lines(Form(site2)), QStringList{"Site 1>Town 2"});
    TKVConnectionCollection& held = ByName(Alt(), "Site 1")->Connections();
    for (int32_t i = 0; i < held.Count(); ++i) EXPECT_NE(held.Items(i).EndID, 0u);
}

TEST_F(PlantDiagram, SaveAndReopenKeepPositionsZoomLabelsAndPicture)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    TGraphicalPresenterForm& f = Form(site1);
    TGraphicalComponent* boiler = f.GetComponentWithData(ByName(Alt(), "Boiler"));
    boiler->SetLeft(640);
    boiler->SetTop(420);
    ASSERT_TRUE(f.SetZoom(150));
    f.SetShowConnectionLabels(false);
    QImage picture(40, 30, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    f.SetBackgroundImage(picture);
    // A scrolled view stores the same positions.
    f.resize(200, 150);
    f.show();
    f.horizontalScrollBar()->setValue(f.horizontalScrollBar()->maximum());
    f.verticalScrollBar()->setValue(40);
    const int32_t scrolled = f.horizontalScrollBar()->value();
    // (Not compared by address: the new window may be made where the old one was.)
    const QPointer<TGraphicalPresenterForm> old(&f);
    SaveCloseReopen();
    TGraphicalPresenterForm& g = Form(Uid("Site 1"));
    EXPECT_TRUE(old.isNull()) << "the reopened project has windows of its own";
    TGraphicalComponent* again = g.GetComponentWithData(ByName(Alt(), "Boiler"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Left(), 640);
    EXPECT_EQ(again->Top(), 420);
    EXPECT_EQ(g.ZoomInPercent(), 150);
    EXPECT_EQ(g.ObjectOf(again)->BoundsRect().isEmpty(), false);
    EXPECT_FALSE(g.ShowConnectionLabels());
    EXPECT_TRUE(g.ShowComponentLabels());
    ASSERT_FALSE(g.BackgroundImage().isNull());
    EXPECT_EQ(g.BackgroundImage().size(), QSize(40, 30));
    EXPECT_EQ(g.BackgroundImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_GT(scrolled, 0);
}

TEST_F(PlantDiagram, TheDiagramWindowZoomsLabelsAndDraws)
{
    const uint32_t site1 = examples::FirstSiteId(Alt());
    TGraphicalPresenterForm& f = Form(site1);
    ASSERT_EQ(f.ZoomInPercent(), 100);
    EXPECT_EQ(f.GridSize(), 12);
    for (const auto& [zoom, grid] : std::vector<std::pair<int, int>>{{110, 13}, {120, 14}}) {
        ASSERT_TRUE(f.SetZoom(zoom));
        EXPECT_EQ(f.GridSize(), grid) << zoom;
    }
    ASSERT_TRUE(f.SetZoom(100));
    ASSERT_EQ(f.GridSize(), 12);
    for (const auto& [zoom, grid] : std::vector<std::pair<int, int>>{{90, 11}, {80, 10}, {70, 9}, {60, 8}, {50, 7}, {40, 6}}) {
        ASSERT_TRUE(f.SetZoom(zoom));
        EXPECT_EQ(f.GridSize(), grid) << zoom;
    }
    EXPECT_FALSE(f.SetZoom(39));
    EXPECT_FALSE(f.SetZoom(401));
    EXPECT_EQ(f.ZoomInPercent(), 40);
    EXPECT_TRUE(f.SetZoom(400));
    EXPECT_EQ(dynamic_cast<TSitedata*>(ByName(Alt(), "Site 1"))->ZoomFactor(), 400) << "stored with the site";
    ASSERT_TRUE(f.SetZoom(100));
    // The canvas keeps the skin's colour whatever is written.
    f.SetBackgroundColor(0x123456);
    EXPECT_EQ(f.BackgroundColor(), kx::GraphicData()->GUIBackgroundColor());
    EXPECT_EQ(dynamic_cast<TSitedata*>(ByName(Alt(), "Site 1"))->BackgroundColor(), kx::GraphicData()->GUIBackgroundColor());
    EXPECT_EQ(GridPenColor(0x202020), 0x1E1E1E);
    // ShowLabels reads the component switch.
    f.SetShowConnectionLabels(false);
    EXPECT_TRUE(f.ShowLabels());
    f.SetShowLabels(false);
    EXPECT_FALSE(f.ShowLabels());
    EXPECT_FALSE(f.ShowConnectionLabels());

    // An empty diagram has no picture.
    TGraphicalPresenterForm empty(nullptr, 99, true, true, 100);
    EXPECT_TRUE(empty.GetAsBitmap().isNull());
    EXPECT_TRUE(empty.GetAsMetaFile().isNull());
    EXPECT_TRUE(empty.GetAsPNG().isEmpty());

    // At 200 % the bitmap shows the background picture at its own size; the vector
    // picture shows none.
    QImage red(30, 30, QImage::Format_ARGB32);
    red.fill(Qt::red);
    f.SetBackgroundImage(red);
    TGraphicalComponent* site = Form(0).Components()[0];
    ASSERT_NE(site, nullptr);
    f.AddComponent(site, false);  // any symbol will do: the site's own symbol on its diagram
    site->SetLeft(0);
    site->SetTop(0);
    ASSERT_TRUE(f.SetZoom(200));
    const QImage bmp = f.GetAsBitmap();
    ASSERT_FALSE(bmp.isNull());
    EXPECT_GE(bmp.width(), 200);
    EXPECT_EQ(bmp.pixelColor(1, 1), QColor(Qt::red));
    EXPECT_NE(bmp.pixelColor(35, 1), QColor(Qt::red)) << "not stretched by the zoom";
    QPicture meta = f.GetAsMetaFile();
    QImage drawn(meta.boundingRect().size(), QImage::Format_ARGB32);
    drawn.fill(Qt::white);
    {
        QPainter p(&drawn);
        meta.play(&p);
    }
    EXPECT_NE(drawn.pixelColor(1, 1), QColor(Qt::red));
    const QByteArray png = f.GetAsPNG();
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(SitesServices().SiteDiagramPng(Alt(), site1), png) << "the project's meta information takes it";
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(bmp.format()), bmp);
    // A changed diagram is encoded again, an unchanged one gives the same bytes.
    QImage blue(30, 30, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    f.SetBackgroundImage(blue);
    const QByteArray bluePng = f.GetAsPNG();
    EXPECT_NE(bluePng, png);
    EXPECT_EQ(QImage::fromData(bluePng, "PNG").pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(f.GetAsPNG(), bluePng);
    f.SetBackgroundImage(red);
    EXPECT_EQ(f.GetAsPNG(), png);
    f.RemoveComponent(site);
}

TEST_F(PlantDiagram, LinesOfOneColourLieTogetherAndTheFirstComponentOfAnItemIsFound)
{
    BuildPlant();
    TGraphicalPresenterForm& f = Form(examples::FirstSiteId(Alt()));
    ASSERT_GE(f.GetNumberOfConnections(), 3);
    // The first three lines coloured X, Y, X in list order: X is met first, so both X
    // lines end up below the Y line.
    TGraphicalConnection* a = f.ConnectionList()[0];
    TGraphicalConnection* b = f.ConnectionList()[1];
    TGraphicalConnection* c = f.ConnectionList()[2];
    b->SetColorUID(a->ColorUID() == kElectricityFuelID ? kHeatFuelID : kElectricityFuelID);
    c->SetColorUID(a->ColorUID());
    ASSERT_NE(a->Color(), b->Color());
    ASSERT_EQ(a->Color(), c->Color());
    f.ReArrengeConnectionZOrder();
    EXPECT_LT(f.ObjectOf(a)->zValue(), f.ObjectOf(b)->zValue());
    EXPECT_LT(f.ObjectOf(c)->zValue(), f.ObjectOf(b)->zValue());
    for (const TGraphicalComponent* s : f.Components()) EXPECT_GT(f.ObjectOf(s)->zValue(), f.ObjectOf(b)->zValue());
    // An item shown twice: the first component added answers.
    TKVBaseData* town = ByName(Alt(), "Town 1");
    TGraphicalComponent* first = f.GetComponentWithData(town);
    TGraphicalComponent extra;
    extra.SetData(town);
    f.AddComponent(&extra, true);
    EXPECT_EQ(f.GetComponentWithData(town), first);
    f.RemoveComponent(&extra);
    EXPECT_FALSE(f.Components().contains(&extra));
}

TEST_F(PlantDiagram, AnArrangementPutsTheKindsInColumns)
{
    TGraphicalPresenter form(nullptr, 7, true, true, 100);
    std::vector<std::unique_ptr<TGraphicalComponent>> owned;
    auto make = [&](TGraphicalUnitType Type, int Width) {
        owned.push_back(std::make_unique<TGraphicalComponent>());
        TGraphicalComponent* c = owned.back().get();
        c->SetUnitType(Type);
        c->SetWidth(Width);
        c->SetHeight(60);
        form.AddComponent(c, true);
        return c;
    };
    TGraphicalComponent* m = make(gutMarket, 60);
    TGraphicalComponent* u = make(gutECU, 60);
    TGraphicalComponent* d = make(gutDemand, 80);
    TGraphicalComponent* u2 = make(gutECU, 100);
    ArrangeComponents(form, atSimple, TArrangementParams());
    EXPECT_EQ(QPoint(m->Left(), m->Top()), QPoint(20, 20));
    EXPECT_EQ(QPoint(u->Left(), u->Top()), QPoint(270, 40));
    EXPECT_EQ(QPoint(d->Left(), d->Top()), QPoint(770, 50));
    EXPECT_EQ(QPoint(u2->Left(), u2->Top()), QPoint(270, 120));
    // At 200 % the columns are as wide on the screen: half as far apart in stored terms.
    TGraphicalPresenter zoomed(nullptr, 8, true, true, 200);
    for (TGraphicalComponent* c : {m, u, d, u2}) zoomed.AddComponent(c, false);
    ArrangeComponents(zoomed, atSimple, TArrangementParams());
    EXPECT_EQ(QPoint(u->Left(), u->Top()), QPoint(135, 20));
    EXPECT_EQ(QPoint(u2->Left(), u2->Top()), QPoint(135, 90)) << "(20 + 20 + 120 + 20) / 2: its height counts at 200 %";
    for (TGraphicalComponent* c : {m, u, d, u2}) zoomed.RemoveComponent(c);
    for (TGraphicalComponent* c : {m, u, d, u2}) form.AddComponent(c, false);
    // Markets in the first column of a custom set-up ("Markets:" 1 is column 0).
    TArrangementParams p;
    p.CatagoryNumber[gutMarket] = 2;
    p.ColumnWidth = 100;
    ArrangeComponents(form, atCustom, p);
    EXPECT_EQ(m->Left(), 220);
    // Aligned right: one right edge for symbols of different widths.
    AlignComponents({u, u2, d}, alRightSide);
    EXPECT_EQ(u->Left() + u->Width(), 400) << "the demand's right edge, 100 x 3 + 20 + 80";
    EXPECT_EQ(u2->Left() + u2->Width(), 400);
    AlignComponents({u, u2}, alTopSide);
    EXPECT_EQ(u->Top(), u2->Top());
    AlignComponents({u, d}, alBottomSide);
    EXPECT_EQ(u->Top() + u->Height(), d->Top() + d->Height());
    AlignComponents({u, d}, alLeftSide);
    EXPECT_EQ(u->Left(), d->Left());
    p.CatagoryNumber[gutStore] = 5;
    make(gutStore, 50);
    EXPECT_THROW(ArrangeComponents(form, atCustom, p), ERangeError);
    for (auto& c : owned) form.RemoveComponent(c.get());
}

// Items made outside the diagram (the data tree, the unit lists, a merge) have no click to
// stand at: each takes a free place in its kind's column, clear of every other symbol.
TEST_F(PlantDiagram, NewItemsTakeAFreePlaceInTheirKindsColumn)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    const auto overlaps = [](const TGraphicalPresenter& F) {
        QStringList out;
        const QList<TGraphicalComponent*>& c = F.Components();
        for (qsizetype i = 0; i < c.size(); ++i)
            for (qsizetype k = i + 1; k < c.size(); ++k)
                if (QRect(c[i]->Left(), c[i]->Top(), c[i]->Width(), c[i]->Height())
                        .intersects(QRect(c[k]->Left(), c[k]->Top(), c[k]->Width(), c[k]->Height())))
                    out << c[i]->Name() + " / " + c[k]->Name();
        return out;
    };
    for (uint32_t s : {0u, site1, Uid("Site 2")}) {
        EXPECT_GE(Form(s).Components().size(), 2) << s;
        EXPECT_EQ(overlaps(Form(s)), QStringList()) << s;
    }
    // A further demand goes below the demands already there, in their column.
    const TGraphicalComponent* town = Form(site1).GetComponentWithData(ByName(Alt(), "Town 1"));
    ASSERT_NE(town, nullptr);
    auto& d = examples::AddHeatDemand(Alt(), EncodeDate(2025, 1, 1), site1, QStringLiteral("Hospital"),
                                      std::vector<double>(24, 1.0));
    EditedInForm(d);
    const TGraphicalComponent* hospital = Form(site1).GetComponentWithData(&d);
    ASSERT_NE(hospital, nullptr);
    EXPECT_EQ(hospital->Left(), 770);
    EXPECT_GE(hospital->Top(), town->Top() + town->Height() + 20);
    EXPECT_EQ(overlaps(Form(site1)), QStringList());
}

// On a drawn diagram the arrangement stacks each symbol with its label: a demand's two
// label lines are not covered by the next demand below it.
TEST_F(PlantDiagram, TheArrangementLeavesRoomForTheLabels)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    for (const char* name : {"Hospital", "School"})
        EditedInForm(examples::AddHeatDemand(Alt(), EncodeDate(2025, 1, 1), site1, QString::fromLatin1(name),
                                             std::vector<double>(24, 1.0)));
    TGraphicalPresenterForm& f = Form(site1);
    ArrangeComponents(f, atSimple, TArrangementParams());
    f.Scene().ApplyPendingResizes();
    const TSolidWithText* town = f.ObjectOf(f.GetComponentWithData(ByName(Alt(), "Town 1")));
    ASSERT_NE(town, nullptr);
    ASSERT_GT(town->BoundsRect().height(), town->BtnBottomRight().y() - town->BtnTopLeft().y() + 20)
        << "the label takes more than the padding";
    const QList<TGraphicalComponent*>& c = f.Components();
    for (qsizetype i = 0; i < c.size(); ++i)
        for (qsizetype k = i + 1; k < c.size(); ++k)
            EXPECT_FALSE(f.ObjectOf(c[i])->BoundsRect().intersects(f.ObjectOf(c[k])->BoundsRect()))
                << c[i]->Name().toStdString() << " / " << c[k]->Name().toStdString();
}

// A window larger than the drawn objects' area shows the grid up to its right and bottom
// edges, not only over the area the objects need.
TEST_F(PlantDiagram, TheGridCoversTheWholeWindow)
{
    BuildPlant();
    FForm->resize(2200, 1500);
    MainFormServices().ShowMainDiagram(false);
    QTest::qWait(300);
    TGraphicalPresenterForm& f = Form(examples::FirstSiteId(Alt()));
    ASSERT_TRUE(f.isVisible());
    const QImage shot = f.viewport()->grab().toImage();
    const int w = shot.width(), h = shot.height();
    ASSERT_GT(w, f.sceneRect().right() + 200) << "the window is wider than the objects need";
    ASSERT_GT(h, f.sceneRect().bottom() + 200) << "and higher";
    const QColor grid = ToQColor(GridPenColor(f.BackgroundColor()));
    const auto gridPixels = [&](int X0, int X1, int Y) {
        int n = 0;
        for (int x = X0; x < X1; ++x) n += shot.pixelColor(x, Y) == grid;
        return n;
    };
    const int between = (h - 20) / 12 * 12 + 6, line = (h - 20) / 12 * 12;
    // Between two horizontal lines a row crosses a vertical line every 12 pixels, up to
    // the right edge and at the bottom.
    EXPECT_GE(gridPixels(w - 150, w, between), 10) << "at the right of the window";
    EXPECT_GE(gridPixels(0, 150, between), 10) << "at the bottom of the window";
    EXPECT_EQ(gridPixels(w - 150, w, line), 150) << "a horizontal line reaches the right edge";
}

TEST_F(PlantDiagram, TheResourceArrangementMakesABandPerCarrier)
{
    BuildPlant();
    const uint32_t site1 = examples::FirstSiteId(Alt());
    TGraphicalPresenterForm& f = Form(site1);
    ArrangeComponents(f, atByFuelOutput, TArrangementParams());
    auto at = [&](const QString& n) {
        const TGraphicalComponent* c = f.GetComponentWithData(ByName(Alt(), n));
        return c ? QPoint(c->Left(), c->Top()) : QPoint(-1, -1);
    };
    // The heat band first (the first carrier met), the units in their column.
    EXPECT_EQ(at("Boiler").x(), 270);
    EXPECT_EQ(at("CHP").x(), 270);
    EXPECT_EQ(at("Store").x(), 520);
    EXPECT_EQ(at("Town 1").x(), 770);
    EXPECT_LT(at("Boiler").y(), 300);
    EXPECT_EQ(at(FMarket).x(), 20);
}

TEST_F(PlantDiagram, TheArrangementDialogGivesTheChosenKindAndColumns)
{
    BuildPlant();
    TGraphicalPresenterForm& f = Form(examples::FirstSiteId(Alt()));
    TGraphicalComponent* town = f.GetComponentWithData(ByName(Alt(), "Town 1"));
    town->SetLeft(5);
    // Cancel leaves every position.
    test::DriveModal([](QWidget* w) { test::FindButton(w, "Cancel")->click(); });
    AutoArrangeWithDialog(f);
    EXPECT_EQ(town->Left(), 5);
    // The custom page: demands in column 2 (the spin value minus 1).
    test::DriveModal([](QWidget* w) {
        test::FindButton(w, "Custom")->click();
        w->findChild<QSpinBox*>("seDemands")->setValue(2);
        test::FindButton(w, "Ok")->click();
    });
    AutoArrangeWithDialog(f);
    EXPECT_EQ(town->Left(), 270);
    // "Simple" takes the defaults even after the custom page was edited.
    test::DriveModal([](QWidget* w) {
        test::FindButton(w, "Custom")->click();
        w->findChild<QSpinBox*>("seDemands")->setValue(1);
        test::FindButton(w, "Cancel")->click();
    });
    AutoArrangeWithDialog(f);
    EXPECT_EQ(town->Left(), 270) << "cancel on the custom page";
    test::DriveModal([](QWidget* w) { test::FindButton(w, "Simple")->click(); });
    AutoArrangeWithDialog(f);
    EXPECT_EQ(town->Left(), 770);
}

}  // namespace
}  // namespace kx
