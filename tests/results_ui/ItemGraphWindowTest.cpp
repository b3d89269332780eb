// The graph window of a data item in a started program: one window per item, merged
// lists of demands, the release of a list and of a deleted item's window, the charts
// and series titles of the kinds of units and items, duration curves that count steps,
// the hint, and the data forms' graph hook and the new project.
#include "document/ui/KVBaseForm.h"
#include "formula/ui/KxChartView.h"
#include "results/ui/EnergyUnitsTimeSeriesForm.h"
#include "sites/DemandData.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelsData.h"
#include "sites/PriorityPeriods.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "units/PowerCurveData.h"
#include "units/StStorageFuelData.h"
#include "tests/support/UiTestSupport.h"

#include <QtCore/QCoreApplication>

#include <algorithm>
#include <cmath>
#include <QtWidgets/QDoubleSpinBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QToolBar>

namespace kx {
namespace {

using namespace kx::examples;

// Gives each test a started program with a plant project for 2025, its first site and a gas fuel.
// Tests add items to the project, open their graph windows through Show and read the charts
// through the title helpers. Windows are found again by key in a registry, so a test sees the
// window that is registered and not one kept from an earlier call.
class ItemGraphWindow : public test::StartedChartWindows {
protected:
    // The base has to run first. A fatal assertion in it only returns from the base's own SetUp,
    // so the check for a failure is what keeps the lines after it from working on a project that
    // was never set up.
    void SetUp() override
    {
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        Year = PlantYear(2025);
        StartPlantProject(*Alt, Year);
        Site = FirstSiteId(*Alt);
        Gas = &NewItem<TFuels>(*Alt, Node(*Alt, ridFuelDataCalc), 0, "TFuels", plant::Gas);
    }
    // The graph windows are closed first, before the base takes down what its SetUp made, so that
    // none of them is left over for the next test.
    void TearDown() override
    {
        CloseEnergyUnitsTimeSeriesForms();
        test::StartedChartWindows::TearDown();
    }
    // A widget released with deleteLater stays alive until the event loop handles its deferred
    // delete. Sending those events here makes the deletion happen at once, so a QPointer to such a
    // window is null right afterwards.
    static void Released() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // Opens the graph for the plant year and returns the window registered under the item's key.
    // Deferred deletes run first, so a window that was replaced is already gone: a raw pointer
    // from an earlier Show of the same item must not be used again. The result can be null and can
    // also be a hidden window, when the item was refused.
    TEnergyUnitsTimeSeriesForm* Show(TPersistent* Item, TChartType Type = ctLines)
    {
        ShowEnergyUnitsTimeSeriesForm(Item, Year.Start, Year.End, Type, true);
        Released();
        return EnergyUnitsTimeSeriesFormOf(EnergyUnitsTimeSeriesKey(Item));
    }
    // Adds a unit that takes 20 of gas and gives 10 of heat. Electricity gets an entry in the
    // power curve only when Elec is above zero, so a CHP unit with 8 has three carriers and a
    // boiler with 0 has two.
    TEnergyPlant& GasUnit(TProductionUnitType Type, const QString& Name, double Elec)
    {
        return AddUnit(*Alt, Site, Type, Name, plant::Gas, Gas->UniqueID(), 20, 10, [&](TEnergyPlant&, TPowerCurve& pc) {
            if (Elec > 0) AddCurveEntry(pc, QStringLiteral("Electricity"), 0, Elec);
        });
    }
    static QStringList ChartTitles(const TEnergyUnitsTimeSeriesForm& W)
    {
        QStringList t;
        for (int32_t i = 0; i < W.ChartCount; ++i) t << W.GetChart(i)->LeftTitle();
        return t;
    }
    // By default only the series that are switched on are listed. Pass false to see the unchecked
    // ones too, as for statistics that are loaded but not drawn.
    static QStringList SeriesTitles(const TKxChart* C, bool ActiveOnly = true)
    {
        QStringList t;
        for (int32_t i = 0; i < C->SeriesCount(); ++i)
            if (!ActiveOnly || C->Series(i)->Active()) t << C->Series(i)->Title();
        return t;
    }

    TPlantYear Year;
    uint32_t Site = 0;
    TFuels* Gas = nullptr;
};

// The windows are held in QPointers because the test has to see when one is deleted; a raw pointer
// would give no sign of it.
TEST_F(ItemGraphWindow, TheSameItemTwiceLeavesOneWindow)
{
    TDemandData& town = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Town"), HeatDemand(Year.Outdoor, 1, 5000));
    QPointer<TEnergyUnitsTimeSeriesForm> first = Show(&town);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Town"));
    QPointer<TEnergyUnitsTimeSeriesForm> second = Show(&town);
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(first);  // hidden, queued and released: no result window or preview is open
    EXPECT_EQ(EnergyUnitsTimeSeriesFormCount(), 1);
    EXPECT_EQ(ReplacedEnergyUnitsTimeSeriesFormCount(), 0);
    // the demand chart with its main series and the eleven statistics, unchecked
    ASSERT_EQ(second->ChartCount, 1);
    EXPECT_EQ(ChartTitles(*second), QStringList{QStringLiteral("Demand MW")});
    EXPECT_EQ(SeriesTitles(second->GetChart(0)), QStringList{QStringLiteral("Value ")});
    // One main series and eleven statistics make 12. The title list above has a single entry
    // because it skips series that are not active.
    EXPECT_EQ(second->GetChart(0)->SeriesCount(), 12);
    EXPECT_EQ(second->CheckItems().size(), 12u);
    // a check item switches its series at once
    second->CheckItems()[1]->setChecked(true);
    EXPECT_TRUE(second->GetChart(0)->Series(1)->Active());
    // No modal dialog was open when this window was asked for, so it does not block the others.
    // The part below is the opposite case.
    EXPECT_EQ(second->windowModality(), Qt::NonModal);

    // Asked from a modal editor, the graph comes in front of it and takes input.
    QDialog editor;
    editor.setModal(true);
    editor.show();
    // If the editor were not the active modal widget, the check of the graph's modality would say
    // nothing about a graph opened from an editor.
    ASSERT_EQ(QApplication::activeModalWidget(), &editor);
    QPointer<TEnergyUnitsTimeSeriesForm> fromEditor = Show(&town);
    ASSERT_TRUE(fromEditor);
    EXPECT_EQ(fromEditor->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(fromEditor->testAttribute(Qt::WA_Disabled));
    editor.hide();
}

// The graph of a demand entered as an hourly series draws that series, as the calculation
// uses it, whichever view of the demand was asked for last (a specified year is only built
// for a demand given as amounts); the item itself is left as it is.
TEST_F(ItemGraphWindow, ADemandSeriesIsDrawnAsTheCalculationUsesIt)
{
    // The same vector feeds the demand and later gives the expected lowest and highest values, so
    // the drawn curve is compared with the input itself.
    const std::vector<double> hourly = HeatDemand(Year.Outdoor, 1, 5000);
    TDemandData& town = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Town"), hourly);
    ASSERT_EQ(town.DemandInputType(), ditTimeSeries);
    const auto [lo, hi] = std::minmax_element(hourly.begin(), hourly.end());
    // The series has to vary. With a flat one, a wrong curve could match both the lowest and the
    // highest value by accident.
    ASSERT_LT(*lo + 0.1, *hi);
    // Taken before any window is opened and compared after each view, so a change made by one of
    // the three options shows up in its own round.
    const int32_t calcPoints = town.CalcDemands().Count();
    for (const TDemandShowOptions option : {sdoSpecified, sdoAsTimeSeriesSpecified, sdoPlanningPeriod}) {
        SCOPED_TRACE(int(option));
        town.ShowOption = option;
        TEnergyUnitsTimeSeriesForm* w = Show(&town);
        ASSERT_NE(w, nullptr);
        ASSERT_GE(w->ChartCount, 1);
        const TChartSeriesData& drawn = w->GetChart(0)->Series(0)->Data();
        ASSERT_GT(drawn.Count(), 100);
        // The first point has to be a number: every comparison with NaN is false, so a NaN here
        // would stay to the end and fail both checks. Later NaN points are skipped.
        double min = drawn.Y[0], max = drawn.Y[0];
        for (const double y : drawn.Y)
            if (!std::isnan(y)) {
                min = std::min(min, y);
                max = std::max(max, y);
            }
        EXPECT_NEAR(min, *lo, 1e-6);
        EXPECT_NEAR(max, *hi, 1e-6);
        EXPECT_EQ(town.CalcDemands().Count(), calcPoints) << "the item's working series is left alone";
    }
}

// Covers who owns what. The window takes over the list itself through the unique_ptr and drops it
// on close, while the demands in it belong to the project and outlive it.
TEST_F(ItemGraphWindow, AListOfDemandsIsMergedAndClosingFreesTheList)
{
    TDemandData& town = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Town"), HeatDemand(Year.Outdoor, 1, 5000));
    TDemandData& village = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Village"), HeatDemand(Year.Outdoor, 0.2, 900));
    auto list = std::make_unique<TNamedList>();
    // The name serves twice: as the title of the window and as the key it is registered under.
    list->SetName(QStringLiteral("Demands"));
    list->append(&town);
    list->append(&village);
    ShowEnergyUnitsTimeSeriesForm(std::move(list), Year.Start, Year.End, ctLines, true);
    TEnergyUnitsTimeSeriesForm* w = EnergyUnitsTimeSeriesFormOf(QStringLiteral("Demands"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Demands"));
    ASSERT_EQ(w->ChartCount, 1);
    // Asks for inactive series too, so the test does not depend on which of the merged series are
    // switched on. Each title starts with the name of its item, which tells the two demands apart.
    const QStringList titles = SeriesTitles(w->GetChart(0), false);
    EXPECT_TRUE(titles.contains(QStringLiteral("Town - Value "))) << titles.join('|').toStdString();
    EXPECT_TRUE(titles.contains(QStringLiteral("Village - Value ")));
    EXPECT_EQ(town.ShowOption, sdoPlanningPeriod);
    EXPECT_TRUE(w->CheckItems().empty());  // merged series have no check items
    // Closing only hides the window and lets go of its list. Deferred deletes are not run in this
    // test, and w can still be read below.
    w->close();
    EXPECT_EQ(w->MyDataList, nullptr);
    EXPECT_EQ(EnergyUnitsTimeSeriesFormOf(QStringLiteral("Demands")), w);  // hidden, still registered
    EXPECT_EQ(village.GetDataName(), QStringLiteral("Village"));          // the items stay
}

TEST_F(ItemGraphWindow, ADeletedItemClosesItsWindowAndANewProjectClosesThemAll)
{
    TDemandData& town = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Town"), HeatDemand(Year.Outdoor, 1, 5000));
    TDemandData& village = AddHeatDemand(*Alt, Year.Start, Site, QStringLiteral("Village"), HeatDemand(Year.Outdoor, 1, 900));
    QPointer<TEnergyUnitsTimeSeriesForm> w = Show(&town);
    ASSERT_TRUE(w);
    // After this call town must not be read any more. That is why the window is looked up below by
    // the plain name and not by a key made from the item.
    Alt->DelData(Alt->GetSubData(&town), false);
    Released();
    EXPECT_FALSE(w);
    EXPECT_EQ(EnergyUnitsTimeSeriesFormOf(QStringLiteral("Town")), nullptr);
    // the data forms' graph hook, as the data dialog's graph button calls it
    ShowItemTimeSeriesGraph(&village, ctLines);
    QPointer<TEnergyUnitsTimeSeriesForm> v = EnergyUnitsTimeSeriesFormOf(QStringLiteral("Village"));
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->isVisible());
    // Replaces the project that village belongs to, so from here on only the QPointer and the
    // window count are used.
    FForm->CreateNewProject();
    Released();
    EXPECT_FALSE(v);
    EXPECT_EQ(EnergyUnitsTimeSeriesFormCount(), 0);
}

TEST_F(ItemGraphWindow, ACHPUnitShowsItsCarriersOnOneScale)
{
    // Gas 20, heat 10 and electricity 8 give one chart for each carrier.
    TEnergyPlant& chp = GasUnit(puCHP, QStringLiteral("CHP"), 8);
    TEnergyUnitsTimeSeriesForm* w = Show(&chp);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Power curves, CHP"));
    ASSERT_EQ(w->ChartCount, 3) << ChartTitles(*w).join('|').toStdString();
    double lo = 0, hi = 0;
    for (int32_t i = 0; i < 3; ++i) {
        const TKxChart* c = w->GetChart(i);
        EXPECT_EQ(SeriesTitles(c), QStringList{QStringLiteral("Linear")}) << i;
        // The first chart sets the reference and the others must have the same limits. With
        // separate scales, the 8 of electricity would look as high as the 20 of gas.
        if (i == 0) {
            lo = c->LeftMin();
            hi = c->LeftMax();
        }
        EXPECT_DOUBLE_EQ(c->LeftMin(), lo);
        EXPECT_DOUBLE_EQ(c->LeftMax(), hi);
    }
    EXPECT_DOUBLE_EQ(lo, 0);
    EXPECT_GE(hi, 20);  // the gas input is the largest
    int outputs = 0, inputs = 0;
    for (const QString& t : ChartTitles(*w)) {
        // Adds one for each title that matches. Heat and electricity are the two outputs and gas
        // is the single input, which accounts for all three charts.
        outputs += t.contains(QLatin1String(" Output [MW]"));
        inputs += t == QStringLiteral("Gas Input [MW]");
    }
    EXPECT_EQ(outputs, 2);
    EXPECT_EQ(inputs, 1);
}

// Names depend on the position in the list: the first curve is the maximum, the last is the
// minimum and those between get their number. A unit with a single curve shows "Linear" instead,
// as in the CHP test.
TEST_F(ItemGraphWindow, PowerCurvesAreNamedByTheirPlace)
{
    TEnergyPlant& boiler = GasUnit(puBoiler, QStringLiteral("Boiler"), 0);
    TPowerCurveColl& curves = boiler.State0()->PowerCurve();
    // GasUnit has already added the curve with 20 gas and 10 heat. These two add 12 gas with 6
    // heat and 6 gas with 3 heat, so there are three curves in falling order.
    for (double heat : {6.0, 3.0}) {
        TPowerCurve& pc = curves.Add();
        AddCurveEntry(pc, plant::Gas, heat * 2, 0);
        AddCurveEntry(pc, QStringLiteral("Heat"), 0, heat);
    }
    // The curves were added by hand after the unit was built, so the unit's list of carriers is
    // brought up to date before the graph reads it.
    boiler.UpdateEnergyTypeFuelDic(false);
    TEnergyUnitsTimeSeriesForm* w = Show(&boiler);
    ASSERT_NE(w, nullptr);
    ASSERT_GE(w->ChartCount, 2);
    for (int32_t i = 0; i < w->ChartCount; ++i)
        EXPECT_EQ(SeriesTitles(w->GetChart(i)), (QStringList{"Max.", "2", "Min."})) << i;
}

TEST_F(ItemGraphWindow, AHeatPumpShowsMinimumCapacitiesOnlyInPartialLoad)
{
    for (const bool partial : {true, false}) {
        SCOPED_TRACE(partial);
        // Both units stay in the same project, so each round needs its own name.
        TEnergyPlant& hp = AddUnit(*Alt, Site, puElHeatPump, partial ? QStringLiteral("HP1") : QStringLiteral("HP2"),
                                   QStringLiteral("Electricity"), kElectricityFuelID, 3, 10, {});
        // The flag decides whether a minimum capacity is drawn. Passing 0 clears the other control
        // flags too, so the second unit has no partial load at all.
        hp.State0()->SetControlFlags(partial ? kCtrlPartialLoad : 0);
        TEnergyUnitsTimeSeriesForm* w = Show(&hp);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->ChartCount, 4);
        EXPECT_EQ(w->GetChart(1)->LeftTitle(), QStringLiteral("COP"));
        EXPECT_EQ(SeriesTitles(w->GetChart(0)),
                  (QStringList{"Heated from", "Heated to", "Cooled from", "Cooled downto"}));
        const QStringList el = SeriesTitles(w->GetChart(2)), heat = SeriesTitles(w->GetChart(3));
        // Comparing with partial checks both directions: the series must be there with partial
        // load and must be missing without it.
        EXPECT_EQ(el.contains(QStringLiteral("Min electric capacity")), partial);
        EXPECT_EQ(heat.contains(QStringLiteral("Min heat capacity")), partial);
        EXPECT_TRUE(heat.contains(QStringLiteral("Heat capacity")));
        EXPECT_EQ(w->windowTitle(), hp.GetDataName());  // no "Power curves" for a heat pump
    }
}

TEST_F(ItemGraphWindow, TariffPeriodsAreBarsOfFallingHeight)
{
    auto& market = NewItem<TPriorityPeriods>(*Alt, Node(*Alt, ridPriorityPeriodsCalc), 0, "TPriorityPeriods",
                                             QStringLiteral("Tariff"));
    market.SetMarketType(mtFixedTariffsUserDef);
    market.SetPeriodNames({"Peak", "High", "Mid", "Low", "Night"});
    TEnergyUnitsTimeSeriesForm* w = Show(&market);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ChartCount, 1);
    const TKxChart* c = w->GetChart(0);
    // The series are added from the last period to the first, so the tallest bars come last.
    EXPECT_EQ(SeriesTitles(c), (QStringList{"Night", "Low", "Mid", "High", "Peak"}));
    for (int32_t i = 0; i < c->SeriesCount(); ++i) {
        const TKxSeries* s = c->Series(i);
        EXPECT_EQ(s->Kind(), TKxSeries::skBar);
        // With n = 5 names, Night has k = 4 and height 1, and Peak has k = 0 and height 5. As the
        // series run backwards, series i is i + 1 high.
        const double height = i + 1;  // k counts down from n - 1: height n - k
        // A bar is either at its full height or at zero, in the steps that lie in another period.
        for (double y : s->Data().Y) ASSERT_TRUE(y == 0 || y == height) << s->Title().toStdString() << " " << y;
    }
    // without periods every step lies in the last period, drawn 1 high
    double lo, hi;
    // A lowest value of 1 means that the Night series is never zero, so no step fell into another
    // period.
    ASSERT_TRUE(c->Series(0)->Data().YRange(lo, hi));
    EXPECT_DOUBLE_EQ(lo, 1);
}

TEST_F(ItemGraphWindow, ADailyCycleIsOneChartOfOneDay)
{
    auto& d = NewItem<TDemandData>(*Alt, Node(*Alt, ridDemandCalc), int32_t(kHeatFuelID), "TDemandData",
                                   QStringLiteral("Cycle"));
    d.SetSiteID(Site);
    d.SetDemandInputType(ditNormal);
    d.SetTimeCycleType(tcDayly);
    TTimeValue cycle;
    // The 24 hourly values swing around 50 and stay between 0 and 100, so they can be read as
    // percentages and fit the axis of 0 to 102 checked below.
    for (int h = 0; h < 24; ++h) cycle.InsertTimeValue(Year.Start + h / 24.0, 50 + 50 * std::sin(h / 4.0));
    d.SetTimeCycle(cycle);
    d.ShowOption = sdoTimeCycle;
    // An item with errors is not shown: its window stays hidden and registered.
    QString message;
    // This must be set up before Show, because the error message is modal and holds Show until its
    // OK button is clicked. The text is collected on the way for the check below.
    test::DriveModal([&](QWidget* modal) {
        for (QLabel* l : modal->findChildren<QLabel*>()) message += l->text();
        test::ClickButton(modal, QStringLiteral("OK"));
    });
    TEnergyUnitsTimeSeriesForm* refused = Show(&d);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->isVisible());
    EXPECT_EQ(message, QStringLiteral("Not possible due to error in data"));
    // Dropping the dependence on the weather is the change that lets this cycle pass. The
    // assertion after it matters: an item still in error would bring up the modal message again in
    // the next Show.
    d.SetWeatherDependend(false);
    d.ErrorList().clear();
    ASSERT_EQ(d.GetStatus(), stOk) << d.ErrorList().join('|').toStdString();
    // This opens a new window for the same item and replaces the hidden one, so refused must not
    // be used after it.
    TEnergyUnitsTimeSeriesForm* w = Show(&d);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ChartCount, 1);
    const TKxChart* c = w->GetChart(0);
    EXPECT_TRUE(w->dxBarManager1Bar1->isHidden());
    EXPECT_EQ(c->LeftTitle(), QStringLiteral("Variation in percentage of daily Max"));
    EXPECT_DOUBLE_EQ(c->LeftMin(), 0);
    EXPECT_DOUBLE_EQ(c->LeftMax(), 102);
    EXPECT_DOUBLE_EQ(w->daysInWindowSpinEdit->value(), 1);
    EXPECT_EQ(c->BottomLabelFormat(), QStringLiteral("hh"));
}

TEST_F(ItemGraphWindow, DurationCurvesCountStepsAndHintsReadTheSeries)
{
    TEnergyPlant& chp = GasUnit(puCHP, QStringLiteral("CHP"), 8);
    TEnergyUnitsTimeSeriesForm* w = Show(&chp, ctDurationCurve);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->bbuDurationCurves->isChecked());
    EXPECT_FALSE(w->daysInWindowSpinEdit->isEnabled());
    const TKxChart* c = w->GetChart(0);
    ASSERT_GT(c->SeriesCount(), 0);
    const TChartSeriesData& d = c->Series(0)->Data();
    // One step is one hour: a year of 365 days gives 8760 steps, numbered 0 to 8759. Times are
    // fractions of a day, so the product is rounded and not cut off.
    const int steps = int(std::lround((Year.End - Year.Start) * 24));
    ASSERT_EQ(d.Count(), steps);
    EXPECT_DOUBLE_EQ(d.X.front(), 0);
    EXPECT_DOUBLE_EQ(d.X.back(), steps - 1);
    EXPECT_DOUBLE_EQ(c->BottomMax(), steps - 1);
    // Gives the window a real size and lets the layout run, since the middle of the plot is used
    // as the mouse position.
    w->resize(900, 700);
    test::ProcessEventsFor(50);
    QString hint;
    bool show = false;
    const QPoint mid = c->PlotRect().center();
    w->DoShowHint(const_cast<TKxChart*>(c), mid, hint, show);
    EXPECT_TRUE(show);
    const QStringList lines = hint.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << hint.toStdString();
    // The first line of the hint is the step number nearest to the mouse, not a date, because the
    // x axis counts steps here.
    EXPECT_EQ(lines[0], QString::number(std::llround(c->ValueAt(mid).x())));
    // one series: named by the chart's title
    EXPECT_TRUE(lines[1].startsWith(c->LeftTitle() + QStringLiteral(": "))) << lines[1].toStdString();
    // back to lines: the calendar works again, the x axis is time
    w->bbuGraphsAsLinesClick();
    // The chart is fetched again after the switch, so nothing here relies on c from the duration
    // view.
    EXPECT_TRUE(w->daysInWindowSpinEdit->isEnabled());
    EXPECT_TRUE(w->GetChart(0)->BottomDateTime());
    w->DoShowHint(w->GetChart(0), w->GetChart(0)->PlotRect().center(), hint, show);
    // The unit runs at constant values of 20 gas, 10 heat and 8 electricity. Any of the three is
    // accepted, so the test does not fix which carrier comes first.
    EXPECT_TRUE(hint.contains(QStringLiteral(": 10.00")) || hint.contains(QStringLiteral(": 20.00")) ||
                hint.contains(QStringLiteral(": 8.00")))
        << hint.toStdString();
    // outside the plot no hint shows
    w->DoShowHint(w->GetChart(0), QPoint(1, 1), hint, show);
    EXPECT_FALSE(show);
}

TEST_F(ItemGraphWindow, AUserDefinedStorageWithoutLossShowsItsCapacityAlone)
{
    auto& store = NewItem<TStStorageFuelData>(*Alt, Node(*Alt, ridStorageDataCalc), int32_t(kHeatFuelID),
                                              "TStStorageFuelData", QStringLiteral("Tank"));
    store.SetUserDefinedStorage(true);
    // Loss and non-available times are both switched off, which leaves the capacity as the one
    // thing to draw.
    store.SetIncludeLoss(false);
    store.NonAvailableTimes().SetNonAvailPeriodsUsed(false);
    store.ErrorList().clear();
    // Checked before Show, since an item with errors would open a modal message and stay hidden.
    ASSERT_EQ(store.GetStatus(), stOk) << store.ErrorList().join('|').toStdString();
    TEnergyUnitsTimeSeriesForm* w = Show(&store);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->ChartCount, 1);
    EXPECT_TRUE(w->GetChart(0)->LeftTitle().startsWith(QStringLiteral("Capacity ")));
    EXPECT_EQ(SeriesTitles(w->GetChart(0)), QStringList{QStringLiteral("Capacity")});
}

TEST_F(ItemGraphWindow, HeaderSectionsHideAndShowTheirCharts)
{
    TEnergyPlant& chp = GasUnit(puCHP, QStringLiteral("CHP"), 8);
    TEnergyUnitsTimeSeriesForm* w = Show(&chp);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->HeaderSections.size(), 3u);
    // Section i belongs to panel i. The click toggles: image 1 goes with a hidden chart and image
    // 0 with a shown one. isHidden is used because it reports the panel's own state, whether or
    // not its parents are visible.
    w->Header1SectionClick(1);
    EXPECT_EQ(w->SectionImage(1), 1);
    EXPECT_TRUE(w->Panels()[1]->isHidden());
    w->Header1SectionClick(1);
    EXPECT_EQ(w->SectionImage(1), 0);
    EXPECT_FALSE(w->Panels()[1]->isHidden());
}

}  // namespace
}  // namespace kx
