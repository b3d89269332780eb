// The conversion of the stored plant diagrams of older versions: the icon renumbering,
// the stretched tops and minimum heights, the grab-button rectangles, the transmissions'
// symbols, the bus-bar connection points, the markets of deleted sites, a single item
// loaded from its file, and a project in the older stored form opened in the program.
#include "diagram/GraphicalController.h"
#include "diagram/KXDataToGraphicalController.h"
#include "diagram/KXV5GraphicData.h"
#include "diagram/ui/DrawObjects.h"
#include "diagram/ui/GraphicalPresenterFrm.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "document/Setting.h"
#include "examples/PlantBuilding.h"
#include "interchange/DiagramConversion.h"
#include "interchange/VersionConversion.h"
#include "sites/DemandData.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/TransmissionData.h"
#include "units/EnergyPlant.h"
#include "tests/app/MainWindowFilesFixture.h"
#include "tests/interchange/OldDiagramProject.h"

#include <cmath>
#include <set>

namespace kx {
namespace {

using examples::NewItem;
using examples::Node;

// --- the numbers, without the program ---------------------------------------------------------

TEST(DiagramConversionNumbers, LegacyIconsMoveAndShiftAsTheTableSays)
{
    // The switch is shared by the whole process, so the test sets it before relying on the
    // renumbering and puts it back to false after trying it on.
    IconsConvertedFromData() = false;
    struct TCase {
        TIconCatagory G;
        int32_t I;
        TIconCatagory NewG;
        int32_t NewI;
    };
    // Old group and index, then the new ones. An icon that leaves its group closes the gap behind
    // it: icatOther 0 goes to icatChemicals 16, so icatOther 3 becomes 2. Icons ahead of the
    // changed places, such as icatChemicals 5, and groups without changes keep their index.
    const TCase cases[] = {
        {icatFuel, 2, icatChemicals, 10},  {icatFuel, 10, icatFuel, 3},    {icatFuel, 11, icatFuel, 10},
        {icatFuel, 3, icatFuel, 3},        {icatFuel, 20, icatFuel, 14},   {icatOther, 0, icatChemicals, 16},
        {icatOther, 3, icatOther, 2},      {icatChemicals, 5, icatChemicals, 5},
        {icatConvUnit, 4, icatConvUnit, 4}, {icatStore, 0, icatStore, 0}, {icatDemand, 17, icatDemand, 17},
        // Moved in before it: the chemicals behind the new places move on.
        {icatChemicals, 12, icatChemicals, 15},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.G) << "/" << c.I);
        TPictureDetails d{c.G, c.I, QStringLiteral("keep.svg")};
        ConvertLegacyIcon(d);
        EXPECT_EQ(d.Group, c.NewG);
        EXPECT_EQ(d.ImageIndex, c.NewI);
        EXPECT_EQ(d.Filename, "keep.svg");
    }
    // The table is built afresh on every use, in its eight rows.
    AddIconConversion(icatUser, 1, icatUser, 2);
    TPictureDetails d{icatFuel, 2, QString()};
    ConvertLegacyIcon(d);
    // The row added above must be gone, or there would be nine. The check is fatal because the
    // next line reads row 7, the last, whose target 16 is the one icatOther 0 gets in the cases
    // above.
    ASSERT_EQ(IconConversionTable().size(), 8u);
    EXPECT_EQ(IconConversionTable()[7].New.ImageIndex, 16);
    // While the icons come from the data, nothing is renumbered.
    IconsConvertedFromData() = true;
    // The same icon became 14 while the switch was off.
    d = {icatFuel, 20, QString()};
    ConvertLegacyIcon(d);
    EXPECT_EQ(d.ImageIndex, 20);
    IconsConvertedFromData() = false;
    // The lookup works on whatever table stands.
    IconConversionTable().clear();
    // ApplyIconConversion does not rebuild the table, so this one row decides alone. Store 1
    // leaves, and store 4 moves down to 3; it arrives as demand 0, and the old demand 0 moves up
    // to 1.
    AddIconConversion(icatStore, 1, icatDemand, 0);
    d = {icatStore, 4, QString()};
    ApplyIconConversion(d);
    EXPECT_EQ(d.ImageIndex, 3);
    d = {icatDemand, 0, QString()};
    ApplyIconConversion(d);
    EXPECT_EQ(d.ImageIndex, 1);
}

// The expected values were computed by Free Pascal (Double, Math.Floor, banker's Round).
TEST(DiagramConversionNumbers, TopsAndBusBarIndexesAsThePlatformComputesThem)
{
    // Each row is a top, the smallest top of the diagram and the expected result. The distance
    // from the smallest top grows by 1.5757... times 0.85, about 1.339, and the sum is rounded
    // down: 100 above 40 gives 40 + 60 * 1.339 = 120.36, so 120. A symbol at the smallest top
    // stays there, and Floor matters where tops are negative.
    const int32_t tops[][3] = {{40, 40, 40},   {100, 40, 120}, {200, 40, 254},  {0, 0, 0},
                               {33, 0, 44},    {1500, 1000, 1669}, {-50, -50, -50}, {10, -50, 30}};
    for (const auto& t : tops) EXPECT_EQ(StretchedTop(t[0], t[1]), t[2]) << t[0] << " above " << t[1];
    // index, larger extent, zoom, result
    const int32_t bars[][4] = {{0, 100, 100, 0},   {99, 100, 100, 798}, {100, 100, 100, 1}, {150, 100, 100, 405},
                               {-1, 100, 100, -1}, {25, 100, 50, 408},  {5, 1, 100, 5},     {0, 0, 100, 0},
                               // Round(1.5) = 2 and Round(5.5) = 6: halves go to the even neighbour.
                               {3, 3, 50, 23},     {1, 3, 100, 12},     {7, 5, 90, 39}};
    // The rows fit this rule: the older extent is Round(extent * zoom / 100), and index div and
    // mod that extent give the side and the position. The position is scaled by (4 * extent - 1) /
    // (older extent - 1), rounded, doubled, and the side added. Index 150 on 100 is side 1,
    // position 50: 50 * 399 / 99 = 201.5..., so 202, and 2 * 202 + 1 = 405. Index -1 and bars with
    // an extent of 0 or 1 keep their value.
    for (const auto& b : bars)
        EXPECT_EQ(BusBarIndexFromOlder(b[0], b[1], b[2]), b[3]) << b[0] << " on " << b[1] << " at " << b[2];
}

// --- the steps, in the started program ---------------------------------------------------------------

class DiagramConversion : public MainWindowFiles {
protected:
    void SetUp() override
    {
        // Comes first because it provides FForm, whose queued startup event is then taken out
        // before an event loop can deliver it.
        MainWindowFiles::SetUp();
        // Not the start page (its browser cannot run here): these tests are about the data.
        QCoreApplication::removePostedEvents(FForm.get(), TKXMainForm::WM_MAINFORM_STARTUP);
    }
    // Looked up on every call, so it also gives the right project after another one has been
    // opened.
    TKVMain& Alt() { return *KVMainList().Items(0); }
    TVersionConversion ConvertAs(const QString& Saved)
    {
        // The saved version selects the steps that run. The null node stands for the whole
        // project. Nothing is restored afterwards, so a test that converts several times has to
        // set its symbols again before each round.
        Settings()->SaveVersion = Saved;
        return ConvertProjectVersion(nullptr, false);
    }
    // Assumes that the fixture's site node holds a TSitedata; the cast is not checked.
    TSitedata& FirstSite() { return *dynamic_cast<TSitedata*>(Site()->BaseData()); }
    // Adds a link even when the item already has one for that site. Tests that need exactly one
    // delete the old link first.
    static TGraphicalComponent& AddSymbol(TKVBaseData& Item, uint32_t SiteId, TGraphicalUnitType Type)
    {
        auto& link = static_cast<TKVGraphComponent&>(Item.GetPrimaryGraphComponents().AddItem());
        link.SiteID = SiteId;
        link.GraphicalComponent()->SetUnitType(Type);
        return *link.GraphicalComponent();
    }
    // Right and bottom are exclusive here: Box(300, 200, 404, 304) is 104 wide and 104 high.
    static TComponentButtonData Box(int32_t L, int32_t T, int32_t R, int32_t B)
    {
        TComponentButtonData b;
        b.TopLeft = QPoint(L, T);
        b.BottomRight = QPoint(R, B);
        return b;
    }
    static QRect Rect(const TGraphicalComponent& C)
    {
        // QRect's two-corner constructor counts the bottom-right point as inside, so one is taken
        // off to turn the exclusive corner into an inclusive one. The overload below does the same
        // to the expected numbers, and both sides can be written as left, top, right, bottom.
        return QRect(C.ButtonData().TopLeft, C.ButtonData().BottomRight - QPoint(1, 1));
    }
    static QRect Rect(int32_t L, int32_t T, int32_t R, int32_t B) { return QRect(QPoint(L, T), QPoint(R - 1, B - 1)); }
    // Node 600 is also the base id that the fuel line test gives for the unit's end of a
    // connection.
    TEnergyPlant& Unit(const QString& Name)
    {
        return NewItem<TEnergyPlant>(Alt(), Node(Alt(), 600), 0, "TEnergyPlant", Name);
    }
    // The item's first symbol; a unit made here gets one on the first site.
    TGraphicalComponent& FirstComponent(TKVBaseData& Item)
    {
        // Adds a symbol only when there is none, so repeated calls give the same one. Which site
        // an existing first symbol belongs to is not looked at.
        if (Item.GetPrimaryGraphComponents().Count() == 0) AddSymbol(Item, FirstSite().UniqueID(), gutECU);
        return *Item.GetPrimaryGraphComponents().Items(0).GraphicalComponent();
    }
};

TEST_F(DiagramConversion, TheSavedVersionDecidesBetweenIconsFromTheDataAndTheRenumbering)
{
    TEnergyPlant& boiler = Unit("Boiler");
    TGraphicalComponent& c = FirstComponent(boiler);
    const TPictureDetails fromData = TKXDataToGraphicalController().ComponentToIconDetails(c);
    // If the data gave the starting icon itself, the first case below could not show that the icon
    // had been replaced.
    ASSERT_FALSE(fromData.Group == icatFuel && fromData.ImageIndex == 20);
    struct TCase {
        const char* Saved;
        TIconCatagory Group;
        int32_t Index;
    };
    // The oldest version takes its icons from the data, the middle one has the stored icon
    // renumbered from 20 to 14, and the newest is past both steps and keeps 20.
    const TCase cases[] = {{"Kalorimax 5.0.100", fromData.Group, fromData.ImageIndex},
                           {"Kalorimax 5.0.200", icatFuel, 14},
                           {"Kalorimax 5.0.400", icatFuel, 20}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Saved);
        // Set again in each round, as the one before has changed it.
        c.SetIconDetails({icatFuel, 20, QString()});
        ConvertAs(k.Saved);
        EXPECT_EQ(c.IconDetails().Group, k.Group);
        EXPECT_EQ(c.IconDetails().ImageIndex, k.Index);
        // The first case works with icons from the data; the switch must not stay on, or later
        // renumbering would be skipped.
        EXPECT_FALSE(IconsConvertedFromData());
    }
}

// The program is newer than every step: its own projects, saved and opened again, keep
// their symbols' places (the grab-button steps would take them from empty older keys).
TEST_F(DiagramConversion, TheRunningVersionsOwnProjectRunsNoStep)
{
    TGraphicalComponent& c = FirstComponent(Unit("Boiler"));
    c.SetButtonData(Box(300, 200, 404, 304));
    // Ran lists the steps that were carried out.
    EXPECT_TRUE(ConvertAs(Settings()->ProductVersion()).Ran.isEmpty());
    EXPECT_EQ(Rect(c), Rect(300, 200, 404, 304));
}

TEST_F(DiagramConversion, OlderTopsAreStretchedLowSymbolsRaisedAndColoursTakenFromTheLegacyList)
{
    TEnergyPlant& a = Unit("A");
    TEnergyPlant& b = Unit("B");
    TEnergyPlant& c = Unit("C");
    for (TEnergyPlant* u : {&a, &b, &c}) FirstComponent(*u);
    QList<TGraphicalComponent*> all;
    Alt().GetAllGraphicalComponents(all);
    // Tops are stretched from the smallest one in the diagram. Every symbol of the project,
    // including those the fixture brought along, is moved down to 500 first, so that A's 40 is
    // certain to be the smallest.
    for (TGraphicalComponent* g : all) g->SetLegacyBounds(0, 500, 90, 560);
    FirstComponent(a).SetLegacyBounds(10, 40, 110, 100);
    FirstComponent(b).SetLegacyBounds(10, 100, 110, 112);  // 12 high
    FirstComponent(c).SetLegacyBounds(10, 200, 110, 260);
    FirstComponent(c).SetShape(gsKXV5Ellipse);
    FirstComponent(a).SetLegacyColor(0x0000ff);  // legacy red
    // Differs from what the legacy colour leads to, so the test can see that the index is worked
    // out from the colour and not kept.
    FirstComponent(a).SetLegacyColorIndex(7);
    TKVBaseData& site = FirstSite();
    TGraphicalComponent& siteSymbol = FirstComponent(site);
    // An empty file name is the state that the step has to fill with the reference to the site's
    // diagram.
    siteSymbol.SetFileName(QString());
    ConvertAs("Kalorimax 5.0.100");
    // A has the smallest top and stays. B goes to 40 + 60 * 1.339, so 120, and its height of 12 is
    // raised to 20. C goes to 40 + 160 * 1.339, so 254, and keeps its height of 60: the stretch
    // moves symbols without enlarging them.
    EXPECT_EQ(FirstComponent(a).LegacyTop(), 40);
    EXPECT_EQ(FirstComponent(b).LegacyTop(), 120);
    EXPECT_EQ(FirstComponent(b).LegacyBottom() - FirstComponent(b).LegacyTop(), 20);
    EXPECT_EQ(FirstComponent(c).LegacyTop(), 254);
    EXPECT_EQ(FirstComponent(c).LegacyBottom() - FirstComponent(c).LegacyTop(), 60);
    // The ellipse of the older form is replaced by the default shape.
    EXPECT_EQ(FirstComponent(c).Shape(), gsKXV5Default);
    // 5.1.082 then takes the grab buttons from these bounds.
    EXPECT_EQ(Rect(FirstComponent(b)), Rect(10, 120, 102, 132));
    // The site symbol shows its site's diagram again.
    EXPECT_EQ(siteSymbol.FileName(), "KX:");
    const int32_t legacy = GraphicData()->ExchangeColorToDefaultIndex(0x0000ff);
    // The index is used to look up a colour next, so a colour missing from the list must stop the
    // test here.
    ASSERT_GE(legacy, 0);
    EXPECT_EQ(FirstComponent(a).LegacyColorIndex(), legacy);
    EXPECT_EQ(a.Color(), GraphicData()->GetColor(legacy));
}

TEST_F(DiagramConversion, FuelLinesMeetTheCurrentBusBarAtTheMatchingPoints)
{
    TSitedata& site1 = FirstSite();
    auto& site2 = NewItem<TSitedata>(Alt(), Node(Alt(), 350), 0, "TSitedata", "Half size");
    // On this site a bar of 100 counts as 50 in the older indexes, which leads to the 408 below.
    site2.SetZoomFactor(50);
    auto& gas = NewItem<TFuels>(Alt(), Node(Alt(), 400), 0, "TFuels", "Gas");
    auto& oil = NewItem<TFuels>(Alt(), Node(Alt(), 400), 0, "TFuels", "Oil");
    auto& coal = NewItem<TFuels>(Alt(), Node(Alt(), 400), 0, "TFuels", "Coal");
    const auto bus = [&](TFuels& F, uint32_t Site, TGraphicalShapes Shape, int32_t Extent) {
        // A new fuel may already have a symbol on the site; without this the conversion could find
        // that one instead of the bar made here.
        F.GetPrimaryGraphComponents().DeleteBySiteID(Site);
        TGraphicalComponent& g = AddSymbol(F, Site, gutFuelBus);
        g.SetShape(Shape);
        // The width is at most 10, so the height is the larger extent that the indexes are
        // measured against. Coal's bar comes out as 1 by 1, too small to have separate positions.
        g.SetButtonData(Box(0, 0, std::min(Extent, 10), Extent));
    };
    bus(gas, site1.UniqueID(), gsConnectionBus, 100);
    bus(gas, site2.UniqueID(), gsConnectionBus, 100);
    bus(oil, site1.UniqueID(), gsKXV5Default, 100);  // drawn as a symbol
    bus(coal, site1.UniqueID(), gsConnectionBus, 1);
    TEnergyPlant& unit = Unit("Boiler");
    struct TCase {
        TFuels* Fuel;
        uint32_t Site;
        int32_t Before, After;
        bool AtStart;
    };
    // The results are those of the table of numbers above. Oil keeps 99 because its symbol is no
    // bus bar, coal because its bar has an extent of 1. One line starts at the fuel, so both ends
    // are covered.
    const TCase cases[] = {{&gas, site1.UniqueID(), 0, 0, false},   {&gas, site1.UniqueID(), 99, 798, false},
                           {&gas, site1.UniqueID(), 100, 1, false}, {&gas, site1.UniqueID(), 150, 405, true},
                           {&gas, site1.UniqueID(), -1, -1, false}, {&gas, site2.UniqueID(), 25, 408, false},
                           {&oil, site1.UniqueID(), 99, 99, false}, {&coal, site1.UniqueID(), 99, 99, false}};
    // The pointers are read after further connections have been added, so this relies on the
    // connections staying where they are while the list grows.
    std::vector<TKVConnection*> lines;
    for (const TCase& k : cases) {
        TKVConnection& line = unit.Connections().Add();
        line.SiteID = k.Site;
        (k.AtStart ? line.StartID : line.EndID) = k.Fuel->UniqueID();
        (k.AtStart ? line.StartBaseId : line.EndBaseId) = 400;
        (k.AtStart ? line.EndID : line.StartID) = unit.UniqueID();
        (k.AtStart ? line.EndBaseId : line.StartBaseId) = 600;
        if (k.AtStart)
            line.GraphicalConnection()->SetUserStartConnectionIndex(k.Before);
        else
            line.GraphicalConnection()->SetUserEndConnectionIndex(k.Before);
        lines.push_back(&line);
    }
    // A connection without a line is passed over.
    unit.Connections().Add().SetGraphicalConnection(nullptr);
    ConvertAs("Kalorimax 5.1.290");
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const TGraphicalConnection* g = lines[i]->GraphicalConnection();
        // Looks at the end that touches the fuel, the one whose index was set.
        EXPECT_EQ(cases[i].AtStart ? g->UserStartConnectionIndex() : g->UserEndConnectionIndex(), cases[i].After);
    }
}

TEST_F(DiagramConversion, GrabButtonsComeFromTheLegacyBoundsWithTheInsetsOfTheVersion)
{
    TEnergyPlant& unit = Unit("Boiler");
    auto& gas = NewItem<TFuels>(Alt(), Node(Alt(), 400), 0, "TFuels", "Gas");
    struct TCase {
        const char* Saved;
        QRect Unit, Fuel;  // the fuel's stays where 5.1.082 passes over it
    };
    // The unit's bounds are 80 by 60. For 5.1.082 the button ends 8 inside them, at 172 and 102;
    // from 5.1.083 to 5.1.262 it ends 28 inside, at 152 and 82. The fuel bus ends 152 and 14
    // inside, at 248 and 56. With 5.1.263 neither step runs, and both keep the boxes they were
    // given.
    const TCase cases[] = {{"Kalorimax 5.1.082", Rect(100, 50, 172, 102), Rect(1, 2, 3, 4)},
                           {"Kalorimax 5.1.083", Rect(100, 50, 152, 82), Rect(100, 50, 248, 56)},
                           {"Kalorimax 5.1.100", Rect(100, 50, 152, 82), Rect(100, 50, 248, 56)},
                           {"Kalorimax 5.1.262", Rect(100, 50, 152, 82), Rect(100, 50, 248, 56)},
                           {"Kalorimax 5.1.263", Rect(7, 7, 9, 9), Rect(1, 2, 3, 4)}};
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Saved);
        TGraphicalComponent& u = FirstComponent(unit);
        u.SetLegacyBounds(100, 50, 180, 110);
        // A box that no step would produce, so an untouched button can be told from a converted
        // one.
        u.SetButtonData(Box(7, 7, 9, 9));
        // The fuel starts each round with a single fresh symbol, so nothing from the round before
        // carries over.
        gas.GetPrimaryGraphComponents().Clear();
        TGraphicalComponent& f = AddSymbol(gas, FirstSite().UniqueID(), gutFuelBus);
        f.SetLegacyBounds(100, 50, 400, 70);
        f.SetButtonData(Box(1, 2, 3, 4));
        ConvertAs(k.Saved);
        EXPECT_EQ(Rect(u), k.Unit);
        EXPECT_EQ(Rect(f), k.Fuel);
    }
    // 5.1.050: 5.1.082 sets the grab buttons and the correction does not; the fuel has
    // lost its symbol (5.1.081).
    FirstComponent(unit).SetLegacyBounds(100, 50, 180, 110);
    ConvertAs("Kalorimax 5.1.050");
    // The insets of 8 show which step ran: the correction would have ended the button at 152 and
    // 82.
    EXPECT_EQ(Rect(FirstComponent(unit)), Rect(100, 50, 172, 102));
    EXPECT_EQ(gas.GetPrimaryGraphComponents().Count(), 0);
}

TEST_F(DiagramConversion, ATransmissionsIconsBecomeTheSymbolsOfTheSiteAtTheOtherEnd)
{
    TSitedata& north = FirstSite();
    RenameSite("North");
    auto& south = NewItem<TSitedata>(Alt(), Node(Alt(), 350), 0, "TSitedata", "South");
    auto& line = NewItem<TTransmissionData>(Alt(), Node(Alt(), 375), int32_t(kHeatFuelID), "TTransmissionData",
                                            "Heat line");
    line.SetSiteA(north.UniqueID());
    line.SetSiteB(south.UniqueID());
    // The sites may already stand on each other's diagrams. With those symbols removed, the ones
    // found after the conversion can only come from the line's icons.
    north.GetPrimaryGraphComponents().DeleteBySiteID(south.UniqueID());
    south.GetPrimaryGraphComponents().DeleteBySiteID(north.UniqueID());
    line.GetPrimaryGraphComponents().Clear();
    // The icon on North's diagram marks the way to South, so it must become South's symbol there,
    // and the other way round. The two places differ, so a mix-up would show.
    AddSymbol(line, north.UniqueID(), gutNone).SetLegacyBounds(300, 40, 380, 100);
    AddSymbol(line, south.UniqueID(), gutNone).SetLegacyBounds(20, 220, 100, 280);
    // An item without any symbol loses its colour index.
    auto& demand = NewItem<TDemandData>(Alt(), Node(Alt(), 500), 0, "TDemandData", "Town");
    demand.GetPrimaryGraphComponents().Clear();
    demand.SetColorIndex(5);
    ConvertAs("Kalorimax 5.1.050");
    EXPECT_EQ(line.GetPrimaryGraphComponents().Count(), 0);
    TKVGraphComponent* southOnNorth = south.GetPrimaryGraphComponents().GetItemBySiteId(north.UniqueID());
    TKVGraphComponent* northOnSouth = north.GetPrimaryGraphComponents().GetItemBySiteId(south.UniqueID());
    ASSERT_NE(southOnNorth, nullptr);
    ASSERT_NE(northOnSouth, nullptr);
    // The icon's place is kept, with the button ending 8 inside its bounds: 380 and 100 become 372
    // and 92.
    EXPECT_EQ(Rect(*southOnNorth->GraphicalComponent()), Rect(300, 40, 372, 92));
    EXPECT_EQ(Rect(*northOnSouth->GraphicalComponent()), Rect(20, 220, 92, 272));
    EXPECT_EQ(southOnNorth->GraphicalComponent()->UnitType(), gutSite);
    EXPECT_EQ(southOnNorth->GraphicalComponent()->FileName(), "KX:");
    // The symbol must refer to the site it shows, not to the transmission it came from.
    EXPECT_EQ(southOnNorth->GraphicalComponent()->Data(), &south);
    EXPECT_EQ(demand.ColorIndex(), -1);
}

TEST_F(DiagramConversion, AMarketKeepsOnlyItsSymbolsOnSitesThatExist)
{
    auto& market = NewItem<TPriorityPeriods>(Alt(), Node(Alt(), 690), int32_t(kElectricityFuelID), "TPriorityPeriods",
                                             "Spot");
    market.GetPrimaryGraphComponents().Clear();
    AddSymbol(market, FirstSite().UniqueID(), gutMarket);
    AddSymbol(market, 987654, gutMarket);  // a deleted site
    ConvertAs("Kalorimax 5.1.200");
    // Fatal, because the next line reads the first link.
    ASSERT_EQ(market.GetPrimaryGraphComponents().Count(), 1);
    EXPECT_EQ(market.GetPrimaryGraphComponents().Items(0).SiteID, FirstSite().UniqueID());
    // Saved after the step: both stay.
    AddSymbol(market, 987654, gutMarket);
    ConvertAs("Kalorimax 5.1.212");
    EXPECT_EQ(market.GetPrimaryGraphComponents().Count(), 2);
}

TEST_F(DiagramConversion, ASiteFromASingleItemFileOf5_1_200GetsTheDefaultShapeAndHeight20)
{
    auto& site = NewItem<TSitedata>(Alt(), Node(Alt(), 350), 0, "TSitedata", "Saved site");
    TKVSubData* node = Alt().GetSubData(&site);
    // The symbol has to be there before the node is saved, as the loaded copy is checked through
    // it.
    if (site.GetPrimaryGraphComponents().Count() == 0) AddSymbol(site, 0, gutSite);
    TGraphicalComponent& c = FirstComponent(site);
    c.SetShape(gsKXV5Rectangle);
    // From 40 to 52 is a height of 12, below the minimum of 20 that the conversion has to bring
    // about.
    c.SetButtonData(Box(30, 40, 50, 52));
    c.SetFileName(QString());
    // An icon that the conversion has to replace with the one worked out from the data.
    c.SetIconDetails({icatOther, 9, QString()});
    // For a single item the version is taken from its node, not from the settings as for a whole
    // project.
    node->SaveVersionData = "Kalorimax 5.1.200";
    const QString file = FDir + "/site.kxd";
    Alt().SaveData(node, file);
    TKVSubData* loaded = Alt().LoadData(&Node(Alt(), 350), file, true, true, "TSitedata", node->FormClassName, false);
    ASSERT_NE(loaded, nullptr);
    // Loading must add a second site next to the saved one, or the checks below would look at the
    // original.
    ASSERT_NE(loaded, node);
    ASSERT_GT(loaded->BaseData()->GetPrimaryGraphComponents().Count(), 0);
    TGraphicalComponent& got = FirstComponent(*loaded->BaseData());
    EXPECT_EQ(got.Shape(), gsKXV5Default);
    EXPECT_EQ(got.Height(), 20);
    EXPECT_EQ(got.FileName(), "KX:");
    const TPictureDetails fromData = TKXDataToGraphicalController().ComponentToIconDetails(got);
    EXPECT_EQ(got.IconDetails().Group, fromData.Group);
    EXPECT_EQ(got.IconDetails().ImageIndex, fromData.ImageIndex);

    // Newer than the step, or a whole project: the closing pass leaves the symbol.
    c.SetButtonData(Box(30, 40, 50, 52));
    node->SaveVersionData = "Kalorimax 5.1.253";
    EXPECT_TRUE(ConvertProjectVersion(node, true).Ran.isEmpty());
    Settings()->SaveVersion = "Kalorimax 5.1.200";
    EXPECT_FALSE(ConvertProjectVersion(nullptr, true).Ran.contains("5.1.252"));
    // Still the 12 set above, so neither call has touched the symbol.
    EXPECT_EQ(c.Height(), 12);
}

// A project stored in the form of version 5.0.1, opened in the main window: every symbol
// stands at its converted place with the icon of its data, the carrier's bus and the
// transmission's icons are gone, and the remote sites stand where the icons stood.
TEST_F(DiagramConversion, AProjectInThe5_0_1FormOpensWithItsDiagramsConverted)
{
    const std::vector<test::TOldSymbol> old = test::BuildOldDiagramPlant(Alt());
    const QString file = FDir + "/plant-5.0.1.kxp";
    // Every symbol must have been written in the old form, or the project opened below would be
    // only partly old.
    EXPECT_EQ(test::SaveInOldDiagramForm(file, "5.0.1", old), old.size());
    // The stretch starts from the smallest top of all symbols, buses and line icons included, so
    // it is found before any of them is skipped.
    int32_t minTop = 1000;
    for (const test::TOldSymbol& s : old) minTop = std::min(minTop, s.Bounds.top());
    struct TExpected {
        QString Name;
        uint32_t Site;
        TGraphicalUnitType Type;
        QRect Box;
    };
    std::vector<TExpected> expected;
    // The formula is written out here instead of calling StretchedTop, so the expected places do
    // not depend on the code under test.
    const auto stretched = [minTop](int32_t Top) {
        return int32_t(std::floor(((Top - minTop) * 1.5757575757575757 * 8500 + minTop * 10000) / 10000));
    };
    QString lineName;
    for (const test::TOldSymbol& s : old) {
        // Names, site ids and boxes are copied now. The symbols belong to the project that is
        // closed below, so their pointers must not be used after that.
        const QString name = s.Component->Data()->GetDataName();
        const uint32_t site = s.Component->CanvasID();
        if (s.Component->UnitType() == gutFuelBus) continue;
        const int32_t top = stretched(s.Bounds.top());
        const int32_t height = std::max(s.Bounds.height(), 20);
        // QRect::right() is inclusive. Adding 1 gives the outer edge, 8 is the inset of the grab
        // button, and the last 1 makes the corner inclusive again. The bottom is formed from the
        // stretched top and the raised height in the same way.
        const QRect box(QPoint(s.Bounds.left(), top), QPoint(s.Bounds.right() + 1 - 8 - 1, top + height - 8 - 1));
        if (s.Component->UnitType() == gutNone) {
            lineName = name;
            continue;  // the transmission's icons: checked below
        }
        expected.push_back({name, site, s.Component->UnitType(), box});
    }
    // Building the plant has marked the project as changed; with the marks removed it can be
    // closed without a question about saving.
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->CloseBtnClick());

    ASSERT_TRUE(FForm->LoadProject(file, false));
    // Fetched again, since the project used to build the file has been closed.
    TKVMain& alt = Alt();
    TGraphicalController* gc = GetGraphicalController(&alt);
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(test::ItemNamed(alt, "Gas")->GetPrimaryGraphComponents().Count(), 0);
    EXPECT_EQ(test::ItemNamed(alt, lineName)->GetPrimaryGraphComponents().Count(), 0);
    const uint32_t site1 = examples::FirstSiteId(alt);
    auto* site2 = test::ItemNamed(alt, "Site 2");
    ASSERT_NE(site2, nullptr);
    ASSERT_NE(site2->GetPrimaryGraphComponents().GetItemBySiteId(site1), nullptr);
    // Each site stands on the other's diagram where the line's icon stood: on site 1 at
    // (620, 260, 80 x 60), on site 2 at (60, 90, 80 x 60).
    QString site1Name;
    // Finds the first site by its id, as its name is needed to look the item up below.
    for (int32_t i = 0; i < Node(alt, 350).SubData().Count(); ++i)
        if (TKVBaseData* d = Node(alt, 350).SubData().Items(i).BaseData(); d && d->UniqueID() == site1)
            site1Name = d->GetDataName();
    ASSERT_FALSE(site1Name.isEmpty());
    const int32_t top1 = stretched(260), top2 = stretched(90);
    // An icon of 80 by 60 leaves a grab button of 72 by 52 after the inset of 8.
    expected.push_back({"Site 2", site1, gutSite, QRect(QPoint(620, top1), QPoint(620 + 72 - 1, top1 + 52 - 1))});
    expected.push_back({site1Name, site2->UniqueID(), gutSite, QRect(QPoint(60, top2), QPoint(60 + 72 - 1, top2 + 52 - 1))});
    MainFormServices().ShowMainDiagram(false);
    // Lets the diagram windows open and lay out their symbols before they are looked at.
    test::ProcessEventsFor(300);
    TKXDataToGraphicalController mapping;
    int32_t checked = 0;
    std::set<uint32_t> sites;
    for (const TExpected& e : expected) {
        if (e.Site == 0) continue;  // the overview
        SCOPED_TRACE(e.Name.toStdString());
        TKVBaseData* item = test::ItemNamed(alt, e.Name);
        ASSERT_NE(item, nullptr);
        TKVGraphComponent* link = item->GetPrimaryGraphComponents().GetItemBySiteId(e.Site);
        ASSERT_NE(link, nullptr);
        TGraphicalComponent* c = link->GraphicalComponent();
        sites.insert(e.Site);
        auto* form = dynamic_cast<TGraphicalPresenterForm*>(gc->GetPresenterFormBySiteId(e.Site));
        ASSERT_NE(form, nullptr);
        // The link in the data is not enough: the window of that site must have taken in this very
        // symbol and made an object for it.
        ASSERT_TRUE(form->Components().contains(c));
        TSolidWithText* drawn = form->ObjectOf(c);
        ASSERT_NE(drawn, nullptr);
        // Place and width as converted; the window draws a default-shaped symbol square.
        EXPECT_EQ(c->ButtonData().TopLeft, e.Box.topLeft());
        // Only the width is compared, because the window's square drawing can change the height.
        EXPECT_EQ(c->Width(), e.Box.width());
        EXPECT_EQ(drawn->BtnTopLeft(), e.Box.topLeft());
        EXPECT_NE(c->Shape(), gsKXV5Square);
        const TPictureDetails icon = mapping.ComponentToIconDetails(*c);
        EXPECT_FALSE(c->IconDetails().Group == icatOther && c->IconDetails().ImageIndex == 3);
        EXPECT_EQ(c->IconDetails().Group, icon.Group);
        EXPECT_EQ(c->IconDetails().ImageIndex, icon.ImageIndex);
        ++checked;
    }
    // Guards against a loop that passes because it skipped nearly everything; the next line makes
    // sure that symbols on both sites were among those checked.
    EXPECT_GE(checked, 8);
    EXPECT_EQ(sites.size(), 2u);
}

}  // namespace
}  // namespace kx
