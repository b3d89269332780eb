// The data-to-diagram mapping on the program's real start: labels, icons, fonts,
// carrier colours and the bus bar's place; and the skin hooks the start-up fills.
#include "app/Startup.h"
#include "app/ui/KXMainFrm.h"
#include "app/ui/KXRibbon.h"
#include "app/ui/MainFormServices.h"
#include "diagram/KXDataToGraphicalController.h"
#include "diagram/KXSkinController.h"
#include "diagram/KXV5GraphicData.h"
#include "document/KVMain.h"
#include "document/KVSubData.h"
#include "examples/PlantBuilding.h"
#include "examples/SolarHeatPumpPlant.h"
#include "examples/TwoSitePlant.h"
#include "foundation/QELVerRegDm.h"
#include "platform/registry/RegistryStore.h"
#include "platform/rtl/FormatSettings.h"
#include "sites/DemandData.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "tests/app/StartedProgram.h"
#include "timeseries/ExtCondServices.h"
#include "units/EnergyPlant.h"
#include "units/PowerCurveData.h"
#include "sites/PriorityPeriods.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace kx {
namespace {

// Checks how TKXDataToGraphicalController turns plant data into the labels, icons, fonts, colours,
// line-end texts and bus position of the diagram. Each test on this fixture starts the whole
// program with its own settings file, changes or builds data in the first TKVMain and compares
// what Map answers. The symbols there are local objects pointing at data the plant holds, so a
// test unlinks them with SetData(nullptr) before it ends. The last two tests need no started
// program: they use hand-made items and replace the controller's lookups.
class StartedDiagram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings file has to be named before the start, so that the start-up works on an
        // empty store and not on settings left by an earlier run.
        TRegistryStore::SetDefaultFileName(test::NewTempFolder("diagram") + "/settings.kxreg");
        // A failed start ends SetUp here and skips the test body, but TearDown still runs, so
        // StopProgram then receives an empty FForm.
        ASSERT_EQ(test::StartProgram(FStartup), 0);
        FForm = std::make_unique<TKXMainForm>();
        // Showing the window is part of the set-up: the stored palette is loaded at the first
        // showing, and the skin test relies on it.
        FForm->show();
    }
    void TearDown() override { test::StopProgram(FForm, FStartup); }
    static TKVMain& Alt() { return *KVMainList().Items(0); }
    std::unique_ptr<TStartup> FStartup;
    std::unique_ptr<TKXMainForm> FForm;
    // Constructed with the fixture, before SetUp has started the program, so its constructor must
    // not need any program data.
    TKXDataToGraphicalController Map;
};

TEST_F(StartedDiagram, TheStartUpInstallsTheGraphicsDataAndTheSkin)
{
    ASSERT_NE(GraphicData(), nullptr);
    EXPECT_EQ(KXV5GraphicData(), GraphicData());
    ASSERT_NE(KXSkinController(), nullptr);
    EXPECT_TRUE(KXSkinController()->BaseSkinLoaded());
    // Stops the test if the hook is unset, because the next line calls it.
    ASSERT_TRUE(ExtCondServices().DiagramPalette);
    EXPECT_EQ(ExtCondServices().DiagramPalette(), GraphicData()->GetColors());
    // The main window loaded the stored palette at its first showing.
    EXPECT_EQ(KXSkinController()->ActiveColorPallet(), "Default");
    ASSERT_TRUE(MainFormServices().SkinColor);
    EXPECT_EQ(MainFormServices().SkinColor("GeneralText"), QColor(0x57, 0x57, 0x55));
    EXPECT_FALSE(MainFormServices().SkinColor("NoSuchColour").isValid()) << "the window keeps its own colour";

    MainFormServices().LoadSkin(*FForm, "Gray");
    EXPECT_EQ(MainFormServices().SkinColor("GeneralText"), QColor(0x0E, 0x00, 0x00));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(0x48, 0x46, 0x44));
    EXPECT_EQ(QApplication::palette().color(QPalette::Base), QColor(0xEB, 0xED, 0xE9));
    EXPECT_EQ(FForm->Ribbon()->property("colorSchemeName").toString(), "KXSkin");
    EXPECT_EQ(QELVerReg()->AXReadString("UI", "KXSkinID", "", false), "Gray");
    // The same colour as the palette's Base above: RGBHex takes red, green, blue, so 0xEBEDE9 is
    // EB, ED, E9.
    EXPECT_EQ(GraphicData()->GUIBackgroundColor(), RGBHex(0xEBEDE9));

    // The application palette is shared by the whole process. The plain window colour isn't fixed
    // here, so the check asks for no more than a colour other than the skin's.
    MainFormServices().SkinChanged(*FForm, false);
    EXPECT_NE(QApplication::palette().color(QPalette::Window), QColor(0x48, 0x46, 0x44)) << "the plain look back";
}

TEST_F(StartedDiagram, DemandsAreLabelledAndDrawnByTheirCarrier)
{
    TKVMain& alt = Alt();
    examples::StartPlantProject(alt, examples::PlantYear(2025));
    const uint32_t site = examples::FirstSiteId(alt);
    // The demand starts with 24 values as a time series, which has no single number to show; hence
    // the fixed text in the label check below.
    TDemandData& demand = examples::AddHeatDemand(alt, EncodeDate(2025, 1, 1), site, "Town", std::vector<double>(24, 1.0));
    EXPECT_EQ(TKXDataToGraphicalController::Category(&demand), 500);
    EXPECT_EQ(Map.DataToAttributeLabel(&demand), "As time series");
    // From here the label shows the one value set by SetDemand, followed by the unit.
    demand.SetDemandInputType(ditNormal);
    const QString unit = demand.DemandEUStr();
    const QChar dot = FormatSettings().DecimalSeparator;
    // The three values cover padding to two decimals (7.5 gives 7.50), a whole number without
    // decimals (1000) and rounding (0.375 gives 0.38). The separator comes from the settings, so
    // the texts hold under any locale.
    const struct {
        double Value;
        QString Label;
    } labels[] = {{7.5, "7" + QString(dot) + "50 " + unit}, {1000, "1000 " + unit}, {0.375, "0" + QString(dot) + "38 " + unit}};
    for (const auto& l : labels) {
        demand.SetDemand(l.Value);
        EXPECT_EQ(Map.DataToAttributeLabel(&demand), l.Label) << l.Value;
    }

    TGraphicalComponent c;
    c.SetUnitType(gutDemand);
    c.SetData(&demand);
    const TPictureDetails heat = Map.ComponentToIconDetails(c);
    EXPECT_EQ(heat.Group, icatDemand);
    EXPECT_EQ(heat.ImageIndex, 1);
    EXPECT_EQ(heat.Filename, "Heat");
    // A demand of a carrier other than the four built-in ones keeps the general icon.
    demand.SetFuelId(555);
    EXPECT_EQ(Map.ComponentToIconDetails(c).Filename, "Demand");
    c.SetData(nullptr);
    // Back to heat, and without errors: a leftover error would turn the plain font colour expected
    // below into red.
    demand.SetFuelId(100);
    demand.ErrorList().clear();

    // Name, fonts: bold, italic and blue when changed against the reference, red with errors.
    EXPECT_EQ(Map.DataToComponentName(&demand), "Town");
    EXPECT_EQ(Map.DataToFontStyle(&demand), (TFontStyles{true, false}));
    EXPECT_EQ(Map.DataToFontColor(&demand), RGBHex(0x575755));
    demand.SetModifiedInAlternative(true);
    EXPECT_EQ(Map.DataToFontStyle(&demand), (TFontStyles{true, true}));
    EXPECT_EQ(Map.DataToFontColor(&demand), RGBHex(0x0000FF));
    demand.ErrorList() << "broken";
    // The demand is still marked as modified, so this also shows that the error colour wins over
    // the blue of a change.
    EXPECT_EQ(Map.DataToFontColor(&demand), RGBHex(0xDA2525));
    EXPECT_EQ(Map.DataToColor(nullptr), GraphicData()->GetColor(0));
}

TEST_F(StartedDiagram, UnitsTakeTheIconOfTheirKind)
{
    TKVMain& alt = Alt();
    examples::StartPlantProject(alt, examples::PlantYear(2025));
    const uint32_t site = examples::FirstSiteId(alt);
    TEnergyPlant& boiler = examples::AddUnit(alt, site, puBoiler, "Boiler 1", examples::plant::Gas, 0, 11, 10, {});
    TGraphicalComponent c;
    c.SetUnitType(gutECU);
    c.SetData(&boiler);
    const TPictureDetails d = Map.ComponentToIconDetails(c);
    EXPECT_EQ(d.Group, icatConvUnit);
    EXPECT_EQ(d.ImageIndex, 13);
    EXPECT_EQ(d.Filename, "Boiler");
    // A symbol with a picture of its own keeps its details, in the user's group.
    c.SetIconDetails({icatFuel, 4, "mine.png"});
    c.SetBitmapData("png");
    EXPECT_EQ(Map.ComponentToIconDetails(c).Group, icatUser);
    EXPECT_EQ(Map.ComponentToIconDetails(c).Filename, "mine.png");
    c.SetData(nullptr);
    TGraphicalComponent bare;
    // Without data the icon follows from the unit type alone.
    bare.SetUnitType(gutFuelBus);
    EXPECT_EQ(Map.ComponentToIconDetails(bare).Filename, "Fuel");
    EXPECT_TRUE(Map.GetConnectionConditions(&boiler, nullptr, 100) == TConnectionConditions{ccNone});
}

TEST_F(StartedDiagram, LineEndsShowCapacitiesOrAFormulaMark)
{
    TKVMain& alt = Alt();
    const TExtCondWeather& spot = examples::StartPlantProject(alt, examples::PlantYear(2025));
    const uint32_t site = examples::FirstSiteId(alt);
    TEnergyPlant& boiler = examples::AddUnit(alt, site, puBoiler, "Boiler 1", examples::plant::Gas, 0, 11, 10, {});
    TPriorityPeriods& market = examples::AddSpotMarket(alt, spot);
    TGraphicalComponent unit, grid;
    unit.SetData(&boiler);
    grid.SetData(&market);
    const uint32_t heat = 100;
    EXPECT_EQ(Map.GetOutputStringOfColorID(&unit, &grid, heat, false), "10 MW");
    // The energy type is found by name, so the carrier's ID is first translated to its display
    // name. A null result would mean that the boiler's curve has no heat entry.
    TenergyType* e = boiler.State0()->PowerCurve().Items(0).energyTypes().getItemByTypeName(Map.UIDToHintStr(heat));
    ASSERT_NE(e, nullptr);
    e->Output().SetUseEX(true);
    // The formula is not evaluated for the label: it shows "f x", not 10.
    e->Output().SetValueEx("Max(5;10)");
    EXPECT_EQ(Map.GetOutputStringOfColorID(&unit, &grid, heat, false), "f x");
    EXPECT_EQ(Map.GetInputStringOfColorID(&unit, &grid, heat, false), "") << "a market without restrictions";

    // Seen from the unit, the market's input end shows the export limit, 5 MW. Passing true, or
    // swapping the two symbols as in the last check, gives the import limit, 7 kW.
    market.SetIsMarketRestrictionsPresent(true);
    market.SetMaxExportCapacityEX("5");
    market.SetpuMaxExportCapacityAsStr("MW");
    market.SetMaxImportCapacityEX("7");
    market.SetpuMaxImportCapacityAsStr("kW");
    EXPECT_EQ(Map.GetInputStringOfColorID(&unit, &grid, heat, false), "5 MW");
    EXPECT_EQ(Map.GetInputStringOfColorID(&unit, &grid, heat, true), "7 kW") << "both ways: the other direction";
    EXPECT_EQ(Map.GetOutputStringOfColorID(&grid, &unit, heat, false), "7 kW");
    unit.SetData(nullptr);
    grid.SetData(nullptr);
}

TEST_F(StartedDiagram, TheSiteOverviewShowsTheLineCapacityTowardsEachSite)
{
    examples::BuildTwoSitePlant(Alt(), {});
    TTransmissionData* line = GetTransmissionCalc()->GetData(0);
    ASSERT_NE(line, nullptr);
    TSitedata* a = nullptr;
    TSitedata* b = nullptr;
    // The sites are matched by ID, so the test doesn't depend on their order in the list.
    for (int32_t i = 0; i < GetSitesDataCalc()->SiteListCount(); ++i) {
        TSitedata* s = GetSitesDataCalc()->GetSiteData(i);
        if (s->UniqueID() == line->SiteA()) a = s;
        if (s->UniqueID() == line->SiteB()) b = s;
    }
    ASSERT_TRUE(a && b);
    TGraphicalComponent ca, cb;
    ca.SetData(a);
    cb.SetData(b);
    const uint32_t heat = line->FuelId();
    const QString both = "5 " + line->CapPowerUnitStr();
    EXPECT_EQ(Map.GetInputStringOfColorID(&ca, &cb, heat, false), both);
    EXPECT_EQ(Map.GetOutputStringOfColorID(&ca, &cb, heat, false), both);
    // The line takes heat in at the site it transmits from and gives it out at the other.
    ASSERT_EQ(Map.GetFuelInputColors(line, a->UniqueID()).size(), 1u);
    EXPECT_EQ(Map.GetFuelInputColors(line, a->UniqueID())[0].FuelID, heat);
    // Closes one direction only. The text for A to B becomes empty while the one for B to A keeps
    // the capacity, which shows that each direction is checked separately.
    line->SetSiteACanTransmitToB(false);
    EXPECT_TRUE(Map.GetFuelInputColors(line, a->UniqueID()).empty());
    EXPECT_EQ(Map.GetInputStringOfColorID(&ca, &cb, heat, false), "") << "nothing flows from A to B";
    EXPECT_EQ(Map.GetOutputStringOfColorID(&ca, &cb, heat, false), both) << "B still feeds A";
    EXPECT_EQ(Map.GetInputStringOfColorID(&ca, &cb, heat + 1, false), "") << "no line of that carrier";
    ca.SetData(nullptr);
    cb.SetData(nullptr);
}

TEST_F(StartedDiagram, ASolarFieldIsLabelledWithItsArea)
{
    examples::BuildSolarHeatPumpPlant(Alt());
    TEnergyPlant* field = nullptr;
    // Walks everything below node 600 and picks the unit by name; the cast leaves field null if
    // the item is of another class.
    ForEachNodePreOrder(examples::Node(Alt(), 600), [&](TKVSubData& n) {
        if (n.GetName() == examples::shp::Collector) field = dynamic_cast<TEnergyPlant*>(n.BaseData());
    });
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(Map.DataToAttributeLabel(field).startsWith("1500 ")) << Map.DataToAttributeLabel(field).toStdString();
    TGraphicalComponent c;
    c.SetUnitType(gutECU);
    c.SetData(field);
    EXPECT_EQ(Map.ComponentToIconDetails(c).Filename, "SolarCollector");
    c.SetData(nullptr);
}

TEST_F(StartedDiagram, TheLaterOfTwoCarriersOfOneColourOwnsIt)
{
    TFuelDataCalc* fuels = GetFuelDataCalc();
    ASSERT_GE(fuels->FuelCount(), 2);
    TFuels* first = fuels->GetData(0);
    TFuels* second = fuels->GetData(1);
    // Two carriers now share a colour, so colour to ID is no longer unique and the later one is
    // returned. ID to colour still works for both.
    second->SetColor(first->Color());
    EXPECT_EQ(Map.ColorToUID(first->Color()), second->UniqueID());
    EXPECT_EQ(Map.UIDToColor(first->UniqueID()), first->Color());
    EXPECT_EQ(Map.UIDToHintStr(second->UniqueID()), second->GetDataName());
    EXPECT_EQ(Map.UIDToColor(987654), 0);
    // Zero is the answer for an unknown colour, as it is for an unknown ID above.
    EXPECT_EQ(Map.ColorToUID(RGBHex(0x010203)), 0u);
}

// ---- without the program -----------------------------------------------------------

struct TView : TDiagramSiteView {
    // The same site number as in Placed; a symbol linked to another site would not belong to this
    // view.
    uint32_t SiteID() const override { return 7; }
    int32_t ZoomInPercent() const override { return 100; }
};

// An item with a symbol on site 7 at Left, Top, Width x Height.
std::unique_ptr<TDemandData> Placed(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    // The caller owns the returned item and must keep it alive while a lookup can still hand out
    // its pointer.
    auto d = std::make_unique<TDemandData>();
    TKVGraphComponent& link = d->GetPrimaryGraphComponents().Add();
    link.SiteID = 7;
    TGraphicalComponent* c = link.GraphicalComponent();
    c->SetLeft(Left);
    c->SetTop(Top);
    c->SetWidth(Width);
    c->SetHeight(Height);
    return d;
}

TEST(DataToDiagram, TheBusGoesWhereTheLinesToItAreShortest)
{
    auto producer = Placed(100, 1200, 50, 100);
    auto a = Placed(600, 1100, 100, 100);
    auto b = Placed(900, 1300, 100, 100);
    TKXDataToGraphicalController map;
    // With nothing found the starting values come back: X 0, Y 1000, Z 0. The cases below fit a Y
    // that is only lowered and a Z that is only raised.
    EXPECT_EQ(map.CalcConnectionBusPosition(TView(), 5), (TxyzPoint{0, 1000, 0})) << "no producers, no consumers";
    map.FindProducingData = [&](uint32_t, uint32_t site, bool) {
        EXPECT_EQ(site, 7u);
        return std::vector<TKVBaseData*>{producer.get()};
    };
    // Captured by reference, so replacing a below takes effect without setting the lookup again.
    // Measured from the facing edges (150, 600 and 900), the bus at 200 costs 50 + 400 + 700 =
    // 1150, at 500 it costs 350 + 100 + 400 = 850 and at 800 it costs 650 + 200 + 100 = 950, so
    // 500 wins.
    map.FindConsumingData = [&](uint32_t, uint32_t, bool) { return std::vector<TKVBaseData*>{a.get(), b.get()}; };
    // Candidates 200, 500 and 800; Y and Z from the thirds of the symbols, all below 1000.
    EXPECT_EQ(map.CalcConnectionBusPosition(TView(), 5), (TxyzPoint{500, 1000, 1370}));
    // Moved up to 100, its upper third lies at about 133, which gives the Y of 130. Z stays at
    // 1370, from the lower third of b at about 1367.
    a = Placed(600, 100, 100, 100);
    EXPECT_EQ(map.CalcConnectionBusPosition(TView(), 5), (TxyzPoint{500, 130, 1370}));
    // Two candidates: the smaller of the equal sums.
    map.FindConsumingData = [&](uint32_t, uint32_t, bool) { return std::vector<TKVBaseData*>{a.get()}; };
    // With one consumer both places cost the same, 50 + 400 and 350 + 100, so the tie goes to 200.
    EXPECT_EQ(map.CalcConnectionBusPosition(TView(), 5).X, 200);
}

TEST(DataToDiagram, NumbersOfLabelsAndLineEnds)
{
    const QChar dot = FormatSettings().DecimalSeparator;
    // An empty text gives no label at all, not a lone unit; 12.75 is rounded to one decimal; text
    // that is no number counts as a formula.
    const struct {
        const char* Text;
        const char* Unit;
        QString Expected;
    } ends[] = {{"", "kW", ""},
                {"12", "kW", "12 kW"},
                {"12.75", "kW", "12" + QString(dot) + "8 kW"},
                {"Max(1;2)", "kW", "f x"}};
    for (const auto& e : ends) {
        QString text = QString::fromLatin1(e.Text);
        // The table is written with a point, but the function expects the separator of the
        // settings.
        text.replace('.', dot);
        EXPECT_EQ(ConnectionLabelText(text, e.Unit), e.Expected) << e.Text;
    }
    EXPECT_EQ(FormatAttributeValue(7.5, 2), "7" + QString(dot) + "50");
    EXPECT_EQ(FormatAttributeValue(2.5e6, 1), "2500000");
    // The nearest single-precision number to 0.1 is about 0.1000000015, so nine decimals end in 1;
    // in double precision they would end in 0.
    EXPECT_EQ(FormatAttributeValue(0.1, 9), "0" + QString(dot) + "100000001") << "as a single-precision number";
}

}  // namespace
}  // namespace kx
