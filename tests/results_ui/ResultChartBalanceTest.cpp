// The balance graphs of "Production, graphic" on calculated projects: two sites joined by
// a lossy heat line, with a spot market and a heat store, calculated when the reports
// ribbon's button opens the window. The sections' titles, tags, stacking and group
// roles, the option check boxes and the group lines against their single lines; the
// results a calculation path of its own leaves (imbalances, battery and electric-car
// stores) are given to the calculation-side objects as that path leaves them.
#include "app/ui/KXRibbon.h"
#include "document/KVMain.h"
#include "document/ProjectIDData.h"
#include "document/ProjectIDDataCalc.h"
#include "document/RepFormDataRegister.h"
#include "examples/TwoSitePlant.h"
#include "formula/ui/KxChartView.h"
#include "results/ui/SelectGraphForm.h"
#include "results/ui/TimeSeriesResult.h"
#include "economy/EcoDataCalc.h"
#include "economy/EconomyData.h"
#include "formula/KVCPersistent.h"
#include "tests/support/UiTestSupport.h"
#include "sites/DemandData.h"
#include "sites/DemandDataCalc.h"
#include "sites/EnergyCarrierIds.h"
#include "sites/FuelDataCalc.h"
#include "sites/FuelsData.h"
#include "sites/SiteData.h"
#include "sites/SitesDataCalc.h"
#include "sites/TransmissionData.h"
#include "sites/TransmissionDataCalc.h"
#include "tests/results_ui/ResultsUiFixture.h"
#include "timeseries/ExtCondCalc.h"
#include "timeseries/ExtCondWeather.h"
#include "units/EnergyPlant.h"
#include "units/EnergyPlantCalc.h"
#include "units/PriorityPeriodsCalc.h"
#include "sites/PriorityPeriods.h"
#include "units/StStorageFuelData.h"
#include "units/StorageDataCalc.h"

#include <QtCharts/QLegendMarker>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtGui/QAction>

#include <cmath>

namespace kx {
namespace {

using namespace kx::examples;

// Fixture for the balance graphs. SetUp only builds the project; the calculation runs when Open
// presses the ribbon button, so whatever should take part in it has to be added before Open, and
// results set by hand have to come after it. The static helpers then pick series out of the
// window's ChartSeries by title or tag.
class ResultChartBalance : public test::StartedChartWindows {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the plant is built into the Alt used below. A fatal
        // assertion in it returns only from that function, so the next line has to ask for the
        // failure before Alt is dereferenced.
        test::StartedChartWindows::SetUp();
        if (HasFatalFailure()) return;
        BuildTwoSitePlant(*Alt, TTwoSiteOptions{});
        // A heat store at site 1 that the units there may fill.
        Site1 = FirstSiteId(*Alt);
        // The store has no loss, so a change in its content is exactly what was charged or
        // discharged. The store test relies on this when it derives the expected power from the
        // content, and when it expects no loss series.
        auto& store = NewItem<TStStorageFuelData>(*Alt, Node(*Alt, ridStorageDataCalc), 0, "TStStorageFuelData",
                                                  QStringLiteral("Tank"));
        store.SetSiteID(Site1);
        store.SetFuelId(kHeatFuelID);
        store.SetMaxCapacity(30);
        store.SetPrimoStorage(0);
        store.SetIncludeLoss(false);
        Store = &store;
        // Only units at the store's site get the permission; those at site 2 stay as the plant
        // builder made them. The store test needs the store to be really used, since it demands
        // that some energy moved.
        for (int32_t i = 0; i < GetEnergyPlantCalc()->ProductionUnitCount(); ++i)
            if (TEnergyPlant* u = GetEnergyPlantCalc()->GetProdUnit(i); u && u->GetSiteID() == Site1)
                u->State0()->SetAllowedStorage(kHeatFuelID, true);
    }
    // Presses the ribbon's button and returns the report window, or null when the button is
    // missing or the opened form is of another type. The function returns a value, so it cannot
    // use ASSERT macros; callers have to assert the pointer themselves.
    TTimeSeriesResultForm* Open()
    {
        QAction* button = FForm->Ribbon()->Action(QStringLiteral("bbtProductionGraphic"));
        EXPECT_NE(button, nullptr);
        if (!button) return nullptr;
        button->trigger();
        return dynamic_cast<TTimeSeriesResultForm*>(OpenedReportForm(100));
    }
    // Builds the series again from what the calculation objects hold at that moment, which is how
    // results set by hand reach the charts. Pointers taken from ChartSeries before this call must
    // be looked up again afterwards.
    static void Rebuild(TTimeSeriesResultForm& W)
    {
        W.FreeData();
        W.GetData(true, true);
    }
    // The index found in GAr is also the index into ChartSeries, as the two run in parallel. It is
    // -1 for a graph the window does not have, so code that indexes directly with the result needs
    // a graph known to exist.
    static int32_t EntryOf(const TTimeSeriesResultForm& W, int32_t GraphTypeNdx)
    {
        for (int32_t i = 0; i < int32_t(W.GAr.size()); ++i)
            if (W.GAr[size_t(i)].GraphTypeNdx == GraphTypeNdx) return i;
        return -1;
    }
    // A carrier's balance graph has the type number 400 plus the carrier's index, so index 2 means
    // graph 402. A missing graph gives a shared empty list, so lookups then simply find nothing.
    // The result is a reference into the window, not a copy.
    static const TResultSeriesList& BalanceOf(const TTimeSeriesResultForm& W, uint32_t CarrierId)
    {
        static const TResultSeriesList none;
        const int32_t g = EntryOf(W, 400 + GetFuelDataCalc()->UIDToNdx(CarrierId));
        return g < 0 ? none : W.ChartSeries[size_t(g)];
    }
    // Needs the exact title and returns the first match, or null. The window's list keeps
    // ownership, so the pointer is good only as long as the series stays in that list.
    static const TResultSeries* Find(const TResultSeriesList& L, const QString& Title)
    {
        for (const auto& s : L)
            if (s->Title == Title) return s.get();
        return nullptr;
    }
    // Keeps the order of the list, which the tests use when they expect the demand of town 1
    // before that of town 2.
    static std::vector<const TResultSeries*> Where(const TResultSeriesList& L,
                                                   const std::function<bool(const TResultSeries&)>& P)
    {
        std::vector<const TResultSeries*> r;
        for (const auto& s : L)
            if (P(*s)) r.push_back(s.get());
        return r;
    }
    // The value a series shows over [T, T + step): its step there, 0 where it has none.
    static double At(const TResultSeries& S, double T)
    {
        // StepX has to ascend. The search finds the first step that begins after T, and the one
        // before it covers T: with steps at 0, 1/24 and 2/24, T = 1/24 stops at index 2 and reads
        // StepY[1]. The 1e-9 day, about 0.09 ms, absorbs rounding in times such as t0 + 1 / 24.0.
        // After the last step its value goes on.
        const auto it = std::upper_bound(S.StepX.begin(), S.StepX.end(), T + 1e-9);
        if (it == S.StepX.begin()) return 0;
        return S.StepY[size_t(it - S.StepX.begin() - 1)];
    }
    // The group line equals the sum of its single lines at every step of the group line.
    static void ExpectSumOfLines(const TResultSeries& Group, const std::vector<const TResultSeries*>& Lines)
    {
        // These assertions leave only this helper; the calling test runs on after a failure here.
        ASSERT_FALSE(Lines.empty());
        ASSERT_FALSE(Group.StepX.empty());
        // Summed over all steps for the last check, which fails a group that is zero throughout.
        // Without it, zeros compared with zeros would pass.
        double total = 0;
        for (size_t k = 0; k < Group.StepX.size(); ++k) {
            double sum = 0;
            for (const TResultSeries* l : Lines) sum += At(*l, Group.StepX[k]);
            ASSERT_NEAR(Group.StepY[k], sum, 1e-9) << Group.Title.toStdString() << " step " << k;
            total += sum;
        }
        EXPECT_GT(total, 0) << Group.Title.toStdString();
    }
    static QString SiteName(int32_t Ndx) { return GetSitesDataCalc()->SiteName(Ndx); }

    uint32_t Site1 = 0;
    // Points at the item SetUp created in Alt. A test that loads a project again must not use it
    // afterwards.
    TStStorageFuelData* Store = nullptr;
};

// Goes through three views in one window: all sites, site 1 alone, and all sites again for
// electricity. Each block fetches its series after the site is selected, because the selection
// decides which series exist and what they are called.
TEST_F(ResultChartBalance, TransmissionsDemandsAndImportOfTwoSites)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    // Entry 0 stands for all sites and the sites follow, so entry n shows the site with index n -
    // 1. Calls such as SiteName and GetSiteData take the index, the combo box takes the entry.
    ASSERT_EQ(w->SiteNdxCombo->count(), 3);
    const QString s1 = SiteName(0), s2 = SiteName(1);
    TTransmissionData* line = GetTransmissionCalc()->GetData(0);
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->GetLossDefined());

    // All sites: one combined loss line and its hidden total; no sent or received energy.
    {
        SCOPED_TRACE("combined");
        const TResultSeriesList& heat = BalanceOf(*w, kHeatFuelID);
        const TResultSeries* loss = Find(heat, QStringLiteral("Transmission loss between %1 and %2").arg(s1, s2));
        const TResultSeries* total = Find(heat, QStringLiteral("Total transmission losses"));
        ASSERT_NE(loss, nullptr);
        ASSERT_NE(total, nullptr);
        EXPECT_EQ(loss->DataGroupType, dgtLosses);
        EXPECT_EQ(loss->GroupLine, glNotGroup);
        EXPECT_TRUE(loss->Active);
        EXPECT_TRUE(loss->Stacked);
        EXPECT_EQ(loss->Tag, 0);
        EXPECT_EQ(total->GroupLine, glGroup);
        EXPECT_FALSE(total->Active);
        // The carrier's colour is one integer with red in the lowest byte, then green, then blue:
        // 0x0000FF becomes QColor(255, 0, 0). Reading it as 0xRRGGBB would swap red and blue.
        EXPECT_EQ(total->Color, QColor(GetFuelDataCalc()->GetDataUID(kHeatFuelID)->Color() & 0xFF,
                                       (GetFuelDataCalc()->GetDataUID(kHeatFuelID)->Color() >> 8) & 0xFF,
                                       (GetFuelDataCalc()->GetDataUID(kHeatFuelID)->Color() >> 16) & 0xFF));
        ExpectSumOfLines(*total, {loss});
        // The line's loss in both directions, as the calculation left it.
        const TTimeValue* ab = line->GetALossTimeSeriesTo(0, line->SiteB());
        const TTimeValue* ba = line->GetALossTimeSeriesTo(0, line->SiteA());
        ASSERT_TRUE(ab && ba);
        // The combined view folds both directions into one series, so 0.2 MW lost one way and 0.1
        // MW the other must show as 0.3. Every 101st step is compared; 101 leaves 5 when divided
        // by 24, so with hourly steps the samples wander through all hours of the day.
        for (size_t k = 0; k < loss->StepX.size(); k += 101)
            ASSERT_NEAR(loss->StepY[k], ab->Value(loss->StepX[k]) + ba->Value(loss->StepX[k]), 1e-9) << k;
        EXPECT_TRUE(Where(heat, [](const TResultSeries& s) { return s.DataGroupType == dgtTransmissions; }).empty());
        EXPECT_TRUE(Where(heat, [](const TResultSeries& s) { return s.Title.startsWith("Received from"); }).empty());

        // Demands: a plain line per demand and the hidden total of both.
        const TResultSeries* demand = Find(heat, QStringLiteral("Total demand"));
        ASSERT_NE(demand, nullptr);
        EXPECT_FALSE(demand->Active);
        EXPECT_FALSE(demand->Stacked);
        EXPECT_EQ(demand->GroupLine, glGroup);
        EXPECT_EQ(demand->DataGroupType, dgtDemand);
        // The hidden total has the data type dgtDemand as well, so only the GroupLine test
        // separates the single lines from it. Without that test the sum would count the total on
        // top of its parts.
        const auto singles = Where(heat, [](const TResultSeries& s) {
            return s.DataGroupType == dgtDemand && s.GroupLine == glNotGroup;
        });
        ASSERT_EQ(singles.size(), size_t(2));
        EXPECT_EQ(singles[0]->Title, QStringLiteral("Town 1"));
        EXPECT_EQ(singles[1]->Title, QStringLiteral("Town 2"));
        for (const TResultSeries* d : singles) {
            EXPECT_TRUE(d->Active);
            EXPECT_FALSE(d->Stacked);
            EXPECT_TRUE(d->ShowInLegend);
            EXPECT_NE(d->Color, demand->Color) << "a free palette colour each";
        }
        ExpectSumOfLines(*demand, singles);
        // Against the demand items' own results.
        const TTimeValue* town1 = GetDemandCalc()->DemandDataBySiteNdx(kHeatFuelID, 0, -1)->GetACalcDemandData(0);
        ASSERT_NE(town1, nullptr);
        for (size_t k = 0; k < singles[0]->StepX.size(); k += 97)
            ASSERT_NEAR(singles[0]->StepY[k], town1->Value(singles[0]->StepX[k]), 1e-9);

        // "Group demands" and "Group losses" switch between the total and the lines.
        w->cbGroupDemand->setChecked(true);
        // The group boxes flip Active on series that are already built. That is why the pointers
        // taken above can be checked again after each click without a new lookup.
        EXPECT_TRUE(demand->Active);
        for (const TResultSeries* d : singles) EXPECT_FALSE(d->Active);
        w->cbGroupLosses->setChecked(true);
        EXPECT_TRUE(total->Active);
        EXPECT_FALSE(loss->Active);
        w->cbGroupDemand->setChecked(false);
        EXPECT_FALSE(demand->Active);
        for (const TResultSeries* d : singles) EXPECT_TRUE(d->Active);
        EXPECT_FALSE(loss->Active) << "losses stay grouped";
        w->cbGroupLosses->setChecked(false);
    }

    // Site 1: the loss on the way to it, what it sent (with the hidden total) and what it
    // received, behind the production areas.
    w->SiteNdxCombo->setCurrentIndex(1);
    {
        SCOPED_TRACE("site 1");
        const TResultSeriesList& heat = BalanceOf(*w, kHeatFuelID);
        // For a single site the loss is shown by direction, and only the loss on the way to this
        // site counts here. The combined title must therefore be gone, which the check after this
        // one covers.
        const TResultSeries* loss = Find(heat, QStringLiteral("Loss on transmission from %1").arg(s2));
        ASSERT_NE(loss, nullptr);
        EXPECT_EQ(Find(heat, QStringLiteral("Transmission loss between %1 and %2").arg(s1, s2)), nullptr);
        const TResultSeries* sent = Find(heat, QStringLiteral("Sent to %1").arg(s2));
        const TResultSeries* sentTotal = Find(heat, QStringLiteral("Total Transmissions sent from site"));
        const TResultSeries* received = Find(heat, QStringLiteral("Received from %1").arg(s2));
        ASSERT_NE(sent, nullptr);
        ASSERT_NE(sentTotal, nullptr);
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(sent->DataGroupType, dgtTransmissions);
        EXPECT_EQ(sent->GroupLine, glNotGroup);
        const auto bgr = [](int32_t C) { return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF); };
        EXPECT_EQ(sent->Color, bgr(line->Color()));
        EXPECT_EQ(received->Color, bgr(line->Color()));
        EXPECT_EQ(sentTotal->Color, bgr(GetFuelDataCalc()->GetDataUID(kHeatFuelID)->Color()));
        EXPECT_FALSE(sentTotal->Active);
        ExpectSumOfLines(*sentTotal, {sent});
        EXPECT_EQ(received->Kind, TResultSeriesKind::Area);
        // Production areas use their unit index as tag, so 100 places the received area behind
        // them when the areas are ordered by tag, as long as the unit indexes stay below it.
        EXPECT_EQ(received->Tag, 100);
        EXPECT_TRUE(received->Stacked);
        // The sent energy is what the line carried from site 1.
        const TTimeValue* from = line->GetATransmittedTimeSeriesFrom(0, Site1);
        ASSERT_NE(from, nullptr);
        for (size_t k = 0; k < sent->StepX.size(); k += 89)
            ASSERT_NEAR(sent->StepY[k], from->Value(sent->StepX[k]), 1e-9) << k;
        // Areas by tag: the production areas (unit indexes) before the received area.
        std::vector<int64_t> tags;
        // Only filled series are held to the ascending order. Equal tags are accepted, since
        // is_sorted objects only to a smaller tag after a larger one.
        for (const auto& s : heat)
            if (s->Filled()) tags.push_back(s->Tag);
        EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
        // "Group transmissions" shows the total in place of the sent lines.
        w->cbGroupTrans->setChecked(true);
        EXPECT_TRUE(sentTotal->Active);
        EXPECT_FALSE(sent->Active);
        EXPECT_TRUE(received->Active) << "the received area is no part of the group";
        w->cbGroupTrans->setChecked(false);
        // Only the demand of site 1.
        const auto demands = Where(heat, [](const TResultSeries& s) {
            return s.DataGroupType == dgtDemand && s.GroupLine == glNotGroup;
        });
        ASSERT_EQ(demands.size(), size_t(1));
        EXPECT_EQ(demands[0]->Title, QStringLiteral("Town 1"));
        ExpectSumOfLines(*Find(heat, QStringLiteral("Total demand")), demands);
    }

    // The spot market's import on the electricity balance, switched by "Export/import",
    // which the project keeps.
    w->SiteNdxCombo->setCurrentIndex(0);
    {
        SCOPED_TRACE("import");
        const TResultSeriesList& elec = BalanceOf(*w, kElectricityFuelID);
        const TResultSeries* imp = Find(elec, QStringLiteral("Spot market import"));
        ASSERT_NE(imp, nullptr);
        EXPECT_EQ(imp->Kind, TResultSeriesKind::Area);
        // Special series have tags at the top of the 32-bit range, in bands 1000 apart: 2147483647
        // for overlays, 2147482647 for imbalances, 2147481647 for markets, 2147480647 for stores.
        // The band's first number is used for all sites; a single site adds 1 plus its index, so
        // the market on the graph of site 2 has 2147481648 + 1.
        EXPECT_EQ(imp->Tag, 2147481647);
        EXPECT_TRUE(imp->Stacked);
        // An import area that is zero throughout would satisfy the other checks too, so some
        // energy must have been bought.
        double bought = 0;
        for (double v : imp->StepY) bought += v;
        EXPECT_GT(bought, 0);
        TProjectID* pid = GetProjectIDCalc()->GetData();
        ASSERT_TRUE(w->cbExportImport->isChecked());
        // One click does two things at once: it hides the series already drawn and writes the
        // choice to the project. The first serves this window, the second whatever is built later.
        w->cbExportImport->setChecked(false);
        EXPECT_FALSE(imp->Active);
        EXPECT_FALSE(pid->GraphShowImportExport());
        // Everything else stays as it was.
        for (const auto& s : elec)
            if (s->Tag != 2147481647 && s->GroupLine != glGroup) {
                // Market series are skipped because they were just switched off, and group totals
                // because they are hidden anyway while their single lines are shown.
                EXPECT_TRUE(s->Active) << s->Title.toStdString();
            }
        // After the rebuild, imp and elec are no longer used; the series is looked up again. That
        // it comes back inactive shows that the choice was read from the project and not carried
        // over from the old series.
        Rebuild(*w);
        EXPECT_FALSE(w->cbExportImport->isChecked());
        EXPECT_FALSE(Find(BalanceOf(*w, kElectricityFuelID), QStringLiteral("Spot market import"))->Active);
        w->cbExportImport->setChecked(true);
        EXPECT_TRUE(pid->GraphShowImportExport());
        EXPECT_TRUE(Find(BalanceOf(*w, kElectricityFuelID), QStringLiteral("Spot market import"))->Active);
    }
}

// Checks the two store series against the store's own content, for all sites and for site 1, and
// then whether the check box's choice reaches the project and a second window.
TEST_F(ResultChartBalance, StoreChargeAndDischargeFollowTheContentAndTheirCheckBox)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const TTimeValue* content = Store->GetAStorageContentTimeSeries(0);
    ASSERT_NE(content, nullptr);
    // 60 of the day's 1440 minutes make a step of 1/24 day. The content falls by what the store
    // gives, so 5 MWh at the start of an hour and 3 MWh at its end mean +2 MW of discharge, and
    // the reverse means -2 MW of charge. The factor 60 / 60 turns energy per step into power and
    // is 1 for hourly steps.
    const double step = 60.0 / 1440;  // the project's hourly step
    // What the store gave (+) or took (-) in each step, in MW, from its content.
    const auto flow = [&](double T) { return (content->Value(T) - content->Value(T + step)) * 60.0 / 60.0; };

    // Site is the entry of the site combo box, not a site index. With all sites shown, the stores
    // share one pair of series with neutral titles; with one site, each title names the store and
    // the site.
    struct TCase {
        int Site;
        QString Discharge, Charge;
        int64_t Tag;
    } cases[] = {
        {0, QStringLiteral("Store discharging (combined)"), QStringLiteral("Store charging (combined)"), 2147480647},
        {1, QStringLiteral("Tank discharge (%1)").arg(SiteName(0)), QStringLiteral("Tank charge (%1)").arg(SiteName(0)),
         2147480648},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Discharge.toStdString());
        w->SiteNdxCombo->setCurrentIndex(c.Site);
        const TResultSeriesList& heat = BalanceOf(*w, kHeatFuelID);
        const TResultSeries* out = Find(heat, c.Discharge);
        const TResultSeries* in = Find(heat, c.Charge);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(out->Kind, TResultSeriesKind::Area);
        EXPECT_EQ(in->Kind, TResultSeriesKind::Line);
        EXPECT_EQ(out->Tag, c.Tag);
        // Discharge and charge share one tag although one is an area and the other a line, so a
        // single check box can switch both.
        EXPECT_EQ(in->Tag, c.Tag);
        // The charge line is marked as a group line but has the type dgtOther, so it belongs to
        // none of the demand, transmission, loss or consumption groups. Code that skips glGroup
        // series also skips this one.
        EXPECT_EQ(in->GroupLine, glGroup);
        EXPECT_EQ(in->DataGroupType, dgtOther);
        EXPECT_TRUE(out->Stacked && in->Stacked);
        EXPECT_EQ(Find(heat, QStringLiteral("Losses (combined)")), nullptr) << "the store has no loss";
        double moved = 0;
        // The last step is left out because the comparison needs the content one step later.
        // Writing k + 1 < size() also copes with an empty series, where size() - 1 would wrap
        // around to a huge number.
        for (size_t k = 0; k + 1 < out->StepX.size(); ++k) {
            const double x = flow(out->StepX[k]);
            // The sign of x decides which series carries it: x = 2 expects 2 in the discharge and
            // 0 in the charge, x = -2 expects 0 and 2. The two are never both above zero in one
            // step.
            ASSERT_NEAR(out->StepY[k], std::max(0.0, x), 1e-9) << k;
            ASSERT_NEAR(At(*in, out->StepX[k]), std::max(0.0, -x), 1e-9) << k;
            moved += std::abs(x);
        }
        EXPECT_GT(moved, 0) << "the store was used";
    }
    // Site 2 has no store.
    w->SiteNdxCombo->setCurrentIndex(2);
    // The lower bound is the start of the band of the cars' outflow, so this rules out every
    // special series on site 2's heat graph: outflow, charge and discharge, and also markets,
    // imbalances and overlays.
    EXPECT_TRUE(Where(BalanceOf(*w, kHeatFuelID), [](const TResultSeries& s) { return s.Tag >= 2147479647; }).empty());

    // "Charge/Discharge" off: the charge and discharge series go, the project keeps the
    // choice, and the next window built shows it unchecked.
    w->SiteNdxCombo->setCurrentIndex(1);
    w->cbChargeDischarge->setChecked(false);
    const TResultSeriesList& heat = BalanceOf(*w, kHeatFuelID);
    EXPECT_FALSE(Find(heat, QStringLiteral("Tank charge (%1)").arg(SiteName(0)))->Active);
    EXPECT_FALSE(Find(heat, QStringLiteral("Tank discharge (%1)").arg(SiteName(0)))->Active);
    EXPECT_FALSE(GetProjectIDCalc()->GetData()->GraphShowChargeDischarge());
    // A second window beside the open one, filled without the ribbon. It shows all sites, hence
    // the combined title below, although the first window is set to site 1.
    TTimeSeriesResultForm next;
    next.GetData(false, false);
    EXPECT_FALSE(next.cbChargeDischarge->isChecked());
    EXPECT_FALSE(Find(BalanceOf(next, kHeatFuelID), QStringLiteral("Store charging (combined)"))->Active);
}

// Inlet/outlet stores (a battery) and electric-car stores with an outflow, and the
// imbalances of the mixed-integer path: their results as those calculations leave them.
TEST_F(ResultChartBalance, BatteryElectricCarsAndImbalances)
{
    // The window is opened before the items and results below are made, because opening it runs
    // the calculation. It also supplies t0, the start of the chart, to which all the series made
    // here are tied.
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const TDateTime t0 = w->CBegin();
    // Each value starts at its hour and holds until the next, and a closing 0 ends the last one:
    // {10, 0, -2} gives 10 at t0, 0 after one hour, -2 after two and 0 after three. The pointer
    // returned is raw, so each call must hand it straight on to an owner.
    const auto hourly = [&](std::initializer_list<double> Values) {
        auto tv = new TTimeValue;
        int h = 0;
        for (double v : Values) tv->InsertTimeValue(t0 + h++ / 24.0, v);
        tv->InsertTimeValue(t0 + h / 24.0, 0);
        return tv;
    };
    TKVSubData& stores = Node(*Alt, ridStorageDataCalc);
    auto& battery = NewItem<TStStorageFuelData>(*Alt, stores, 0, "TStStorageFuelData", QStringLiteral("Battery"));
    battery.SetSiteID(Site1);
    battery.SetFuelId(kElectricityFuelID);
    // This item did not exist when the project was calculated. Its result array is therefore set
    // up here, before the series are placed at index 0.
    battery.InitializeResultArray(12);
    battery.SetCapacityType(ctBattery);
    battery.SetUseCharging(true);
    // The two efficiencies differ so that a swap shows: 10 MW of internal output gives 9 MW at 90
    // %, but would give 8 MW at 80 %.
    battery.SetOutletEfficiency(90);
    battery.SetInletEfficiency(80);
    battery.SetAInternalOutputTimeSeries(0, hourly({10, 0, -2}));
    battery.SetAInternalInputTimeSeries(0, hourly({0, 8, 0}));
    const TExtCondWeather& drive =
        AddHourlySeries(*Alt, t0, QStringLiteral("Driving"), QStringLiteral("DRIVE"), QStringLiteral("MW"), {1, 2, 3});
    auto& cars = NewItem<TStStorageFuelData>(*Alt, stores, 0, "TStStorageFuelData", QStringLiteral("Fleet"));
    cars.SetSiteID(Site1);
    cars.SetFuelId(kElectricityFuelID);
    cars.InitializeResultArray(12);
    // This type is what separates the two stores below: the cars get an outflow line of their own,
    // the battery gets none. The outflow itself is the driving series, linked by its unique ID.
    cars.SetCapacityType(ctDemand);
    cars.SetUseCharging(true);
    cars.SetOutletEfficiency(100);
    cars.SetInletEfficiency(100);
    cars.SetOutflowTimeSeries(drive.UniqueID());
    cars.SetAInternalInputTimeSeries(0, hourly({4, 4, 0}));
    // Missing production of heat at site 2 and missing consumption of power at site 1.
    TSitedata* site1 = GetSitesDataCalc()->GetSiteData(0);
    TSitedata* site2 = GetSitesDataCalc()->GetSiteData(1);
    // Keyed by carrier, so heat at site 2 and electricity at site 1 each lead to one series on a
    // different graph. Add takes ownership of the series.
    site2->AInternalMissingProduction().Add(kHeatFuelID, 0, std::unique_ptr<TTimeValue>(hourly({0, 1.5, 0})));
    site1->AInternalMissingConsumption().Add(kElectricityFuelID, 0, std::unique_ptr<TTimeValue>(hourly({0.5})));

    // Calculated without the mixed-integer path: no imbalance series.
    Rebuild(*w);
    // Collects from all charts, not just one, by the tag band alone. It reads the window anew on
    // each call, so it can be used again after a rebuild or a site change, while a vector it
    // returned earlier cannot.
    const auto imbalances = [&] {
        std::vector<const TResultSeries*> r;
        for (const TResultSeriesList& chart : w->ChartSeries)
            for (const auto& s : chart)
                if (s->Tag >= 2147482647 && s->Tag <= 2147482847) r.push_back(s.get());
        return r;
    };
    // The imbalance results are already in place at this point, so it is the project's solver
    // setting and not missing data that keeps them off the graphs.
    EXPECT_TRUE(imbalances().empty());

    const QString s1 = SiteName(0), s2 = SiteName(1);
    w->SiteNdxCombo->setCurrentIndex(1);
    {
        SCOPED_TRACE("battery and cars");
        const TResultSeriesList& elec = BalanceOf(*w, kElectricityFuelID);
        const TResultSeries* out = Find(elec, QStringLiteral("Battery discharge (%1)").arg(s1));
        const TResultSeries* in = Find(elec, QStringLiteral("Battery charge (%1)").arg(s1));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, nullptr);
        // 10 MW out of the store at 90 % gives 9 MW; 8 MW in at 80 % took 10 MW; a
        // negative output counts as none.
        EXPECT_NEAR(At(*out, t0), 9, 1e-9);
        EXPECT_NEAR(At(*out, t0 + 2 / 24.0), 0, 1e-9);
        EXPECT_NEAR(At(*in, t0 + 1 / 24.0), 10, 1e-9);
        EXPECT_EQ(out->Tag, 2147480648);
        EXPECT_EQ(Find(elec, QStringLiteral("EVs Battery (%1)").arg(s1)), nullptr) << "a battery has no outflow line";
        const TResultSeries* ev = Find(elec, QStringLiteral("EVs Fleet (%1)").arg(s1));
        ASSERT_NE(ev, nullptr);
        EXPECT_EQ(ev->Tag, 2147479648) << "no charge/discharge tag";
        EXPECT_NEAR(At(*ev, t0 + 2 / 24.0), 3, 1e-9);
        // At 100 % inlet efficiency the charge equals the internal input, 4 MW in the first hour.
        // The battery's 8 MW at 80 % shows as 10 MW instead.
        EXPECT_NEAR(At(*Find(elec, QStringLiteral("Fleet charge (%1)").arg(s1)), t0), 4, 1e-9);
        w->cbChargeDischarge->setChecked(false);
        EXPECT_FALSE(out->Active);
        EXPECT_TRUE(ev->Active) << "the cars' outflow is no charge";
        w->cbChargeDischarge->setChecked(true);
    }

    // With the mixed-integer path: lime lines of missing consumption, fuchsia areas of
    // missing production, each site named; "Imbalances" switches exactly them.
    GetProjectIDCalc()->GetData()->SetUseMilpSolver(true);
    w->SiteNdxCombo->setCurrentIndex(0);
    // Now the solver setting is on, and the same results placed above turn into series. Pointers
    // from the previous block are not used any further.
    Rebuild(*w);
    {
        SCOPED_TRACE("imbalances");
        const TResultSeries* heat = Find(BalanceOf(*w, kHeatFuelID), QStringLiteral("Missing Heat production (%1)").arg(s2));
        ASSERT_NE(heat, nullptr);
        EXPECT_EQ(heat->Kind, TResultSeriesKind::Area);
        EXPECT_EQ(heat->Color, QColor(255, 0, 255));
        // With all sites shown the tag is the first of its band, although the title names site 2.
        // The tag follows the view, the title follows the site with the imbalance.
        EXPECT_EQ(heat->Tag, 2147482647);
        EXPECT_NEAR(At(*heat, t0 + 1 / 24.0), 1.5, 1e-9);
        const TResultSeries* elec =
            Find(BalanceOf(*w, kElectricityFuelID), QStringLiteral("Missing Electricity consumption (%1)").arg(s1));
        ASSERT_NE(elec, nullptr);
        EXPECT_EQ(elec->Kind, TResultSeriesKind::Line);
        EXPECT_EQ(elec->Color, QColor(0, 255, 0));
        // One series for each result placed above. Sites and carriers without a missing amount add
        // nothing.
        EXPECT_EQ(imbalances().size(), size_t(2));
        // A series just below the band is not switched.
        TResultSeries& below = *w->ChartSeries[size_t(EntryOf(*w, 400 + GetFuelDataCalc()->UIDToNdx(kHeatFuelID)))].front();
        const int64_t tagBefore = below.Tag;
        below.Tag = 2147482646;
        w->cbImbalances->setChecked(false);
        for (const TResultSeries* s : imbalances()) EXPECT_FALSE(s->Active);
        EXPECT_TRUE(below.Active);
        below.Tag = tagBefore;
        EXPECT_FALSE(GetProjectIDCalc()->GetData()->GraphShowImbalances());
        // Site 2 alone: only its own, the title still naming the site.
        w->cbImbalances->setChecked(true);
        w->SiteNdxCombo->setCurrentIndex(2);
        const auto shown = imbalances();
        ASSERT_EQ(shown.size(), size_t(1));
        EXPECT_EQ(shown[0]->Title, QStringLiteral("Missing Heat production (%1)").arg(s2));
        EXPECT_EQ(shown[0]->Tag, 2147482648 + 1);
    }
}

// Looks at the legend of the drawn chart itself, not at the window's list of series, and then at
// the order of the boxes in the tool bar.
TEST_F(ResultChartBalance, CheckBoxesInTheLegend)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const int32_t g = EntryOf(*w, 400 + GetFuelDataCalc()->UIDToNdx(kHeatFuelID));
    TKxChart* chart = w->GetChart(g);
    ASSERT_NE(chart, nullptr);
    // Reads the markers afresh on each call, so calls before and after a click can be compared.
    const auto labels = [&] {
        QStringList l;
        for (QLegendMarker* m : chart->chart()->legend()->markers())
            l << m->label();
        return l;
    };
    // U+2611 is the ticked ballot box and U+2610 the empty one. With the option on, a label is the
    // box, a space and the title, so a hidden total reads as the empty box followed by "Total
    // demand".
    EXPECT_FALSE(labels().join("|").contains(QChar(0x2611)));
    w->cbCheckBoxesInlegend->setChecked(true);
    const QStringList on = labels();
    ASSERT_FALSE(on.isEmpty());
    for (const QString& l : on) EXPECT_TRUE(l.startsWith(QChar(0x2611)) || l.startsWith(QChar(0x2610))) << l.toStdString();
    EXPECT_TRUE(on.join("|").contains(QString(QChar(0x2610)) + " Total demand")) << "a hidden series is unchecked";
    w->cbCheckBoxesInlegend->setChecked(false);
    EXPECT_FALSE(labels().join("|").contains(QChar(0x2611)));
    // The tool bar's boxes in their order.
    QStringList captions;
    // Actions without a check box give a null cast and drop out, as do hidden ones. The list thus
    // holds what the user sees, from left to right.
    for (QAction* a : w->dxBarManager1Bar1->actions())
        if (auto* box = qobject_cast<QCheckBox*>(w->dxBarManager1Bar1->widgetForAction(a)); box && a->isVisible())
            captions << box->text();
    // Taken out so that the comparison holds whether or not this box is shown. Anything in front
    // of "Checkboxes" is cut off as well; from there on, the names and their order must match
    // exactly.
    captions.removeAll(QStringLiteral("Synchronize"));
    EXPECT_EQ(captions.mid(captions.indexOf("Checkboxes")),
              (QStringList{"Checkboxes", "Imbalances", "Export/import", "Charge/Discharge", "Group demands",
                           "Group transmissions", "Group losses", "Group consumptions"}))
        << "the project has a line with a loss: " << captions.join("|").toStdString();
    // A window without charts.
    TTimeSeriesResultForm empty;
    // This window never loaded any data. The step passes if the click gets through with no chart
    // to change, so no assertion follows.
    empty.cbCheckBoxesInlegend->setChecked(true);
}

// Blow-off coolers at both sites, one with an electricity consumption: the rejected
// heat per site, and the electricity of the rejection among the consumptions.
TEST_F(ResultChartBalance, HeatRejectionAndTheElectricityItConsumed)
{
    const uint32_t site2 = GetSitesDataCalc()->SiteNdxToUID(1);
    // The coolers are created before Open so that they belong to the calculated project. Only the
    // one at site 2 uses electricity, which lets the end of the test expect an electricity line
    // for site 2 and none for site 1.
    for (const uint32_t site : {Site1, site2}) {
        auto& cooler = NewItem<TEnergyPlant>(*Alt, Node(*Alt, ridEnergyPlantCalc), 20, "TEnergyPlant",
                                             QStringLiteral("Cooler %1").arg(site == Site1 ? 1 : 2));
        cooler.SetSiteID(site);
        cooler.RejectionData().SetBlowOffCapacity(5);
        if (site == site2) cooler.RejectionData().SetElecConsumptionPct(2);
    }
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    const TDateTime t0 = w->CBegin();
    // As in the battery test, each value holds for an hour and a closing 0 ends the last, but here
    // the result is a unique_ptr, which is passed directly to the setters that take the series.
    const auto hourly = [&](std::initializer_list<double> Values) {
        auto tv = std::make_unique<TTimeValue>();
        int h = 0;
        for (double v : Values) tv->InsertTimeValue(t0 + h++ / 24.0, v);
        tv->InsertTimeValue(t0 + h / 24.0, 0);
        return tv;
    };
    // What a calculation with surplus heat leaves: site 1 rejected 2 MW in the first hour,
    // site 2 3 MW in the second, with 2 % of it as electricity.
    TEnergyPlantCalc* plants = GetEnergyPlantCalc();
    const int32_t heat = int32_t(kHeatFuelID), elec = int32_t(kElectricityFuelID);
    // Set after Open, so these series stand in for what the calculation left. The last index is
    // the site's, 0 for site 1 and 1 for site 2.
    plants->SetABlowOffTimeseries(heat, 0, 0, hourly({2, 0}));
    plants->SetABlowOffTimeseries(heat, 0, 1, hourly({0, 3}));
    // 2 % of the 3 MW rejected in the second hour is 0.06 MW. The call names both carriers: the
    // heat that is rejected and the electricity used for it.
    plants->SetABlowOffTimeseriesEC(heat, elec, 0, 1, hourly({0, 0.06}));
    Rebuild(*w);
    const QString heatName = GetFuelDataCalc()->GetDataUID(kHeatFuelID)->GetDataName();
    {
        SCOPED_TRACE("combined");
        const TResultSeriesList& h = BalanceOf(*w, kHeatFuelID);
        const TResultSeries* r1 = Find(h, QStringLiteral("%1 rejection (%2)").arg(heatName, SiteName(0)));
        const TResultSeries* r2 = Find(h, QStringLiteral("%1 rejection (%2)").arg(heatName, SiteName(1)));
        ASSERT_NE(r1, nullptr);
        ASSERT_NE(r2, nullptr);
        EXPECT_NEAR(At(*r1, t0), 2, 1e-9);
        EXPECT_NEAR(At(*r2, t0 + 1 / 24.0), 3, 1e-9);
        EXPECT_TRUE(r1->Stacked);
        EXPECT_TRUE(r1->ShowInLegend);
        EXPECT_EQ(r1->Tag, 0);
        EXPECT_EQ(r1->DataGroupType, dgtOther);
        // On the electricity graph: a line of the rejection, not in the legend, summed
        // into "Consumptions" with the units' consumption.
        const TResultSeriesList& e = BalanceOf(*w, kElectricityFuelID);
        const TResultSeries* ec = Find(e, QStringLiteral("%1 rejection").arg(heatName));
        ASSERT_NE(ec, nullptr);
        // Left out of the legend yet still of the consumption type, so its 0.06 MW must be found
        // in the "Consumptions" total. The count of three below would miss it if the type were
        // different.
        EXPECT_FALSE(ec->ShowInLegend);
        EXPECT_EQ(ec->DataGroupType, dgtConsumption);
        EXPECT_NEAR(At(*ec, t0 + 1 / 24.0), 0.06, 1e-12);
        const TResultSeries* total = Find(e, QStringLiteral("Consumptions"));
        ASSERT_NE(total, nullptr);
        const auto parts = Where(e, [](const TResultSeries& s) {
            return s.DataGroupType == dgtConsumption && s.GroupLine == glNotGroup;
        });
        EXPECT_EQ(parts.size(), size_t(3)) << "heat pump, electric boiler, rejection";
        ExpectSumOfLines(*total, parts);
        // The legend of the drawn chart leaves the rejection line out.
        TKxChart* chart = w->GetChart(EntryOf(*w, 400 + GetFuelDataCalc()->UIDToNdx(kElectricityFuelID)));
        for (int32_t i = 0; i < chart->SeriesCount(); ++i)
            if (chart->Series(i)->Title() == ec->Title) {
                EXPECT_FALSE(chart->Series(i)->ShowInLegend());
            }
    }
    // One site: no site in the title; a site that rejected nothing has no line.
    plants->SetABlowOffTimeseries(heat, 0, 0, hourly({0, 0}));
    // Site 1's 2 MW were just replaced by zeros, and selecting the site is enough to pick that up.
    // Both the heat graph and the electricity graph must then be free of rejection series, while
    // site 2 keeps both.
    w->SiteNdxCombo->setCurrentIndex(1);
    EXPECT_TRUE(Where(BalanceOf(*w, kHeatFuelID), [](const TResultSeries& s) { return s.Title.contains("rejection"); })
                    .empty());
    EXPECT_TRUE(Where(BalanceOf(*w, kElectricityFuelID), [](const TResultSeries& s) {
                    return s.Title.contains("rejection");
                }).empty()) << "site 1's coolers use no electricity";
    w->SiteNdxCombo->setCurrentIndex(2);
    EXPECT_NE(Find(BalanceOf(*w, kHeatFuelID), QStringLiteral("%1 rejection").arg(heatName)), nullptr);
    EXPECT_NE(Find(BalanceOf(*w, kElectricityFuelID), QStringLiteral("%1 rejection").arg(heatName)), nullptr);
}

// A market's export line, and the market of one site on the other site's graph.
TEST_F(ResultChartBalance, MarketExportAndTheMarketsSite)
{
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    TPriorityPeriodsCalc* markets = GetPriorityPeriodsCalc();
    // The calls below address the market by index 0, which is unambiguous only while the plant has
    // a single wholesale market.
    ASSERT_EQ(markets->GetMarketCount(mmtWholesale), 1);
    TPriorityPeriods* spot = markets->GetData(mmtWholesale, 0);
    const TDateTime t0 = w->CBegin();
    // Sells 1.25 MW in the second hour and nothing around it. The points at t0 and after two hours
    // bound the sale to that one hour.
    auto sold = std::make_unique<TTimeValue>();
    sold->InsertTimeValue(t0, 0);
    sold->InsertTimeValue(t0 + 1 / 24.0, 1.25);
    sold->InsertTimeValue(t0 + 2 / 24.0, 0);
    // Placed after Open, so the calculation cannot replace it; the rebuild that follows turns it
    // into a line. The export has the import's tag, which is why the same box switches both.
    markets->SetAExportTimeSeries(0, 0, 0, std::move(sold));
    Rebuild(*w);
    const TResultSeries* exp = Find(BalanceOf(*w, kElectricityFuelID), QStringLiteral("Spot market export"));
    ASSERT_NE(exp, nullptr);
    EXPECT_EQ(exp->Kind, TResultSeriesKind::Line);
    EXPECT_TRUE(exp->Stacked);
    EXPECT_EQ(exp->Tag, 2147481647);
    EXPECT_NEAR(At(*exp, t0 + 1 / 24.0), 1.25, 1e-12);
    w->cbExportImport->setChecked(false);
    EXPECT_FALSE(exp->Active);
    w->cbExportImport->setChecked(true);
    // A market of site 2: none on the graph of site 1, both series on that of site 2.
    spot->SetSiteID(GetSitesDataCalc()->SiteNdxToUID(1));
    // Uses whichever site is selected when it is called. It matches on the start of the title, so
    // it finds both import and export.
    const auto marketSeries = [&] {
        return Where(BalanceOf(*w, kElectricityFuelID),
                     [](const TResultSeries& s) { return s.Title.startsWith(QStringLiteral("Spot market ")); });
    };
    w->SiteNdxCombo->setCurrentIndex(1);
    EXPECT_TRUE(marketSeries().empty());
    w->SiteNdxCombo->setCurrentIndex(2);
    ASSERT_EQ(marketSeries().size(), size_t(2));
    for (const TResultSeries* s : marketSeries()) EXPECT_EQ(s->Tag, 2147481648 + 1);
    // Nothing on the heat graph: another carrier.
    EXPECT_TRUE(Where(BalanceOf(*w, kHeatFuelID), [](const TResultSeries& s) {
                    return s.Title.startsWith(QStringLiteral("Spot market "));
                }).empty());
}

// The spot price put on the heat and electricity graphs through the external
// conditions' menu and the selection dialog; a payment put on a graph twice.
TEST_F(ResultChartBalance, OverlaysChosenInTheDialogAreDrawnAndSurviveSaveAndReload)
{
    // Added before Open so that it is part of the calculated project. It is picked up further down
    // as the last entry in the list of payments.
    AddPayment(*Alt, QStringLiteral("Revenues"), QStringLiteral("Rent"), QStringLiteral("1"), 10, QString());
    TTimeSeriesResultForm* w = Open();
    ASSERT_NE(w, nullptr);
    // The dialog offers the graphs shown (and the item's own).
    GetFuelDataCalc()->GetDataUID(kHeatFuelID)->SetVisibleInProductionGraphic(true);
    GetFuelDataCalc()->GetDataUID(kElectricityFuelID)->SetVisibleInProductionGraphic(true);
    // The graphs just made visible have to be in ActualVisibleGraphList before the dialog is
    // opened, since the dialog's rows follow that list.
    Rebuild(*w);
    // A reference into the project as it is now. The lambda choose below captures it too, so
    // neither can be used once the project has been loaded again.
    TExtCondWeather& spot = SeriesOfSymbol(*Alt, plant::Spot);
    const int32_t heatGraph = 400 + GetFuelDataCalc()->UIDToNdx(kHeatFuelID);
    const int32_t elecGraph = 400 + GetFuelDataCalc()->UIDToNdx(kElectricityFuelID);
    const auto button = [](QMenu* Menu, int32_t Tag) -> QAction* {
        for (QAction* a : Menu->actions())
            if (a->data().toInt() == Tag) return a;
        return nullptr;
    };
    // The menu marks each entry with the index of its series, so the index of the spot price is
    // needed to find the right one.
    int32_t spotNdx = -1;
    for (int32_t i = 0; i < GetExtCondCalc()->GetWeatherCount(); ++i)
        if (GetExtCondCalc()->GetWeather(i) == &spot) spotNdx = i;
    ASSERT_GE(spotNdx, 0);
    // Checks the graphs of these ids in the dialog and accepts.
    const auto choose = [&](std::vector<int32_t> Ids, bool* Unchanged = nullptr) {
        // Has to be set up before the menu entry is triggered, because trigger() does not return
        // until the modal dialog is closed. The locals captured by reference stay alive during
        // that time.
        test::DriveModal([&, Ids](QWidget* modal) {
            auto* dialog = qobject_cast<TSelectGraphfrm*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), spot.GetDataName());
            ASSERT_EQ(dialog->cxCheckListBox1->count(), int(w->ActualVisibleGraphList.size()));
            for (int32_t id : Ids)
                EXPECT_TRUE(w->ActualVisibleGraphList.join('|').contains("=" + QString::number(id))) << id;
            if (!Unchanged)
                for (int i = 0; i < dialog->cxCheckListBox1->count(); ++i) {
                    // Row i of the dialog belongs to entry i of the list, and the entry ends in
                    // "=" and the graph's number, so an entry ending in "=402" gives 402. When
                    // Unchanged is passed, this loop is skipped and the dialog is accepted with
                    // the ticks it opened with.
                    const int32_t id = w->ActualVisibleGraphList[i].section('=', -1).toInt();
                    const bool on = std::find(Ids.begin(), Ids.end(), id) != Ids.end();
                    dialog->cxCheckListBox1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
                }
            dialog->btnAccept->click();
        });
        QAction* a = button(w->extCondPopupMenu, spotNdx);
        ASSERT_NE(a, nullptr);
        a->trigger();
    };
    const auto overlays = [&](const TTimeSeriesResultForm& W, int32_t GraphTypeNdx) {
        return Where(W.ChartSeries[size_t(EntryOf(W, GraphTypeNdx))],
                     [](const TResultSeries& s) { return s.Tag == 2147483647; });
    };
    EXPECT_TRUE(overlays(*w, heatGraph).empty()) << "no item lists a graph yet";
    choose({heatGraph, elecGraph});
    // A reference to the price's own list, so it shows what the dialog wrote when it was accepted.
    const TLongintAr& list = spot.UsedInProductionGraphicGraphList();
    ASSERT_EQ(list.Count(), 2);
    EXPECT_TRUE(spot.GetGraphicalChanged()) << "a first choice is a change";
    for (int32_t g : {heatGraph, elecGraph}) {
        const auto o = overlays(*w, g);
        ASSERT_EQ(o.size(), size_t(1)) << g;
        EXPECT_EQ(o[0]->Title, spot.GetDataName() + " [" + spot.WeatherUnit() + "]");
        EXPECT_EQ(o[0]->BaseWeather, &spot);
        EXPECT_FALSE(o[0]->ZeroIsGap) << "zero prices are drawn";
        const TTimeValue* calc = spot.GetACalcWeatherData(0);
        ASSERT_NE(calc, nullptr);
        for (size_t k = 0; k < o[0]->StepX.size(); k += 131) ASSERT_NEAR(o[0]->StepY[k], calc->Value(o[0]->StepX[k]), 1e-9);
    }
    // Counts overlays on all graphs. The loop above proves that the two chosen ones have one each,
    // so a total of two leaves none for the others.
    size_t drawn = 0;
    for (const TResultSeriesList& chart : w->ChartSeries)
        for (const auto& s : chart) drawn += s->Tag == 2147483647 ? 1 : 0;
    EXPECT_EQ(drawn, size_t(2)) << "only on the chosen graphs";

    // Accepted again as it is: no change, the project stays unmodified.
    spot.SetGraphicalChanged(false);
    bool unchanged = true;
    // The empty list means nothing here, because the second argument makes the dialog keep its
    // ticks. Without that argument the same call would untick every graph.
    choose({}, &unchanged);
    EXPECT_FALSE(spot.GetGraphicalChanged());
    EXPECT_EQ(spot.UsedInProductionGraphicGraphList().Count(), 2);

    // A payment that lists the heat graph twice is drawn twice, in the colour of its place.
    TEconomyDataCalc* eco = GetEconomyDataCalc();
    ASSERT_NE(eco, nullptr);
    ASSERT_FALSE(eco->ListOfPayments().empty());
    TEconomyData* payment = eco->ListOfPayments().back();
    const int32_t place = int32_t(eco->ListOfPayments().size()) - 1;
    // Written straight into the payment's list, since the dialog has one tick for each graph and
    // so cannot choose the same one twice. Each entry in the list yields a series of its own, even
    // when the numbers are equal.
    payment->UsedInProductionGraphicGraphList().SetItem(0, heatGraph);
    payment->UsedInProductionGraphicGraphList().SetItem(1, heatGraph);
    Rebuild(*w);
    const auto paid = Where(w->ChartSeries[size_t(EntryOf(*w, heatGraph))],
                            [](const TResultSeries& s) { return s.Tag == 1000; });
    ASSERT_EQ(paid.size(), size_t(2));
    const QString name = payment->NameWithParentName.isEmpty() ? payment->GetDataName() : payment->NameWithParentName;
    EXPECT_EQ(paid[0]->Title, name + " [" + eco->GetCurrency() + "]");
    // The colour depends on the payment's position among the payments, not on how often it is
    // drawn, so the second copy is checked against that same position.
    const uint32_t c = DefaultSeriesColor(place);
    EXPECT_EQ(paid[1]->Color, QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
    // Takes the payment off the graph before the project is saved: one entry holding kNoGraphID
    // means that no graph is chosen.
    payment->UsedInProductionGraphicGraphList().SetCount(1);
    payment->UsedInProductionGraphicGraphList().SetItem(0, kNoGraphID);

    // Saved and opened again: the price is still on both graphs.
    const QString file = FDir + QStringLiteral("/overlay.kxpx");
    KVMainList().Save(file, false);
    FForm->UnMarkDataChanged();
    ASSERT_TRUE(FForm->LoadProject(file, false));
    // Loading puts a new project in place. Alt is fetched again and made current, and everything
    // taken from the old one, such as spot, list, payment and the window w, is left behind.
    Alt = KVMainList().Items(0);
    SetCurrentKVMain(Alt);
    TTimeSeriesResultForm* again = Open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(overlays(*again, heatGraph).size(), size_t(1));
    EXPECT_EQ(overlays(*again, elecGraph).size(), size_t(1));

    // Everything unchecked: the not-set marker, a change, no overlay.
    w = again;
    TExtCondWeather& loaded = SeriesOfSymbol(*Alt, plant::Spot);
    spotNdx = -1;
    for (int32_t i = 0; i < GetExtCondCalc()->GetWeatherCount(); ++i)
        if (GetExtCondCalc()->GetWeather(i) == &loaded) spotNdx = i;
    // Drives the dialog directly, because choose compares the dialog's title with the spot series
    // of the project before loading.
    test::DriveModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TSelectGraphfrm*>(modal);
        ASSERT_NE(dialog, nullptr);
        for (int i = 0; i < dialog->cxCheckListBox1->count(); ++i)
            dialog->cxCheckListBox1->item(i)->setCheckState(Qt::Unchecked);
        dialog->btnAccept->click();
    });
    button(w->extCondPopupMenu, spotNdx)->trigger();
    // Choosing no graph leaves one marker entry and not an empty list, so code that asks whether
    // something is chosen has to look at the entry and not just at the count.
    ASSERT_EQ(loaded.UsedInProductionGraphicGraphList().Count(), 1);
    EXPECT_EQ(loaded.UsedInProductionGraphicGraphList()[0], kNoGraphID);
    EXPECT_TRUE(overlays(*w, heatGraph).empty());
}

}  // namespace
}  // namespace kx
